/*
 * Loads design libraries from disk and checks the objects, links and report lines that come out of
 * them. The usual test writes small files into a temporary folder, loads them without a workspace
 * and compares look-ups and Report with what the files said. Each load through the fixture
 * replaces the library before it, so references from an earlier load must not be used afterwards,
 * while error boxes gather until a test clears them. Many tests end at MayProposeRemovals, because
 * a library that was read only in part must not take what it failed to read for something that was
 * removed.
 */
#include "tests/support/BuildPaths.h"
#include "src/import/OldDesignLibrary.h"

#include "platform/rtl/Unicode.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fstream>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace velmora {
namespace {

using test::TTempFolder;
namespace fs = std::filesystem;

// Read in place from the source tree and shared by the tests that use it, so no test may write
// below it.
const std::string Fixtures = velmora::test::SourceDir() + "/tests/fixtures/designlib";
// A library file that names no category: its items and files come from the folders alone.
const std::string NoCategories = "; Items and files only.\n[Library]\n";

// A library written into a temporary folder, loaded without a workspace; its error boxes kept.
class OldDesignLibraryTest : public ::testing::Test {
public:
    // Takes a path relative to the library folder and makes the folders above the file. The text
    // may hold NUL bytes as long as the caller builds the string with an explicit length.
    void Write(const std::string& RelativePath, const std::string& Text) {
        const fs::path path = Folder.Path() / RelativePath;
        fs::create_directories(path.parent_path());
        TTempFolder::Write(path.string(), Text);
    }
    // ShowError is set before the load, since a refused library file is announced while Load runs.
    // The returned reference is good until the next call, which destroys the library it refers to.
    TDesignItemLibrary& Load(const std::string& LibraryFile = "Lib.DesignLib",
                             TLibraryMode Mode = TLibraryMode::DesignLibrary) {
        Library = std::make_unique<TDesignItemLibrary>(nullptr);
        Library->FileName = Folder.File(LibraryFile);
        Library->ShowError = [this](const std::string& message) { Boxes.push_back(message); };
        Library->Load(Mode);
        return *Library;
    }
    // Gives the folders in the container's own order, which the tests rely on when they expect a
    // parent before its subfolders.
    std::vector<std::string> FolderPaths() const {
        std::vector<std::string> paths;
        for (const auto& [path, folder] : Library->DocumentFolders) paths.push_back(path);
        return paths;
    }
    // Keeps the lines in report order, so a comparison with a list checks the order in which the
    // load found things as well as their wording.
    std::vector<std::string> ReportLinesStarting(const std::string& Start) const {
        std::vector<std::string> lines;
        for (const std::string& line : Library->Report)
            if (line.starts_with(Start)) lines.push_back(line);
        return lines;
    }

