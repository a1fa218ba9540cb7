// The panel's workspaces, Admin tab and commands end to end: velmora-host headless over the
// fixture store PanelWorkspaceAdmin (Alpha and the public Beta activated, Epsilon and Partner
// Works' Gamma not; none with storage keys) and the local S3 server, driven by scripts as a user
// would: the Available Workspaces dialog with a new, edited and deleted workspace, the Admin tab's
// public or private switch, and the tool buttons and menus with the supplier options drop-down.
#include "rtl/RT_Scrambler.h"
#include "tests/support/FixtureStores.h"
#include "tests/support/HostRunner.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/RunProgram.h"
#include "tests/support/S3TestServer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

using velmora::test::THostRun;
using velmora::test::THostRunner;
using velmora::test::TTempFolder;

// The fixture store holds its workspaces under these identifiers, and the options file, the
// expected request lines and the expected listings are all built from them, so a change to the
// fixture must be made here too. Each is 36 characters long, a length that GUIDOfStored counts on.
const std::string AlphaGUID = "00A10000-0000-4000-8000-000000000001";
const std::string BetaGUID = "00B20000-0000-4000-8000-000000000002";
const std::string GammaGUID = "00C30000-0000-4000-8000-000000000003";
const std::string EpsilonGUID = "00E50000-0000-4000-8000-000000000005";

// The keys typed for Delta: the secret ends with a blank, which is kept.
const std::string DeltaAccessKey = "AK";
// The server gets the same pair through ServerOptions. "Connection OK" can therefore only appear
// when the host signs with the blank included: a trimmed "SK" gives a different signature, which
// the server refuses.
const std::string DeltaSecretKey = "SK ";

