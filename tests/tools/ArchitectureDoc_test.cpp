// docs/ARCHITECTURE.md describes the tree as it is: every path it names is there, and its
// folder tree names every folder of the source folders it walks through.
#include "tests/support/BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// A file that cannot be opened gives an empty list, which the first test reports by name.
std::vector<std::string> DocLines() {
    std::ifstream doc(test::SourceDir() + "/docs/ARCHITECTURE.md");
    std::vector<std::string> lines;
    for (std::string line; std::getline(doc, line);) lines.push_back(line);
    return lines;
}

// Gives a folder one spelling, so "src/panel/" and "src/panel" match in the lookups, and leaves
// InTree() a last part that is not empty. A lone "/" stays.
std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

// The paths of the fenced block under "## Folders": a name at an even indent lies in the folder
// named last at the indent above it; deeper lines describe.
std::vector<std::string> FolderTreePaths(const std::vector<std::string>& lines) {
    std::vector<std::string> paths, parents;
    bool section = false, block = false;
    for (const std::string& line : lines) {
        // The next "## " heading ends the section; a "### " heading does not match and leaves it
        // open.
        if (line.starts_with("## ")) section = line == "## Folders";
        if (!section) continue;
        if (line.starts_with("```")) {
            if (block) break;
            block = true;
            continue;
        }
        if (!block) continue;
        const size_t indent = line.find_first_not_of(' ');
        // Two spaces make a level, so names stand at indents 0 to 6, depths 0 to 3. Blank lines
        // are skipped too.
        if (indent == std::string::npos || indent > 6) continue;
        const size_t depth = indent / 2;
        // The first double space after the names starts the description. Names parted by single
        // spaces all belong to the line.
        const size_t gap = line.find("  ", indent);
        std::istringstream names(line.substr(indent, gap == std::string::npos ? std::string::npos : gap - indent));
        // Drops the folders of deeper or equal lines before the prefix is built. After "src/" and
        // "  panel/", a line "    ditems/" has depth 2 and becomes "src/panel/ditems".
        parents.resize(depth);
        std::string prefix;
        for (const std::string& parent : parents) prefix += parent;
        for (std::string name; names >> name;) {
            paths.push_back(WithoutTrailingSlash(prefix + name));
            if (name.ends_with('/')) {
                // With several folders on one line each replaces the one before, so deeper lines
                // lie in the last. The prefix was built earlier, so the names stay siblings.
                parents.resize(depth);
                parents.push_back(name);
            }
        }
    }
    return paths;
}

// The texts in backquotes that name a path below one of the tree's top folders.
std::vector<std::string> QuotedPaths(const std::vector<std::string>& lines) {
    std::vector<std::string> paths;
    bool block = false;
    for (const std::string& line : lines) {
        if (line.starts_with("```")) block = !block;
        if (block) continue;
        for (size_t open = line.find('`'); open != std::string::npos; open = line.find('`', open + 1)) {
            const size_t close = line.find('`', open + 1);
            if (close == std::string::npos) break;
            const std::string text = line.substr(open + 1, close - open - 1);
            // Continues after the closing backquote, which would otherwise be taken for the
            // opening of the next text.
            open = close;
            const size_t slash = text.find('/');
            if (slash == std::string::npos || slash == 0 || text.find(' ') != std::string::npos) continue;
            // Only the first part must exist: this tells paths from other texts with a slash,
            // while a path that is wrong further down is still returned for the test to catch.
            if (fs::is_directory(fs::path(test::SourceDir()) / text.substr(0, slash)))
                paths.push_back(WithoutTrailingSlash(text));
        }
    }
    return paths;
}

// Whether the path is in the tree; a "*" in its last part stands for any text.
bool InTree(const std::string& path) {
    const fs::path full = fs::path(test::SourceDir()) / path;
    const std::string last = full.filename().string();
    const size_t star = last.find('*');
    if (star == std::string::npos) return fs::exists(full);
    // Iterating over a folder that does not exist would throw; this way the path simply counts as
    // not found.
    if (!fs::is_directory(full.parent_path())) return false;
    for (const fs::directory_entry& entry : fs::directory_iterator(full.parent_path())) {
        const std::string name = entry.path().filename().string();
        // The length check keeps the texts before and after the star from overlapping: "ab*ba"
        // needs at least 4 characters, so "aba" does not match though it starts with "ab" and ends
        // with "ba".
        if (name.size() >= last.size() - 1 && name.starts_with(last.substr(0, star)) && name.ends_with(last.substr(star + 1)))
            return true;
    }
    return false;
}

// The two known paths are looked up first because a reader that returned nothing would let the
// final loop pass without checking anything.
TEST(ArchitectureDoc, EveryPathItNamesIsInTheTree) {
    const std::vector<std::string> lines = DocLines();
    ASSERT_FALSE(lines.empty()) << "docs/ARCHITECTURE.md is missing";
    const std::vector<std::string> tree = FolderTreePaths(lines);
    const std::vector<std::string> quoted = QuotedPaths(lines);
    // The readers found what they look for.
    ASSERT_NE(std::find(tree.begin(), tree.end(), "src/panel/ditems"), tree.end());
    ASSERT_NE(std::find(quoted.begin(), quoted.end(), "platform/win/Clock.h"), quoted.end());
    for (const std::vector<std::string>* paths : {&tree, &quoted})
        for (const std::string& path : *paths) EXPECT_TRUE(InTree(path)) << path;
}

// Looks only at the direct subfolders of each root, which is why "src/panel" is listed beside
// "src". A folder counts as named whether it stands in the tree or in backquotes in the text.
TEST(ArchitectureDoc, ItsFolderTreeNamesEveryFolderOfTheSources) {
    const std::vector<std::string> lines = DocLines();
    std::set<std::string> named;
    for (const std::string& path : FolderTreePaths(lines)) named.insert(path);
    for (const std::string& path : QuotedPaths(lines)) named.insert(path);
    for (const char* root : {"platform", "rtl", "src", "src/panel", "tools", "tests"}) {
        // Stops at a root the document does not name, which also covers a document that could not
        // be read.
        ASSERT_TRUE(named.count(root)) << root;
        for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(test::SourceDir()) / root)) {
            const std::string name = entry.path().filename().string();
            if (!entry.is_directory() || name.starts_with(".")) continue;
            EXPECT_TRUE(named.count(std::string(root) + "/" + name)) << root << "/" << name << " is not described";
        }
    }
}

}  // namespace
}  // namespace velmora
