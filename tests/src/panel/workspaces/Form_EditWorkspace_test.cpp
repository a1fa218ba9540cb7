// The "Edit Workspace" dialog over a real store and the local S3 server: what it shows and
// stores, the order of its checks, the question before keys go public, and what
// "&Test Connection" sends and leaves behind, driven as a user would through the script words.
#include "src/panel/workspaces/Form_EditWorkspace.h"

#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/Presenter.h"
#include "platform/backend/ScriptDriver.h"
#include "platform/gdi/Surface.h"
#include "platform/win/WindowSystem.h"
#include "tests/support/PictureCompare.h"
#include "platform/rtl/FileUtils.h"
#include "platform/vcl/MessageDialogs.h"
#include "rtl/RT_Scrambler.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPEdits2.h"
#include "src/model/LifeCycleManager_Records.h"
#include "tests/support/DocumentStorageTesting.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <functional>
#include <regex>
#include <sstream>

namespace velmora {
namespace {

using records::Text;

// Joins the storage fixture's S3 server with a script word that runs Action, so that a test can
// open the modal dialog and work it from the same script. Tests without a modal run use Open and
// set the edits directly. What happened is read back from the messages shown, the server's log and
// the temporary folder.
class EditWorkspaceDialog : public test::TDocumentStorageTest {
protected:
    void SetUp() override {
        test::TDocumentStorageTest::SetUp();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        // The word is bound to this fixture and must be unregistered before the fixture goes;
        // without an Action it only reports success.
        backend::RegisterPresenterCommand("test-run", "", "runs what the test hands the script",
                                          [this](const std::vector<std::string>&, std::string&) {
                                              if (Action) Action();
                                              return true;
                                          });
    }
    // The word goes first and the storage fixture last, so the dialog is freed while the store and
    // the server still exist.
    void TearDown() override {
        backend::UnregisterPresenterCommand("test-run");
        if (Dialog) Dialog->Free();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        test::TDocumentStorageTest::TearDown();
    }
    // Creates the dialog without running it as modal. A test that opens several frees each one and
    // sets Dialog to null, or TearDown would free the last one again.
    TEditWorkspaceDialog* Open() {
        Dialog = Create<TEditWorkspaceDialog>(nullptr);
        return Dialog;
    }
    // Fills the S3 part of the open dialog, with the fixture's bucket unless one is given.
    void EnterAccount(const std::string& Prefix, const std::string& AccessKey, const std::string& SecretKey) {
        EnterAccount(Prefix, AccessKey, SecretKey, Bucket);
    }
    // Takes the bucket as well, so that a test can name one that does not exist or leave it empty.
    // The account name is fixed, as no check here depends on it.
    void EnterAccount(const std::string& Prefix, const std::string& AccessKey, const std::string& SecretKey,
                      const std::string& InBucket) {
        Dialog->Edit_AmazonS3AccountName->SetText("Test account");
        Dialog->Edit_AmazonS3BucketName->SetText(InBucket);
        Dialog->Edit_AmazonS3KeyPrefix->SetText(Prefix);
        Dialog->Edit_AmazonS3AccessKey->SetText(AccessKey);
        Dialog->Edit_AmazonS3SecretKey->SetText(SecretKey);
    }
    // Runs script lines; Action is what "test-run" does.
    void RunScript(const std::string& Lines) {
        // The script reads from a stream, so the text is wrapped in one that lives until Run
        // returns.
        std::istringstream lines(Lines);
        backend::TPresenterScript script(lines, "test");
        std::string errors;
        EXPECT_EQ(0, script.Run(errors)) << errors;
    }
    // The texts of all message dialogs since User.Shown was last cleared, in the order shown.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& dialog : User.Shown) texts.push_back(dialog.Message);
        return texts;
    }
    // What the user's private temporary folder holds.
    std::vector<std::string> TemporaryFiles() const {
        std::vector<std::string> names;
        // The folder lies under the isolated home and ends in the user's number: user 1000 gets
        // "tmp/velmora-1000".
        const std::string folder = User.File("home") + "/tmp/velmora-" + std::to_string(getuid());
        // A folder that was never made counts as empty, so the caller sees no difference between
        // the two.
        if (DIR* dir = opendir(folder.c_str())) {
            // Names that start with a dot are skipped, which leaves out the entries "." and ".."
            // but hidden files too.
            while (dirent* entry = readdir(dir))
                if (entry->d_name[0] != '.') names.push_back(entry->d_name);
            closedir(dir);
        }
        return names;
    }
    // The object writes and deletes the server saw, as "PUT key" and "DELETE key" (REST or SOAP).
    std::vector<std::string> ObjectRequests(size_t From = 0) const {
        std::vector<std::string> seen;
        // Works on its own copy of the log. From is a position in it: pass the log's length from
        // before an action to see only what that action sent.
        const auto log = Server.Log();
        for (size_t i = From; i < log.size(); ++i) {
            const auto& request = log[i];
            // REST requests carry bucket and key in the address, which may be percent-encoded, so
            // it is decoded before the texts are compared.
            if (request.Method == "PUT") seen.push_back("PUT " + Decoded(request.Url));
            if (request.Method == "DELETE") seen.push_back("DELETE " + Decoded(request.Url));
            // A SOAP delete has its bucket and key as parameters. They are joined in the form of a
            // REST path, so that callers need not know which way was used.
            if (request.Operation == "DeleteObject")
                seen.push_back("DELETE /" + request.Params.at("Bucket") + "/" + request.Params.at("Key"));
        }
        return seen;
    }
    // Turns "%2F" back into "/" and leaves other characters as they are, "+" included. Two hex
    // digits must follow the percent sign: std::stoi throws when there are none.
    static std::string Decoded(const std::string& Url) {
        std::string text;
        for (size_t i = 0; i < Url.size(); ++i) {
            // The bound needs two more characters after the percent sign; one too close to the end
            // is copied as it stands.
            if (Url[i] == '%' && i + 2 < Url.size()) {
                text += char(std::stoi(Url.substr(i + 1, 2), nullptr, 16));
                // Skips the two digits; the loop's own step moves past the last of them.
                i += 2;
            } else {
                text += Url[i];
            }
        }
        return text;
    }

