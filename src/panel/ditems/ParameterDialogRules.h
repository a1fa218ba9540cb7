#pragma once
// What the parameter dialog shows for a parameter kind, apart from the dialog: its allowed
// values as items, which item a stored value selects, and the message for a value the kind no
// longer allows.
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The allowed values read as comma text: items separated by commas or blanks, an item holding
// blanks in double quotes. Empty for a free-text kind.
std::vector<std::string> AllowedParameterValues(std::string_view Values);

// The item a value selects: the first item equal to it ignoring case; 0 for an empty value
// (or no items); -1 when the value is not allowed.
int AllowedValueIndex(const std::vector<std::string>& Items, std::string_view Value);

// The message shown when a stored value is no longer one of the kind's values.
std::string RemovedParameterValueMessage(std::string_view Value);

// The dialog's refusals of an empty value, by how it is entered.
inline constexpr const char* SelectParameterValueMessage = "Please select a parameter value.";
inline constexpr const char* EnterParameterValueMessage = "Please enter a parameter value.";

// The error of a category without parameter kinds: named when the category exists.
std::string NoParameterKindsMessage(bool CategoryFound, const std::string& CategoryName);

}  // namespace velmora