    // Declared first and so destroyed last: the library loaded from the folder is gone before the
    // folder is.
    TTempFolder Folder;
    std::unique_ptr<TDesignItemLibrary> Library;
    std::vector<std::string> Boxes;
};

// Uses a library of its own instead of the fixture's, because its files come from the source tree.
// An error box here is a failure outright, whatever its text.
TEST_F(OldDesignLibraryTest, TheFixtureReadsItsCategoriesKindsAndItems) {
    TDesignItemLibrary library(nullptr);
    library.FileName = Fixtures + "/Parts/Parts.DesignLib";
    library.ShowError = [](const std::string& message) { ADD_FAILURE() << message; };
    library.Load(TLibraryMode::DesignLibrary);

    // Category 2 is missing, so Category3 is never read.
    ASSERT_EQ(1u, library.ItemTypes.Count());
    // Look-ups ignore case, here for a category and further down for items, kinds and suppliers.
    TItemType* resistors = library.FindItemType("resistors");
    ASSERT_TRUE(resistors);
    EXPECT_EQ("RES", resistors->Prefix);
    ASSERT_EQ(2u, resistors->ParameterKinds.size());
    EXPECT_EQ("Tolerance", resistors->ParameterKinds[0]->ParameterName);
    EXPECT_EQ("1%,5%", resistors->ParameterKinds[0]->ElementsText());
    EXPECT_EQ("Power", resistors->ParameterKinds[1]->ParameterName);
    // The library's count above covers top-level categories alone, yet FindItemType also reaches a
    // child such as CHIP. Both look-ups must give the same object, with its Parent set.
    EXPECT_EQ(resistors->FindByName("CHIP"), library.FindItemType("chip"));
    EXPECT_EQ(resistors, library.FindItemType("chip")->Parent);
    EXPECT_FALSE(library.FindItemType("Capacitors"));
    // The status is treated as no parameter kind at all, so it is found neither by its name nor by
    // its value type.
    EXPECT_FALSE(library.FindParameterKindByName("status"));
    EXPECT_FALSE(library.FindParameterKindByType("StatusType"));

    TDItem* item = library.FindDItem("res0001");
    ASSERT_TRUE(item);
    EXPECT_EQ("SOT23.5", item->Footprint);  // index 7 replaces index 0
    ASSERT_TRUE(item->FootprintFile);
    EXPECT_EQ("SOT23_5.FPLIB", item->FootprintFile->FileName());
    ASSERT_TRUE(item->SymbolFile);
    EXPECT_EQ("RES.SYMLIB", item->SymbolFile->FileName());
    ASSERT_EQ(2u, item->Parameters.size());  // index 3 is the status
    EXPECT_EQ("Power=0.1W|Tolerance=5%", item->ParametersText());
    EXPECT_EQ("Power", item->Parameters[0]->Name);
    EXPECT_EQ("W", item->ParameterByName("power")->Unit);
    EXPECT_GT(item->FileDate, 0);

    TMItem* mitem = library.FindMItem("mi-1");
    ASSERT_TRUE(mitem);
    // The link between the two items runs both ways: each side must lead to the very same object,
    // not to an equal one.
    EXPECT_EQ(item, mitem->DItem());
    EXPECT_EQ(mitem, item->MItem(0));
    EXPECT_EQ("Texas Instruments", mitem->Manufacturer);
    ASSERT_EQ(2u, mitem->SupportingDocuments.size());
    // The entry names a folder "sub" while the file lies in A/B: a datasheet is matched by its
    // file name alone and the folder part of the entry has no say.
    EXPECT_EQ("sub\\ds1.pdf", mitem->SupportingDocuments[0].Entry);
    ASSERT_TRUE(mitem->Document(0));
    EXPECT_EQ(Fixtures + "/Parts/Datasheets/A/B/ds1.pdf", mitem->Document(0)->Path);
    // An entry without text keeps its place in the list and has no file, so the positions of the
    // others do not shift.
    EXPECT_EQ("", mitem->SupportingDocuments[1].Entry);
    EXPECT_FALSE(mitem->Document(1));
    ASSERT_EQ(mitem->Supplier, library.FindSupplier("texas instruments"));
    EXPECT_EQ("Texas Instruments (Not in Store)", mitem->Supplier->Description());

    // The category or manufacturer name is padded with spaces before the next field, so the run of
    // blanks is part of what is compared.
    EXPECT_EQ("RES0001 Resistors                      10k Chip resistor 10k", item->Description());
    EXPECT_EQ("MI-1 Texas Instruments              TI-100 (DItem=RES0001 10k)", mitem->Description());
    // FindFile searches across the kinds of file and returns the object that the kind's own
    // look-up has.
    EXPECT_EQ(library.FindDocumentFile("DS1.PDF"), library.FindFile("ds1.pdf"));
    EXPECT_EQ(library.FindFplibFile("r0603.fplib"), library.FindFile("R0603.FPLIB"));
}

// Keys are compared without regard to case, so "r1" repeats "R1". Of two files with one id the one
// kept is A, which is read before B.
TEST_F(OldDesignLibraryTest, DuplicateKeysKeepTheFirstAndAreReported) {
    Write("Lib.DesignLib",
          "[Category1]\nName=Resistors\nItemType1=Chip\nItemType2=Chip\n"
          "[Category2]\nName=RESISTORS\nItemType1=Dropped\n");
    Write("DesignItems/A.DsnItm", "[Identification]\nDesignItemId=R1\nComment=first\n");
    Write("DesignItems/B.DsnItm", "[Identification]\nDesignItemId=r1\nComment=second\n");
    Write("ManufacturedItems/A.MfcItm", "[Identification]\nManufacturedItemId=M1\n");
    Write("ManufacturedItems/B.MfcItm", "[Identification]\nManufacturedItemId=m1\n");
    TDesignItemLibrary& library = Load();

    ASSERT_EQ(1u, library.ItemTypes.Count());
    // A second item type of one name would share the first one's workspace category: left out.
    EXPECT_EQ(1u, library.FindItemType("Resistors")->Children.size());
    // A repeated category loses its whole section, so the item type listed in it does not turn up
    // under the first category either.
    EXPECT_FALSE(library.FindItemType("Dropped"));
    EXPECT_EQ("first", library.FindDItem("R1")->Comment);
    EXPECT_EQ(Folder.File("ManufacturedItems/A.MfcItm"), library.FindMItem("M1")->FileName);
    // RESISTORS is reported before Chip although Chip's repeat stands in the earlier section: the
    // categories' own names are taken first and their item types after them.
    EXPECT_EQ((std::vector<std::string>{"Duplicate Category: RESISTORS", "Duplicate Category: Chip (ItemType of Resistors)"}),
              ReportLinesStarting("Duplicate Category"));
    EXPECT_EQ((std::vector<std::string>{"Duplicate DesignItemId: " + Folder.File("DesignItems/B.DsnItm") +
                                        " And : " + Folder.File("DesignItems/A.DsnItm")}),
              ReportLinesStarting("Duplicate DesignItemId"));
    EXPECT_EQ((std::vector<std::string>{"Duplicate ManufacturedItemId: " + Folder.File("ManufacturedItems/B.MfcItm") +
                                        " And : " + Folder.File("ManufacturedItems/A.MfcItm")}),
              ReportLinesStarting("Duplicate ManufacturedItemId"));
}

// Numbered entries in the library file are read up to the first gap. Element3 is missing, so
// Element4 is skipped; Parameter3 is missing, so Parameter4 is; Type6 is missing, so all of Type7
// is. An item file is read differently, as the next test shows.
TEST_F(OldDesignLibraryTest, TypesShareKindsByValueTypeAndCategoriesTakeThemByName) {
    Write("Lib.DesignLib",
          "[Category1]\nName=Caps\n"
          "[Type1]\nKind=Enumerated\nName=Volt\nElement1=6V\nElement2=10V\nElement4=skipped\n"
          "[Type2]\nKind=Value\nName=Voltage\nValueType=Volt\n"
          "[Type3]\nKind=Value\nName=Rating\nValueType=VOLT\n"
          "[Type4]\nKind=Value\nName=Tempco\nValueType=Unknown\n"
          "[Type5]\nKind=ITEMTYPE\nName=caps\nKorvexItemPrefix=CAP\nParameter0=Rating\nParameter1=Status\n"
          "Parameter2=Extra\nParameter4=NotRead\n"
          "[Type7]\nKind=Value\nName=NotRead\n");
    TDesignItemLibrary& library = Load();
    TParameterKind* volt = library.FindParameterKindByType("volt");
    ASSERT_TRUE(volt);
    // Type1 makes the kind, Type2 finds it by its value type Volt and names it Voltage, and Type3
    // finds it again as VOLT and names it Rating. One object is left, which is why "Voltage" is
    // not found below.
    EXPECT_EQ("Rating", volt->ParameterName);  // the last name of the shared kind wins
    EXPECT_EQ("6V,10V", volt->ElementsText());
    EXPECT_FALSE(library.FindParameterKindByName("Voltage"));
    // A value type that no section defined gives the section a kind of its own instead of being
    // dropped.
    ASSERT_TRUE(library.FindParameterKindByName("Tempco"));
    ASSERT_TRUE(library.FindParameterKindByName("Caps"));  // the item-type section gives a kind too
    TItemType* caps = library.FindItemType("Caps");
    EXPECT_EQ("CAP", caps->Prefix);
    // Three parameters are in reach and two are kept: Status is left out without ending the run,
    // so index 2 is still read. "Extra" has no section of its own and gets a new kind under that
    // name.
    ASSERT_EQ(2u, caps->ParameterKinds.size());
    EXPECT_EQ(volt, caps->ParameterKinds[0]);
    EXPECT_EQ("Extra", caps->ParameterKinds[1]->ParameterName);
    EXPECT_FALSE(library.FindParameterKindByName("NotRead"));
}

// Item files may have gaps: parameters 5, 6 and 99 are all looked at although 0 to 4 are absent.
// Stopping at the first gap, as the library file does, would leave this item without parameters,
// models or manufactured items.
TEST_F(OldDesignLibraryTest, ItemFilesReadEveryIndexAndSkipStatus) {
    std::string parameters = "[Parameters]\nParameter5Type=Volt\nParameter5Name=V\nParameter5Value=5\n"
                             "Parameter6Type=STATUS\nParameter6Name=S\nParameter99Type=Last\nParameter99Name=L\n";
    Write("Lib.DesignLib", NoCategories);
    Write("designitems/r1.dsnitm",
          "[Identification]\nDesignItemId=R1\n[Models]\nModelType3=fplib\nModelName3=A\nModelType4=FPLIB\n"
          "ModelName4=\nModelType9=SIM\nModelName9=B\n[ManufacturedItems]\nManufacturedItem2=X\nManufacturedItem9=Y\n" +
              parameters);
    TDesignItemLibrary& library = Load();
    TDItem* item = library.FindDItem("R1");
    ASSERT_TRUE(item);
    // Index 4 is a footprint too but its name is empty, so it does not replace A; index 9 has a
    // name but is of type SIM.
    EXPECT_EQ("A", item->Footprint);
    ASSERT_EQ(2u, item->ManufacturedItems.size());
    // A link to an item the library lacks stays in the list with its id, and is reported as
    // missing below.
    EXPECT_EQ("Y", item->ManufacturedItems[1].Id);
    ASSERT_EQ(2u, item->Parameters.size());
    EXPECT_EQ("V", item->Parameters[0]->Name);
    EXPECT_EQ("L", item->Parameters[1]->Name);
    EXPECT_EQ((std::vector<std::string>{"Missing M-Item: X From D-Item: R1 ", "Missing M-Item: Y From D-Item: R1 "}),
              ReportLinesStarting("Missing M-Item"));
    EXPECT_EQ((std::vector<std::string>{"Missing FPLIB: " + PadTo30("A") + " D-Item: R1 "}),
              ReportLinesStarting("Missing FPLIB"));
}

// The tree's top folder is found in any case, but the name left out is ".svn" exactly. A folder
// ".SVN" is therefore an ordinary one, and ".svn" is skipped at each depth, not just at the top.
TEST_F(OldDesignLibraryTest, DocumentFoldersComeOutermostFirstAndOnlyTheExactSvnIsSkipped) {
    Write("Lib.DesignLib", NoCategories);
    Write("DATASHEETS/Vendor/Family/a.pdf", "a");
    Write("DATASHEETS/.svn/hidden.pdf", "h");
    Write("DATASHEETS/.SVN/shown.pdf", "s");
    Write("DATASHEETS/Vendor/.svn/deeper.pdf", "d");
    TDesignItemLibrary& library = Load();
    // Paths are relative to the library folder and joined with backslashes. Each folder stands
    // after the one that holds it, so a reader going through the list meets a parent before its
    // children.
    EXPECT_EQ((std::vector<std::string>{"DATASHEETS", "DATASHEETS\\.SVN", "DATASHEETS\\Vendor",
                                        "DATASHEETS\\Vendor\\Family"}),
              FolderPaths());
    EXPECT_TRUE(library.FindDocumentFile("shown.pdf"));
    EXPECT_FALSE(library.FindDocumentFile("hidden.pdf"));
    EXPECT_FALSE(library.FindDocumentFile("deeper.pdf"));
}

TEST_F(OldDesignLibraryTest, DuplicateFileNamesAreReportedPerKind) {
    Write("Lib.DesignLib", NoCategories);
    Write("Datasheets/a/x.pdf", "1");
    Write("Datasheets/b/X.PDF", "2");
    TDesignItemLibrary& library = Load();
    EXPECT_EQ(Folder.File("Datasheets/a/x.pdf"), library.FindDocumentFile("x.pdf")->Path);
    // A repeat takes two lines, the dropped file and then the one kept. Just these two are
    // compared, because lines about unused files may come after them.
    EXPECT_EQ((std::vector<std::string>{"Duplicate Document Filename: " + Folder.File("Datasheets/b/X.PDF"),
                                        "                        And: " + Folder.File("Datasheets/a/x.pdf")}),
              std::vector<std::string>(library.Report.begin(), library.Report.begin() + 2));
}

TEST_F(OldDesignLibraryTest, LinksUpTheTreeAndLinkedFilesAreNotFollowed) {
    Write("Lib.DesignLib", NoCategories);
    Write("Datasheets/a/real.pdf", "r");
    Write("outside/secret.pdf", "s");
    // The target is relative to the folder the link lies in, so "up" leads back to Datasheets.
    // Followed, it would make the scan go round in a circle.
    ASSERT_EQ(0, ::symlink("..", Folder.File("Datasheets/a/up").c_str()));
    // The target lies in the temporary folder but not under Datasheets, so its file could only be
    // found through the link.
    ASSERT_EQ(0, ::symlink(Folder.File("outside").c_str(), Folder.File("Datasheets/away").c_str()));
    ASSERT_EQ(0, ::symlink(Folder.File("outside/secret.pdf").c_str(), Folder.File("Datasheets/link.pdf").c_str()));
    TDesignItemLibrary& library = Load();
    EXPECT_TRUE(library.FindDocumentFile("real.pdf"));
    EXPECT_FALSE(library.FindDocumentFile("secret.pdf"));
    EXPECT_FALSE(library.FindDocumentFile("link.pdf"));
    // A linked folder gives no document folder either, so neither "up" nor "away" is in the list.
    EXPECT_EQ((std::vector<std::string>{"Datasheets", "Datasheets\\a"}), FolderPaths());
}

// What the scan does not follow stands for records it cannot name: a link to an item file on
// shared storage is still that item. Each such entry is reported with its path and what it is,
// and counted as unread, so the library proposes no removal; one the scan would not have read
// had it been a file (another extension, in a folder not scanned below) counts for nothing.
struct TNotFollowedCase {
    const char* What;
    const char* Entry;   // relative to the library folder
    const char* Kind;    // "link", "folder link", "fifo", "socket", "device"
    // Decides which folders are scanned, so the same kind of entry can count in one mode and be
    // passed over in the other.
    TLibraryMode Mode;
    const char* Why;     // empty: not reported, not counted
};

TEST_F(OldDesignLibraryTest, EntriesNotFollowedAreReportedAndCountedAsUnread) {
    const TNotFollowedCase cases[] = {
        {"a linked item file", "DesignItems/RES0009.DsnItm", "link", TLibraryMode::DesignLibrary,
         "a symbolic link, not followed"},
        {"the item folder a link", "DesignItems", "folder link", TLibraryMode::DesignLibrary,
         "a symbolic link, not followed"},
        {"the item folder a link in other case", "designitems", "folder link", TLibraryMode::DesignLibrary,
         "a symbolic link, not followed"},
        {"a FIFO item file", "ManufacturedItems/m.MfcItm", "fifo", TLibraryMode::DesignLibrary, "a FIFO, not a file"},
        {"a linked datasheet folder", "Datasheets/A/more", "folder link", TLibraryMode::DesignLibrary,
         "a symbolic link, not followed"},
        {"a socket among datasheets", "Datasheets/s.pdf", "socket", TLibraryMode::DesignLibrary, "a socket, not a file"},
        {"a device among footprints", "PCB Footprints/d.FPLIB", "device", TLibraryMode::DesignLibrary,
         "a device, not a file"},
        {"a linked harness", "Device Sheets/Control/Motor.Harness", "link", TLibraryMode::DeviceSheets,
         "a symbolic link, not followed"},
        {"the sheets folder a link", "Device Sheets", "folder link", TLibraryMode::DeviceSheets,
         "a symbolic link, not followed"},
        {"a link of another extension", "DesignItems/readme.txt", "link", TLibraryMode::DesignLibrary, ""},
        {"a link to a folder where no folder is scanned", "DesignItems/old", "folder link", TLibraryMode::DesignLibrary,
         ""},
        {"a link named as the folder the scan leaves out", "Device Sheets/.svn", "folder link",
         TLibraryMode::DeviceSheets, ""},
    };
    for (const TNotFollowedCase& c : cases) {
        SCOPED_TRACE(c.What);
        // Each case starts from an empty folder, or the link or device of the case before would be
        // counted again. Links are removed as links, without touching what they point to.
        fs::remove_all(Folder.Path());
        fs::create_directories(Folder.Path());
        Boxes.clear();
        Write("Lib.DesignLib", "[Category1]\nName=Resistors\n");
        Write("DesignItems/RES0001.DsnItm", "[Identification]\nDesignItemId=RES0001\n");
        Write("Datasheets/A/a.pdf", "a");
        Write("Device Sheets/Control/Pump.SCHSHEET", "p");
        // What the links point to, beside the library (the library is the folder's .DesignLib).
        Write("shared/items/RES0009.DsnItm", "[Identification]\nDesignItemId=RES0009\n");
        // The full path is also what the report line must show, so it is kept for the comparison
        // at the end of the loop.
        const std::string entry = Folder.File(c.Entry);
        fs::create_directories(fs::path(entry).parent_path());
        const std::string kind = c.Kind;
        // An entry that exists already, such as DesignItems, is moved away with its contents. The
        // lower-case "designitems" does not exist where file names are case-sensitive, so it gets
        // an empty target and stands beside the real folder.
        if (kind == "folder link") {
            // The folder's own contents move beside the library, and the link points there.
            if (fs::exists(entry)) fs::rename(entry, Folder.File("shared/moved"));
            else fs::create_directories(Folder.File("shared/moved"));
            ASSERT_EQ(0, ::symlink(Folder.File("shared/moved").c_str(), entry.c_str()));
        } else if (kind == "link") {
            // The target is a readable item file whatever the entry is called, so a scan that
            // followed the link could bring in RES0009.
            ASSERT_EQ(0, ::symlink(Folder.File("shared/items/RES0009.DsnItm").c_str(), entry.c_str()));
        } else if (kind == "fifo") {
            // Opening a FIFO for reading normally waits for a writer, so the scan has to tell its
            // type without opening it, or the load would hang here.
            ASSERT_EQ(0, ::mkfifo(entry.c_str(), 0600));
        } else if (kind == "socket") {
            // Binding a Unix socket to a path makes the entry in the folder; nothing needs to
            // listen on it.
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address holds the path in a small fixed array and the copy below includes the
            // ending NUL, so a path exactly as long as the array is too long already. A long
            // temporary folder can cause this, hence a case left out and not a failure.
            if (entry.size() >= sizeof address.sun_path) {
                std::printf("%s: the path is too long for a socket, case left out\n", c.What);
                continue;
            }
            std::memcpy(address.sun_path, entry.c_str(), entry.size() + 1);
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            ASSERT_GE(fd, 0);
            // The result is checked only after the descriptor is closed, so a failed bind does not
            // leak it. The socket's entry stays in the folder after the close.
            const int bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            ::close(fd);
            ASSERT_EQ(0, bound);
        } else if (kind == "device") {
            // Making a device node needs a privilege that an ordinary user lacks, so the case runs
            // for root alone.
            if (::geteuid() != 0) {
                std::printf("%s: not root, no device node can be made, case left out\n", c.What);
                continue;
            }
            ASSERT_EQ(0, ::mknod(entry.c_str(), S_IFCHR | 0600, makedev(1, 3)));
        }
        TDesignItemLibrary& library = Load("Lib.DesignLib", c.Mode);
        EXPECT_TRUE(Boxes.empty()) << ::testing::PrintToString(Boxes);
        // Nothing reached through the entry was read.
        EXPECT_FALSE(library.FindDItem("RES0009"));
        const std::string why = c.Why;
        if (why.empty()) {
            // An entry that the scan would have passed over as a file must not hold back removals
            // either, so all three signs of an unread entry have to be absent.
            EXPECT_EQ(std::vector<std::string>(), ReportLinesStarting("Not Read: "));
            EXPECT_EQ(0, library.UnreadCount);
            EXPECT_TRUE(library.MayProposeRemovals()) << ::testing::PrintToString(library.Report);
            continue;
        }
        EXPECT_EQ((std::vector<std::string>{"Not Read: " + entry + " (" + why + ")"}), ReportLinesStarting("Not Read: "));
        EXPECT_EQ(1, library.UnreadCount);
        // The call itself adds the closing line to the report, so it must come before the check of
        // the last line below.
        EXPECT_FALSE(library.MayProposeRemovals());
        EXPECT_EQ("No Removals Proposed: 1 file or folder of the library could not be read", library.Report.back());
    }
}

// The library file can be read by name while its folder cannot be listed: every item would
// then be missing, and each proposed for removal.
TEST_F(OldDesignLibraryTest, ALibraryFolderThatCannotBeListedCountsAsUnread) {
    if (::geteuid() == 0) GTEST_SKIP() << "root lists a folder without the read right";
    Write("Lib.DesignLib", "[Category1]\nName=Resistors\n");
    Write("DesignItems/r.DsnItm", "[Identification]\nDesignItemId=R1\n");
    // Write and search rights without read: Lib.DesignLib opens by its name, but asking for the
    // folder's entries fails. The rights are given back right after the load, before any check, so
    // that the folder can be cleaned up.
    ASSERT_EQ(0, ::chmod(Folder.Path().c_str(), 0300));
    TDesignItemLibrary& library = Load();
    ::chmod(Folder.Path().c_str(), 0700);
    // The category shows that the library file itself was read, so the refusal to propose removals
    // comes from the folder alone.
    EXPECT_EQ(1u, library.ItemTypes.Count());
    EXPECT_EQ((std::vector<std::string>{"Unreadable Folder: " + Folder.Path().string() + " (Permission denied)"}),
              ReportLinesStarting("Unreadable Folder: "));
    EXPECT_EQ(1, library.UnreadCount);
    EXPECT_FALSE(library.MayProposeRemovals());
}

TEST_F(OldDesignLibraryTest, DeepFoldersAreScannedWhole) {
    Write("Lib.DesignLib", NoCategories);
    std::string deep = "Datasheets";
    // Twelve folders of 30 letters, "aaa..." to "lll...", add 12 times 31 characters to the 10 of
    // "Datasheets": 382 before the temporary folder's own path is counted.
    for (int i = 0; i < 12; ++i) deep += "/" + std::string(30, char('a' + i));
    Write(deep + "/deep.pdf", "d");
    TDesignItemLibrary& library = Load();
    // Makes sure that the test still tests something: the path has to be longer than 255
    // characters.
    ASSERT_GT(Folder.File(deep).size(), 255u);
    ASSERT_TRUE(library.FindDocumentFile("deep.pdf"));
    EXPECT_EQ(Folder.File(deep + "/deep.pdf"), library.FindDocumentFile("deep.pdf")->Path);
    // The twelve nested folders and Datasheets itself.
    EXPECT_EQ(13u, library.DocumentFolders.Count());
}

// An entry is cut down to a bare file name before the look-up: the part from "#" on goes, then the
// folders before the last slash or backslash. "other/SPEC.pdf#page=3" and "..\..\spec.pdf" both
// end as spec.pdf in any case.
TEST_F(OldDesignLibraryTest, SupportingDocumentsLinkByFileNameWhereverTheyLie) {
    Write("Lib.DesignLib", NoCategories);
    Write("Datasheets/x/y/spec.pdf", "s");
    Write("ManufacturedItems/m.MfcItm",
          "[Identification]\nManufacturedItemId=M\n[SupportingDocuments]\nSupportingDocument0=other/SPEC.pdf#page=3\n"
          "SupportingDocument1=#only\nSupportingDocument2=..\\..\\spec.pdf\nSupportingDocument3=gone.pdf\n");
    TDesignItemLibrary& library = Load();
    TMItem* item = library.FindMItem("M");
    ASSERT_EQ(4u, item->SupportingDocuments.size());
    EXPECT_TRUE(item->Document(0));
    // Nothing is left of "#only" once its fragment is cut, so it links to no file and is reported
    // below with thirty blanks for a name.
    EXPECT_FALSE(item->Document(1));
    EXPECT_EQ(item->Document(0), item->Document(2));
    // Uses are counted per entry and not per item: entries 0 and 2 of the same item make two.
    EXPECT_EQ(2, library.FindDocumentFile("spec.pdf")->UseCount);
    EXPECT_EQ((std::vector<std::string>{"Missing Document: " + std::string(30, ' ') + " M-Item: M",
                                        "Missing Document: " + PadTo30("gone.pdf") + " M-Item: M"}),
              ReportLinesStarting("Missing Document"));
}

// The report is read in a fixed-pitch list: names with accented letters take as many columns as
// their characters, so what follows a padded name starts in the same column on every line.
TEST_F(OldDesignLibraryTest, ReportColumnsLineUpWithAccentedNames) {
    Write("Lib.DesignLib", NoCategories);
    Write("ManufacturedItems/m.MfcItm",
          "[Identification]\nManufacturedItemId=M\n[SupportingDocuments]\n"
          "SupportingDocument0=Fiche_R\xC3\xA9sum\xC3\xA9.pdf\nSupportingDocument1=Fiche_Resume.pdf\n");
    Load();
    const std::vector<std::string> lines = ReportLinesStarting("Missing Document: ");
    ASSERT_EQ(2u, lines.size());
    std::vector<size_t> columns;
    for (const std::string& line : lines) {
        const size_t at = line.find(" M-Item: M");
        ASSERT_NE(std::string::npos, at) << line;
        size_t characters = 0;
        // DecodeUtf8 moves pos past one whole character, so the loop counts characters where
        // line.find counted bytes.
        for (size_t pos = 0; pos < at; ++characters) rtl::DecodeUtf8(line, pos);
        columns.push_back(characters);
    }
    EXPECT_EQ(columns[0], columns[1]);
    // The heading takes 18 columns and the padded name 30, so what follows starts after 48.
    EXPECT_EQ(std::string("Missing Document: ").size() + 30, columns[0]);
    // The accented name has 16 characters in 18 bytes. Padding by characters adds 14 blanks;
    // padding by bytes would add 12 and pull the rest of the line two columns to the left.
    EXPECT_EQ("Missing Document: Fiche_R\xC3\xA9sum\xC3\xA9.pdf" + std::string(14, ' ') + " M-Item: M", lines[0]);
}

// With no Datasheets folder at all, the entries are still checked one by one, including index 5
// after its gap.
TEST_F(OldDesignLibraryTest, WithoutDatasheetsEveryDocumentIsMissing) {
    Write("Lib.DesignLib", NoCategories);
    Write("ManufacturedItems/m.MfcItm",
          "[Identification]\nManufacturedItemId=M\n[SupportingDocuments]\nSupportingDocument0=a.pdf\n"
          "SupportingDocument5=b.pdf\n");
    Load();
    EXPECT_EQ(2u, ReportLinesStarting("Missing Document: ").size());
}

// Nothing refers to these files as there are no items, so each of them is unused.
TEST_F(OldDesignLibraryTest, UnusedFilesAreReportedByKindInKeyOrder) {
    Write("Lib.DesignLib", NoCategories);
    Write("Schematic Symbols/B.SYMLIB", "b");
    Write("Schematic Symbols/a.symlib", "a");
    Write("PCB Footprints/F.FPLIB", "f");
    Write("Datasheets/d.pdf", "d");
    Load();
    // The kinds come one after the other, and within a kind the keys ignore case: a.symlib stands
    // before B.SYMLIB, though a plain byte comparison would put the capital first.
    EXPECT_EQ((std::vector<std::string>{"Unused Document : " + Folder.File("Datasheets/d.pdf"),
                                        "Unused FPLIB Model : " + Folder.File("PCB Footprints/F.FPLIB"),
                                        "Unused SYMLIB Model : " + Folder.File("Schematic Symbols/a.symlib"),
                                        "Unused SYMLIB Model : " + Folder.File("Schematic Symbols/B.SYMLIB")}),
              ReportLinesStarting("Unused"));
}

// One library file that has to be refused, and the words that must follow its name in the error
// box.
struct TUnreadableCase {
    const char* What;
    std::string Bytes;  // the library file's contents; empty with Folder for a folder
    bool Folder;
    const char* Why;    // what the error box says of the file
};

// Each is refused as a whole with one error box, and nothing beside it is read: an empty library
// would otherwise be compared and propose removing the workspace's records.
TEST_F(OldDesignLibraryTest, ALibraryFileThatCannotBeReadLoadsNothingAndSaysWhy) {
    Write("DesignItems/r.DsnItm", "[Identification]\nDesignItemId=R1\n");
    Write("Datasheets/d.pdf", "d");
    // Strings with NUL bytes are given their length, since a plain literal would end at the first
    // NUL. The UTF-32 little-endian mark begins with the same two bytes as the UTF-16 one, so the
    // longer mark has to be recognised first or the file would be called UTF-16.
    const TUnreadableCase cases[] = {
        {"a folder", "", true, "is not a file"},
        {"empty", "", false, "holds no section"},
        {"comments alone", "; nothing\r\n\r\n", false, "holds no section"},
        {"not INI text", "Name,Kind\nResistors,Category\n", false, "holds no section"},
        {"UTF-16 little-endian", std::string("\xFF\xFE[\0C\0]\0", 8), false, "is UTF-16 text"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0[\0C\0]", 8), false, "is UTF-16 text"},
        {"UTF-32 little-endian", std::string("\xFF\xFE\0\0[\0\0\0", 8), false, "is UTF-32 text"},
        {"UTF-32 big-endian", std::string("\0\0\xFE\xFF\0\0\0[", 8), false, "is UTF-32 text"},
        {"a NUL byte", std::string("[Category1]\nName=A\0B\n", 21), false, "is not text"},
    };
    for (const TUnreadableCase& c : cases) {
        SCOPED_TRACE(c.What);
        // The case's place in the array gives each file its own name, Case0 to Case8, so no case
        // finds the file or folder of another.
        const std::string file = std::string("Case") + std::to_string(&c - cases) + ".DesignLib";
        if (c.Folder)
            fs::create_directory(Folder.File(file));
        else
            Write(file, c.Bytes);
        Boxes.clear();
        TDesignItemLibrary& library = Load(file);
        ASSERT_EQ(1u, Boxes.size());
        // Only the start of the box is compared, because some reasons go on, as with the text that
        // UTF-16 files get after "is UTF-16 text".
        EXPECT_EQ(0u, Boxes[0].find("The design library cannot be read: \"" + Folder.File(file) + "\" " + c.Why))
            << Boxes[0];
        // LoadError is the box's text without its heading, so a caller that shows no boxes can
        // still say what went wrong.
        EXPECT_EQ(Boxes[0], "The design library cannot be read: " + library.LoadError);
        EXPECT_EQ(0u, library.ItemTypes.Count());
        EXPECT_EQ(0u, library.DItems.Count());
        EXPECT_EQ(0u, library.DocumentFiles.Count());
        EXPECT_FALSE(library.MayProposeRemovals());
        // The whole report is this one line, so the item and the datasheet written above were not
        // even looked at. The line comes from the MayProposeRemovals call just before.
        EXPECT_EQ((std::vector<std::string>{"No Removals Proposed: the library file could not be read"}), library.Report);
    }
}

// The file starts with a valid category, so its size is the one reason to refuse it. No category
// may come from those first bytes.
TEST_F(OldDesignLibraryTest, ALibraryFileLargerThanAnyLibraryIsRefusedUnread) {
    // Sparse: the size is there without the bytes.
    {
        std::ofstream big(Folder.File("Big.DesignLib"));
        big << "[Category1]\nName=A\n";
    }
    // 70 shifted by 20 bits is 73400320 bytes, above the limit of 64 MiB, which is 67108864. The
    // stream was closed at the end of its block, so its text is on disk before the size is
    // changed.
    fs::resize_file(Folder.File("Big.DesignLib"), 70u << 20);
    TDesignItemLibrary& library = Load("Big.DesignLib");
    ASSERT_EQ(1u, Boxes.size());
    EXPECT_NE(std::string::npos, Boxes[0].find("is too large (73400320 bytes; at most 64 MiB)")) << Boxes[0];
    EXPECT_EQ(0u, library.ItemTypes.Count());
}

// The file has a section and so reads without an error box, yet it holds nothing to compare with.
// Taken at its word, it would make each workspace record look removed.
TEST_F(OldDesignLibraryTest, ALibraryWithoutCategoriesOrItemsProposesNoRemovals) {
    Write("Lib.DesignLib", NoCategories);
    TDesignItemLibrary& library = Load();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_TRUE(library.Report.empty());
    EXPECT_FALSE(library.MayProposeRemovals());
    // The refusal is the same on a second call, but its line is not added again, so callers may
    // ask as often as they need.
    EXPECT_FALSE(library.MayProposeRemovals());  // said once
    EXPECT_EQ((std::vector<std::string>{"No Removals Proposed: the library holds no category and no item"}),
              library.Report);

    Write("DesignItems/r.DsnItm", "[Identification]\nDesignItemId=R1\n");
    // One item is enough even without a category. The library loaded first no longer exists after
    // this load.
    EXPECT_TRUE(Load().MayProposeRemovals());
}

// An item file the load cannot read stands for a workspace item it cannot name: it is reported,
// becomes no item, and the library proposes no removal.
TEST_F(OldDesignLibraryTest, ItemFilesThatCannotBeReadAreReportedAndLeftOut) {
    // One category and one good item make the library count as filled, so the unread files are the
    // one thing that stops removals.
    Write("Lib.DesignLib", "[Category1]\nName=Resistors\n");
    Write("DesignItems/good.DsnItm", "[Identification]\nDesignItemId=R1\n");
    Write("DesignItems/utf16.DsnItm", std::string("\xFF\xFE[\0I\0]\0", 8));
    Write("DesignItems/empty.DsnItm", "");
    Write("DesignItems/noid.DsnItm", "[Identification]\nComment=10k\n");
    // The length of 17 takes in the NUL after the 16 characters of the section heading.
    Write("ManufacturedItems/binary.MfcItm", std::string("[Identification]\0", 17));
    Write("ManufacturedItems/noid.MfcItm", "[Identification]\nManufacturer=TI\n");
    TDesignItemLibrary& library = Load();
    EXPECT_TRUE(Boxes.empty());
    EXPECT_EQ(1u, library.DItems.Count());
    EXPECT_TRUE(library.FindDItem("R1"));
    // The files without an id must not be stored under an empty key, where the second would also
    // pass for a repeat of the first.
    EXPECT_FALSE(library.FindDItem(""));
    EXPECT_EQ(0u, library.MItems.Count());
    EXPECT_EQ((std::vector<std::string>{
                  "Missing DesignItemId: " + Folder.File("DesignItems/noid.DsnItm"),
                  "Missing ManufacturedItemId: " + Folder.File("ManufacturedItems/noid.MfcItm"),
                  "Unreadable DsnItm File: \"" + Folder.File("DesignItems/empty.DsnItm") + "\" holds no section",
                  "Unreadable DsnItm File: \"" + Folder.File("DesignItems/utf16.DsnItm") +
                      "\" is UTF-16 text, not the 8-bit or UTF-8 text of a library file",
                  "Unreadable MfcItm File: \"" + Folder.File("ManufacturedItems/binary.MfcItm") + "\" is not text"}),
              [&] {
                  // The lines are gathered by their start and sorted, since the order in which the
                  // files are scanned is not what matters here.
                  std::vector<std::string> lines = ReportLinesStarting("Unreadable");
                  for (const std::string& line : ReportLinesStarting("Missing ")) lines.push_back(line);
                  std::sort(lines.begin(), lines.end());
                  return lines;
              }());
    // Three item files without readable contents and two without an id; both sorts count alike,
    // because neither can say which workspace item it stands for.
    EXPECT_EQ(5, library.UnreadCount);
    EXPECT_FALSE(library.MayProposeRemovals());
    EXPECT_EQ("No Removals Proposed: 5 files or folders of the library could not be read", library.Report.back());
}

// The three section names are taken before any item type, so B, a and SELF each meet a name
// already in use and are left out. No category gets a parent that way, and a circle between A and
// B or from Self to itself cannot arise.
TEST_F(OldDesignLibraryTest, CategorySectionsNamingEachOtherKeepEachNameOnce) {
    Write("Lib.DesignLib",
          "[Category1]\nName=A\nItemType1=B\nItemType2=Chip\n"
          "[Category2]\nName=B\nItemType1=a\n"
          "[Category3]\nName=Self\nItemType1=SELF\n");
    TDesignItemLibrary& library = Load();
    ASSERT_EQ(3u, library.ItemTypes.Count());
    for (const char* name : {"A", "B", "Self"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(library.FindItemType(name));
        EXPECT_FALSE(library.FindItemType(name)->Parent);
    }
    // Leaving out ItemType1 does not end the list, so Chip at index 2 still becomes a child of A.
    ASSERT_EQ(1u, library.FindItemType("A")->Children.size());
    EXPECT_EQ("Chip", library.FindItemType("A")->Children[0]->Name);
    EXPECT_TRUE(library.FindItemType("B")->Children.empty());
    EXPECT_TRUE(library.FindItemType("Self")->Children.empty());
    // The report keeps the spelling of the entry that was dropped, so "a" and "SELF" appear as the
    // ItemType lines have them.
    EXPECT_EQ((std::vector<std::string>{"Duplicate Category: B (ItemType of A)", "Duplicate Category: a (ItemType of B)",
                                        "Duplicate Category: SELF (ItemType of Self)"}),
              ReportLinesStarting("Duplicate Category"));
}

// The workspace's categories are found by name alone, so a second category of one name (under
// another parent, or twice under one) would be matched to the same workspace category as the
// first: each import's modifications would then set that category's parent and kinds to one and
// then the other. The second is reported and left out.
TEST_F(OldDesignLibraryTest, ACategoryNameListedUnderTwoParentsIsKeptOnceUnderTheFirst) {
    Write("Lib.DesignLib",
          "[Category1]\nName=Resistors\nItemType1=Chip\nItemType2=CHIP\n"
          "[Category2]\nName=Capacitors\nItemType1=chip\nItemType2=Tantalum\n");
    TDesignItemLibrary& library = Load();
    ASSERT_TRUE(library.FindItemType("Chip"));
    ASSERT_TRUE(library.FindItemType("Chip")->Parent);
    EXPECT_EQ("Resistors", library.FindItemType("Chip")->Parent->Name);
    EXPECT_EQ(1u, library.FindItemType("Resistors")->Children.size());
    ASSERT_EQ(1u, library.FindItemType("Capacitors")->Children.size());
    // Tantalum follows the dropped "chip" in its section and is kept, so one repeat does not cost
    // a category its other children.
    EXPECT_EQ("Tantalum", library.FindItemType("Capacitors")->Children[0]->Name);
    EXPECT_EQ((std::vector<std::string>{"Duplicate Category: CHIP (ItemType of Resistors)",
                                        "Duplicate Category: chip (ItemType of Capacitors)"}),
              ReportLinesStarting("Duplicate Category"));
}

// Indexes 0 and 3 name one item in two spellings. The match ignores case and the second is
// reported under the spelling it was written with.
TEST_F(OldDesignLibraryTest, AManufacturedItemListedTwiceByADesignItemIsLinkedOnce) {
    Write("Lib.DesignLib", NoCategories);
    Write("DesignItems/r.DsnItm",
          "[Identification]\nDesignItemId=R1\n[ManufacturedItems]\nManufacturedItem0=MI-1\nManufacturedItem3=mi-1\n");
    Write("ManufacturedItems/m.MfcItm", "[Identification]\nManufacturedItemId=MI-1\nManufacturer=TI\n");
    TDesignItemLibrary& library = Load();
    ASSERT_EQ(1u, library.FindDItem("R1")->ManufacturedItems.size());
    EXPECT_EQ(library.FindMItem("MI-1"), library.FindDItem("R1")->MItem(0));
    EXPECT_EQ((std::vector<std::string>{"Duplicate M-Item: mi-1 In D-Item: R1"}), ReportLinesStarting("Duplicate M-Item"));
}

// An item that two D-Items link is named after the last of them, in its description as in its
// supplier item's.
TEST_F(OldDesignLibraryTest, AManufacturedItemOfTwoDesignItemsNamesTheLastInItsDescription) {
    Write("Lib.DesignLib", NoCategories);
    Write("DesignItems/a.DsnItm", "[Identification]\nDesignItemId=PC0101\nComment=Driver\n"
                                  "[ManufacturedItems]\nManufacturedItem0=MI-2\n");
    Write("DesignItems/b.DsnItm", "[Identification]\nDesignItemId=PC0102\nComment=Motor driver\n"
                                  "[ManufacturedItems]\nManufacturedItem4=mi-2\n");
    Write("ManufacturedItems/m.MfcItm",
          "[Identification]\nManufacturedItemId=MI-2\nManufacturer=TI\nManufacturerItemId=TI-200\n");
    TDesignItemLibrary& library = Load();
    TMItem* mitem = library.FindMItem("MI-2");
    ASSERT_TRUE(mitem);
    // The manufacturer was read as "TI" and shows under its normalized name.
    EXPECT_EQ("MI-2 Texas Instruments              TI-200 (DItem=PC0102 Motor driver)", mitem->Description());
    EXPECT_EQ(library.FindDItem("PC0102"), mitem->DItem());
}

// A backslash is an ordinary character in a file name here, but document folder paths use it as
// their separator. A folder called "x\y" would read as y inside x, and "up\.." as a step back up,
// so neither can be registered.
TEST_F(OldDesignLibraryTest, FolderNamesThatCannotBeDocumentFoldersAreReported) {
    Write("Lib.DesignLib", NoCategories);
    Write("Datasheets/good/a.pdf", "a");
    Write("Datasheets/x\\y/b.pdf", "b");
    Write("Datasheets/up\\../c.pdf", "c");
    TDesignItemLibrary& library = Load();
    EXPECT_EQ((std::vector<std::string>{"Datasheets", "Datasheets\\good"}), FolderPaths());
    // The files themselves are still the library's.
    EXPECT_TRUE(library.FindDocumentFile("b.pdf"));
    EXPECT_TRUE(library.FindDocumentFile("c.pdf"));
    EXPECT_EQ((std::vector<std::string>{"Folder Name Not Allowed: " + Folder.File("Datasheets/up\\.."),
                                        "Folder Name Not Allowed: " + Folder.File("Datasheets/x\\y")}),
              ReportLinesStarting("Folder Name"));
}

// Folders made below the system's path limit through relative calls, as another program could.
TEST_F(OldDesignLibraryTest, FoldersDeeperThanThePathLimitAreReportedNotPassedOver) {
    Write("Lib.DesignLib", NoCategories);
    Write("Datasheets/top.pdf", "t");
    // Each name is within the usual limit for a single name; only the whole path grows too long.
    const std::string name(200, 'd');
    // The chain's folders open, each inside the one before; removed from the deepest up at the end.
    std::vector<int> chain{::open(Folder.File("Datasheets").c_str(), O_RDONLY | O_DIRECTORY)};
    ASSERT_GE(chain.back(), 0);
    // Clean-up sits in a destructor so that it also runs when an ASSERT leaves the test early. It
    // only refers to chain and name, so both have to be declared before it.
    struct TChainRemoval {
        std::vector<int>& Chain;
        const std::string& Name;
        ~TChainRemoval() {
            for (size_t i = Chain.size(); i-- > 0;) {
                // A folder can be removed only when it is empty, so the walk goes from the deepest
                // up, each folder deleting the one inside it before it is closed. The deepest has
                // no child and is only closed.
                if (i + 1 < Chain.size()) ::unlinkat(Chain[i], Name.c_str(), AT_REMOVEDIR);
                ::close(Chain[i]);
            }
        }
    } removal{chain, name};
    // Counts the length of the full path, which grows by 201 with each folder: the 200 letters and
    // a slash. Going 400 past the limit puts more than one folder out of reach.
    for (size_t depth = Folder.File("Datasheets").size(); depth < PATH_MAX + 400; depth += name.size() + 1) {
        ASSERT_EQ(0, ::mkdirat(chain.back(), name.c_str(), 0755));
        const int next = ::openat(chain.back(), name.c_str(), O_RDONLY | O_DIRECTORY);
        ASSERT_GE(next, 0);
        // Only a descriptor that opened gets into the chain, so the clean-up closes nothing
        // invalid.
        chain.push_back(next);
    }
    TDesignItemLibrary& library = Load();
    EXPECT_TRUE(library.FindDocumentFile("top.pdf"));
    const std::vector<std::string> lines = ReportLinesStarting("Unreadable Folder: ");
    // The scan stops at the first folder it cannot open, so the ones below it give no lines of
    // their own and the count stays at one.
    ASSERT_EQ(1u, lines.size()) << ::testing::PrintToString(library.Report);
    EXPECT_NE(std::string::npos, lines[0].find("(File name too long)")) << lines[0];
    EXPECT_EQ(1, library.UnreadCount);
    EXPECT_FALSE(library.MayProposeRemovals());
}

// Calls RegisterDocumentFolders directly, because a scan starts inside the library and would not
// come up with such paths.
TEST_F(OldDesignLibraryTest, AFolderOutsideTheLibraryIsNotRegistered) {
    Write("Lib.DesignLib", NoCategories);
    TDesignItemLibrary& library = Load();
    // Neither path has to exist: what is checked is where it lies by its name.
    const std::string elsewhere = Folder.Path().string() + "-other/Datasheets/";
    library.RegisterDocumentFolders(elsewhere);
    // A sibling whose name starts like the library folder is outside too.
    library.RegisterDocumentFolders(Folder.Path().string() + "X/");
    // Each refusal shows a box and leaves no folder behind, not even for a part of the path. The
    // second path shares the library folder's full text as its start, so the comparison must end
    // at a separator.
    ASSERT_EQ(2u, Boxes.size());
    EXPECT_EQ(elsewhere + " is outside " + library.LibraryFolder() + "!!", Boxes[0]);
    EXPECT_EQ(0u, library.DocumentFolders.Count());
}

TEST_F(OldDesignLibraryTest, NonUtf8ItemFilesReadAsWindows1252) {
    Write("Lib.DesignLib", NoCategories);
    // The byte B5 is the micro sign and 96 the en dash in Windows-1252, and neither is valid alone
    // in UTF-8, which is how the file is told apart. The literal is split before "F" because F is
    // a hex digit and would otherwise be read as part of the escape.
    Write("DesignItems/r.DsnItm", "[Identification]\nDesignItemId=R\nComment=10\xB5" "F \x96 ok\n");
    // The comment comes out in UTF-8 like text from any other file, the micro sign as two bytes
    // and the dash as three.
    EXPECT_EQ("10\xC2\xB5" "F \xE2\x80\x93 ok", Load().FindDItem("R")->Comment);
}

struct TManufacturerCase {
    const char* Read;
    const char* Becomes;
};

// Blanks, tabs and line ends are trimmed first, then the whole name is looked up without regard to
// case. "St" is a known variant but "STM" is not, and stays as it is. A name that is not known,
// such as " Acme Corp ", only loses its outer blanks and keeps its capitals.
TEST(NormalizeManufacturerName, TrimsAndReplacesTheKnownVariants) {
    const TManufacturerCase cases[] = {
        {"  texas instruments (burr-brown) ", "Texas Instruments"},
        {"TI", "Texas Instruments"},
        {"\tti\r", "Texas Instruments"},
        {"vishay/dale", "VISHAY"},
        {"VISHAY / DALE", "VISHAY"},
        {"panasonic", "Panasonic - ECG"},
        {"phycomp / yageo", "YAGEO"},
        {"St", "ST Microelectronics"},
        {"STM", "STM"},                      // only whole names match
        {"Texas Instruments", "Texas Instruments"},
        {" Acme Corp ", "Acme Corp"},
        {"", ""},
    };
    for (const TManufacturerCase& c : cases) EXPECT_EQ(c.Becomes, NormalizeManufacturerName(c.Read)) << c.Read;
}

}  // namespace
}  // namespace velmora
