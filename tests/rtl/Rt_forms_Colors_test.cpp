/*
 * Checks the panel and dark-shadow colours worked out from the system's button-shadow colour,
 * which each test sets first.
 */
#include "rtl/Rt_forms.h"

#include "platform/gdi/Gdi.h"

#include <gtest/gtest.h>

namespace {

// Sets the button-shadow system colour for one test.
class PanelColors : public ::testing::Test {
protected:
    // System colours outlive a test, so the colour found is put back in TearDown.
    void SetUp() override { FSaved = GetSysColor(COLOR_BTNSHADOW); }
    void TearDown() override { SetShadow(FSaved); }
    static void SetShadow(COLORREF color) {
        const int index = COLOR_BTNSHADOW;
        SetSysColors(1, &index, &color);
    }

private:
    COLORREF FSaved = 0;
};

// A grey level g becomes (g + 4, g, g - 7): 150 gives 154, 150, 143. For 252 red would be 256,
// which must stop at 255, since a byte would wrap to 0.
TEST_F(PanelColors, AGreyShadowBecomesWarmAndNeverWrapsToDark) {
    struct {
        COLORREF Shadow;
        COLORREF Expected;
    } const cases[] = {
        {RGB(128, 128, 128), RGB(154, 150, 143)},  // darker than 150: lifted to 150
        {RGB(160, 161, 158), RGB(163, 159, 152)},  // within 3: grey
        {RGB(252, 252, 252), RGB(255, 252, 245)},  // red stops at 255
        {RGB(128, 100, 128), RGB(128, 100, 128)},  // not grey: as it is
    };
    for (const auto& c : cases) {
        SetShadow(c.Shadow);
        TColor face = 0, shadow = 0;
        GetPanelFaceAndShadowColors(face, shadow);
        EXPECT_EQ(TColor(c.Expected), shadow);
        EXPECT_EQ(TColor(GetSysColor(COLOR_BTNFACE)), face);
    }
}

TEST_F(PanelColors, TheDarkShadowIsNineTenthsOfTheShadow) {
    SetShadow(RGB(100, 150, 200));
    EXPECT_EQ(TColor(RGB(90, 135, 180)), GetDarkShadowColor());
}

}  // namespace
