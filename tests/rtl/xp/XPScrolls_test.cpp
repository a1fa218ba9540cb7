/*
 * Drives a scroll bar control on a form and checks its range, geometry, press repeat, thumb drag,
 * keys, focus and painted pixels. A typical test adds a bar, sets the range and then the page,
 * shows the form and runs a script of mouse, key and clock steps. A test-note step calls the
 * function in Note, which lets a test look at the bar while a button is still held. A log hooked
 * to OnScroll keeps the order of the scroll codes. Derived fixtures change the painting: one swaps
 * the skin bitmaps for flat colours, the other passes false for the emulated flag.
 */
#include "rtl/xp/XPScrolls.h"

#include "platform/gdi/Resources.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "rtl/xp/AlphaImage.h"
#include "platform/win/Modules.h"
#include "tests/rtl/xp/MouseTakenAway.h"
#include "tests/rtl/xp/XPScriptedForm.h"

#include <climits>
#include <deque>
#include <map>
#include <vector>

namespace {

using namespace velmora;
using velmora::xp::test::XPScriptedFormTest;

// A bar that records the codes and positions its OnScroll sees.
struct TScrollLog {
    // Both lists gain one entry per call, so equal indexes belong together until a test clears one
    // of them.
    std::vector<TScrollCode> Codes;
    std::vector<int> Positions;
    // The handler holds this log's address, so the log must stay where it is and live for as long
    // as the bar may scroll. The position arrives by reference, which would let a handler change
    // it; the log only reads it.
    void Attach(TCustomXPScrollBar* bar) {
        bar->OnScroll = [this](TObject*, TScrollCode code, int& pos) {
            Codes.push_back(code);
            Positions.push_back(pos);
        };
    }
    int CountOf(TScrollCode code) const { return int(std::count(Codes.begin(), Codes.end(), code)); }
};

class ScrollBarTest : public XPScriptedFormTest {
protected:
    explicit ScrollBarTest(bool emulated = true) : XPScriptedFormTest(emulated) {}
    // The form is both owner and parent, so a test may drop the pointer without freeing the bar.
    // Scripts address a control by its name, hence a second bar on the same form gets a name of
    // its own.
    TCustomXPScrollBar* AddBar(TScrollBarKind kind, RECT bounds, const char* name = "Bar") {
        auto* bar = new TCustomXPScrollBar(FForm);
        bar->SetName(name);
        // The kind is set before the bounds because a change of kind swaps width and height; in
        // the other order the rectangle asked for could end up turned.
        bar->SetKind(kind);
        bar->SetParent(FForm);
        bar->SetBoundsRect(bounds);
        return bar;
    }
};

// The last position is Max - PageSize + 1: a new bar gives 100 - 0 + 1 = 101, and the range 0 to
// 99 with a page of 10 gives 99 - 10 + 1 = 90.
TEST_F(ScrollBarTest, TheRangeKeepsThePositionBetweenMinAndTheLastPage) {
    auto* bar = AddBar(sbVertical, RECT{0, 0, 17, 120});
    EXPECT_EQ(101, bar->MaxPos());
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(10);
    EXPECT_EQ(90, bar->MaxPos());
    int changes = 0;
    bar->OnChange = [&](TObject*) { ++changes; };
    struct Case {
        int Wanted;
        int Got;
    } cases[] = {{50, 50}, {95, 90}, {1000, 90}, {-5, 0}, {INT_MAX, 90}, {INT_MIN, 0}};
    // The positions run 50, 90, 90, 0, 90, 0. The third request, 1000, leaves the bar where it was
    // and is still one of the six changes counted below.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Wanted);
        bar->SetPosition(c.Wanted);
        EXPECT_EQ(c.Got, bar->Position());
    }
    EXPECT_EQ(6, changes);  // a value asked for notifies even when clamped to the old one
    // Max below Min changes nothing at all, nor does the same position again.
    bar->SetParams(7, 50, 10);
    bar->SetPosition(0);
    EXPECT_EQ(0, bar->Min());
    EXPECT_EQ(99, bar->Max());
    EXPECT_EQ(0, bar->Position());
    EXPECT_EQ(6, changes);
    // The page is limited to the range; the position is not clamped again by a page change.
    bar->SetPosition(90);
    // 500 is cut to the length of the range, 99 - 0 + 1 = 100. MaxPos then falls to 99 - 100 + 1 =
    // 0 while the position stays at 90, beyond it.
    bar->SetPageSize(500);
    EXPECT_EQ(100, bar->PageSize());
    EXPECT_EQ(0, bar->MaxPos());
    EXPECT_EQ(90, bar->Position());
    bar->SetPageSize(-3);
    EXPECT_EQ(0, bar->PageSize());
}

