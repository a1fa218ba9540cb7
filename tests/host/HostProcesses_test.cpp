/*
 * Runs the host's named processes and checks what each logs, what it returns and what it writes
 * into the caller's buffer. The first tests call the process functions directly; later ones go
 * through the client of a THostApplication, and the last ones through the module's file dialog and
 * document manager. The log and the scripted dialog answer are shared by the whole process, so
 * tests clear the log before they read it and take back the answer they set. Where the module
 * itself makes the call, the host must exist before its client is handed to SetClient.
 */
#include "host/HostProcesses.h"

#include "host/HostApplication.h"
#include "host/HostClient.h"
#include "host/HostLog.h"
#include "host/HostSettings.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "src/documents/DownloadList.h"
#include "tests/support/DocumentManagerTesting.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace {

struct TCapacityCase {
    const char* Results;
    int32_t Capacity;
    bool Fits;
    const char* Buffer;  // what the buffer holds afterwards
};

TEST(HostProcesses, ResultsAreWrittenOnlyWithinTheCapacity) {
    // The text "FileName=/a" has 11 characters and needs 12 bytes with its zero, so capacity 12
    // fits and 11 does not. What does not fit is dropped whole: the buffer becomes an empty
    // string, not a shortened text.
    const TCapacityCase cases[] = {
        {"FileName=/a", 12, true, "FileName=/a"},  // exactly the text and its zero
        {"FileName=/a", 11, false, ""},
        {"FileName=/a", 1, false, ""},
        {"", 1, true, ""},
    };
    for (const auto& c : cases) {
        char buffer[32];
        // Filling the buffer with '#' makes every byte that is written visible, including one past
        // the capacity.
        std::memset(buffer, '#', sizeof buffer);
        EXPECT_EQ(c.Fits, WriteProcessResults(c.Results, buffer, c.Capacity)) << c.Capacity;
        EXPECT_STREQ(c.Buffer, buffer) << c.Capacity;
        // Nothing beyond the capacity was touched.
        for (int32_t i = c.Capacity; i < int32_t(sizeof buffer); ++i) EXPECT_EQ('#', buffer[i]) << c.Capacity;
    }
    char untouched = '#';
    // With capacity 0 there is no room even for the closing zero, so the call fails and leaves the
    // byte alone.
    EXPECT_FALSE(WriteProcessResults("x", &untouched, 0));
    EXPECT_EQ('#', untouched);
}

TEST(HostProcesses, NamedProcessesAreFoundWhateverTheCase) {
    HostLog().Clear();
    HostSettings().CommonDialogResult = "FileName=/b.SchDoc";
    char buffer[64] = "Dialog=Open";
    // One buffer is both parameters and result. The log line must hold "Dialog=Open" although the
    // buffer ends up with the scripted answer, so the parameters have to be logged before the
    // answer is written over them.
    EXPECT_EQ(S_OK, RunNamedHostProcess("client:runcommondialog", buffer, buffer, sizeof buffer));
    EXPECT_STREQ("FileName=/b.SchDoc", buffer);
    // Without a result buffer, the logged line has no capacity part.
    EXPECT_EQ(S_OK, RunNamedHostProcess("Halvane:OpenObject", "/a.SchDoc", nullptr, 0));
    EXPECT_EQ(S_OK, RunNamedHostProcess("Pellow:ShowDynamicHelp", "Address=x", nullptr, 0));
    EXPECT_EQ(S_OK, RunNamedHostProcess("Client:CustomizeResources", "ObjectKind=Panel", nullptr, 0));
    EXPECT_EQ(E_INVALIDARG, RunNamedHostProcess("Sch:Nothing", "", nullptr, 0));
    // Known processes are logged in the host's own spelling, so "client:runcommondialog" appears
    // as "Client:RunCommonDialog". An unknown one is logged in quotes, as it was given.
    const std::vector<std::string> expected = {
        "process Client:RunCommonDialog \"Dialog=Open\" capacity=64",
        "process Halvane:OpenObject \"/a.SchDoc\"",
        "process Pellow:ShowDynamicHelp \"Address=x\"",
        "process Client:CustomizeResources \"ObjectKind=Panel\"",
        "process \"Sch:Nothing\" unknown",
    };
    EXPECT_EQ(expected, HostLog().Lines());
    // The answer would otherwise stay set for the tests that follow.
    HostSettings().CommonDialogResult.clear();
}