// GoogleTest builds a new fixture object for each test, so the store, the options and the server's
// log start afresh there. Within one test they carry over: a second Run sees the workspaces, keys
// and activations that the first one left behind, and the later scripts of a test depend on that.
class HostWorkspaces : public ::testing::Test {
protected:
    // ServerOptions is static because it runs while the first member is being built, when the
    // paths and folders declared after it do not exist yet. It may use the constants above, but no
    // other member.
    HostWorkspaces() : Server(ServerOptions()) {}
    static velmora::test::TS3ServerOptions ServerOptions() {
        velmora::test::TS3ServerOptions options;
        options.ExtraKeys = {{DeltaAccessKey, DeltaSecretKey}};
        return options;
    }
    // Store and Options stay empty until this has run. A fixture store that fails to load ends
    // SetUp with a fatal failure, and GoogleTest then skips the test body, so no script runs
    // against a missing store.
    void SetUp() override {
        Store = Folder.File("portal.db");
        ASSERT_TRUE(velmora::test::LoadFixtureStore("PanelWorkspaceAdmin", Store, Folder));
        Options = Runner.Root().File("Options");
        std::filesystem::create_directories(Options);
        // Activated workspaces are a comma-separated list, which closing the Available Workspaces
        // dialog later extends at its end. The focused workspace is Beta, so a script that selects
        // nothing works on Beta: that is why the Admin tab and tool button tests expect Beta's
        // GUID in their requests.
        TTempFolder::Write(Options + "/Velmora.ini",
                           "[ActivatedWorkspaces]\r\nWorkspaceGUIDs=" + AlphaGUID + "," + BetaGUID +
                               "\r\n[DesignLibraryForm]\r\nFocusedWorkspaceGUID=" + BetaGUID + "\r\n");
    }
    // The script after the store, the S3 endpoints, the real date (the S3 server checks request
    // times), the request log and the start with sign-in.
    THostRun Run(const std::string& Body) {
        // The literal halves the backslashes, so the script line carries two between the parts of
        // the registry path. The quotes are part of the value, because the path is one argument of
        // the registry command.
        const std::string key = "\"Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\"";
        // Store, endpoints and clock are set before "start", so the host finds them from its first
        // moment. Body is put directly in front of "stop" and must end with a newline, or its last
        // command would run together with it. The same options folder goes to every call, which
        // lets one run read what an earlier one saved.
        THostRun run = Runner.Run("portal-store \"" + Store + "\"\n" +                                   //
                                      "registry " + key + " RestEndpoint \"" + Server.RestEndpoint() + "\"\n" +  //
                                      "registry " + key + " SoapEndpoint \"" + Server.SoapEndpoint() + "\"\n" +  //
                                      "clock-date real\nportal-log on\nstart\ndock-width 1000\nsign-in\npump\n" + Body + "stop\n",
                                  {"--options-folder", Options});
        // This is EXPECT rather than ASSERT because a fatal assertion cannot leave a function that
        // returns a value. The run is returned even after a failure, so callers must still check
        // sizes before they index its lines.
        EXPECT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
        return run;
    }
    // The store's workspaces as "GUID<tab>name" lines.
    std::vector<std::string> StoredRecords(const std::string& Kind) {
        // The records are read by a separate program from the store file after the host has ended.
        // What comes back was really written, not merely held in the host's memory.
        const velmora::test::TProgramRun list =
            velmora::test::RunProgram("velmora-portal", {"--store", Store, "list", Kind}, Folder);
        EXPECT_EQ(0, list.Exit) << list.Err;
        std::vector<std::string> lines;
        size_t start = 0;
        // Splits at newlines, drops empty lines and accepts a last line without a newline. For
        // "a\n\nb" start goes 0, 2, 3: "a" is taken, the empty line has end equal to start and is
        // skipped, and "b" ends at the text's size, 4; start is then 5 and the loop ends.
        while (start < list.Out.size()) {
            size_t end = list.Out.find('\n', start);
            if (end == std::string::npos) end = list.Out.size();
            if (end > start) lines.push_back(list.Out.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }
    // A line is a GUID of 36 characters, a tab, and the name from position 37. The size test comes
    // first because substr throws when its start lies beyond the end. The name must match exactly,
    // blanks included; the first match wins, and no match gives an empty string, which callers
    // must check for.
    std::string GUIDOfStored(const std::string& Name) {
        for (const std::string& line : StoredRecords("ULB_Workspace"))
            if (line.size() > 37 && line.substr(37) == Name) return line.substr(0, 36);
        return {};
    }
    // One field of a stored workspace, as `velmora-portal dump --show-secrets` writes it.
    std::string StoredField(const std::string& GUID, const std::string& Field) {
        const velmora::test::TProgramRun dump = velmora::test::RunProgram(
            "velmora-portal", {"--store", Store, "dump", "--show-secrets", "ULB_Workspace", GUID}, Folder);
        EXPECT_EQ(0, dump.Exit) << dump.Err;
        // Takes the text between the first opening tag and the closing tag after it. The 2 stands
        // for the angle brackets: "<IsPublic>" found at 0 has a name of 8 characters, so the value
        // begins at 10. A field that is absent and one that is empty both give an empty string,
        // and escaped characters are returned as they stand in the dump.
        const size_t open = dump.Out.find("<" + Field + ">");
        if (open == std::string::npos) return {};
        const size_t begin = open + Field.size() + 2;
        return dump.Out.substr(begin, dump.Out.find("</" + Field + ">", begin) - begin);
    }
    // The object writes and deletes the S3 server saw, as "PUT url" and "DELETE url".
    std::vector<std::string> ObjectRequests() const {
        // A write or delete is recognised either by its HTTP method or by its operation name, and
        // both kinds are brought into the same "/bucket/key" form, so tests need not know which
        // interface the host used. The log covers the server's whole life; a test that means one
        // run only must call this before the next run or remember the log's size.
        std::vector<std::string> seen;
        for (const auto& request : Server.Log()) {
            if (request.Method == "PUT" || request.Method == "DELETE")
                seen.push_back(request.Method + " " + Decoded(request.Url));
            if (request.Operation == "PutObject" || request.Operation == "PutObjectInline")
                seen.push_back("PUT /" + request.Params.at("Bucket") + "/" + request.Params.at("Key"));
            if (request.Operation == "DeleteObject")
                seen.push_back("DELETE /" + request.Params.at("Bucket") + "/" + request.Params.at("Key"));
        }
        return seen;
    }
    static std::string Decoded(const std::string& Url) {
        std::string text;
        for (size_t i = 0; i < Url.size(); ++i) {
            // An escape is decoded only when two characters follow the percent sign; a shorter
            // rest is copied as it is. In "a%2Fb" the sign is at 1, "2F" becomes a slash, and i
            // moves to 3 and then, by the loop, to 4, the "b". Two characters that are not
            // hexadecimal make stoi throw, and a plus sign is left alone.
            if (Url[i] == '%' && i + 2 < Url.size()) {
                text += char(std::stoi(Url.substr(i + 1, 2), nullptr, 16));
                i += 2;
            } else {
                text += Url[i];
            }
        }
        return text;
    }
    // The regular files in the host's temporary folder.
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> files;
        const std::filesystem::path folder = Runner.Root().Path() / "tmp";
        // The folder may not exist when a run needed no temporary file, and the iterator would
        // throw on a missing path. No folder therefore counts as no files. Subfolders are searched
        // as well.
        if (!std::filesystem::is_directory(folder)) return files;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file()) files.push_back(entry.path().string());
        return files;
    }
    // The message dialogs among the lines.
    static std::vector<std::string> Dialogs(const std::vector<std::string>& Lines) {
        std::vector<std::string> dialogs;
        // rfind with position 0 can match only at the start of the line, so this is a prefix test
        // that does not search the rest. The same idiom is used throughout these tests. Order is
        // kept, so the first entry is the first dialog shown.
        for (const std::string& line : Lines)
            if (line.rfind("dialog ", 0) == 0) dialogs.push_back(line);
        return dialogs;
    }
    // A case-sensitive search for the text anywhere in a line of the log. With a key as short as
    // "AK" it is strict: a line that happened to hold those two capitals for another reason would
    // fail the test as well.
    static bool NoLineHas(const THostRun& Run, const std::string& Text) {
        for (const std::string& line : Run.Log)
            if (line.find(Text) != std::string::npos) return false;
        return true;
    }

    // Members are destroyed in the reverse of this order, so the server outlives the runner whose
    // host talks to it, and both folders exist for as long as a run may need them.
    velmora::test::TS3TestServer Server;
    TTempFolder Folder;
    THostRunner Runner;
    std::string Store, Options;
};

