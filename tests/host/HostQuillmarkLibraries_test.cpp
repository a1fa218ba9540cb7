// The ".QMARK" container of the host stand-in, its extraction through the library manager, and
// the servers' splits of library files and update of sheets.
#include "host/HostQuillmarkLibraries.h"

#include "host/HostFiles.h"
#include "host/HostLibraryServers.h"
#include "host/HostLoadedDocuments.h"
#include "host/HostLog.h"
#include "host/HostQuillmark.h"
#include "host/HostSheets.h"
#include "rtl/RT_HostLibraryDocuments.h"
#include "rtl/RT_HostServers.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>

namespace {

using velmora::test::TTempFolder;

// Succeeds when at least one host log line contains Part, wherever it sits in the line. SetUp
// clears the log, so a hit comes from the running test and not from an earlier one.
bool Logged(const std::string& Part) {
    for (const std::string& line : HostLog().Lines())
        if (line.find(Part) != std::string::npos) return true;
    return false;
}

// Shared by the parser tests and the extraction test. It uses CR LF throughout, so those tests
// also show that the line endings are normalised, and its second >COMPONENT carries no fields,
// which is the edge case both of them check.
const std::string Caps =
    "QMARK 1\r\n"
    ">FILE Caps.SymLib\r\n"
    "[C100N]\r\n"
    "Description=Capacitor\r\n"
    ">FILE Caps.FpLib\r\n"
    "[C0603]\r\n"
    "Pads=2\r\n"
    ">COMPONENT Library Ref=C100N|Footprint Ref=C0603|Value=100n|Voltage=50V\r\n"
    ">COMPONENT\r\n"
    ">END\r\n";

// Each file's content runs from its >FILE line to the next marker line and comes out with plain LF
// endings, although the input has CR LF.
TEST(QmarkContainer, ReadsFilesAndComponentLines) {
    TQmarkContainer container;
    std::string error;
    ASSERT_TRUE(ParseQmarkContainer(Caps, container, error)) << error;
    ASSERT_EQ(2u, container.Files.size());
    EXPECT_EQ("Caps.SymLib", container.Files[0].first);
    EXPECT_EQ("[C100N]\nDescription=Capacitor\n", container.Files[0].second);
    EXPECT_EQ("Caps.FpLib", container.Files[1].first);
    EXPECT_EQ("[C0603]\nPads=2\n", container.Files[1].second);
    // The bare >COMPONENT line still counts as an entry and yields an empty string. The extra
    // parentheses around the vector are needed because the macro would otherwise split its
    // argument at the commas inside the braces.
    EXPECT_EQ((std::vector<std::string>{"Library Ref=C100N|Footprint Ref=C0603|Value=100n|Voltage=50V", ""}),
              container.Components);
}

TEST(QmarkContainer, RefusesWhatIsNotAWholeContainer) {
    struct Case {
        const char* Name;
        std::string Text;
        const char* Error;
    };
    // The truncated case cuts 7 bytes: the 6 of ">END" with its CR LF, plus the LF before them.
    // The text then stops at ">COMPONENT" and a lone CR, with no end marker.
    const Case cases[] = {
        {"empty", "", "The library file is empty"},
        {"not ours", "PK\x03\x04 zip data", "Not a Quillmark library"},
        {"header only", "QMARK 1\n", "The library is truncated"},
        {"truncated", Caps.substr(0, Caps.size() - 7), "The library is truncated"},
        {"a folder in a name", "QMARK 1\n>FILE ../x.SymLib\n>END\n", "Line 2: not a plain file name: ../x.SymLib"},
        {"dot dot", "QMARK 1\n>FILE ..\n>END\n", "Line 2: not a plain file name: .."},
        // A name ending in a stray carriage return (CR CR LF) or holding a tab names no file a
        // user could see for what it is.
        {"a control character", "QMARK 1\r\n>FILE a.SymLib\r\r\n>END\r\n", "Line 2: not a plain file name: a.SymLib\r"},
        {"a tab", "QMARK 1\n>FILE a\tb.SymLib\n>END\n", "Line 2: not a plain file name: a\tb.SymLib"},
        {"same name twice", "QMARK 1\n>FILE a.SymLib\n>FILE A.symlib\n>END\n", "Line 3: a second file A.symlib"},
        {"text outside a file", "QMARK 1\nstray\n>END\n", "Line 2: text outside a library file"},
        {"unknown marker", "QMARK 1\n>FOLDER x\n>END\n", "Line 2: unknown line >FOLDER x"},
        {"text after the end", "QMARK 1\n>END\nmore\n", "Line 3: text after >END"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TQmarkContainer container;
        // Filled beforehand so that the emptiness checks below prove a failed parse clears what
        // the caller passed in. In cases such as the repeated name a file has already been
        // accepted when the error appears, and it must not remain either.
        container.Components = {"left over"};
        std::string error;
        EXPECT_FALSE(ParseQmarkContainer(c.Text, container, error));
        EXPECT_EQ(c.Error, error);
        EXPECT_TRUE(container.Files.empty());
        EXPECT_TRUE(container.Components.empty());
    }
}

// The input uses bare LF, so both line ending styles are covered. The file name mixes spaces,
// parentheses and a two-byte UTF-8 letter, all of which must survive unchanged.
TEST(QmarkContainer, TenThousandComponentsAndOddFileNamesAreRead) {
    std::string text = "QMARK 1\n>FILE R 1 (x) \xD0\x96.SymLib\n[R 1]\nA=1\n";
    // The value holds a second equals sign. The parser has to hand over the whole text after the
    // marker as it stands, without splitting it into fields.
    for (int i = 0; i < 10000; ++i) text += ">COMPONENT Library Ref=R" + std::to_string(i) + "|Value=a=b\n";
    text += ">END\n";
    TQmarkContainer container;
    std::string error;
    ASSERT_TRUE(ParseQmarkContainer(text, container, error)) << error;
    EXPECT_EQ(10000u, container.Components.size());
    EXPECT_EQ("Library Ref=R9999|Value=a=b", container.Components.back());
    EXPECT_EQ("R 1 (x) \xD0\x96.SymLib", container.Files[0].first);
}

// GoogleTest builds a new fixture object for each test, so no test sees files in Folder that
// another one wrote through it.
class HostQuillmarkLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        SetHostLibraryServerLoaded("SCH", true);
        SetHostLibraryServerLoaded("PCB", true);
        RegisterQuillmarkModule();
        // Cleared last, so that whatever loading the servers and registering the module may log
        // cannot satisfy a later Logged check.
        HostLog().Clear();
    }
    // Closes the documents while the module and both servers are still there, then undoes SetUp.
    // Documents left open would break the checks in other tests that a library is not yet open.
    void TearDown() override {
        CloseHostLoadedDocuments();
        UnregisterQuillmarkModule();
        SetHostLibraryServerLoaded("SCH", false);
        SetHostLibraryServerLoaded("PCB", false);
    }
    // Destroyed with the fixture, which happens after TearDown has closed the documents loaded
    // from it.
    TTempFolder Folder;
};

