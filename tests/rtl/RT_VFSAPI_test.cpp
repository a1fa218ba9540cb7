/*
 * Binds the file routines to whatever a host lookup finds by name, then calls them through their
 * wrappers. SetHostSymbolLookup has to come before BindVFSAPI, which fills the cells the wrappers
 * use; an unbound cell gives a default answer instead of a failure. The bindings are global, so
 * the fixture empties the export table before each test and drops lookup and cells after it.
 */
#include "rtl/RT_VFSAPI.h"

#include "rtl/RT_ClientAPI.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>

namespace {

// At namespace scope because the lookup is a plain function pointer and cannot carry a capture.
std::map<std::string, void*> Exports;
void* Lookup(const char* name) {
    auto it = Exports.find(name);
    return it == Exports.end() ? nullptr : it->second;
}

class VFSAPIBinding : public ::testing::Test {
protected:
    void SetUp() override { Exports.clear(); }
    void TearDown() override {
        SetHostSymbolLookup(nullptr);
        UnbindVFSAPI();
    }
};

TEST_F(VFSAPIBinding, HostWithoutExportsAnswersTheDefaults) {
    SetHostSymbolLookup(nullptr);
    BindVFSAPI();
    EXPECT_EQ(0, BoundVFSAPICount());

    TVFSFile f;
    VFSAssignFile(f, "/tmp/x");
    VFS_Reset(f);
    // With nothing bound the read leaves the count alone, so 7 must survive; a caller has to set
    // it beforehand.
    int32_t done = 7;
    char buffer[4];
    VFSBlockRead(f, buffer, 4, done);
    EXPECT_EQ(7, done);
    EXPECT_FALSE(VFS_EOF(f));
    EXPECT_EQ(-1, VFS_FileSize(f));
    VFSCloseFile(f);
    EXPECT_FALSE(VFS_FileExists("/"));

    std::string result = "untouched";
    VFS_ExtractFileName("/a/b.txt", result);
    EXPECT_EQ("untouched", result);
}

// Writes the part after the last "/" of Path, as a host does.
void ExtractName(const char* path, char* buffer) {
    const char* slash = std::strrchr(path, '/');
    std::strcpy(buffer, slash ? slash + 1 : path);
}

TEST_F(VFSAPIBinding, ExtractFileNameHoldsNamesLongerThanTheUsualBuffer) {
    Exports["VFSAPI_VFS_ExtractFileName"] = reinterpret_cast<void*>(&ExtractName);
    SetHostSymbolLookup(&Lookup);
    BindVFSAPI();

    std::string result;
    VFS_ExtractFileName("/folder/Board.PcbDoc", result);
    EXPECT_EQ("Board.PcbDoc", result);

    // Without a slash the host copies the whole path. It is not told the buffer's size, so the
    // wrapper must provide room for 6000 characters and the terminator.
    const std::string longName(6000, 'n');
    VFS_ExtractFileName(longName, result);
    EXPECT_EQ(longName, result);
}

TEST_F(VFSAPIBinding, UnloadClearsEveryCell) {
    // The unary plus turns the lambda into a plain function pointer, which the cast needs.
    Exports["VFSAPI_VFS_FileExists"] = reinterpret_cast<void*>(+[](const char*) { return true; });
    Exports["VFSAPI_VFS_FileSize"] = reinterpret_cast<void*>(+[](TVFSFile*) { return int32_t(12); });
    SetHostSymbolLookup(&Lookup);
    BindVFSAPI();
    EXPECT_EQ(2, BoundVFSAPICount());
    EXPECT_TRUE(VFS_FileExists("x"));

    UnbindVFSAPI();
    EXPECT_EQ(0, BoundVFSAPICount());
    EXPECT_FALSE(VFS_FileExists("x"));
    TVFSFile f;
    EXPECT_EQ(-1, VFS_FileSize(f));
}

}  // namespace