    TEditWorkspaceDialog* Dialog = nullptr;
    // What "test-run" does. The lambdas refer to locals of the running test, so it is of use only
    // until the test ends.
    std::function<void()> Action;
};

TEST_F(EditWorkspaceDialog, TheFormHasItsFieldsButtonsAndTexts) {
    Open();
    EXPECT_EQ("Edit Workspace", Dialog->Caption());
    EXPECT_EQ(441, Dialog->ClientWidth());
    EXPECT_EQ(477, Dialog->ClientHeight());
    EXPECT_EQ(340, Dialog->Edit_Name->Width());
    // The secret is masked, while a password character of 0 leaves the access key id readable.
    EXPECT_EQ(u'*', Dialog->Edit_AmazonS3SecretKey->PasswordChar());
    EXPECT_EQ(0, Dialog->Edit_AmazonS3AccessKey->PasswordChar());
    EXPECT_EQ("&Test Connection", Dialog->Button_AmazonS3TestConnection->Caption());
    EXPECT_EQ("World readable", Dialog->CheckBox_Public->Caption());
    EXPECT_EQ(clRed, Dialog->CheckBox_Public->Font().Color());
    EXPECT_EQ("&OK", Dialog->Button_Ok->Caption());
    EXPECT_TRUE(Dialog->Button_Ok->Default());
    // OK carries no result of its own, because it has to check the input first. With mrOk on the
    // button the dialog would close even when a check fails.
    EXPECT_EQ(mrNone, Dialog->Button_Ok->ModalResult());
    EXPECT_EQ(mrCancel, Dialog->Button_Cancel->ModalResult());
    // Makes Esc act as this button.
    EXPECT_TRUE(Dialog->Button_Cancel->Cancel());
    // Find looks the control up by name and gives null when there is none, so the pointer is
    // checked before use.
    auto* access = Dialog->Find<TControl>("Label_Access");
    ASSERT_NE(nullptr, access);
    EXPECT_EQ("World readable Workspaces are visible to all Korvex customers.  Only tick this box if you wish to "
              "publish your content to the whole world.",
              access->Caption());
    const struct {
        const char* Name;
        const char* Caption;
    } labels[] = {{"Label_Name", "Name"},
                  {"Label_Description", "Description"},
                  {"GroupBox_AmazonS3", "Amazon S3 Account"},
                  {"Label_AmazonS3AccountName", "Account Name"},
                  {"Label_AmazonS3BucketName", "Bucket"},
                  {"Label_AmazonS3KeyPrefix", "Key Prefix"},
                  {"Label_AmazonS3AccessKey", "AWS Access Key Id"},
                  {"Label_AmazonS3SecretKey", "AWS Secret Access Key"},
                  {"GroupBox_Access", "Access"}};
    for (const auto& label : labels) {
        SCOPED_TRACE(label.Name);
        auto* control = Dialog->Find<TControl>(label.Name);
        ASSERT_NE(nullptr, control);
        EXPECT_EQ(label.Caption, control->Caption());
    }
}

// The checks stop at the first fault, so with both fields empty a single message about the name
// appears. A tab counts as a blank like a space does.
TEST_F(EditWorkspaceDialog, ValidationChecksTheNameFirstThenTheDescription) {
    const struct {
        const char* Name;
        const char* Description;
        const char* Shown;  // nullptr: passes
    } cases[] = {
        {"", "", "Please enter a name."},
        {"   ", "A library", "Please enter a name."},  // blanks only are no name
        {"\t", "A library", "Please enter a name."},
        {"Delta", "", "Please enter a description."},
        {"Delta", "   ", "Please enter a description."},
        {"Delta", "A library", nullptr},
        {"\xce\x94\xce\xad\xce\xbb\xcf\x84\xce\xb1 & 'Co'", "\"quoted\"", nullptr},  // non-Latin, "&" and quotes
    };
    Open();
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + "|" + c.Description);
        // One dialog serves all the cases, so the messages of the case before are cleared first.
        User.Shown.clear();
        Dialog->Edit_Name->SetText(c.Name);
        Dialog->Edit_Description->SetText(c.Description);
        // The function returns true exactly in the cases that expect no message.
        EXPECT_EQ(c.Shown == nullptr, Dialog->ValidateInput());
        if (c.Shown) {
            ASSERT_EQ(1u, User.Shown.size());
            EXPECT_EQ(c.Shown, User.Shown[0].Message);
            EXPECT_EQ("Error", User.Shown[0].Caption);
            EXPECT_EQ(mtError, User.Shown[0].DialogType);
        } else {
            EXPECT_TRUE(User.Shown.empty());
        }
    }
}