TEST_F(HostQuillmarkLibraries, TheLibraryManagerExtractsTheFilesAndTheComponentLines) {
    TTempFolder::Write(Folder.File("Caps.QMARK"), Caps);
    std::filesystem::create_directory(Folder.File("out"));
    ComPtr<IQuillmarkLibraryManager> manager = GetQuillmarkManager();
    ASSERT_TRUE(manager);
    WideString components, error;
    // The call returns S_OK even when extraction fails, as the later calls show. Success has to be
    // judged by the error text being empty.
    ASSERT_EQ(S_OK, manager->ExtractLibrary(WideString(Folder.File("Caps.QMARK")).c_bstr(),
                                            WideString(Folder.File("out")).c_bstr(), components.Put(), error.Put()));
    EXPECT_EQ("", error.ToUtf8());
    // Caps has two component lines but only one comes back, ended by CR LF. The empty entry that
    // the parser keeps adds nothing here, not even a blank line.
    EXPECT_EQ("Library Ref=C100N|Footprint Ref=C0603|Value=100n|Voltage=50V\r\n", components.ToUtf8());
    EXPECT_EQ("[C100N]\nDescription=Capacitor\n", TTempFolder::Read(Folder.File("out/Caps.SymLib")));
    EXPECT_EQ("[C0603]\nPads=2\n", TTempFolder::Read(Folder.File("out/Caps.FpLib")));

    // A broken container: an error, nothing written.
    TTempFolder::Write(Folder.File("Bad.QMARK"), "QMARK 1\n>FILE x.SymLib\n[X]\n");
    // A separate target folder, since "out" already holds the files of the first extraction and
    // could not prove that nothing was written. The broken container has a complete-looking
    // x.SymLib before its missing end marker, so writing files while parsing would be caught.
    std::filesystem::create_directory(Folder.File("bad"));
    ASSERT_EQ(S_OK, manager->ExtractLibrary(WideString(Folder.File("Bad.QMARK")).c_bstr(),
                                            WideString(Folder.File("bad")).c_bstr(), components.Put(), error.Put()));
    EXPECT_EQ("The library is truncated", error.ToUtf8());
    // The variable still held the component line of the first call, so this also shows that a
    // failure leaves no old result behind.
    EXPECT_EQ("", components.ToUtf8());
    EXPECT_TRUE(std::filesystem::is_empty(Folder.File("bad")));
    ASSERT_EQ(S_OK, manager->ExtractLibrary(WideString(Folder.File("Missing.QMARK")).c_bstr(),
                                            WideString(Folder.File("bad")).c_bstr(), components.Put(), error.Put()));
    EXPECT_NE("", error.ToUtf8());
}

