/*
 * Exercises a history edit that stores entered texts in the registry, a file name edit that opens
 * a file dialog, and a folder browser. The fixture builds a history edit owned by a TFoo and
 * parented on the test form, with its registry keys deleted before and after the test. Texts reach
 * the edit through SetText and scripted keys, and the results are read back from the item list or
 * straight from the registry. ClickButton and BrowseForFolder return after their dialog has
 * closed, so the steps that operate a dialog have to be queued with Then, and the observer
 * installed, beforehand.
 */
#include "rtl/xp/XPExtEdits.h"

#include "platform/vcl/MessageDialogs.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientProcs.h"
#include "tests/rtl/xp/XPScriptedForm.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TempFolder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

// The owner whose class names the default history location.
class TFoo : public TComponent {
public:
    using TComponent::TComponent;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
// The string given here becomes the last part of the history key, so CurrentKey in the fixture has
// to end in the same "TFoo".
const TClassInfo TFoo::Class = ClassInfoOf<TFoo>("TFoo", &TComponent::Class);

// Fallback location, read when the current one holds no history. It has no owner class in its
// path, and its value names are the edit's name followed by "Prop".
const char* const OlderKey = "Software\\Korvex2004 (Ravor ADE)\\Devidar Izazid\\Version 4.11\\EditHistory";

// Opens the key without creating it, so that looking does not change what is stored. The two
// bracketed markers let a failed comparison show whether the key or just the value is missing.
std::string ReadValue(const std::string& key, const std::string& name) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    if (!registry.OpenKey("\\" + key, false)) return "<no key>";
    const std::string value = registry.ValueExists(name) ? registry.ReadString(name) : "<no value>";
    registry.CloseKey();
    return value;
}

// A failed ASSERT_TRUE leaves this helper but not the calling test, which carries on with the
// failure recorded.
void WriteValue(const std::string& key, const std::string& name, const std::string& value) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    ASSERT_TRUE(registry.OpenKey("\\" + key, true));
    registry.WriteString(name, value);
    registry.CloseKey();
}

// The result is ignored, because the fixture also calls this for keys that a test may not have
// created.
void DeleteKey(const std::string& key) {
    TRegistry registry;
    registry.SetRootKey(HKEY_CURRENT_USER);
    registry.DeleteKey("\\" + key);
}

std::vector<std::string> Items(TXPCustomComboBox* combo) {
    std::vector<std::string> items;
    for (int i = 0; i < combo->GetItems().Count(); ++i) items.push_back(combo->GetItems().Strings(i));
    return items;
}

class ExtEditsTest : public XPScriptedFormTest {
protected:
    // The edit has two relations: TFoo owns it and so names its registry key, while FForm is
    // merely its parent for display and focus. Both keys are deleted here so that values left by
    // an earlier run cannot reach a test.
    ExtEditsTest() {
        ClientProceduresStartup();
        FFoo = new TFoo(nullptr);
        FHistory = NewHistory(FFoo, "hedMask");
        CurrentKey = std::string(EditHistoryRoot()) + "TFoo";
        DeleteKey(CurrentKey);
        DeleteKey(OlderKey);
    }
    // The observer is detached first because FSteps is destroyed right after this body. Deleting
    // FFoo frees the edit it owns while the base fixture still exists, and the keys go last so
    // that anything written during that cleanup is removed too.
    ~ExtEditsTest() override {
        SetModalObserver(nullptr);
        delete FFoo;
        DeleteKey(CurrentKey);
        DeleteKey(OlderKey);
    }
    TXPHistoryEdit* NewHistory(TComponent* owner, const char* name) {
        auto* edit = new TXPHistoryEdit(owner);
        edit->SetName(name);
        edit->SetParent(FForm);
        edit->SetBounds(10, 10, 150, 21);
        edit->SetText("");
        return edit;
    }
    // Runs a step on the form that is modal at that moment.
    void Then(std::function<void(TForm&)> step) {
        // The step is copied into the queue, but locals it captured by reference must still be
        // alive when the dialog runs it. The cast is unchecked, so the focused form has to be a
        // TForm at that moment.
        FSteps.Steps.push_back([step] { step(*static_cast<TForm*>(Screen()->FocusedForm())); });
    }
    // The key goes to whichever control has the focus, so FHistory must be focused first. SetText
    // raises OnChange once per call, which the change count in the test relies on.
    void Enter(const std::string& text) {
        FHistory->SetText(text);
        Run("key Enter");
    }
    vcl::test::TStepObserver FSteps;
    TFoo* FFoo;
    TXPHistoryEdit* FHistory;
    std::string CurrentKey;
};

