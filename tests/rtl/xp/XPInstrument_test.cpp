/*
 * Exercises a label that draws smoothly and has a single switch for an ellipsis at the end. One
 * test follows the switch through its setter and the property table; the other compares the screen
 * pixels of two labels that differ only in that switch.
 */
#include "rtl/xp/XPInstrument.h"

#include "platform/vcl/TypInfo.h"
#include "tests/rtl/xp/XPFormTest.h"

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

class XPInstrumentTest : public XPFormTest {};

TEST_F(XPInstrumentTest, ASmoothLabelIsAntiAliasedAndPublishesOnlyEndEllipsisOfItsOwn) {
    auto* label = Add<TXPSmoothLabel>(RECT{0, 0, 100, 20});
    EXPECT_TRUE(label->SmoothDraw());
    EXPECT_EQ(epNone, label->EllipsisPosition());
    EXPECT_FALSE(label->EndEllipsis());
    label->SetEndEllipsis(true);
    EXPECT_EQ(epEndEllipsis, label->EllipsisPosition());
    label->SetEndEllipsis(false);
    EXPECT_EQ(epNone, label->EllipsisPosition());
    EXPECT_NE(nullptr, GetPropInfo(TXPSmoothLabel::Class, "EndEllipsis"));
    // A null result means that the name is not published; SmoothDraw can still be called from C++,
    // as above.
    for (const char* hidden : {"Glyph", "LinkAddress", "Orientation", "SmoothDraw", "UnicodeText"})
        EXPECT_EQ(nullptr, GetPropInfo(TXPSmoothLabel::Class, hidden)) << hidden;
}

TEST_F(XPInstrumentTest, EndEllipsisShortensAnOverlongCaptionOnly) {
    auto row = [&](int y) {
        // The screen is composed anew on each call, so call this only after ShowForm.
        const gdi::TPixelAccess pixels = gdi::BitmapPixels(win::ComposeScreen());
        std::vector<COLORREF> colours;
        for (int yy = y; yy < y + 20; ++yy)
            for (int x = 0; x < 80; ++x) colours.push_back(pixels.ColorAt(x, yy));
        return colours;
    };
    struct Case {
        const char* Caption;
        bool Differs;
    };
    for (const Case& c : {Case{"A caption far too long for the label", true}, Case{"Short", false}}) {
        auto* plain = Add<TXPSmoothLabel>(RECT{0, 0, 0, 0});
        auto* shortened = Add<TXPSmoothLabel>(RECT{0, 0, 0, 0});
        for (auto* label : {plain, shortened}) {
            // Automatic sizing goes off before the caption is set, so that both labels keep 80
            // pixels.
            label->SetAutoSize(false);
            label->SetCaption(c.Caption);
        }
        plain->SetBounds(0, 0, 80, 20);
        shortened->SetBounds(0, 40, 80, 20);
        shortened->SetEndEllipsis(true);
        ShowForm();
        EXPECT_EQ(c.Differs, row(0) != row(40)) << c.Caption;
        // Both labels go before the next case draws in the same places.
        plain->Free();
        shortened->Free();
    }
}

}  // namespace
