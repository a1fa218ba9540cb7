/*
 * Turns a parameter kind's comma text into list items and finds the item or message that fits a
 * stored value; nothing is kept between calls.
 */
#include "src/panel/ditems/ParameterDialogRules.h"

#include "platform/rtl/StringList.h"
#include "rtl/RT_ClientProcs.h"

namespace velmora {

std::vector<std::string> AllowedParameterValues(std::string_view Values) {
    TStringList list;
    // Assigning the comma text does the splitting: Red,"Dark blue" gives the two items Red and
    // Dark blue.
    list.SetCommaText(Values);
    std::vector<std::string> items;
    items.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return items;
}

int AllowedValueIndex(const std::vector<std::string>& Items, std::string_view Value) {
    // For an empty list the 0 is no valid position, so a caller has to check the size before
    // indexing with it.
    if (Value.empty() || Items.empty()) return 0;
    for (size_t i = 0; i < Items.size(); ++i)
        if (IsSameText(Items[i], Value)) return int(i);
    return -1;
}

std::string RemovedParameterValueMessage(std::string_view Value) {
    return "The parameter value \"" + std::string(Value) + "\" has been removed for this parameter type.\r\n" +
           "Please select another value.";
}

std::string NoParameterKindsMessage(bool CategoryFound, const std::string& CategoryName) {
    if (CategoryFound) return "There are no parameter types for the category: " + CategoryName + ".";
    return "There are no parameter types for this category.";
}

}  // namespace velmora
