/*
 * Drives the in-place editors of a tree list, and the stand-alone edits related to them, through
 * typed keys, presenter scripts and direct calls. Open puts an editor on a cell, Type and Key act
 * on it, and the tests then read the editor, the node's strings or the clipboard. An editor lives
 * only until a key commits or cancels it or CancelEditor is called, so pointers to it must not be
 * used after that. Clipboard and key state outlast a single step, which is why the tests set and
 * restore them explicitly.
 */
#include "rtl/xp/xpdxEdit.h"

#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/Presenter.h"
#include "platform/vcl/Menus.h"
#include "platform/vcl/VclMessages.h"
#include "tests/rtl/xp/XPDXTestSupport.h"
#include "tests/rtl/xp/XPEditCases.h"

#include <sstream>
#include <string>

namespace {

using namespace velmora;
using namespace velmora::xp::test;

class XPDXEditTest : public XPDXTest {
protected:
    // Plays a presenter script, one command per line, and returns the script's result, which the
    // callers expect to be 0. FErrors is emptied first, so the text shown with a failed assertion
    // belongs to this script alone.
    int Run(const std::string& text) {
        std::istringstream lines(text);
        backend::TPresenterScript script(lines, "test");
        FErrors.clear();
        return script.Run(FErrors);
    }
    std::string FErrors;
};

TEST_F(XPDXEditTest, WithoutUnicodeSupportTheGridKeepsItsOwnEditorsAndWithItTakesTheLibrarys) {
    struct Case {
        TdxTreeListColumn* Column;
        const TClassInfo* Wide;
    };
    // Each column is paired with the exact editor class it must open once Unicode support is on.
    const Case cases[] = {{FText, &TdxInplaceTreeListTextEditW::Class},
                          {FPick, &TdxInplaceTreeListPickEditW::Class},
                          {FImage, &TdxInplaceTreeListDropDownEditW::Class}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Column->Name());
        FTree->SetEnableUnicodeSupport(false);
        TdxCellEditor* own = Open(0, c.Column);
        ASSERT_NE(nullptr, own);
        EXPECT_NE(nullptr, dynamic_cast<TdxInplaceEdit*>(own));
        EXPECT_EQ(nullptr, dynamic_cast<TCustomXPEdit*>(own));
        // The open editor is cancelled before the setting changes, so the next Open has to make a
        // new one for the same cell.
        FTree->CancelEditor();
        FTree->SetEnableUnicodeSupport(true);
        TdxCellEditor* wide = Open(0, c.Column);
        ASSERT_NE(nullptr, wide);
        auto* edit = dynamic_cast<TCustomXPEdit*>(wide);
        ASSERT_NE(nullptr, edit);
        // Comparing class records demands this very class; a dynamic_cast would also accept a
        // descendant.
        EXPECT_EQ(c.Wide, &edit->ClassType());
        FTree->CancelEditor();
    }
}

// The edit's editing cases, replayed through a text column's wide editor.
TEST_F(XPDXEditTest, TheEditsEditingCasesReplayThroughATextColumnsEditor) {
    // All cases reuse the same cell, so each one begins with an empty cell, an empty edit and an
    // empty clipboard, and ends with the editor cancelled.
    for (const TEditCase& c : EditCases()) {
        if (c.NumberFormat) continue;  // the in-place edit has no number formats
        SCOPED_TRACE(c.Name);
        FTree->Items(0)->SetStrings(0, "");
        auto* edit = dynamic_cast<TdxInplaceTreeListTextEditW*>(Open(0, FText));
        ASSERT_NE(nullptr, edit);
        edit->SetName("Edit");
        edit->SetText("");  // naming gave it its name as text
        PutOnClipboard(u"");
        // Setup comes after the naming and clearing, which would otherwise overwrite the text and
        // selection it prepares.
        c.Setup(*edit);
        Type(c.Keyboard);
        ASSERT_EQ(0, Run(EditCaseScript(c, *edit))) << FErrors;
        EXPECT_EQ(rtl::Utf16ToUtf8(c.Text), rtl::Utf16ToUtf8(edit->WideText()));
        EXPECT_EQ(c.SelStart, edit->SelStart());
        EXPECT_EQ(c.SelLength, edit->SelLength());
        // Fatal on purpose: when the editor is no longer the tree's current one, the calls that
        // follow have nothing valid to work on.
        ASSERT_EQ(edit, FTree->InplaceEditor()) << "no key of the case left the cell";
        FTree->CancelEditor();
        Pump();
    }
}

