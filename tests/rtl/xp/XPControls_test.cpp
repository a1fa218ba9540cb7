/*
 * Checks the library's base controls by sending them window messages and reading back the pixels
 * that result. The fixture starts the library and builds a borderless lime form; tests put
 * controls on it, show it and pump where painting matters, and pass a bitmap's DC as the wParam of
 * an erase or print message. That bitmap starts out white, so a pixel still white means nothing
 * was drawn there. Small subclasses record what reached them or paint in a colour that can be
 * recognised.
 */
#include "rtl/xp/XPControls.h"

#include "platform/gdi/Surface.h"
#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

// A small off-screen bitmap to print and paint into.
struct TBitmapDC {
    // The body selects the bitmap before filling, so the white lands in the bitmap and gives later
    // comparisons a known starting colour.
    TBitmapDC(int w, int h) : Bitmap(gdi::CreateSurfaceBitmap(w, h)), DC(CreateCompatibleDC(nullptr)) {
        SelectObject(DC, Bitmap);
        const RECT all{0, 0, w, h};
        HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
        FillRect(DC, &all, white);
        DeleteObject(white);
    }
    // GDI does not delete a bitmap that is still selected into a DC, so the DC has to go first.
    ~TBitmapDC() {
        DeleteDC(DC);
        DeleteObject(Bitmap);
    }
    COLORREF At(int x, int y) const { return gdi::BitmapPixels(Bitmap).ColorAt(x, y); }
    HBITMAP Bitmap;
    HDC DC;
};

constexpr COLORREF White = RGB(255, 255, 255);
constexpr COLORREF Red = RGB(255, 0, 0);
constexpr COLORREF Blue = RGB(0, 0, 255);
constexpr COLORREF Yellow = RGB(255, 255, 0);
constexpr COLORREF Lime = RGB(0, 255, 0);

// Draws its frame through GetWindowDC, as the library's controls do, and fills its client area.
class TPrintedControl : public TXPCustomControl {
public:
    using TXPCustomControl::TXPCustomControl;
    bool Modified = false;
    int Resets = 0;
    // Written on each Paint, so after a print it tells whether csPaintCopy was set while painting,
    // even though the flag itself is gone by then.
    bool PaintedAsCopy = false;
    bool IsModified() override { return Modified; }
    void ResetModified() override {
        Modified = false;
        ++Resets;
    }
    // WM_NCPAINT is handled here in full and not passed on. The rectangle's right and bottom are
    // exclusive, so the blue covers 0 to 2 in window coordinates, and the frame reaches a print
    // only if GetWindowDC answers the print DC at that moment.
    void Dispatch(TMessage& message) override {
        if (message.Msg == WM_NCPAINT) {
            HDC dc = GetWindowDC(Handle());
            const RECT corner{0, 0, 3, 3};
            HBRUSH blue = CreateSolidBrush(Blue);
            FillRect(dc, &corner, blue);
            DeleteObject(blue);
            ReleaseDC(Handle(), dc);
            return;
        }
        TXPCustomControl::Dispatch(message);
    }

protected:
    void Paint() override {
        PaintedAsCopy = FControlState.Contains(csPaintCopy);
        Canvas().Brush().SetColor(clYellow);
        // Covers the pixels 10 and 11 each way, which is why the tests probe (11, 11).
        const RECT mark{10, 10, 12, 12};
        Canvas().FillRect(mark);
    }
};

class XPControlsTest : public VclTest {
protected:
    // The library is started before the first window exists and finished only after the form is
    // freed; keep the two ends mirrored.
    XPControlsTest() {
        StartXPLibrary();
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 200, 100);
        FForm->SetColor(clLime);
    }
    ~XPControlsTest() override {
        FForm->Free();
        FinishXPLibrary();
    }
    // The form is owner as well as parent, so freeing the form in the destructor frees the
    // control; tests must not delete it themselves.
    template <class T>
    T* Add(RECT bounds) {
        T* c = new T(FForm);
        c->SetParent(FForm);
        c->SetBoundsRect(bounds);
        return c;
    }
    TForm* FForm;
};

TEST_F(XPControlsTest, TheModifiedStateMessageAsksAndResetsOnlyForItsTwoCodes) {
    auto* plain = Add<TXPCustomControl>(RECT{0, 0, 20, 20});
    EXPECT_EQ(0, plain->Perform(XPM_MODIFIED, XPModifiedQuery, 0));
    auto* control = Add<TPrintedControl>(RECT{0, 20, 20, 40});
    control->Modified = true;
    EXPECT_EQ(1, control->Perform(XPM_MODIFIED, XPModifiedQuery, 0));
    struct TCase {
        WPARAM Code;
        LRESULT Result;
        int Resets;
    };
    // The result a message arrives with stays unless the code is the query.
    for (const TCase& k : {TCase{XPModifiedReset, 42, 1}, TCase{3, 42, 1}, TCase{0, 42, 1}, TCase{XPModifiedQuery, 0, 1}}) {
        // The cases build on each other: the first takes Resets from 0 to 1, the codes 3 and 0
        // leave it there, and the closing query turns 42 into 0 because the reset has cleared
        // Modified.
        TMessage message{XPM_MODIFIED, k.Code, 0, 42};
        control->Dispatch(message);
        EXPECT_EQ(k.Result, message.Result) << k.Code;
        EXPECT_EQ(k.Resets, control->Resets) << k.Code;
    }
    EXPECT_FALSE(control->Modified);
}

