/*
 * Presents the host's documents, their views and its notifications to a module through COM
 * interfaces. A document owns counted references to its views, while a view points back with a
 * plain pointer, so the document calls Forget on its views before letting them go. The getters
 * reject a null out pointer with E_POINTER and hand over strings and interfaces through Detach,
 * which leaves the caller to free or release them. Reserved methods share one helper that logs the
 * call and returns E_NOTIMPL.
 */
#include "host/HostDocuments.h"

#include "host/HostLoadedDocuments.h"
#include "host/HostLog.h"
#include "platform/com/WideString.h"

namespace {
// Logs the method's name before failing, so a module's call to a reserved method can be found in
// the log.
HRESULT NotImplemented(const char* method) {
    HostLog().Write(std::string("document ") + method + " (not implemented)");
    return E_NOTIMPL;
}
}  // namespace

// --- Document ------------------------------------------------------------------------------

THostDocument::THostDocument(std::string FileName, std::string Kind)
    : FFileName(std::move(FileName)), FKind(std::move(Kind)) {
    // A document starts with one view, which View() relies on. The view gets a plain pointer to
    // the document; a counted one would form a cycle that keeps both alive.
    FViews.push_back(MakeInterfaced<THostDocumentView>(this, "Editor"));
}

THostDocument::~THostDocument() {
    // A caller that got a view from GetView may hold it longer than the document lives, so
    // dropping the references here is not enough.
    for (auto& view : FViews) view->Forget();
}

// The list is never empty: the constructor adds a view and SetViews refuses an empty list. The
// pointer is borrowed, with no reference added for the caller.
IServerDocumentView* THostDocument::View() { return FViews.front().Get(); }

// Replaces the whole list. The new views must already have been made for this document, as nothing
// here sets their back pointer, and none may be null, since the destructor calls Forget on them
// unchecked.
void THostDocument::SetViews(std::vector<ComPtr<THostDocumentView>> Views) {
    if (Views.empty()) return;
    // The old views must forget the document before the assignment drops them, because others may
    // still hold references to them.
    for (auto& view : FViews) view->Forget();
    FViews = std::move(Views);
}

HRESULT THostDocument::GetViewCount(int32_t* Count) {
    if (!Count) return E_POINTER;
    *Count = int32_t(FViews.size());
    return S_OK;
}

HRESULT THostDocument::GetFileName(BSTR* FileName) {
    // The caller owns the returned BSTR and frees it with SysFreeString.
    if (!FileName) return E_POINTER;
    *FileName = WideString(FFileName).Detach();
    return S_OK;
}

HRESULT THostDocument::GetView(int32_t Index, IServerDocumentView** View) {
    if (!View) return E_POINTER;
    *View = nullptr;
    // With two views, 0 and 1 are valid, while -1 and 2 give E_INVALIDARG and leave the result
    // nil. The sign is tested first, because the cast would turn -1 into a huge index.
    if (Index < 0 || size_t(Index) >= FViews.size()) return E_INVALIDARG;
    *View = ComPtr<IServerDocumentView>(FViews[size_t(Index)].Get()).Detach();
    return S_OK;
}

// The count is looked up by file name at each call, not stored in the document, so it can differ
// from one call to the next.
HRESULT THostDocument::GetUseCount(int32_t* Count) {
    if (!Count) return E_POINTER;
    *Count = HostDocumentUseCount(FFileName);
    HostLog().Write("document GetUseCount " + Quoted(FFileName) + " -> " + std::to_string(*Count));
    return S_OK;
}

// Only logs the call: the views stay attached until the destructor runs or SetViews replaces them.
HRESULT THostDocument::PrepareToDestroy() {
    HostLog().Write("document PrepareToDestroy " + Quoted(FFileName));
    return S_OK;
}