// Scripts 1 and 2, and the Admin tab on the new workspace: a new workspace with its account,
// tested, activated and then edited and made public only after the question of its keys.
TEST_F(HostWorkspaces, ANewWorkspaceIsTestedActivatedEditedAndMadePublicOnlyWhenTheUserAgrees) {
    const std::string spinner = Folder.File("spinner.png"), list = Folder.File("list.png");
    // Every expect-modal and answer-dialog stands before the step that opens the form or dialog,
    // since the answer must be ready when it appears. The latency keeps the portal's answer back
    // long enough to check and picture the waiting state; it returns to 0 so later steps need no
    // timed pump. The name is typed with blanks around it, yet the script and the store look for
    // plain "Delta": names are trimmed, the secret is not.
    THostRun first = Run(
        // The store's answer comes a second after the cache's.
        "portal-latency 1000\n"
        "expect-modal TActivatedWorkspacesForm\n"
        "click WorkspacesButton\n"
        "echo cache-results\n"
        "check WorkspacesGrid Visible False\n"
        "check WhirlyImage Visible True\n"
        "png \"" + spinner + "\" ActivatedWorkspacesForm\n"
        "pump 1000\n"
        "echo portal-answer\n"
        "portal-latency 0\n"
        "check WorkspacesGrid Visible True\n"
        "check WhirlyImage Visible False\n"
        "items WorkspacesGrid\n"
        "echo listed\n"
        "png \"" + list + "\" ActivatedWorkspacesForm\n"
        "expect-modal TEditWorkspaceDialog\n"
        "click NewButton\n"
        "focus Edit_Name\n"
        "key Ctrl+A\n"
        "type \"  Delta  \"\n"
        "answer-dialog ok\n"
        "click Button_Ok\n"
        "echo description-asked\n"
        "type Edit_Description \"Parts of the next board.\"\n"
        "type Edit_AmazonS3AccountName \"Delta S3\"\n"
        "type Edit_AmazonS3BucketName velmora-test\n"
        "type Edit_AmazonS3KeyPrefix ws/delta/\n"
        "type Edit_AmazonS3AccessKey " + DeltaAccessKey + "\n"
        "type Edit_AmazonS3SecretKey \"" + DeltaSecretKey + "\"\n"
        "answer-dialog ok\n"
        "echo testing\n"
        "click Button_AmazonS3TestConnection\n"
        "echo tested\n"
        "click Button_Ok\n"
        "pump\n"
        "echo added\n"
        "items WorkspacesGrid\n"
        "treelist-click WorkspacesGrid \"Workspace Name=Delta\" Activated\n"
        "echo closing\n"
        "click CloseButton\n"
        "echo closed\n"
        "check WorkspaceCombo Text Delta\n"
        "echo selector\n"
        "items WorkspaceCombo\n"
        "echo selector-end\n");
    // The cache's answer shows the spinner, the portal's the list with the owners.
    EXPECT_TRUE(first.InOrder({"portal request GetAllWorkspaces", "echo cache-results", "echo portal-answer"})) << first.Text();
    // Each row is its index, a blank, and then the name, description, owner and activation
    // separated by tabs. The True of Alpha and Beta comes from the options file written in SetUp;
    // the workspace of the partner's account is listed too, though not activated.
    EXPECT_EQ((std::vector<std::string>{"0 Alpha\tParts of the first board.\tLocal User\tTrue",
                                        "1 Beta\tParts everyone may read.\tLocal User\tTrue",
                                        "2 Epsilon\tParts of a finished project.\tLocal User\tFalse",
                                        "3 Gamma\tPartner Works' parts.\tPartner User\tFalse",
                                        "4 Local Workspace\tThe first workspace of this portal.\tLocal User\tFalse"}),
              first.Between("echo portal-answer", "echo listed"));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(spinner, "panel/available-workspaces-spinner.png"));
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(list, "panel/available-workspaces-list.png"));

    // A blank description is refused and the dialog stays for the rest of the input.
    EXPECT_EQ((std::vector<std::string>{"dialog mtError \"Error\" \"Please enter a description.\" -> mrOk"}),
              Dialogs(first.Between("echo listed", "echo description-asked")))
        << first.Text();
    // The connection test wrote and deleted one object of its own under the typed prefix.
    const std::vector<std::string> objects = ObjectRequests();
    // Fatal, because both entries are indexed below. An exact count also shows that the test wrote
    // no second object and that saving and activating the workspace stored nothing on the server.
    ASSERT_EQ(2u, objects.size()) << first.Text();
    // The object's name ends in 16 hexadecimal digits that differ from run to run, so only their
    // form can be checked. regex_match must cover the whole string, which also fixes the bucket
    // and the prefix as they were typed.
    const std::regex put("PUT /velmora-test/ws/delta/velmora-connection-test-[0-9a-f]{16}");
    EXPECT_TRUE(std::regex_match(objects[0], put)) << objects[0];
    // Cutting the three letters of "PUT" and putting "DELETE" in front turns the first request
    // into the one expected second. The deletion must therefore name exactly the object that was
    // written, and come after it.
    EXPECT_EQ("DELETE" + objects[0].substr(3), objects[1]);
    EXPECT_TRUE(first.Has("dialog mtInformation \"Information\" \"Connection OK\" -> mrOk")) << first.Text();
    EXPECT_EQ(std::vector<std::string>{}, TemporaryFiles());

    // Delta is stored with its keys scrambled, untrimmed, and activated on closing.
    const std::string delta = GUIDOfStored("Delta");
    // Everything after this addresses the workspace by its GUID. Going on with an empty one would
    // bury the real failure under a row of others.
    ASSERT_FALSE(delta.empty()) << "the store holds no Delta";
    std::string access, secret;
    // The store's field names differ from the dialog's: the access key is kept as
    // AmazonS3PublicKey and the secret as AmazonS3PrivateKey. The scrambled text is turned back
    // with the workspace credentials key and compared with what was typed, so a change of key or
    // of scrambling on one side only shows up here.
    ASSERT_TRUE(velmora::UnscrambleText(StoredField(delta, "AmazonS3PublicKey"), velmora::WorkspaceCredentialsKey, access));
    ASSERT_TRUE(velmora::UnscrambleText(StoredField(delta, "AmazonS3PrivateKey"), velmora::WorkspaceCredentialsKey, secret));
    EXPECT_EQ(DeltaAccessKey, access);
    EXPECT_EQ(DeltaSecretKey, secret);
    EXPECT_EQ("ws/delta/", StoredField(delta, "AmazonS3KeyPrefix"));
    EXPECT_EQ("false", StoredField(delta, "IsPublic"));
    // The 0 at the end marks an ordinary refresh; the tool button test shows a full one sending 1.
    // Lying between the two echoes, the request is tied to the closing of the dialog and not to
    // the click that ticked the row.
    EXPECT_TRUE(first.InOrder({"echo closing", "portal request RefreshULB_Universe " + delta + " 0", "echo closed"}))
        << "the activation's refresh, under its progress dialog";
    EXPECT_TRUE(first.InOrder({"echo closing",
                               "option Velmora [ActivatedWorkspaces] WorkspaceGUIDs=\"" + AlphaGUID + "," + BetaGUID +
                                   "," + delta + "\"",
                               "echo closed"}))
        << first.Text();
    // The selector offers activated workspaces only, so Epsilon, Gamma and Local Workspace are
    // absent although the grid listed them.
    EXPECT_EQ((std::vector<std::string>{"0 Alpha", "1 Beta", "2 Delta"}), first.Between("echo selector", "echo selector-end"));
    EXPECT_TRUE(NoLineHas(first, DeltaAccessKey)) << "the access key reached the host's log";
    EXPECT_TRUE(NoLineHas(first, DeltaSecretKey)) << "the secret key reached the host's log";

    // Script 2: the secret shows as three stars; a wrong one fails with the server's reason and
    // Cancel keeps the store; public only after Yes to the question of the keys.
    const std::string edit = Folder.File("edit.png");
    // The server's log goes on from the first run. This index separates the first script's
    // successful connection test from the requests of the second script, which are all expected to
    // be refused.
    const size_t objectsBefore = Server.Log().size();
    // The dialog is opened twice. The first time a wrong secret is tested and then cancelled; the
    // second time only the public box is changed, so saving must keep the secret that was not
    // touched. After No the dialog is still open with its box ticked, which is why a second click
    // on OK is enough to ask again.
    THostRun second = Run(
        "expect-modal TActivatedWorkspacesForm\n"
        "click WorkspacesButton\n"
        "pump\n"
        "treelist-click WorkspacesGrid \"Workspace Name=Delta\"\n"
        "expect-modal TEditWorkspaceDialog\n"
        "click EditButton\n"
        "check Edit_AmazonS3SecretKey PasswordChar *\n"
        "png \"" + edit + "\" EditWorkspaceDialog\n"
        "focus Edit_AmazonS3SecretKey\n"
        "key Ctrl+A\n"
        "type wrong\n"
        "answer-dialog ok\n"
        "echo testing\n"
        "click Button_AmazonS3TestConnection\n"
        "echo cancelling\n"
        "click Button_Cancel\n"
        "pump\n"
        "echo cancelled\n"
        "expect-modal TEditWorkspaceDialog\n"
        "click EditButton\n"
        "click CheckBox_Public\n"
        "answer-dialog no\n"
        "echo no\n"
        "click Button_Ok\n"
        "echo still-open\n"
        "check CheckBox_Public Checked True\n"
        "answer-dialog yes\n"
        "click Button_Ok\n"
        "pump\n"
        "echo published\n"
        "click CloseButton\n");
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(edit, "panel/edit-workspace-keys.png"));
    const std::vector<std::string> testing = Dialogs(second.Between("echo testing", "echo cancelling"));
    ASSERT_EQ(1u, testing.size()) << second.Text();
    EXPECT_EQ(0u, testing[0].rfind("dialog mtError \"Error\" \"", 0)) << testing[0];
    EXPECT_NE(std::string::npos, testing[0].find("SignatureDoesNotMatch")) << testing[0];
    const std::vector<std::string> cancelled = second.Between("echo cancelling", "echo cancelled");
    // The span reaches past the pump that follows Cancel, so an update sent late would be found as
    // well.
    EXPECT_TRUE(std::none_of(cancelled.begin(), cancelled.end(),
                             [](const std::string& line) { return line.rfind("portal request Update", 0) == 0; }))
        << "Cancel sends nothing";
    const std::vector<velmora::test::TLoggedRequest> log = Server.Log();
    // Without this the loop below would pass on an empty range. At least one request must have
    // arrived, and each one in the second run must have been refused with 403, so the saving that
    // followed wrote no object either.
    ASSERT_LT(objectsBefore, log.size()) << "the wrong secret reached the server";
    for (size_t i = objectsBefore; i < log.size(); ++i)
        EXPECT_EQ(403, log[i].Status) << log[i].Method << " " << log[i].Url << ": only the refused test";
    // Emptied first so that the value from the first run cannot satisfy the comparison. The read
    // comes after both edits, so it covers the cancelled one and also the saved one, where the
    // field showed stars and the stored key had to survive.
    secret.clear();
    ASSERT_TRUE(velmora::UnscrambleText(StoredField(delta, "AmazonS3PrivateKey"), velmora::WorkspaceCredentialsKey, secret));
    EXPECT_EQ(DeltaSecretKey, secret) << "the wrong secret was never stored";
    const std::vector<std::string> no = Dialogs(second.Between("echo no", "echo still-open"));
    ASSERT_EQ(1u, no.size()) << second.Text();
    EXPECT_EQ(0u, no[0].rfind("dialog mtConfirmation \"World Readable Workspace\" \"Every user who can read", 0)) << no[0];
    EXPECT_NE(std::string::npos, no[0].find("-> mrNo"));
    EXPECT_TRUE(second.InOrder({"echo still-open", "portal request UpdateWorkspaces " + delta, "echo published"}));
    // Counted over the whole run: neither Cancel nor the answer No sent an update, and Yes sent
    // exactly one.
    EXPECT_EQ(1, int(second.Starting("portal request UpdateWorkspaces").size()));
    EXPECT_EQ("true", StoredField(delta, "IsPublic"));
    EXPECT_TRUE(NoLineHas(second, DeltaSecretKey));

    // The Admin tab on Delta, public and with keys: Private is sent at once; Public again is
    // asked about and No sends nothing.
    // (Closing Available Workspaces without a new activation selected the first workspace.)
    THostRun third = Run(
        "check WorkspaceCombo Text Alpha\n"
        "select WorkspaceCombo Delta\n"
        "select TopLevelTabs Admin\n"
        "pump\n"
        "check RadioGroup_Permissions ItemIndex 0\n"
        "echo private\n"
        "select RadioGroup_Permissions \"Private  (available only to users of your account)\"\n"
        "pump\n"
        "echo public\n"
        "answer-dialog no\n"
        "select RadioGroup_Permissions \"Public  (available to all users)\"\n"
        "pump\n"
        "echo answered\n"
        "check RadioGroup_Permissions ItemIndex 1\n");
    // The list is taken from the whole third run, so a single entry proves both halves: Private
    // was sent and the declined Public was not. In the radio group index 0 is Public and 1 is
    // Private, and the script's last check finds it back at 1.
    EXPECT_EQ(std::vector<std::string>{"portal request UpdateWorkspaces " + delta},
              third.Starting("portal request UpdateWorkspaces"));
    EXPECT_TRUE(third.InOrder({"echo private", "portal request UpdateWorkspaces " + delta, "echo public"}));
    const std::vector<std::string> asked = Dialogs(third.Between("echo public", "echo answered"));
    ASSERT_EQ(1u, asked.size()) << third.Text();
    EXPECT_EQ(0u, asked[0].rfind("dialog mtConfirmation \"World Readable Workspace\" \"Every user who can read", 0)) << asked[0];
    // "-> mrNo" has 7 characters, so finding it at the size less 7 means the line ends there.
    // Nothing may follow the answer.
    EXPECT_EQ(asked[0].size() - 7, asked[0].rfind("-> mrNo")) << asked[0];
    EXPECT_EQ("false", StoredField(delta, "IsPublic"));
}

