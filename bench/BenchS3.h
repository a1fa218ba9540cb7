#pragma once
// The S3 side of the benches that write files: the module's file provider pointed at a local
// server, and a workspace's storage account on a bucket of it.
#include "BenchStore.h"
#include "rtl/RT_Scrambler.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/model/LifeCycleManager.h"

#include <string>

namespace velmora::bench {

// Generous time-outs: a bench measures the work, not the network's patience.
inline void UseS3Endpoints(const std::string& Rest, const std::string& Soap) {
    TAmazonS3Settings settings;
    settings.RestEndpoint = Rest;
    settings.SoapEndpoint = Soap;
    settings.Timeouts = {10000, 60000};
    GetAmazonFileProvider()->SetSettings(settings);
    GetAmazonFileProvider()->SetOperationFeedback(nullptr);
}

// The keys are stored scrambled, as the workspace record keeps them; objects go under "bench".
inline void SetS3Account(IULB_Workspace* Workspace, const std::string& AccessKeyId, const std::string& SecretKey,
                         const std::string& Bucket) {
    Text(Workspace, &IULB_Workspace::SetAmazonS3AccountName, "Bench");
    Text(Workspace, &IULB_Workspace::SetAmazonS3PrivateKey, ScrambleText(SecretKey, WorkspaceCredentialsKey));
    Text(Workspace, &IULB_Workspace::SetAmazonS3PublicKey, ScrambleText(AccessKeyId, WorkspaceCredentialsKey));
    Text(Workspace, &IULB_Workspace::SetAmazonS3BucketName, Bucket);
    Text(Workspace, &IULB_Workspace::SetAmazonS3KeyPrefix, "bench");
}

}  // namespace velmora::bench
