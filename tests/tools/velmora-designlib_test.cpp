// The velmora-designlib command: the report of a design library, compared with a reviewed golden
// text, and the device sheets of a library read against a workspace of a portal store.
#include "tests/support/BuildPaths.h"
#include "platform/rtl/FileUtils.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "tests/portalcache/PortalCacheTesting.h"
#include "tests/support/RunProgram.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace velmora::test {
namespace {

// Runs velmora-designlib as a program and judges it by its exit code, its output and its error
// text. The plain tests need only a library, either a fixture in the source tree or one written
// into a temporary folder. The sheet tests share a fixture class that first builds a portal store
// in this process and closes it, then hands its path to the command. Throughout, exit 0 means the
// library was read whole, 1 that something could not be read or found, and 2 that the arguments
// were wrong.
const std::string Fixtures = velmora::test::SourceDir() + "/tests/fixtures/designlib";

TEST(VelmoraDesignlib, ReportsTheFixtureLibraryAsTheGoldenSays) {
    TTempFolder output;
    const TProgramRun run = RunProgram("velmora-designlib", {"report", Fixtures + "/Parts/Parts.DesignLib"}, output);
    EXPECT_EQ(0, run.Exit) << run.Err;
    EXPECT_EQ("", run.Err);
    // The comparison is exact, so a change of wording, spacing or order in the report needs the
    // golden text changed with it.
    EXPECT_EQ(TTempFolder::Read(Fixtures + "/Parts.report.txt"), run.Out);
}

TEST(VelmoraDesignlib, ALibraryFileThatIsAFolderOrMissingIsAnError) {
    TTempFolder output;
    // The first path exists but is the folder that holds the fixture library; the second names
    // nothing. Both must end the same way, with the path in the error text and no partial report.
    for (const std::string& library : {Fixtures + "/Parts", Fixtures + "/none.DesignLib"}) {
        const TProgramRun run = RunProgram("velmora-designlib", {"report", library}, output);
        EXPECT_EQ(1, run.Exit) << library;
        EXPECT_NE(std::string::npos, run.Err.find(library)) << run.Err;
        EXPECT_EQ("", run.Out);
    }
    // Missing options are a fault of usage, so the exit code is 2 and not the 1 of a library that
    // cannot be read.
    const TProgramRun usage = RunProgram("velmora-designlib", {"report", "--mode", "1", "x.DesignLib"}, output);
    EXPECT_EQ(2, usage.Exit);
    EXPECT_NE(std::string::npos, usage.Err.find("--mode 1 needs --store and --workspace")) << usage.Err;
}

TEST(VelmoraDesignlib, ALibraryFileItCannotReadIsAnErrorWithNothingReported) {
    TTempFolder folder;
    const struct {
        const char* File;
        // A std::string with an explicit length, because the UTF-16 case holds NULs: the mark FF
        // FE and then "[C]" at two bytes a character make 2 + 3 * 2 = 8 bytes. Built from the bare
        // literal, it would end after three.
        std::string Bytes;
        const char* Why;
        bool Fifo = false;
    } cases[] = {
        {"Utf16.DesignLib", std::string("\xFF\xFE[\0C\0]\0", 8), "is UTF-16 text"},
        {"Empty.DesignLib", "", "holds no section"},
        // Refused unopened, in the words of the host's import.
        {"Fifo.DesignLib", "", "is not a file", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.File);
        // Bytes goes unused for the FIFO: opening one to write would wait for a reader.
        if (c.Fifo)
            ASSERT_EQ(0, ::mkfifo(folder.File(c.File).c_str(), 0600));
        else
            TTempFolder::Write(folder.File(c.File), c.Bytes);
        // Opening a FIFO to read waits for a writer, and none comes here, so a command that opened
        // it would hang; the deadline bounds the run.
        const TProgramRun run =
            RunProgramWithin(NoFileRunDeadline, "velmora-designlib", {"report", folder.File(c.File)}, folder);
        EXPECT_EQ(1, run.Exit);
        // Finding the text at 0 means the error output must begin with this message; more may
        // follow the reason.
        EXPECT_EQ(0u, run.Err.find("The design library cannot be read: \"" + folder.File(c.File) + "\" " + c.Why))
            << run.Err;
        EXPECT_EQ("", run.Out);
    }
}

// The report is printed whole, naming what could not be read, and the exit code says the
// library was not read whole.
TEST(VelmoraDesignlib, AnItemFileOrFolderThatCannotBeReadIsReportedAndExitsOne) {
    const struct {
        // Names the case in a failure and also chooses, by its exact text, what is built below. A
        // text that matches neither comparison falls through to the FIFO.
        const char* What;
        const char* Line;  // the report line, paths relative to the library
    } cases[] = {
        {"an empty item file", "  Unreadable DsnItm File: \"DesignItems/r2.DsnItm\" holds no section\n"},
        {"a linked item file", "  Not Read: DesignItems/r2.DsnItm (a symbolic link, not followed)\n"},
        {"a FIFO item file", "  Not Read: DesignItems/r2.DsnItm (a FIFO, not a file)\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // A new folder for each case, since symlink and mkfifo fail where the name is already
        // taken.
        TTempFolder folder;
        TTempFolder::Write(folder.File("Lib.DesignLib"), "[Category1]\nName=Resistors\n");
        std::filesystem::create_directories(folder.File("DesignItems"));
        // A readable item beside the faulty one, to show that the report goes on past what it
        // could not read.
        TTempFolder::Write(folder.File("DesignItems/r1.DsnItm"), "[Identification]\nDesignItemId=R1\n");
        const std::string item = folder.File("DesignItems/r2.DsnItm");
        const std::string what = c.What;
        if (what == "an empty item file") {
            TTempFolder::Write(item, "");
        } else if (what == "a linked item file") {
            // The link's target is a sound item outside DesignItems, so the item is left out for
            // being a link and not for its content.
            TTempFolder::Write(folder.File("shared.DsnItm"), "[Identification]\nDesignItemId=R2\n");
            ASSERT_EQ(0, ::symlink(folder.File("shared.DsnItm").c_str(), item.c_str()));
        } else {
            ASSERT_EQ(0, ::mkfifo(item.c_str(), 0600));
        }
        const TProgramRun run =
            RunProgramWithin(NoFileRunDeadline, "velmora-designlib", {"report", folder.File("Lib.DesignLib")}, folder);
        EXPECT_EQ(1, run.Exit) << run.Err;
        EXPECT_NE(std::string::npos, run.Out.find("Design items:\n  R1 ")) << run.Out;
        EXPECT_NE(std::string::npos, run.Out.find(c.Line)) << run.Out;
    }
    // Read whole, the same library exits 0: a category only, and with both item files readable.
    TTempFolder folder;
    TTempFolder::Write(folder.File("Lib.DesignLib"), "[Category1]\nName=Resistors\n");
    // No DesignItems folder exists yet, and its absence alone is not an error.
    const TProgramRun whole = RunProgram("velmora-designlib", {"report", folder.File("Lib.DesignLib")}, folder);
    EXPECT_EQ(0, whole.Exit) << whole.Err;
    std::filesystem::create_directories(folder.File("DesignItems"));
    TTempFolder::Write(folder.File("DesignItems/r1.DsnItm"), "[Identification]\nDesignItemId=R1\n");
    TTempFolder::Write(folder.File("DesignItems/r2.DsnItm"), "[Identification]\nDesignItemId=R2\n");
    const TProgramRun items = RunProgram("velmora-designlib", {"report", folder.File("Lib.DesignLib")}, folder);
    EXPECT_EQ(0, items.Exit) << items.Err;
    EXPECT_NE(std::string::npos, items.Out.find("Design items:\n  R1 ")) << items.Out;
}

// Names as a library file holds them reach the terminal without their control characters.
TEST(VelmoraDesignlib, ControlCharactersInNamesArePrintedEscaped) {
    TTempFolder folder;
    TTempFolder::Write(folder.File("Lib.DesignLib"), "[Category1]\nName=Clear\x1B[2Jed\n");
    std::filesystem::create_directories(folder.File("DesignItems"));
    // The literal is split after \x07 because a hex escape takes every hex digit that follows:
    // "\x071" would be the single character 0x71, "q", and not BEL and then "1".
    TTempFolder::Write(folder.File("DesignItems/r.DsnItm"),
                       "[Identification]\nDesignItemId=R\x07" "1\nComment=a\rReport:\n");
    const TProgramRun run = RunProgram("velmora-designlib", {"report", folder.File("Lib.DesignLib")}, folder);
    EXPECT_EQ(0, run.Exit) << run.Err;
    EXPECT_NE(std::string::npos, run.Out.find("  \"Clear\\x1B[2Jed\"\n")) << run.Out;
    EXPECT_NE(std::string::npos, run.Out.find("  R\\x071 ")) << run.Out;
    // The carriage return does not end the Comment value; it is printed as \x0D, so "Report:"
    // cannot pose as a heading at the start of a terminal line.
    EXPECT_NE(std::string::npos, run.Out.find(" a\\x0DReport: ")) << run.Out;
    // The cast matters where char is signed: bytes of 0x80 and above would be negative and fail
    // the comparison. Newline is the one control character let through.
    for (char c : run.Out) EXPECT_TRUE(c == '\n' || (unsigned char)c >= 0x20) << int(c);
}

// A store whose workspace "Sheets" has the categories of two of the fixture's sheet folders.
class VelmoraDesignlibSheets : public ::testing::Test {
public:
    // The order matters: the store must be open before the sign-in, and the workspace added before
    // the categories, which carry its GUID. A failed ASSERT here makes gtest skip the test's body.
    void SetUp() override {
        portal::SetPortalCacheLibrary(portal::TLibrarySearch::LoadByPath, PortalLibraryPath());
        auto control = FromExport<IPortalCacheControl, TGetPortalCacheControlProc>("GetPortalCacheControl");
        ASSERT_EQ(S_OK, control->OpenStore(WideString(Store).c_bstr(), PortalStoreCreate | PortalStoreSeed));
        TPortalBoolean signedIn = 0;
        ASSERT_EQ(S_OK, portal::BoundPortal()->SignIn(WideString(SeedUser).c_bstr(), &signedIn));
        ComPtr<IManualCache_ULB> ulb = portal::BoundULBCache();
        ComPtr<IULB_Workspace> workspace;
        ulb->NewWorkspace(workspace.Put());
        workspace->SetWorkspaceName(WideString("Sheets").c_bstr());
        const std::string workspaceGUID = Add(ulb.Get(), &IManualCache_ULB::AddWorkspaces, workspace.Get());
        // The prefixes come back in the sheet numbers, PC0001 and CS0001. The fixture's third
        // folder, Misc, gets no category on purpose, so that the report has one to call missing.
        for (const auto& [name, prefix] : {std::pair{"Power Control", "PC"}, std::pair{"Common Storage", "CS"}}) {
            ComPtr<IULB_Category> category;
            ulb->NewCategory(category.Put());
            category->SetCategoryName(WideString(name).c_bstr());
            category->SetPrefix(WideString(prefix).c_bstr());
            category->SetWorkspaceGUID(WideString(workspaceGUID).c_bstr());
            category->SetOwnerWorkspaceGUID(WideString(workspaceGUID).c_bstr());
            ASSERT_FALSE(Add(ulb.Get(), &IManualCache_ULB::AddCategories, category.Get()).empty());
        }
        // Closed before the test's body runs, so the command opens a store this process has
        // finished with.
        ASSERT_EQ(S_OK, control->CloseStore());
        portal::ResetPortalCacheLibrary();
    }
    // Adds one record through the given member function of the cache and returns its GUID, or an
    // empty string unless the result holds exactly one entry and that entry succeeded.
    template <class I>
    static std::string Add(IManualCache_ULB* ULB,
                           HRESULT (IManualCache_ULB::*AddKinds)(TPortalBoolean, IInterfaceList*, IInterfaceList*,
                                                                 TPortalAddUpdateCallback, void*),
                           I* Record) {
        TRecorder recorder;
        EXPECT_EQ(S_OK, (ULB->*AddKinds)(1, ListOf({Record}).Get(), nullptr,
                                         TRecorder::Callback<IResult_AddUpdateList>(), &recorder));
        // The result is read straight after the call, without pumping, so this relies on the
        // callback having run before the call returned.
        auto entries = AddUpdateEntries(recorder.Last().Payload<IResult_AddUpdateList>());
        return entries.size() == 1 && entries[0].second ? entries[0].first : std::string();
    }

    // Must stay declared before Store, whose initializer uses it: members are initialized in the
    // order of their declaration.
    TTempFolder Folder;
    std::string Store = Folder.File("portal.db");
};

TEST_F(VelmoraDesignlibSheets, NumbersTheSheetsByTheirFolderCategories) {
    // The workspace was added as "Sheets" and is asked for as "sheets", so its name must be
    // matched without regard to case.
    const TProgramRun run = RunProgram("velmora-designlib",
                                       {"report", "--mode", "1", "--store", Store, "--workspace", "sheets",
                                        Fixtures + "/Sheets/Sheets.DesignLib"},
                                       Folder);
    ASSERT_EQ(0, run.Exit) << run.Err;
    EXPECT_EQ("", run.Err);
    // "control" in any case stands for "Power Control", "Common" for "Common Storage".
    EXPECT_NE(std::string::npos,
              run.Out.find("Device sheets:\n"
                           "  CS0001 Common Storage                 Bus  (Device Sheets/Common/Bus.SCHSHEET)\n"
                           "    symbol \"Device Sheets/Common/Bus.SCHSHEET\": Device Sheets/Common/Bus.SCHSHEET\n"
                           "    footprint \"Device Sheets/Common/Bus.Harness\": (none)\n"
                           "  PC0001 Power Control                  Motor  (Device Sheets/control/Motor.SCHSHEET)\n"
                           "    symbol \"Device Sheets/control/Motor.SCHSHEET\": Device Sheets/control/Motor.SCHSHEET\n"
                           "    footprint \"Device Sheets/control/Motor.Harness\": Device Sheets/control/Motor.Harness\n"))
        << run.Out;
    // The category is padded to 30 columns: "Misc" takes 4 and the 26 spaces the rest, with one
    // more space before the path.
    EXPECT_NE(std::string::npos, run.Out.find("Report:\n  Missing Category: Misc" + std::string(26, ' ') +
                                              " Device Sheets/Misc/X.SCHSHEET\n"))
        << run.Out;
    EXPECT_NE(std::string::npos, run.Out.find("  Device Sheets/control/Motor.Harness used 1\n")) << run.Out;
}

TEST_F(VelmoraDesignlibSheets, AnUnknownWorkspaceIsAnError) {
    // Store and library are those of the test above; only the workspace's name differs, so the
    // failure can be laid to it.
    const TProgramRun run = RunProgram("velmora-designlib",
                                       {"report", "--mode", "1", "--store", Store, "--workspace", "Nowhere",
                                        Fixtures + "/Sheets/Sheets.DesignLib"},
                                       Folder);
    EXPECT_EQ(1, run.Exit);
    EXPECT_NE(std::string::npos, run.Err.find("the store has no workspace \"Nowhere\"")) << run.Err;
}

}  // namespace
}  // namespace velmora::test
