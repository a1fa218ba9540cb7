#pragma once
// The rewrites of a revision's "Parameters" text ("name=value|...") behind the Attributes list's
// menu, the texts that name each edit in its request, and the refusals of names and values the
// text cannot hold. The frame (Frame_Velmora_Parameters.cpp) sends the rewritten copy.
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

// The command ids that gate the menu's items.
inline constexpr unsigned char AddParameterCommandId = 19;
inline constexpr unsigned char EditParameterCommandId = 20;
inline constexpr unsigned char DeleteParameterCommandId = 21;

// The text with Name set to the trimmed Value (the pair replaced in place, or appended).
// Raises EParameterError for a name or value the text cannot hold.
std::string SetParameterText(const std::string& Parameters, const std::string& Name, const std::string& Value);
// The text without the pairs of those names, in the order given.
std::string RemoveParametersText(const std::string& Parameters, const std::vector<std::string>& Names);

// "add parameter \"NAME\"", "edit parameter \"NAME\"".
std::string AddParameterCommand(const std::string& Name);
std::string EditParameterCommand(const std::string& Name);
// "delete parameter \"A\"" for one name (or none), else "delete parameters \"A\", \"B\", ...".
std::string DeleteParametersCommand(const std::vector<std::string>& Names);
// The question before a delete: by the focused row's name when fewer than two rows are selected,
// else by the number of rows.
std::string DeleteParametersQuestion(size_t SelectedCount, const std::string& FocusedName);
inline constexpr const char* DeleteParametersCaption = "Confirm Delete Parameter";

// Why a value or a kind's name cannot go into the text; empty when it can.
std::string ParameterValueRefusal(std::string_view Value);
std::string ParameterNameRefusal(std::string_view Name);

}  // namespace velmora
