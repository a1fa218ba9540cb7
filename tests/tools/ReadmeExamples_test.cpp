// The examples of docs/tools.md's section "One example of each" work as written: each code line
// runs in order, from a scratch folder that looks like the repository's top folder, against a
// scratch store and the local S3 server the examples start (on a free port instead of 9000).
#include "tests/support/BuildPaths.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TTempFolder;

// The indented code lines of the section `heading` of docs/tools.md, in order.
std::vector<std::string> SectionExamples(const std::string& heading) {
    std::ifstream readme(velmora::test::SourceDir() + "/docs/tools.md");
    std::vector<std::string> lines;
    bool inside = false;
    for (std::string line; std::getline(readme, line);) {
        if (line.starts_with("## ")) inside = line == heading;
        else if (inside && line.starts_with("    ") && line.find_first_not_of(' ') != std::string::npos)
            lines.push_back(line.substr(4));
    }
    return lines;
}

std::vector<std::string> Words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size()) text.replace(at, from.size(), to);
    return text;
}

TEST(ReadmeExamples, EveryToolHasAnExampleAndEachWorksAsWritten) {
    const std::vector<std::string> examples = SectionExamples("## One example of each");
    for (const char* tool : {"build/bin/velmora-host", "build/bin/velmora-portal", "build/bin/velmora-s3",
                             "build/bin/velmora-xml", "build/bin/velmora-demo", "build/bin/skinpack",
                             "build/bin/velmora-designlib"}) {
        bool found = false;
        for (const auto& line : examples) found = found || line.find(tool) != std::string::npos;
        EXPECT_TRUE(found) << "docs/tools.md has no example of " << tool;
    }

    // The repository's top folder as the examples see it.
    TTempFolder top;
    namespace fs = std::filesystem;
    fs::create_directory_symlink(fs::path(velmora::test::BinaryDir()), top.Path() / "build");
    for (const char* entry : {"tools", "tests", "rtl"})
        fs::create_directory_symlink(fs::path(velmora::test::SourceDir()) / entry, top.Path() / entry);
    fs::create_symlink(fs::path(velmora::test::SourceDir()) / "README.md", top.Path() / "README.md");
    const fs::path before = fs::current_path();
    fs::current_path(top.Path());

    std::unique_ptr<test::TNodeServer> server;
    for (const std::string& example : examples) {
        SCOPED_TRACE(example);
        if (example.starts_with("node tools/s3server/server.js") && example.ends_with("&")) {
            // The server the examples start in the background: started here, on a free port.
            std::vector<std::string> args = Words(example.substr(0, example.size() - 1));
            args.erase(args.begin(), args.begin() + 2);
            for (size_t i = 0; i + 1 < args.size(); ++i) {
                if (args[i] == "--port") args[i + 1] = "0";
                else if (args[i] == "--directory" || args[i] == "--keys-file" || args[i] == "--log")
                    args[i + 1] = fs::absolute(args[i + 1]).string();
            }
            ASSERT_FALSE(server) << "the examples start one server";
            server = std::make_unique<test::TNodeServer>("server.js", args);
            continue;
        }
        const std::string line =
            server ? Replaced(example, "127.0.0.1:9000", "127.0.0.1:" + std::to_string(server->Port())) : example;
        const int status = std::system(("/bin/bash -e -c '" + Replaced(line, "'", "'\\''") + "' >.out 2>.err").c_str());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
            << "exit " << WEXITSTATUS(status) << "\n" << TTempFolder::Read(".out") << TTempFolder::Read(".err");
    }
    ASSERT_TRUE(server) << "the examples start the local S3 server";

    // What the examples made is there: the store's workspace account, the uploaded file, the
    // picture and the packed skins.
    EXPECT_TRUE(fs::exists("try/sample.png"));
    EXPECT_TRUE(fs::exists("try/skins.cpp"));
    std::system("build/bin/velmora-portal --store try/portal.db dump ULB_Workspace >.out 2>&1");
    EXPECT_NE(std::string::npos, TTempFolder::Read(".out").find("Try S3")) << TTempFolder::Read(".out");
    std::system(("build/bin/velmora-s3 --endpoint " + server->BaseUrl() +
                 " --bucket try --prefix ws --keys-file try/s3.keys list >.out 2>&1").c_str());
    EXPECT_EQ(0u, TTempFolder::Read(".out").find("readme.txt\t")) << TTempFolder::Read(".out");
    fs::current_path(before);
}

}  // namespace
}  // namespace velmora