// The schematic editor's placements log the buffer they are handed, reading no further than the
// capacity: a buffer whose zero lies just beyond it is logged whole, and said to be unterminated.
TEST(HostProcesses, PlacementsLogTheBufferTheyGet) {
    struct Case {
        const char* Process;
        const char* Text;
        int32_t Capacity;  // of the text's bytes; the buffer's zero follows them
        std::string Log;
    };
    // The first text is 27 characters long. Capacity 28 takes in its zero, while 27 stops just
    // before it, so the same text is logged but said to be unterminated. Capacity 10 cuts
    // "File=/a/Amp.SchSheet" to "File=/a/Am".
    const Case cases[] = {
        {"Sch:PlaceVudirezovoComponent", "Lib=RES.SymLib|Item=RES0001", 28,
         "process buffer \"Lib=RES.SymLib|Item=RES0001\" 27 bytes, terminated within capacity"},
        {"Sch:PlaceVudirezovoComponent", "Lib=RES.SymLib|Item=RES0001", 27,
         "process buffer \"Lib=RES.SymLib|Item=RES0001\" 27 bytes, not terminated within capacity"},
        {"sch:createsheetsymbolfromsheet", "File=/a/Amp.SchSheet", 10,
         "process buffer \"File=/a/Am\" 10 bytes, not terminated within capacity"},
        {"Sch:CreateSheetSymbolFromSheet", "", 1, "process buffer \"\" 0 bytes, terminated within capacity"},
    };
    THostApplication host;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Log);
        // Copies the text together with its zero, so the buffer ends right after that zero
        // whatever capacity the case states.
        std::vector<char> buffer(c.Text, c.Text + std::strlen(c.Text) + 1);
        HostLog().Clear();
        EXPECT_EQ(S_OK, host.Client().RunProcessWithResults(c.Process, buffer.data(), c.Capacity, nullptr));
        ASSERT_LE(1u, HostLog().Lines().size());
        // The buffer line is the last one written, after the line that names the process.
        EXPECT_EQ(c.Log, HostLog().Lines().back());
        // Nothing is written back.
        EXPECT_EQ(std::string(c.Text), std::string(buffer.data()));
    }
    HostLog().Clear();
    // With no capacity given, the text is read up to its zero, and the log line says nothing about
    // termination.
    EXPECT_EQ(S_OK, RunNamedHostProcess("Sch:PlaceVudirezovoComponent", "Lib=X", nullptr, 0));
    EXPECT_EQ((std::vector<std::string>{"process Sch:PlaceVudirezovoComponent \"Lib=X\"",
                                        "process buffer \"Lib=X\" 5 bytes"}),
              HostLog().Lines());
    HostLog().Clear();
}

}  // namespace

namespace {

// The module's file dialog against the host's scripted "Client:RunCommonDialog".
TEST(HostCommonDialog, TheModulesFileDialogRoundTrip) {
    THostApplication host;
    SetClient(HostClientInterface());
    HostLog().Clear();
    HostSettings().CommonDialogResult = "Result=True|Path=/work/Parts.SchLib|SelectedType=1|File1=/work/Parts.SchLib";
    // All three strings go in and come back changed. The answer has no document type, and kind
    // returns empty instead of keeping "SCHLIB". The empty selected type goes out as a single
    // space.
    std::string path = "/work", selected, kind = "SCHLIB";
    EXPECT_TRUE(RunHostFileDialog("Choose a library", false, path, selected, kind, nullptr, nullptr));
    EXPECT_EQ("/work/Parts.SchLib", path);
    EXPECT_EQ("1", selected);
    EXPECT_EQ("", kind);
    EXPECT_TRUE(HostLog().Lines().end() !=
                std::find(HostLog().Lines().begin(), HostLog().Lines().end(),
                          "process Client:RunCommonDialog \"Dialog=FileOpenSave|Prompt=Choose a library|SelectedType= |"
                          "Path=/work|DocumentType=SCHLIB|Mode=0\" capacity=64000"));
    HostSettings().CommonDialogResult = "Result=False";
    EXPECT_FALSE(RunHostFileDialog("Choose a library", false, path, selected, kind, nullptr, nullptr));
    HostSettings().CommonDialogResult.clear();
    // The client belongs to the host that is local to this test, so it is taken away before that
    // host is destroyed.
    SetClient(nullptr);
}

}  // namespace

