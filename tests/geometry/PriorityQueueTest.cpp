#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <stdexcept>

#include "geometry/PriorityQueue.h"

using vantu::PriorityQueue;

namespace {

std::vector<int> Drain(PriorityQueue<int>& q) {
    std::vector<int> out;
    while (q.Count() > 0) out.push_back(q.Pop());
    return out;
}

}  // namespace

TEST(PriorityQueue, OrderByTypeOrComparer) {
    PriorityQueue<int> up(8, 0), down(8, 1);
    // Nearest to 3 first, the smaller value first among equally near ones.
    PriorityQueue<int> byDistanceFrom3(8, [](const int& x, const int& y) {
        int d = std::abs(x - 3) - std::abs(y - 3);
        return d != 0 ? d : x - y;
    });
    for (int v : {5, 1, 4, 2}) {
        up.Push(v);
        down.Push(v);
        byDistanceFrom3.Push(v);
    }
    EXPECT_EQ(up.Peek(), 1);
    EXPECT_EQ(up.Count(), 4);
    EXPECT_EQ(Drain(up), (std::vector<int>{1, 2, 4, 5}));
    EXPECT_EQ(Drain(down), (std::vector<int>{5, 4, 2, 1}));
    EXPECT_EQ(Drain(byDistanceFrom3), (std::vector<int>{2, 4, 1, 5}));
}

TEST(PriorityQueue, RandomPushesPopSorted) {
    std::mt19937 rng(7);
    PriorityQueue<int> q(300);
    std::vector<int> values;
    for (int i = 0; i < 300; ++i) {
        int v = static_cast<int>(rng() % 50);
        values.push_back(v);
        q.Push(v);
        if (i % 7 == 6) {  // interleave pops
            auto smallest = std::min_element(values.begin(), values.end());
            EXPECT_EQ(q.Pop(), *smallest);
            values.erase(smallest);
        }
    }
    std::sort(values.begin(), values.end());
    EXPECT_EQ(Drain(q), values);
}

TEST(PriorityQueue, ContainsClearAndArray) {
    PriorityQueue<int> q(4);
    for (int v : {3, 9, 1}) q.Push(v);
    EXPECT_TRUE(q.Contains(9));
    EXPECT_FALSE(q.Contains(2));
    std::vector<int> held = q.ToArray();
    std::sort(held.begin(), held.end());
    EXPECT_EQ(held, (std::vector<int>{1, 3, 9}));
    EXPECT_EQ(q.GetEnumerator().size(), 3u);
    EXPECT_EQ(q.GetEnumerator()[0], 1);
    q.Clear();
    EXPECT_EQ(q.Count(), 0);
    EXPECT_FALSE(q.Contains(1));
    EXPECT_TRUE(q.ToArray().empty());
}

TEST(PriorityQueue, FullAndEmptyAreErrorsThatChangeNothing) {
    PriorityQueue<int> q(2);
    EXPECT_THROW(q.Pop(), std::out_of_range);
    EXPECT_THROW(q.Peek(), std::out_of_range);
    EXPECT_EQ(q.Count(), 0);
    q.Push(2);
    q.Push(1);
    EXPECT_THROW(q.Push(0), std::out_of_range);
    EXPECT_EQ(q.Count(), 2);
    EXPECT_EQ(Drain(q), (std::vector<int>{1, 2}));
    q.Push(5);
    EXPECT_EQ(q.Pop(), 5);
    EXPECT_THROW({ PriorityQueue<int> bad(-1); }, std::invalid_argument);
}