// The rows pair sizes too small for a track with ranges whose length does not fit in an int:
// INT_MIN to INT_MAX holds 2^32 values. An arrow is as long as the bar is wide, 17, unless two of
// them would not fit; a length of 30 then gives 15.
TEST_F(ScrollBarTest, ExtremeRangesAndSizesNeverBreakTheGeometry) {
    struct Case {
        RECT Bounds;
        int Min, Max, Page, Position;
        int Button;  // expected arrow length
    } cases[] = {
        {{0, 0, 17, 30}, 0, 100, 0, 0, 15},             // shorter than two buttons: S = L div 2
        {{0, 0, 17, 0}, 0, 100, 0, 0, 0},               // no length at all
        {{0, 0, 0, 0}, 0, 100, 10, 50, 0},              // no size at all
        {{0, 0, 17, 200}, INT_MIN, INT_MAX, 0, 0, 17},  // the widest range
        {{0, 0, 17, 200}, INT_MIN, INT_MAX, INT_MAX, INT_MAX - 5, 17},
        {{0, 0, 17, 200}, INT_MAX - 10, INT_MAX, 3, INT_MAX, 17},
        {{0, 0, 17, 200}, 5, 5, 1, 5, 17},              // a range of one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Max);
        auto* bar = AddBar(sbVertical, c.Bounds, "");
        bar->SetParams(c.Min, c.Min, c.Max);
        bar->SetPageSize(c.Page);
        bar->SetPosition(c.Position);  // clamped to the last page
        EXPECT_EQ(c.Button, bar->ButtonSize());
        EXPECT_GE(bar->Position(), bar->Min());
        // Compared in 64 bits, since Max INT_MAX with no page would make the last position
        // 2147483648, one more than an int holds. Min is the upper limit where a large page pushes
        // MaxPos below it.
        EXPECT_LE(int64_t(bar->Position()), std::max<int64_t>(bar->MaxPos(), bar->Min()));
        const RECT thumb = bar->PartRect(spThumb);
        // With no room for a track the thumb's rectangle may be turned inside out, but its top may
        // then lie no further down than the first arrow's end.
        EXPECT_LE(thumb.top, std::max<int>(thumb.bottom, bar->ButtonSize()));
        // Hit tests run from one pixel above the bar in steps of 7. Their results are not
        // compared: the calls, like the repaint after them, only have to return for sizes of zero
        // and extreme ranges.
        for (int y = -1; y <= c.Bounds.bottom; y += 7)
            bar->PartAt(POINT{5, y});
        bar->Repaint();
        bar->Free();
    }
}

// On 30 pixels the two arrows of 15 leave no track at all, yet the thumb still reports the bar's
// width of 17 as its length.
TEST_F(ScrollBarTest, AShortBarHasHalfLengthArrowsAndAThumbAsLongAsTheBarIsWide) {
    auto* bar = AddBar(sbVertical, RECT{0, 0, 17, 30});
    ShowForm();
    EXPECT_EQ(15, bar->ButtonSize());
    bar->PartRect(spThumb);
    EXPECT_EQ(17, bar->ThumbLength());
    // PageSize 0 on a long bar: the thumb is as long as the bar is wide.
    auto* wide = AddBar(sbHorizontal, RECT{0, 40, 200, 21}, "Wide");
    // SetBounds takes a width and a height where RECT holds right and bottom, so the bar is 200
    // long and 21 thick. Both the thumb and the arrows below measure 21.
    wide->SetBounds(0, 40, 200, 21);
    EXPECT_EQ(0, wide->PageSize());
    const RECT thumb = wide->PartRect(spThumb);
    EXPECT_EQ(21, thumb.right - thumb.left);
    EXPECT_EQ(21, wide->ButtonSize());
}

