/*
 * Keeps one error object per thread, so a method that fails can leave a source and description for
 * its caller to collect. SetThreadErrorInfo is the short route: it creates an object, fills it
 * through ICreateErrorInfo, asks it for IErrorInfo and stores that in the thread's slot. Running
 * out of memory in CreateErrorInfo or in a string copy comes back as E_OUTOFMEMORY instead of an
 * exception.
 */
#include "platform/com/ErrorInfo.h"

#include "platform/com/InterfacedObject.h"

#include <new>

namespace {
class TErrorInfo : public TImplements<TInterfacedObject, IErrorInfo, ICreateErrorInfo> {
public:
    HRESULT GetGUID(GUID* guid) override {
        if (!guid) return E_POINTER;
        *guid = FGuid;
        return S_OK;
    }
    HRESULT GetSource(BSTR* source) override { return CopyOut(FSource, source); }
    HRESULT GetDescription(BSTR* description) override { return CopyOut(FDescription, description); }
    HRESULT GetHelpFile(BSTR* helpFile) override { return CopyOut(FHelpFile, helpFile); }
    HRESULT GetHelpContext(DWORD* helpContext) override {
        if (!helpContext) return E_POINTER;
        *helpContext = FHelpContext;
        return S_OK;
    }

    HRESULT SetGUID(const GUID& guid) override {
        FGuid = guid;
        return S_OK;
    }
    HRESULT SetSource(const WideChar* source) override { return CopyIn(source, FSource); }
    HRESULT SetDescription(const WideChar* description) override { return CopyIn(description, FDescription); }
    HRESULT SetHelpFile(const WideChar* helpFile) override { return CopyIn(helpFile, FHelpFile); }
    HRESULT SetHelpContext(DWORD helpContext) override {
        FHelpContext = helpContext;
        return S_OK;
    }

private:
    // Clears the result before copying, so a caller that gets E_OUTOFMEMORY finds nil and has
    // nothing to free.
    static HRESULT CopyOut(const WideString& from, BSTR* to) {
        if (!to) return E_POINTER;
        *to = nullptr;
        try {
            *to = from.Copy();
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }
    static HRESULT CopyIn(const WideChar* from, WideString& to) {
        try {
            to = WideString(from);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        return S_OK;
    }

    GUID FGuid;
    WideString FSource;
    WideString FDescription;
    WideString FHelpFile;
    DWORD FHelpContext = 0;
};

// Holds a counted reference of its own; being thread_local, it needs no lock.
thread_local ComPtr<IErrorInfo> ThreadErrorInfo;
}  // namespace

HRESULT CreateErrorInfo(ICreateErrorInfo** errorInfo) {
    if (!errorInfo) return E_POINTER;
    *errorInfo = nullptr;
    try {
        // The temporary's reference goes at the end of this statement, leaving created with the
        // only one, which Detach passes to the caller.
        ComPtr<ICreateErrorInfo> created = MakeInterfaced<TErrorInfo>();
        *errorInfo = created.Detach();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

HRESULT SetErrorInfo(ULONG reserved, IErrorInfo* errorInfo) {
    if (reserved != 0) return E_INVALIDARG;
    ThreadErrorInfo = errorInfo;
    return S_OK;
}

// Detach moves the slot's reference to the caller without an AddRef, so the caller must release
// it. A nonzero reserved leaves the slot as it was.
HRESULT GetErrorInfo(ULONG reserved, IErrorInfo** errorInfo) {
    if (!errorInfo) return E_POINTER;
    *errorInfo = nullptr;
    if (reserved != 0) return E_INVALIDARG;
    if (!ThreadErrorInfo) return S_FALSE;
    *errorInfo = ThreadErrorInfo.Detach();
    return S_OK;
}

void velmora::com::SetThreadErrorInfo(const std::string& source, const std::string& description) {
    ComPtr<ICreateErrorInfo> created;
    if (FAILED(CreateErrorInfo(created.Put()))) return;
    created->SetSource(WideString(source).c_bstr());
    created->SetDescription(WideString(description).c_bstr());
    // The temporary from As lives until the call returns, by which time the slot has taken its own
    // reference.
    SetErrorInfo(0, created.As<IErrorInfo>().Get());
}