// Script 3: deleting is offered only for workspaces the user may change; two deleted at once take
// what they own with them while the automatic refresh is suspended.
TEST_F(HostWorkspaces, DeletingWorkspacesNeedsRightsToEachAndTakesWhatTheyOwn) {
    // The first selection joins an own workspace with one of the partner's account, the second
    // joins two own ones. Ctrl is held for the second click of each pair so that it adds to the
    // selection; the plain click on Alpha in between drops the old selection. The menu is closed
    // with Escape before that click.
    THostRun run = Run(
        "expect-modal TActivatedWorkspacesForm\n"
        "click WorkspacesButton\n"
        "pump\n"
        "treelist-click WorkspacesGrid \"Workspace Name=Alpha\"\n"
        "keydown Ctrl\n"
        "treelist-click WorkspacesGrid \"Workspace Name=Gamma\"\n"
        "keyup Ctrl\n"
        "check DeleteButton Enabled False\n"
        "expect-menu\n"
        "rclick WorkspacesGrid 100 30\n"
        "echo menu\n"
        "items menu\n"
        "echo menu-end\n"
        "key Esc\n"
        "treelist-click WorkspacesGrid \"Workspace Name=Alpha\"\n"
        "keydown Ctrl\n"
        "treelist-click WorkspacesGrid \"Workspace Name=Epsilon\"\n"
        "keyup Ctrl\n"
        "check DeleteButton Enabled True\n"
        "answer-dialog yes\n"
        "expect-modal TTransactionProgressForm\n"
        "expect-modal TTransactionProgressForm\n"
        "echo deleting\n"
        "click DeleteButton\n"
        "echo deleted\n"
        "items WorkspacesGrid\n"
        "click CloseButton\n");
    // The button is disabled for this selection, while the menu leaves its Delete item out
    // altogether. Edit stays in the menu but is disabled with two rows selected, and New does not
    // depend on the selection.
    EXPECT_EQ((std::vector<std::string>{"0 New...", "1 Edit... disabled"}), run.Between("echo menu", "echo menu-end"))
        << "no Delete... for a selection with Partner Works' Gamma";
    const std::vector<std::string> deleting = run.Between("echo deleting", "echo deleted");
    ASSERT_FALSE(deleting.empty());
    // The question must be the very first line after the click, so nothing was sent before the
    // user agreed. The backslashes are doubled because the log writes line breaks as visible
    // escapes.
    EXPECT_EQ("dialog mtConfirmation \"Confirm Delete Workspaces\" \"Are you sure you want to delete the workspaces"
              "\\r\\n\\r\\n    Alpha\\r\\n    Epsilon\\r\\n\\r\\n and all their contents?\" -> mrYes",
              deleting[0]);
    // Only the refresh switches and the delete requests are kept; other lines between them do not
    // matter here. State 0 must precede the first deletion and state 1 follow the last, so the
    // suspension spans both workspaces. Within each, the categories go before the workspace that
    // owns them.
    std::vector<std::string> flow;
    for (const std::string& line : deleting)
        if (line.rfind("callback state", 0) == 0 || line.rfind("portal request Delete", 0) == 0) flow.push_back(line);
    EXPECT_EQ((std::vector<std::string>{"callback state cookie=2 state=0",
                                        "portal request DeleteCategories 0CA10000-0000-4000-8000-000000000001",
                                        "portal request DeleteWorkspaces " + AlphaGUID,
                                        "portal request DeleteCategories 0CE50000-0000-4000-8000-000000000005",
                                        "portal request DeleteWorkspaces " + EpsilonGUID,
                                        "callback state cookie=2 state=1"}),
              flow);
    // The comparison depends on the order in which the program lists the records, which is not by
    // name: Local Workspace comes before Beta.
    EXPECT_EQ((std::vector<std::string>{"5EED0800-0000-4000-8000-000000000001\tLocal Workspace", BetaGUID + "\tBeta",
                                        GammaGUID + "\tGamma"}),
              StoredRecords("ULB_Workspace"));
    EXPECT_EQ(std::vector<std::string>{}, StoredRecords("ULB_Category")) << "the records they owned went with them";
}

