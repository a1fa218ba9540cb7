/*
 * Exercises window helpers against the platform layer: saved clip regions, a hidden message
 * window, work areas, remembered dialog bounds, code hooks and backgrounds painted by the parent.
 * Drawing goes to a small memory bitmap whose clip box or pixels are then read back. Dialog bounds
 * travel from a form through the registry and back, and are fitted to a monitor layout the test
 * sets. Monitors, registry and hook points are global state, so tests that change them reset them
 * or undo their change.
 */
#include "rtl/RT_WindowUtils.h"

#include "platform/gdi/Surface.h"
#include "platform/rtl/StringList.h"
#include "platform/win/HookPoints.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

using namespace velmora;
using velmora::test::TTempFolder;

// A memory context with its own 10 by 10 bitmap, so drawing and clipping can be tested without a
// window.
struct TDC {
    TDC() : Bitmap(velmora::gdi::CreateSurfaceBitmap(10, 10)), DC(CreateCompatibleDC(nullptr)) { SelectObject(DC, Bitmap); }
    ~TDC() {
        // The context goes first, because GDI does not delete a bitmap that is still selected into
        // one.
        DeleteDC(DC);
        DeleteObject(Bitmap);
    }
    HBITMAP Bitmap;
    HDC DC;
};

// Gives only the bounding box of the clip region, so a hole shows up only if it removes a whole
// side.
RECT ClipBox(HDC dc) {
    RECT r{};
    GetClipBox(dc, &r);
    return r;
}

TEST(ClipRegionSave, AnUnclippedContextComesBackUnclipped) {
    TDC c;
    // A non-null start value, so the null below proves that saving wrote it. Null stands for
    // "there was no clip region".
    HRGN saved = reinterpret_cast<HRGN>(1);
    SaveClipRegion(c.DC, RECT{2, 2, 5, 5}, saved, false);
    EXPECT_EQ(nullptr, saved);
    EXPECT_EQ((RECT{2, 2, 5, 5}), ClipBox(c.DC));
    RestoreClipRegion(c.DC, saved);
    HRGN probe = CreateRectRgn(0, 0, 0, 0);
    // GetClipRgn needs an existing region to fill and returns 0 when the context has none. The
    // clip box alone could not tell this from a region covering the whole bitmap.
    EXPECT_EQ(0, GetClipRgn(c.DC, probe));
    DeleteObject(probe);
}

TEST(ClipRegionSave, AnExistingRegionIsKeptAndExcludingCutsAHole) {
    TDC c;
    IntersectClipRect(c.DC, 1, 1, 9, 9);
    HRGN saved = nullptr;
    SaveClipRegion(c.DC, RECT{0, 0, 10, 5}, saved, true);
    ASSERT_NE(nullptr, saved);
    // Cutting rows 0 to 5 out of (1, 1, 9, 9) leaves (1, 5, 9, 9), so the hole was taken from the
    // old region and not from the whole bitmap.
    EXPECT_EQ((RECT{1, 5, 9, 9}), ClipBox(c.DC));
    RestoreClipRegion(c.DC, saved);
    EXPECT_EQ(nullptr, saved);
    EXPECT_EQ((RECT{1, 1, 9, 9}), ClipBox(c.DC));
    {
        // The guard saves and clips when constructed and restores at the end of the block.
        TClipRegionGuard guard(c.DC, RECT{3, 3, 4, 4}, false);
        EXPECT_EQ((RECT{3, 3, 4, 4}), ClipBox(c.DC));
    }
    EXPECT_EQ((RECT{1, 1, 9, 9}), ClipBox(c.DC));
}

// ---- Hidden message window ----