TEST_F(ExtEditsTest, TheHistoryLivesUnderThePlatformKeyInTheOwnersClassAndTheEditsName) {
    EXPECT_EQ("Software\\Korvex2004\\Tarnwick\\Forms\\", EditHistoryRoot());
    std::string key, value;
    FHistory->CurrentLocation(key, value);
    EXPECT_EQ("Software\\Korvex2004\\Tarnwick\\Forms\\TFoo", key);
    EXPECT_EQ("hedMask", value);
    // The same edit name gives "hedMask" in the current location and "hedMaskProp" in the older
    // one.
    FHistory->OlderLocation(key, value);
    EXPECT_EQ(OlderKey, key);
    EXPECT_EQ("hedMaskProp", value);
    // A RegKey names its own location, but never one outside the history root.
    struct Case {
        const char* RegKey;
        const char* Key;
        const char* Value;
    } cases[] = {{"Finder\\Mask", "Finder", "Mask"},
                 {"..\\..\\..\\Evil\\Mask", "Evil", "Mask"},
                 {"\\Software\\Other\\Mask", "Software\\Other", "Mask"}};
    // The last part of a RegKey is the value name and the rest is the key below the root. Leading
    // ".." parts and a leading backslash are dropped: "..\..\..\Evil\Mask" ends up as key "Evil"
    // under the root with value "Mask".
    for (const Case& c : cases) {
        SCOPED_TRACE(c.RegKey);
        FHistory->SetRegKey(c.RegKey);
        FHistory->CurrentLocation(key, value);
        EXPECT_EQ(EditHistoryRoot() + c.Key, key);
        EXPECT_EQ(c.Value, value);
    }
}

TEST_F(ExtEditsTest, EnteredTextsGoToTheTopOnceAndEmptyTextsNever) {
    int enterHits = 0;
    FHistory->OnEnterHit = [&](TObject*) { ++enterHits; };
    int changes = 0;
    FHistory->OnChange = [&](TObject*) { ++changes; };
    ShowForm();
    FHistory->SetFocus();
    Enter("abc");
    Enter("xyz");
    // Matching ignores case and the newest spelling wins: the list goes from abc, to xyz, abc, and
    // then to ABC, xyz, with the old abc removed instead of kept as a duplicate.
    Enter("ABC");
    EXPECT_EQ((std::vector<std::string>{"ABC", "xyz"}), Items(FHistory));
    EXPECT_EQ(0, FHistory->GetItemIndex());
    Enter("");
    EXPECT_EQ((std::vector<std::string>{"ABC", "xyz"}), Items(FHistory));
    // The empty text is not stored, yet its Enter still raises OnEnterHit, hence four hits for two
    // items.
    EXPECT_EQ(4, enterHits);
    EXPECT_EQ(4, changes);  // the texts set, none by the history
    FHistory->SaveHistory();
    // Items are joined in list order, and the last one ends in a line break as well.
    EXPECT_EQ("ABC\r\nxyz\r\n", ReadValue(CurrentKey, "hedMask"));
}

TEST_F(ExtEditsTest, AFormClosedWithOkAddsTheTextAndEveryCloseSaves) {
    // Cancel runs first, so a text wrongly added on Cancel would be saved and show up beside
    // "kept" in the final value.
    for (const TModalResult result : {mrCancel, mrOk}) {
        SCOPED_TRACE(result);
        TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
        auto* edit = new TXPHistoryEdit(form);
        edit->SetName("hedDialog");
        edit->SetParent(form);
        form->Show();
        Pump();
        edit->SetText(result == mrOk ? "kept" : "dropped");
        // The form is shown without a modal loop, so the result is set by hand, and before Free,
        // since the history is written by the time Free returns.
        form->SetModalResult(result);
        form->Free();
    }
    EXPECT_EQ("kept\r\n", ReadValue(EditHistoryRoot() + "TForm", "hedDialog"));
    // These edits are owned by a plain TForm, so their key is not one of the two that the fixture
    // deletes.
    DeleteKey(EditHistoryRoot() + "TForm");
}

TEST_F(ExtEditsTest, AHistoryOnlyInTheOlderLocationIsReadAndSavedToTheCurrentOne) {
    WriteValue(OlderKey, "hedMaskProp", "one\r\ntwo\r\n");
    FHistory->LoadHistory();
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), Items(FHistory));
    FHistory->SaveHistory();
    EXPECT_EQ("one\r\ntwo\r\n", ReadValue(CurrentKey, "hedMask"));
    // The current location wins from now on.
    WriteValue(OlderKey, "hedMaskProp", "old");
    // The older value now differs from the saved one, so the list shows which location was read:
    // "old" would mean the fallback was used.
    FHistory->LoadHistory();
    EXPECT_EQ((std::vector<std::string>{"one", "two"}), Items(FHistory));
}