// Checks the timing on both sides of each limit: nothing may move at 199 ms or at 229 ms, and one
// step must have come at 200 ms and at 230 ms.
TEST_F(ScrollBarTest, AHeldArrowStepsAtThePressAfter200MsAndThenEvery30Ms) {
    auto* bar = AddBar(sbVertical, RECT{10, 10, 27, 110});
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(10);
    TScrollLog log;
    log.Attach(bar);
    ShowForm();
    std::vector<int> positions;
    Note = [&] { positions.push_back(bar->Position()); };
    // The down arrow held: noted at the press, after 199, 200, 229, 230, 260 and 290 ms.
    Run("press Bar 8 95\ntest-note\nadvance 199\ntest-note\nadvance 1\ntest-note\nadvance 29\ntest-note\n"
        "advance 1\ntest-note\nadvance 30\nadvance 30\ntest-note\nrelease Bar\nadvance 500\ntest-note");
    // Steps fall at 0, 200, 230, 260 and 290 ms, giving position 5 and five scLineDown codes. The
    // sixth note follows two advances of 30, so it jumps from 3 to 5; the seventh, 500 ms after
    // the release, shows that the repeat has stopped.
    EXPECT_EQ((std::vector<int>{1, 1, 2, 2, 3, 5, 5}), positions);
    ASSERT_FALSE(log.Codes.empty());
    EXPECT_EQ(scEndScroll, log.Codes.back());
    EXPECT_EQ(5, log.CountOf(scLineDown));
    EXPECT_FALSE(bar->RepeatRunning());
}

// The thumb is 17 long and has 200 - 2 * 17 - 17 = 149 pixels to travel for 90 positions. At 40 it
// covers y 83 to 99, still above the pointer at 100, so one more page follows. At 50 it starts at
// 17 + 149 * 50 / 90, about 100, and lies under the pointer.
TEST_F(ScrollBarTest, AHeldPageAreaStopsWhenTheThumbReachesTheStillPointer) {
    auto* bar = AddBar(sbVertical, RECT{10, 10, 27, 210});
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(10);
    bar->SetLargeChange(10);
    TScrollLog log;
    log.Attach(bar);
    ShowForm();
    RECT thumb{};
    bool running = true;
    // Read while the button is still down, so a stopped repeat here is due to the thumb's arrival
    // and not to the release.
    Note = [&] {
        thumb = bar->PartRect(spThumb);
        running = bar->RepeatRunning();
    };
    Run("press Bar 8 100\nadvance 2000\ntest-note\nrelease Bar");
    EXPECT_EQ((std::vector<int>{10, 20, 30, 40, 50, 50}), log.Positions);  // the last one ends the scroll
    EXPECT_EQ(50, bar->Position());
    EXPECT_EQ(100, thumb.top);
    EXPECT_EQ(117, thumb.bottom);  // y 100 to 116
    EXPECT_FALSE(running);
    EXPECT_EQ(scEndScroll, log.Codes.back());
}

// At position 0 the thumb covers x 17 to 33 and is pressed at 25. Moving 40 pixels along a travel
// of 149 for 90 positions gives about 24, hence the check for more than 20.
TEST_F(ScrollBarTest, DraggingTheThumbTracksOnlyRealChangesThenEnds) {
    auto* bar = AddBar(sbHorizontal, RECT{10, 10, 210, 27});
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(10);
    TScrollLog log;
    log.Attach(bar);
    ShowForm();
    const RECT thumb = bar->PartRect(spThumb);
    const int x = (thumb.left + thumb.right) / 2;
    std::vector<int> tracks;
    int dragged = -1;
    Note = [&] {
        tracks.push_back(log.CountOf(scTrack));
        dragged = bar->Position();
        EXPECT_EQ(spThumb, bar->PressedPart());
    };
    const std::string from = std::to_string(x), to = std::to_string(x + 40);
    // Moves across the bar only, then along it, then across again.
    Run("press Bar " + from + " 8\nmove Bar " + from + " 9\ntest-note\nmove Bar " + to + " 9\ntest-note\nmove Bar " +
        to + " 12\ntest-note\nrelease Bar " + to + " 12");
    // The counts are totals at each note: a move from y 8 to 9 tracks nothing, the move along the
    // bar tracks once, and the last move from y 9 to 12 adds nothing.
    EXPECT_EQ((std::vector<int>{0, 1, 1}), tracks);
    EXPECT_GT(dragged, 20);
    // The size is asserted first because the next line indexes the last code but one; a drag
    // yields at least scTrack, scPosition and scEndScroll.
    ASSERT_GE(log.Codes.size(), 3u);
    EXPECT_EQ(scPosition, log.Codes[log.Codes.size() - 2]);
    EXPECT_EQ(scEndScroll, log.Codes.back());
    EXPECT_EQ(dragged, bar->Position());
    EXPECT_EQ(spNone, bar->PressedPart());
}