// Splitting turns each section with content into a file named after it. The dot in LM317.A becomes
// an underscore, giving LM317_A.SymLib, while the section [Empty] has no lines under it and gets
// no file.
TEST_F(HostQuillmarkLibraries, OpenedLibrariesSplitIntoAFilePerComponentAndEmptyOnesOfferNoLibrary) {
    const std::string symbols = Folder.File("Lib.SymLib"), footprints = Folder.File("Lib.FpLib");
    TTempFolder::Write(symbols, "[LM317.A]\nPins=3\n[R1K]\nPins=2\n[Empty]\n");
    TTempFolder::Write(footprints, "[R0603]\nPads=2\n");
    TTempFolder::Write(Folder.File("None.FpLib"), "; nothing\n");
    std::filesystem::create_directory(Folder.File("split"));
    const WideString target(Folder.File("split"));

    ComPtr<ISch_ServerInterface> sch = HostLibraryServer("SCH").As<ISch_ServerInterface>();
    ASSERT_TRUE(sch);
    ComPtr<IUnknown> document;
    // Not open in the host: no document.
    ASSERT_EQ(S_OK, sch->GetSchematicDocumentByPath(WideString(symbols).c_bstr(), document.Put()));
    // A document that is not open is reported by a null pointer together with S_OK, so callers
    // must test the pointer and not just the result code.
    EXPECT_FALSE(document);
    ASSERT_TRUE(LoadHostDocument(symbols, "SYMLIB"));
    ASSERT_EQ(S_OK, sch->GetSchematicDocumentByPath(WideString(symbols).c_bstr(), document.Put()));
    ComPtr<ISymLibDocument> library = document.As<ISymLibDocument>();
    ASSERT_TRUE(library);
    EXPECT_EQ(S_OK, library->SplitLibrary(target.c_bstr(), true, true, true, true));
    EXPECT_EQ("[LM317.A]\nPins=3\n", TTempFolder::Read(Folder.File("split/LM317_A.SymLib")));
    EXPECT_EQ("[R1K]\nPins=2\n", TTempFolder::Read(Folder.File("split/R1K.SymLib")));
    EXPECT_FALSE(std::filesystem::exists(Folder.File("split/Empty.SymLib")));

    // The footprint server follows the same pattern: null until the file is loaded, then a library
    // that can be split. Both splits share one target folder, where the extensions keep their
    // files apart.
    ComPtr<IPCB_ServerInterface> pcb = HostLibraryServer("PCB").As<IPCB_ServerInterface>();
    ASSERT_TRUE(pcb);
    ComPtr<IPCB_Library> fp;
    ASSERT_EQ(S_OK, pcb->GetFpLibrary(WideString(footprints).c_bstr(), fp.Put()));
    EXPECT_FALSE(fp) << "not open";
    ASSERT_TRUE(LoadHostDocument(footprints, "FPLIB"));
    ASSERT_EQ(S_OK, pcb->GetFpLibrary(WideString(footprints).c_bstr(), fp.Put()));
    ASSERT_TRUE(fp);
    EXPECT_EQ(S_OK, fp->SplitLibrary(target.c_bstr(), true, true));
    EXPECT_EQ("[R0603]\nPads=2\n", TTempFolder::Read(Folder.File("split/R0603.FpLib")));

    ASSERT_TRUE(LoadHostDocument(Folder.File("None.FpLib"), "FPLIB"));
    ASSERT_EQ(S_OK, pcb->GetFpLibrary(WideString(Folder.File("None.FpLib")).c_bstr(), fp.Put()));
    // The document is open this time, so null has a second meaning besides "not open". fp held the
    // first library before the call, which shows that the old pointer is not left in place.
    EXPECT_FALSE(fp) << "a file without footprints has no library";
    EXPECT_TRUE(Logged("server SCH SplitLibrary"));
    EXPECT_TRUE(Logged("server PCB SplitLibrary"));
}