TEST(CustomWndProcObject, SeesEveryMessageAndLeavesTheUnhandledToTheDefaultProcedure) {
    win::ResetWindowSystem();
    auto* object = new TCustomWndProcObject;
    HWND hwnd = object->WindowHandle();
    ASSERT_TRUE(win::IsMessageTarget(hwnd));
    std::vector<UINT> seen;
    // Set after the window exists, so messages sent while it was being created are not in the
    // list.
    object->OnMessage = [&](TMessage& message, bool& handled) {
        seen.push_back(message.Msg);
        if (message.Msg == WM_USER + 7) {
            message.Result = 42;
            handled = true;
        }
    };
    EXPECT_EQ(42, SendMessage(hwnd, WM_USER + 7, 0, 0));
    // Unhandled: the default procedure's answer (0 for a hidden window), not what was left.
    object->OnMessage = [&](TMessage& message, bool&) {
        seen.push_back(message.Msg);
        message.Result = 99;
    };
    EXPECT_EQ(0, SendMessage(hwnd, WM_USER + 8, 0, 0));
    // A posted message waits in the queue until ProcessMessages delivers it, so it reaches the
    // handler set last.
    PostMessage(hwnd, WM_USER + 9, 0, 0);
    win::ProcessMessages();
    EXPECT_EQ((std::vector<UINT>{WM_USER + 7, WM_USER + 8, WM_USER + 9}), seen);
    // Freeing the object also destroys its window, after which the handle no longer accepts
    // messages.
    object->Free();
    EXPECT_FALSE(win::IsMessageTarget(hwnd));
    EXPECT_FALSE(PostMessage(hwnd, WM_USER, 0, 0));
}

// ---- Monitors ----

TEST(WorkAreaAtPoint, TheNearestMonitorFillsTheRecord) {
    win::ResetWindowSystem();
    // Two monitors side by side. One work area loses 30 pixels at the bottom, the other 20 at the
    // top, so each can be recognised by its rectangle.
    win::SetMonitorLayout({{RECT{0, 0, 800, 600}, RECT{0, 0, 800, 570}}, {RECT{800, 0, 1600, 600}, RECT{800, 20, 1600, 600}}});
    MONITORINFO info;
    // The point is on the second monitor but above its work area, which starts at 20; it still
    // counts as that monitor's.
    GetWorkAreaAtPoint(POINT{900, 10}, info);
    EXPECT_EQ(sizeof(MONITORINFO), info.cbSize);
    EXPECT_EQ((RECT{800, 0, 1600, 600}), info.rcMonitor);
    EXPECT_EQ((RECT{800, 20, 1600, 600}), info.rcWork);
    EXPECT_EQ(0u, info.dwFlags);
    GetWorkAreaAtPoint(POINT{-500, 2000}, info);  // on no monitor: the nearest, the primary
    EXPECT_EQ((RECT{0, 0, 800, 570}), info.rcWork);
    EXPECT_EQ(MONITORINFOF_PRIMARY, info.dwFlags);
    win::ResetWindowSystem();
}

// ---- Remembered dialog bounds ----

class TBoundsDialog : public TForm {
public:
    using TForm::TForm;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
};
// The class name given here is also the name of the registry section the bounds are stored under,
// so StoredNames and Store must spell it the same way.
const TClassInfo TBoundsDialog::Class = ClassInfoOf<TBoundsDialog>("TBoundsDialog", &TForm::Class);

