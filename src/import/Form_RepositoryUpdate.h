#pragma once
// "Update Repository": the updates a library comparison proposed, one kind row per kind with its
// updates under it, each with whether it is enabled, whether it was done and its message. The
// user enables rows singly, by selection or by kind and executes the enabled ones, removals
// first (after a question naming how many delete records), one at a time in the order of their
// sort keys; a failed one stays enabled and runs again at the next execution, a done one never
// again. A row whose record has a page on the portal shows as a link and opens it. While an
// execution runs, nothing can start another.
#include "platform/dx/TreeList.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/StdCtrls.h"
#include "rtl/Rt_forms.h"
#include "rtl/xp/WinXPButtons.h"

#include <functional>
#include <string>

namespace velmora {

class TDesignItemLibrary;
class TRepositoryUpdate;
class TRepositoryUpdateList;

// The grid's columns, by index.
enum TRepositoryUpdateColumn { ucEnable, ucAction, ucDone, ucMessage, ucImageIndex, ucURL };

class TRepositoryUpdateForm : public TServerDialog {
public:
    explicit TRepositoryUpdateForm(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // Fills the grid: a kind row per run of one kind in sort-key order, its updates under it,
    // every update enabled, every row expanded. Library and List stay the caller's.
    void LoadUpdates(TDesignItemLibrary* Library, TRepositoryUpdateList& List);
    // Runs the enabled updates not yet done, removals first; nothing when the user declines
    // the removals, or while an execution runs.
    void ExecuteEnabledUpdates();
    void UpdateButtons();
    void SetUpdateEnabled(bool Value, TdxTreeListNode* Row);
    void EnableAll(bool Value);
    void EnableKind(bool Value);
    void EnableSelected(bool Value);
    // Opens the record page with the desktop's opener; an error box when that cannot start.
    void OpenLink(const std::string& Link);
    void ViewReport();
    void CopyShortcut();
    bool Executing() const { return FExecuting; }
    // Whether the point lies over the text of the row's Action cell (grid coordinates).
    bool IsOverLinkText(TdxTreeListNode* Row, int X, int Y);

    // The update of a row; nil for a kind row.
    static TRepositoryUpdate* UpdateOf(TdxTreeListNode* Row);
    // A kind row's Action text as drawn: its kind and " (1 Item)" or " (N Items)".
    static std::string KindRowText(TdxTreeListNode* Row);

    // Colours of the rows and of the Done column.
    TColor RowColor = clWindow;
    TColor DoneColumnColor = clWindow;
    TDesignItemLibrary* Library = nullptr;
    // Called while an update runs, after its row was focused (tests watch the dialog there).
    std::function<void(TRepositoryUpdate* Update)> OnUpdateStarting;

    TdxTreeList* MainGrid = nullptr;
    TXPBitBtn* UpdateRepositoryButton = nullptr;
    TXPBitBtn* CloseButton = nullptr;
    TLabel* DebugLabel = nullptr;
    TPopupMenu* MainMenu = nullptr;
    TMenuItem* MenuItem_ExecuteChanges = nullptr;
    TMenuItem* MenuItem_CopyShortcut = nullptr;
    TMenuItem* MenuItem_EnableAll = nullptr;
    TMenuItem* MenuItem_DisableAll = nullptr;
    TMenuItem* MenuItem_EnableSelected = nullptr;
    TMenuItem* MenuItem_DisableSelected = nullptr;
    TMenuItem* MenuItem_EnableGroup = nullptr;
    TMenuItem* MenuItem_DisableGroup = nullptr;
    TMenuItem* MenuItem_InvertSelection = nullptr;
    TMenuItem* MenuItem_ViewReport = nullptr;

private:
    void MainMenuPopup();
    void MainGridMouseDown(TMouseButton Button, int X, int Y);
    void MainGridMouseMove(int X, int Y);
    void MainGridCustomDrawCell(TdxTreeListDrawCellInfo& Info);
    // The enable commands inside one grid update, then UpdateButtons.
    void RunEnableCommand(const std::function<void()>& Command);
    void SetCommandsEnabled(bool Value);

    bool FExecuting = false;
};

// Creates the dialog, loads it, shows it modally and frees it: true when it closed with OK (at
// least one update done).
bool RunRepositoryUpdateDialog(TDesignItemLibrary& Library, TRepositoryUpdateList& List);

}  // namespace velmora
