// The D-Items tab's completion routing: the kinds in the order they are tested, the step each
// leads to, and the failure sentences with and without their context values.
#include "src/panel/ditems/DItemsCompletionRules.h"

#include "platform/com/InterfacedObject.h"
#include "rtl/Rt_AutoNotifications_ULB.h"
#include "rtl/Rt_ManualNotifications_ULB.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager.h"

#include <gtest/gtest.h>

#include <map>

namespace velmora {
namespace {

using K = TCompletionKind;
using S = TCompletionStep;

// Seen through its portal-notification interface, as the frame receives it.
template <class T, class... A>
ComPtr<IPortalNotification> Make(A&&... Args) {
    // The local reference keeps the new object alive while it is asked for the other interface;
    // the returned pointer then holds a reference of its own.
    ComPtr<T> made = MakeInterfaced<T>(std::forward<A>(Args)...);
    return made.template As<IPortalNotification>();
}

// A notification answering the model's interface and, like every record completion, the
// interfaces of portal notifications: the model's comes third in the table, so a class answering
// both a revision update and the model would be taken as the revision update.
TEST(DItemsCompletionRules, EachNotificationClassIsRecognisedByItsInterface) {
    // Every notification gets this empty string as its first argument and null pointers where it
    // takes them, so the expected kind can come only from the interfaces its class answers.
    const WideString none;
    // The rows own their notifications, which therefore live until the whole table has been
    // checked.
    struct Case {
        ComPtr<IPortalNotification> Notification;
        K Kind;
    } cases[] = {
        {Make<TPortalNotification_UpdateULB_DItems>(none, nullptr, nullptr), K::UpdateDItems},
        {Make<TPortalNotification_UpdateULB_DItemRevisions>(none, nullptr, nullptr), K::UpdateDItemRevisions},
        {Make<TLifeCycleManagerNotification>(none, nullptr, true, uint8_t(17)), K::LifeCycleManager},
        {Make<TDocumentManagerNotification>(none, nullptr, true, uint8_t(33)), K::DocumentManager},
        {Make<TPortalNotification_RefreshULB_Universe>(none, nullptr, nullptr, nullptr), K::RefreshUniverse},
        {Make<TPortalNotification_AddULB_BomItems>(none, nullptr, nullptr), K::AddBomItems},
        {Make<TPortalNotification_UpdateULB_BomItems>(none, nullptr, nullptr), K::UpdateBomItems},
        {Make<TPortalNotification_DeleteULB_DItemDocuments>(none, nullptr, nullptr), K::DeleteDItemDocuments},
        {Make<TPortalNotification_DeleteULB_SourceRelationships>(none, nullptr, nullptr), K::DeleteSourceRelationships},
        {Make<TPortalNotification_DeleteULB_BomItems>(none, nullptr, nullptr), K::DeleteBomItems},
        {Make<TPortalNotification_UpdateULB_Categories>(none, nullptr, nullptr), K::UpdateCategories},
        // Neighbours of the table's kinds that it does not name.
        {Make<TPortalNotification_AddULB_DItemRevisions>(none, nullptr, nullptr), K::Other},
        {Make<TPortalNotification_DeleteULB_Categories>(none, nullptr, nullptr), K::Other},
        {Make<TPortalNotification_AddULB_Categories>(none, nullptr, nullptr), K::Other},
        {Make<TManagerNotification>(none, nullptr, false, uint8_t(2)), K::Other},
    };
    // The notifications have no readable name, so the trace gives the row's index. Counting from
    // 0, rows 11 to 14 are those expected to come out as Other.
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(cases[i].Kind, ClassifyCompletion(cases[i].Notification.Get()));
    }
    // A null notification is classified like an unknown one and is not dereferenced.
    EXPECT_EQ(K::Other, ClassifyCompletion(nullptr));
}

// Three rules show in the rows. Revision updates are told apart by routine name, without regard to
// case. The two manager kinds need success and then go by command number: 5 leads to
// CategoryEdited, 6 to nothing, 7 to CategoryDeleted. The remaining named kinds are routed by kind
// alone, even with Success false.
TEST(DItemsCompletionRules, TheTableRoutesEachKindInItsOrder) {
    struct Case {
        K Kind;
        // Matters for UpdateDItemRevisions only. The last row gives a known routine name with the
        // kind Other and still expects no step.
        const char* Routine;
        // Decisive for the manager kinds: command 17 routes to RevisionReleased when true and to
        // None when false. For the parameter edits both values lead to the same step.
        bool Success;
        // The rows for the portal kinds leave it at 0; a number means something only together with
        // one of the two manager kinds.
        uint8_t Command;
        S Step;
    } cases[] = {
        {K::UpdateDItems, "", false, 0, S::DItemEdited},
        {K::UpdateDItemRevisions, "Notify_EditDItemRevision", true, 0, S::RevisionEdited},
        {K::UpdateDItemRevisions, "notify_editditemrevision", true, 0, S::RevisionEdited},
        {K::UpdateDItemRevisions, "Notify_EditDItemRevisionParameters", false, 0, S::ParametersEdited},
        {K::UpdateDItemRevisions, "NOTIFY_EDITDITEMREVISIONPARAMETERS", true, 0, S::ParametersEdited},
        {K::UpdateDItemRevisions, "", true, 0, S::None},        // sent by another part with our caller
        {K::UpdateDItemRevisions, "Notify_Other", true, 0, S::None},
        {K::LifeCycleManager, "", true, 3, S::CategoryAdded},
        {K::LifeCycleManager, "", true, 4, S::CategoryAdded},
        {K::LifeCycleManager, "", true, 5, S::CategoryEdited},
        {K::LifeCycleManager, "", true, 7, S::CategoryDeleted},
        {K::LifeCycleManager, "", true, 8, S::DItemCreated},
        {K::LifeCycleManager, "", true, 9, S::DItemDeleted},
        {K::LifeCycleManager, "", true, 10, S::DocumentLinkChanged},
        {K::LifeCycleManager, "", true, 11, S::DocumentLinkChanged},
        {K::LifeCycleManager, "", true, 17, S::RevisionReleased},
        {K::LifeCycleManager, "", true, 44, S::SourceRelationshipChanged},
        {K::LifeCycleManager, "", true, 45, S::SourceRelationshipChanged},
        {K::LifeCycleManager, "", true, 6, S::None},
        {K::LifeCycleManager, "", true, 46, S::None},
        {K::LifeCycleManager, "", false, 17, S::None},          // failures are the base's
        {K::LifeCycleManager, "", false, 9, S::None},
        {K::DocumentManager, "", true, 33, S::DocumentsChanged},
        {K::DocumentManager, "", false, 33, S::None},
        {K::RefreshUniverse, "", false, 0, S::TreesForgotten},
        {K::AddBomItems, "", false, 0, S::BomItemAdded},
        {K::UpdateBomItems, "", false, 0, S::BomItemEdited},
        {K::DeleteDItemDocuments, "", false, 0, S::DocumentLinkDeleted},
        {K::DeleteSourceRelationships, "", false, 0, S::SourceRelationshipDeleted},
        {K::DeleteBomItems, "", false, 0, S::BomItemDeleted},
        {K::UpdateCategories, "", false, 0, S::CategoryMoved},
        {K::Other, "Notify_EditDItemRevision", true, 17, S::None},
    };
    for (const Case& c : cases) {
        // Success is not part of the trace, so the two LifeCycleManager rows with command 17 print
        // the same text; the expected step in the failure message tells them apart.
        SCOPED_TRACE(std::to_string(int(c.Kind)) + " " + c.Routine + " " + std::to_string(c.Command));
        EXPECT_EQ(c.Step, RouteCompletion(c.Kind, c.Routine, c.Success, c.Command));
    }
}

// Builds the lookup CompletionFailure reads its values through. The map is captured by value
// because the parameter is gone once this function returns, while the lambda lives on in the
// caller.
TContextLookup Values(std::map<std::string, std::string> Map) {
    return [Map](const std::string& Name) -> std::optional<std::string> {
        const auto it = Map.find(Name);
        // A name not in the map gives nullopt, which is distinct from a name present with an empty
        // value.
        return it == Map.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
}

// Each sentence is checked whole, punctuation included. ParametersEdited differs from the rest:
// its middle part comes from the Command value and its caption from ErrorCaption. So "Unable to "
// plus the command text plus the revision part makes the full sentence.
TEST(DItemsCompletionRules, FailureSentencesWithTheirContextValues) {
    // All names are present at once with different values, so a step reading the wrong one shows
    // up in the text. RES0002 against RES0002-W, for example, tells the item from its revision.
    const TContextLookup full = Values({{"FullRevisionID", "RES0002-W"},
                                        {"BOMItemDesignator", "R5"},
                                        {"DocRevisionTitle", "Datasheet"},
                                        {"DItemID", "RES0002"},
                                        {"CategoryName", "Chip"},
                                        {"Command", "edit parameter \"Tolerance\""},
                                        {"ErrorCaption", "Error Editing Parameter"}});
    struct Case {
        S Step;
        const char* Text;
        const char* Caption;
    } cases[] = {
        {S::DItemEdited, "Unable to edit design item: RES0002.", "Error Editing D-Item"},
        {S::RevisionEdited, "Unable to edit design item revision: RES0002-W.", "Error Editing D-Item Revision"},
        {S::ParametersEdited, "Unable to edit parameter \"Tolerance\" for design item revision: RES0002-W.",
         "Error Editing Parameter"},
        {S::BomItemAdded, "Unable to add BOM item \"R5\" for design item revision: RES0002-W.", "Error Adding BOM Item"},
        {S::BomItemEdited, "Unable to edit BOM item \"R5\" for design item revision: RES0002-W.", "Error Editing BOM Item"},
        {S::BomItemDeleted, "Unable to delete BOM item \"R5\" for design item revision: RES0002-W.",
         "Error Deleting BOM Item"},
        {S::DocumentLinkDeleted, "Unable to delete document revision \"Datasheet\" for design item revision: RES0002-W.",
         "Error Deleting Supporting Document"},
        {S::SourceRelationshipDeleted, "Unable to delete source relationship for design item revision: RES0002-W.",
         "Error Deleting Source Relationship"},
        {S::CategoryMoved, "Unable to move category: Chip.", "Error Moving Category"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        // The result is optional, so it is asserted before its text and caption are read.
        const auto failure = CompletionFailure(c.Step, full);
        ASSERT_TRUE(failure);
        EXPECT_EQ(c.Text, failure->Text);
        EXPECT_EQ(c.Caption, failure->Caption);
    }
}

// When a value is absent, the words that introduce it go as well: with no CategoryName, "Unable to
// move category: Chip." becomes "Unable to move category." ParametersEdited keeps its fixed words
// around the two empty values, which is where the double space and the bare colon come from. The
// comparison is exact, so a change in spacing fails here.
TEST(DItemsCompletionRules, FailureSentencesWithoutContextValuesLeaveThemOut) {
    const TContextLookup bare = Values({});
    // This table holds texts only; the one caption that depends on the context is checked after
    // the loop.
    struct Case {
        S Step;
        const char* Text;
    } cases[] = {
        {S::DItemEdited, "Unable to edit design item."},
        {S::RevisionEdited, "Unable to edit design item revision."},
        {S::ParametersEdited, "Unable to  for design item revision: ."},
        {S::BomItemAdded, "Unable to add BOM item for design item revision."},
        {S::BomItemEdited, "Unable to edit BOM item for design item revision."},
        {S::BomItemDeleted, "Unable to delete BOM item for design item revision."},
        {S::DocumentLinkDeleted, "Unable to delete document revision for design item revision."},
        {S::SourceRelationshipDeleted, "Unable to delete source relationship for design item revision."},
        {S::CategoryMoved, "Unable to move category."},
    };
    for (const Case& c : cases) {
        const auto failure = CompletionFailure(c.Step, bare);
        // There is no trace in this loop, so the expected text is added to the message to identify
        // the row.
        ASSERT_TRUE(failure) << c.Text;
        EXPECT_EQ(c.Text, failure->Text);
    }
    // The parameter edits name their caption in the context; without it the box's default shows.
    EXPECT_EQ("", CompletionFailure(S::ParametersEdited, bare)->Caption);
    // Only the designator: the revision part stays out.
    EXPECT_EQ("Unable to delete BOM item \"R4\" for design item revision.",
              CompletionFailure(S::BomItemDeleted, Values({{"BOMItemDesignator", "R4"}}))->Text);
}

// These eleven steps and the nine with sentences above together make up the twenty steps the
// routing table leads to. A step added to the routing belongs in one group or the other.
TEST(DItemsCompletionRules, StepsWithoutASentenceOfTheirOwnHaveNone) {
    // The lookup does hold a revision ID, so the missing sentence is due to the step and not to an
    // empty context. DocumentLinkChanged and SourceRelationshipChanged belong here, while their
    // Deleted counterparts have sentences.
    for (S step : {S::None, S::CategoryAdded, S::CategoryEdited, S::CategoryDeleted, S::DItemCreated, S::DItemDeleted,
                   S::DocumentLinkChanged, S::RevisionReleased, S::SourceRelationshipChanged, S::DocumentsChanged,
                   S::TreesForgotten})
        EXPECT_FALSE(CompletionFailure(step, Values({{"FullRevisionID", "X"}}))) << int(step);
}

}  // namespace
}  // namespace velmora
