// What an address means and how it is opened: each step of NavigateToAddress either takes the
// address or hands it on to the next; the last resort is the host's task handler.
#include "rtl/Rt_Navigation.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/Form_AcrobatReaderWarning.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_VFSAPI.h"
#include "rtl/RT_WorkspaceAccess.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace {

// A null object or an unsupported interface gives an empty pointer rather than an error, because
// the result code is ignored. Callers use this to test what a document can do: an empty answer
// means it lacks that ability.
template <class T>
ComPtr<T> Query(IUnknown* object) {
    ComPtr<T> result;
    if (object) object->QueryInterface(T::IID, reinterpret_cast<void**>(result.Put()));
    return result;
}

// Works byte by byte, so the length never changes and a position found in the result is valid in
// the original text; IsPdfPageAddress cuts the original on that basis. The unsigned char parameter
// matters, as a negative char passed to toupper is undefined behaviour.
std::string Upper(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return text;
}

struct TSplitAddress {
    WideString Protocol, Path, Rest;
};

// Empty without a host client. Split then returns three empty parts, so no address counts as a web
// address and NavigateOnline declines.
ComPtr<IAddressParser> AddressParser() {
    ComPtr<IClient> client = GetClient();
    ComPtr<IAddressParser> parser;
    if (client) OleCheck(client->GetAddressParser(parser.Put()));
    return parser;
}

TSplitAddress Split(IAddressParser* parser, const WideString& address) {
    TSplitAddress split;
    if (parser) OleCheck(parser->SplitAddress(address.c_bstr(), split.Protocol.Put(), split.Path.Put(), split.Rest.Put()));
    return split;
}

bool IsWebProtocol(const WideString& protocol) {
    const std::string p = protocol.ToUtf8();
    return IsSameText(p, "http") || IsSameText(p, "https") || IsSameText(p, "ftp");
}

// Empty when there is no view or its document does not offer IServerDocument; a failing
// GetDocument raises instead.
ComPtr<IServerDocument> DocumentOf(IServerDocumentView* view) {
    if (!view) return {};
    ComPtr<IUnknown> document;
    OleCheck(view->GetDocument(document.Put()));
    return Query<IServerDocument>(document.Get());
}

// The address of a view of a document that is not named, from what is known of the document.
std::string AddressOfView(const std::string& fileName, int32_t views, IServerDocumentView* view) {
    std::string address = fileName;
    if (views > 1) {
        WideString viewName;
        OleCheck(view->GetViewName(viewName.Put()));
        address += "?ViewName=" + viewName.ToUtf8();
    }
    WideString parameters;
    OleCheck(view->GetViewParameters(parameters.Put()));
    std::string pairs = parameters.ToUtf8();
    if (!pairs.empty()) {
        std::replace(pairs.begin(), pairs.end(), '|', ';');
        // The view name has already used the "?" when there are several views, so the parameters
        // continue after ";".
        address += (views > 1 ? ";" : "?") + pairs;
    }
    return address;
}

// The first view of any open document that matches the address, with its document.
bool FindOpenView(IClient* client, const WideString& address, ComPtr<IServerDocument>& foundDocument,
                  ComPtr<IServerDocumentView>& foundView) {
    const std::string wanted = address.ToUtf8();
    int32_t modules = 0;
    OleCheck(client->GetServerModuleCount(&modules));
    for (int32_t m = 0; m < modules; ++m) {
        ComPtr<IServerModule> module;
        OleCheck(client->GetServerModule(m, module.Put()));
        if (!module) continue;
        int32_t documents = 0;
        OleCheck(module->GetDocumentCount(&documents));
        for (int32_t d = 0; d < documents; ++d) {
            ComPtr<IServerDocument> document;
            OleCheck(module->GetDocument(d, document.Put()));
            if (!document) continue;
            ComPtr<INamedView> named = Query<INamedView>(document.Get());
            int32_t views = 0;
            OleCheck(document->GetViewCount(&views));
            // What every view's address starts with is the document's, asked for once.
            std::string fileName;
            if (!named && views > 0) {
                WideString name;
                OleCheck(document->GetFileName(name.Put()));
                fileName = name.ToUtf8();
            }
            for (int32_t v = 0; v < views; ++v) {
                ComPtr<IServerDocumentView> view;
                OleCheck(document->GetView(v, view.Put()));
                if (!view) continue;
                bool matches = false;
                // A named document judges the address itself and the view plays no part in the
                // question, so its first non-null view is the one returned. For other documents
                // the text of each view is compared.
                if (named) OleCheck(named->MatchesAddress(address.c_bstr(), &matches));
                else matches = IsSameText(AddressOfView(fileName, views, view.Get()), wanted);
                if (matches) {
                    foundDocument = document;
                    foundView = view;
                    return true;
                }
            }
        }
    }
    return false;
}

}  // namespace

// The scheme is whatever precedes the first colon, taken without trimming. "C:\a.txt" yields "C"
// and is refused, as is text with no colon at all.
bool IsOpenablePortalAddress(const std::string& Address) {
    const size_t colon = Address.find(':');
    if (colon == std::string::npos) return false;
    const std::string scheme = Address.substr(0, colon);
    return IsSameText(scheme, "http") || IsSameText(scheme, "https") || IsSameText(scheme, "ftp") ||
           IsSameText(scheme, "mailto");
}