TEST_F(EditWorkspaceDialog, SavingTrimsTheTextsAndScramblesTheKeysUntrimmed) {
    Open();
    Dialog->Edit_Name->SetText("  Delta  ");
    Dialog->Edit_Description->SetText(" Parts & \"models\" ");
    Dialog->Edit_AmazonS3AccountName->SetText(" Account ");
    Dialog->Edit_AmazonS3BucketName->SetText(" bucket ");
    Dialog->Edit_AmazonS3KeyPrefix->SetText(" ws/delta/ ");
    // A blank inside a key field is kept, since it could be part of the key; the other texts lose
    // theirs.
    Dialog->Edit_AmazonS3AccessKey->SetText(" AK");
    Dialog->Edit_AmazonS3SecretKey->SetText("SK ");
    Dialog->CheckBox_Public->SetChecked(true);
    ComPtr<IULB_Workspace> record;
    // A fresh record from the manager, which the dialog then fills.
    Manager->NewWorkspace(record);
    ASSERT_TRUE(record);
    // Called directly, without the OK button, so the checks and the question about public keys
    // play no part here.
    Dialog->SaveToWorkspace(record.Get());

    EXPECT_EQ("Delta", Text(record.Get(), &IULB_Workspace::GetWorkspaceName));
    EXPECT_EQ("Parts & \"models\"", Text(record.Get(), &IULB_Workspace::GetDescription));
    EXPECT_EQ("Account", Text(record.Get(), &IULB_Workspace::GetAmazonS3AccountName));
    EXPECT_EQ("bucket", Text(record.Get(), &IULB_Workspace::GetAmazonS3BucketName));
    EXPECT_EQ("ws/delta/", Text(record.Get(), &IULB_Workspace::GetAmazonS3KeyPrefix));
    TPortalBoolean isPublic = 0;
    record->GetIsPublic(&isPublic);
    EXPECT_EQ(1, isPublic);
    // The record holds the keys scrambled with the workspace-credentials key, blanks kept.
    const std::string publicKey = Text(record.Get(), &IULB_Workspace::GetAmazonS3PublicKey);
    const std::string privateKey = Text(record.Get(), &IULB_Workspace::GetAmazonS3PrivateKey);
    EXPECT_EQ(ScrambleText(" AK", WorkspaceCredentialsKey), publicKey);
    EXPECT_EQ(ScrambleText("SK ", WorkspaceCredentialsKey), privateKey);
    // The plain key must not be readable within the stored text.
    EXPECT_EQ(std::string::npos, publicKey.find("AK"));
    // Unscrambling with the same key gives the text back with its blank at the end, so the
    // scrambling loses nothing.
    std::string plain;
    ASSERT_TRUE(UnscrambleText(privateKey, WorkspaceCredentialsKey, plain));
    EXPECT_EQ("SK ", plain);

    // Loading gives the keys back in clear into the edits; the secret shows one "*" each.
    Dialog->Free();
    // A new dialog takes the place of the freed one, so what its edits show can only have come
    // from the record.
    Dialog = nullptr;
    Open();
    Dialog->LoadFromWorkspace(record.Get());
    EXPECT_EQ("Delta", Dialog->Edit_Name->GetText());
    EXPECT_EQ(" AK", Dialog->Edit_AmazonS3AccessKey->GetText());
    EXPECT_EQ("SK ", Dialog->Edit_AmazonS3SecretKey->GetText());
    // Three stars for "SK ", as the blank at the end counts as a character.
    EXPECT_EQ(u"***", Dialog->Edit_AmazonS3SecretKey->DisplayText());
    EXPECT_TRUE(Dialog->CheckBox_Public->Checked());
}

