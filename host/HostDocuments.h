/*
 * Declares reference-counted objects through which a document, its views and a notification reach
 * their receiver as COM interfaces. A document owns its views by counted references, while a view
 * points back with a bare pointer, so the two form no reference cycle. That makes order matter: a
 * view that may outlive its document has to be told to forget it first. A document notification,
 * by contrast, holds a counted reference to the document it speaks of.
 */
#pragma once
// The host's documents and their views, and the notification objects the host sends.
#include "platform/com/InterfacedObject.h"
#include "rtl/RT_ClientServerInterface.h"

#include <string>
#include <vector>

class THostDocumentView;

// A document the host has loaded: a file of some kind with its views, one ("Editor") unless it
// was given others.
class THostDocument : public TImplements<TInterfacedObject, IServerDocument> {
public:
    THostDocument(std::string FileName, std::string Kind);

    const std::string& FileName() const { return FFileName; }
    const std::string& Kind() const { return FKind; }
    // The first view.
    IServerDocumentView* View();
    // Replaces the views by these, in this order (at least one).
    void SetViews(std::vector<ComPtr<THostDocumentView>> Views);

    // The number in a reserved name is the method's place in the interface, counted from 3 because
    // IUnknown's three methods come first. Named methods take up numbers too: GetViewCount,
    // GetFileName and GetUseCount stand for 12 to 14, so the next reserved one is 15.
    HRESULT DocumentReserved03() override;
    HRESULT DocumentReserved04() override;
    HRESULT DocumentReserved05() override;
    HRESULT DocumentReserved06() override;
    HRESULT DocumentReserved07() override;
    HRESULT DocumentReserved08() override;
    HRESULT DocumentReserved09() override;
    HRESULT DocumentReserved10() override;
    HRESULT DocumentReserved11() override;
    HRESULT GetViewCount(int32_t* Count) override;
    HRESULT GetFileName(BSTR* FileName) override;
    HRESULT GetUseCount(int32_t* Count) override;
    HRESULT DocumentReserved15() override;
    HRESULT DocumentReserved16() override;
    HRESULT DocumentReserved17() override;
    HRESULT DocumentReserved18() override;
    HRESULT DocumentReserved19() override;
    HRESULT DocumentReserved20() override;
    HRESULT DocumentReserved21() override;
    HRESULT GetView(int32_t Index, IServerDocumentView** View) override;
    HRESULT DocumentReserved23() override;
    HRESULT DocumentReserved24() override;
    HRESULT DocumentReserved25() override;
    HRESULT DocumentReserved26() override;
    HRESULT DocumentReserved27() override;
    HRESULT DocumentReserved28() override;
    HRESULT DocumentReserved29() override;
    HRESULT PrepareToDestroy() override;
    HRESULT DocumentReserved31() override;
    HRESULT DocumentReserved32() override;
    HRESULT DocumentReserved33() override;
    HRESULT DocumentReserved34() override;
    HRESULT DocumentReserved35() override;
    HRESULT DocumentReserved36() override;
    HRESULT DocumentReserved37() override;
    HRESULT DocumentReserved38() override;
    HRESULT DocumentReserved39() override;
    HRESULT DocumentReserved40() override;
    HRESULT DocumentReserved41() override;
    HRESULT DocumentReserved42() override;

protected:
    // Protected, so outside code can neither delete a document directly nor declare one as a local
    // variable; its life is left to the reference count.
    ~THostDocument() override;

private:
    std::string FFileName;
    std::string FKind;
    std::vector<ComPtr<THostDocumentView>> FViews;
};

class THostDocumentView : public TImplements<TInterfacedObject, IServerDocumentView> {
public:
    // The view belongs to its document and does not keep it alive. Parameters are pairs of
    // name, "=" and value joined by "|".
    THostDocumentView(THostDocument* Document, std::string Name, std::string Parameters = {});
    // Cuts the way back to the document, after which Document() answers null. The pointer is not
    // counted, so nothing else would stop a surviving view from pointing at a destroyed document.
    void Forget() { FDocument = nullptr; }
    // Borrowed, with no reference added for the caller; test it for null before use.
    THostDocument* Document() const { return FDocument; }
    const std::string& Name() const { return FName; }

    // Numbered as in the document: GetViewName and GetViewParameters are 15 and 16, GetDocument is
    // 21 and CommandCompleted 23.
    HRESULT ViewReserved03() override;
    HRESULT ViewReserved04() override;
    HRESULT ViewReserved05() override;
    HRESULT ViewReserved06() override;
    HRESULT ViewReserved07() override;
    HRESULT ViewReserved08() override;
    HRESULT ViewReserved09() override;
    HRESULT ViewReserved10() override;
    HRESULT ViewReserved11() override;
    HRESULT ViewReserved12() override;
    HRESULT ViewReserved13() override;
    HRESULT ViewReserved14() override;
    HRESULT GetViewName(BSTR* Name) override;
    HRESULT GetViewParameters(BSTR* Parameters) override;
    HRESULT ViewReserved17() override;
    HRESULT ViewReserved18() override;
    HRESULT ViewReserved19() override;
    HRESULT ViewReserved20() override;
    HRESULT GetDocument(IUnknown** Document) override;
    HRESULT ViewReserved22() override;
    HRESULT CommandCompleted() override;
    HRESULT ViewReserved24() override;
    HRESULT ViewReserved25() override;

private:
    THostDocument* FDocument;
    std::string FName;
    std::string FParameters;
};

class THostSystemNotification : public TImplements<TInterfacedObject, ISystemNotification> {
public:
    explicit THostSystemNotification(int32_t Code) : FCode(Code) {}
    HRESULT GetCode(int32_t* Code) override;

private:
    int32_t FCode;
};

class THostDocumentNotification : public TImplements<TInterfacedObject, IDocumentNotification> {
public:
    // The ComPtr member takes its own reference, so the document lives at least as long as a
    // notification that names it.
    THostDocumentNotification(int32_t Code, IServerDocument* Document) : FCode(Code), FDocument(Document) {}
    HRESULT GetCode(int32_t* Code) override;
    HRESULT GetDocument(IServerDocument** Document) override;

private:
    int32_t FCode;
    ComPtr<IServerDocument> FDocument;
};