class DialogBoundsTest : public vcl::test::VclTest {
protected:
    DialogBoundsTest() {
        // The registry is kept under a temporary folder and cached data is dropped, so values
        // stored by one test do not reach the next.
        win::SetSpecialFolderRoot(FTemp.Path().string());
        win::DiscardRegistryCache();
        win::SetMonitorLayout({{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 738}}, {RECT{1024, 0, 2048, 768}, RECT{1024, 0, 2048, 738}}});
        SetDialogBoundsKey("Software\\Korvex2004\\Tarnwick\\Forms");
        FDialog = Create<TBoundsDialog>(nullptr, TCustomForm::TNew{});
        // Left, top, width and height, while the tests compare left, top, right and bottom: these
        // bounds read back as (100, 50, 400, 250).
        FDialog->SetBounds(100, 50, 300, 200);
    }
    // The body runs before the members are destroyed, so the dialog is gone and the root is moved
    // away while the temporary folder still exists.
    ~DialogBoundsTest() override {
        FDialog->Free();
        SetDialogBoundsKey("");
        win::SetSpecialFolderRoot("");
        win::DiscardRegistryCache();
    }
    // Lists the value names stored for the dialog, sorted so that the registry's own order does
    // not matter. A key that does not exist gives an empty list.
    std::vector<std::string> StoredNames() {
        TRegistry reg;
        std::vector<std::string> names;
        if (!reg.OpenKeyReadOnly(GetDialogBoundsKey() + "\\TBoundsDialog")) return names;
        TStringList list;
        reg.GetValueNames(list);
        for (int i = 0; i < list.Count(); ++i) names.push_back(list[i]);
        std::sort(names.begin(), names.end());
        return names;
    }
    // Writes one value without going through SaveDialogBounds, so a test can store bounds the
    // dialog never had.
    void Store(const char* name, int value) {
        TRegistryIniFile ini(GetDialogBoundsKey());
        ini.WriteInteger("TBoundsDialog", name, value);
    }
    TTempFolder FTemp;
    TBoundsDialog* FDialog;
};

TEST_F(DialogBoundsTest, ADialogWithNothingStoredKeepsItsOwnBounds) {
    LoadDialogBounds(FDialog, true, true);
    EXPECT_EQ((RECT{100, 50, 400, 250}), FDialog->BoundsRect());
}

TEST_F(DialogBoundsTest, SavingOnlyTheSizeWritesOnlyWidthAndHeight) {
    SaveDialogBounds(FDialog, true, false);
    EXPECT_EQ((std::vector<std::string>{"Height", "Width"}), StoredNames());
    // The first flag stands for the size, the second for the place. Width and Height are still
    // there from the first save, as saving one part does not remove the other.
    SaveDialogBounds(FDialog, false, true);
    EXPECT_EQ((std::vector<std::string>{"Height", "Left", "Top", "Width"}), StoredNames());
}

TEST_F(DialogBoundsTest, LoadingTakesOnlyThePartsAskedFor) {
    FDialog->SetBounds(1100, 60, 500, 400);
    SaveDialogBounds(FDialog, true, true);
    FDialog->SetBounds(100, 50, 300, 200);
    LoadDialogBounds(FDialog, true, false);
    // Stored size at the dialog's own place: 100 + 500 and 50 + 400. The next check is the
    // reverse, the stored place with the dialog's own 300 by 200.
    EXPECT_EQ((RECT{100, 50, 600, 450}), FDialog->BoundsRect());
    FDialog->SetBounds(100, 50, 300, 200);
    LoadDialogBounds(FDialog, false, true);
    EXPECT_EQ((RECT{1100, 60, 1400, 260}), FDialog->BoundsRect());
    FDialog->SetBounds(100, 50, 300, 200);
    LoadDialogBounds(FDialog, true, true);
    EXPECT_EQ((RECT{1100, 60, 1600, 460}), FDialog->BoundsRect());
}

TEST_F(DialogBoundsTest, AStoredPlaceNoMonitorShowsAnyMoreMovesIntoTheNearestWorkArea) {
    // Stored while a third monitor stood right of the second.
    Store("Left", 2500);
    Store("Top", 700);
    Store("Width", 400);
    Store("Height", 300);
    LoadDialogBounds(FDialog, true, true);
    // The stored left edge 2500 is beyond 2048, where the second monitor ends. The size is kept
    // and the place pulled in: 2048 - 400 = 1648 and 738 - 300 = 438.
    EXPECT_EQ((RECT{1648, 438, 2048, 738}), FDialog->BoundsRect());
    // Bigger than the work area: it shrinks to fit.
    Store("Left", -3000);
    Store("Width", 3000);
    Store("Height", 900);
    LoadDialogBounds(FDialog, true, true);
    // From -3000 with width 3000 the dialog ends exactly at 0, and touching the edge does not
    // count as visible. Top is still the 700 stored above.
    EXPECT_EQ((RECT{0, 0, 1024, 738}), FDialog->BoundsRect());
    // Partly visible is visible: it stays where it was.
    Store("Left", 900);
    Store("Top", 600);
    Store("Width", 400);
    Store("Height", 300);
    LoadDialogBounds(FDialog, true, true);
    // It lies across both monitors and reaches below them, yet it is not moved, since some overlap
    // is enough.
    EXPECT_EQ((RECT{900, 600, 1300, 900}), FDialog->BoundsRect());
}