// The question comes up when the box is newly ticked and there are keys to give away; a secret
// alone is enough. A workspace that was public already, or stays private, is saved without asking.
TEST_F(EditWorkspaceDialog, MakingAWorkspaceWithKeysWorldReadableAsksFirst) {
    const struct {
        const char* Name;
        bool WasPublic;
        bool Ticked;
        const char* AccessKey;
        const char* SecretKey;
        TModalResult Answer;  // mrNone: no question expected
        bool Closes;
    } cases[] = {
        {"newly ticked with keys, Yes", false, true, "AK", "SK", mrYes, true},
        {"newly ticked with keys, No", false, true, "AK", "SK", mrNo, false},
        {"newly ticked with a secret only", false, true, "", "SK", mrNo, false},
        {"newly ticked without keys", false, true, "", "", mrNone, true},
        {"public already", true, true, "AK", "SK", mrNone, true},
        {"not ticked", false, false, "AK", "SK", mrNone, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        User.Shown.clear();
        ComPtr<IULB_Workspace> record;
        Manager->NewWorkspace(record);
        // Set on the record before it is loaded, because the dialog compares the tick with the
        // state it was loaded with.
        record->SetIsPublic(c.WasPublic ? 1 : 0);
        Open();
        Dialog->LoadFromWorkspace(record.Get());
        // Name and description are filled in so that the ordinary checks pass and cannot be what
        // stops the click.
        Dialog->Edit_Name->SetText("Delta");
        Dialog->Edit_Description->SetText("Parts");
        EnterAccount("ws/delta/", c.AccessKey, c.SecretKey);
        Dialog->CheckBox_Public->SetChecked(c.Ticked);
        // An answer is queued only where a question is expected, so none is left over for the next
        // case.
        if (c.Answer != mrNone) vcl::HeadlessMessageDialogs().QueueAnswer(c.Answer);
        // Reset first, so that the result read below comes from this click.
        Dialog->SetModalResult(mrNone);
        Dialog->Button_Ok->Click();
        // After a No the result stays mrNone, which keeps a modal dialog open so that the user can
        // clear the tick or the keys.
        EXPECT_EQ(c.Closes ? mrOk : mrNone, Dialog->ModalResult());
        if (c.Answer != mrNone) {
            ASSERT_EQ(1u, User.Shown.size());
            EXPECT_EQ(PublicKeysQuestion, User.Shown[0].Message);
            EXPECT_EQ(PublicKeysQuestionCaption, User.Shown[0].Caption);
            EXPECT_TRUE(User.Shown[0].Buttons.Contains(mbYes) && User.Shown[0].Buttons.Contains(mbNo));
        } else {
            EXPECT_TRUE(User.Shown.empty());
        }
        Dialog->Free();
        Dialog = nullptr;
    }
}

// The random digits keep a connection test from overwriting, and then deleting, an object that is
// already in the bucket. regex_match covers the whole name, so nothing may stand before or after
// the pattern.
TEST_F(EditWorkspaceDialog, TheTestObjectIsOurOwnPrefixAndSixteenHexDigits) {
    const std::regex shape("velmora-connection-test-[0-9a-f]{16}");
    const std::string first = NewConnectionTestObjectName(), second = NewConnectionTestObjectName();
    EXPECT_TRUE(std::regex_match(first, shape)) << first;
    EXPECT_TRUE(std::regex_match(second, shape)) << second;
    EXPECT_NE(first, second);
}

TEST_F(EditWorkspaceDialog, ATestConnectionPutsAndDeletesItsOwnObjectAndLeavesNothing) {
    Open();
    EnterAccount("ws/delta/", test::TS3TestServer::AccessKeyId, test::TS3TestServer::SecretKey);
    // Taken before the click, so that the comparison at the end shows whether the tried account
    // was kept.
    const int accounts = GetAmazonFileProvider()->AccountCount();
    // The click returns only when the put, the delete and the message are all done, so the results
    // can be checked at once.
    Dialog->Button_AmazonS3TestConnection->Click();

    EXPECT_EQ(std::vector<std::string>{"Connection OK"}, Messages());
    EXPECT_EQ(mtInformation, User.Shown.at(0).DialogType);
    const auto requests = ObjectRequests();
    ASSERT_EQ(2u, requests.size());
    // The path is the bucket, then the key prefix, then the random name. The object thus lands
    // where the workspace's own files would go, and rights limited to that prefix are tried as
    // they will be used.
    EXPECT_TRUE(std::regex_match(requests[0], std::regex("PUT /velmora-test/ws/delta/velmora-connection-test-[0-9a-f]{16}")))
        << requests[0];
    // substr(3) cuts off "PUT" and keeps the blank and the path, so the delete must name the very
    // object that was put.
    EXPECT_EQ("DELETE" + requests[0].substr(3), requests[1]);
    // FetchObject wants the key without the bucket, so the path is cut from "ws/delta/" on.
    EXPECT_EQ("<missing>", FetchObject(requests[0].substr(requests[0].find("ws/delta/"))));
    EXPECT_TRUE(TemporaryFiles().empty());
    // The account typed into the dialog is used for the trial and is not left behind in the
    // provider.
    EXPECT_EQ(accounts, GetAmazonFileProvider()->AccountCount());
    // Testing the connection does not close the dialog.
    EXPECT_EQ(mrNone, Dialog->ModalResult());
}

TEST_F(EditWorkspaceDialog, AFailedTestShowsTheReasonAndLeavesNothing) {
    const struct {
        const char* Name;
        const char* Secret;
        const char* Bucket;
        bool Refusing;          // an endpoint that refuses connections
        const char* Expected;   // the start of the text shown
        // Whether the put reaches the server at all. A wrong secret is noticed only by the server,
        // so that request is in its log; a missing bucket name fails before anything is sent.
        bool Sent;
    } cases[] = {
        {"wrong secret", "not-the-secret", "velmora-test", false, "Put to AmazonS3 failed", true},
        {"no such bucket", test::TS3TestServer::SecretKey, "no-such-bucket", false, "Put to AmazonS3 failed", true},
        {"no bucket at all", test::TS3TestServer::SecretKey, "", false, "Invalid Amazon account for workspace.", false},
        {"refused", test::TS3TestServer::SecretKey, "velmora-test", true, "Put to AmazonS3 failed", false},
    };
    // A copy of the working settings, from which the refusing ones are made and which is put back
    // after each click.
    const TAmazonS3Settings settings = GetAmazonFileProvider()->Settings();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        User.Shown.clear();
        // The log keeps growing over the cases, so its present length marks where this one starts.
        const size_t logged = Server.Log().size();
        if (c.Refusing) {
            TAmazonS3Settings refusing = settings;
            // Port 1 on the local machine, where the connection is expected to be refused at once,
            // so the case needs no timeout.
            refusing.RestEndpoint = "http://127.0.0.1:1";
            GetAmazonFileProvider()->SetSettings(refusing);
        }
        Open();
        EnterAccount("ws/delta/", test::TS3TestServer::AccessKeyId, c.Secret, c.Bucket);
        const int accounts = GetAmazonFileProvider()->AccountCount();
        Dialog->Button_AmazonS3TestConnection->Click();
        // Restored right after the click and before the ASSERT below, which would leave the test
        // and skip any later clean-up.
        GetAmazonFileProvider()->SetSettings(settings);

        ASSERT_EQ(1u, User.Shown.size());
        EXPECT_EQ(mtError, User.Shown[0].DialogType);
        // With the position 0, rfind looks at the start only, so this checks how the text begins.
        EXPECT_EQ(0u, User.Shown[0].Message.rfind(c.Expected, 0)) << User.Shown[0].Message;
        // The secret never reaches the text shown.
        EXPECT_EQ(std::string::npos, User.Shown[0].Message.find(c.Secret)) << User.Shown[0].Message;
        size_t puts = 0, deletes = 0;
        for (const std::string& request : ObjectRequests(logged)) {
            // The comparison gives 0 or 1, so adding it counts the matches.
            puts += request.rfind("PUT ", 0) == 0;
            deletes += request.rfind("DELETE ", 0) == 0;
        }
        EXPECT_EQ(c.Sent ? 1u : 0u, puts);
        // After a failed put there is no object to remove, so no delete may be sent.
        EXPECT_EQ(0u, deletes);
        EXPECT_TRUE(TemporaryFiles().empty());
        EXPECT_EQ(accounts, GetAmazonFileProvider()->AccountCount());
        // Freed and set to null for the next case; the last one then leaves nothing for TearDown
        // to free.
        Dialog->Free();
        Dialog = nullptr;
    }
}