TEST_F(ExtEditsTest, StoredValuesAreReadAsLinesWhateverTheyHold) {
    struct Case {
        const char* Stored;
        std::vector<std::string> Items;
    } cases[] = {
        {"a line\r\nwith a break\r\n", {"a line", "with a break"}},
        {"cr\ralone\r", {"cr", "alone"}},
        {"", {}},
    };
    // CR LF counts as one break and a lone CR as one too, while a break at the end adds no empty
    // item: "cr\ralone\r" gives two items, not three.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Stored);
        WriteValue(CurrentKey, "hedMask", c.Stored);
        FHistory->LoadHistory();
        EXPECT_EQ(c.Items, Items(FHistory));
    }
    // A megabyte loads; a value that is no string counts as missing.
    WriteValue(CurrentKey, "hedMask", std::string(1 << 20, 'x'));
    FHistory->LoadHistory();
    // Stops the test on an empty list, because the next line reads item 0. The text has no line
    // break, so all 1048576 characters form one item.
    ASSERT_EQ(1, FHistory->GetItems().Count());
    EXPECT_EQ(size_t(1) << 20, FHistory->GetItems().Strings(0).size());
    {
        TRegistry registry;
        registry.SetRootKey(HKEY_CURRENT_USER);
        ASSERT_TRUE(registry.OpenKey("\\" + CurrentKey, true));
        // Replaces the string under the same name with a number, so the name still exists but
        // holds the wrong type.
        registry.WriteInteger("hedMask", 7);
        registry.CloseKey();
    }
    FHistory->LoadHistory();
    // The list drops from one item to none, which shows that loading replaces the old items even
    // when nothing usable is found. The older location is empty in this test and supplies nothing
    // either.
    EXPECT_EQ(0, FHistory->GetItems().Count());
}

TEST_F(ExtEditsTest, AKeyThatCannotBeWrittenLosesThatHistoryOnlyAndTheFormStillCloses) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    auto* edit = new TXPHistoryEdit(form);
    edit->SetName("hedBlocked");
    edit->SetParent(form);
    form->Show();
    Pump();
    edit->SetText("lost");
    form->SetModalResult(mrOk);
    testing::internal::CaptureStderr();
    {
        // The registry's folder takes no file: no replacement of the hive can be made, so every
        // save fails.
        velmora::test::TReadOnlyFolder blocked(win::RegistryFolder());
        // Checks the precondition: with a folder that could still be written, the save would
        // succeed and the test would prove nothing about failure.
        EXPECT_FALSE(blocked.Writable());
        // Freeing the form is what triggers the save, so it happens inside the block. The folder's
        // scope ends before the fixture's destructor, which has to delete keys again.
        EXPECT_NO_THROW(form->Free());
    }
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, said.find("history of hedBlocked was not saved")) << said;
}

TEST_F(ExtEditsTest, TheFileNameEditOpensTheDialogOnItsTextAndTakesTheChosenFile) {
    velmora::test::TTempFolder temp;
    const std::filesystem::path root(temp.Path());
    std::ofstream(root / "a.txt") << "a";
    std::ofstream(root / "b.txt") << "b";
    auto* edit = new TXPFileNameEdit(FForm);
    edit->SetName("FileName");
    edit->SetParent(FForm);
    edit->SetBounds(10, 50, 200, 21);
    edit->Title = "Choose file to upload";
    edit->SetReadOnly(true);
    int changes = 0;
    edit->OnChange = [&](TObject*) { ++changes; };
    ShowForm();
    SetModalObserver(&FSteps);
    // The folder keeps its separator; Cancel leaves the text.
    edit->SetText("/data/a.txt");
    // Setting the text counted as a change itself, so the counter restarts before the dialog
    // opens.
    changes = 0;
    Then([&](TForm& f) {
        EXPECT_EQ("Choose file to upload", f.Caption());
        // The text is split after its last separator: "/data/a.txt" gives the folder "/data/" and
        // the file name "a.txt".
        EXPECT_EQ("/data/", edit->Dialog()->InitialDir);
        EXPECT_EQ("a.txt", edit->Dialog()->FileName);
        Key(VK_ESCAPE);
    });
    edit->ClickButton();
    EXPECT_EQ("/data/a.txt", edit->GetText());
    EXPECT_EQ(0, changes);
    // OK puts the chosen file in through SetText, read-only or not.
    edit->SetText((root / "a.txt").string());
    changes = 0;
    Then([&](TForm& f) {
        EXPECT_EQ(root.string() + "/", f.Find<TLabel>("Label_Folder")->Caption());
        EXPECT_EQ("a.txt", f.Find<TEdit>("Edit_FileName")->Text());
        f.Find<TEdit>("Edit_FileName")->SetText("b.txt");
        Click(f.Find<TControl>("Button_OK"));
    });
    edit->ClickButton();
    EXPECT_EQ((root / "b.txt").string(), edit->GetText());
    EXPECT_EQ(1, changes);
    EXPECT_FALSE(edit->CanUndo());
    // The kind of dialog was fixed by the first click.
    EXPECT_EQ("TOpenDialog", edit->Dialog()->ClassName());
    // Has no effect on this edit, whose dialog object already exists and is reused; the second
    // edit below makes the choice before its first click and gets a TSaveDialog.
    edit->SetUseSaveDialog(true);
    Then([&](TForm&) { Key(VK_ESCAPE); });
    edit->ClickButton();
    EXPECT_EQ("TOpenDialog", edit->Dialog()->ClassName());
    auto* saving = new TXPFileNameEdit(FForm);
    saving->SetParent(FForm);
    saving->SetUseSaveDialog(true);
    Then([&](TForm&) { Key(VK_ESCAPE); });
    saving->ClickButton();
    EXPECT_EQ("TSaveDialog", saving->Dialog()->ClassName());
}

