#pragma once
// What the S3 file provider needs of the design-item lifecycle model: look-ups in the local ULB
// snapshot and the refreshes of its workspaces and document revisions from the portal. The
// lifecycle manager implements it and hands itself to the provider (TAmazonFileProvider::SetModel)
// for as long as it lives, taking itself back (SetModel(nullptr)) before it is freed.
#include "platform/com/ComPtr.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"

#include <functional>
#include <string>

namespace velmora {

class IAmazonS3ProviderModel {
public:
    // The snapshot's record of that GUID (exact match); nil when there is none.
    virtual ComPtr<IULB_Workspace> GetWorkspace(const std::string& GUID) = 0;
    virtual ComPtr<IULB_DocumentRevision> GetDocumentRevision(const std::string& GUID) = 0;

    // Runs with the text of each completion of a fetch: first "Cache results" from the cache's
    // local copy, then the portal's answer.
    using TFetchCompletion = std::function<void(const std::string& Text)>;
    // Ask the ULB cache for all workspaces (all document revisions). False when there is no
    // cache: nothing is sent and Completion never runs.
    virtual bool GetAllWorkspaces(TFetchCompletion Completion) = 0;
    virtual bool GetAllDocumentRevisions(TFetchCompletion Completion) = 0;

protected:
    ~IAmazonS3ProviderModel() = default;
};

}  // namespace velmora
