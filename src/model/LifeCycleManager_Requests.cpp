// Record requests of the panel's design-item tab: source relationships, document links and
// categories with their parameter kinds. Each is one request or a short chain of them and ends
// with one notification to the requester once something was sent.
//
// The category chains write dependents in a safe order: new parameters are added before old
// ones are deleted, and a category's parameters are deleted before the category itself, so a
// failure never leaves parameters pointing at a category that is gone or a category stripped of
// its parameters without the new ones.
#include "rtl/RT_ClientProcs.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/model/LifeCycleManager_Results.h"

using namespace velmora;
using velmora::records::GUIDOf;
using velmora::records::Text;

namespace {

using M = TLifeCycleManager;

// Separates the operation's own sentence from the portal's text in WithPortalText.
const char* const CRLF = "\r\n";
// Keys of the values a chain keeps in its context list. The public methods write them before the
// first request, and the completions, which receive the same list, read them back through
// ContextValue. Writer and reader must use the same key: a value filed under another one reads as
// missing and shortens a message or skips a step.
const char* const RevisionGUIDValue = "DItemRevisionGUID";
const char* const RevisionFullIDValue = "DItemRevisionFullID";
const char* const DocumentRevisionGUIDValue = "DocumentRevisionGUID";
const char* const DocRevisionTitleValue = "DocRevisionTitle";
const char* const CategoryCommandValue = "CategoryCommand";
const char* const CategoryNameValue = "CategoryName";
const char* const CategoryGUIDValue = "CategoryGUID";
// This key and the next hold comma-separated GUIDs. Each text serves twice: as the work of a later
// step and, split again in the completion, as the number of records that must have succeeded.
const char* const KindsToAddValue = "ParameterKindsToAdd";
const char* const ParametersToDeleteValue = "CategoryParametersToDelete";

// With portal text "Access denied" the message "Unable to add category: Caps." becomes two lines,
// the portal's second. Empty portal text leaves the message as it was, without a trailing line
// break.
std::string WithPortalText(std::string Message, const std::string& PortalText) {
    if (!PortalText.empty()) Message += CRLF + PortalText;
    return Message;
}

// "Unable to <what>: <id>." or, without an identifier, "Unable to <what>."
std::string Named(const std::string& Head, const std::string& Id) {
    return Id.empty() ? Head + "." : Head + ": " + Id + ".";
}

// Gives nil for an empty GUID without a look-up, and leaves it nil when the look-up finds nothing.
// The public methods below treat nil as a reason to return before anything is sent.
ComPtr<IULB_DItemRevision> Revision(M& Manager, const std::string& GUID) {
    ComPtr<IULB_DItemRevision> revision;
    if (!GUID.empty()) Manager.GetDItemRevision(WideString(GUID), revision);
    return revision;
}

// ---- source relationships and document links: one write each

std::string SourceRelationshipMessage(IInterfaceList* Context, const char* Verb) {
    // Verb "add" with the full ID "R-1" in the context gives "Unable to add source relationship
    // for design item revision: R-1."; without the ID the sentence ends after "revision".
    return Named(std::string("Unable to ") + Verb + " source relationship for design item revision",
                 M::ContextValue(Context, RevisionFullIDValue));
}
// This wrapper and the next fix the verb, because OneRecordWritten takes its message builder as a
// template argument and can call it with the context alone.
std::string AddSourceRelationshipMessage(IInterfaceList* Context) { return SourceRelationshipMessage(Context, "add"); }
std::string EditSourceRelationshipMessage(IInterfaceList* Context) {
    return SourceRelationshipMessage(Context, "edit");
}

// Title and full ID are each left out with their quotes and spacing when empty. Title "Sheet A"
// and ID "R-1" give: Unable to add document revision "Sheet A" for design item revision "R-1".
// With neither, it reads: Unable to add document revision for design item revision.
std::string AddDocumentLinkMessage(IInterfaceList* Context) {
    std::string message = "Unable to add document revision ";
    std::string title = M::ContextValue(Context, DocRevisionTitleValue);
    if (!title.empty()) message += "\"" + title + "\" ";
    message += "for design item revision";
    std::string full = M::ContextValue(Context, RevisionFullIDValue);
    if (!full.empty()) message += " \"" + full + "\"";
    return message + ".";
}

std::string EditDocumentLinkMessage(IInterfaceList* Context) {
    return Named("Unable to edit document revision for design item revision",
                 M::ContextValue(Context, RevisionFullIDValue));
}

// The completion of a one-record write: the result, or the operation's message and the portal's.
template <std::string (*Message)(IInterfaceList*)>
void OneRecordWritten(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* Context) {
    // Owner is the value CompletionOwner() gave when the request was sent. When it yields no
    // manager there is nothing to notify through, so the answer is dropped.
    M* manager = M::FromCompletionOwner(Owner);
    if (!manager) return;
    // The expected count is 1 because the requests that use this completion each carry a
    // ListOfOne.
    if (AllRecordsSucceeded(Result, 1))
        manager->NotifyResult(Context, Result);
    else
        manager->NotifyFailure(Context, WithPortalText(Message(Context), ResultErrorText(Result)));
}

// A request the cache did not take ends the chain with the operation's message.
void FailUnlessSent(M& Manager, IInterfaceList* Context, HRESULT Sent, const std::string& Message) {
    // Does nothing for a request that was taken, since its completion will notify. For a failed
    // one it notifies here, so a requester is not left waiting for an answer to a request that
    // never went out.
    if (FAILED(Sent))
        Manager.NotifyFailure(Context, WithPortalText(Message, "The request could not be sent to the portal."));
}

// ---- categories

// "<Head>: <name>." when the context holds the category's name, even an empty one; else "<Head>.".
std::string WithCategoryName(const std::string& Head, IInterfaceList* Context) {
    std::string name;
    return M::GetContextValue(Context, CategoryNameValue, name) ? Head + ": " + name + "." : Head + ".";
}

// The command word is part of the sentence: command "update" and name "Caps" give "Unable to
// update category: Caps."
std::string CategoryMessage(IInterfaceList* Context) {
    return WithCategoryName("Unable to " + M::ContextValue(Context, CategoryCommandValue) + " category", Context);
}

std::string AddingParametersMessage(IInterfaceList* Context) {
    return WithCategoryName("Error adding parameter types for category", Context);
}

std::string RemovingParametersMessage(IInterfaceList* Context) {
    return WithCategoryName("Error removing parameter types for category", Context);
}

// CategoryParametersDeleted serves both the update and the delete chain, and this word is what
// tells them apart. Changing the text that DeleteCategory stores would make a delete stop after
// the parameters and report success.
bool IsDeleteChain(IInterfaceList* Context) { return M::ContextValue(Context, CategoryCommandValue) == "delete"; }

// Declared ahead because SendCategoryDelete passes its address, while the definition stands with
// the other completions.
void CategoryDeleted(void* Owner, BSTR, IResult_DeleteRecords* Result, IInterfaceList* Context);

// Last request of the delete chain, sent by DeleteCategory when there are no parameters, otherwise
// by CategoryParametersDeleted. It takes the category's GUID from the context alone, so
// CategoryGUIDValue must be set before either path gets here.
void SendCategoryDelete(M& Manager, IInterfaceList* Context) {
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    WideString guid(M::ContextValue(Context, CategoryGUIDValue));
    // A missing cache is turned into E_FAIL, so that it ends in the same failure notification as a
    // request the cache refused.
    HRESULT sent = cache
                       ? cache->DeleteCategories(0, guid.c_bstr(), Context, &CategoryDeleted, Manager.CompletionOwner())
                       : E_FAIL;
    FailUnlessSent(Manager, Context, sent, CategoryMessage(Context));
}

// Completion of SendParameterDelete in both chains. The list that was sent is split again for the
// expected count: "P1,P2,P3" asks for 3 successes. Anything less ends the chain, and in a delete
// chain the category is then left in place.
void CategoryParametersDeleted(void* Owner, BSTR, IResult_DeleteRecords* Result, IInterfaceList* Context) {
    M* manager = M::FromCompletionOwner(Owner);
    if (!manager) return;
    size_t expected = SplitGUIDs(M::ContextValue(Context, ParametersToDeleteValue)).size();
    if (!AllRecordsSucceeded(Result, int(expected))) {
        manager->NotifyFailure(Context, WithPortalText(RemovingParametersMessage(Context), ResultErrorText(Result)));
        return;
    }
    // In an update the category was written earlier and Result speaks only of parameters, so the
    // requester is given the category's GUID from the context instead of this result.
    if (IsDeleteChain(Context))
        SendCategoryDelete(*manager, Context);
    else
        manager->NotifySuccessWithGUID(Context, M::ContextValue(Context, CategoryGUIDValue));
}

// Reached from CategoryDone, CategoryParametersAdded and DeleteCategory, each of which makes sure
// first that there is something to delete. The cache is asked for anew because the call may come
// from a completion, long after the public method fetched its own pointer.
void SendParameterDelete(M& Manager, IInterfaceList* Context) {
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    WideString guids(M::ContextValue(Context, ParametersToDeleteValue));
    HRESULT sent = cache ? cache->DeleteCategoryParameters(0, guids.c_bstr(), Context, &CategoryParametersDeleted,
                                                           Manager.CompletionOwner())
                         : E_FAIL;
    FailUnlessSent(Manager, Context, sent, RemovingParametersMessage(Context));
}

// Middle step of an update, or last step when nothing is to be deleted. By now the category itself
// is written, so a failure here is reported as one of the parameters and not of the category.
void CategoryParametersAdded(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* Context) {
    M* manager = M::FromCompletionOwner(Owner);
    if (!manager) return;
    size_t expected = SplitGUIDs(M::ContextValue(Context, KindsToAddValue)).size();
    // Returning here keeps the old parameters: their delete request is sent only below, after each
    // new one is known to have been added.
    if (!AllRecordsSucceeded(Result, int(expected))) {
        manager->NotifyFailure(Context, WithPortalText(AddingParametersMessage(Context), ResultErrorText(Result)));
        return;
    }
    if (!M::ContextValue(Context, ParametersToDeleteValue).empty())
        SendParameterDelete(*manager, Context);
    else
        manager->NotifySuccessWithGUID(Context, M::ContextValue(Context, CategoryGUIDValue));
}

// New category parameters of the category for each kind of the comma text, in one request.
void AddCategoryParameters(M& Manager, IInterfaceList* Context, const std::string& CategoryGUID,
                           const std::string& ParameterKindGUIDs) {
    // The category is looked up again by GUID because the new parameters take their owner
    // workspace from its record. If it is not found, the loop makes no parameter and the step ends
    // as a failed request.
    ComPtr<IULB_Category> category;
    if (!CategoryGUID.empty()) Manager.GetCategory(WideString(CategoryGUID), category);
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    ComPtr<IInterfaceList> parameters = NewInterfaceList();
    for (const std::string& kind : SplitGUIDs(ParameterKindGUIDs)) {
        ComPtr<IULB_CategoryParameter> parameter;
        if (category) Manager.NewCategoryParameter(parameter);
        // Also the way out when there is no category: parameter is then still nil on the first
        // pass, and the list stays empty.
        if (!parameter) break;
        // A parameter ties a category to one parameter kind: both GUIDs are set here, and the
        // workspace is the category's own.
        records::SetText(parameter.Get(), &IULB_CategoryParameter::SetOwnerWorkspaceGUID,
                         Text(category.Get(), &IULB_Category::GetOwnerWorkspaceGUID));
        records::SetText(parameter.Get(), &IULB_CategoryParameter::SetCategoryGUID, CategoryGUID);
        records::SetText(parameter.Get(), &IULB_CategoryParameter::SetParameterTypeGUID, kind);
        parameters->Add(parameter.Get());
    }
    // Starts as a failure, so a missing cache, a missing category or an empty list reaches
    // FailUnlessSent and is reported without a separate branch.
    HRESULT sent = E_FAIL;
    if (cache && category && parameters->GetCount() > 0)
        sent = cache->AddCategoryParameters(0, parameters.Get(), Context, &CategoryParametersAdded,
                                            Manager.CompletionOwner());
    FailUnlessSent(Manager, Context, sent, AddingParametersMessage(Context));
}

// Completion of the category write for both AddCategory and UpdateCategory; what the context holds
// decides the next step. With kinds "K1,K2" and parameters "P1" to delete, an update goes on to
// add two parameters, then CategoryParametersAdded has P1 deleted, and CategoryParametersDeleted
// notifies.
void CategoryDone(void* Owner, BSTR, IResult_AddUpdateList* Result, IInterfaceList* Context) {
    M* manager = M::FromCompletionOwner(Owner);
    if (!manager) return;
    if (!AllRecordsSucceeded(Result, 1)) {
        manager->NotifyFailure(Context, WithPortalText(CategoryMessage(Context), ResultErrorText(Result)));
        return;
    }
    // front() depends on the check above, which has just required one succeeded record.
    std::string guid = SucceededGUIDs(Result).front();
    // AddCategory cannot know this GUID beforehand; it comes with the portal's answer. Stored
    // here, it is what the later completions report to the requester.
    M::SetContextValue(Context, CategoryGUIDValue, guid);
    std::string kinds = M::ContextValue(Context, KindsToAddValue);
    // Adding is tested first, and the delete branch runs only when there is nothing to add. When
    // both lists are filled, the delete is left to CategoryParametersAdded; sending it here as
    // well would run it before the additions are confirmed.
    if (!kinds.empty())
        AddCategoryParameters(*manager, Context, guid, kinds);
    else if (!M::ContextValue(Context, ParametersToDeleteValue).empty())
        SendParameterDelete(*manager, Context);
    else
        manager->NotifyResult(Context, Result);
}

// End of the delete chain. A failure here comes after the category's parameters, if it had some,
// were already deleted.
void CategoryDeleted(void* Owner, BSTR, IResult_DeleteRecords* Result, IInterfaceList* Context) {
    M* manager = M::FromCompletionOwner(Owner);
    if (!manager) return;
    if (AllRecordsSucceeded(Result, 1))
        manager->NotifyResult(Context, Result);
    else
        manager->NotifyFailure(Context, WithPortalText(CategoryMessage(Context), ResultErrorText(Result)));
}

}  // namespace

