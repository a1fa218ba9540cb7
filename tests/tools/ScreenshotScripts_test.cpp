// docs/screenshots stays retakeable with one command: every picture there is saved by a script of
// docs/screenshots/scripts (so `shoot.sh all` takes it again) and described in the folder's
// README, and every picture a script saves is kept in the folder.
#include "tests/support/BuildPaths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace velmora {
namespace {

const std::string ShotsPrefix = "@SHOTS@/";

std::string ShotsFolder() { return velmora::test::SourceDir() + "/docs/screenshots"; }

std::string FileText(const std::string& Path) {
    std::ifstream in(Path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The pictures the scripts save (`capture FILE`, `portal-capture OPERATION FILE`), by file name,
// each with the script that saves it.
std::map<std::string, std::string> CapturedPictures() {
    std::map<std::string, std::string> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(ShotsFolder() + "/scripts")) {
        if (entry.path().extension() != ".txt") continue;
        std::ifstream script(entry.path());
        for (std::string line; std::getline(script, line);) {
            if (!line.starts_with("capture ") && !line.starts_with("portal-capture ")) continue;
            const size_t at = line.find(ShotsPrefix);
            if (at == std::string::npos) continue;
            const size_t end = line.find_first_of("\" ", at);
            pictures[line.substr(at + ShotsPrefix.size(), end == std::string::npos ? end : end - at - ShotsPrefix.size())] =
                entry.path().filename().string();
        }
    }
    return pictures;
}

std::set<std::string> KeptPictures() {
    std::set<std::string> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(ShotsFolder()))
        if (entry.path().extension() == ".png") pictures.insert(entry.path().filename().string());
    return pictures;
}

TEST(ScreenshotScripts, EveryPictureHasAScriptAndADescriptionAndEveryCaptureIsKept) {
    const std::map<std::string, std::string> captured = CapturedPictures();
    const std::set<std::string> kept = KeptPictures();
    ASSERT_FALSE(kept.empty()) << ShotsFolder();
    const std::string readme = FileText(ShotsFolder() + "/README.md");
    for (const std::string& picture : kept) {
        EXPECT_TRUE(captured.contains(picture)) << picture << " is saved by no script of docs/screenshots/scripts";
        EXPECT_NE(std::string::npos, readme.find("`" + picture + "`")) << picture << " is not described in the README";
    }
    for (const auto& [picture, script] : captured)
        EXPECT_TRUE(kept.contains(picture)) << script << " saves " << picture << ", which the folder lacks";
}

}  // namespace
}  // namespace velmora