// The mouse taken away while a part is held (a modal form cancels the mode and takes it, or a menu
// takes the capture) ends the press as a release would: the repeat stops, the scroll ends, and a
// later move drags the thumb no more.
TEST_F(ScrollBarTest, AHeldPartIsLetGoWhenTheMouseIsTakenAway) {
    auto* bar = AddBar(sbHorizontal, RECT{10, 10, 210, 27});
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(10);
    auto* other = new TPanel(FForm);
    other->SetParent(FForm);
    other->SetBounds(10, 100, 100, 50);
    TScrollLog log;
    log.Attach(bar);
    ShowForm();
    const RECT thumb = bar->PartRect(spThumb);
    const std::string thumbX = std::to_string((thumb.left + thumb.right) / 2);
    const std::vector<velmora::xp::test::TMouseTaking> ways = velmora::xp::test::WaysTheMouseIsTaken(other->Handle());
    // Each script has two notes: the mouse is taken at the first, and the second comes after more
    // time and a further move. Neither script releases the button itself, so the scroll's end has
    // to come from the taking.
    const struct {
        const char* Part;
        std::string Script;
        TScrollCode LastButOne;  // before the scroll's end
    } parts[] = {{"the arrow", "press Bar 192 8\nadvance 250\ntest-note\nadvance 500\nmove Bar 190 8\ntest-note", scLineDown},
                 {"the thumb",
                  "press Bar " + thumbX + " 8\nmove Bar " + thumbX + " 9\nmove Bar 120 9\ntest-note\nmove Bar 180 9\n"
                  "advance 500\ntest-note",
                  scPosition}};
    for (const auto& way : ways)
        for (const auto& part : parts) {
            SCOPED_TRACE(std::string(way.Way) + ", " + part.Part);
            // Every round starts from 0 again, because thumbX was worked out with the thumb at the
            // start of the track. The codes are cleared afterwards so that nothing from the round
            // before is counted.
            bar->SetPosition(0);
            log.Codes.clear();
            int notes = 0, taken = -1;
            std::vector<TScrollCode> codes;
            Note = [&] {
                if (notes++ == 0) {
                    // A failed assertion here leaves only this function, not the test. The
                    // variable taken then keeps its -1, so the check after the script fails too.
                    ASSERT_NE(spNone, bar->PressedPart());
                    way.Take();
                    taken = bar->Position();
                    // A copy made right at the taking, so that an end of scroll arriving only
                    // later in the script would not satisfy the checks on codes.
                    codes = log.Codes;
                    EXPECT_EQ(spNone, bar->PressedPart());
                    EXPECT_FALSE(bar->RepeatRunning());
                    return;
                }
                EXPECT_EQ(taken, bar->Position()) << "nothing moved after the mouse was taken";
                EXPECT_FALSE(bar->RepeatRunning());
            };
            Run(part.Script);
            EXPECT_EQ(2, notes);
            EXPECT_GT(taken, 0);
            ASSERT_GE(codes.size(), 2u);
            EXPECT_EQ(part.LastButOne, codes[codes.size() - 2]);
            EXPECT_EQ(scEndScroll, codes.back());
        }
}