// Script 4 on Beta: both contacts with 26 levels each; Private is stored; a refused Public shows
// the portal's reason and the switch returns to Private.
TEST_F(HostWorkspaces, TheAdminTabShowsTheContactsLevelsAndKeepsTheStatusThePortalKept) {
    const std::string admin = Folder.File("admin.png");
    // Beta is selected from the start through the options file and is public, index 0. The refusal
    // is armed only after Private has been stored, so the first update succeeds and the second one
    // fails.
    THostRun run = Run(
        "select TopLevelTabs Admin\n"
        "pump\n"
        "echo contacts\n"
        "items Grid_Contacts\n"
        "echo levels\n"
        "items Grid_PermissionData\n"
        "echo shown\n"
        "png \"" + admin + "\"\n"
        "check RadioGroup_Permissions ItemIndex 0\n"
        "select RadioGroup_Permissions \"Private  (available only to users of your account)\"\n"
        "pump\n"
        "echo private\n"
        "treelist-click Grid_Contacts \"Contacts=Second User\"\n"
        "echo second\n"
        "items Grid_PermissionData\n"
        "echo second-shown\n"
        "portal-fail UpdateWorkspaces denied\n"
        "answer-dialog ok\n"
        "select RadioGroup_Permissions \"Public  (available to all users)\"\n"
        "pump\n"
        "echo refused\n"
        "check RadioGroup_Permissions ItemIndex 1\n");
    EXPECT_EQ((std::vector<std::string>{"0 Local User", "1 Second User"}), run.Between("echo contacts", "echo levels"));
    const std::vector<std::string> levels = run.Between("echo levels", "echo shown");
    // Fatal because the rows below are read by index, up to 25.
    ASSERT_EQ(26u, levels.size()) << run.Text();
    // Rounded to the nearest, ties to even: 0.5 reads as 0, 1.5 and 2.6 show their numbers, -1 nothing.
    const struct {
        // Line repeats the row number because the host's listing puts it in front of each item.
        // The samples cover each way a level can be shown: 0 and 1 have words, other numbers
        // appear as figures, so 1.5 becomes 2 and 2.6 becomes 3, and a negative level leaves the
        // cell empty.
        int Row;
        const char* Line;
    } rows[] = {{0, "0 Action Check Items\tRead Only"}, {1, "1 Bom Items\tFull Control"},
                {14, "14 Permissions\tRead Only"},  {19, "19 Quote Items\t3"},
                {20, "20 Quotes\t"},                 {25, "25 Workspace\t2"}};
    for (const auto& row : rows) EXPECT_EQ(row.Line, levels[size_t(row.Row)]);
    // The tabs and the tab's page; the tool bars above are the shell's pictures.
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(admin, "panel/admin-tab.png", RECT{0, 80, 1024, 738}));
    const std::vector<std::string> second = run.Between("echo second", "echo second-shown");
    ASSERT_EQ(26u, second.size());
    EXPECT_EQ("11 Documents\tFull Control", second[11]);
    EXPECT_EQ("0 Action Check Items\tRead Only", second[0]);

    EXPECT_TRUE(run.InOrder({"portal request UpdateWorkspaces " + BetaGUID, "echo private"}));
    const std::vector<std::string> refused = run.Between("echo second-shown", "echo refused");
    EXPECT_NE(refused.end(), std::find(refused.begin(), refused.end(),
                                       "dialog mtError \"Error Editing Workspace\" \"Unable to change Workspace public "
                                       "status.\\r\\ndenied\" -> mrOk"))
        << run.Text();
    // One value settles two things. It is false because the first change was stored, and it is
    // still false because the refused one was not.
    EXPECT_EQ("false", StoredField(BetaGUID, "IsPublic"));
}

