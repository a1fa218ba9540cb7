/*
 * Checks the edit with a built-in button: when a click is raised, when the button shows, how much
 * room it leaves the text, and what it draws in each state. Scripts move the mouse and press keys
 * on a form from the inherited fixture, and the results are read from the edit or from screen
 * pixels. Checks that must happen in the middle of a script, with a key or the button held down,
 * are put in Note and run at the script's test-note line.
 */
#include "rtl/xp/XPEdits2.h"

#include "platform/vcl/VclMessages.h"
#include "tests/rtl/xp/FlatSkins.h"
#include "tests/rtl/xp/XPScriptedForm.h"

#include <memory>
#include <string>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

constexpr COLORREF ButtonRed = RGB(255, 0, 0), ButtonBlue = RGB(0, 0, 255);

// A glyph of two 4 x 4 halves: red enabled, blue disabled; its bottom-left pixel (fuchsia) keys.
std::unique_ptr<TBitmap> TestGlyph(bool invisible) {
    auto glyph = std::make_unique<TBitmap>();
    glyph->SetSize(8, 4);
    // An invisible glyph is filled with the key colour throughout, so nothing of it covers the
    // button's face; the skin tests need that to read the centre pixels.
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 8; ++x) glyph->Canvas().SetPixel(x, y, invisible ? TColor(0xFF00FF) : x < 4 ? clRed : clBlue);
    glyph->Canvas().SetPixel(0, 3, TColor(0xFF00FF));
    return glyph;
}

class TTestButtonEdit : public TCustomXPButtonEdit {
public:
    explicit TTestButtonEdit(TComponent* owner, bool invisibleGlyph = false)
        : TCustomXPButtonEdit(owner), FGlyph(TestGlyph(invisibleGlyph)) {}
    // Lends the bitmap out; the edit keeps ownership through FGlyph.
    TBitmap* GetButtonGlyph(TXPEditButton*) override { return FGlyph.get(); }

private:
    std::unique_ptr<TBitmap> FGlyph;
};

class ButtonEditTest : public XPScriptedFormTest {
protected:
    // The first flag goes on to the base fixture and selects the look; the classic fixture below
    // passes false.
    explicit ButtonEditTest(bool emulated = true, bool invisibleGlyph = false) : XPScriptedFormTest(emulated) {
        FEdit = new TTestButtonEdit(FForm, invisibleGlyph);
        FEdit->SetName("Edit");
        FEdit->SetParent(FForm);
        FEdit->SetBounds(10, 10, 150, 21);
        FEdit->SetText("");
        FOther = new TXPEdit(FForm);
        FOther->SetName("Other");
        FOther->SetParent(FForm);
        FOther->SetBounds(10, 100, 150, 21);
    }
    // The button's middle in the edit's client coordinates, as a script's "X Y".
    std::string ButtonPoint() const {
        const RECT b = FEdit->Button()->BoundsRect();
        return std::to_string((b.left + b.right) / 2) + " " + std::to_string((b.top + b.bottom) / 2);
    }
    // The top-left pixel of that colour on the button, {-1, -1} when there is none.
    POINT Find(COLORREF colour) {
        // Lets pending paints reach the screen before any pixel is read.
        Pump();
        const RECT b = FEdit->Button()->BoundsRect();
        for (int y = b.top; y < b.bottom; ++y)
            for (int x = b.left; x < b.right; ++x) {
                const POINT p = FEdit->ClientToScreen(POINT{x, y});
                // Relative to the button and not the screen, so positions found before and during
                // a press can be compared directly. Rows are scanned from the top, so the first
                // hit is the topmost one.
                if (ScreenPixel(p.x, p.y) == colour) return POINT{x - b.left, y - b.top};
            }
        return POINT{-1, -1};
    }
    TTestButtonEdit* FEdit;
    TXPEdit* FOther;
};

class ClassicButtonEditTest : public ButtonEditTest {
protected:
    ClassicButtonEditTest() : ButtonEditTest(false) {}
};

