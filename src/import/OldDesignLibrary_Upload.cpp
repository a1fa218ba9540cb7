// How the import stores a document revision's file: through the document manager, as the
// revision's object in the workspace's S3 bucket, recorded in the local file cache.
#include "src/import/OldDesignLibrary.h"

#include "src/documents/DocumentManager.h"

namespace velmora {

bool StoreRevisionFile(IULB_Workspace* Workspace, const std::string& RevisionGUID, const std::string& LocalFile,
                       std::string& Error) {
    return GetDocumentManager()->UploadRevisionFile(Workspace, RevisionGUID, LocalFile, Error);
}

}  // namespace velmora