TEST_F(EditWorkspaceDialog, TheWrongSecretFailsWithTheServersSignatureError) {
    Open();
    EnterAccount("ws/delta/", test::TS3TestServer::AccessKeyId, "wrong");
    Dialog->Button_AmazonS3TestConnection->Click();
    ASSERT_EQ(1u, User.Shown.size());
    // This is the code S3 gives for a request signed with the wrong secret. It must reach the
    // user, as it tells a bad key from a missing bucket.
    EXPECT_NE(std::string::npos, User.Shown[0].Message.find("SignatureDoesNotMatch")) << User.Shown[0].Message;
}

TEST_F(EditWorkspaceDialog, AddingTypedAsAUserGivesANewRecordWithTheDialogsFields) {
    ComPtr<IULB_Workspace> added;
    bool result = false;
    // The call returns only when the dialog closes, so it has to run inside the script that types
    // into it.
    Action = [&] { result = ExecuteAddWorkspaceDialog(added); };
    // Meant for the error message that the first click on OK brings up.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrOk);
    // The dialog starts with the name "New Workspace" and no description. The first OK is refused
    // for the missing description and leaves the dialog open; with the description typed, the
    // second one closes it.
    RunScript(
        "expect-modal TEditWorkspaceDialog\n"
        "test-run\n"
        "check Edit_Name Text \"New Workspace\"\n"
        "check Edit_Description Text \"\"\n"
        "set Edit_Name Text \"  Delta  \"\n"
        "click Button_Ok\n"
        "set Edit_Description Text \"Delta parts\"\n"
        "type Edit_AmazonS3AccessKey AK\n"
        "click Button_Ok\n");
    ASSERT_TRUE(result);
    ASSERT_TRUE(added);
    // Exactly one message shows that the second click passed the checks.
    EXPECT_EQ(std::vector<std::string>{"Please enter a description."}, Messages());
    EXPECT_EQ("Delta", Text(added.Get(), &IULB_Workspace::GetWorkspaceName));
    EXPECT_EQ("Delta parts", Text(added.Get(), &IULB_Workspace::GetDescription));
    std::string key;
    // The key went in by keystrokes and is stored scrambled, so it is unscrambled before the
    // comparison.
    ASSERT_TRUE(UnscrambleText(Text(added.Get(), &IULB_Workspace::GetAmazonS3PublicKey), WorkspaceCredentialsKey, key));
    EXPECT_EQ("AK", key);
    // The record has no GUID yet: the dialog only fills it in, and adding it to the store is left
    // to the caller.
    EXPECT_TRUE(Text(added.Get(), &IULB_Workspace::GetGUID).empty());
    EXPECT_EQ(test::SeedUserGUID, Text(added.Get(), &IULB_Workspace::GetOwnedByGUID)) << "its maker may change it";
}