// A range lowered under the page (SetParams keeps the page) would make the thumb longer than the
// track: it stays between the arrows, and dragging it leaves the position at Min.
TEST_F(ScrollBarTest, APageLargerThanALoweredRangeKeepsTheThumbBetweenTheArrows) {
    auto* bar = AddBar(sbHorizontal, RECT{10, 10, 210, 27});
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(50);
    // With Max at 9 and the page still 50, the last position would be 9 - 50 + 1 = -40, below Min.
    // The thumb has to be held to the track, 200 - 2 * 17 = 166 pixels from 17 to 183.
    bar->SetParams(0, 0, 9);
    ASSERT_EQ(50, bar->PageSize());
    ShowForm();
    const RECT thumb = bar->PartRect(spThumb);
    EXPECT_EQ(17, thumb.left);
    EXPECT_EQ(183, thumb.right);
    EXPECT_EQ(166, bar->ThumbLength());
    EXPECT_EQ(spSecondArrow, bar->PartAt(POINT{190, 8}));
    const std::string x = std::to_string((thumb.left + thumb.right) / 2);
    Run("press Bar " + x + " 8\nmove Bar 150 8\nmove Bar 20 8\nrelease Bar 20 8");
    EXPECT_EQ(0, bar->Position());
}

// The key's press and release are separate steps, which shows that scBottom is sent on the way
// down and scEndScroll only on the way up.
TEST_F(ScrollBarTest, EndGoesToTheLastPageAndItsReleaseEndsTheScroll) {
    auto* bar = AddBar(sbVertical, RECT{10, 10, 27, 110});
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(10);
    TScrollLog log;
    log.Attach(bar);
    ShowForm();
    std::vector<TScrollCode> held;
    Note = [&] { held = log.Codes; };
    Run("focus Bar\nkeydown End\ntest-note\nkeyup End");
    EXPECT_EQ(90, bar->Position());
    EXPECT_EQ((std::vector<TScrollCode>{scBottom}), held);
    EXPECT_EQ((std::vector<TScrollCode>{scBottom, scEndScroll}), log.Codes);
    bar->SetLargeChange(10);
    // From Home the position goes 0, 1, 2, 3, 13, 3, 2.
    Run("key Home Down Down Down PageDown PageUp Up");
    EXPECT_EQ(2, bar->Position());
    EXPECT_EQ(3, log.CountOf(scLineDown));
    EXPECT_EQ(1, log.CountOf(scPageDown));
}

TEST_F(ScrollBarTest, AnEmbeddedBarLeavesTheFocusWithItsOwner) {
    auto* owner = new TPanel(FForm);
    owner->SetParent(FForm);
    owner->SetBounds(0, 0, 200, 200);
    owner->SetName("Owner");
    owner->SetTabStop(true);
    auto* edit = new TEdit(FForm);
    edit->SetParent(FForm);
    edit->SetBounds(0, 250, 100, 20);
    edit->SetName("Edit");
    auto* embedded = new TCustomXPScrollBar(owner);
    embedded->SetName("Embedded");
    embedded->SetEmbedded(true);
    embedded->SetParent(owner);
    embedded->SetBounds(0, 0, 150, 17);
    auto* plain = AddBar(sbHorizontal, RECT{0, 220, 150, 237}, "Plain");
    ShowForm();
    // The focus starts on the edit, so the owner can only have it afterwards if the click on the
    // embedded bar moved it there.
    Run("focus Edit\nclick Embedded 75 8");
    EXPECT_TRUE(owner->Focused());
    EXPECT_FALSE(embedded->Focused());
    Run("click Plain 75 8");
    EXPECT_TRUE(plain->Focused());
}

TEST_F(ScrollBarTest, ChangingTheKindSwapsTheSizeExceptWhileLoading) {
    auto* bar = AddBar(sbHorizontal, RECT{0, 0, 121, 17});
    bar->SetKind(sbVertical);
    EXPECT_EQ(17, bar->Width());
    EXPECT_EQ(121, bar->Height());
    // Once loading, a change of kind must leave the size alone: the bar stays 17 by 121 although
    // it turns horizontal.
    bar->SetLoading();
    bar->SetKind(sbHorizontal);
    EXPECT_EQ(17, bar->Width());
    EXPECT_EQ(121, bar->Height());
    // Alignment picks the kind and keeps the size.
    auto* aligned = AddBar(sbHorizontal, RECT{0, 0, 121, 17}, "Aligned");
    aligned->SetAlign(alRight);
    EXPECT_EQ(sbVertical, aligned->Kind());
    aligned->SetAlign(alBottom);
    EXPECT_EQ(sbHorizontal, aligned->Kind());
}

// ---- Pictures ----

