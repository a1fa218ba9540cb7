// The parameter dialog's reading of a kind's allowed values, the item a stored value selects and
// the messages it shows.
#include "src/panel/ditems/ParameterDialogRules.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ParameterDialogRules, AllowedValuesAreCommaText) {
    using V = std::vector<std::string>;
    EXPECT_EQ((V{"1%", "5%", "10%"}), AllowedParameterValues("1%,5%,10%"));
    // Written with blanks and no quotes: split at the blanks.
    EXPECT_EQ((V{"10", "kOhm", "22", "kOhm"}), AllowedParameterValues("10 kOhm, 22 kOhm"));
    EXPECT_EQ((V{"10 kOhm", "22 kOhm"}), AllowedParameterValues("\"10 kOhm\",\"22 kOhm\""));
    EXPECT_EQ(V{}, AllowedParameterValues(""));
}

TEST(ParameterDialogRules, AStoredValueSelectsItsItemIgnoringCase) {
    const std::vector<std::string> items = {"Low", "Medium", "High"};
    EXPECT_EQ(1, AllowedValueIndex(items, "Medium"));
    EXPECT_EQ(2, AllowedValueIndex(items, "HIGH"));
    EXPECT_EQ(0, AllowedValueIndex(items, ""));
    EXPECT_EQ(-1, AllowedValueIndex(items, "Extreme"));
    EXPECT_EQ(0, AllowedValueIndex({}, "x"));
}

TEST(ParameterDialogRules, Messages) {
    EXPECT_EQ("The parameter value \"2%\" has been removed for this parameter type.\r\nPlease select another value.",
              RemovedParameterValueMessage("2%"));
    EXPECT_EQ("There are no parameter types for the category: Chip.", NoParameterKindsMessage(true, "Chip"));
    EXPECT_EQ("There are no parameter types for this category.", NoParameterKindsMessage(false, ""));
}

}  // namespace
}  // namespace velmora
