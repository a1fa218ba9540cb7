// The script's stand-in for the editor's search commands: "editor-search find|replace CODE" does
// what the editor does with its find or replace dialog (made without owner, prepared for the
// command code, shown modally, asked for the command to run, freed) and prints the command and the
// shared settings' text to find. A script drives the dialog itself with expect-modal.
#include "platform/backend/Presenter.h"
#include "platform/editor/EditorSearch.h"
#include "platform/rtl/SysUtils.h"

namespace {

using TWords = std::vector<std::string>;

bool RunSearchDialog(const TWords& a, std::string& e) {
    const bool replace = a[0] == "replace";
    if (!replace && a[0] != "find") {
        e = "not find or replace: " + a[0];
        return false;
    }
    int code = 0;
    if (!TryStrToInt(a[1], code) || code < 0 || code > 255) {
        e = "not a command code: " + a[1];
        return false;
    }
    const TSearchDialogFactory& dialogClass = replace ? ReplaceDialogClass() : FindDialogClass();
    if (!dialogClass) {
        e = std::string("the editor has no ") + (replace ? "replace" : "find") + " dialog";
        return false;
    }
    TCustomForm* dialog = dialogClass(nullptr);
    uint8_t command = 0;
    try {
        dialog->Perform(EM_PREPARESEARCHDIALOG, 0, LPARAM(code));
        dialog->ShowModal();
        dialog->Perform(EM_SEARCHDIALOGRESULT, 0, reinterpret_cast<LPARAM>(&command));
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    velmora::backend::WritePresenterLine("editor-search command " + std::to_string(command) + " text \"" +
                                         SearchSettings().TextToFind + "\"");
    return true;
}

const velmora::backend::TPresenterCommandRegistrar SearchCommand(
    "editor-search", "find|replace CODE",
    "runs the text editor's find or replace dialog for the command CODE (26 find, 27 replace, 68 find in files, 69 "
    "replace in files, 70 and 71 replace all) and prints the command it answers and the text to find",
    RunSearchDialog);

}  // namespace