TEST_F(EditWorkspaceDialog, EditingGivesACopyAndCancelGivesNothing) {
    ComPtr<IULB_Workspace> edited;
    // Starts as true, so that the false below must have come from the cancelled dialog.
    bool result = true;
    Action = [&] { result = RunEditWorkspaceDialog(WorkspaceGUID, edited); };
    RunScript(
        "expect-modal TEditWorkspaceDialog\n"
        "test-run\n"
        "check Edit_Name Text \"Main WS\"\n"
        "set Edit_Name Text Renamed\n"
        "click Button_Cancel\n");
    EXPECT_FALSE(result);
    EXPECT_FALSE(edited);
    // Cancel drops the typed name; the stored record still has the old one.
    EXPECT_EQ("Main WS", Text(Workspace().Get(), &IULB_Workspace::GetWorkspaceName));

    Action = [&] { result = RunEditWorkspaceDialog(WorkspaceGUID, edited); };
    RunScript(
        "expect-modal TEditWorkspaceDialog\n"
        "test-run\n"
        "set Edit_Description Text \"New description\"\n"
        "set Edit_Name Text Renamed\n"
        "click Button_Ok\n");
    ASSERT_TRUE(result);
    ASSERT_TRUE(edited);
    EXPECT_EQ("Renamed", Text(edited.Get(), &IULB_Workspace::GetWorkspaceName));
    // The copy keeps the GUID, without which an update could not be matched to the stored
    // workspace.
    EXPECT_EQ(WorkspaceGUID, Text(edited.Get(), &IULB_Workspace::GetGUID));
    // The keys travel unchanged through the copy; the snapshot's record is as it was.
    EXPECT_EQ(Text(Workspace().Get(), &IULB_Workspace::GetAmazonS3PrivateKey),
              Text(edited.Get(), &IULB_Workspace::GetAmazonS3PrivateKey));
    EXPECT_EQ("Main WS", Text(Workspace().Get(), &IULB_Workspace::GetWorkspaceName));
    // Two different objects: the caller can change or drop the copy without touching the stored
    // record.
    EXPECT_NE(Workspace().Get(), edited.Get());
}

