/*
 * Checks how the host stores and reads a server's options as INI files in its options folder, and
 * what it does when a file or the folder is not what it should be. The first fixture calls the
 * options manager directly: a writer collects changes and puts them into the file when it is
 * released, and a reader obtained after that sees them. Scopes and temporaries in these tests
 * therefore decide when the file changes. The later tests run the whole host with --options-folder
 * and look at its exit code, its error text and the files it leaves.
 */
#include "host/HostOptions.h"

#include "host/HostLog.h"
#include "host/HostSettings.h"
#include "tests/support/HostRunner.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <set>
#include <string>

namespace {

using velmora::test::TTempFolder;

class HostOptions : public ::testing::Test {
protected:
    // The folder is set before the manager is made, and only named here, not created. Each test
    // gets a fresh folder and manager.
    void SetUp() override {
        HostSettings().OptionsFolder = Folder.File("Options");
        HostLog().Clear();
        Manager = MakeInterfaced<THostOptionsManager>();
    }
    // The caller owns the writer, and its changes stay out of the file until the last reference
    // goes. Used as a temporary, it is released at the end of the statement.
    ComPtr<IOptionsWriter> Writer(const char* server) {
        ComPtr<IOptionsWriter> writer;
        EXPECT_EQ(S_OK, Manager->GetOptionsWriter(WideString(server).c_bstr(), writer.Put()));
        return writer;
    }
    // With no file given, an empty name is passed and the reader uses the server's own options
    // file.
    ComPtr<IOptionsReader> Reader(const char* server, const std::string& file = {}) {
        ComPtr<IOptionsReader> reader;
        EXPECT_EQ(S_OK, Manager->GetOptionsReader(WideString(server).c_bstr(), WideString(file).c_bstr(), reader.Put()));
        return reader;
    }
    // Borrows the string's buffer without copying it. A temporary WideString lives until the end
    // of the full expression, long enough for the call it is passed to, but the result must not be
    // kept beyond that.
    static BSTR B(const WideString& text) { return text.c_bstr(); }