TEST_F(ButtonEditTest, AReadOnlyEditOutOfTheTabOrderRaisesOnButtonClickOnAClickAndOnCtrlEnter) {
    FEdit->SetReadOnly(true);
    FEdit->SetTabStop(false);
    std::vector<TObject*> senders;
    // Senders are collected rather than counted, because the handler must be given the button and
    // not the edit.
    FEdit->OnButtonClick = [&](TObject* sender) { senders.push_back(sender); };
    ShowForm();
    FOther->SetFocus();
    Run("click Edit " + ButtonPoint());
    ASSERT_EQ(1u, senders.size());
    EXPECT_EQ(FEdit->Button(), senders[0]);
    EXPECT_TRUE(FEdit->Focused());  // the press on the button focused the edit
    Run("key Ctrl+Enter");
    EXPECT_EQ(2u, senders.size());
    // Enter alone is no click, and dialogs leave Ctrl+Enter to the edit.
    Run("key Enter");
    EXPECT_EQ(2u, senders.size());
    // Asked while the script holds Ctrl: the edit claims Enter with 1. After keyup the same
    // question gets 0, which leaves plain Enter to the dialog.
    Note = [&] { EXPECT_EQ(1, FEdit->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0)); };
    Run("keydown Ctrl\ntest-note\nkeyup Ctrl");
    EXPECT_EQ(0, FEdit->Perform(CM_WANTSPECIALKEY, VK_RETURN, 0));
}

TEST_F(ButtonEditTest, WithoutAHandlerTheButtonRunsTheEditsOwnAction) {
    // Overrides the action that ClickButton falls back on when OnButtonClick is not set, and
    // counts its runs.
    struct TCounting : TTestButtonEdit {
        using TTestButtonEdit::TTestButtonEdit;
        int Clicks = 0;
        void ButtonClick() override { ++Clicks; }
    };
    auto* edit = new TCounting(FForm);
    edit->SetName("Counting");
    edit->SetParent(FForm);
    edit->SetBounds(10, 50, 150, 21);
    ShowForm();
    edit->ClickButton();
    EXPECT_EQ(1, edit->Clicks);
    // A hidden button is not pressed by code.
    edit->SetShowButton(false);
    edit->ClickButton();
    EXPECT_EQ(1, edit->Clicks);
}

TEST_F(ButtonEditTest, ATransparentEditShowsItsButtonOnlyWhileHoveredOrFocused) {
    FEdit->SetTransparent(true);
    ShowForm();
    FOther->SetFocus();
    // Parks the mouse away from the edit, with the focus on the other one, so neither reason to
    // show the button applies.
    Run("move TestForm 300 290");
    EXPECT_FALSE(FEdit->Button()->Visible());
    Run("move Edit 20 10\nmove Edit 21 10");
    EXPECT_TRUE(FEdit->Button()->Visible());
    Run("move Edit " + ButtonPoint());
    EXPECT_TRUE(FEdit->Button()->Visible());  // still, with the mouse on the button itself
    Run("move TestForm 300 290\nmove TestForm 301 290");
    EXPECT_FALSE(FEdit->Button()->Visible());
    FEdit->SetFocus();
    Pump();
    EXPECT_TRUE(FEdit->Button()->Visible());
    // The edit still has the focus here, so this shows that switching the button off outweighs
    // focus.
    FEdit->SetShowButton(false);
    EXPECT_FALSE(FEdit->Button()->Visible());
}

TEST_F(ButtonEditTest, TheTextEndsLeftOfTheButtonInEachLook) {
    struct Case {
        bool Emulated;
        int Gap;  // client width less the text area's right edge
    } cases[] = {{true, 21}, {false, 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Emulated);
        // Look and palette are switched before the edit is created, so its layout is worked out
        // for the look under test.
        UseLuna = c.Emulated;
        UpdateXPPalette();
        auto* edit = new TTestButtonEdit(FForm);
        edit->SetParent(FForm);
        edit->SetBounds(10, 50, 150, 21);
        edit->HandleNeeded();
        EXPECT_EQ(edit->ClientWidth() - c.Gap, edit->GetEditRect().right);
        edit->SetShowButton(false);
        // With the button hidden the text area must reach further right than the limit it had just
        // before.
        EXPECT_GT(edit->GetEditRect().right, edit->ClientWidth() - c.Gap);
        edit->Free();
    }
}

TEST_F(ClassicButtonEditTest, APressedButtonDrawsItsGlyphOnePixelLowerAndToTheRight) {
    ShowForm();
    const POINT up = Find(ButtonRed);
    ASSERT_GE(up.x, 0);
    POINT down{-1, -1};
    // The shift exists only between press and release, so the position is taken from inside the
    // script.
    Note = [&] { down = Find(ButtonRed); };
    Run("press Edit " + ButtonPoint() + "\ntest-note\nrelease Edit");
    EXPECT_EQ(up.x + 1, down.x);
    EXPECT_EQ(up.y + 1, down.y);
    EXPECT_EQ(up.x, Find(ButtonRed).x);  // up again
}