// The test skins: every frame of every bitmap in a flat colour of its own, keyed glyphs and grippers
// with a fuchsia border.
class SkinFrameTest : public ScrollBarTest {
protected:
    // The bitmap's index sets red and blue, the frame sets green: bitmap 1, frame 4 is RGB(45,
    // 200, 190). RGB keeps the low byte, so green wraps from frame 6 on (280 becomes 24), but 40 *
    // frame repeats only after 32 frames and the 16 glyph frames stay distinct.
    static COLORREF FrameColour(int bitmap, int frame) { return RGB(20 + 25 * bitmap, 40 + 40 * frame, 200 - 10 * bitmap); }
    struct TSkin {
        const char* Name;
        int Width, Height, FrameHeight;
        bool Keyed;
    };
    // Height / FrameHeight is the number of frames: 16 for the arrow glyphs, 4 for the others. The
    // order must match the enum in the test below, since the index goes into the colour.
    static constexpr TSkin Skins[] = {
        {"SCROLLARROWS", 17, 68, 17, false},       {"SCROLLARROWGLYPHS", 9, 144, 9, true},
        {"SCROLLSHAFTVERTICAL", 17, 68, 17, false}, {"SCROLLSHAFTHORIZONTAL", 17, 68, 17, false},
        {"SCROLLTHUMBVERTICAL", 15, 88, 22, false}, {"SCROLLTHUMBHORIZONTAL", 22, 60, 15, false},
        {"SCROLLTHUMBGRIPPERVERTICAL", 8, 32, 8, true}, {"SCROLLTHUMBGRIPPERHORIZONTAL", 8, 32, 8, true},
    };
    SkinFrameTest() {
        const HMODULE module = win::ThisModule();
        for (int b = 0; b < int(std::size(Skins)); ++b) {
            const TSkin& s = Skins[b];
            HRSRC original = FindResourceA(module, s.Name, RT_BITMAP);
            // Address and size of the real bitmap are kept before the name is registered anew; the
            // destructor needs them to put it back.
            FOriginals.push_back({LockResource(original), SizeofResource(module, original)});
            FData.push_back(gdi::BitmapFileBytes(s.Width, s.Height, 24, [&](int x, int y) -> uint32_t {
                const int frame = y / s.FrameHeight, fy = y % s.FrameHeight;
                if (s.Keyed && (x == 0 || fy == 0 || x == s.Width - 1 || fy == s.FrameHeight - 1)) return 0xFFFF00FF;
                const COLORREF c = FrameColour(b, frame);
                // The pixel wants alpha, red, green, blue from the top byte down, while a COLORREF
                // has red lowest, so the channels are put together again one by one.
                return 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
            }));
            gdi::RegisterResource(module, RT_BITMAP, s.Name, FData.back().data(), FData.back().size());
        }
        // Skins loaded by an earlier bar would hide the bitmaps just registered; freeing them
        // makes the next paint load anew.
        FreeScrollBarSkins();
    }
    // Puts the real bitmaps back and frees the loaded skins again, so later tests do not paint
    // flat colours. FData is destroyed only after this body, when its bytes are no longer
    // registered.
    ~SkinFrameTest() override {
        for (int b = 0; b < int(std::size(Skins)); ++b)
            gdi::RegisterResource(win::ThisModule(), RT_BITMAP, Skins[b].Name, FOriginals[b].first, FOriginals[b].second);
        FreeScrollBarSkins();
    }
    // A deque leaves its elements in place on push_back, so the addresses given to
    // RegisterResource stay valid as more bitmaps are added.
    std::deque<std::string> FData;
    std::vector<std::pair<const void*, size_t>> FOriginals;
};

