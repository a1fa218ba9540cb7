#pragma once
// A fresh folder per test under the test root (VELMORA_TEST_ROOT, else the system's temporary
// folder), removed with everything in it when the test ends.
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora::test {

class TTempFolder {
public:
    TTempFolder() {
        namespace fs = std::filesystem;
        const char* root = std::getenv("VELMORA_TEST_ROOT");
        const fs::path base = root && *root ? fs::path(root) : fs::temp_directory_path();
        fs::create_directories(base);
        std::string pattern = (base / "tmp-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot create a temporary folder under " + base.string());
        FPath = pattern;
    }
    ~TTempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(FPath, ec);
    }
    TTempFolder(const TTempFolder&) = delete;
    TTempFolder& operator=(const TTempFolder&) = delete;

    const std::filesystem::path& Path() const { return FPath; }
    std::string File(const std::string& name) const { return (FPath / name).string(); }

    // Whole-file helpers for setting up and checking fixtures.
    static void Write(const std::string& fileName, const std::string& bytes) {
        std::ofstream out(fileName, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    static std::string Read(const std::string& fileName) {
        std::ifstream in(fileName, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    // The names in the folder, sorted, so a test can see that no stray file was left behind.
    std::string Listing() const {
        std::string result;
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(FPath)) names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        for (const auto& name : names) result += (result.empty() ? "" : " ") + name;
        return result;
    }

private:
    std::filesystem::path FPath;
};

}  // namespace velmora::test