TEST_F(DialogBoundsTest, UnreadableValuesLeaveTheDialogsOwn) {
    TRegistryIniFile ini(GetDialogBoundsKey());
    // Text that is no number counts as missing, for this value only: the width stays 300, while
    // the stored height gives 50 + 222 = 272.
    ini.WriteString("TBoundsDialog", "Width", "wide");
    Store("Height", 222);
    LoadDialogBounds(FDialog, true, true);
    EXPECT_EQ((RECT{100, 50, 400, 272}), FDialog->BoundsRect());
}

// ---- Code hooks ----

int Twice(int v) { return 2 * v; }
int Thrice(int v) { return 3 * v; }
using TIntRoutine = int (*)(int);

// A routine reached through a registered hook point, as the platform's are.
TIntRoutine Scaled = &Twice;
// Registers the address and size of the pointer variable. A hook replaces the pointer in this
// cell, not the instructions of Twice, so only calls made through Scaled are redirected.
const win::THookPointRegistrar ScaledPoint(&Scaled, sizeof Scaled);
// The same shape, but no hook point.
TIntRoutine NotAPoint = &Twice;

// Global because the replacement is a plain function and has to reach its own hook record.
TCodeHook ScaledHook;
int ThriceThenOriginal(int v) {
    // A replacement that needs the routine it displaced.
    RemoveCodeHook(ScaledHook);
    const int original = Scaled(v);
    InstallCodeHook(Scaled, &ThriceThenOriginal, ScaledHook);
    return 3 * v + original;
}

TEST(CodeHooks, InstallRunsTheReplacementAndRemoveRestoresTheRoutineByteForByte) {
    // Eight bytes is the size of the saved patch and, on a 64-bit platform, of the whole pointer.
    uint8_t before[8];
    std::memcpy(before, &Scaled, 8);
    TCodeHook hook;
    InstallCodeHook(Scaled, &Thrice, hook);
    EXPECT_EQ(static_cast<void*>(&Scaled), hook.Target);
    EXPECT_EQ(0, std::memcmp(before, hook.SavedBytes, 8));
    EXPECT_EQ(21, Scaled(7));
    RemoveCodeHook(hook);
    EXPECT_EQ(14, Scaled(7));
    EXPECT_EQ(0, std::memcmp(before, &Scaled, 8));
    // The record keeps its target: installing again patches again.
    EXPECT_EQ(static_cast<void*>(&Scaled), hook.Target);
    InstallCodeHook(Scaled, &Thrice, hook);
    EXPECT_EQ(21, Scaled(7));
    RemoveCodeHook(hook);
    EXPECT_EQ(14, Scaled(7));
}

TEST(CodeHooks, AReplacementCallsTheRoutineItDisplacedByRemovingAndReinstalling) {
    InstallCodeHook(Scaled, &ThriceThenOriginal, ScaledHook);
    EXPECT_EQ(15 + 10, Scaled(5));
    // The second call proves that the first one put the hook back; without that it would give only
    // 2.
    EXPECT_EQ(3 + 2, Scaled(1));
    RemoveCodeHook(ScaledHook);
    EXPECT_EQ(10, Scaled(5));
}

