/*
 * Checks parameter texts of the form "name=value|name=value": reading them into a list, searching
 * and changing the list, and writing it back. The functions that change a text in place show the
 * same rules from outside, since their result comes out in the normal form that ComposeToString
 * gives. Pairs keep their order and duplicates stay, with searches answering the first match. Two
 * rules matter to callers: a normal text reads back as the same pairs, and a write that fails
 * leaves the target as it was.
 */
#include "rtl/RT_Param.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using TPairs = std::vector<std::pair<std::string, std::string>>;

// A vector of pairs and not a map, so that the order of the pairs and repeated names take part in
// the comparison.
TPairs PairsOf(const TParameterList& list) {
    TPairs pairs;
    for (int i = 0; i < list.Count(); ++i) pairs.emplace_back(list.Items(i).Name(), list.Items(i).Value());
    return pairs;
}

TPairs Parsed(const std::string& text) {
    TParameterList list;
    list.LoadFromString(text);
    return PairsOf(list);
}

std::string Normal(const std::string& text) {
    TParameterList list;
    list.LoadFromString(text);
    return list.ComposeToString();
}

// "C" has no equals sign and "=x" has no name, so both are dropped, while "D=a=b" is split at its
// first equals sign only. An empty value is written as one blank, "B= ", and trimming on the next
// read makes it empty again.
TEST(RT_Param, ParsingDropsSegmentsWithoutNameAndKeepsLaterEqualsInTheValue) {
    const std::string text = " A = 1 |B=|C|=x|D=a=b";
    EXPECT_EQ((TPairs{{"A", "1"}, {"B", ""}, {"D", "a=b"}}), Parsed(text));
    EXPECT_EQ("A=1|B= |D=a=b", Normal(text));
    EXPECT_EQ(Parsed(text), Parsed("A=1|B= |D=a=b"));
    EXPECT_EQ("A=1|B= |D=a=b", Normal("A=1|B= |D=a=b"));
}

TEST(RT_Param, NormalForms) {
    struct {
        const char* Text;
        const char* Normal;
    } cases[] = {
        {"", ""},
        {"|||", ""},
        {"=", ""},
        {"x", ""},
        {"Dialog=FileOpenSave|Prompt=Open|Mode=0", "Dialog=FileOpenSave|Prompt=Open|Mode=0"},
        {"\tA\r\n=\x01 v \x02|", "A=v"},
        {"a=1|A=2|a=3", "a=1|A=2|a=3"},
        {"k= |", "k= "},
        {"k=v|tail", "k=v"},
        {"p==", "p=="},
        {"  spaced name = spaced value  ", "spaced name=spaced value"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Normal, Normal(c.Text));
        // The normal form must be a fixed point: reading and writing it again changes nothing.
        // Otherwise repeated updates of one text would keep altering pairs they were not asked to
        // touch.
        EXPECT_EQ(c.Normal, Normal(c.Normal));
    }
}

TEST(RT_Param, TextEndsAtItsTerminatingZero) {
    // The length is passed because the constructor from a plain literal would stop at the zero and
    // hide the part that the parser has to ignore.
    EXPECT_EQ((TPairs{{"a", "1"}}), Parsed(std::string("a=1\0|b=2", 8)));
    TParameterList list;
    list.ParametersFromString(nullptr);
    EXPECT_EQ(0, list.Count());
    list.ParametersFromString("x=1|y=2");
    EXPECT_EQ((TPairs{{"x", "1"}, {"y", "2"}}), PairsOf(list));
}

TEST(RT_Param, NamesCompareIgnoringTheCaseOfAsciiLettersOnly) {
    TParameterList list;
    list.LoadFromString("Mode=1|\xC3\xA9t\xC3\xA9=summer|name=first|NAME=second");
    ASSERT_NE(nullptr, list.FindParameter("MODE"));
    EXPECT_EQ("1", list.FindParameter("mode")->Value());
    EXPECT_NE(nullptr, list.FindParameter("\xC3\xA9t\xC3\xA9"));
    EXPECT_EQ(nullptr, list.FindParameter("\xC3\x89T\xC3\x89"));  // accented capitals differ
    EXPECT_EQ(nullptr, list.FindParameter("Mod"));
    // The list search does not trim the name it is given. The functions that set or remove a
    // parameter in a text do find " mode\t" and " B ", as later tests show.
    EXPECT_EQ(nullptr, list.FindParameter("Mode "));
    EXPECT_EQ("first", list.FindParameter("Name")->Value());
}