// Script 5: the tool buttons and menus.
// Available Workspaces while the mouse holds something of it: answered during its caption's drag,
// it closes there and then, not at the release; with its X held, Enter, Space, Escape, Tab and a
// letter reach none of its controls, and the X let go elsewhere closes nothing: the dialog stays
// until its Close button. The answer waited for the release, and Enter reached the Close button.
TEST_F(HostWorkspaces, AvailableWorkspacesHeldByTheMouseClosesOnlyAsToldAndTakesNoKey) {
    // A negative y lies above the form's own origin, in its caption, where the drag starts and the
    // X is. Focusing the combo box is the proof that the dialog has gone, so in the first case it
    // stands before the release and in the second after the Close button.
    const struct {
        const char* Name;
        std::string Lines;
    } cases[] = {
        {"answered during its caption's drag",
         "press ActivatedWorkspacesForm 200 -10\n"
         "move ActivatedWorkspacesForm 240 20\n"
         "answer cancel\n"
         // Behind the dialog the combo box would take no focus.
         "focus WorkspaceCombo\n"
         "echo closed\n"
         "release HostMainWindow 500 300\n"},
        {"keys while its X is held",
         "press ActivatedWorkspacesForm 560 -11\n"
         "key Enter\n"
         "key Space\n"
         "key Esc\n"
         "key Tab\n"
         "key A\n"
         "move ActivatedWorkspacesForm 300 200\n"
         "release ActivatedWorkspacesForm 300 200\n"
         "check ActivatedWorkspacesForm Visible True\n"
         "echo stays\n"
         "click CloseButton\n"
         "focus WorkspaceCombo\n"
         "echo closed\n"},
    };
    // Each case starts a host of its own on the same store and options, so one case leaves no held
    // mouse button to the next. The trace puts the case's name into any failure, including one
    // raised inside Run.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        THostRun run = Run("expect-modal TActivatedWorkspacesForm\nclick WorkspacesButton\n" + c.Lines + "pump\n");
        EXPECT_TRUE(run.Has("echo closed")) << run.Text();
    }
}

