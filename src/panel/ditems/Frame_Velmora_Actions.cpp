// What the D-Items tab's context commands have the host and the document manager do with a
// revision: place it on the focused sheet, or download its source tree's documents.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/rtl/Exceptions.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_ManagerCallData.h"
#include "src/documents/DocumentManager.h"
#include "src/model/CommandManager.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Editors.h"
#include "src/model/LifeCycleManager_Lookups.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"

#include <string>
#include <vector>

namespace velmora {

namespace {

// Rows of the command table whose error captions these actions report under.
constexpr uint8_t PlaceRevisionCommand = 16;
constexpr uint8_t DownloadSourceTreeCommand = 18;

void ShowActionError(const std::string& Text, uint8_t CommandId) {
    ShowWrappedError(Text, CommandErrorCaption(CommandId), 80);
}

}  // namespace

void TVelmoraFrame::PlaceRevision(IULB_DItemRevision* Revision) {
    if (!Revision) return;
    TLifeCycleIndexPtr index = LifeCycleManagerInstance()->Index();
    ComPtr<IULB_Workspace> workspace;
    GetRevisionWorkspace(index.get(), Revision, workspace);
    if (!workspace) return;
    const std::string fullId = records::Text(Revision, &IULB_DItemRevision::GetFullItemId);
    const char* process = nullptr;
    std::string parameters;
    try {
        switch (GetRevisionItemType(index.get(), WideString(records::GUIDOf(Revision)))) {
            case TDesignItemKind::ElectronicPart:
                process = "Sch:PlaceVudirezovoComponent";
                GetPlacementParameters(workspace.Get(), Revision, parameters);
                break;
            case TDesignItemKind::DeviceSheet:
                process = "Sch:CreateSheetSymbolFromSheet";
                GetDeviceSheetPlacementParameters(workspace.Get(), Revision, parameters);
                break;
            default:
                return;
        }
    } catch (const Exception& e) {
        ShowActionError(e.Message(), PlaceRevisionCommand);
        return;
    }
    // Without parameters (the revision's file could not be had) the host would place nothing
    // and say nothing: say why here instead.
    if (parameters.empty()) {
        ShowActionError("The file of " + fullId + " could not be had, so it cannot be placed.", PlaceRevisionCommand);
        return;
    }
    // A copy the process may write into, with a terminating zero beyond the capacity it is told.
    std::vector<char> buffer(parameters.begin(), parameters.end());
    buffer.push_back('\0');
    ComPtr<IServerDocumentView> view;
    if (ComPtr<IClient> client = GetClient()) client->GetCurrentView(view.Put());
    try {
        RunHostProcessWithResults(process, buffer.data(), int32_t(parameters.size()), view.Get());
    } catch (const Exception& e) {
        ShowActionError(e.Message(), PlaceRevisionCommand);
    }
}

void TVelmoraFrame::DownloadSourceTreeDocuments(IULB_DItemRevision* Revision) {
    if (!Revision) return;
    TDocumentManager* documents = GetDocumentManager();
    std::string folder;
    documents->GetDefaultDownloadFolder(folder);
    if (!BrowseForFolder("Choose a folder to store the downloaded documents:", folder)) return;
    std::string error;
    if (documents->DownloadHierarchyDocuments(folder, Revision, error)) {
        documents->ChooseAndOpenDocument(folder);
        return;
    }
    ShowActionError(error, DownloadSourceTreeCommand);
}

}  // namespace velmora
