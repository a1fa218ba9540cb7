#pragma once
// The settings of the module's S3 storage, kept in the user's registry under the preference key
// ("Velmora\AmazonS3"): where the service is reached, the canned access of uploads and copies,
// the network timeouts, and the storage account of the former shared store that the clean-up
// run migrates (subkey "CleanUp", its keys scrambled as a workspace record holds them). None of
// them has a built-in secret: without the clean-up account the run does not start.
#include "src/documents/AmazonS3Classes.h"

#include <string>

namespace velmora {

// The registry key below HKEY_CURRENT_USER, from its root.
std::string AmazonS3SettingsKey();

// The storage settings in force: each value that is set replaces its default. A canned access
// that names no policy keeps the default (private).
TAmazonS3Settings ReadAmazonS3Settings();

// The clean-up account's fields as a workspace record holds them.
struct TAmazonS3CleanUpSettings {
    std::string AccountName;
    std::string BucketName;
    std::string PrivateKey;  // scrambled
    std::string PublicKey;   // scrambled
};
TAmazonS3CleanUpSettings ReadAmazonS3CleanUpSettings();

}  // namespace velmora
