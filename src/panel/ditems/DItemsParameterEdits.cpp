/*
 * Rewrites copies of a "name=value|..." text and composes the command and question texts that go
 * with each edit. The functions share no state and leave their arguments unchanged; the two
 * refusal functions answer with an empty text when the input is acceptable.
 */
#include "src/panel/ditems/DItemsParameterEdits.h"

#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_Param.h"
#include "platform/rtl/SysUtils.h"

namespace velmora {

std::string SetParameterText(const std::string& Parameters, const std::string& Name, const std::string& Value) {
    std::string text = Parameters;
    SetStateParameterInString(text, Name, Value);
    return text;
}

std::string RemoveParametersText(const std::string& Parameters, const std::vector<std::string>& Names) {
    // One parse and one composition for all names: a text of hundreds of pairs is rewritten once.
    TParameterList list;
    list.LoadFromString(Parameters);
    // Names are trimmed first, so " Size " asks for the removal of "Size".
    for (const std::string& name : Names) list.RemoveParameter(Trim(name));
    return list.ComposeToString();
}

std::string AddParameterCommand(const std::string& Name) { return "add parameter \"" + Name + "\""; }
std::string EditParameterCommand(const std::string& Name) { return "edit parameter \"" + Name + "\""; }

std::string DeleteParametersCommand(const std::vector<std::string>& Names) {
    std::string list;
    for (const std::string& name : Names) {
        if (!list.empty()) list += ", ";
        list += "\"" + name + "\"";
    }
    // An empty list takes the singular too and leaves nothing after "delete parameter ".
    return (Names.size() <= 1 ? "delete parameter " : "delete parameters ") + list;
}

std::string DeleteParametersQuestion(size_t SelectedCount, const std::string& FocusedName) {
    // With no row selected the focused name is still used.
    if (SelectedCount < 2) return "Are you sure you want to delete the parameter: " + FocusedName + "?";
    return "Are you sure you want to delete these " + std::to_string(SelectedCount) + " parameters?";
}

std::string ParameterValueRefusal(std::string_view Value) {
    // A "|" ends a pair, so the value "1|2" would be cut after "1". An "=" is allowed here, while
    // ParameterNameRefusal rejects it because it ends the name.
    if (Value.find('|') != std::string_view::npos) return "A parameter value cannot contain \"|\".";
    if (Value.find('\0') != std::string_view::npos) return "A parameter value cannot contain a zero character.";
    return {};
}

std::string ParameterNameRefusal(std::string_view Name) {
    if (Name.find('|') != std::string_view::npos || Name.find('=') != std::string_view::npos)
        return "A parameter name cannot contain \"=\" or \"|\".";
    if (Name.find('\0') != std::string_view::npos) return "A parameter name cannot contain a zero character.";
    return {};
}

}  // namespace velmora