TEST_F(XPDXEditTest, KeysOfTheGridCommitOrCancelAndTheTypedTextIsStored) {
    std::vector<std::string> changes;
    // The entry also tells whether the tree still had its editor during the call: "change" if so,
    // "?" if not.
    FText->OnChange = [&](TObject*) { changes.push_back(FTree->InplaceEditor() ? "change" : "?"); };
    auto* edit = dynamic_cast<TCustomXPDXEdit*>(Open(0, FText));
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(u"first", edit->GetEditingText());
    EXPECT_FALSE(static_cast<TdxCellEditor*>(edit)->IsModified());
    EXPECT_EQ(5, edit->SelLength()) << "the whole text selected on opening";
    Type(u"1st");
    EXPECT_TRUE(static_cast<TdxCellEditor*>(edit)->IsModified());
    // Typing replaces the selected "first" and goes through "1", "1s" and "1st", one change for
    // each of the three keys.
    EXPECT_EQ(3u, changes.size()) << "the column's change handler hears each change";
    Key(VK_DOWN);  // commits and moves on
    EXPECT_EQ("1st", FTree->Items(0)->Strings(0));
    EXPECT_EQ(FTree->Items(1), FTree->FocusedNode());
    EXPECT_EQ(nullptr, FTree->InplaceEditor());
    Open(1, FText);
    Type(u"x");
    // Escape drops the typed "x", so the node keeps "second"; compare the Down and Return keys,
    // which store the text.
    Key(VK_ESCAPE);
    EXPECT_EQ("second", FTree->Items(1)->Strings(0));
    EXPECT_EQ(nullptr, FTree->InplaceEditor());
    Open(2, FText);
    Type(u"3rd");
    Key(VK_RETURN);
    EXPECT_EQ("3rd", FTree->Items(2)->Strings(0));
}

// The modified state comes from comparing the current text with a remembered one, not from a flag
// that every key sets.
TEST_F(XPDXEditTest, ModifiedMeansTheTextDiffersFromTheLoadedOne) {
    TdxCellEditor* editor = Open(1, FText);
    ASSERT_NE(nullptr, editor);
    auto* edit = dynamic_cast<TCustomXPDXEdit*>(editor);
    Type(u"s");
    EXPECT_TRUE(editor->IsModified());
    // Typed back to what was loaded: not modified.
    edit->SetWideText(u"second");
    EXPECT_FALSE(editor->IsModified());
    // A text set by the tree is not a change of the user's.
    editor->SetEditingText(u"loaded");
    // Clearing the flag makes the present text, "loaded", the new reference. From here "second",
    // unmodified a moment ago, counts as a change.
    editor->SetIsModified(false);
    EXPECT_FALSE(editor->IsModified());
    // ...and it is what a change is measured from afterwards.
    edit->SetWideText(u"second");
    EXPECT_TRUE(editor->IsModified());
    edit->SetWideText(u"loaded");
    EXPECT_FALSE(editor->IsModified());
}

TEST_F(XPDXEditTest, TheColumnsSettingsReachTheEditorButNotAPasswordCharacter) {
    // The settings are made on the column before the editor opens, and the editor is then expected
    // to carry them.
    FText->SetMaxLength(4);
    FText->SetCharCase(ecUpperCase);
    FText->SetOEMConvert(true);
    FTree->Items(0)->SetStrings(0, "");
    auto* edit = dynamic_cast<TCustomXPDXEdit*>(Open(0, FText));
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(4, edit->MaxLength());
    EXPECT_EQ(ecUpperCase, edit->CharCase());
    EXPECT_TRUE(edit->OemConvert());
    EXPECT_EQ(0, edit->PasswordChar());
    Type(u"abcdef");
    // Both limits act on typed text: of six letters the first four are kept, in upper case.
    EXPECT_EQ(u"ABCD", edit->WideText());
    FText->SetReadOnly(true);
    // The editor opened earlier has to go first, so that the next Open is a fresh attempt that
    // meets the read-only setting.
    FTree->CancelEditor();
    EXPECT_EQ(nullptr, Open(0, FText)) << "a read-only column opens no editor";
}