TEST_F(HostWorkspaces, TheToolButtonsAndMenusDoWhatTheySay) {
    const std::string dropped = Folder.File("dropped.png");
    const size_t s3Before = Server.Log().size();
    // The x of a click chooses the part of a split button: 10 lies on the button itself and acts
    // at once, 30 lies on its arrow and opens the menu. That is why expect-menu comes before the
    // clicks at 30 only.
    THostRun run = Run(
        "echo refresh\n"
        "click RefreshButton 10 10\n"
        "pump\n"
        "echo refresh-item\n"
        "expect-menu\n"
        "click RefreshButton 30 10\n"
        "select menu Refresh\n"
        "pump\n"
        "echo full-refresh\n"
        "expect-menu\n"
        "click RefreshButton 30 10\n"
        "select menu \"Full Refresh...\"\n"
        "pump\n"
        "echo sign-out\n"
        "click SignInButton\n"
        "pump\n"
        "check SignInButton Hint \"Sign In\"\n"
        "check SignInButton ImageIndex 4\n"
        "echo sign-in\n"
        "click SignInButton\n"
        "pump\n"
        "check SignInButton Hint \"Sign Out\"\n"
        "check SignInButton ImageIndex 6\n"
        "echo account\n"
        "click AccountButton 8 8\n"
        "echo import\n"
        "project Board /w/Board.PrjPcb\n"
        "project-import changed\n"
        "expect-menu\n"
        "click ImportWizardsButton 30 10\n"
        "select menu \"Import BOM from Focused Project...\"\n"
        "echo clean-up\n"
        "answer-dialog ok\n"
        "expect-menu\n"
        "click ImportWizardsButton 30 10\n"
        "select menu \"Clean Up S3 Documents\"\n"
        "pump\n"
        "echo suppliers\n"
        "click SuppliersButton\n"
        "check SupplierOptionsPanel Visible True\n"
        "check SupplierQuotesCheckBox Checked True\n"
        "png \"" + dropped + "\"\n"
        "click SupplierQuotesCheckBox\n"
        "check SupplierQuotesCheckBox Checked False\n"
        "key Esc\n"
        "check SupplierOptionsPanel Visible False\n"
        // Its button opens and closes it; a click elsewhere closes it too.
        "click SuppliersButton\n"
        "check SupplierOptionsPanel Visible True\n"
        "click SuppliersButton\n"
        "check SupplierOptionsPanel Visible False\n"
        "click SuppliersButton\n"
        "check SupplierOptionsPanel Visible True\n"
        "click DocumentArea\n"
        "check SupplierOptionsPanel Visible False\n"
        "check SupplierQuotesCheckBox Checked False\n"
        "echo stopping\n");
    // Each a refresh of the selected workspace; the full one asks for everything anew.
    const auto refreshes = [&](const char* From, const char* To) {
        // The prefix has 35 characters with its closing blank, so what is kept is the GUID, a
        // blank and the flag. The lambda returns all refreshes in the span, and comparing with a
        // list of one therefore also rules out a second request.
        std::vector<std::string> sent;
        for (const std::string& line : run.Between(From, To))
            if (line.rfind("portal request RefreshULB_Universe ", 0) == 0) sent.push_back(line.substr(35));
        return sent;
    };
    EXPECT_EQ(std::vector<std::string>{BetaGUID + " 0"}, refreshes("echo refresh", "echo refresh-item")) << run.Text();
    EXPECT_EQ(std::vector<std::string>{BetaGUID + " 0"}, refreshes("echo refresh-item", "echo full-refresh"));
    EXPECT_EQ(std::vector<std::string>{BetaGUID + " 1"}, refreshes("echo full-refresh", "echo sign-out"));
    // Run has already signed in, so the first click on this button signs out and the second signs
    // in again. The hint names what the next click will do, not the present state.
    EXPECT_TRUE(run.InOrder({"echo sign-out", "portal SignOut", "echo sign-in", "portal SignIn 1 0 false", "echo account"}))
        << run.Text();
    EXPECT_TRUE(run.InOrder({"echo account",
                             "process Client:SetupPreferences \"Server=Halvane|PageName=AccountManagement\"",
                             "echo import"}));
    EXPECT_TRUE(run.InOrder({"echo import", "project Board ImportIntoWorkspace 2 -> changed", "echo clean-up"}));
    // Requests and dialogs are cut to 40 characters. The two request lines fit into that whole,
    // while the long error is recognised by its start here and compared in full further down.
    // Exactly three entries mean that the command reads both lists, then stops with the error.
    std::vector<std::string> cleanUp;
    for (const std::string& line : run.Between("echo clean-up", "echo suppliers"))
        if (line.rfind("portal request", 0) == 0 || line.rfind("dialog ", 0) == 0) cleanUp.push_back(line.substr(0, 40));
    ASSERT_EQ(3u, cleanUp.size()) << run.Text();
    EXPECT_EQ("portal request GetAllWorkspaces", cleanUp[0]);
    EXPECT_EQ("portal request GetAllDocumentRevisions", cleanUp[1]);
    EXPECT_EQ(0u, cleanUp[2].rfind("dialog mtError", 0));
    EXPECT_TRUE(run.Has("dialog mtError \"Error\" \"The clean-up of S3 documents needs the storage account of the "
                        "former shared store in the settings (\\\\Software\\\\Korvex2004\\\\Velmora\\\\AmazonS3\\\\CleanUp).\" "
                        "-> mrOk"))
        << run.Text();
    // The count was taken before the run, so this covers every command of the script and not only
    // the clean-up.
    EXPECT_EQ(s3Before, Server.Log().size()) << "the clean-up touched nothing";
    // The drop-down under its button.
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(dropped, "panel/supplier-options.png", RECT{708, 48, 966, 162}));
    // The box was cleared with a click and was still clear when the panel had been opened and
    // closed again; the setting is looked for after the last echo, where the host shuts down.
    EXPECT_TRUE(run.InOrder({"echo stopping", "option Velmora [DesignLibraryForm] SupplierQuotes=\"0\""})) << run.Text();
}

