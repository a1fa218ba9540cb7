/*
 * Checks how captions and hints are translated while a form is read from its text, and how fonts
 * are localised once the reading is over. The Translation fixture sets up a recording manager with
 * a few entries, installs the form hooks and then reads whether translation is active. Creating a
 * form makes the reader ask the manager for each text under a key such as Caption.'OK'. Results
 * are read from the controls and from the manager's Calls. ReadDepth and the reader hooks are
 * global, so the tests also check that they are intact after a reading that fails.
 */
#include "rtl/Rt_forms.h"

#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/SpecialFolders.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/FakeHostExports.h"
#include "tests/support/TempFolder.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace velmora;
using velmora::test::TFakeHostExports;
using velmora::test::TRecordingTranslationManager;
using velmora::test::TTestClient;

// The form most tests read; its class adds nothing to TFormWithHelp, so what differs comes from
// the form text and the hooks.
class TTranslateTestDialog : public TFormWithHelp {
public:
    using TFormWithHelp::TFormWithHelp;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TTranslateTestDialog::Class =
    ClassInfoOf<TTranslateTestDialog>("TTranslateTestDialog", &TFormWithHelp::Class);

// Each component covers one case: a plain caption, a caption with a quote (Don't, written with the
// quote doubled), a panel without a hint, and an empty caption.
const TFormFileRegistrar TranslateTestDialogFile("Test_TranslateTestDialog.dfm",
                                                 R"(object TranslateTestDialog: TTranslateTestDialog
  Caption = 'Translate'
  Width = 300
  Height = 200
  object Button1: TButton
    Caption = 'OK'
    Left = 8
  end
  object Label1: TLabel
    Caption = 'Don''t'
    Left = 8
    Top = 40
  end
  object Panel1: TThemedPanel
    Left = 100
    Top = 40
  end
  object Label2: TLabel
    Caption = ''
    Left = 8
    Top = 80
  end
end
)");

// A panel that shows its parent's background unless told otherwise, as themed panels do.
class TThemedPanel : public TPanel {
public:
    // Set in the constructor, before the form text is read, so a panel that ends with false had it
    // switched off during the reading.
    explicit TThemedPanel(TComponent* AOwner) : TPanel(AOwner) { SetParentBackground(true); }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TThemedPanel::Class = ClassInfoOf<TThemedPanel>("TThemedPanel", &TPanel::Class);

// A panel of another class than TPanel, which also shows its parent's background.
class TOtherPanel : public TCustomPanel {
public:
    explicit TOtherPanel(TComponent* AOwner) : TCustomPanel(AOwner) { SetParentBackground(true); }
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
// The parent class here is TCustomPanel, not TPanel. This link is what sets the class apart from
// TThemedPanel in the background test.
const TClassInfo TOtherPanel::Class = ClassInfoOf<TOtherPanel>("TOtherPanel", &TCustomPanel::Class);

class TPanelsTestDialog : public TFormWithHelp {
public:
    using TFormWithHelp::TFormWithHelp;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TPanelsTestDialog::Class =
    ClassInfoOf<TPanelsTestDialog>("TPanelsTestDialog", &TFormWithHelp::Class);

// Neither panel mentions its background in the text, so the values checked later come from the
// constructors and the hooks alone.
const TFormFileRegistrar PanelsTestDialogFile("Test_PanelsTestDialog.dfm", R"(object PanelsTestDialog: TPanelsTestDialog
  Caption = 'Panels'
  object Themed: TThemedPanel
    Left = 0
  end
  object Other: TOtherPanel
    Left = 100
  end
end
)");

// A form whose second child cannot be read.
class TBrokenDialog : public TFormWithHelp {
public:
    using TFormWithHelp::TFormWithHelp;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
const TClassInfo TBrokenDialog::Class = ClassInfoOf<TBrokenDialog>("TBrokenDialog", &TFormWithHelp::Class);

// The unknown property sits in a button inside a panel, so the error has to pass through the
// readings of both the panel and the form before it reaches the caller.
const TFormFileRegistrar BrokenDialogFile("Test_BrokenDialog.dfm", R"(object BrokenDialog: TBrokenDialog
  Caption = 'Broken'
  object Panel1: TPanel
    Left = 0
    object Button1: TButton
      Caption = 'OK'
      NoSuchProperty = 1
    end
  end
end
)");

// Uses the hooks without the full start-up, so the fixture sets and clears by hand what the start
// and end of the runtime would otherwise manage.
class Translation : public vcl::test::VclTest {
protected:
    Translation() {
        win::SetSpecialFolderRoot(FTemp.File("home"));
        // The reader finds component classes by name, so the two panel classes must be registered
        // before a form text names them.
        RegisterClasses({&TThemedPanel::Class, &TOtherPanel::Class});
        TFakeHostExports::Install();
        Manager = MakeInterfaced<TRecordingTranslationManager>();
        // The hint entry is bound to Panel1. It translates an empty hint, so the panel gains one
        // although its form text has none.
        Manager->Entries = {{{"", "Caption.'OK'"}, "Gut"},
                            {{"", "Caption.'Don''t'"}, "Nicht"},
                            {{"Panel1", "Hint.''"}, "Tafel"}};
        TFakeHostExports::Manager = ComPtr<IUnknown>(static_cast<ITranslationManager*>(Manager.Get()));
        InstallFormHooks();
        // Has to follow the installation of the manager, since whether translation is active is
        // read from the host.
        ReadTranslationActive();
    }
    ~Translation() override {
        for (TObject* o : FFree) o->Free();
        RemoveFormHooks();
        // No runtime was started that could reset this flag, so it is cleared here for the tests
        // that follow.
        TranslationActive = false;
        SetClient(nullptr);
        TFakeHostExports::Uninstall();
        win::SetSpecialFolderRoot("");
    }
    template <class T>
    T* Make() {
        // The form is listed only once it exists. Tests that expect the reading to raise call
        // Create directly, as there is then nothing to free.
        T* form = Create<T>(nullptr);
        FFree.push_back(form);
        return form;
    }

