#pragma once
// How the D-Items tab routes the completions of its requests: which kind of notification it is
// (tested in a fixed order, the first match wins), which completion step it leads to, and the
// sentence a failed step shows with its caption. The frame (Frame_Velmora_Completions.cpp) does
// the view work of each step; these rules need no panel.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

struct IPortalNotification;

namespace velmora {

// The notifications the tab knows, in the order they are tested.
enum class TCompletionKind : uint8_t {
    UpdateDItems,
    UpdateDItemRevisions,
    LifeCycleManager,
    DocumentManager,
    RefreshUniverse,
    AddBomItems,
    UpdateBomItems,
    DeleteDItemDocuments,
    DeleteSourceRelationships,
    DeleteBomItems,
    UpdateCategories,
    Other
};

enum class TCompletionStep : uint8_t {
    None,
    DItemEdited,
    RevisionEdited,
    ParametersEdited,
    CategoryAdded,
    CategoryEdited,
    CategoryDeleted,
    DItemCreated,
    DItemDeleted,
    DocumentLinkChanged,
    RevisionReleased,
    SourceRelationshipChanged,
    DocumentsChanged,
    TreesForgotten,
    BomItemAdded,
    BomItemEdited,
    DocumentLinkDeleted,
    SourceRelationshipDeleted,
    BomItemDeleted,
    CategoryMoved
};

// The first kind of the table the notification answers; Other for nil or none.
TCompletionKind ClassifyCompletion(IPortalNotification* Notification);

// The step of a notification of that kind. TargetRoutine is the context value
// "DesignLibraryForm_TargetRoutine" (only read for revision updates); Success and CommandId are
// those of a model or document notification (a failed one has no step: the base reports it).
TCompletionStep RouteCompletion(TCompletionKind Kind, std::string_view TargetRoutine, bool Success, uint8_t CommandId);

// The context values a failure sentence reads: nullopt when the context lacks the name.
using TContextLookup = std::function<std::optional<std::string>(const std::string& Name)>;

struct TCompletionFailure {
    // The sentence before the portal's message.
    std::string Text;
    std::string Caption;
};

// The failure sentence and caption of a step that reports its own failures (the portal's
// message is appended by the caller); nullopt for steps that do not.
std::optional<TCompletionFailure> CompletionFailure(TCompletionStep Step, const TContextLookup& Context);

// The routine name the parameter edits put into their context, and the one of revision edits.
inline constexpr const char* TargetRoutineKey = "DesignLibraryForm_TargetRoutine";
inline constexpr const char* EditRevisionRoutine = "Notify_EditDItemRevision";
inline constexpr const char* EditParametersRoutine = "Notify_EditDItemRevisionParameters";

}  // namespace velmora