TEST_F(ButtonEditTest, ADisabledEditDrawsTheRightHalfOfItsGlyph) {
    ShowForm();
    // Find answers -1 for a colour that is absent, so at least 0 means drawn and below 0 means not
    // drawn.
    EXPECT_GE(Find(ButtonRed).x, 0);
    EXPECT_LT(Find(ButtonBlue).x, 0);
    FEdit->SetEnabled(false);
    EXPECT_FALSE(FEdit->Button()->Enabled());
    EXPECT_LT(Find(ButtonRed).x, 0);
    EXPECT_GE(Find(ButtonBlue).x, 0);
}

// The XP look draws the button from the skin cell of its state, as a nine-grid with borders of
// 3 pixels: the test skin gives each cell a border colour and a centre colour of its own.
class SkinnedButtonEditTest : public ButtonEditTest {
protected:
    // Border colours vary in red only and centre colours in green only: state 2 gives (80, 0, 0)
    // and (0, 80, 0). A wrong cell and a wrong part of the right cell can thus be told apart.
    static COLORREF Border(int state) { return RGB(40 * state, 0, 0); }
    static COLORREF Middle(int state) { return RGB(0, 40 * state, 0); }
    SkinnedButtonEditTest()
        : ButtonEditTest(true, true), FSkin("XPCOMBOBUTTON", 15, 64, [](int x, int y) {
              // The 64 rows hold four cells of 16, so y 0 to 15 is state 1 and y 48 to 63 is state
              // 4; cy is the row within the cell.
              const int state = y / 16 + 1, cy = y % 16;
              const bool border = x < 3 || x >= 12 || cy < 3 || cy >= 13;
              const COLORREF c = border ? Border(state) : Middle(state);
              // The skin wants opaque pixels with red in the high colour byte, while a COLORREF
              // keeps red in the low one, so the channels are repacked.
              return 0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c);
          }) {
        // Freed once the test skin is in place and again in the destructor, so that glyphs made
        // under one skin do not serve the other.
        XPEditGlyphs::Free();
    }
    ~SkinnedButtonEditTest() override { XPEditGlyphs::Free(); }
    // The button's pixel at (x, y) of its own area, from its right and bottom edges when negative.
    COLORREF At(int x, int y) {
        Pump();
        const RECT b = FEdit->Button()->BoundsRect();
        // Negative values count back from the exclusive edge: -3 is the first pixel of the right
        // or bottom border and -4 the last pixel of the centre.
        const int px = x >= 0 ? b.left + x : b.right + x, py = y >= 0 ? b.top + y : b.bottom + y;
        const POINT p = FEdit->ClientToScreen(POINT{px, py});
        return ScreenPixel(p.x, p.y);
    }
    // Probes either side of the border's inner edge at two opposite corners: 2 and 3 from the top
    // left, -3 and -4 from the bottom right. A border stretched along with the button would fail
    // one of them.
    void ExpectState(int state) {
        SCOPED_TRACE(state);
        EXPECT_EQ(state, FEdit->Button()->GetButtonState());
        EXPECT_EQ(Border(state), At(0, 0));
        EXPECT_EQ(Border(state), At(2, 2));
        EXPECT_EQ(Border(state), At(-3, -3));
        EXPECT_EQ(Middle(state), At(3, 3));
        EXPECT_EQ(Middle(state), At(-4, -4));
    }
    velmora::test::TFlatSkin FSkin;
};

TEST_F(SkinnedButtonEditTest, EachStateDrawsItsOwnCellAsANineGrid) {
    ShowForm();
    ExpectState(1);
    Run("move Edit " + ButtonPoint() + "\nmove Edit " + ButtonPoint());
    ExpectState(2);
    Note = [&] { ExpectState(3); };
    // The state is checked while the button is held; the moves after the release take the mouse
    // off the edit, so the button is back in state 1 below.
    Run("press Edit " + ButtonPoint() + "\ntest-note\nrelease Edit\nmove TestForm 300 290\nmove TestForm 301 290");
    ExpectState(1);
    FEdit->SetEnabled(false);
    ExpectState(4);
}

}  // namespace