    velmora::test::TTempFolder FTemp;
    ComPtr<TRecordingTranslationManager> Manager;
    std::vector<TObject*> FFree;
};

TEST(TranslationKey, QuotesTheTextAndDoublesItsQuotes) {
    struct Case {
        const char* Property;
        std::string Text;
        const char* Key;
    };
    // A text of two quotes gives six: each is doubled, and one more is put at either end. Line
    // breaks and UTF-8 bytes pass unchanged. The literal is split before the "e" because C++ would
    // otherwise read that letter as part of the hexadecimal escape.
    const Case cases[] = {
        {"Caption", "OK", "Caption.'OK'"},
        {"Caption", "Don't", "Caption.'Don''t'"},
        {"Hint", "", "Hint.''"},
        {"Caption", "''", "Caption.''''''"},
        {"Caption", "two\nlines", "Caption.'two\nlines'"},
        {"Caption", "Gr\xC3\xB6\xC3\x9F" "e", "Caption.'Gr\xC3\xB6\xC3\x9F" "e'"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.Key, TranslationKey(c.Property, c.Text)) << c.Text;
}

TEST_F(Translation, WithLocalizedDialogsTheFormsTextsReadBackTranslated) {
    TFakeHostExports::LocalizedDialogs = true;
    // Drops whatever the fixture's set-up recorded, so that the first and last calls checked below
    // belong to this form.
    Manager->Calls.clear();
    auto* form = Make<TTranslateTestDialog>();
    EXPECT_EQ("Gut", form->Find<TButton>("Button1")->Caption());
    EXPECT_EQ("Nicht", form->Find<TLabel>("Label1")->Caption());
    // The only hint entry is Panel1's, so the button's hint stays empty: entries given for one
    // component must not leak to another.
    EXPECT_EQ("", form->Find<TButton>("Button1")->Hint());
    auto* panel = form->Find<TPanel>("Panel1");
    EXPECT_EQ("Tafel", panel->Hint());
    EXPECT_TRUE(panel->ShowHint());
    EXPECT_FALSE(panel->ParentBackground());
    // The section wraps the form's texts; each component's texts go under its name.
    ASSERT_FALSE(Manager->Calls.empty());
    EXPECT_EQ("SetSection TranslateTestDialog", Manager->Calls.front());
    EXPECT_EQ("SetSection ", Manager->Calls.back());
    const auto has = [&](const std::string& call) {
        return std::find(Manager->Calls.begin(), Manager->Calls.end(), call) != Manager->Calls.end();
    };
    EXPECT_TRUE(has("Translate Button1 Caption.'OK'"));
    EXPECT_TRUE(has("Translate Label1 Caption.'Don''t'"));
    // The manager has no entry for this text or for the empty caption below; the lookup is made
    // all the same, and the text stays as written.
    EXPECT_TRUE(has("Translate TranslateTestDialog Caption.'Translate'"));
    EXPECT_TRUE(has("Translate Label2 Caption.''"));
    EXPECT_EQ(0, ReadDepth);
    EXPECT_EQ("", TranslationContext);
}

TEST_F(Translation, WithoutLocalizedDialogsCaptionsKeepTheirTextsAndShowTranslationsAsHints) {
    auto* form = Make<TTranslateTestDialog>();
    auto* button = form->Find<TButton>("Button1");
    auto* label = form->Find<TLabel>("Label1");
    EXPECT_EQ("OK", button->Caption());
    // LocalizedDialogs is not set here, so the caption stays and its translation goes into the
    // hint, which also has to be switched on to be seen.
    EXPECT_EQ("Gut", button->Hint());
    EXPECT_TRUE(button->ShowHint());
    EXPECT_EQ("Don't", label->Caption());
    EXPECT_EQ("Nicht", label->Hint());
    EXPECT_EQ("Tafel", form->Find<TPanel>("Panel1")->Hint());
    // A caption without translation gets no hint.
    EXPECT_EQ("", form->Find<TLabel>("Label2")->Hint());
}

TEST_F(Translation, AFailingManagerStopsTheReadingAndAMissingOneLeavesTheTextsAlone) {
    TFakeHostExports::LocalizedDialogs = true;
    Manager->Failing = true;
    // The exception must reach the caller, and the reading depth must be back at 0 afterwards. A
    // depth left above 0 would make later insertions look like part of a reading and keep their
    // fonts from the host.
    EXPECT_THROW(Create<TTranslateTestDialog>(nullptr), Exception);
    EXPECT_EQ(0, ReadDepth);
    // Failing only where a text is translated.
    Manager->Failing = false;
    Manager->FailingTranslate = true;
    EXPECT_THROW(Create<TTranslateTestDialog>(nullptr), Exception);
    EXPECT_EQ(0, ReadDepth);
    Manager->FailingTranslate = false;
    // The same form is read again after both failures, which shows that they left nothing behind
    // that stops a translation.
    EXPECT_EQ("Gut", Make<TTranslateTestDialog>()->Find<TButton>("Button1")->Caption());
    // LocalizedDialogs is still on, so it is the absent manager alone that leaves the texts
    // untouched, and this must not raise.
    TFakeHostExports::Manager = nullptr;
    auto* none = Make<TTranslateTestDialog>();
    EXPECT_EQ("Don't", none->Find<TLabel>("Label1")->Caption());
    EXPECT_EQ("", none->Find<TLabel>("Label1")->Hint());
}

TEST_F(Translation, OnlyPanelsOfThePanelClassStopShowingTheirParentsBackground) {
    auto* form = Make<TPanelsTestDialog>();
    // Both panels start with the parent's background on; the reading switches it off for the class
    // descended from TPanel and leaves the other alone.
    EXPECT_FALSE(form->Find<TPanel>("Themed")->ParentBackground());
    EXPECT_TRUE(form->Find<TOtherPanel>("Other")->ParentBackground());
}

TEST_F(Translation, AFormWhoseReadingRaisesLeavesTheHooksAndTheNextFormIsTranslatedAndLocalised) {
    TFakeHostExports::LocalizedDialogs = true;
    TFakeHostExports::SystemLocaleLanguage = true;
    TFakeHostExports::UpdatedFace = "Noto Sans CJK JP";
    // Lets the fake note the reading depth at the moment of each font update, which is how the
    // test proves that updates wait for the end of the reading.
    TFakeHostExports::Depth = &ReadDepth;
    // Remembered so that the slot can be compared after the failure: the hook must be neither lost
    // nor replaced by another routine.
    auto dataHook = ReaderHooks().ReadData;
    EXPECT_THROW(Create<TBrokenDialog>(nullptr), EReadError);
    EXPECT_EQ(0, ReadDepth);
    EXPECT_TRUE(ReadDataHooked);
    EXPECT_EQ(dataHook, ReaderHooks().ReadData);
    // No localisation of a form that failed.
    EXPECT_TRUE(std::none_of(TFakeHostExports::Calls.begin(), TFakeHostExports::Calls.end(),
                             [](const std::string& call) { return call.rfind("UpdateFont", 0) == 0; }));
    auto* form = Make<TTranslateTestDialog>();
    EXPECT_EQ("Gut", form->Find<TButton>("Button1")->Caption());
    // Fonts go to the host once, after the whole form is read.
    ASSERT_FALSE(TFakeHostExports::DepthsAtUpdate.empty());
    // Depth 0 at each update means that no form was still being read when its fonts were sent.
    for (int depth : TFakeHostExports::DepthsAtUpdate) EXPECT_EQ(0, depth);
    EXPECT_EQ("Noto Sans CJK JP", form->Font().Name());
    EXPECT_EQ("Noto Sans CJK JP", form->Find<TButton>("Button1")->Font().Name());
}

TEST_F(Translation, AfterTheHooksAreRemovedFormsReadAsWritten) {
    TFakeHostExports::LocalizedDialogs = true;
    // The manager and its entries stay in place, so untranslated texts can only come from the
    // missing hooks. The destructor removes the hooks once more, which must do no harm.
    RemoveFormHooks();
    Manager->Calls.clear();
    auto* form = Make<TTranslateTestDialog>();
    EXPECT_EQ("OK", form->Find<TButton>("Button1")->Caption());
    // Without the hooks the panel also keeps the background setting from its constructor, and the
    // manager is not asked at all.
    EXPECT_TRUE(form->Find<TPanel>("Panel1")->ParentBackground());
    EXPECT_TRUE(Manager->Calls.empty());
}

}  // namespace