TEST_F(SkinFrameTest, EachPartShowsTheFrameOfItsState) {
    // A vertical bar 17 x 200 at (10, 10): arrows 0-16 and 183-199, thumb at the top below them.
    auto* bar = AddBar(sbVertical, RECT{10, 10, 27, 210});
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(10);
    ShowForm();
    enum { Arrows, Glyphs, ShaftV, ShaftH, ThumbV, ThumbH, GripV, GripH };
    // States count as frames: 0 normal, 1 hot, 2 pressed, 3 disabled. The glyph bitmap has four
    // such frames per direction: up from 0, down from 4, left from 8, right from 12. Pixels at 2
    // lie beside the 9-pixel glyph centred in the 17-pixel arrow; those at 8 hit its middle.
    auto expectFrames = [&](int arrowDown, int arrowUp, int page, int thumb) {
        EXPECT_EQ(FrameColour(Arrows, arrowUp), ClientPixel(bar, 2, 2));  // the up arrow's face
        EXPECT_EQ(FrameColour(Glyphs, 0 + arrowUp), ClientPixel(bar, 8, 8));
        EXPECT_EQ(FrameColour(Arrows, arrowDown), ClientPixel(bar, 2, 197));
        EXPECT_EQ(FrameColour(Glyphs, 4 + arrowDown), ClientPixel(bar, 8, 191));
        EXPECT_EQ(FrameColour(ShaftV, page), ClientPixel(bar, 8, 120));
        EXPECT_EQ(FrameColour(ThumbV, thumb), ClientPixel(bar, 8, 18));
        EXPECT_EQ(FrameColour(GripV, thumb), ClientPixel(bar, 8, 25));
    };
    {
        SCOPED_TRACE("normal");
        expectFrames(0, 0, 0, 0);
    }
    {
        SCOPED_TRACE("hot");
        Run("move Bar 8 191");
        expectFrames(1, 0, 0, 0);
        Run("move Bar 8 25");
        expectFrames(0, 0, 0, 1);
    }
    {
        SCOPED_TRACE("pressed");
        Note = [&] { expectFrames(0, 0, 0, 2); };
        Run("press Bar 8 25\ntest-note\nrelease Bar");
        // The page area below the thumb, held: it repeats once at the press and stays pressed.
        Note = [&] { EXPECT_EQ(FrameColour(ShaftV, 2), ClientPixel(bar, 8, 190 - 16)); };
        Run("move Bar 8 180\npress Bar 8 180\ntest-note\nrelease Bar");
    }
    {
        SCOPED_TRACE("disabled");
        // The page press above moved the thumb, and the pixels tested at y 18 and 25 are on it
        // only at position 0.
        bar->SetPosition(0);
        bar->SetEnabled(false);
        expectFrames(3, 3, 3, 3);
    }
    auto* horizontal = AddBar(sbHorizontal, RECT{40, 10, 240, 27}, "Horizontal");
    // At position 50 the thumb is in the middle of the track, which leaves x 30 to the shaft; at 0
    // the thumb would cover it.
    horizontal->SetParams(50, 0, 99);
    horizontal->SetPageSize(10);
    const RECT thumb = horizontal->PartRect(spThumb);
    const int middle = (thumb.left + thumb.right) / 2;
    EXPECT_EQ(FrameColour(Glyphs, 8), ClientPixel(horizontal, 8, 8));
    EXPECT_EQ(FrameColour(Glyphs, 12), ClientPixel(horizontal, 191, 8));
    EXPECT_EQ(FrameColour(ShaftH, 0), ClientPixel(horizontal, 30, 8));
    EXPECT_EQ(FrameColour(ThumbH, 0), ClientPixel(horizontal, thumb.left + 1, 2));
    EXPECT_EQ(FrameColour(GripH, 0), ClientPixel(horizontal, middle, 8));
}

class ClassicScrollBarTest : public ScrollBarTest {
protected:
    ClassicScrollBarTest() : ScrollBarTest(false) {}
};

TEST_F(ClassicScrollBarTest, TheTrackShowsThePatternInTheSystemColoursAlsoAfterTheyChange) {
    auto* bar = AddBar(sbHorizontal, RECT{10, 10, 210, 27});
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(10);
    ShowForm();
    EXPECT_EQ(15, bar->ClientHeight());  // inside the static edge
    EXPECT_EQ(15, bar->ButtonSize());
    // The static edge takes a pixel on each side; the pattern's two colours alternate.
    auto pair = [&](int x) { return std::make_pair(ClientPixel(bar, x, 7), ClientPixel(bar, x + 1, 7)); };
    auto [a, b] = pair(100);
    EXPECT_TRUE((a == GetSysColor(COLOR_BTNHIGHLIGHT) && b == GetSysColor(COLOR_BTNFACE)) ||
                (b == GetSysColor(COLOR_BTNHIGHLIGHT) && a == GetSysColor(COLOR_BTNFACE)))
        << std::hex << a << " " << b;
    const int indexes[] = {COLOR_BTNHIGHLIGHT, COLOR_BTNFACE};
    const COLORREF saved[] = {GetSysColor(COLOR_BTNHIGHLIGHT), GetSysColor(COLOR_BTNFACE)};
    const COLORREF changed[] = {RGB(250, 240, 10), RGB(10, 120, 130)};
    SetSysColors(2, indexes, changed);
    Pump();
    bar->Invalidate();
    std::tie(a, b) = pair(100);
    // The system colours are put back before the result is checked, so a failure leaves no changed
    // colours behind for other tests.
    SetSysColors(2, indexes, saved);
    Pump();
    EXPECT_TRUE((a == changed[0] && b == changed[1]) || (a == changed[1] && b == changed[0])) << std::hex << a << " " << b;
}