    TTempFolder Folder;
    ComPtr<THostOptionsManager> Manager;
};

TEST_F(HostOptions, WhatAWriterStoresAReaderOfTheSameServerReads) {
    const WideString section("DesignLibraryForm");
    {
        ComPtr<IOptionsWriter> writer = Writer("Velmora");
        EXPECT_EQ(S_OK, writer->WriteOptionString(B(section), B(WideString("PreferredCurrency")), B(WideString("EUR"))));
        EXPECT_EQ(S_OK, writer->WriteOptionInteger(B(section), B(WideString("ProductionQuantity")), 250));
        EXPECT_EQ(S_OK, writer->WriteOptionBoolean(B(section), B(WideString("SupplierQuotes")), 1));
        EXPECT_EQ(S_OK, writer->WriteOptionDouble(B(section), B(WideString("Lifetime")), 2.5));
    }
    // The scope above released the writer, so the file is complete. Keys stand in the order they
    // were written, lines end in CRLF, and the true value passed as 1 is stored as -1.
    EXPECT_EQ("[DesignLibraryForm]\r\nPreferredCurrency=EUR\r\nProductionQuantity=250\r\nSupplierQuotes=-1\r\nLifetime=2.5\r\n",
              TTempFolder::Read(Folder.File("Options/Velmora.ini")));
    // The log gets a line for a value as well, with the server and section named.
    EXPECT_EQ("option Velmora [DesignLibraryForm] PreferredCurrency=\"EUR\"", HostLog().Lines().front());

    ComPtr<IOptionsReader> reader = Reader("Velmora");
    WideString text;
    EXPECT_EQ(S_OK, reader->ReadOptionString(B(section), B(WideString("PreferredCurrency")), B(WideString("USD")), text.Put()));
    EXPECT_EQ(WideString("EUR"), text);
    int32_t value = 0;
    // The key is spelled in lower case to show that lookup ignores case. The default of 1 differs
    // from the stored 250, so a failed lookup would show.
    reader->ReadOptionInteger(B(section), B(WideString("productionquantity")), 1, &value);
    EXPECT_EQ(250, value);
    reader->ReadOptionBoolean(B(section), B(WideString("SupplierQuotes")), 0, &value);
    EXPECT_EQ(-1, value);
    double number = 0;
    reader->ReadOptionDouble(B(section), B(WideString("Lifetime")), 0, &number);
    EXPECT_EQ(2.5, number);
}

TEST_F(HostOptions, OptionsFilesAndTheFoldersMadeForThemAreTheUsersAlone) {
    // Neither of the two folder levels exists yet, so the write has to make both.
    HostSettings().OptionsFolder = Folder.File("Korvex2004/Options");
    // With a mask of 0 the system strips no permission bits, so the modes checked below are those
    // the host asked for. The mask must stay until the writer's scope has ended, since the file is
    // written on release.
    const mode_t mask = ::umask(0);  // the most a umask lets through
    {
        ComPtr<IOptionsWriter> writer = Writer("Velmora");
        EXPECT_EQ(S_OK, writer->WriteOptionString(B(WideString("S")), B(WideString("K")), B(WideString("v"))));
    }
    ::umask(mask);
    auto mode = [](const std::string& path) {
        struct stat st {};
        EXPECT_EQ(0, ::stat(path.c_str(), &st)) << path;
        // Drops the file type and keeps the permission bits together with the setuid, setgid and
        // sticky bits, so a stray special bit would fail the comparison too.
        return unsigned(st.st_mode & 07777);
    };
    EXPECT_EQ(0700u, mode(Folder.File("Korvex2004")));
    EXPECT_EQ(0700u, mode(Folder.File("Korvex2004/Options")));
    EXPECT_EQ(0600u, mode(Folder.File("Korvex2004/Options/Velmora.ini")));
}

TEST_F(HostOptions, MissingKeysAnswerTheirDefaults) {
    // No options file exists here, and getting a reader still succeeds. Each default below differs
    // from the variable's value before the call, so it must have been written by the reader.
    ComPtr<IOptionsReader> reader = Reader("Velmora");
    const WideString section("S"), key("K");
    WideString text;
    reader->ReadOptionString(B(section), B(key), B(WideString("default")), text.Put());
    EXPECT_EQ(WideString("default"), text);
    int32_t value = 0;
    reader->ReadOptionBoolean(B(section), B(key), -1, &value);
    EXPECT_EQ(-1, value);
    reader->ReadOptionInteger(B(section), B(key), 17, &value);
    EXPECT_EQ(17, value);
    double number = 0;
    reader->ReadOptionDouble(B(section), B(key), 1.25, &number);
    EXPECT_EQ(1.25, number);
}

TEST_F(HostOptions, ClearingASectionRemovesItsKeysOnly) {
    {
        // The writer's changes reach the file when it is released.
        ComPtr<IOptionsWriter> writer = Writer("Velmora");
        writer->WriteOptionString(B(WideString("A")), B(WideString("k")), B(WideString("1")));
        writer->WriteOptionString(B(WideString("B")), B(WideString("k")), B(WideString("2")));
        // The clear also drops the value written to A a moment ago by the same writer, and the
        // emptied section leaves no header behind in the file.
        EXPECT_EQ(S_OK, writer->ClearOptionSection(B(WideString("A"))));
    }
    EXPECT_EQ("[B]\r\nk=2\r\n", TTempFolder::Read(Folder.File("Options/Velmora.ini")));
}

TEST_F(HostOptions, AReaderMayReadAnotherFileByName) {
    const std::string file = Folder.File("Velmora.INI");
    TTempFolder::Write(file, "[Tree]\nExpandedNodes=a,b\n");
    int32_t exists = 0;
    EXPECT_EQ(S_OK, Manager->OptionsExist(B(WideString("Velmora")), B(WideString(file)), &exists));
    EXPECT_EQ(1, exists);
    // Without a file name only the server's own options count, and none are stored yet.
    EXPECT_EQ(S_OK, Manager->OptionsExist(B(WideString("Velmora")), nullptr, &exists));
    EXPECT_EQ(0, exists);

    WideString text;
    Reader("Velmora", file)->ReadOptionString(B(WideString("Tree")), B(WideString("ExpandedNodes")), nullptr, text.Put());
    EXPECT_EQ(WideString("a,b"), text);
    // A text file that is no INI file reads as empty.
    TTempFolder::Write(Folder.File("Filters.Txt"), "Name = 'x'\n\n");
    // text still holds "a,b" from the read above, so an empty result shows that it was replaced.
    Reader("Velmora", Folder.File("Filters.Txt"))
        ->ReadOptionString(B(WideString("Filters")), B(WideString("NewFileFormat")), nullptr, text.Put());
    EXPECT_TRUE(text.IsEmpty());
}

TEST_F(HostOptions, OnceTheServerHasStoredOptionsTheyAreReadInsteadOfTheOlderFile) {
    const std::string older = Folder.File("VelmoraRecentFilters.Txt");
    TTempFolder::Write(older, "IsPad\n\n");
    // The temporary writer is released at the end of this statement, so the value is in the
    // server's own file before the next check.
    Writer("Velmora")->WriteOptionString(B(WideString("Recent")), B(WideString("NewFileFormat")), B(WideString("True")));
    int32_t exists = 0;
    EXPECT_EQ(S_OK, Manager->OptionsExist(B(WideString("Velmora")), B(WideString(Folder.File("gone.Txt"))), &exists));
    EXPECT_EQ(1, exists);  // the stored options count, though the older file is gone
    WideString text;
    // The older file is still there and is named in the call, yet the stored value is the one that
    // comes back.
    Reader("Velmora", older)->ReadOptionString(B(WideString("Recent")), B(WideString("NewFileFormat")), nullptr, text.Put());
    EXPECT_EQ(WideString("True"), text);
    // Another server without stored options still reads the file it names.
    TTempFolder::Write(Folder.File("OSTREL.INI"), "[SystemOptions]\nFractionalDigits_mm=4\n");
    int32_t digits = 0;
    // The stored options belong to Velmora alone, so this reader takes 4 from the named file
    // rather than the default 5.
    Reader("Ostrel", Folder.File("OSTREL.INI"))
        ->ReadOptionInteger(B(WideString("SystemOptions")), B(WideString("FractionalDigits_mm")), 5, &digits);
    EXPECT_EQ(4, digits);
}

TEST_F(HostOptions, BadNamesAreRefusedWithoutTouchingAnyFile) {
    ComPtr<IOptionsWriter> writer;
    // The server name becomes part of a file name, so one that would lead out of the options
    // folder is refused, as is an empty one, and the out pointer stays null.
    EXPECT_EQ(E_INVALIDARG, Manager->GetOptionsWriter(B(WideString("../Escape")), writer.Put()));
    EXPECT_EQ(E_INVALIDARG, Manager->GetOptionsWriter(B(WideString("")), writer.Put()));
    EXPECT_FALSE(writer);

    writer = Writer("Velmora");
    // A "]" would end the section header early, and a line break in a value would start a new line
    // in the INI file, so neither could be read back as written.
    EXPECT_EQ(E_FAIL, writer->WriteOptionString(B(WideString("Bad]Section")), B(WideString("k")), B(WideString("v"))));
    EXPECT_EQ(E_FAIL, writer->WriteOptionString(B(WideString("S")), B(WideString("k")), B(WideString("two\nlines"))));
    EXPECT_EQ("", TTempFolder::Read(Folder.File("Options/Velmora.ini")));
}

// A writer's values reach the file together when it is released: the file is replaced once for a
// batch that changes it, and not at all for one that leaves it as it was.
TEST_F(HostOptions, AWritersChangesAreWrittenOnceWhenItIsReleasedAndAnUnchangedFileNotAtAll) {
    const std::string file = Folder.File("Options/Velmora.ini");
    const WideString section("Layout");
    // Names the file's present state by inode and modification time down to the nanosecond, or
    // "none" when there is no file. Either a replacement or a rewrite in place changes the result.
    const auto identity = [&] {
        struct stat st {};
        if (::stat(file.c_str(), &st) != 0) return std::string("none");
        return std::to_string(st.st_ino) + "." + std::to_string(st.st_mtim.tv_sec) + "." +
               std::to_string(st.st_mtim.tv_nsec);
    };
    // Forty widths, and a section after them that the batch leaves as it is.
    const auto widths = [&](IOptionsWriter* writer, int changed) {
        // Column i gets 60 + i, so Column7 holds 67 and Column39 holds 99. A changed index of -1
        // matches no column; 7 puts 999 into Column7 and leaves the others.
        for (int i = 0; i < 40; ++i)
            EXPECT_EQ(S_OK, writer->WriteOptionInteger(B(section), B(WideString("Column" + std::to_string(i))),
                                                       i == changed ? 999 : 60 + i));
        EXPECT_EQ(S_OK, writer->WriteOptionString(B(WideString("Other")), B(WideString("Kept")), B(WideString("yes"))));
    };
    // The order matters: each batch starts from the file the one before it left. The lambdas
    // capture nothing, so they convert to the plain function pointer, and the writing helper is
    // handed to them as an argument.
    const struct {
        const char* Name;
        void (*Batch)(IOptionsWriter* Writer, const std::function<void(IOptionsWriter*, int)>& Widths);
        bool Replaced;   // whether the batch changes the file
        int Column7;     // what Column7 holds after it
    } batches[] = {
        {"FortyNewValues", [](IOptionsWriter* w, const auto& widths) { widths(w, -1); }, true, 67},
        {"TheSameValuesAgain", [](IOptionsWriter* w, const auto& widths) { widths(w, -1); }, false, 67},
        {"TheSectionClearedAndWrittenAgainAsItWas",
         [](IOptionsWriter* w, const auto& widths) {
             // A batch is judged by its end result. Clearing the section and writing the same
             // values again counts as no change, even though Other follows it in the file.
             EXPECT_EQ(S_OK, w->ClearOptionSection(B(WideString("Layout"))));
             widths(w, -1);
         },
         false, 67},
        {"OneValueChangedAmongTheSame", [](IOptionsWriter* w, const auto& widths) { widths(w, 7); }, true, 999},
    };
    for (const auto& batch : batches) {
        SCOPED_TRACE(batch.Name);
        const std::string before = identity();
        {
            ComPtr<IOptionsWriter> writer = Writer("Velmora");
            // Seeded with the state before the batch, so the set keeps its single element as long
            // as the file is untouched; one different state makes it two.
            std::set<std::string> seen{before};
            // Watched after each value: nothing reaches the file while the batch goes on.
            std::function<void(IOptionsWriter*, int)> watched = [&](IOptionsWriter* w, int changed) {
                widths(w, changed);
                seen.insert(identity());
            };
            // The batch receives watched in place of widths, so the file's state is also taken
            // while the writer is still held.
            batch.Batch(writer.Get(), watched);
            EXPECT_EQ(1u, seen.size()) << "the file was replaced before the writer was released";
        }
        // The writer has been released by now, so a change is due here or not at all. For the
        // first batch it is the step from "none" to a real file.
        EXPECT_EQ(batch.Replaced, identity() != before);
        int32_t value = 0;
        EXPECT_EQ(S_OK, Reader("Velmora")->ReadOptionInteger(B(section), B(WideString("Column7")), 0, &value));
        EXPECT_EQ(batch.Column7, value);
        // The last column is the same in all four batches, which shows that the file was stored to
        // its end.
        EXPECT_EQ(S_OK, Reader("Velmora")->ReadOptionInteger(B(section), B(WideString("Column39")), 0, &value));
        EXPECT_EQ(99, value);
    }
}

// An options file that cannot be written fails the write and says why in the log, where the
// terminal shows it as a warning.
TEST_F(HostOptions, AWriteThatFailsIsLoggedWithItsReason) {
    TTempFolder::Write(Folder.File("plain"), "a file, not a folder");
    // The options folder names a regular file, so nothing can be created beneath it and the system
    // answers "Not a directory".
    HostSettings().OptionsFolder = Folder.File("plain");
    const std::string file = Folder.File("plain/Velmora.ini");
    ComPtr<IOptionsWriter> writer = Writer("Velmora");
    HostLog().Clear();
    // The failure has to come back from the write itself, because releasing the writer returns no
    // HRESULT to the caller.
    EXPECT_EQ(E_FAIL, writer->WriteOptionString(B(WideString("S")), B(WideString("K")), B(WideString("v"))));
    // Exactly one line: the failed value is not also logged as if it had been stored.
    ASSERT_EQ(1u, HostLog().Lines().size());
    const std::string line = HostLog().Lines()[0];
    EXPECT_EQ(0u, line.find("options failure: Unable to write to " + file + ": Cannot create file \"" + file)) << line;
    // The last occurrence of the reason must sit exactly its own length before the end, so the
    // line ends with it. The check above fixes the start in the same way.
    EXPECT_EQ(line.size() - std::string(". Not a directory").size(), line.rfind(". Not a directory")) << line;
    EXPECT_EQ("a file, not a folder", TTempFolder::Read(Folder.File("plain")));
}

// The whole host over an options file that is a link: started and stopped, it reads the module's
// options without blocking and writes them at exit. A link to a FIFO or a device is set aside with
// a message and what it points at is left as it was; a link to a regular file is written through.
class HostOptionsFiles : public ::testing::Test {
protected:
    // The folder must exist before the run, since the tests place a link in it.
    void SetUp() override { std::filesystem::create_directories(Options); }
    velmora::test::THostRun Run() { return Runner.Run("start\nstop\n", {"--options-folder", Options}); }
    // Links Velmora.ini to target, runs the host and checks both ends of the link.
    void ExpectTargetKept(const std::string& target, const std::string& what) {
        std::filesystem::create_symlink(target, Ini);
        struct stat before {};
        // lstat looks at the node itself and does not open it, so the check cannot block on a
        // FIFO. Mode, inode and device numbers together show that it was neither replaced nor
        // changed.
        ASSERT_EQ(0, ::lstat(target.c_str(), &before));
        const velmora::test::THostRun run = Run();
        EXPECT_EQ(0, run.ExitCode) << run.Errors;
        struct stat after {};
        ASSERT_EQ(0, ::lstat(target.c_str(), &after));
        EXPECT_EQ(before.st_mode, after.st_mode);
        EXPECT_EQ(before.st_ino, after.st_ino);
        EXPECT_EQ(before.st_rdev, after.st_rdev);
        // Compares the complete error output, so a second warning or a repeated one would fail the
        // test.
        EXPECT_EQ("IniFile: the file '" + Ini + "' is unreadable (\"" + Ini + "\" is a link to " + what +
                      ", not to a file); it was moved to '" + Ini + ".bad' and starts empty.\n",
                  run.Errors);
        // The link itself was renamed, not what it points at: the .bad name still leads to the
        // same target.
        EXPECT_EQ(target, std::filesystem::read_symlink(Ini + ".bad").string());
        struct stat written {};
        // lstat again, since stat would follow a link and hide that one was still there. The host
        // must have left a regular file under the old name.
        ASSERT_EQ(0, ::lstat(Ini.c_str(), &written));
        EXPECT_TRUE(S_ISREG(written.st_mode));
        EXPECT_NE(std::string::npos, TTempFolder::Read(Ini).find("[ActivatedWorkspaces]")) << TTempFolder::Read(Ini);
    }