namespace velmora {
namespace {

// The document manager with the host's own client, so what the module asks of the host is what
// the host runs and logs.
class HostDocumentOpenTest : public test::TDocumentManagerTest {
public:
    void SetUp() override {
        // The base is set up first, so the host's client is the one in place when the test starts.
        test::TDocumentManagerTest::SetUp();
        Host = std::make_unique<THostApplication>();
        SetClient(HostClientInterface());
        HostLog().Clear();
    }
    void TearDown() override {
        // The document manager's base is torn down while host and client still exist. The client
        // is then cleared before the host behind it goes.
        test::TDocumentManagerTest::TearDown();
        SetClient(nullptr);
        Host.reset();
    }
    // The host log's lines naming the process.
    std::vector<std::string> ProcessLines(const std::string& Process) {
        std::vector<std::string> out;
        for (const std::string& line : HostLog().Lines())
            if (line.starts_with("process " + Process)) out.push_back(line);
        return out;
    }
    // The result merely says that the request was accepted. The outcome reaches Caller after
    // Drain.
    bool Create(const std::string& FilePath, TEditFile EditFile) {
        return Docs->AddDocument(Caller.Get(), nullptr, NewDocument("DOC-0001").Get(), NewWorkingRevision("Spec", "spec.pdf").Get(),
                                 FilePath, EditFile);
    }

    std::unique_ptr<THostApplication> Host;
    test::TTempFolder Local;
};

// A document created to be edited is locked for the user and its file opened by the host from
// the default downloads folder; one created without EditFile opens nothing.
TEST_F(HostDocumentOpenTest, ADocumentCreatedToEditOpensInTheHostFromTheDownloadsFolder) {
    const std::string path = Local.File("spec.pdf");
    test::TTempFolder::Write(path, "%PDF-1.4 spec");
    ASSERT_TRUE(Create(path, TEditFile::Yes));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    ASSERT_TRUE(Succeeded()) << Caller->NameOf(0);
    ASSERT_EQ(1u, Ids().size());
    EXPECT_EQ(lsLockedByMe, Docs->GetRevisionLockState(Ids()[0]));
    std::string downloads;
    GetDownloadsFolder(downloads);
    // The downloads folder comes back with its closing separator, so the rest of the path is
    // joined on directly.
    const std::string file = downloads + "Files/Main WS/spec.pdf";
    const std::string parameters = "FileName=" + file;
    // The capacity is the length of the parameters plus one for the closing zero.
    EXPECT_EQ((std::vector<std::string>{"process Halvane:OpenObject " + Quoted(parameters) + " capacity=" +
                                        std::to_string(parameters.size() + 1)}),
              ProcessLines("Halvane:OpenObject"));
    // The file the host is told to open is there, with the document's bytes.
    EXPECT_EQ("%PDF-1.4 spec", test::TTempFolder::Read(file));

    HostLog().Clear();
    // The answers received so far are dropped along with the log, so the count of 1 below belongs
    // to the second document alone.
    Caller->Received.clear();
    ASSERT_TRUE(Docs->AddDocument(Caller.Get(), nullptr, NewDocument("DOC-0002").Get(), NewWorkingRevision("Other", "other.pdf").Get(),
                                  path, TEditFile::No));
    Drain();
    ASSERT_EQ(1u, Caller->Count());
    EXPECT_TRUE(Succeeded());
    EXPECT_TRUE(ProcessLines("Halvane:OpenObject").empty());
}

}  // namespace
}  // namespace velmora
