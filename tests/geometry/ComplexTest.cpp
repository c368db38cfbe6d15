/*
 * Runs the same arithmetic and root checks on the single and double precision complex types
 * through a typed suite. The values are small whole numbers where exact comparison is possible,
 * and roots are compared with a tolerance.
 */
#include <gtest/gtest.h>

#include "geometry/Complex.h"
#include "geometry/ComplexD.h"

using vantu::Complex;
using vantu::ComplexD;

template <class T>
class ComplexTypes : public testing::Test {};
using Types = testing::Types<Complex, ComplexD>;
TYPED_TEST_SUITE(ComplexTypes, Types);

TYPED_TEST(ComplexTypes, ArithmeticInPlaceUsesOldValues) {
    using C = TypeParam;
    C a(1, 2);
    C b(3, -1);
    C m = C::CreateMul(a, b);
    EXPECT_EQ(m.r, 5);
    EXPECT_EQ(m.i, 5);
    // Both parts must come from the old values: with r already overwritten by 5, i would become 5
    // * -1 + 2 * 3 = 1.
    a.Mul(b);
    EXPECT_EQ(a.r, 5);
    EXPECT_EQ(a.i, 5);
    a.Madd(C(2), C(0, 1));
    EXPECT_EQ(a.r, 5);
    EXPECT_EQ(a.i, 7);
    a.Sub(C(1, 1));
    a.Conjugate();
    EXPECT_EQ(a.r, 4);
    EXPECT_EQ(a.i, -6);
    C s = C::CreateAdd(C::CreateConjucate(C(1, 2)), C(1));
    EXPECT_EQ(s.r, 2);
    EXPECT_EQ(s.i, -2);
}

TYPED_TEST(ComplexTypes, SqrtGivesBothRoots) {
    using C = TypeParam;
    C x0, x1;
    C(-4, 0).Sqrt(x0, x1);
    EXPECT_NEAR(x0.r, 0, 1e-6);
    EXPECT_NEAR(x0.i, 2, 1e-6);
    EXPECT_NEAR(x1.r, 0, 1e-6);
    EXPECT_NEAR(x1.i, -2, 1e-6);
    C(3, 4).Sqrt(x0, x1);
    EXPECT_NEAR(x0.r, 2, 1e-6);
    EXPECT_NEAR(x0.i, 1, 1e-6);
    EXPECT_NEAR(x1.r, -2, 1e-6);
    EXPECT_NEAR(x1.i, -1, 1e-6);
}

TYPED_TEST(ComplexTypes, CubicRootsAreThirdTurnsApart) {
    using C = TypeParam;
    C x0, x1, x2, p;
    // The number -8 lies at half a turn, so the first root lies at a sixth of a turn with length
    // 2, and the others follow counterclockwise.
    C(-8, 0).CubicRoot(x0, x1, x2);
    C(-8, 0).CubicRoot(p);
    EXPECT_EQ(p.r, x0.r);
    EXPECT_EQ(p.i, x0.i);
    EXPECT_NEAR(x0.r, 1, 1e-5);
    EXPECT_NEAR(x0.i, 1.7320508, 1e-5);
    EXPECT_NEAR(x1.r, -2, 1e-5);
    EXPECT_NEAR(x1.i, 0, 1e-5);
    EXPECT_NEAR(x2.r, 1, 1e-5);
    EXPECT_NEAR(x2.i, -1.7320508, 1e-5);
}

TEST(Complex, ToStringUsesThreeDecimals) {
    EXPECT_EQ(Complex(1.23456f, -2).ToString(), "(1.235, -2.000)");
    EXPECT_EQ(ComplexD(0.5, 1e-4).ToString(), "(0.500, 0.000)");
}