// The reserved numbers are not continuous: they go from 11 to 15, 21 to 23 and 29 to 31. Each
// string must match its method's name, as it is all the log shows of the call. The order of the
// methods in the interface comes from its declaration, not from these definitions.
HRESULT THostDocument::DocumentReserved03() { return NotImplemented("DocumentReserved03"); }
HRESULT THostDocument::DocumentReserved04() { return NotImplemented("DocumentReserved04"); }
HRESULT THostDocument::DocumentReserved05() { return NotImplemented("DocumentReserved05"); }
HRESULT THostDocument::DocumentReserved06() { return NotImplemented("DocumentReserved06"); }
HRESULT THostDocument::DocumentReserved07() { return NotImplemented("DocumentReserved07"); }
HRESULT THostDocument::DocumentReserved08() { return NotImplemented("DocumentReserved08"); }
HRESULT THostDocument::DocumentReserved09() { return NotImplemented("DocumentReserved09"); }
HRESULT THostDocument::DocumentReserved10() { return NotImplemented("DocumentReserved10"); }
HRESULT THostDocument::DocumentReserved11() { return NotImplemented("DocumentReserved11"); }
HRESULT THostDocument::DocumentReserved15() { return NotImplemented("DocumentReserved15"); }
HRESULT THostDocument::DocumentReserved16() { return NotImplemented("DocumentReserved16"); }
HRESULT THostDocument::DocumentReserved17() { return NotImplemented("DocumentReserved17"); }
HRESULT THostDocument::DocumentReserved18() { return NotImplemented("DocumentReserved18"); }
HRESULT THostDocument::DocumentReserved19() { return NotImplemented("DocumentReserved19"); }
HRESULT THostDocument::DocumentReserved20() { return NotImplemented("DocumentReserved20"); }
HRESULT THostDocument::DocumentReserved21() { return NotImplemented("DocumentReserved21"); }
HRESULT THostDocument::DocumentReserved23() { return NotImplemented("DocumentReserved23"); }
HRESULT THostDocument::DocumentReserved24() { return NotImplemented("DocumentReserved24"); }
HRESULT THostDocument::DocumentReserved25() { return NotImplemented("DocumentReserved25"); }
HRESULT THostDocument::DocumentReserved26() { return NotImplemented("DocumentReserved26"); }
HRESULT THostDocument::DocumentReserved27() { return NotImplemented("DocumentReserved27"); }
HRESULT THostDocument::DocumentReserved28() { return NotImplemented("DocumentReserved28"); }
HRESULT THostDocument::DocumentReserved29() { return NotImplemented("DocumentReserved29"); }
HRESULT THostDocument::DocumentReserved31() { return NotImplemented("DocumentReserved31"); }
HRESULT THostDocument::DocumentReserved32() { return NotImplemented("DocumentReserved32"); }
HRESULT THostDocument::DocumentReserved33() { return NotImplemented("DocumentReserved33"); }
HRESULT THostDocument::DocumentReserved34() { return NotImplemented("DocumentReserved34"); }
HRESULT THostDocument::DocumentReserved35() { return NotImplemented("DocumentReserved35"); }
HRESULT THostDocument::DocumentReserved36() { return NotImplemented("DocumentReserved36"); }
HRESULT THostDocument::DocumentReserved37() { return NotImplemented("DocumentReserved37"); }
HRESULT THostDocument::DocumentReserved38() { return NotImplemented("DocumentReserved38"); }
HRESULT THostDocument::DocumentReserved39() { return NotImplemented("DocumentReserved39"); }
HRESULT THostDocument::DocumentReserved40() { return NotImplemented("DocumentReserved40"); }
HRESULT THostDocument::DocumentReserved41() { return NotImplemented("DocumentReserved41"); }
HRESULT THostDocument::DocumentReserved42() { return NotImplemented("DocumentReserved42"); }

// --- Document view -------------------------------------------------------------------------

THostDocumentView::THostDocumentView(THostDocument* Document, std::string Name, std::string Parameters)
    : FDocument(Document), FName(std::move(Name)), FParameters(std::move(Parameters)) {}

