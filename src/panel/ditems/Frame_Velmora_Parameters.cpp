// The Attributes list's menu on the Specs page: adding, editing and deleting parameters of a
// working revision. Each command rewrites the parameter text of a copy of the revision and sends
// the copy as an update; the completion refreshes the revision's rows (Frame_Velmora_Completions).
#include "src/panel/ditems/Frame_Velmora.h"

#include "rtl/RT_ClientProcs.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/LifeCycleManager_Numbering.h"
#include "src/panel/ditems/DItemsParameterEdits.h"
#include "src/panel/ditems/Form_ParameterEditor.h"
#include "src/panel/ditems/Frame_Velmora_LifeCycleParts.h"

#include <vector>

namespace velmora {

namespace {

// The menu asks the command manager what the focused revision allows, and each click then checks
// the revision again before acting. Add, Edit and Delete differ in how they obtain names and
// values, but all three derive a new parameter text from the revision's current one and pass it to
// SendParameterUpdate. The grid supplies the names and old values; it is not changed here.
std::string Cell(TdxTreeListNode* Row, TdxTreeList* Tree, const char* Column) {
    TdxTreeListColumn* column = Tree->ColumnByName(Column);
    return Row && column ? Row->Strings(column->Index()) : std::string();
}

}  // namespace

// Returns null when no row is focused, the index or revision is missing, or the revision id is not
// a working one. The click handlers depend on this, since the focus may rest on a released
// revision.
ComPtr<IULB_DItemRevision> TVelmoraFrame::FocusedWorkingRevision() {
    const std::string guid = GetFocusedRevisionGUID();
    if (guid.empty()) return {};
    const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ComPtr<IULB_DItemRevision> revision(index ? index->Find<IULB_DItemRevision>(WideString(guid)) : nullptr);
    if (!revision || !IsWorkingRevisionId(records::Text(revision.Get(), &IULB_DItemRevision::GetRevisionId))) return {};
    return revision;
}

void TVelmoraFrame::PopupMenu_ParametersPopup(TObject*) {
    TLifeCycleParts& p = LifeCycleParts();
    ComPtr<IULB_DItemRevision> revision;
    {
        const std::string guid = GetFocusedRevisionGUID();
        const TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
        if (index && !guid.empty()) revision = index->Find<IULB_DItemRevision>(WideString(guid));
    }
    TDesignLibraryCommandList commands;
    // Without a revision the list is left as constructed, with no commands added to it.
    if (revision) CommandManagerInstance()->BuildCommandList(&commands, revision.Get());
    // Edit and Delete act on a parameter row, so they also need a focused row with a kind GUID.
    // Add can start from an empty list.
    const bool rowWithKind = !GetFocusedParameterKindGUID().empty();
    const bool add = commands.IsCommandEnabled(AddParameterCommandId);
    const bool edit = commands.IsCommandEnabled(EditParameterCommandId) && rowWithKind;
    const bool remove = commands.IsCommandEnabled(DeleteParameterCommandId) && rowWithKind;
    // One flag drives both properties, so a command that cannot run disappears from the menu
    // instead of being greyed.
    p.MenuItem_Param_Add->SetEnabled(add);
    p.MenuItem_Param_Add->SetVisible(add);
    p.MenuItem_Param_Edit->SetEnabled(edit);
    p.MenuItem_Param_Edit->SetVisible(edit);
    p.MenuItem_Param_Delete->SetEnabled(remove);
    p.MenuItem_Param_Delete->SetVisible(remove);
}

void TVelmoraFrame::SendParameterUpdate(IULB_DItemRevision* Revision, const std::string& Parameters,
                                        const std::string& Command, uint8_t CommandId) {
    // The text is set on a clone because the record found in the index is shared; changing that
    // one would show the edit before the update is accepted.
    ComPtr<IULB_DItemRevision> copy = records::CloneRecord(Revision);
    if (!copy) return;
    records::SetText(copy.Get(), &IULB_DItemRevision::SetParameters, Parameters);
    // The context travels with the request and tells the completion which routine sent it, which
    // revision and command it concerns, and what caption an error should have.
    ComPtr<IInterfaceList> context = NewInterfaceList();
    TLifeCycleManager::SetContextValue(context.Get(), TargetRoutineKey, EditParametersRoutine);
    TLifeCycleManager::SetContextValue(context.Get(), "FullRevisionID",
                                       records::Text(copy.Get(), &IULB_DItemRevision::GetFullItemId));
    TLifeCycleManager::SetContextValue(context.Get(), "Command", Command);
    TLifeCycleManager::SetContextValue(context.Get(), "ErrorCaption", CommandErrorCaption(CommandId));
    LifeCycleManagerInstance()->UpdateDItemRevisions(false, records::ListOfOne(copy.Get()).Get(), Caller().Get(),
                                                    context.Get());
}

void TVelmoraFrame::MenuItem_Param_AddClick(TObject*) {
    ComPtr<IULB_DItemRevision> revision = FocusedWorkingRevision();
    if (!revision) return;
    std::string name, value;
    // The dialog is given the revision's category; if it is cancelled, nothing is sent.
    if (!RunAddParameterDialog(records::Text(revision.Get(), &IULB_DItemRevision::GetCategoryGUID), name, value)) return;
    const std::string text =
        SetParameterText(records::Text(revision.Get(), &IULB_DItemRevision::GetParameters), name, value);
    SendParameterUpdate(revision.Get(), text, AddParameterCommand(name), AddParameterCommandId);
}

void TVelmoraFrame::MenuItem_Param_EditClick(TObject*) {
    ComPtr<IULB_DItemRevision> revision = FocusedWorkingRevision();
    TdxTreeListNode* row = Grid_Parameters->FocusedNode();
    if (!revision || !row) return;
    const std::string name = Cell(row, Grid_Parameters, "ParameterColumn_Name");
    const std::string oldValue = Cell(row, Grid_Parameters, "ParameterColumn_Value");
    std::string value = oldValue;
    // The value starts as the old one, so accepting the dialog without a change sends nothing:
    // "10k" confirmed as "10k" ends here.
    if (!RunEditParameterDialog(Cell(row, Grid_Parameters, "ParameterColumn_GUID"), value) || value == oldValue) return;
    const std::string text =
        SetParameterText(records::Text(revision.Get(), &IULB_DItemRevision::GetParameters), name, value);
    SendParameterUpdate(revision.Get(), text, EditParameterCommand(name), EditParameterCommandId);
}

void TVelmoraFrame::MenuItem_Param_DeleteClick(TObject*) {
    ComPtr<IULB_DItemRevision> revision = FocusedWorkingRevision();
    TdxTreeListNode* focused = Grid_Parameters->FocusedNode();
    if (!revision || !focused) return;
    const int selected = Grid_Parameters->SelectedCount();
    // The question is given the number of selected rows and the focused row's name, and a refusal
    // leaves the revision as it was.
    if (!ConfirmWithCaption(DeleteParametersCaption,
                            DeleteParametersQuestion(size_t(selected), Cell(focused, Grid_Parameters, "ParameterColumn_Name"))))
        return;
    std::vector<std::string> names;
    // The names are collected first so that several parameters go in one text and one update,
    // rather than one request per row.
    for (int i = 0; i < selected; ++i) names.push_back(Cell(Grid_Parameters->SelectedNodes(i), Grid_Parameters, "ParameterColumn_Name"));
    // A row can have the focus without being selected. With SelectedCount at 0 the loop adds
    // nothing, and the focused row's name becomes the single one to remove.
    if (names.empty()) names.push_back(Cell(focused, Grid_Parameters, "ParameterColumn_Name"));
    const std::string text = RemoveParametersText(records::Text(revision.Get(), &IULB_DItemRevision::GetParameters), names);
    SendParameterUpdate(revision.Get(), text, DeleteParametersCommand(names), DeleteParameterCommandId);
}

}  // namespace velmora
