/*
 * Checks the module functions against objects really loaded into the test process: the executable,
 * the platform library and libc. A handle got one way, by address, name or path, is compared with
 * the handle got another way, so the lookups check each other. The last test registers modules
 * that have no file behind them. Those registrations outlive the calls that make them, so it
 * unregisters them before it ends.
 */
#include "platform/win/Modules.h"
#include "platform/com/WideString.h"

#include <gtest/gtest.h>

#include <link.h>
#include <unistd.h>

namespace {

using namespace velmora::win;

// readlink writes no terminator, so the string is built from the returned length; a failure, -1,
// gives an empty name. With no slash in the path, npos + 1 wraps to 0 and the whole text is kept.
std::string ExecutableBaseName() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    std::string p(path, size_t(n > 0 ? n : 0));
    return p.substr(p.find_last_of('/') + 1);
}

// The callback's comma expression counts the object and then returns 0; any other result would end
// the walk at the first object.
int LoadedObjectCount() {
    int count = 0;
    dl_iterate_phdr([](dl_phdr_info*, size_t, void* data) { return ++*static_cast<int*>(data), 0; }, &count);
    return count;
}

// Its address lies inside the test executable, which is all the lookup by address needs.
void CodeOfThisProgram() {}

TEST(Modules, TheTestProgramIsTheExecutableButNotTheHost) {
    const HMODULE exe = GetModuleHandle(nullptr);
    ASSERT_NE(nullptr, exe);
    EXPECT_EQ(exe, HostModule());
    EXPECT_EQ(exe, ModuleOfAddress(reinterpret_cast<const void*>(&CodeOfThisProgram)));
    EXPECT_EQ(exe, ThisModule());
    EXPECT_EQ(ExecutableBaseName(), ModuleBaseName(exe));
    EXPECT_EQ(ModuleFileName(nullptr), ModuleFileName(exe));
    EXPECT_EQ('/', ModuleFileName(exe).front());
    EXPECT_FALSE(IsHostExecutable());
    EXPECT_EQ(nullptr, ModuleOfAddress(nullptr));
}

TEST(Modules, LoadedLibrariesAreFoundByNameIgnoringCaseOrByFullPath) {
    // A function defined in the library leads to its handle without the name lookup that is under
    // test below.
    const HMODULE platform = ModuleOfAddress(reinterpret_cast<const void*>(&SysAllocString));
    ASSERT_NE(nullptr, platform);
    EXPECT_NE(GetModuleHandle(nullptr), platform);
    EXPECT_EQ("libvelmora-platform.so", ModuleBaseName(platform));
    EXPECT_EQ(platform, GetModuleHandle("libvelmora-platform.so"));
    EXPECT_EQ(platform, GetModuleHandle("LIBVELMORA-PLATFORM.SO"));
    EXPECT_EQ(platform, GetModuleHandle(ModuleFileName(platform).c_str()));
    // A path is compared whole: the right base name in the wrong folder does not match.
    EXPECT_EQ(nullptr, GetModuleHandle("/nowhere/libvelmora-platform.so"));
    EXPECT_EQ(nullptr, GetModuleHandle("libvelmora-platform"));  // ".dll" assumed
    EXPECT_EQ(nullptr, GetModuleHandle(""));

    // Eight bytes hold seven characters and the terminator, and the count returned leaves the
    // terminator out.
    char buffer[8];
    EXPECT_EQ(7u, GetModuleFileName(platform, buffer, sizeof buffer));
    EXPECT_EQ(ModuleFileName(platform).substr(0, 7), buffer);
    // A stack address is no module's handle. The buffer still holds the cut path from above, so
    // the empty string shows that the failing call cleared it.
    EXPECT_EQ(0u, GetModuleFileName(reinterpret_cast<HMODULE>(buffer), buffer, sizeof buffer));
    EXPECT_STREQ("", buffer);
}