TEST(RT_Param, ListOperations) {
    TParameterList list;
    list.AddParameter("  Key  ", "  value  ");
    list.AddParameter(" \t ", "ignored");
    // Adding never replaces. The second "Key" stays behind the first and comes to light once
    // RemoveParameter has taken the first away.
    list.AddParameter("Key", "second");
    list.AddParameter("Other", "");
    EXPECT_EQ((TPairs{{"Key", "value"}, {"Key", "second"}, {"Other", ""}}), PairsOf(list));

    std::string value = "stale";
    EXPECT_TRUE(list.GetValue("key", value));
    EXPECT_EQ("value", value);
    // A failed search clears the output, so a caller that ignores the answer does not go on with
    // the value of an earlier search.
    EXPECT_FALSE(list.GetValue("missing", value));
    EXPECT_EQ("", value);

    EXPECT_TRUE(list.RemoveParameter("KEY"));
    EXPECT_EQ((TPairs{{"Key", "second"}, {"Other", ""}}), PairsOf(list));
    EXPECT_FALSE(list.RemoveParameter("missing"));
    EXPECT_EQ(2, list.Count());

    EXPECT_THROW(list.Items(2), EListError);
    EXPECT_THROW(list.Items(-1), EListError);

    list.LoadFromString("z=1");  // loading clears first
    EXPECT_EQ((TPairs{{"z", "1"}}), PairsOf(list));
    list.ClearParameters();
    EXPECT_EQ(0, list.Count());
    EXPECT_EQ("", list.ComposeToString());
}

TEST(RT_Param, GetStateParameterReadsTheFirstOfDuplicateNames) {
    std::string value = "stale";
    EXPECT_TRUE(GetStateParameter("a=1|A=2", "A", value));
    EXPECT_EQ("1", value);
    EXPECT_FALSE(GetStateParameter("a=1|A=2", "b", value));
    EXPECT_EQ("", value);
    value = "stale";
    EXPECT_FALSE(GetStateParameter(nullptr, "a", value));
    EXPECT_EQ("", value);
    value = "stale";
    EXPECT_FALSE(GetStateParameter("", "a", value));
    EXPECT_EQ("", value);
}

// The buffer keeps its address while its content changes. A parsed result remembered by pointer
// alone would still answer "1".
TEST(RT_Param, GetStateParameterNoticesATextChangedInPlace) {
    char buffer[32] = "Mode=1|Path=/tmp";
    std::string value;
    EXPECT_TRUE(GetStateParameter(buffer, "Mode", value));
    EXPECT_EQ("1", value);
    std::strcpy(buffer, "Mode=2");
    EXPECT_TRUE(GetStateParameter(buffer, "Mode", value));
    EXPECT_EQ("2", value);
    // The terminator of "Mode=2" lands on the old separator, so "Path=/tmp" still lies in the
    // buffer behind it and must not be found.
    EXPECT_FALSE(GetStateParameter(buffer, "Path", value));
    EXPECT_TRUE(GetStateParameter("Path=/home", "Path", value));
    EXPECT_EQ("/home", value);
}

// Replacing keeps the place and spelling of the stored name, so setting "A" turns "a=1" into "a=3"
// and leaves the later "A=2" alone. A blank name adds nothing, but the text is still brought into
// normal form.
TEST(RT_Param, SetStateParameterReplacesTheFirstOrAppends) {
    struct {
        const char* Text;
        const char* Name;
        const char* Value;
        const char* Result;
    } cases[] = {
        {"a=1|A=2", "a", "3", "a=3|A=2"},
        {"a=1|A=2", "A", " 3 ", "a=3|A=2"},
        {"", "Mode", "0", "Mode=0"},
        {"x=1", "Mode", "", "x=1|Mode= "},
        {" x = 1 |junk", "y", "2", "x=1|y=2"},
        {"x=1", "  ", "dropped", "x=1"},
        {"x=1", "Formula", "a=b", "x=1|Formula=a=b"},
        {"Mode=0|x=1", " mode\t", "2", "Mode=2|x=1"},  // the stored names are trimmed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + " / " + c.Name);
        std::string text = c.Text;
        SetStateParameterInString(text, c.Name, c.Value);
        EXPECT_EQ(c.Result, text);

        char buffer[64];
        std::strcpy(buffer, c.Text);
        SetStateParameter(buffer, sizeof buffer, c.Name, c.Value);
        EXPECT_STREQ(c.Result, buffer);
    }
}