HRESULT THostDocumentView::GetViewName(BSTR* Name) {
    if (!Name) return E_POINTER;
    *Name = WideString(FName).Detach();
    return S_OK;
}

// A view without parameters succeeds with a nil BSTR, which by COM convention means an empty
// string.
HRESULT THostDocumentView::GetViewParameters(BSTR* Parameters) {
    if (!Parameters) return E_POINTER;
    *Parameters = FParameters.empty() ? nullptr : WideString(FParameters).Detach();
    return S_OK;
}

// A view with no document returns S_OK with nil, so the caller must test the pointer as well as
// the result. The cast picks IServerDocument as the path to IUnknown; a document that is returned
// carries a reference for the caller to release.
HRESULT THostDocumentView::GetDocument(IUnknown** Document) {
    if (!Document) return E_POINTER;
    *Document = FDocument ? ComPtr<IUnknown>(static_cast<IServerDocument*>(FDocument)).Detach() : nullptr;
    return S_OK;
}

HRESULT THostDocumentView::CommandCompleted() {
    // The view can be called when it has no document; the log then shows an empty file name.
    HostLog().Write("view CommandCompleted " + Quoted(FDocument ? FDocument->FileName() : std::string()));
    return S_OK;
}

// As with the document, the numbers have gaps: 14 is followed by 17, 20 by 22, and 22 by 24.
HRESULT THostDocumentView::ViewReserved03() { return NotImplemented("ViewReserved03"); }
HRESULT THostDocumentView::ViewReserved04() { return NotImplemented("ViewReserved04"); }
HRESULT THostDocumentView::ViewReserved05() { return NotImplemented("ViewReserved05"); }
HRESULT THostDocumentView::ViewReserved06() { return NotImplemented("ViewReserved06"); }
HRESULT THostDocumentView::ViewReserved07() { return NotImplemented("ViewReserved07"); }
HRESULT THostDocumentView::ViewReserved08() { return NotImplemented("ViewReserved08"); }
HRESULT THostDocumentView::ViewReserved09() { return NotImplemented("ViewReserved09"); }
HRESULT THostDocumentView::ViewReserved10() { return NotImplemented("ViewReserved10"); }
HRESULT THostDocumentView::ViewReserved11() { return NotImplemented("ViewReserved11"); }
HRESULT THostDocumentView::ViewReserved12() { return NotImplemented("ViewReserved12"); }
HRESULT THostDocumentView::ViewReserved13() { return NotImplemented("ViewReserved13"); }
HRESULT THostDocumentView::ViewReserved14() { return NotImplemented("ViewReserved14"); }
HRESULT THostDocumentView::ViewReserved17() { return NotImplemented("ViewReserved17"); }
HRESULT THostDocumentView::ViewReserved18() { return NotImplemented("ViewReserved18"); }
HRESULT THostDocumentView::ViewReserved19() { return NotImplemented("ViewReserved19"); }
HRESULT THostDocumentView::ViewReserved20() { return NotImplemented("ViewReserved20"); }
HRESULT THostDocumentView::ViewReserved22() { return NotImplemented("ViewReserved22"); }
HRESULT THostDocumentView::ViewReserved24() { return NotImplemented("ViewReserved24"); }
HRESULT THostDocumentView::ViewReserved25() { return NotImplemented("ViewReserved25"); }

// --- Notifications -------------------------------------------------------------------------

HRESULT THostSystemNotification::GetCode(int32_t* Code) {
    if (!Code) return E_POINTER;
    *Code = FCode;
    return S_OK;
}

// Reading the code leaves the notification unchanged, so it can be read again, before or after
// GetDocument.
HRESULT THostDocumentNotification::GetCode(int32_t* Code) {
    if (!Code) return E_POINTER;
    *Code = FCode;
    return S_OK;
}

HRESULT THostDocumentNotification::GetDocument(IServerDocument** Document) {
    if (!Document) return E_POINTER;
    *Document = ComPtr<IServerDocument>(FDocument).Detach();
    return S_OK;
}
