/*
 * Tests a label with a glyph, turned text, a link and hot tracking, largely by what reaches the
 * screen. AddLabel makes labels of fixed size and RedGlyph a picture of known colour; after
 * ShowForm the tests read single pixels or let Ink measure the text. Mouse input comes from Click
 * and MoveTo, while the shell test calls the label's own Click. Link handlers are global, so
 * whatever a test installs has to be taken out again.
 */
#include "rtl/xp/XPLabels.h"

#include "platform/rtl/Unicode.h"
#include "platform/win/Shell.h"
#include "tests/rtl/xp/XPFormTest.h"

#include <climits>

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

// A 16 x 16 red glyph whose bottom-left pixel, white, is its transparent colour.
std::unique_ptr<TBitmap> RedGlyph() {
    auto glyph = std::make_unique<TBitmap>(16, 16);
    glyph->Canvas().Brush().SetColor(clRed);
    glyph->Canvas().FillRect(RECT{0, 0, 16, 16});
    glyph->Canvas().SetPixel(0, 15, clWhite);
    return glyph;
}

class XPLabelsTest : public XPFormTest {
protected:
    // The routines are global and their lambdas hold references to a test's local variables. Left
    // in place, they would be called by a later test after those variables are gone.
    ~XPLabelsTest() override {
        LabelNavigateProc = nullptr;
        LabelNavigateNewWindowProc = nullptr;
    }
    TXPLabel* AddLabel(RECT bounds, const char* caption) {
        auto* label = Add<TXPLabel>(RECT{0, 0, 0, 0});
        // Automatic sizing must be off before the bounds and caption are set, or the label would
        // take its size from the text and the pixel positions in the tests would not hold.
        label->SetAutoSize(false);
        label->SetBounds(bounds.left, bounds.top, bounds.right - bounds.left, bounds.bottom - bounds.top);
        label->SetCaption(caption);
        return label;
    }
    // The extent of the text's ink (neither background nor glyph) within a rectangle of the screen.
    RECT Ink(RECT area) {
        const gdi::TPixelAccess pixels = gdi::BitmapPixels(win::ComposeScreen());
        // The rectangle starts inside out, so the first ink pixel sets all four sides. An area
        // without ink returns it unchanged, with left greater than right. Right and bottom are
        // exclusive: a single pixel at (5, 7) gives 5, 7, 6, 8.
        RECT ink{INT_MAX, INT_MAX, INT_MIN, INT_MIN};
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                const COLORREF c = pixels.ColorAt(x, y);
                // Only pure lime and pure red are skipped, so the blended edge pixels of smoothed
                // text count as ink as well.
                if (c == ColorToRGB(clLime) || c == RGB(255, 0, 0)) continue;
                ink = RECT{std::min<LONG>(ink.left, x), std::min<LONG>(ink.top, y), std::max<LONG>(ink.right, x + 1),
                           std::max<LONG>(ink.bottom, y + 1)};
            }
        return ink;
    }
};

TEST_F(XPLabelsTest, AGlyphAtTheLeftPushesTheTextToNineteen) {
    auto* label = AddLabel(RECT{0, 0, 100, 20}, "WWW");
    auto glyph = RedGlyph();
    label->SetGlyph(glyph.get());
    ShowForm();
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(0, 0));
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(15, 14));
    EXPECT_EQ(ColorToRGB(clLime), ScreenPixel(0, 15));  // the transparent colour
    const RECT ink = Ink(RECT{0, 0, 100, 20});
    // The 16 pixels of the glyph and a gap of 3 make 19. Two more pixels are allowed because a
    // letter's ink need not begin at the very edge of its cell.
    EXPECT_GE(ink.left, 19);
    EXPECT_LE(ink.left, 21);
}

