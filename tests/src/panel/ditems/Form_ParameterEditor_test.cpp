// The parameter dialog over the D-Items fixture store, in-process and not shown: the kinds of a
// category sorted with the first selected, a kind's allowed values or free text, values kept per
// kind while the dialog is open, and the refusals of its check.
#include "src/panel/ditems/Form_ParameterEditor.h"

#include "platform/vcl/MessageDialogs.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPCombo.h"
#include "rtl/xp/XPEdits2.h"
#include "tests/src/panel/ditems/DItemsFrameTesting.h"

namespace velmora::test {
namespace {

// Exercises the parameter dialog through its own methods, without a modal loop or a script. Each
// test gets a new dialog from SetUp, loads either a category's kinds or a single kind, and reads
// the controls back. Message boxes are answered without a user, and an observer gathers their
// texts in Shown.
class ParameterEditor : public TDItemsFrameTest {
protected:
    void SetUp() override {
        TDItemsFrameTest::SetUp();
        // Answers left over from an earlier test would otherwise be used up by this one's
        // messages.
        vcl::HeadlessMessageDialogs().ClearAnswers();
        // The observer holds this, so the previous one is kept and must be put back before the
        // fixture goes away.
        FPrevious = vcl::HeadlessMessageDialogs().SetObserver(
            [this](const vcl::TMessageDialog& Dialog, TModalResult, vcl::TDialogAnswer) { Shown.push_back(Dialog.Message); });
        Dialog = Create<TEditParameterDialog>(nullptr);
    }
    void TearDown() override {
        // The dialog goes first, while the observer and the base fixture it was built on are still
        // in place.
        Dialog->Free();
        vcl::HeadlessMessageDialogs().SetObserver(FPrevious);
        TDItemsFrameTest::TearDown();
    }
    std::vector<std::string> Items(TXPComboBox* Combo) {
        std::vector<std::string> items;
        for (int i = 0; i < Combo->GetItems().Count(); ++i) items.push_back(Combo->GetItems()[i]);
        return items;
    }
    // Switches the kind in the three steps a user's choice needs. The current value must be stored
    // before the index moves, since afterwards it would be filed under the new kind. The last step
    // then shows the value controls that suit the new kind.
    void Choose(const std::string& Name) {
        Dialog->StoreCurrentValue();
        Dialog->ComboBox_Name->SetItemIndex(Dialog->ComboBox_Name->GetItems().IndexOf(Name));
        Dialog->ShowSelectedParameter();
    }

    TEditParameterDialog* Dialog = nullptr;
    std::vector<std::string> Shown;

private:
    vcl::THeadlessMessageDialogs::TObserver FPrevious;
};

// Package takes free text and Tolerance a fixed list, so going from one to the other and back also
// swaps the visible value control.
TEST_F(ParameterEditor, TheCategorysKindsAreSortedWithTheFirstSelectedAndEachKindKeepsItsValue) {
    Dialog->LoadCategoryParameterKinds(ditems::Chip);
    EXPECT_EQ((std::vector<std::string>{"Package", "Power", "Tolerance"}), Items(Dialog->ComboBox_Name));
    EXPECT_EQ("Package", Dialog->GetParameterName());
    EXPECT_EQ("Package", Dialog->Edit_Description->GetText());
    EXPECT_TRUE(Dialog->Edit_Value->Visible());
    EXPECT_FALSE(Dialog->ComboBox_Value->Visible());
    EXPECT_TRUE(Dialog->Button_Ok->Enabled());
    Dialog->Edit_Value->SetText("  0805 ");
    Choose("Tolerance");
    EXPECT_TRUE(Dialog->ComboBox_Value->Visible());
    // This is not text order, which would put "10%" before "5%".
    EXPECT_EQ((std::vector<std::string>{"1%", "5%", "10%"}), Items(Dialog->ComboBox_Value));
    // Nothing was stored for Tolerance yet, so its first allowed value is selected.
    EXPECT_EQ("1%", Dialog->GetParameterValue());
    Choose("Package");
    EXPECT_EQ("0805", Dialog->GetParameterValue()) << "the typed value, trimmed, came back with its kind";
    EXPECT_TRUE(Shown.empty());
}

// Loads the same kind twice. "10%" is among the allowed values and is selected without a message.
// "2%" is not, so the user is told and the selection falls back to the first value, "1%".
TEST_F(ParameterEditor, EditingShowsTheAllowedValueInItsOwnCaseOrSaysTheStoredOneWasRemoved) {
    Dialog->LoadParameterKind(ditems::Tolerance, "10%");
    EXPECT_EQ((std::vector<std::string>{"Tolerance"}), Items(Dialog->ComboBox_Name));
    EXPECT_EQ("10%", Dialog->GetParameterValue());
    EXPECT_TRUE(Shown.empty());
    Dialog->LoadParameterKind(ditems::Tolerance, "2%");
    // Stops the test here if no message came, before Shown[0] is read.
    ASSERT_EQ(1u, Shown.size());
    EXPECT_EQ("The parameter value \"2%\" has been removed for this parameter type.\r\nPlease select another value.", Shown[0]);
    EXPECT_EQ("1%", Dialog->GetParameterValue());
}

// Power takes free text, so each value goes straight into the edit before the check. Spaces alone
// count as blank and the bar is refused, but an equals sign is allowed inside a value.
TEST_F(ParameterEditor, TheCheckRefusesBlanksAndWhatTheParameterTextCannotHold) {
    Dialog->LoadParameterKind(ditems::Power, "0.1W");
    struct Case {
        const char* Value;
        bool Accepted;
        const char* Message;
    } cases[] = {
        {"   ", false, "Please enter a parameter value."},
        {"a|b", false, "A parameter value cannot contain \"|\"."},
        {"a=b", true, ""},
        {" 0.25W ", true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Value);
        Shown.clear();
        Dialog->Edit_Value->SetText(c.Value);
        EXPECT_EQ(c.Accepted, Dialog->ValidateInput());
        // An accepted value must also be silent: the expected list is then empty, not a list with
        // one empty text.
        EXPECT_EQ(c.Accepted ? std::vector<std::string>{} : std::vector<std::string>{c.Message}, Shown);
    }
}

// A category without kinds gives one message naming it and disables both OK and the choice of
// kind.
TEST_F(ParameterEditor, WithoutKindsOnlyCancelIsLeftAndEmptyKeysShowNoDialog) {
    Dialog->LoadCategoryParameterKinds(ditems::Resistors);
    ASSERT_EQ(1u, Shown.size());
    EXPECT_EQ("There are no parameter types for the category: Resistors.", Shown[0]);
    EXPECT_FALSE(Dialog->Button_Ok->Enabled());
    EXPECT_FALSE(Dialog->ComboBox_Name->Enabled());
    EXPECT_TRUE(Dialog->Button_Cancel->Enabled());
    // Filled beforehand to show how the two routines differ on an empty key: adding clears both
    // outputs, while editing leaves the caller's value as it was.
    std::string name = "x", value = "y";
    EXPECT_FALSE(RunAddParameterDialog("", name, value));
    EXPECT_EQ("", name);
    EXPECT_EQ("", value);
    value = "kept";
    EXPECT_FALSE(RunEditParameterDialog("", value));
    EXPECT_EQ("kept", value);
}

}  // namespace
}  // namespace velmora::test