// "Account Preferences" at the dock's own width (through the chevron of its band) reaches the
// host's task handler, and the host opens its preferences at the account page: who signs in and
// whether the session is open, with a button that signs in or out as the panel's own does. The
// page follows a sign-out from the panel; Close hides it, the button opens it again, Escape
// closes it too.
TEST_F(HostWorkspaces, AccountPreferencesOpenTheHostsAccountPageWhichSignsInAndOut) {
    const std::string picture = Folder.File("preferences.png");
    // Calls the runner directly because the fixture's Run would sign in and widen the dock to
    // 1000. This test needs a session that is not open yet, and a dock narrow enough to push the
    // button behind the chevron. It must therefore supply the "stop" and the options folder
    // itself. The panel's menu item is called "Sign in" even while the session is open, and
    // choosing it then signs out.
    THostRun run = Runner.Run("portal-store \"" + Store + "\"\n"
                              "start\npump\n"
                              "echo account\n"
                              "expect-menu\n"
                              "coolbar-chevron TopLevelCoolBar PreferencesToolBar\n"
                              "select menu \"Account Preferences\"\n"
                              "pump\n"
                              "echo shown\n"
                              "check HostPreferences Visible True\n"
                              "check PreferencesPage Caption \"Account Management\"\n"
                              "check AccountUser Caption \"local.user@velmora.invalid\"\n"
                              "check AccountStatus Caption \"Not signed in\"\n"
                              "check AccountSignInButton Caption \"Sign In\"\n"
                              "check SignInButton Hint \"Sign In\"\n"
                              "echo sign-in\n"
                              "click AccountSignInButton\n"
                              "pump\n"
                              "check AccountStatus Caption \"Signed in\"\n"
                              "check AccountSignInButton Caption \"Sign Out\"\n"
                              "check SignInButton Hint \"Sign Out\"\n"
                              "png \"" + picture + "\"\n"
                              "echo panel-sign-out\n"
                              "expect-menu\n"
                              "coolbar-chevron TopLevelCoolBar PreferencesToolBar\n"
                              "select menu \"Sign in\"\n"
                              "pump\n"
                              "check AccountStatus Caption \"Not signed in\"\n"
                              "check AccountSignInButton Caption \"Sign In\"\n"
                              "click PreferencesCloseButton\n"
                              "check HostPreferences Visible False\n"
                              "echo again\n"
                              "expect-menu\n"
                              "coolbar-chevron TopLevelCoolBar PreferencesToolBar\n"
                              "select menu \"Account Preferences\"\n"
                              "pump\n"
                              "check HostPreferences Visible True\n"
                              "key Esc\n"
                              "check HostPreferences Visible False\n"
                              "stop\n",
                              {"--options-folder", Options});
    ASSERT_EQ(0, run.ExitCode) << run.Text() << run.Errors;
    const std::string task = "ZQDProcess://Client:SetupPreferences?Server=Halvane|PageName=AccountManagement";
    // One chain from click to page: the panel asks the workspace for the task handler, hands it
    // the address, and the host turns that into a process whose parameters are the part after the
    // question mark, then shows the page named there. A break at any link leaves the later lines
    // missing.
    EXPECT_TRUE(run.InOrder({"echo account", "workspace GetHandlerAddress \"PickATask\"", "task Navigate \"" + task + "\"",
                             "process Client:SetupPreferences \"Server=Halvane|PageName=AccountManagement\"",
                             "host shows preferences page \"AccountManagement\"", "echo shown"}))
        << run.Text();
    // The notification after signing in is what keeps the two sides together: the script signs in
    // on the host's page and then finds the panel's own button changed to "Sign Out". The other
    // direction is covered by the sign-out from the panel, which the page follows.
    EXPECT_TRUE(run.InOrder({"echo sign-in", "portal SignIn 1 0 false", "portal signed in \"local.user@velmora.invalid\"",
                             "host notifies portal 0", "echo panel-sign-out", "portal SignOut", "echo again",
                             "host shows preferences page \"AccountManagement\""}))
        << run.Text();
    EXPECT_TRUE(velmora::test::ScreenMatchesGolden(picture, "panel/host-preferences-account.png", RECT{300, 286, 724, 480}));
}

}  // namespace