TEST_F(XPLabelsTest, AVerticalLabelHasItsGlyphAtTheBottomAndItsTextAboveIt) {
    auto* label = AddLabel(RECT{0, 0, 100, 20}, "WWW");
    // Turning the label exchanges its sides, so 100 x 20 becomes 20 x 100 without a further
    // SetBounds.
    label->SetOrientation(xtoVertical);
    EXPECT_EQ(20, label->Width());
    EXPECT_EQ(100, label->Height());
    auto glyph = RedGlyph();
    label->SetGlyph(glyph.get());
    ShowForm();
    // The glyph fills the rows from 100 - 16 = 84 to 99. Row 83 belongs to the gap of 3 between
    // the glyph and the text, which therefore ends at 84 - 3 = 81.
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(0, 84));
    EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(15, 98));
    EXPECT_NE(RGB(255, 0, 0), ScreenPixel(0, 83));
    const RECT ink = Ink(RECT{0, 0, 20, 100});
    EXPECT_LE(ink.bottom, 81);  // the text rectangle ends at 81; read bottom to top, it starts there
    EXPECT_GE(ink.bottom, 76);
}

TEST_F(XPLabelsTest, GlyphLayoutsPlaceThePictureForEveryOrientation) {
    struct Case {
        TXPGlyphLayout Layout;
        TXPTextOrientation Orientation;
        int Width, Height;
        POINT Corner;
    };
    // Each corner is the glyph's top left: 84 is 100 - 16 along the text, and 4 is 20 - 16, at the
    // right side of a clockwise label. Left and right follow the reading direction, so xglRight is
    // at the top when the text reads upwards and at the bottom when it reads downwards.
    const Case cases[] = {
        {xglRight, xtoDefault, 100, 20, {84, 0}},
        {xglRight, xtoVertical, 20, 100, {0, 0}},
        {xglLeft, xtoVerticalClockwise, 20, 100, {4, 0}},
        {xglRight, xtoVerticalClockwise, 20, 100, {4, 84}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.Layout << "/" << c.Orientation);
        auto* label = AddLabel(RECT{0, 0, 100, 20}, "");
        label->SetOrientation(c.Orientation);
        // The size is set after the orientation, because a change of orientation may exchange
        // width and height.
        label->SetBounds(0, 0, c.Width, c.Height);
        label->SetGlyphLayout(c.Layout);
        auto glyph = RedGlyph();
        label->SetGlyph(glyph.get());
        ShowForm();
        EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(c.Corner.x + 1, c.Corner.y));
        EXPECT_EQ(RGB(255, 0, 0), ScreenPixel(c.Corner.x + 15, c.Corner.y + 15));
        // One column beyond the glyph must not be red; together with the probe at 15 this fixes
        // the right edge.
        EXPECT_NE(RGB(255, 0, 0), ScreenPixel(c.Corner.x + 16, c.Corner.y + 15));
        label->Free();
    }
}

TEST_F(XPLabelsTest, AutoSizeAddsTheGlyphWidthAndThree) {
    auto* plain = Add<TXPLabel>(RECT{0, 0, 10, 10});
    plain->SetCaption("Hello");
    auto* withGlyph = Add<TXPLabel>(RECT{0, 40, 10, 50});
    auto glyph = RedGlyph();
    withGlyph->SetGlyph(glyph.get());
    withGlyph->SetCaption("Hello");
    EXPECT_EQ(plain->Width() + 16 + 3, withGlyph->Width());
    // The glyph stands beside the text, so the heights are not added: the taller of the two
    // decides.
    EXPECT_EQ(std::max(plain->Height(), 16), withGlyph->Height());
}

TEST_F(XPLabelsTest, OnlySwitchingBetweenHorizontalAndVerticalExchangesTheSize) {
    struct Case {
        TXPTextOrientation From, To;
        bool Exchanged;
    };
    for (const Case& c : {Case{xtoDefault, xtoVertical, true}, Case{xtoDefault, xtoVerticalClockwise, true},
                          Case{xtoVertical, xtoVerticalClockwise, false}, Case{xtoVerticalClockwise, xtoDefault, true},
                          Case{xtoVertical, xtoVertical, false}}) {
        auto* label = AddLabel(RECT{0, 0, 10, 10}, "");
        // The label is still a square of 10 x 10 here, so an exchange caused by this first change
        // has no effect. The bounds set next are the ones the second change is measured against.
        label->SetOrientation(c.From);
        label->SetBounds(0, 0, 100, 20);
        label->SetOrientation(c.To);
        EXPECT_EQ(c.Exchanged ? 20 : 100, label->Width()) << c.From << " to " << c.To;
        EXPECT_EQ(c.Exchanged ? 100 : 20, label->Height()) << c.From << " to " << c.To;
        label->Free();
    }
}

