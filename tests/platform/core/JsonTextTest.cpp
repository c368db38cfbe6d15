/*
 * Checks the depth limit on JSON text and the messages that go with a refusal. CheckJsonDepth is
 * tried alone on nested, quoted and unbalanced text, then ParseJson is shown to return the value
 * or to pass on the reason, be it bad syntax or depth.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/core/JsonText.h"
#include "support/DeepJson.h"

using platform::CheckJsonDepth;
using platform::kMaxJsonDepth;
using platform::ParseJson;
using testsupport::NestedArrays;

TEST(JsonText, NestingIsBoundedAndTheFaultIsPlaced) {
    struct Case {
        const char* name;
        std::string text;
        bool ok;
        const char* where;
    };
    const std::string deepInString = "{\"a\": \"" + NestedArrays(1000) + "\"}";
    // The reported column is that of the first bracket past the limit of 128. On the later line
    // the object is already one level, so the 128th array bracket is the fault: 2 spaces + 128 =
    // column 130. After four stray closers it is 4 + 129 = 133.
    const Case cases[] = {
        {"at the bound", NestedArrays(kMaxJsonDepth), true, ""},
        {"one past", NestedArrays(kMaxJsonDepth + 1), false, "line 1, column 129"},
        {"ten thousand", NestedArrays(10000), false, "line 1, column 129"},
        {"objects and arrays mixed", testsupport::NestedChildren(10000), false, "column"},
        {"brackets inside a text", deepInString, true, ""},
        {"escaped quote keeps the text open", "[\"\\\"" + NestedArrays(500) + "\"]", true, ""},
        {"on a later line", "{\n \"x\":\n  " + NestedArrays(200) + "}", false,
         "line 3, column 130"},
        // Closing brackets cannot bank depth for later.
        {"closers first", "]]]]" + NestedArrays(kMaxJsonDepth + 1), false, "column 133"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(CheckJsonDepth(c.text, &error), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_NE(error.find("more than 128 deep"), std::string::npos) << c.name << error;
            EXPECT_NE(error.find(c.where), std::string::npos) << c.name << ": " << error;
        }
    }
}

TEST(JsonText, ParseGivesTheValueOrSaysWhy) {
    std::string error;
    auto j = ParseJson(R"({"a": [1, {"b": "]"}]})", &error);
    ASSERT_TRUE(j);
    EXPECT_EQ((*j)["a"][1]["b"], "]");

    EXPECT_FALSE(ParseJson(R"({"a": )", &error));
    // The text is six characters long, so column 7 is the place just after its end.
    EXPECT_NE(error.find("line 1, column 7"), std::string::npos) << error;
    EXPECT_FALSE(ParseJson(NestedArrays(10000), &error));
    EXPECT_NE(error.find("nested more than"), std::string::npos) << error;
    EXPECT_FALSE(ParseJson("", nullptr));
    // A JSON null is a parsed value, distinct from the empty result of a failed parse.
    EXPECT_TRUE(ParseJson("null", nullptr)->is_null());
}