TEST_F(XPControlsTest, TheBaseErasesNothingAndRepaintsWhenSmoothDrawChanges) {
    auto* control = Add<TPrintedControl>(RECT{0, 0, 20, 20});
    FForm->Show();
    Pump();
    TBitmapDC b(20, 20);
    // Answering 1 tells the window system that the background is dealt with, although the bitmap
    // stays white.
    EXPECT_EQ(1, control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(b.DC), 0));
    EXPECT_EQ(White, b.At(5, 5));
    EXPECT_TRUE(control->ControlStyle().Contains(csDisplayDragImage));
    EXPECT_FALSE(control->SmoothDraw());
    // Pump has used up the paint caused by showing the form, so the pending paint found below can
    // only come from SetSmoothDraw.
    EXPECT_FALSE(win::PaintPending(control->Handle()));
    control->SetSmoothDraw(true);
    EXPECT_TRUE(win::PaintPending(control->Handle()));
}

TEST_F(XPControlsTest, PrintingTakesTheFrameDrawnThroughGetWindowDCIntoThePrintDC) {
    // Without the hook the control's GetWindowDC call would answer the window's own DC and the
    // blue corner would miss the bitmap, so the rest would be pointless.
    ASSERT_TRUE(WindowDCHookInstalled());
    auto* control = Add<TPrintedControl>(RECT{20, 10, 60, 50});
    FForm->Show();
    Pump();
    TBitmapDC b(40, 40);
    EXPECT_EQ(1, control->Perform(WM_PRINT, reinterpret_cast<WPARAM>(b.DC), PRF_NONCLIENT | PRF_CLIENT));
    EXPECT_EQ(Blue, b.At(1, 1));     // the frame, drawn through GetWindowDC
    EXPECT_EQ(Yellow, b.At(11, 11));  // the client area, painted by WM_PRINTCLIENT
    EXPECT_TRUE(control->PaintedAsCopy);
    // The flag holds only while the print runs: Paint saw it set, and it is cleared again here.
    EXPECT_FALSE(control->ControlState().Contains(csPaintCopy));
    // Outside printing GetWindowDC answers the window's own DC again.
    HDC own = GetWindowDC(control->Handle());
    EXPECT_NE(b.DC, own);
    EXPECT_NE(nullptr, own);
    ReleaseDC(control->Handle(), own);
    EXPECT_TRUE(WindowDCHookInstalled());
}

TEST_F(XPControlsTest, PrintClientOfAHiddenControlWithTheVisibilityFlagPaintsNothing) {
    auto* control = Add<TPrintedControl>(RECT{0, 0, 20, 20});
    FForm->Show();
    Pump();
    control->Hide();
    TBitmapDC b(20, 20);
    control->Perform(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(b.DC), PRF_CLIENT | PRF_CHECKVISIBLE);
    EXPECT_EQ(White, b.At(11, 11));
    // Same hidden control, same message, only PRF_CHECKVISIBLE dropped: the yellow mark now
    // appears, so it was the flag that held the first paint back.
    control->Perform(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(b.DC), PRF_CLIENT);
    EXPECT_EQ(Yellow, b.At(11, 11));
}

// A parent that records what it is sent and paints a red mark at its own (25, 15).
class TRecordingPanel : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<UINT> Seen;
    void Dispatch(TMessage& message) override {
        // Recorded before the message is passed on, so Seen keeps the order of arrival even when
        // handling one message sends another.
        if (message.Msg == WM_ERASEBKGND || message.Msg == WM_PAINT) Seen.push_back(message.Msg);
        TCustomControl::Dispatch(message);
    }

protected:
    void Paint() override {
        Canvas().Brush().SetColor(clRed);
        const RECT mark{25, 15, 27, 17};
        Canvas().FillRect(mark);
    }
};

class TWindowless : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
};

