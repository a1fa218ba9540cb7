/*
 * Pins the binary layout of a COM interface by working out, for each of its operations, which
 * virtual table slot a call goes through. Callers built separately reach an operation by slot and
 * not by name, so moving, inserting or removing a method would make them call the wrong one
 * without any link error. SlotOf reads the slot from a pointer to member, the Operations table
 * stores it beside a hand-written number, and the first test compares the two. The second test
 * pins the identifiers under which the interfaces are requested.
 */
#include "src/LifeCycleManager.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <set>

namespace {

// The table slot a pointer to a virtual member names: under the Itanium ABI the pointer holds
// one plus the slot's byte offset in the table. SIZE_MAX for a member that is not virtual.
template <class F>
size_t SlotOf(F Method) {
    // Mirrors the two words of an Itanium pointer to member, the function part first and the
    // adjustment to the object pointer second. Only the first word is evaluated; the second is
    // there so that the sizes agree.
    struct {
        uintptr_t Pointer;
        ptrdiff_t Adjustment;
    } representation;
    // Stops the build on a compiler whose pointers to members have another size, where the copy
    // below would read the wrong bytes.
    static_assert(sizeof(Method) == sizeof(representation));
    // The bytes are copied because the language offers no cast from a pointer to member to an
    // integer.
    std::memcpy(&representation, &Method, sizeof representation);
    // A virtual member leaves remainder 1, since slot offsets are multiples of the pointer size.
    // With 8-byte pointers slot 3 is held as 3 * 8 + 1 = 25, and 25 % 8 is 1.
    if (representation.Pointer % sizeof(void*) != 1) return SIZE_MAX;  // not a virtual member
    // Undoes that encoding: (25 - 1) / 8 gives slot 3 again.
    return (representation.Pointer - 1) / sizeof(void*);
}

// One row of the expected order. Number is written by hand and counts from 1, while Slot is
// computed from the interface as it is compiled, so the two come from independent sources.
struct TOperation {
    int Number;
    // Shown in failure messages only; no check compares it with the method whose slot is taken, so
    // a new row needs its name and its method kept in step by hand.
    const char* Name;
    // Counts from 0 and includes the slots inherited from IUnknown.
    size_t Slot;
};

using L = ILifeCycleManager;

// The operation order other host modules were built against, written out by hand.
const TOperation Operations[] = {
    {1, "GetDItemRevisionBriefDataForCategory", SlotOf(&L::GetDItemRevisionBriefDataForCategory)},
    {2, "GetDItemRevisionsAndDocumentRevisionsForWorkspace", SlotOf(&L::GetDItemRevisionsAndDocumentRevisionsForWorkspace)},
    {3, "GetDItemRevisionsForDItem", SlotOf(&L::GetDItemRevisionsForDItem)},
    {4, "GetParametersAndDocumentRevisionsForDItemRevision", SlotOf(&L::GetParametersAndDocumentRevisionsForDItemRevision)},
    {5, "GetBomParentsAndChildrenForDItemRevision", SlotOf(&L::GetBomParentsAndChildrenForDItemRevision)},
    {6, "GetSourcingForDItemRevision", SlotOf(&L::GetSourcingForDItemRevision)},
    {7, "GetInventoryForDItemRevision", SlotOf(&L::GetInventoryForDItemRevision)},
    {8, "GetDItemRevisionsForDItemRevision", SlotOf(&L::GetDItemRevisionsForDItemRevision)},
    {9, "GetAllCategoriesAndDocumentFolders", SlotOf(&L::GetAllCategoriesAndDocumentFolders)},
    {10, "GetDocumentRevisionDataForDocumentFolder", SlotOf(&L::GetDocumentRevisionDataForDocumentFolder)},
    {11, "GetDocumentFoldersForWorkspaceOrParentFolder", SlotOf(&L::GetDocumentFoldersForWorkspaceOrParentFolder)},
    {12, "GetDocumentRevisionsForDocument", SlotOf(&L::GetDocumentRevisionsForDocument)},
    {13, "GetDocumentRevisionUsage", SlotOf(&L::GetDocumentRevisionUsage)},
    {14, "GetCategoryParametersForCategory", SlotOf(&L::GetCategoryParametersForCategory)},
    {15, "LockDocumentRevisions", SlotOf(&L::LockDocumentRevisions)},
    {16, "GetCategoriesForWorkspace", SlotOf(&L::GetCategoriesForWorkspace)},
    {17, "GetSubcategoriesAndDItemRevisionsForCategory", SlotOf(&L::GetSubcategoriesAndDItemRevisionsForCategory)},
    {18, "GetSupplierItemsForSupplier", SlotOf(&L::GetSupplierItemsForSupplier)},
    {19, "GetDocumentRevisionsForSupplierItem", SlotOf(&L::GetDocumentRevisionsForSupplierItem)},
    {20, "FindModelFile", SlotOf(&L::FindModelFile)},
    {21, "GetItemCategoryPath", SlotOf(&L::GetItemCategoryPath)},
    {22, "GetItemCategoryPath2", SlotOf(&L::GetItemCategoryPath2)},
    {23, "GetItemWorkspaceName", SlotOf(&L::GetItemWorkspaceName)},
    {24, "FindSymbolFile", SlotOf(&L::FindSymbolFile)},
    {25, "FindDeviceSheetFile", SlotOf(&L::FindDeviceSheetFile)},
    {26, "GetItemPlacementParameters", SlotOf(&L::GetItemPlacementParameters)},
    {27, "GetItemSupplierParameters", SlotOf(&L::GetItemSupplierParameters)},
    {28, "GetDeviceSheetFile", SlotOf(&L::GetDeviceSheetFile)},
    {29, "GetItemRevisionList", SlotOf(&L::GetItemRevisionList)},
    {30, "BrowseForItemRevision", SlotOf(&L::BrowseForItemRevision)},
    {31, "BrowseForRevisionOfItem", SlotOf(&L::BrowseForRevisionOfItem)},
    {32, "BrowseForCategory", SlotOf(&L::BrowseForCategory)},
    {33, "FindDocumentRevisionByFileName", SlotOf(&L::FindDocumentRevisionByFileName)},
    {34, "FindDocumentByID", SlotOf(&L::FindDocumentByID)},
    {35, "FindDItemRevisionByFullID", SlotOf(&L::FindDItemRevisionByFullID)},
    {36, "FindCategoryByName", SlotOf(&L::FindCategoryByName)},
    {37, "FindDocumentFolderByName", SlotOf(&L::FindDocumentFolderByName)},
    {38, "FindSubfolderByName", SlotOf(&L::FindSubfolderByName)},
    {39, "FindDocumentRevisionInFolder", SlotOf(&L::FindDocumentRevisionInFolder)},
    {40, "FindItemByFileComment", SlotOf(&L::FindItemByFileComment)},
    {41, "GetRevisionBomChildren", SlotOf(&L::GetRevisionBomChildren)},
    {42, "GetRevisionDocumentLinkList", SlotOf(&L::GetRevisionDocumentLinkList)},
    {43, "GetCategoryRevisionList", SlotOf(&L::GetCategoryRevisionList)},
    {44, "GetDependents", SlotOf(&L::GetDependents)},
    {45, "GetActivatedWorkspaceNames", SlotOf(&L::GetActivatedWorkspaceNames)},
    {46, "GetNextItemId", SlotOf(&L::GetNextItemId)},
    {47, "NewTemporaryID", SlotOf(&L::NewTemporaryID)},
    {48, "RunTransactionDialog", SlotOf(&L::RunTransactionDialog)},
    {49, "IsFileCachePath", SlotOf(&L::IsFileCachePath)},
    {50, "IsCacheReady", SlotOf(&L::IsCacheReady)},
    {51, "NewCategory", SlotOf(&L::NewCategory)},
    {52, "NewDItem", SlotOf(&L::NewDItem)},
    {53, "NewDItemRevision", SlotOf(&L::NewDItemRevision)},
    {54, "NewDocument", SlotOf(&L::NewDocument)},
    {55, "NewDocumentFolder", SlotOf(&L::NewDocumentFolder)},
    {56, "NewDocumentRevision", SlotOf(&L::NewDocumentRevision)},
    {57, "NewDItemDocument", SlotOf(&L::NewDItemDocument)},
    {58, "NewBomItem", SlotOf(&L::NewBomItem)},
    {59, "NewSourceItem", SlotOf(&L::NewSourceItem)},
    {60, "GetCategory", SlotOf(&L::GetCategory)},
    {61, "GetCategoryByName", SlotOf(&L::GetCategoryByName)},
    {62, "GetDItem", SlotOf(&L::GetDItem)},
    {63, "GetDItemRevision", SlotOf(&L::GetDItemRevision)},
    {64, "GetDItemRevisionByFullItemId", SlotOf(&L::GetDItemRevisionByFullItemId)},
    {65, "GetDocument", SlotOf(&L::GetDocument)},
    {66, "GetDocumentByDocumentId", SlotOf(&L::GetDocumentByDocumentId)},
    {67, "GetDocumentRevision", SlotOf(&L::GetDocumentRevision)},
    {68, "GetLifeCyclePhaseByName", SlotOf(&L::GetLifeCyclePhaseByName)},
    {69, "GetWorkspace", SlotOf(&L::GetWorkspace)},
    {70, "GetWorkspaceByName", SlotOf(&L::GetWorkspaceByName)},
    {71, "FindSheetWorkingRevision", SlotOf(&L::FindSheetWorkingRevision)},
    {72, "GetWorkingRevisionOfItem", SlotOf(&L::GetWorkingRevisionOfItem)},
};

// Ties three things together: the row's place in the table, its written number and its compiled
// slot. A change to the interface that shifts one method shows up as a mismatch from that method
// onwards.
TEST(LifeCycleManagerInterface, EveryOperationSitsInItsSlotAfterTheThreeOfIUnknown) {
    // QueryInterface in slot 0 and Release in slot 2 leave slot 1 for AddRef, so the interface's
    // own operations begin at slot 3.
    EXPECT_EQ(0u, SlotOf(&IUnknown::QueryInterface));
    EXPECT_EQ(2u, SlotOf(&IUnknown::Release));
    // A row added or dropped ends the test here, before the comparisons. An operation appended to
    // the interface without a row is not noticed by this count.
    ASSERT_EQ(72u, std::size(Operations));
    std::set<size_t> slots;
    for (size_t i = 0; i < std::size(Operations); ++i) {
        const TOperation& op = Operations[i];
        // Guards the table itself: index 0 must hold number 1, so rows that are swapped or left
        // out are reported by name.
        EXPECT_EQ(int(i) + 1, op.Number) << op.Name;
        // Numbers count from 1 and three slots come first, hence the offset of 2: operation 1 sits
        // in slot 3 and operation 72 in slot 74.
        EXPECT_EQ(size_t(op.Number) + 2, op.Slot) << op.Name;
        slots.insert(op.Slot);
    }
    // The set drops duplicates, so two rows that name the same method would leave fewer than 72
    // entries.
    EXPECT_EQ(72u, slots.size());
}

// COM callers ask for an interface by its identifier alone. The values are spelled out here so
// that an edit to the header's constants cannot go unnoticed.
TEST(LifeCycleManagerInterface, IdentifierIsTheOneOtherModulesAskFor) {
    EXPECT_EQ(velmora::com::MakeGuid("{1DFB95A3-BF51-4406-8DF1-E54D20006035}"), IID_ILifeCycleManager);
    EXPECT_EQ(velmora::com::MakeGuid("{9A69A111-7EAA-4CDA-8737-CDF48AF06E64}"), IID_ILifeCycleManagerNotification);
}

}  // namespace