// The thumb's corner pixels must not take the shadow colour while it is held. Its rectangle is
// read while the bar is enabled, because the place is looked at again after disabling.
TEST_F(ClassicScrollBarTest, APressedThumbStaysRaisedAndADisabledThumbIsTrack) {
    auto* bar = AddBar(sbVertical, RECT{10, 10, 27, 210});
    bar->SetParams(0, 0, 99);
    bar->SetPageSize(10);
    ShowForm();
    const RECT thumb = bar->PartRect(spThumb);
    Note = [&] {
        EXPECT_EQ(spThumb, bar->PressedPart());
        EXPECT_NE(GetSysColor(COLOR_BTNSHADOW), ClientPixel(bar, thumb.left, thumb.top));
        EXPECT_NE(GetSysColor(COLOR_BTNSHADOW), ClientPixel(bar, thumb.left + 1, thumb.top + 1));
    };
    Run("press Bar 7 " + std::to_string(thumb.top + 5) + "\ntest-note\nrelease Bar");
    bar->SetEnabled(false);
    // Two neighbours inside the former thumb: a flat face would give them one colour, the track's
    // pattern gives them two.
    const COLORREF p = ClientPixel(bar, 7, thumb.top + 6), q = ClientPixel(bar, 8, thumb.top + 6);
    EXPECT_NE(p, q);  // the two-colour pattern, no flat button face
    for (COLORREF c : {p, q})
        EXPECT_TRUE(c == GetSysColor(COLOR_BTNHIGHLIGHT) || c == GetSysColor(COLOR_BTNFACE)) << std::hex << c;
}

// The eight bitmap sizes must agree with the Skins table above, whose frames are cut from the same
// dimensions.
TEST(ScrollBarSkins, EveryBitmapIsPackedAtItsSize) {
    struct Case {
        const char* Name;
        int Type;
        int Width, Height;
    } cases[] = {
        {"SCROLLARROWS", RT_BITMAP, 17, 68},
        {"SCROLLARROWGLYPHS", RT_BITMAP, 9, 144},
        {"SCROLLSHAFTVERTICAL", RT_BITMAP, 17, 68},
        {"SCROLLSHAFTHORIZONTAL", RT_BITMAP, 17, 68},
        {"SCROLLTHUMBVERTICAL", RT_BITMAP, 15, 88},
        {"SCROLLTHUMBHORIZONTAL", RT_BITMAP, 22, 60},
        {"SCROLLTHUMBGRIPPERVERTICAL", RT_BITMAP, 8, 32},
        {"SCROLLTHUMBGRIPPERHORIZONTAL", RT_BITMAP, 8, 32},
        {"STDSCROLLPATTERN", RT_RCDATA, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        if (c.Type == RT_BITMAP) {
            // The handle belongs to the caller, hence the DeleteObject after the size is read.
            HBITMAP b = LoadBitmapA(win::ThisModule(), c.Name);
            ASSERT_NE(nullptr, b);
            BITMAP bm{};
            GetObjectW(b, sizeof bm, &bm);
            EXPECT_EQ(c.Width, bm.bmWidth);
            EXPECT_EQ(c.Height, bm.bmHeight);
            DeleteObject(b);
        } else {
            TAlphaImage image(c.Name);
            EXPECT_EQ(c.Width, image.Width());
            EXPECT_EQ(c.Height, image.Height());
        }
    }
}

}  // namespace
