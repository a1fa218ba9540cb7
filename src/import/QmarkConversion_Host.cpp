// The conversion's host: the host's Quillmark library manager, its client's document kinds and
// loads, the schematic and PCB servers' splits, the document manager's local files and the
// supplier manager.
#include "src/import/QmarkConversion.h"

#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_HostLibraryDocuments.h"
#include "rtl/RT_HostServers.h"
#include "rtl/RT_PCBProcs.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "src/documents/DocumentManager.h"
#include "src/model/LifeCycleManager_LocalFiles.h"

namespace velmora {

namespace {

// Binds the conversion's callbacks to the host's interfaces. DefaultQmarkConversionHost returns a
// table of functions that keep no state of their own: they look up the client, a manager or a
// server when they are called, and pass text as WideString on the way in and UTF-8 on the way out.
// A missing host part gives a plain answer, such as false, an empty kind, a null supplier or an
// error text, while a failing call under OleCheck raises an exception. RunTransaction is not
// filled in here, so the owner of the table sets it before the conversion needs it.
bool SplitWithHost(const std::string& Kind, const std::string& File, const std::string& Folder) {
    ComPtr<IClient> client = GetClient();
    if (!client) return false;
    const WideString path(File), folder(Folder);
    ComPtr<IServerDocument> document;
    if (FAILED(client->OpenDocument(WideString(Kind).c_bstr(), path.c_bstr(), document.Put())) || !document)
        return false;
    if (SameText(Kind, "SYMLIB")) {
        ComPtr<ISch_ServerInterface> server = GetSchematicServer();
        ComPtr<IUnknown> found;
        if (!server || FAILED(server->GetSchematicDocumentByPath(path.c_bstr(), found.Put())) || !found) return false;
        ComPtr<ISymLibDocument> library = found.As<ISymLibDocument>();
        // A document without a library object would lose its components: the caller copies it.
        if (!library) return false;
        return SUCCEEDED(library->SplitLibrary(folder.c_bstr(), true, true, true, true));
    }
    if (SameText(Kind, "FPLIB")) {
        ComPtr<IPCB_ServerInterface> server = GetPCBServer();
        ComPtr<IPCB_Library> library;
        if (!server || FAILED(server->GetFpLibrary(path.c_bstr(), library.Put())) || !library) return false;
        return SUCCEEDED(library->SplitLibrary(folder.c_bstr(), true, true));
    }
    // Any other kind gives the same false as a failure above, so the caller cannot tell the two
    // apart.
    return false;
}

}  // namespace

TQmarkConversion::THost DefaultQmarkConversionHost() {
    TQmarkConversion::THost host;
    // Without a manager at this point ExtractLibrary stays unset. The function fetches the manager
    // again on each call, so one that has gone away since then ends in an error text instead of a
    // call through null.
    if (GetQuillmarkManager())
        host.ExtractLibrary = [](const std::string& Library, const std::string& Folder, std::string& Components,
                                 std::string& Error) {
            ComPtr<IQuillmarkLibraryManager> manager = GetQuillmarkManager();
            if (!manager) {
                Error = "Error loading Quillmark.DLL!";
                return;
            }
            // The host reads the library whole: a FIFO, a device or a huge file never reaches it.
            try {
                CheckRegularFile(Library, MaxQmarkLibraryFileSize);
            } catch (const Exception& e) {
                Error = e.Message();
                return;
            }
            WideString components, error;
            // Two kinds of failure stay apart here: a failing result code raises an exception,
            // while text the manager puts into its error string is handed on in Error.
            OleCheck(manager->ExtractLibrary(WideString(Library).c_bstr(), WideString(Folder).c_bstr(),
                                             components.Put(), error.Put()));
            Components = components.ToUtf8();
            Error = error.ToUtf8();
        };
    host.DocumentKind = [](const std::string& Path) {
        ComPtr<IClient> client = GetClient();
        WideString kind;
        if (client) OleCheck(client->GetDocumentKindFromPath(WideString(Path).c_bstr(), kind.Put()));
        return kind.ToUtf8();
    };
    host.SplitLibraryFile = SplitWithHost;
    host.LocalRevisionFile = [](const std::string& RevisionGUID) {
        std::string local;
        GetDocumentManager()->GetLocalRevisionFile(RevisionGUID, false, local);
        return local;
    };
    host.RenameLibraryComponent = [](const std::string& File, const std::string& OldName, const std::string& NewName) {
        velmora::RenameLibraryComponent(WideString(File), WideString(OldName), WideString(NewName));
    };
    host.HoldsComponent = [](const std::string& File, const std::string& Component) {
        // Answers true when the file cannot be checked, so only a look into the library can say
        // no. Without the schematic server, R1.SymLib counts as holding whatever component is
        // asked for, and so does a file with neither of the two extensions.
        const WideString file(File), component(Component);
        if (SameText(ExtractFileExt(File), ".SymLib"))
            return !GetSchematicServer() || SymLibContainsComponent(file, component);
        if (SameText(ExtractFileExt(File), ".FpLib")) return !GetPCBServer() || FpLibContainsComponent(file, component);
        return true;
    };
    host.GetSupplier = [](const std::string& Name) {
        ComPtr<ISupplier> supplier;
        if (ComPtr<ISupplierManager> manager = GetSupplierManager())
            OleCheck(manager->GetSupplier(WideString(Name).c_bstr(), supplier.Put()));
        return supplier;
    };
    return host;
}

}  // namespace velmora
