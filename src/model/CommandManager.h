#pragma once
// The context-menu commands of the records the panel shows: the command table (one row per
// command id: menu caption, error-box caption, group and order within the group), the fifteen
// sets the panel's trees filter with, and the manager that decides which commands a record
// offers and whether each is enabled, from the record's kind, the signed-in state, the user's
// rights on the record's workspace and the record's lifecycle state.
//
// The command id is the row's index; the model's requests carry it and the panel routes their
// completions by it. Rights are checked only to build menus: writes are the portal's to refuse.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

struct TCommandDetails {
    const char* Caption;
    const char* ErrorCaption;
    const char* Group;
    int32_t Order;
};

inline constexpr int CommandCount = 59;
// Rows 0 to 58; an id outside the table has none.
const TCommandDetails* CommandDetails(uint8_t CommandId);
// The error-box caption of CommandId's row; empty for an id outside the table.
std::string CommandErrorCaption(uint8_t CommandId);
const TCommandDetails (&CommandTable())[CommandCount];

// Sets of command ids 0 to 63, bit N for id N.
using TCommandSet = uint64_t;
constexpr TCommandSet CommandSetOf(std::initializer_list<int> Ids) {
    TCommandSet set = 0;
    for (int id : Ids) set |= TCommandSet(1) << id;
    return set;
}
constexpr TCommandSet CommandRange(int First, int Last) {
    TCommandSet set = 0;
    for (int id = First; id <= Last; ++id) set |= TCommandSet(1) << id;
    return set;
}
constexpr bool InCommandSet(TCommandSet Set, int CommandId) {
    return CommandId >= 0 && CommandId < 64 && (Set >> CommandId) & 1;
}

inline constexpr TCommandSet DocumentFolderCommands = CommandSetOf({23, 24, 25, 26, 27});
inline constexpr TCommandSet DocumentRevisionCommands = CommandRange(28, 37);
inline constexpr TCommandSet CategoryCommands = CommandSetOf({3, 4, 5, 6, 7});
inline constexpr TCommandSet DownloadCommands = CommandSetOf({32, 35});
inline constexpr TCommandSet DItemCommands = CommandSetOf({8, 9});
inline constexpr TCommandSet DItemRevisionCommands = CommandSetOf({13, 14, 15, 16});
inline constexpr TCommandSet SupportingDocumentCommands = CommandSetOf({10, 11, 12});
inline constexpr TCommandSet BomItemCommands = CommandSetOf({0, 1, 2});
inline constexpr TCommandSet SourceRelationshipCommands = CommandSetOf({44, 45, 46});
inline constexpr TCommandSet SourceTreeCommands = CommandSetOf({18});
inline constexpr TCommandSet LocationCommands = CommandSetOf({41, 42, 43});
inline constexpr TCommandSet InventoryItemCommands = CommandSetOf({38, 39, 40});
inline constexpr TCommandSet SupplierCommands = CommandSetOf({47, 48, 49});
inline constexpr TCommandSet SupplierItemCommands = CommandSetOf({50, 51, 52});
inline constexpr TCommandSet QuoteCommands = CommandSetOf({53, 54, 55});

// One command a record offers.
class TDesignLibraryCommandDetails {
public:
    // Caption: the table's caption of CommandId. Target: the record (nil for commands without one).
    TDesignLibraryCommandDetails(bool Enabled, uint8_t CommandId, IUnknown* Target);

    bool Enabled;
    std::string Caption;
    uint8_t CommandId;
    ComPtr<IUnknown> Target;

    // The table's group and order of CommandId (empty and 0 outside the table).
    std::string GetGroup() const;
    int32_t GetOrder() const;
    void SetCaption(const std::string& Text) { Caption = Text; }
};
using TCommandDetailsPtr = std::unique_ptr<TDesignLibraryCommandDetails>;

// The command's record as interface I; nil when it has none or the record is not an I.
template <class I>
ComPtr<I> TargetAs(TDesignLibraryCommandDetails* Details) {
    return Details->Target ? Details->Target.As<I>() : ComPtr<I>();
}

// The commands of one menu, each group kept together and ordered by Order. Kept as one run of
// items per group, in the order the groups came, so that a menu of thousands of selected records
// is built in time proportional to its size rather than its square.
class TDesignLibraryCommandList {
public:
    // Before the first item of its group with a greater Order, else after the last item of its
    // group, else at the end; equal orders keep their insertion order. Nil is ignored.
    void Insert(TCommandDetailsPtr Details);
    bool IsCommandEnabled(uint8_t CommandId) const;
    int Count() const { return FCount; }
    // Nil when Index is out of range.
    TDesignLibraryCommandDetails* GetItem(int Index) const;
    // Takes the item out of the list and hands it over; nil when Index is out of range.
    TCommandDetailsPtr Extract(int Index);
    // Every item with CommandId goes; Details takes the place of the first of them. Nothing is
    // put in when the list has no such item.
    void Replace(uint8_t CommandId, TCommandDetailsPtr Details);

private:
    struct TRun {
        std::string Group;
        std::vector<TCommandDetailsPtr> Items;
    };
    // The run and the place in it of a list index; false outside the list.
    bool Locate(int Index, size_t& Run, size_t& Place) const;

    std::vector<TRun> FRuns;
    int FCount = 0;
    // GetItem's index, made again after a change.
    mutable std::vector<TDesignLibraryCommandDetails*> FFlat;
    mutable bool FFlatValid = true;
};

class TCommandManager {
public:
    // Adds the commands Target offers (a ULB record); nothing for a nil list or target or a
    // record of another kind.
    void BuildCommandList(TDesignLibraryCommandList* List, IUnknown* Target);
    // Signed in: "Add Workspace...", "Add Supplier..." and "Add Location...", without target.
    void AddGlobalCommands(TDesignLibraryCommandList* List);
    bool IsCommandAvailable(uint8_t CommandId, IUnknown* Target);

    bool IsSignedIn();
    // The signed-in user owns the record, or the owner's contact and the user's share an account.
    bool CanModifyRecordOwnedBy(const std::string& OwnerGUID);
    bool CanModifyWorkspace(IULB_Workspace* Workspace);
    bool CanModifyWorkspaceGUID(const std::string& WorkspaceGUID);
};

// The one manager, made on first use and freed when the module is unloaded.
TCommandManager* CommandManagerInstance();
void FreeCommandManager();

}  // namespace velmora