// Counts the caption writes that reach the label.
class TCountingLabel : public TXPLabel {
public:
    using TXPLabel::TXPLabel;
    int TextChanges = 0;
    void Dispatch(TMessage& message) override {
        // The message is counted and then passed on, so the label still reacts to it as usual.
        if (message.Msg == CM_TEXTCHANGED) ++TextChanges;
        TXPLabel::Dispatch(message);
    }
};

TEST_F(XPLabelsTest, UnicodeTextAndCaptionFollowEachOtherWithEveryCharacter) {
    auto* label = Add<TCountingLabel>(RECT{0, 0, 10, 10});
    // Three scripts and a dash outside ASCII show any character lost on the way between UTF-16 and
    // UTF-8.
    const std::u16string text = u"Привет, 世界 — ünïcode";
    label->SetUnicodeText(text);
    EXPECT_EQ(1, label->TextChanges);
    EXPECT_EQ(text, label->UnicodeText());
    EXPECT_EQ(rtl::Utf16ToUtf8(text), label->Caption());
    EXPECT_EQ(rtl::Utf16ToUtf8(text), label->GetLabelText());
    const int width = label->Width();
    label->SetUnicodeText(text);  // the same: nothing written, nothing resized
    EXPECT_EQ(1, label->TextChanges);
    EXPECT_EQ(width, label->Width());
    label->SetCaption("Плата");
    EXPECT_EQ(u"Плата", label->UnicodeText());
}

TEST_F(XPLabelsTest, OnClickRunsBeforeTheLinkIsFollowed) {
    auto* label = AddLabel(RECT{0, 0, 100, 20}, "Link");
    std::vector<std::string> events;
    label->OnClick = [&](TObject*) { events.push_back("click"); };
    label->SetLinkAddress("https://example.org/a");
    ShowForm();
    Click(label);  // xlsCustom: only the click
    label->SetLinkStyle(xlsNavigate);
    Click(label);  // no navigation routine: only the click
    LabelNavigateProc = [&](const std::string& a) { events.push_back("navigate " + a); };
    LabelNavigateNewWindowProc = [&](const std::string& a) { events.push_back("new window " + a); };
    Click(label);
    label->SetLinkStyle(xlsNavigateInNewWindow);
    Click(label);
    // With an empty address nothing is followed, even though the style and the routine are both
    // set.
    label->SetLinkAddress("");
    Click(label);
    // Five clicks give seven events: the third and the fourth also navigate, and each time "click"
    // comes first.
    EXPECT_EQ((std::vector<std::string>{"click", "click", "click", "navigate https://example.org/a", "click",
                                        "new window https://example.org/a", "click"}),
              events);
}