TEST(CodeHooks, AHookThatCannotBeWrittenLeavesNoTargetAndTheRoutineAsItWas) {
    TCodeHook hook;
    InstallCodeHook(NotAPoint, &Thrice, hook);
    EXPECT_EQ(nullptr, hook.Target);
    EXPECT_EQ(14, NotAPoint(7));
    RemoveCodeHook(hook);  // does nothing
    EXPECT_EQ(14, NotAPoint(7));
    // Writes reach registered points only, whole or not at all.
    const uint8_t bytes[16] = {};
    EXPECT_FALSE(WriteCodeBytes(&NotAPoint, bytes, 8));
    // Starts inside the registered cell but runs four bytes past its end, so the write is refused
    // as a whole. The bytes are zeros, so even a partial write would have damaged the pointer that
    // the next line calls.
    EXPECT_FALSE(WriteCodeBytes(reinterpret_cast<uint8_t*>(&Scaled) + 4, bytes, 8));
    EXPECT_EQ(14, Scaled(7));
}

// ---- Backgrounds ----

// A parent that paints a mark at its own (30, 20) and erases with its colour.
class TMarkedParent : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<UINT> Seen;
    void Dispatch(TMessage& message) override {
        // Noted before the inherited handling, so the list shows the order in which messages
        // arrive.
        if (message.Msg == WM_ERASEBKGND || message.Msg == WM_PAINT) Seen.push_back(message.Msg);
        TCustomControl::Dispatch(message);
    }

protected:
    void Paint() override {
        Canvas().Brush().SetColor(clRed);
        const RECT mark{30, 20, 32, 22};
        Canvas().FillRect(mark);
    }
};

class BackgroundTest : public vcl::test::VclTest {};

TEST_F(BackgroundTest, TheParentWindowPaintsItselfAtTheControlsPlace) {
    TForm* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    form->SetBounds(0, 0, 200, 100);
    auto* parent = new TMarkedParent(form);
    parent->SetParent(form);
    parent->SetBounds(0, 0, 100, 80);
    parent->SetColor(clLime);
    auto* child = new TCustomControl(form);
    child->SetParent(parent);
    child->SetBounds(25, 15, 20, 20);
    form->Show();
    Pump();
    TDC c;
    // Showing the form has already painted the parent, so those messages are dropped to leave only
    // the ones the call causes.
    parent->Seen.clear();
    PaintBackgroundThroughParent(child, c.DC);
    EXPECT_EQ((std::vector<UINT>{WM_ERASEBKGND, WM_PAINT}), parent->Seen);
    const auto px = gdi::BitmapPixels(c.Bitmap);
    // The child sits at (25, 15) in the parent, so the mark at (30, 20) lands at (5, 5). The
    // origin of the context must be shifted by the child's place while the parent paints.
    EXPECT_EQ(COLORREF(RGB(255, 0, 0)), px.ColorAt(5, 5));  // the parent's (30, 20)
    EXPECT_EQ(COLORREF(RGB(0, 255, 0)), px.ColorAt(0, 0));
    // The DC comes back as it was: drawing at 0, 0 lands at 0, 0.
    POINT origin{-1, -1};
    GetViewportOrgEx(c.DC, &origin);
    EXPECT_EQ(0, origin.x);
    EXPECT_EQ(0, origin.y);
    // A window without a parent window (the form itself): nothing is drawn.
    TDC untouched;
    PaintBackgroundThroughParent(form, untouched.DC);
    // The fresh bitmap's colour is read rather than assumed; both pixels must match and differ
    // from the parent's lime.
    const COLORREF blank = gdi::BitmapPixels(untouched.Bitmap).ColorAt(0, 0);
    EXPECT_EQ(blank, gdi::BitmapPixels(untouched.Bitmap).ColorAt(5, 5));
    EXPECT_NE(COLORREF(RGB(0, 255, 0)), blank);
    form->Free();
}

}  // namespace