TEST(Modules, ExportsAreAnsweredOnlyByTheModuleThatDefinesThem) {
    const HMODULE platform = GetModuleHandle("libvelmora-platform.so");
    const HMODULE libc = GetModuleHandle("libc.so.6");
    ASSERT_NE(nullptr, libc);
    EXPECT_EQ(reinterpret_cast<void*>(&getpid), GetProcAddress(libc, "getpid"));
    // SysAllocString(const char16_t*)
    EXPECT_EQ(reinterpret_cast<void*>(&SysAllocString), GetProcAddress(platform, "_Z14SysAllocStringPKDs"));
    // The platform library reaches getpid through libc, but does not export it.
    EXPECT_EQ(nullptr, GetProcAddress(platform, "getpid"));
    EXPECT_EQ(nullptr, GetProcAddress(platform, "NoSuchExport"));
    EXPECT_EQ(nullptr, GetProcAddress(reinterpret_cast<HMODULE>(0x10), "getpid"));
}

TEST(Modules, LibrariesLoadByAbsolutePathOnly) {
    const HMODULE platform = GetModuleHandle("libvelmora-platform.so");
    const std::string path = ModuleFileName(platform);
    // The bare name is refused although GetModuleHandle has just found the library by it.
    EXPECT_EQ(nullptr, LoadLibrary("libvelmora-platform.so"));
    EXPECT_NE(std::string::npos, LastLoadError().find("absolute"));
    EXPECT_EQ(nullptr, LoadLibrary("../bin/libvelmora-platform.so"));
    EXPECT_EQ(nullptr, LoadLibrary("/nowhere/libnothing.so"));
    EXPECT_NE("", LastLoadError());
    // Loading what is loaded answers the same module and keeps it loaded after the free.
    const HMODULE again = LoadLibrary(path.c_str());
    EXPECT_EQ(platform, again);
    EXPECT_TRUE(FreeLibrary(again));
    EXPECT_EQ(platform, GetModuleHandle("libvelmora-platform.so"));
}

int SiblingExport() { return 5; }

TEST(Modules, RegisteredSiblingsAreFoundByNameWithoutLoadingAnything) {
    const int loadedBefore = LoadedObjectCount();
    EXPECT_EQ(nullptr, GetModuleHandle("Halvane.DLL"));
    const HMODULE halvane = RegisterInProcessModule("Halvane.DLL", {{"GetWorkspace", reinterpret_cast<void*>(&SiblingExport)}});
    const HMODULE quillmark = RegisterInProcessModule("Quillmark.dll", {});
    EXPECT_EQ(halvane, GetModuleHandle("halvane.dll"));
    // A name without an extension gets ".dll", so "HALVANE" matches; "Halvane.exe" below keeps its
    // own extension and does not.
    EXPECT_EQ(halvane, GetModuleHandle("HALVANE"));
    EXPECT_EQ(quillmark, GetModuleHandle("QUILLMARK.DLL"));
    EXPECT_EQ(nullptr, GetModuleHandle("Halvane.exe"));
    EXPECT_EQ(reinterpret_cast<void*>(&SiblingExport), GetProcAddress(halvane, "GetWorkspace"));
    // Export names are matched by exact case, unlike module names.
    EXPECT_EQ(nullptr, GetProcAddress(halvane, "getworkspace"));
    EXPECT_EQ(nullptr, GetProcAddress(quillmark, "GetWorkspace"));
    EXPECT_EQ("Halvane.DLL", ModuleFileName(halvane));
    // Freeing a registered module reports success but leaves it registered; unregistering is what
    // removes it.
    EXPECT_TRUE(FreeLibrary(halvane));
    EXPECT_EQ(halvane, GetModuleHandle("Halvane.DLL"));
    EXPECT_EQ(loadedBefore, LoadedObjectCount());

    // Registering the name again replaces the module.
    const HMODULE replaced = RegisterInProcessModule("HALVANE.dll", {});
    EXPECT_EQ(replaced, GetModuleHandle("Halvane.DLL"));
    EXPECT_EQ(nullptr, GetProcAddress(replaced, "GetWorkspace"));
    EXPECT_TRUE(UnregisterInProcessModule(replaced));
    EXPECT_TRUE(UnregisterInProcessModule(quillmark));
    EXPECT_FALSE(UnregisterInProcessModule(quillmark));
    EXPECT_EQ(nullptr, GetModuleHandle("Halvane.DLL"));
    EXPECT_EQ(nullptr, GetModuleHandle("Quillmark.dll"));
}

}  // namespace