TEST_F(XPDXEditTest, ItDrawsTheClassicLookWhateverTheThemeMode) {
    ASSERT_EQ(1, GetXPThemeMode());
    auto* edit = dynamic_cast<TCustomXPDXEdit*>(Open(0, FText));
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(0, edit->EditThemeMode());
    EXPECT_EQ(bsNone, edit->BorderStyle());
    EXPECT_EQ(0, edit->BorderWidthMetric());
    EXPECT_EQ(1, edit->MarginMetric());
    // An ordinary edit under the same global mode answers 1, so the 0 above comes from the
    // in-place edit and not from the environment.
    TXPEdit plain(FForm);
    EXPECT_EQ(1, plain.EditThemeMode());
}

TEST_F(XPDXEditTest, TwoEditorsShareOneContextMenuActingOnTheOneThatAskedLast) {
    // The form is passed as owner and, as usual in the VCL, frees its components; the test deletes
    // neither edit.
    auto* first = new TXPDXEdit(FForm);
    first->SetName("First");
    first->SetParent(FForm);
    first->SetBounds(10, 210, 150, 21);
    first->SetText("one");
    auto* second = new TXPDXEdit(FForm);
    second->SetName("Second");
    second->SetParent(FForm);
    second->SetBounds(200, 210, 150, 21);
    second->SetText("two");
    Pump();
    first->SelectAll();
    ASSERT_EQ(0, Run("expect-menu\nrclick First\nselect menu Copy\n")) << FErrors;
    TPopupMenu* menu = TCustomXPEdit::SharedEditMenu();
    ASSERT_NE(nullptr, menu);
    EXPECT_EQ(u"one", ClipboardText());
    second->SelectAll();
    ASSERT_EQ(0, Run("expect-menu\nrclick Second\nselect menu Cut\n")) << FErrors;
    EXPECT_EQ(menu, TCustomXPEdit::SharedEditMenu()) << "one menu for both";
    // Cut must hit only the edit clicked last: the second is emptied while the first, still
    // selected, keeps "one".
    EXPECT_EQ(u"", second->WideText());
    EXPECT_EQ(u"one", first->WideText());
    EXPECT_EQ(u"two", ClipboardText());
}

TEST_F(XPDXEditTest, TheButtonEditsWidthCountsItsButtonAndCtrlEnterClicksIt) {
    auto* edit = new TXPDXCustomButtonEdit(FForm);
    edit->SetName("ButtonEdit");
    edit->SetParent(FForm);
    edit->SetBounds(10, 210, 145, 21);
    edit->SetText("abc");
    int clicks = 0;
    edit->OnButtonClick = [&](TObject*) { ++clicks; };
    Pump();
    const int withButton = edit->GetAutoWidth();
    // The width is measured with the button shown and then hidden; the difference must be exactly
    // the button's own width.
    edit->Button()->SetVisible(false);
    EXPECT_EQ(withButton - edit->Button()->Width(), edit->GetAutoWidth());
    edit->Button()->SetVisible(true);
    edit->SetFocus();
    Pump();
    // Control is held down around Return and released afterwards. A key left down would alter the
    // later checks, the first of which needs Control up.
    win::PostKey(VK_CONTROL, true);
    Key(VK_RETURN);
    win::PostKey(VK_CONTROL, false);
    Pump();
    EXPECT_EQ(1, clicks);
    // The click must not let the Return key reach the text as well.
    EXPECT_EQ(u"abc", edit->WideText());
    // The form's special-key query: Enter belongs to the edit while Ctrl is held.
    EXPECT_EQ(0, edit->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0));
    win::PostKey(VK_CONTROL, true);
    Pump();
    // The answer follows the key state at the time of the query: 0 with Control up, 1 with it
    // down.
    EXPECT_EQ(1, edit->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0));
    win::PostKey(VK_CONTROL, false);
    Pump();
}

}  // namespace
