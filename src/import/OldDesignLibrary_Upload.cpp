// How the import stores a document revision's file: as the revision's object in the workspace's
// S3 bucket.
#include "src/import/OldDesignLibrary.h"

#include "src/documents/AmazonS3FileProvider.h"

namespace velmora {

bool StoreRevisionFile(IULB_Workspace* Workspace, const std::string& RevisionGUID, const std::string& LocalFile,
                       std::string& Error) {
    TDateTime date = 0;
    return GetAmazonFileProvider()->PutFile(Workspace, RevisionGUID, LocalFile, date, Error);
}

}  // namespace velmora