TEST_F(HostQuillmarkLibraries, ComponentsWhoseFileNamesCollideEachKeepAFileOfTheirOwn) {
    const std::string symbols = Folder.File("Lib.SymLib"), footprints = Folder.File("Lib.FpLib");
    // "A/B" and "A_B" make the same file name; "a.b" one that differs only in case.
    TTempFolder::Write(symbols, "[A/B]\nPins=1\n[A_B]\nPins=2\n[a.b]\nPins=3\n[A:B]\nPins=4\n");
    TTempFolder::Write(footprints, "[F/1]\nPads=1\n[F_1]\nPads=2\n");
    std::filesystem::create_directory(Folder.File("split"));
    const WideString target(Folder.File("split"));
    ASSERT_TRUE(LoadHostDocument(symbols, "SYMLIB"));
    ASSERT_TRUE(LoadHostDocument(footprints, "FPLIB"));
    ComPtr<IUnknown> document;
    ASSERT_EQ(S_OK, HostLibraryServer("SCH").As<ISch_ServerInterface>()->GetSchematicDocumentByPath(
                        WideString(symbols).c_bstr(), document.Put()));
    ASSERT_TRUE(document.As<ISymLibDocument>());
    EXPECT_EQ(S_OK, document.As<ISymLibDocument>()->SplitLibrary(target.c_bstr(), true, true, true, true));
    ComPtr<IPCB_Library> fp;
    ASSERT_EQ(S_OK, HostLibraryServer("PCB").As<IPCB_ServerInterface>()->GetFpLibrary(WideString(footprints).c_bstr(),
                                                                                       fp.Put()));
    ASSERT_TRUE(fp);
    EXPECT_EQ(S_OK, fp->SplitLibrary(target.c_bstr(), true, true));
    // Names are handed out in section order. A/B takes A_B, the section A_B finds that taken and
    // becomes "A_B (2)", and A:B becomes "A_B (3)". a.b gives a_b, which counts as a different
    // name and needs no number.
    const std::pair<const char*, const char*> expected[] = {
        {"A_B.SymLib", "[A/B]\nPins=1\n"},     {"A_B (2).SymLib", "[A_B]\nPins=2\n"},
        {"a_b.SymLib", "[a.b]\nPins=3\n"},     {"A_B (3).SymLib", "[A:B]\nPins=4\n"},
        {"F_1.FpLib", "[F/1]\nPads=1\n"},      {"F_1 (2).FpLib", "[F_1]\nPads=2\n"},
    };
    for (const auto& [name, content] : expected) EXPECT_EQ(content, TTempFolder::Read(Folder.File("split/") + name)) << name;
    // Four symbols and two footprints make six files. The count catches extra files, which the
    // content checks above would miss.
    EXPECT_EQ(6, std::distance(std::filesystem::directory_iterator(Folder.File("split")), {}));
}