// Only the first match goes: removing "A" takes "a = 1" and leaves "A=3". The text is rewritten
// even when nothing matches, which is how " x = 1 |junk" ends as "x=1".
TEST(RT_Param, RemoveStateParameterAlwaysRewritesInNormalForm) {
    std::string text = " a = 1 |b=2|A=3|junk";
    RemoveStateParameter(text, "A");
    EXPECT_EQ("b=2|A=3", text);
    RemoveStateParameter(text, "missing");
    EXPECT_EQ("b=2|A=3", text);
    RemoveStateParameter(text, " B ");
    EXPECT_EQ("A=3", text);
    text = " x = 1 |junk";
    RemoveStateParameter(text, "missing");
    EXPECT_EQ("x=1", text);
}

// Portal texts (descriptions, names) go into these strings; none may add or change a pair.
TEST(RT_Param, ComposingRefusesNamesAndValuesThatWouldReadBackAsOtherPairs) {
    // Written as they are, these would read back differently: "cheap|Mode=1" would add a pair
    // Mode=1, and the name "Lib=evil" would become "Lib" with the value "evil=x". A zero character
    // would end the text early; the message shows it as #0.
    struct {
        const char* Name;
        std::string Value;
        const char* Pair;
    } cases[] = {
        {"Description", "cheap|Mode=1", "Description=cheap|Mode=1"},
        {"Description", "|", "Description=|"},
        {"Mode=1|Path", "x", "Mode=1|Path=x"},
        {"Lib=evil", "x", "Lib=evil=x"},
        {"Name", std::string("cut\0off", 7), "Name=cut#0off"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Pair);
        const std::string original = "Mode=0|Path=/tmp";
        std::string text = original;
        try {
            SetStateParameterInString(text, c.Name, c.Value);
            ADD_FAILURE() << "no exception";
        } catch (const EParameterError& e) {
            EXPECT_NE(std::string::npos, e.Message().find(c.Pair)) << e.Message();
            EXPECT_TRUE(e.InheritsFrom("Exception"));
        }
        EXPECT_EQ(original, text);

        char buffer[64];
        std::strcpy(buffer, original.c_str());
        EXPECT_THROW(SetStateParameter(buffer, sizeof buffer, c.Name, c.Value), EParameterError);
        EXPECT_STREQ(original.c_str(), buffer);

        TParameterList list;
        // The list itself accepts such a pair. The check happens when the text is composed, so an
        // exception has to be expected there and not from AddParameter.
        list.AddParameter(c.Name, c.Value);
        EXPECT_THROW(list.ComposeToString(), EParameterError);
    }
}

TEST(RT_Param, BufferWritesCheckTheirCapacity) {
    // "Mode=0|Path=/tmp" needs 16 characters and the terminator.
    char buffer[32];
    std::strcpy(buffer, "Mode=0");
    // The capacity counts the terminator, so 17 is the smallest that fits; 16 below is one short.
    SetStateParameter(buffer, 17, "Path", "/tmp");
    EXPECT_STREQ("Mode=0|Path=/tmp", buffer);

    std::strcpy(buffer, "Mode=0");
    try {
        SetStateParameter(buffer, 16, "Path", "/tmp");
        ADD_FAILURE() << "no exception";
    } catch (const EParameterError& e) {
        EXPECT_NE(std::string::npos, e.Message().find("16")) << e.Message();
    }
    EXPECT_STREQ("Mode=0", buffer);

    TParameterList list;
    list.LoadFromString("a=1");
    char small[4] = {'#', '#', '#', '#'};
    EXPECT_THROW(list.ComposeToBuffer(small, 3), EParameterError);
    // The size is checked before the first character is written, so not even a partial text
    // appears.
    EXPECT_EQ('#', small[0]);
    list.ComposeToBuffer(small, 4);
    EXPECT_STREQ("a=1", small);
    EXPECT_THROW(list.ComposeToBuffer(nullptr, 0), EParameterError);
}

TEST(RT_Param, UnterminatedBufferIsReadOnlyUpToItsCapacity) {
    char buffer[8] = {'a', '=', '1', '|', 'b', '=', '2', '!'};  // no terminator
    // With a capacity of 4 only "a=1|" is read. The result "a=9" and its terminator fill exactly
    // those four bytes, and "b=2" beyond them plays no part.
    SetStateParameter(buffer, 4, "a", "9");
    EXPECT_STREQ("a=9", buffer);
}

}  // namespace
}  // namespace velmora
