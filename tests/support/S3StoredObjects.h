#pragma once
// Objects of the local S3 server written straight into its data folder, in the layout it keeps
// them (per object, beside each other in the bucket's folder and named by the SHA-256 of the key:
// the body, its MD5, the metadata a PUT without headers leaves, and the key): a bucket of many
// thousand objects in a fraction of the time their PUTs would take.
#include "tests/support/S3RawExchange.h"
#include "tests/support/TempFolder.h"

#include <openssl/evp.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

// The SHA-256 of Key's bytes in hexadecimal: the start of its object's file names.
inline std::string S3KeyHash(const std::string& key) { return DigestHex(key, EVP_sha256()); }

// The path of Key's file Resource ("object", "object.md5", "metadata.json", "key") in Bucket's
// folder of the data folder Data.
inline std::string S3ObjectFile(const std::string& data, const std::string& bucket, const std::string& key,
                                const std::string& resource) {
    return (std::filesystem::path(data) / bucket / (S3KeyHash(key) + "._S3rver_" + resource)).string();
}

// Stores each (key, body) of Objects in Bucket of the data folder Data as a PUT without headers
// stores it.
inline void WriteS3Objects(const std::string& data, const std::string& bucket,
                           const std::vector<std::pair<std::string, std::string>>& objects) {
    std::filesystem::create_directories(std::filesystem::path(data) / bucket);
    for (const auto& [key, body] : objects) {
        TTempFolder::Write(S3ObjectFile(data, bucket, key, "object"), body);
        TTempFolder::Write(S3ObjectFile(data, bucket, key, "object.md5"), Md5Hex(body));
        TTempFolder::Write(S3ObjectFile(data, bucket, key, "metadata.json"), "{\n  \"content-type\": \"binary/octet-stream\"\n}");
        TTempFolder::Write(S3ObjectFile(data, bucket, key, "key"), key);
    }
}

}  // namespace velmora::test