TEST_F(XPLabelsTest, OpeningExternallyHandsOnlyWebAndMailAddressesToTheShell) {
    std::vector<std::string> opened;
    // The replacement records the target instead of opening it. It refers to a local vector, so
    // the previous opener is put back before the test ends.
    const win::TShellOpener previous = win::SetShellOpener([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    auto* label = AddLabel(RECT{0, 0, 100, 20}, "Link");
    label->SetLinkStyle(xlsOpenExternally);
    // The upper-case address shows that the scheme is compared without regard to case and that the
    // address is handed on as written.
    for (const char* address : {"https://example.org", "file:///etc/passwd", "/bin/sh", "mailto:a@example.org",
                                "javascript:alert(1)", "HTTP://EXAMPLE.ORG/X"}) {
        label->SetLinkAddress(address);
        // A refused address leaves a message on stderr and an accepted one leaves none, so the
        // captured text tells which way each address went.
        testing::internal::CaptureStderr();
        label->Click();
        const std::string said = testing::internal::GetCapturedStderr();
        const bool web = std::string(address).rfind("http", 0) == 0 || std::string(address).rfind("HTTP", 0) == 0 ||
                         std::string(address).rfind("mailto", 0) == 0;
        EXPECT_EQ(web, said.empty()) << address << ": " << said;
    }
    win::SetShellOpener(previous);
    EXPECT_EQ((std::vector<std::string>{"https://example.org", "mailto:a@example.org", "HTTP://EXAMPLE.ORG/X"}), opened);
}

TEST_F(XPLabelsTest, HotTrackingRestoresTheColourTheLabelHadEvenOneSetWhileHot) {
    auto* label = AddLabel(RECT{0, 0, 100, 20}, "Link");
    label->SetParentFont(false);
    label->Font().SetColor(clNavy);
    label->HotTrack()->TrackFontColor = true;
    label->HotTrack()->HotFontColor = clRed;
    label->HotTrack()->TrackFontStyle = true;
    label->HotTrack()->TrackCursor = true;
    ShowForm();
    MoveTo(At(label, 5, 5));
    EXPECT_EQ(clRed, label->Font().Color());
    EXPECT_TRUE(label->Font().Style().Contains(fsUnderline));
    EXPECT_EQ(crHandPoint, label->Cursor());
    // This point lies outside the label's 100 x 20 pixels, so the mouse leaves it and the hot look
    // is taken back.
    MoveTo(POINT{300, 190});
    EXPECT_EQ(clNavy, label->Font().Color());
    EXPECT_FALSE(label->Font().Style().Contains(fsUnderline));
    EXPECT_EQ(crDefault, label->Cursor());
    MoveTo(At(label, 5, 5));
    // The colour is no longer the hot one when the mouse leaves, so green must stay; putting back
    // the remembered navy would overwrite the caller's choice.
    label->Font().SetColor(clGreen);  // by code, while hot
    MoveTo(POINT{300, 190});
    EXPECT_EQ(clGreen, label->Font().Color());
    // A disabled label does not track.
    label->SetEnabled(false);
    MoveTo(At(label, 5, 5));
    EXPECT_EQ(clGreen, label->Font().Color());
}

TEST_F(XPLabelsTest, TheDisabledGlyphIsGreyOrPaleAsSunkenDisabledSays) {
    auto* label = AddLabel(RECT{0, 0, 100, 20}, "");
    auto glyph = RedGlyph();
    label->SetGlyph(glyph.get());
    const COLORREF grey = label->DisabledGlyph()->Canvas().Pixel(5, 5);
    // Equal red, green and blue parts mean a grey, whatever its brightness.
    EXPECT_EQ(GetRValue(grey), GetGValue(grey));
    EXPECT_EQ(GetGValue(grey), GetBValue(grey));
    label->SetSunkenDisabled(false);
    EXPECT_EQ(grey, COLORREF(label->DisabledGlyph()->Canvas().Pixel(5, 5)));  // only a new glyph rebuilds it
    // Assigning the same picture again counts as a new glyph and builds the disabled one with the
    // current setting.
    label->SetGlyph(glyph.get());
    const COLORREF pale = label->DisabledGlyph()->Canvas().Pixel(5, 5);
    EXPECT_GT(GetRValue(pale), GetRValue(grey));
    label->SetEnabled(false);
    ShowForm();
    EXPECT_EQ(pale, ScreenPixel(5, 5));
}

TEST_F(XPLabelsTest, HugeAndEmptyCaptionsAreDrawnWithoutTrouble) {
    auto* label = Add<TXPLabel>(RECT{0, 0, 10, 10});
    label->SetCaption(std::string(10000, 'x'));
    // Each of the 10000 letters takes at least one pixel, so the width must exceed their number
    // with no limit cutting it off.
    EXPECT_GT(label->Width(), 10000);
    label->SetCaption("");
    // This label has neither width nor height, yet it is on the form when it is painted.
    auto* fixed = AddLabel(RECT{0, 30, 0, 30}, "zero size");
    ShowForm();
    EXPECT_EQ(0, fixed->Width());
}

}  // namespace
