// The Attributes list's rewrites of a revision's parameter text, the texts naming each edit, the
// delete question and the refusals of what the text cannot hold.
#include "src/panel/ditems/DItemsParameterEdits.h"

#include "rtl/RT_Param.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(DItemsParameterEdits, SettingANameReplacesItsPairInPlaceOrAppendsIt) {
    struct Case {
        const char* Text;
        const char* Name;
        const char* Value;
        const char* Result;
    } cases[] = {
        {"Tolerance=5%|Power=0.1W|Package=0603", "Tolerance", "1%", "Tolerance=1%|Power=0.1W|Package=0603"},
        {"Tolerance=5%|Power=0.1W|Package=0603", "tolerance", "1%", "Tolerance=1%|Power=0.1W|Package=0603"},
        {"Tolerance=5%", "Power", " 0.25W ", "Tolerance=5%|Power=0.25W"},  // the value is trimmed
        {"", "Power", "0.1W", "Power=0.1W"},
        // Repeated names: the first pair takes the value, the second stays.
        {"A=1|A=2", "A", "3", "A=3|A=2"},
        // Blanks around values go; a piece without "=" is no pair (the Attributes list does not
        // show it either) and does not come back.
        {"Lone| B = 2 ", "B", "4", "B=4"},
        {"A= 1 |B=2", "B", "3", "A=1|B=3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(c.Result, SetParameterText(c.Text, c.Name, c.Value));
    }
}

TEST(DItemsParameterEdits, NamesAndValuesTheTextCannotHoldAreRefused) {
    EXPECT_THROW(SetParameterText("A=1", "Power", "a|b"), EParameterError);
    EXPECT_THROW(SetParameterText("A=1", "P=Q", "1"), EParameterError);
    EXPECT_EQ("A parameter value cannot contain \"|\".", ParameterValueRefusal("a|b"));
    EXPECT_EQ("", ParameterValueRefusal("a=b"));  // "=" in a value reads back as it was
    EXPECT_EQ("", ParameterValueRefusal(""));
    EXPECT_EQ("A parameter name cannot contain \"=\" or \"|\".", ParameterNameRefusal("P=Q"));
    EXPECT_EQ("A parameter name cannot contain \"=\" or \"|\".", ParameterNameRefusal("P|Q"));
    EXPECT_EQ("", ParameterNameRefusal("Tolerance"));
    // What the dialog lets through the composer takes.
    for (const char* value : {"1%", "a=b", "x y", "10 kOhm"}) {
        EXPECT_EQ("", ParameterValueRefusal(value)) << value;
        EXPECT_NO_THROW(SetParameterText("A=1", "B", value)) << value;
    }
}

TEST(DItemsParameterEdits, DeletingRemovesEveryNamedPair) {
    EXPECT_EQ("Tolerance=1%", RemoveParametersText("Tolerance=1%|Power=0.1W|Package=0603", {"Power", "Package"}));
    EXPECT_EQ("Power=0.1W", RemoveParametersText("Tolerance=1%|Power=0.1W|Package=0603", {"Tolerance", "package"}));
    EXPECT_EQ("A=1", RemoveParametersText("A=1", {"Missing"}));
    EXPECT_EQ("A=2", RemoveParametersText("A=1|A=2", {"A"}));  // the first of a repeated name
    EXPECT_EQ("", RemoveParametersText("A=1|B=2|C=3", {"A", "B", "C"}));
}

TEST(DItemsParameterEdits, CommandTextsNameTheParameters) {
    EXPECT_EQ("add parameter \"Tolerance\"", AddParameterCommand("Tolerance"));
    EXPECT_EQ("edit parameter \"Tolerance\"", EditParameterCommand("Tolerance"));
    EXPECT_EQ("delete parameter \"A\"", DeleteParametersCommand({"A"}));
    EXPECT_EQ("delete parameters \"A\", \"B\", \"C\"", DeleteParametersCommand({"A", "B", "C"}));
    EXPECT_EQ("delete parameters \"Power\", \"Package\"", DeleteParametersCommand({"Power", "Package"}));
    EXPECT_EQ("Are you sure you want to delete the parameter: Power?", DeleteParametersQuestion(1, "Power"));
    EXPECT_EQ("Are you sure you want to delete the parameter: Power?", DeleteParametersQuestion(0, "Power"));
    EXPECT_EQ("Are you sure you want to delete these 2 parameters?", DeleteParametersQuestion(2, "Power"));
    EXPECT_EQ("Are you sure you want to delete these 3 parameters?", DeleteParametersQuestion(3, "Power"));
}

}  // namespace
}  // namespace velmora