// Goes in two steps: the workspace turns the name into an address, then the client turns that
// address into the document that acts as handler. A missing workspace, client or address gives an
// empty result, while a failing call raises.
ComPtr<IUnknown> GetHostHandlerByName(const WideString& Name) {
    ComPtr<IHostWorkspace> workspace;
    OleCheck(GetWorkspaceIntf(workspace.Put()));
    ComPtr<IClient> client = GetClient();
    if (!workspace || !client) return {};
    WideString address;
    OleCheck(workspace->GetHandlerAddress(Name.c_bstr(), address.Put()));
    if (address.IsEmpty()) return {};
    ComPtr<IUnknown> handler;
    OleCheck(client->GetDocumentByPath(address.c_bstr(), handler.Put()));
    return handler;
}

bool NavigateOnline(const WideString& Address) {
    if (!GetUseExternalWebBrowser()) return false;
    ComPtr<IAddressParser> parser = AddressParser();
    if (!parser || !IsWebProtocol(Split(parser.Get(), Address).Protocol)) return false;
    TApplication* application = ExistingApplication();
    // The window handle is optional, since there may be no application object yet. True means the
    // address was handed to the shell; the outcome of opening it is not examined.
    ShellOpen(Address.ToUtf8(), application ? application->Handle() : nullptr);
    return true;
}

bool NavigateToTask(const WideString& Address) {
    if (NavigateOnline(Address)) return true;
    // Empty both when the host has no such handler and when the handler cannot navigate; either
    // way the address stays unhandled.
    ComPtr<INavigationTarget> target = Query<INavigationTarget>(GetHostHandlerByName(WideString(u"PickATask")).Get());
    if (!target) return false;
    int32_t handled = 0;
    OleCheck(target->Navigate(Address.c_bstr(), &handled));
    return handled != 0;
}

// Page is written as soon as "#page=" is found, even if the file then proves not to be a PDF;
// FileName changes only on success. Use both only after a true answer.
bool IsPdfPageAddress(const std::string& Address, std::string& FileName, int& Page) {
    const std::string upper = Upper(Address);
    const size_t mark = upper.find("#PAGE=");
    if (mark == std::string::npos) return false;
    const std::string pageText = Address.substr(mark + 6);
    char* end = nullptr;
    const long page = std::strtol(pageText.c_str(), &end, 10);
    // The whole rest must be a number: "a.pdf#page=12" gives 12, while "#page=12x" and an empty
    // "#page=" give -1 and still count as a PDF address.
    Page = (!pageText.empty() && *end == '\0' && page >= INT32_MIN && page <= INT32_MAX) ? int(page) : -1;
    const std::string file = Address.substr(0, upper.find('#'));
    if (!IsSameText(ExtractFileExt(file), ".pdf")) return false;
    FileName = file;
    return true;
}

// A named document gives the same address for all its views. Empty when View is null or has no
// server document.
WideString GetViewAddress(IServerDocumentView* View) {
    ComPtr<IServerDocument> document = DocumentOf(View);
    if (!View || !document) return {};
    if (ComPtr<INamedView> named = Query<INamedView>(document.Get())) {
        WideString name;
        OleCheck(named->GetAddressName(name.Put()));
        return name;
    }
    WideString fileName;
    OleCheck(document->GetFileName(fileName.Put()));
    int32_t views = 0;
    OleCheck(document->GetViewCount(&views));
    return WideString(AddressOfView(fileName.ToUtf8(), views, View));
}

bool NavigateToAddress(const WideString& Address) {
    ComPtr<IClient> client = GetClient();
    ComPtr<IAddressParser> parser = AddressParser();
    // Starts as the caller's text, so the steps below still have an address when there is no
    // parser to normalise it.
    WideString address = Address;
    if (parser) OleCheck(parser->NormaliseAddress(Address.c_bstr(), address.Put()));
    const TSplitAddress split = Split(parser.Get(), address);

    if (NavigateOnline(address)) return true;

    std::string pdfFile;
    int page = 0;
    if (IsPdfPageAddress(address.ToUtf8(), pdfFile, page)) {
        OpenPdfAtPage(pdfFile, page);
        return true;
    }
    // Of the steps, only the PDF one can succeed without a host client; everything below needs it.
    if (!client) return false;

    ComPtr<IServerDocumentView> current;
    OleCheck(client->GetCurrentView(current.Put()));
    // The current document goes first and its answer is final: if it is a navigation target,
    // neither the open views nor the file system are tried, even when it declines.
    if (ComPtr<IServerDocument> document = DocumentOf(current.Get())) {
        if (ComPtr<INavigationTarget> target = Query<INavigationTarget>(document.Get())) {
            if (ComPtr<INamedView> named = Query<INamedView>(document.Get())) {
                WideString name;
                OleCheck(named->GetAddressName(name.Put()));
                // Already showing this address, so it is not navigated again.
                if (IsSameText(name.ToUtf8(), address.ToUtf8())) return false;
            }
            int32_t handled = 0;
            OleCheck(target->Navigate(address.c_bstr(), &handled));
            return handled != 0;
        }
    }

    ComPtr<IServerDocument> document;
    ComPtr<IServerDocumentView> view;
    if (FindOpenView(client.Get(), address, document, view)) {
        OleCheck(client->ShowDocument(document.Get()));
        if (ComPtr<IFocusableView> focusable = Query<IFocusableView>(view.Get())) OleCheck(focusable->TakeFocus());
        return false;
    }

    if (parser && !split.Path.IsEmpty() && VFS_FileExists(split.Path.ToUtf8())) {
        ComPtr<IUnknown> opened;
        int32_t handled = 0;
        // OpenAddress takes the string by pointer and may replace it, so it gets a copy of its
        // own. The copy is freed before OleCheck, which would otherwise leak it when it raises.
        BSTR text = address.Copy();
        const HRESULT result = parser->OpenAddress(nullptr, &text, opened.Put(), &handled);
        SysFreeString(text);
        OleCheck(result);
        return handled != 0;
    }
    return NavigateToTask(address);
}