TEST_F(ExtEditsTest, DroppedFilesRaiseOnDropFilesOnceWhenTheEditAcceptsThem) {
    auto* edit = new TXPFileNameEdit(FForm);
    edit->SetName("FileName");
    edit->SetParent(FForm);
    edit->SetBounds(10, 50, 200, 21);
    std::vector<std::vector<std::string>> drops;
    edit->OnDropFiles = [&](TObject* sender) {
        EXPECT_EQ(edit, sender);
        // The list has to be copied inside the handler, because it is empty again once the handler
        // has returned.
        drops.push_back(edit->DroppedFiles());
    };
    ShowForm();
    Run("drop FileName /tmp/one.txt /tmp/two.txt");
    // Without SetAcceptFiles(true) the same drop raises no event.
    EXPECT_TRUE(drops.empty());
    edit->SetAcceptFiles(true);
    Run("drop FileName /tmp/one.txt /tmp/two.txt");
    ASSERT_EQ(1u, drops.size());
    EXPECT_EQ((std::vector<std::string>{"/tmp/one.txt", "/tmp/two.txt"}), drops[0]);
    EXPECT_TRUE(edit->DroppedFiles().empty());
}

TEST_F(ExtEditsTest, BrowseForFolderRefusesATypedPathThatIsNoFolderAndReturnsTheChosenOne) {
    velmora::test::TTempFolder temp;
    const std::filesystem::path root(temp.Path());
    std::filesystem::create_directory(root / "one");
    ShowForm();
    SetModalObserver(&FSteps);
    // Message dialogs are shown as forms while this scope lives, which lets the second step find
    // the "Message" label and the "OK" button.
    vcl::TMessageDialogPresenterScope scope(vcl::FormMessageDialogs());
    std::string directory = "/no/such/folder";
    std::string message;
    Then([&](TForm& f) {
        EXPECT_EQ("Pick", f.Caption());
        EXPECT_EQ(root.string(), f.Find<TLabel>("Label_Folder")->Caption());
        // A failure here leaves just this step, before OK is clicked, and not the whole test.
        ASSERT_NE(nullptr, f.Find<TControl>("Button_NewFolder"));
        f.Find<TEdit>("Edit_Folder")->SetText("/nope");
        Click(f.Find<TControl>("Button_OK"));
    });
    Then([&](TForm& f) {
        // The text is copied out because the message form is closed by the time the test compares
        // it.
        message = f.Find<TLabel>("Message")->Caption();
        Click(f.Find<TControl>("OK"));
    });
    Then([&](TForm& f) {
        EXPECT_EQ("Label_Folder", f.Find<TLabel>("Label_Folder")->Name());  // the folder dialog again
        // Empties the refused path so that the folder picked in the list decides the result, not
        // the typed text.
        f.Find<TEdit>("Edit_Folder")->SetText("");
        std::string error;
        EXPECT_TRUE(vcl::ChooseItem(*f.Find<TControl>("List_Folders"), "one", error)) << error;
        Click(f.Find<TControl>("Button_OK"));
    });
    // The missing folder is cleared, so the dialog starts at the root.
    const bool chosen = BrowseForFolder("Pick", root.string(), directory,
                                        bffNewFolderButton | bffEditBox | bffNewLook | bffValidate, FForm);
    EXPECT_TRUE(chosen);
    EXPECT_EQ("\"/nope\" is an invalid path", message);
    EXPECT_EQ((root / "one").string(), directory);
    // Cancel answers false and leaves the folder.
    Then([&](TForm&) { Key(VK_ESCAPE); });
    // The variable now holds the folder chosen before, so the check below can tell an untouched
    // value from a cleared one. This call also covers zero flags and a null owner.
    EXPECT_FALSE(BrowseForFolder("Pick", root.string(), directory, 0, nullptr));
    EXPECT_EQ((root / "one").string(), directory);
}

}  // namespace