// Attaches the caller's relationship to the revision and sends it. The record passed in is itself
// changed: its revision and owner workspace fields are overwritten with this revision's values.
void TLifeCycleManager::AddSourceRelationship(const std::string& RevisionGUID, IULB_SourceRelationship* Relationship,
                                              IPortalCaller* Caller, IInterfaceList* Context) {
    if (RevisionGUID.empty() || !Relationship) return;
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    ComPtr<IULB_DItemRevision> revision = Revision(*this, RevisionGUID);
    // Up to this point a return is silent: the caller gets no notification when the cache or the
    // revision is missing. After WrapCallData each path leads to a notification or to a request
    // whose completion makes one.
    if (!cache || !revision) return;
    ComPtr<IInterfaceList> context(Context);
    WrapCallData(context, Caller, cmdAddSourceRelationship);
    SetContextValue(context.Get(), RevisionGUIDValue, RevisionGUID);
    // The full ID is stored now so that the failure message can name the revision without looking
    // it up again when the answer arrives.
    SetContextValue(context.Get(), RevisionFullIDValue, Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
    records::SetText(Relationship, &IULB_SourceRelationship::SetDItemRevisionGUID, RevisionGUID);
    records::SetText(Relationship, &IULB_SourceRelationship::SetOwnerWorkspaceGUID,
                     Text(revision.Get(), &IULB_DItemRevision::GetOwnerWorkspaceGUID));
    HRESULT sent = cache->AddSourceRelationships(0, records::ListOfOne(Relationship).Get(), context.Get(),
                                                 &OneRecordWritten<&AddSourceRelationshipMessage>, CompletionOwner());
    FailUnlessSent(*this, context.Get(), sent, AddSourceRelationshipMessage(context.Get()));
}

// The revision is found through the relationship's own field, not passed in; it serves the context
// values and the messages. A relationship whose revision cannot be found is not sent, and the
// caller hears nothing. The record goes out as the caller edited it.
void TLifeCycleManager::EditSourceRelationship(IULB_SourceRelationship* Relationship, IPortalCaller* Caller,
                                               IInterfaceList* Context) {
    if (!Relationship) return;
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    ComPtr<IULB_DItemRevision> revision =
        Revision(*this, Text(Relationship, &IULB_SourceRelationship::GetDItemRevisionGUID));
    if (!cache || !revision) return;
    ComPtr<IInterfaceList> context(Context);
    WrapCallData(context, Caller, cmdEditSourceRelationship);
    SetContextValue(context.Get(), RevisionGUIDValue, GUIDOf(revision.Get()));
    SetContextValue(context.Get(), RevisionFullIDValue, Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
    // The edited record travels in the call data too, beside the named values, so it is at hand
    // where the notification is received.
    context->Add(Relationship);
    HRESULT sent =
        cache->UpdateSourceRelationships(0, records::ListOfOne(Relationship).Get(), context.Get(),
                                         &OneRecordWritten<&EditSourceRelationshipMessage>, CompletionOwner());
    FailUnlessSent(*this, context.Get(), sent, EditSourceRelationshipMessage(context.Get()));
}

// Both ends of the link must be found before a link record is filled in; otherwise the method
// returns without a notification.
void TLifeCycleManager::AddDocumentLink(const std::string& RevisionGUID, const std::string& DocumentRevisionGUID,
                                        IPortalCaller* Caller, IInterfaceList* Context) {
    if (RevisionGUID.empty() || DocumentRevisionGUID.empty()) return;
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    ComPtr<IULB_DItemRevision> revision = Revision(*this, RevisionGUID);
    ComPtr<IULB_DocumentRevision> document;
    GetDocumentRevision(WideString(DocumentRevisionGUID), document);
    ComPtr<IULB_DItemDocument> link;
    if (cache) NewDItemDocument(link);
    if (!cache || !revision || !document || !link) return;
    ComPtr<IInterfaceList> context(Context);
    WrapCallData(context, Caller, cmdAddDocumentLink);
    SetContextValue(context.Get(), RevisionGUIDValue, RevisionGUID);
    SetContextValue(context.Get(), DocumentRevisionGUIDValue, DocumentRevisionGUID);
    SetContextValue(context.Get(), RevisionFullIDValue, Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
    SetContextValue(context.Get(), DocRevisionTitleValue, Text(document.Get(), &IULB_DocumentRevision::GetTitle));
    // The link belongs to the item revision's workspace, not to the document's, which may be a
    // different one.
    records::SetText(link.Get(), &IULB_DItemDocument::SetOwnerWorkspaceGUID,
                     Text(revision.Get(), &IULB_DItemRevision::GetOwnerWorkspaceGUID));
    records::SetText(link.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, DocumentRevisionGUID);
    records::SetText(link.Get(), &IULB_DItemDocument::SetDItemRevisionGUID, RevisionGUID);
    HRESULT sent = cache->AddDItemDocuments(0, records::ListOfOne(link.Get()).Get(), context.Get(),
                                            &OneRecordWritten<&AddDocumentLinkMessage>, CompletionOwner());
    FailUnlessSent(*this, context.Get(), sent, AddDocumentLinkMessage(context.Get()));
}

// Points an existing link at another document revision. The item revision comes from the link
// itself and stays the same.
void TLifeCycleManager::EditDocumentLink(const std::string& LinkGUID, const std::string& DocumentRevisionGUID,
                                         IPortalCaller* Caller, IInterfaceList* Context) {
    if (LinkGUID.empty() || DocumentRevisionGUID.empty()) return;
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    ComPtr<IULB_DItemDocument> link;
    GetDItemDocument(WideString(LinkGUID), link);
    if (!cache || !link) return;
    // Pointing a link where it already points is no change.
    if (WideStringsEqual(Text(link.Get(), &IULB_DItemDocument::GetDocumentRevisionGUID), DocumentRevisionGUID)) return;
    ComPtr<IULB_DItemRevision> revision = Revision(*this, Text(link.Get(), &IULB_DItemDocument::GetDItemRevisionGUID));
    ComPtr<IULB_DItemDocument> copy = records::CloneRecord(link.Get());
    if (!revision || !copy) return;
    ComPtr<IInterfaceList> context(Context);
    WrapCallData(context, Caller, cmdEditDocumentLink);
    SetContextValue(context.Get(), RevisionGUIDValue, GUIDOf(revision.Get()));
    SetContextValue(context.Get(), RevisionFullIDValue, Text(revision.Get(), &IULB_DItemRevision::GetFullItemId));
    // The new target goes into the clone, so the record the look-up handed out keeps its old
    // target while the request is under way and if the portal refuses it.
    records::SetText(copy.Get(), &IULB_DItemDocument::SetDocumentRevisionGUID, DocumentRevisionGUID);
    HRESULT sent = cache->UpdateDItemDocuments(0, records::ListOfOne(copy.Get()).Get(), context.Get(),
                                               &OneRecordWritten<&EditDocumentLinkMessage>, CompletionOwner());
    FailUnlessSent(*this, context.Get(), sent, EditDocumentLinkMessage(context.Get()));
}

// Starts the add chain: the category is written first, and the kinds wait in the context, since a
// parameter needs the category's GUID, which exists only once CategoryDone has the answer. An
// empty kinds text makes that completion the end of the chain.
void TLifeCycleManager::AddCategory(IULB_Category* Category, const std::string& ParameterKindsToAdd,
                                    IPortalCaller* Caller, IInterfaceList* Context) {
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    if (!Category || !cache) return;
    ComPtr<IInterfaceList> context(Context);
    WrapCallData(context, Caller, cmdAddCategory);
    SetContextValue(context.Get(), KindsToAddValue, ParameterKindsToAdd);
    SetContextValue(context.Get(), CategoryCommandValue, "add");
    SetContextValue(context.Get(), CategoryNameValue, Text(Category, &IULB_Category::GetCategoryName));
    // Sets the current user as owner on the caller's own record, replacing what it held.
    // UpdateCategory leaves this field alone.
    records::SetText(Category, &IULB_Category::SetOwnedByGUID, GetCurrentUserGUID());
    HRESULT sent =
        cache->AddCategories(0, records::ListOfOne(Category).Get(), context.Get(), &CategoryDone, CompletionOwner());
    FailUnlessSent(*this, context.Get(), sent, CategoryMessage(context.Get()));
}

// Starts the update chain: the category record goes first, and both lists are only stored. If that
// write fails, no parameter is added or deleted. Either list may be empty, and its step is then
// skipped.
void TLifeCycleManager::UpdateCategory(IULB_Category* Category, const std::string& ParameterKindsToAdd,
                                       const std::string& CategoryParametersToDelete, IPortalCaller* Caller,
                                       IInterfaceList* Context) {
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    if (!Category || !cache) return;
    ComPtr<IInterfaceList> context(Context);
    WrapCallData(context, Caller, cmdUpdateCategory);
    SetContextValue(context.Get(), KindsToAddValue, ParameterKindsToAdd);
    SetContextValue(context.Get(), ParametersToDeleteValue, CategoryParametersToDelete);
    SetContextValue(context.Get(), CategoryCommandValue, "update");
    SetContextValue(context.Get(), CategoryNameValue, Text(Category, &IULB_Category::GetCategoryName));
    HRESULT sent =
        cache->UpdateCategories(0, records::ListOfOne(Category).Get(), context.Get(), &CategoryDone, CompletionOwner());
    FailUnlessSent(*this, context.Get(), sent, CategoryMessage(context.Get()));
}

// Collects the category's parameters from the index and has them deleted before the category. Only
// parameters in the snapshot are found, so one that is not there yet is not part of the request.
void TLifeCycleManager::DeleteCategory(const std::string& CategoryGUID, IPortalCaller* Caller,
                                       IInterfaceList* Context) {
    ComPtr<IManualCache_ULB> cache = portal::BoundULBCache();
    ComPtr<IULB_Category> category;
    if (!CategoryGUID.empty()) GetCategory(WideString(CategoryGUID), category);
    if (!cache || !category) return;
    TPortalList found;
    GetCategoryParameters(Index().get(), WideString(CategoryGUID), &found);
    std::vector<std::string> parameters;
    for (const ComPtr<IULB_CategoryParameter>& parameter : records::ItemsOf<IULB_CategoryParameter>(found))
        parameters.push_back(GUIDOf(parameter.Get()));
    ComPtr<IInterfaceList> context(Context);
    WrapCallData(context, Caller, cmdDeleteCategory);
    SetContextValue(context.Get(), CategoryCommandValue, "delete");
    SetContextValue(context.Get(), CategoryNameValue, Text(category.Get(), &IULB_Category::GetCategoryName));
    // Must be set before either request below, since SendCategoryDelete has no other source for
    // the GUID, even when it runs later from a completion.
    SetContextValue(context.Get(), CategoryGUIDValue, CategoryGUID);
    // Without parameters the first step is left out, rather than sent with an empty GUID list.
    if (parameters.empty()) {
        SendCategoryDelete(*this, context.Get());
        return;
    }
    SetContextValue(context.Get(), ParametersToDeleteValue, JoinGUIDs(parameters));
    SendParameterDelete(*this, context.Get());
}
