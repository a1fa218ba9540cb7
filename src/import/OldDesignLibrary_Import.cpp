// The import's entry: the library is loaded and compared with the workspace under the host's
// busy cursor, and what differs is offered in the "Update Repository" dialog.
#include "src/import/Form_RepositoryUpdate.h"
#include "src/import/OldDesignLibrary.h"
#include "src/import/RepositoryUpdates.h"

#include "rtl/RT_ClientProcs.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Records.h"

namespace velmora {

namespace {

constexpr uint16_t BusyCursor = uint16_t(-11);

// The host's busy cursor for a scope.
class TBusyCursor {
public:
    TBusyCursor() { BeginHostCursor(BusyCursor); }
    ~TBusyCursor() { EndHostCursor(); }
    TBusyCursor(const TBusyCursor&) = delete;
    TBusyCursor& operator=(const TBusyCursor&) = delete;
};

}  // namespace

bool ImportDesignLibrary(const std::string& LibraryFile, const std::string& WorkspaceGUID, TLibraryMode Mode) {
    if (WorkspaceGUID.empty()) return false;
    TLifeCycleManager* model = LifeCycleManagerInstance();
    std::unique_ptr<TDesignItemLibrary> library;
    std::string workspaceName;
    {
        TBusyCursor busy;
        const TLifeCycleIndexPtr index = model ? model->Index() : TLifeCycleIndexPtr();
        IULB_Workspace* workspace = index ? index->Find<IULB_Workspace>(WideString(WorkspaceGUID)) : nullptr;
        workspaceName = records::Text(workspace, &IULB_Workspace::GetWorkspaceName);
        library = std::make_unique<TDesignItemLibrary>(workspace ? GetAmazonFileProvider()->GetAccount(workspace) : nullptr,
                                                       model);
        library->FileName = LibraryFile;
        library->WorkspaceGUID = WorkspaceGUID;
        library->Load(Mode);
    }
    // Its error box has been shown; an unread library proposes nothing.
    if (!library->LoadError.empty()) return false;
    TRepositoryUpdateList updates;
    {
        TBusyCursor busy;
        library->Compare(updates);
    }
    if (updates.Count() == 0) {
        ShowInformationMessage(workspaceName + " is up to date.");
        return false;
    }
    return RunRepositoryUpdateDialog(*library, updates);
}

}  // namespace velmora