TEST_F(XPControlsTest, TheParentsBackgroundIsPaintedBehindAControl) {
    auto* parent = Add<TRecordingPanel>(RECT{0, 0, 100, 80});
    parent->SetColor(clLime);
    auto* windowed = new TXPCustomTransparentControl(FForm);
    windowed->SetParent(parent);
    // At (20, 10) in the parent, the control should show the parent's mark from (25, 15) at its
    // own (5, 5): 25 - 20 and 15 - 10.
    windowed->SetBounds(20, 10, 20, 20);
    auto* windowless = new TWindowless(FForm);
    windowless->SetParent(parent);
    windowless->SetBounds(20, 40, 20, 20);
    FForm->Show();
    Pump();

    TBitmapDC b(20, 20);
    // Drops the messages recorded while the form was being shown.
    parent->Seen.clear();
    EXPECT_EQ(1, windowed->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(b.DC), 0));
    EXPECT_EQ((std::vector<UINT>{WM_ERASEBKGND, WM_PAINT}), parent->Seen);
    EXPECT_EQ(Red, b.At(5, 5));  // the parent's (25, 15)
    EXPECT_EQ(Lime, b.At(0, 0));
    EXPECT_FALSE(parent->DoubleBuffered());

    // Behind a windowless control the parent only erases; a clip rectangle limits it.
    TBitmapDC c(20, 20);
    parent->Seen.clear();
    // Covers only the left half of the 20 x 20 bitmap: x 5 must turn lime and x 15 must stay
    // white.
    const RECT clip{0, 0, 10, 20};
    PaintParentBackground(windowless, c.DC, &clip);
    EXPECT_EQ((std::vector<UINT>{WM_ERASEBKGND}), parent->Seen);
    EXPECT_EQ(Lime, c.At(5, 5));
    EXPECT_EQ(White, c.At(15, 5));
    RECT box;
    EXPECT_EQ(NULLREGION != GetClipBox(c.DC, &box), true);
    EXPECT_EQ((RECT{0, 0, 20, 20}), box);  // the clip area comes back

    // Without a parent nothing is drawn.
    TWindowless orphan(nullptr);
    TBitmapDC d(20, 20);
    PaintParentBackground(&orphan, d.DC, nullptr);
    EXPECT_EQ(White, d.At(5, 5));
    // With a parent the answer is the parent's colour; without one, as for the orphan below, it is
    // the control's own.
    EXPECT_EQ(clLime, GetParentColor(windowless));
    orphan.SetColor(clBlue);
    EXPECT_EQ(clBlue, GetParentColor(&orphan));
}

TEST_F(XPControlsTest, AnOpaqueOrDesignedTransparentControlFillsItselfWithItsColour) {
    // The control is blue on a lime form, so a single pixel tells which of the two supplied the
    // background.
    auto* control = Add<TXPCustomTransparentControl>(RECT{0, 0, 20, 20});
    control->SetColor(clBlue);
    FForm->Show();
    Pump();
    {
        control->SetTransparent(false);
        TBitmapDC b(20, 20);
        control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(b.DC), 0);
        EXPECT_EQ(Blue, b.At(5, 5));
    }
    {
        control->SetTransparent(true);
        TBitmapDC b(20, 20);
        control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(b.DC), 0);
        EXPECT_EQ(Lime, b.At(5, 5));  // the form's colour
    }
    {
        // Transparent is still true from the block before, so blue here shows that design mode
        // takes precedence over it.
        control->SetDesigning(true);
        TBitmapDC b(20, 20);
        control->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(b.DC), 0);
        EXPECT_EQ(Blue, b.At(5, 5));
    }
}

TEST_F(XPControlsTest, ANonFlickingControlKeepsThePixelsItCanOnResize) {
    auto* control = Add<TXPNonFlickingControl>(RECT{0, 0, 50, 40});
    TCreateParams params;
    // CS_HREDRAW and CS_VREDRAW make the window system redraw the whole client area on a size
    // change, which would defeat keeping pixels. CreateParams has to strip both and leave the
    // unrelated CS_DBLCLKS.
    params.WindowClass.style = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
    control->CreateParams(params);
    EXPECT_TRUE(params.Style & WS_CLIPCHILDREN);
    EXPECT_EQ(UINT(CS_DBLCLKS), params.WindowClass.style);
    EXPECT_EQ(2, control->RetainMargin());

    FForm->Show();
    Pump();
    struct TCase {
        RECT NewWindow, ValidDest, Kept;
    };
    // No frame: the new client area is the new window rectangle. Worked by hand: the kept area
    // is the destination moved by (dest - client) and stops RetainMargin short of the client's
    // right and bottom edges.
    const TCase cases[] = {
        // grows: the old area lies inside, its edges move in by 2
        {RECT{0, 0, 80, 60}, RECT{0, 0, 50, 40}, RECT{0, 0, 48, 38}},
        // shrinks: the old area passes the edges, which become client edge - 2
        {RECT{0, 0, 30, 20}, RECT{0, 0, 50, 40}, RECT{0, 0, 28, 18}},
        // moved by (10, 5) with the destination at the old place
        {RECT{10, 5, 90, 65}, RECT{0, 0, 50, 40}, RECT{-10, -5, 38, 33}},
    };
    // The third case in numbers: {0, 0, 50, 40} moved by (0 - 10, 0 - 5) is {-10, -5, 40, 35}, and
    // the margin of 2 brings the right and bottom edges to 38 and 33.
    for (const TCase& k : cases) {
        NCCALCSIZE_PARAMS p;
        p.rgrc[0] = k.NewWindow;
        p.rgrc[1] = k.ValidDest;
        // Starts empty, so the kept rectangle read back from here must have been written by the
        // handler.
        p.rgrc[2] = RECT{};
        TMessage message{WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&p), 0};
        control->Dispatch(message);
        EXPECT_EQ(WVR_VALIDRECTS, message.Result);
        EXPECT_EQ(k.NewWindow, p.rgrc[0]);
        EXPECT_EQ(k.Kept, p.rgrc[2]);
    }
}

}  // namespace
