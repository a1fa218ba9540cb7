#pragma once
// Fixture stores: a portal store is one typed XML file, tests/fixtures/stores/NAME.xml, as
// `velmora-portal dump` writes records (GUIDs in the store's form: 36 upper-case hexadecimal
// characters and hyphens), holding only what the seed does not. Its S3 objects are files in the
// folder of the same name, one subfolder per workspace named by the workspace's GUID, which is
// also the workspace's key prefix: stores/NAME/<GUID>/<object name>.
//
// LoadFixtureStore makes a seeded store and loads the file with `velmora-portal load`; given an
// S3 server, it puts each workspace's files into the server's bucket with `velmora-s3 put` and
// gives that workspace the storage account ("Fixture S3", the bucket, its GUID as prefix, the
// server's keys) with `velmora-portal set-storage`. Any failure fails the test with the tool's words.
#include "tests/support/BuildPaths.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

namespace velmora::test {

inline std::string FixtureStoreFile(const std::string& name) {
    return velmora::test::SourceDir() + "/tests/fixtures/stores/" + name + ".xml";
}

inline std::string FixtureStoreFolder(const std::string& name) {
    return velmora::test::SourceDir() + "/tests/fixtures/stores/" + name;
}

// Runs a tool and fails the test unless it succeeds.
inline ::testing::AssertionResult RunFixtureTool(const std::string& program, const std::vector<std::string>& args,
                                                 const TTempFolder& folder) {
    const TProgramRun run = RunProgram(program, args, folder);
    if (run.Exit == 0) return ::testing::AssertionSuccess();
    std::string words;
    for (const std::string& arg : args) words += " " + arg;
    return ::testing::AssertionFailure() << program << words << " -> " << run.Exit << ": " << run.Err << run.Out;
}

inline ::testing::AssertionResult LoadFixtureStore(const std::string& name, const std::string& storePath,
                                                   const TTempFolder& folder, const TS3TestServer* s3 = nullptr,
                                                   const std::string& bucket = "velmora-test") {
    if (auto r = RunFixtureTool("velmora-portal", {"--store", storePath, "load", FixtureStoreFile(name)}, folder); !r)
        return r;
    const std::filesystem::path objects = FixtureStoreFolder(name);
    if (!std::filesystem::is_directory(objects)) return ::testing::AssertionSuccess();
    if (!s3) return ::testing::AssertionFailure() << "the fixture store " << name << " has S3 objects: it needs a server";
    const std::string keys = folder.File("fixture-s3.keys");
    TTempFolder::Write(keys, std::string("AccessKeyId=") + TS3TestServer::AccessKeyId + "\nSecretKey=" +
                                 TS3TestServer::SecretKey + "\n");
    chmod(keys.c_str(), 0600);
    for (const auto& workspace : std::filesystem::directory_iterator(objects)) {
        if (!workspace.is_directory()) continue;
        const std::string guid = workspace.path().filename().string();
        if (auto r = RunFixtureTool("velmora-portal",
                                    {"--store", storePath, "--keys-file", keys, "set-storage", guid, "Fixture S3", bucket, guid},
                                    folder);
            !r)
            return r;
        for (const auto& file : std::filesystem::recursive_directory_iterator(workspace.path())) {
            if (!file.is_regular_file()) continue;
            const std::string key = std::filesystem::relative(file.path(), workspace.path()).generic_string();
            if (auto r = RunFixtureTool("velmora-s3",
                                        {"--endpoint", s3->RestEndpoint(), "--bucket", bucket, "--prefix", guid,
                                         "--keys-file", keys, "put", file.path().string(), key},
                                        folder);
                !r)
                return r;
        }
    }
    return ::testing::AssertionSuccess();
}

}  // namespace velmora::test