    // Runner comes first because the initialisers below use it, and members are initialised in the
    // order they are declared.
    velmora::test::THostRunner Runner;
    const std::string Options = Runner.Root().File("Options");
    const std::string Ini = Options + "/Velmora.ini";
};

TEST_F(HostOptionsFiles, ALinkToAFifoIsSetAsideAndTheFifoLeftAlone) {
    const std::string fifo = Runner.Root().File("fifo");
    // Opening a FIFO to read normally waits for a writer, and none ever comes here, so a host that
    // simply opened its options file would hang.
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    ExpectTargetKept(fifo, "a FIFO");
}

TEST_F(HostOptionsFiles, ALinkToADeviceIsSetAsideAndTheDeviceLeftAlone) {
    if (::geteuid() != 0) GTEST_SKIP() << "only root can make a device node in the test's folder";
    // The null device's numbers, in the test's own folder.
    const std::string node = Runner.Root().File("device");
    ASSERT_EQ(0, ::mknod(node.c_str(), S_IFCHR | 0600, ::makedev(1, 3)));
    ExpectTargetKept(node, "a device");
}

TEST_F(HostOptionsFiles, ALinkToARegularFileIsWrittenThrough) {
    const std::string kept = Runner.Root().File("dotfiles/Velmora.ini");
    std::filesystem::create_directories(Runner.Root().File("dotfiles"));
    TTempFolder::Write(kept, "[DesignLibraryForm]\r\nPreferredCurrency=EUR\r\n");
    std::filesystem::create_symlink(kept, Ini);
    const velmora::test::THostRun run = Run();
    EXPECT_EQ(0, run.ExitCode) << run.Errors;
    EXPECT_EQ("", run.Errors);
    // The link is still a link, so the host wrote to the file behind it and did not put a new file
    // in its place.
    EXPECT_TRUE(std::filesystem::is_symlink(Ini));
    const std::string text = TTempFolder::Read(kept);
    EXPECT_NE(std::string::npos, text.find("PreferredCurrency=EUR")) << text;
    // The new section stands beside the option that was there before, so the file was read and
    // extended rather than started afresh.
    EXPECT_NE(std::string::npos, text.find("[ActivatedWorkspaces]")) << text;
}

// An options folder that is no folder (a file, a FIFO, a link that leads nowhere) is bad usage,
// found before the module loads: its options would otherwise fail one by one, or be lost with
// the run ending well. A missing one is made.
TEST(HostOptionsFolder, OneThatIsNoFolderIsBadUsageAndAMissingOneIsMade) {
    velmora::test::THostRunner runner;
    const TTempFolder& root = runner.Root();
    TTempFolder::Write(root.File("plain"), "a file, not a folder");
    ASSERT_EQ(0, ::mkfifo(root.File("fifo").c_str(), 0600));
    std::filesystem::create_directories(root.File("folder"));
    std::filesystem::create_symlink(root.File("folder"), root.File("folder-link"));
    // The target is never made. The end of the test checks that the host did not create it through
    // the link either.
    std::filesystem::create_symlink(root.File("gone/Options"), root.File("nowhere"));
    // The problem names the part of the path at fault, which need not be the folder that was
    // passed: "nowhere/Options" is refused because of "nowhere". A link to a real folder is as
    // good as the folder, and "new/Options" lacks both levels.
    const struct {
        std::string Folder;
        std::string Problem;  // empty: the run goes on
    } cases[] = {
        {root.File("plain"), "\"" + root.File("plain") + "\" is a file, not a folder"},
        {root.File("fifo"), "\"" + root.File("fifo") + "\" is a FIFO, not a folder"},
        {root.File("plain/Options"), "cannot use the folder \"" + root.File("plain/Options") + "\": Not a directory"},
        {root.File("nowhere"), "\"" + root.File("nowhere") + "\" is a link that leads nowhere"},
        {root.File("nowhere/Options"), "\"" + root.File("nowhere") + "\" is a link that leads nowhere"},
        {root.File("folder"), ""},
        {root.File("folder-link"), ""},
        {root.File("new/Options"), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Folder);
        const velmora::test::THostRun run = runner.Run("start\nstop\n", {"--options-folder", c.Folder});
        if (c.Problem.empty()) {
            EXPECT_EQ(0, run.ExitCode) << run.Errors;
            EXPECT_TRUE(run.Has("host unloaded the module")) << run.Text();
            // The options written at exit prove that the folder was usable, and for "new/Options"
            // that it was made.
            EXPECT_NE(std::string::npos, TTempFolder::Read(c.Folder + "/Velmora.ini").find("[ActivatedWorkspaces]"));
            continue;
        }
        EXPECT_EQ(2, run.ExitCode);
        // Position 0 means the output starts with the problem, followed at once by the usage text;
        // the rest of the usage is left open.
        EXPECT_EQ(0u, run.Errors.find("velmora-host: --options-folder: " + c.Problem + "\nusage: velmora-host"))
            << run.Errors;
        // No log output, or a single empty line, shows that the run ended before the script's
        // start line had an effect.
        EXPECT_TRUE(run.Log.empty() || run.Log == std::vector<std::string>{""}) << run.Text();
    }
    // After all the runs, the refused file and FIFO are still what they were, and the dead link's
    // target was not created.
    EXPECT_EQ("a file, not a folder", TTempFolder::Read(root.File("plain")));
    EXPECT_TRUE(std::filesystem::is_fifo(root.File("fifo")));
    EXPECT_FALSE(std::filesystem::exists(root.File("gone")));
}

}  // namespace