TEST_F(HostQuillmarkLibraries, OnlyARegularLibraryFileWithinTheCapIsExtracted) {
    // Opening a FIFO for reading normally blocks until a writer appears, and none does here. The
    // file type therefore has to be checked without such an open, or this test would hang.
    ASSERT_EQ(0, ::mkfifo(Folder.File("Pipe.QMARK").c_str(), 0600));
    {
        std::ofstream big(Folder.File("Big.QMARK"), std::ios::binary);
        big << "QMARK 1\n";
        // Seeking to the cap and writing one byte makes the file exactly one byte too large
        // without writing out all the data between. The valid header rules out a refusal for its
        // content, and the enclosing block closes the stream so the full size is on disk before
        // extraction.
        big.seekp(MaxHostQuillmarkFileSize);
        big.put('x');
    }
    std::filesystem::create_directory(Folder.File("out"));
    ComPtr<IQuillmarkLibraryManager> manager = GetQuillmarkManager();
    ASSERT_TRUE(manager);
    const std::pair<std::string, std::string> cases[] = {
        {Folder.File("Pipe.QMARK"), "It is a FIFO, not a file."},
        {Folder.File("Big.QMARK"), "It is larger than 256 MiB."},
        {Folder.Path().string(), "It is a folder, not a file."},
    };
    for (const auto& [path, reason] : cases) {
        WideString components, error;
        ASSERT_EQ(S_OK, manager->ExtractLibrary(WideString(path).c_bstr(), WideString(Folder.File("out")).c_bstr(),
                                                components.Put(), error.Put()));
        // The path appears twice because the manager's own prefix is followed by the complete
        // message of the failed open.
        EXPECT_EQ("cannot read the Quillmark library " + path + ": Cannot open file \"" + path + "\". " + reason,
                  error.ToUtf8());
    }
    EXPECT_TRUE(std::filesystem::is_empty(Folder.File("out")));
}

// An empty file counts as a sheet, and so does one with a Title=X line followed by stray text. A
// file holding nothing but prose does not, nor does a missing path.
TEST_F(HostQuillmarkLibraries, ASheetUpdatesFromDItemsAndOnlySheetsAreSheetFiles) {
    const std::string sheet = Folder.File("Main.SCHSHEET");
    TTempFolder::Write(sheet, "39|2|RES-0001-A|Main\n");
    TTempFolder::Write(Folder.File("bad.SCHSHEET"), "This is not a sheet.\n");
    TTempFolder::Write(Folder.File("empty.SCHSHEET"), "");
    TTempFolder::Write(Folder.File("mixed.SCHSHEET"), "Title=X\nnot a line\n");
    EXPECT_TRUE(IsHostSheetFile(sheet));
    EXPECT_FALSE(IsHostSheetFile(Folder.File("bad.SCHSHEET")));
    EXPECT_TRUE(IsHostSheetFile(Folder.File("empty.SCHSHEET")));
    EXPECT_TRUE(IsHostSheetFile(Folder.File("mixed.SCHSHEET")));
    EXPECT_FALSE(IsHostSheetFile(Folder.File("missing.SCHSHEET")));

    ASSERT_TRUE(LoadHostDocument(sheet, "SCH"));
    ComPtr<IUnknown> document;
    ASSERT_EQ(S_OK, HostLibraryServer("SCH").As<ISch_ServerInterface>()->GetSchematicDocumentByPath(WideString(sheet).c_bstr(), document.Put()));
    // The server call is the one used for symbol libraries. What the document can do depends on
    // the interface asked for, here the one for sheets.
    ComPtr<ISchSheetDocument> update = document.As<ISchSheetDocument>();
    ASSERT_TRUE(update);
    EXPECT_EQ(S_OK, update->UpdateFromDItems(true, false));
    EXPECT_TRUE(Logged("server SCH UpdateFromDItems \"" + sheet + "\" True False"));
    // The update keeps the existing line and appends one starting with a semicolon. The two
    // arguments appear in call order, true then false, in the file as in the log.
    EXPECT_EQ("39|2|RES-0001-A|Main\n; updated from D-Items True False\n", TTempFolder::Read(sheet));
}

}  // namespace