TEST_F(EditWorkspaceDialog, TheDialogLooksAsItsCommittedPicture) {
    ComPtr<IULB_Workspace> edited;
    Action = [&] { RunEditWorkspaceDialog(WorkspaceGUID, edited); };
    // Set by the picture command at its end. Should that command not get there, the check after
    // the script fails instead of the test passing with nothing compared.
    bool compared = false;
    backend::RegisterPresenterCommand("test-picture", "", "compares the dialog in front with its picture",
                                      [&](const std::vector<std::string>&, std::string&) {
                                          TCustomForm* form = backend::ScriptDriver().CurrentModal();
                                          // With no modal dialog in front there is nothing to
                                          // compare, and false reports the command as failed.
                                          if (!form) return false;
                                          const int width = form->Width(), height = form->Height();
                                          // The picture is taken from the composed screen and then
                                          // cut down to the form's rectangle, so it shows the
                                          // window as it appears there, with its child controls.
                                          HBITMAP screen = win::ComposeScreen();
                                          HBITMAP part = gdi::CreateSurfaceBitmap(width, height);
                                          HDC dc = CreateCompatibleDC(nullptr);
                                          SelectObject(dc, part);
                                          HDC screenDC = CreateCompatibleDC(nullptr);
                                          SelectObject(screenDC, screen);
                                          BitBlt(dc, 0, 0, width, height, screenDC, form->Left(), form->Top(), SRCCOPY);
                                          // Both device contexts go before the bitmap is compared
                                          // and deleted, since GDI does not delete a bitmap that
                                          // is still selected into one.
                                          DeleteDC(screenDC);
                                          DeleteDC(dc);
                                          EXPECT_TRUE(test::MatchesGolden(part, "panel/edit_workspace.png"));
                                          DeleteObject(part);
                                          compared = true;
                                          return true;
                                      });
    // "pump" comes before the picture so that the changes to the description and the tick are
    // painted by then. Cancel closes the dialog without the question about public keys.
    RunScript(
        "expect-modal TEditWorkspaceDialog\n"
        "test-run\n"
        "set Edit_Description Text \"Parts, symbols and footprints\"\n"
        "set CheckBox_Public Checked True\n"
        "pump\n"
        "test-picture\n"
        "click Button_Cancel\n");
    // The handler refers to a local of this test, so it must be gone before the test returns.
    backend::UnregisterPresenterCommand("test-picture");
    EXPECT_TRUE(compared);
}

TEST_F(EditWorkspaceDialog, AWorkspaceThatIsGoneShowsNoDialog) {
    ComPtr<IULB_Workspace> edited;
    // For a GUID without a record the call gives false and leaves the result empty. No script is
    // running to close a dialog, so one must not open.
    EXPECT_FALSE(RunEditWorkspaceDialog("{00000000-0000-0000-0000-000000000000}", edited));
    EXPECT_FALSE(edited);
}

}  // namespace
}  // namespace velmora
