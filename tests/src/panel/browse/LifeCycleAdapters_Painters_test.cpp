// The browser's previews and controller on the D-Items fixture with the host stand-in: when a
// preview may make the host load a server, the panels' captions and colours, the symbol over the
// sheet, the linked pin and model selection, the preferred model type and the initial selection.
#include "tests/src/panel/browse/BrowserFixture.h"

#include "platform/vcl/ExtCtrls.h"
#include "rtl/RT_ServerImplementation_FormComponent.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using test::TBrowserTest;
using test::browser::TAutoShowPreference;

class BrowserPreviews : public TBrowserTest {
protected:
    TPanel& Symbol() { return *Dialog->SymbolPainterPanel; }
    TPanel& Model() { return *Dialog->ModelPainterPanel; }
    bool SymbolHostShown() {
        TExternalFormComponent* host = Dialog->SymbolPainter()->FormHost();
        return host && host->Visible();
    }
};

TEST_F(BrowserPreviews, TheSymbolIsDrawnOnlyWhenTheUserThePreferenceOrALoadedServerAllowsIt) {
    struct TCase {
        const char* Name;
        bool Preference, SchLoaded, Click;
        bool Draws;
        // Load paints when the initial revision's row is focused, and again when it hands the
        // painter that revision itself; a click paints once.
        size_t Shows;
    };
    const TCase cases[] = {
        {"nothing allows it", false, false, false, false, 0},
        {"the preference", true, false, false, true, 2},
        {"the server is loaded", false, true, false, true, 2},
        {"a click", false, false, true, true, 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TAutoShowPreference::On = c.Preference;
        Host->Client->Loaded.clear();
        if (c.SchLoaded) Host->Client->Loaded.insert("SCH");
        Host->Log.clear();
        Open();
        if (c.Click) Symbol().Click();
        EXPECT_EQ(c.Draws, Dialog->SymbolPainter()->CanDraw());
        EXPECT_EQ(c.Draws, SymbolHostShown());
        EXPECT_EQ(c.Shows, Host->Lines("component preview shows 'RES' of '/cache/RES.SymLib' 1").size());
        if (!c.Draws) {
            EXPECT_EQ("Click here to draw component", Symbol().Caption());
            EXPECT_EQ(TColor(RGB(255, 255, 204)), Symbol().Color());
            EXPECT_TRUE(Host->Lines("start server").empty()) << "no server is loaded unasked";
        }
        Dialog->Free();
        Dialog = nullptr;
    }
}

TEST_F(BrowserPreviews, AClickDrawsAndLaterRevisionsDrawAtOnce) {
    Open();
    EXPECT_EQ("Click here to draw component", Symbol().Caption());
    Symbol().Click();
    EXPECT_EQ(1u, Host->Lines("start server Sch").size());
    EXPECT_TRUE(SymbolHostShown());
    Host->Log.clear();
    const std::string other = AddRevision("SYM0002-W", {"OTHER.SymLib"});
    Dialog->RevisionsAdapter()->Refill();
    FocusRevision("SYM0002-W");
    EXPECT_EQ(1u, Host->Lines("component preview shows 'OTHER' of '/cache/OTHER.SymLib' 1").size());
}

TEST_F(BrowserPreviews, TheCaptionsSayWhatThereIsToDraw) {
    AddRevision("SHT0001-W", {"board.SchSheet"});
    AddRevision("BTH0001-W", {"part.SchSheet", "part.SymLib"});
    AddRevision("NON0001-W", {"notes.jpg"});
    Open();
    FocusRevision("SHT0001-W");
    EXPECT_EQ("Click here to draw device sheet", Symbol().Caption());
    EXPECT_EQ(TColor(RGB(255, 255, 204)), Symbol().Color());
    FocusRevision("NON0001-W");
    EXPECT_EQ("No Preview Available", Symbol().Caption());
    EXPECT_EQ(IdleColour(), Symbol().Color());
    Dialog->SymbolPainter()->SetRevision(nullptr);
    EXPECT_EQ("No D-Item Revision Selected", Symbol().Caption());

    // Allowed to draw: the sheet is opened and looked for; the stand-in server has none.
    TAutoShowPreference::On = true;
    FocusRevision("SHT0001-W");
    EXPECT_EQ(1u, Host->Lines("open SCH '/cache/board.SchSheet'").size());
    EXPECT_EQ("Device Sheet Not Found", Symbol().Caption());
    EXPECT_FALSE(SymbolHostShown());
    // A revision with both a symbol library and a sheet shows the symbol.
    Host->Log.clear();
    FocusRevision("BTH0001-W");
    EXPECT_EQ(1u, Host->Lines("component preview shows 'part' of '/cache/part.SymLib' 1").size());
    EXPECT_TRUE(Host->Lines("open SCH").empty());
    EXPECT_TRUE(SymbolHostShown());
}

TEST_F(BrowserPreviews, TheModelPanelShowsTheFocusedDocumentsModelThroughItsEditor) {
    Open();
    // FPLIB's server "PCB" is not loaded and the preference is off: a prompt.
    EXPECT_EQ("R0603.FpLib", FocusedDocument());
    EXPECT_EQ("Click here to draw model", Model().Caption());
    EXPECT_EQ(TColor(RGB(255, 255, 204)), Model().Color());
    Model().Click();
    EXPECT_EQ(1u, Host->Lines("start server PCB").size());
    EXPECT_EQ(1u, Host->Lines("FPLIB editor shows 'R0603' of '/cache/R0603.FpLib'").size());
    EXPECT_EQ("FPLIB", Dialog->ModelPainters()->CurrentPainter()->ModelTypeName());
    // A document of no known kind: nothing current, "No Preview Available".
    FocusDocument("datasheet.jpg");
    EXPECT_EQ(nullptr, Dialog->ModelPainters()->CurrentPainter());
    EXPECT_EQ("No Preview Available", Model().Caption());
    EXPECT_FALSE(Dialog->ModelPainters()->FindPainter("FPLIB")->FormHost()->Visible());
    // Painters are found by model type or document kind, in any case; "PCB3DLib" is not previewable.
    EXPECT_EQ(Dialog->ModelPainters()->FindPainter("fplib"), Dialog->ModelPainters()->FindPainter("FPLIB"));
    EXPECT_EQ(Dialog->ModelPainters()->FindPainter("SIM"), Dialog->ModelPainters()->FindPainter("mdl"));
    EXPECT_EQ(nullptr, Dialog->ModelPainters()->FindPainter("PCB3DLib"));
    EXPECT_EQ(2, Dialog->ModelPainters()->PainterCount());
}

TEST_F(BrowserPreviews, APinPickedInTheSymbolSelectsTheModelAndTheReverse) {
    TAutoShowPreference::On = true;
    Open();
    ASSERT_EQ(1u, Host->Client->SchServer->Components.size());
    auto& component = *Host->Client->SchServer->Components[0];
    ASSERT_TRUE(component.PinListener);
    EXPECT_EQ(S_OK, component.PinListener->PinSelected(WideString("1").c_bstr()));
    EXPECT_EQ(1u, Host->Lines("FPLIB editor selects '1'").size());
    EXPECT_EQ("1", Dialog->Controller()->SelectedModelName());
    auto& editor = Host->Manager->Editor("FPLIB");
    ASSERT_TRUE(editor.Listener);
    EXPECT_EQ(S_OK, editor.Listener->ModelSelected(WideString("2").c_bstr()));
    EXPECT_EQ(1u, Host->Lines("component preview selects pin '2'").size());
    // A handler that raises reaches the host as the failure code.
    Dialog->SymbolPainter()->OnPinSelected = [](const std::string&) { throw std::runtime_error("broken"); };
    EXPECT_EQ(E_FAIL, component.PinListener->PinSelected(WideString("1").c_bstr()));
    // A listener the host keeps after the dialog went reaches nothing.
    ComPtr<IComponentPinSelectionListener> kept = component.PinListener;
    Dialog->Free();
    Dialog = nullptr;
    EXPECT_EQ(S_OK, kept->PinSelected(WideString("1").c_bstr()));
}

TEST_F(BrowserPreviews, TheModelTypeTheUserPickedIsShownFirstForTheNextRevisions) {
    AddRevision("PRF0001-W", {"a.mdl", "b.FpLib"});
    AddRevision("PRF0002-W", {"c.FpLib", "d.mdl"});
    AddRevision("PRF0003-W", {"e.FpLib"});
    AddRevision("PRF0004-W", {"f.jpg", "g.txt"});
    Open("PRF0001-W");
    EXPECT_EQ("FPLIB", Dialog->Controller()->PreferredModelTypeName());
    EXPECT_EQ("b.FpLib", FocusedDocument()) << "FPLIB is preferred at first";
    FocusDocument("a.mdl");
    EXPECT_EQ("SIM", Dialog->Controller()->PreferredModelTypeName());
    FocusRevision("PRF0002-W");
    EXPECT_EQ("d.mdl", FocusedDocument());
    FocusRevision("PRF0003-W");
    EXPECT_EQ("e.FpLib", FocusedDocument()) << "no SIM model: the first type of the manager's order it has";
    EXPECT_EQ("SIM", Dialog->Controller()->PreferredModelTypeName()) << "a choice made by the browser keeps it";
    FocusRevision("PRF0004-W");
    ASSERT_EQ(2, Dialog->DocumentsAdapter()->GetRowCount());
    EXPECT_EQ(records::Text(Dialog->DocumentsAdapter()->GetRowDocumentRevision(0), &IULB_DocumentRevision::GetTitle),
              FocusedDocument())
        << "no model at all: the first row";
}

struct TLoadCase {
    const char* Name;
    std::string Workspace, Category, Revision;
    const char* Workspace_, *Category_, *Focused;
};

TEST_F(BrowserPreviews, LoadSelectsByNameIgnoringCaseAndFallsBackToTheFirst) {
    const TLoadCase cases[] = {
        {"names in other case", "beta", "resistors", "res0003-w", "Beta", "Resistors", "RES0003-W"},
        {"unknown names", "Nowhere", "Nothing", "RES9999-W", "Beta", "Chip", "RES0001-W"},
    };
    Open();
    for (const TLoadCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Dialog->Controller()->SetInitialSelection(c.Workspace, c.Category, c.Revision);
        Dialog->Controller()->Load(true);
        EXPECT_EQ(c.Workspace_, Dialog->WorkspaceCombo->GetText());
        EXPECT_EQ(c.Category_, Dialog->CategoryCombo->GetText());
        EXPECT_EQ(c.Focused, Focused());
        EXPECT_EQ(Dialog->RevisionsAdapter()->GetFocusedRevision(), Dialog->DocumentsAdapter()->Revision());
    }
}

}  // namespace
}  // namespace velmora
