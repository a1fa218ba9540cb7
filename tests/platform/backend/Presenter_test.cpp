/*
 * Runs short scripts through TPresenterScript against a live form and checks what reached the
 * controls, the exit code and the error text. The fixture shows a form with a list that records
 * its mouse messages; a script line becomes window messages, which the tests then read back from
 * that record, from scroll positions or from screen pixels. Some tests register commands of their
 * own, whose handlers capture the test's locals by reference, so they have to be unregistered
 * before the test returns. The scroll bar tests hide the list and put one with a window scroll bar
 * in the same place.
 */
#include "platform/backend/Presenter.h"

#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/ScriptDriver.h"
#include "platform/vcl/Graphics.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/win/MessageQueue.h"
#include "tests/platform/vcl/VclTestSupport.h"

#include <map>
#include <sstream>

namespace {

using namespace velmora;
using namespace velmora::backend;
using namespace velmora::vcl::test;

// A list of 40 rows of 16 pixels that takes the focus on a press, scrolls by the system's wheel
// lines, paints row N in a colour of its own and lists its rows for scripts.
class TRowList : public TCustomControl {
public:
    static constexpr int RowHeight = 16;
    explicit TRowList(TComponent* owner) : TCustomControl(owner) {
        for (int i = 0; i < 40; ++i)
            Rows.push_back("Row " + std::to_string(i));
    }
    // The item lister is registered under this class info. TScrolledList declares none of its own,
    // so its ClassType also answers with this one.
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    // The colours repeat after 20 rows, which keeps the red part at 190 or less: row 2 and row 22
    // are both RGB(20, 100, 200).
    static COLORREF RowColour(int row) { return RGB(10 * (row % 20), 100, 200); }

    std::vector<std::string> Rows;
    int TopRow = 0;
    struct TEvent {
        UINT Message;
        WPARAM Keys;
        int X, Y;
    };
    // Mouse messages in order of arrival, with coordinates relative to the list's client area.
    std::vector<TEvent> Events;

protected:
    // Mouse messages are recorded and still go on to the base class; the wheel is handled here
    // completely and does not.
    void WndProc(TMessage& m) override {
        switch (m.Msg) {
            case WM_LBUTTONDOWN:
            case WM_LBUTTONUP:
            case WM_MOUSEMOVE:
                // The words are unsigned, so the cast to int16_t is what keeps a point left of or
                // above the client area negative: 0xFFFF becomes -1 and not 65535.
                Events.push_back({m.Msg, m.WParam, int16_t(LOWORD(m.LParam)), int16_t(HIWORD(m.LParam))});
                if (m.Msg == WM_LBUTTONDOWN) SetFocus();
                break;
            case WM_MOUSEWHEEL: {
                UINT lines = 0;
                SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
                // The turn is the signed high word in units of WHEEL_DELTA (120). A turn of -360
                // gives -3 notches, and a part of a notch is cut off to 0.
                const int notches = int16_t(HIWORD(m.WParam)) / WHEEL_DELTA;
                // Turning towards the user is negative and moves down the list: from row 0, -3
                // notches of 3 lines give 0 + 9 = 9. The clamp needs at least one row, or its
                // upper bound would fall below the lower one.
                TopRow = std::clamp(TopRow - notches * int(lines), 0, int(Rows.size()) - 1);
                Invalidate();
                return;
            }
            default: break;
        }
        TCustomControl::WndProc(m);
    }
    void Paint() override {
        // The loop runs until the height is covered, so a last row that fits only partly is
        // painted too. Row numbers may run past the end of Rows, since only the colour is derived
        // from them.
        for (int y = 0, row = TopRow; y < Height(); y += RowHeight, ++row) {
            RECT r{0, y, Width(), y + RowHeight};
            HBRUSH brush = CreateSolidBrush(RowColour(row));
            FillRect(Canvas().Handle(), &r, brush);
            // Each row makes its own brush, so it has to be deleted here or every repaint would
            // leak one GDI object per row.
            DeleteObject(brush);
        }
    }
};
const TClassInfo TRowList::Class = ClassInfoOf<TRowList>("TRowList", &TCustomControl::Class);

// The list with a window scroll bar over its 40 rows, 10 to a page, and a blinking caret while it
// has the focus; it counts the scroll codes it receives.
class TScrolledList : public TRowList {
public:
    using TRowList::TRowList;
    // Reading a code that never arrived through operator[] yields 0, so the tests can compare any
    // code without looking it up first.
    std::map<int, int> Codes;

protected:
    void CreateParams(TCreateParams& params) override {
        TRowList::CreateParams(params);
        // The style has to be in the parameters before the window is made, as the bar is part of
        // the window's frame.
        params.Style |= WS_VSCROLL;
    }
    // The range is set on the window handle, so the inherited CreateWnd has to run first. Setting
    // it here also restores it whenever the window is created anew.
    void CreateWnd() override {
        TRowList::CreateWnd();
        SCROLLINFO info{};
        info.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        // nMax is inclusive, so rows 0 to 39 with a page of 10 give a highest position of 39 - 10
        // + 1 = 30.
        info.nMax = 39;
        info.nPage = 10;
        SetScrollInfo(Handle(), SB_VERT, &info, TRUE);
    }
    // The focus messages go on to the base class after the caret is dealt with, while WM_VSCROLL
    // ends here. A caret belongs to the window with the focus, so it is made on gaining the focus
    // and destroyed on losing it.
    void WndProc(TMessage& m) override {
        if (m.Msg == WM_SETFOCUS) {
            CreateCaret(Handle(), nullptr, 1, 14);
            ShowCaret(Handle());
        } else if (m.Msg == WM_KILLFOCUS) {
            DestroyCaret();
        } else if (m.Msg == WM_VSCROLL) {
            const int code = LOWORD(m.WParam);
            ++Codes[code];
            // The new position may leave the range here, for instance -1 after a line up at the
            // top; it is limited when it is set below.
            int pos = GetScrollPos(Handle(), SB_VERT);
            switch (code) {
                case SB_LINEUP: --pos; break;
                case SB_LINEDOWN: ++pos; break;
                case SB_PAGEUP: pos -= 10; break;
                case SB_PAGEDOWN: pos += 10; break;
                case SB_THUMBTRACK:
                case SB_THUMBPOSITION: pos = int16_t(HIWORD(m.WParam)); break;
                // SB_ENDSCROLL arrives here: it is counted above and leaves the position as it is.
                default: break;
            }
            // SetScrollPos returns the previous position, so the value that counts is the one read
            // back afterwards, already limited to the range: a page down from 25 asks for 35 and
            // leaves TopRow at 30.
            TopRow = SetScrollPos(Handle(), SB_VERT, pos, TRUE), TopRow = GetScrollPos(Handle(), SB_VERT);
            return;
        }
        TRowList::WndProc(m);
    }
};

// The initializer registers the lister before the tests run. TRowList::Class is defined above it
// in the same file and is therefore initialised first.
const bool ListerRegistered = [] {
    vcl::RegisterItemLister(TRowList::Class, [](TControl& c) {
        auto& list = static_cast<TRowList&>(c);
        // Three of the 40 rows are enough for the items test; the list must hold at least that
        // many.
        return std::vector<std::string>(list.Rows.begin(), list.Rows.begin() + 3);
    });
    return true;
}();

class PresenterTest : public VclTest {
protected:
    PresenterTest() {
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetName("ListForm");
        FForm->SetBounds(20, 20, 300, 260);
        // The form owns the list, so freeing the form in the destructor frees the list as well.
        FList = new TRowList(FForm);
        FList->SetName("List");
        FList->SetParent(FForm);
        FList->SetBounds(10, 10, 200, 160);
        FForm->Show();
        Pump();
        // The callback keeps a pointer to this fixture, so the destructor has to take it out again
        // before FPrinted is gone.
        SetPresenterOutput([this](const std::string& line) { FPrinted += line + "\n"; });
    }
    ~PresenterTest() override {
        SetPresenterOutput(nullptr);
        FForm->Free();
    }
    // Runs the text as a script named "test", the name that starts the messages, as in "test:1:
    // ...". The result is the exit code: 0 when every line succeeded, 2 in the failures tested
    // here, with the reason in FErrors.
    int Run(const std::string& text) {
        std::istringstream lines(text);
        TPresenterScript script(lines, "test");
        return script.Run(FErrors);
    }
    // Gives the sequence of messages with each run of mouse moves folded into one, so a test need
    // not know how many moves were sent: move, move, down, move, up becomes move, down, move, up.
    // Presses and releases are all kept.
    std::vector<UINT> Messages() const {
        std::vector<UINT> messages;
        for (const auto& e : FList->Events)
            if (messages.empty() || messages.back() != e.Message || e.Message != WM_MOUSEMOVE)
                messages.push_back(e.Message);
        return messages;
    }
    TForm* FForm;
    TRowList* FList;
    std::string FErrors;
    std::string FPrinted;
};

TEST_F(PresenterTest, ACommandRegisteredByAUnitRunsAndIsListedInTheHelp) {
    std::vector<std::string> got;
    RegisterPresenterCommand("test-greet", "NAME [TIMES]", "greets NAME",
                             [&](const std::vector<std::string>& a, std::string&) {
                                 got = a;
                                 return true;
                             });
    EXPECT_TRUE(IsPresenterCommand("test-greet"));
    EXPECT_NE(std::string::npos, PresenterCommandHelp().find("  test-greet NAME [TIMES]\n      greets NAME\n"));
    EXPECT_EQ(0, Run("test-greet Ann 2\n")) << FErrors;
    EXPECT_EQ((std::vector<std::string>{"Ann", "2"}), got);
    // Three words are one more than NAME [TIMES] allows, so the line fails on the usage text
    // before the handler is called.
    EXPECT_EQ(2, Run("test-greet Ann 2 3\n"));
    EXPECT_EQ("test:1: usage: test-greet NAME [TIMES]", FErrors);
    // The presenter's own commands come first, the unit's after them.
    const auto commands = PresenterCommands();
    EXPECT_EQ("click", commands.front().Name);
    EXPECT_EQ("test-greet", commands.back().Name);
    EXPECT_TRUE(UnregisterPresenterCommand("test-greet"));
    EXPECT_FALSE(IsPresenterCommand("test-greet"));
    EXPECT_EQ(2, Run("test-greet Ann\n"));
    EXPECT_EQ("test:1: unknown command: test-greet", FErrors);
}

// A long operation that handles messages while it works ("test-work N": N steps, each shown
// in the form's caption, then the messages handled) stops where stop-at says; the stop's lines
// run there, once, until resume.
TEST_F(PresenterTest, AStopRunsTheFollowingLinesInsideTheOperationUntilResume) {
    std::vector<std::string> marks;
    // The caption "done" is set after the last step, so finding it after a run shows that the
    // operation went on to its end and was not cut off by the stop.
    RegisterPresenterCommand("test-work", "STEPS", "works in steps", [&](const std::vector<std::string>& a, std::string&) {
        for (int i = 1; i <= std::stoi(a[0]); ++i) {
            FForm->SetCaption("step " + std::to_string(i));
            win::ProcessMessages();
        }
        FForm->SetCaption("done");
        return true;
    });
    // Notes the caption at the moment the line runs, which tells a line inside the stop ("step 2")
    // from one after the operation ("done"). It handles messages while the caption still meets the
    // stop, so a stop firing again there would show up as an extra mark.
    RegisterPresenterCommand("test-mark", "", "notes the caption", [&](const std::vector<std::string>&, std::string&) {
        marks.push_back(FForm->Caption());
        win::ProcessMessages();
        return true;
    });
    // In the first case test-work reaches "step 2", the mark and the check run there, resume lets
    // steps 3 and 4 follow, and the last mark finds "done". Error has to occur somewhere in the
    // text, not match all of it.
    struct Case {
        const char* Script;
        int Exit;
        std::vector<std::string> Marks;
        const char* Error;
    } cases[] = {
        {"stop-at ListForm Caption \"step 2\"\ntest-work 4\ntest-mark\ncheck ListForm Caption \"step 2\"\nresume\n"
         "test-mark\n",
         0, {"step 2", "done"}, ""},
        // Armed again after a stop: the second stop comes at its own moment.
        {"stop-at ListForm Caption \"step 1\"\ntest-work 3\ntest-mark\nresume\nstop-at ListForm Caption \"step 3\"\n"
         "test-work 3\ntest-mark\nresume\n",
         0, {"step 1", "step 3"}, ""},
        // Never met: the lines meant for the stop run after the operation and resume fails.
        {"stop-at ListForm Caption \"step 9\"\ntest-work 2\ntest-mark\nresume\n", 2, {"done"},
         "test:4: resume outside a stop: the stop-at was never met"},
        // The script ends inside the stop: a failure, and the operation still runs to its end.
        {"stop-at ListForm Caption \"step 1\"\ntest-work 2\ntest-mark\n", 2, {"step 1"},
         "the script ended while the stop at ListForm Caption \"step 1\" was open"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        // The marks and the errors are shared by all cases, so each starts with both emptied.
        marks.clear();
        FErrors.clear();
        EXPECT_EQ(c.Exit, Run(c.Script)) << FErrors;
        EXPECT_EQ(c.Marks, marks);
        EXPECT_NE(std::string::npos, FErrors.find(c.Error)) << FErrors;
        EXPECT_EQ("done", FForm->Caption());
    }
    // Nothing is left armed after a run.
    marks.clear();
    EXPECT_EQ(0, Run("test-work 2\ntest-mark\n")) << FErrors;
    EXPECT_EQ(std::vector<std::string>{"done"}, marks);
    // Both handlers refer to this test's locals and must not stay registered after it.
    UnregisterPresenterCommand("test-work");
    UnregisterPresenterCommand("test-mark");
}

// A line knows what it runs inside of (the host refuses to unload the module there): the stop's
// lines name the stop, the script's own lines nothing.
TEST_F(PresenterTest, TheDriverNamesWhatTheRunningLineIsInside) {
    std::vector<std::string> seen;
    RegisterPresenterCommand("test-work", "STEPS", "works in steps", [&](const std::vector<std::string>& a, std::string&) {
        for (int i = 1; i <= std::stoi(a[0]); ++i) {
            FForm->SetCaption("step " + std::to_string(i));
            win::ProcessMessages();
        }
        return true;
    });
    RegisterPresenterCommand("test-inside", "", "notes what the line is inside of",
                             [&](const std::vector<std::string>&, std::string&) {
                                 // The driver is asked while the line is running, as the answer
                                 // depends on where the line runs.
                                 seen.push_back(ScriptDriver().Driving());
                                 return true;
                             });
    // The same command runs before the stop, inside it and after the operation, so the three
    // answers show that the name appears with the stop and goes away with it.
    EXPECT_EQ(0, Run("test-inside\nstop-at ListForm Caption \"step 1\"\ntest-work 2\ntest-inside\nresume\ntest-inside\n"))
        << FErrors;
    EXPECT_EQ((std::vector<std::string>{"", "the stop at ListForm Caption \"step 1\"", ""}), seen);
    UnregisterPresenterCommand("test-work");
    UnregisterPresenterCommand("test-inside");
}

TEST_F(PresenterTest, TheUsageTextSaysHowManyArgumentsACommandTakes) {
    // Each word of the usage counts as one argument, brackets make words optional and "..." lifts
    // the upper limit. "[CONTROL] TEXT" thus takes 1 or 2, "A [B [C]]" 1 to 3, and in "menu PATH"
    // the fixed word menu counts too.
    struct Case {
        const char* Usage;
        int Arguments;
        bool Accepted;
    } cases[] = {
        {"", 0, true},
        {"", 1, false},
        {"CONTROL [X Y]", 1, true},
        {"CONTROL [X Y]", 3, true},
        {"CONTROL [X Y]", 0, false},
        {"CONTROL [X Y]", 4, false},
        {"KEY...", 0, false},
        {"KEY...", 30, true},
        {"[CONTROL] TEXT", 1, true},
        {"[CONTROL] TEXT", 3, false},
        {"CONTROL ITEM | menu PATH", 2, true},
        {"CONTROL ITEM | menu PATH", 1, false},
        {"A | B C D", 1, true},  // the alternatives' least and most
        {"A | B C D", 3, true},
        {"A [B [C]]", 3, true},
        {"A [B [C]]", 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Usage) + " with " + std::to_string(c.Arguments));
        // The name is registered again in each round without being removed in between; the new
        // usage has to replace the old one for the next case to hold.
        RegisterPresenterCommand("test-count", c.Usage, "counts",
                                 [](const std::vector<std::string>&, std::string&) { return true; });
        std::string line = "test-count";
        for (int i = 0; i < c.Arguments; ++i)
            line += " w";
        EXPECT_EQ(c.Accepted ? 0 : 2, Run(line + "\n")) << FErrors;
    }
    UnregisterPresenterCommand("test-count");
    EXPECT_THROW(RegisterPresenterCommand("", "", "nameless",
                                          [](const std::vector<std::string>&, std::string&) { return true; }),
                 std::invalid_argument);
    EXPECT_THROW(RegisterPresenterCommand("test-none", "", "no handler", nullptr), std::invalid_argument);
}

TEST_F(PresenterTest, AHeldShiftReachesAClickOnTheListAsItsKeyState) {
    // Rows are 16 pixels high, so y 88 is in the middle of row 5 (80 to 95) and y 8 in the middle
    // of row 0.
    EXPECT_EQ(0, Run("keydown Shift\nclick List 10 88\nkeyup Shift\nclick List 10 8\n")) << FErrors;
    // Two clicks make two presses and two releases; moves are left out because their number is not
    // part of the test.
    ASSERT_EQ(4u, std::count_if(FList->Events.begin(), FList->Events.end(),
                                [](auto& e) { return e.Message != WM_MOUSEMOVE; }));
    const auto& shifted =
        *std::find_if(FList->Events.begin(), FList->Events.end(), [](auto& e) { return e.Message == WM_LBUTTONDOWN; });
    EXPECT_EQ(5, shifted.Y / TRowList::RowHeight);  // row 5
    EXPECT_EQ(WPARAM(MK_SHIFT | MK_LBUTTON), shifted.Keys);
    // The last two events are the second click's press and release, so the press is the one before
    // the last.
    EXPECT_EQ(WPARAM(MK_LBUTTON), FList->Events[FList->Events.size() - 2].Keys);  // the second press, Shift let go
    // The high bit of the key state is set while the key is down.
    EXPECT_EQ(0, GetKeyState(VK_SHIFT) & 0x8000);
}

TEST_F(PresenterTest, TheWheelScrollsTheListByTheSystemsLinesPerNotch) {
    UINT lines = 0;
    SystemParametersInfoW(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    // The row numbers below rest on 3 lines per notch: three notches down lead from 0 to 9, one up
    // leads back to 6.
    ASSERT_EQ(3u, lines);
    EXPECT_EQ(0, Run("focus List\nwheel List -3\n")) << FErrors;
    EXPECT_EQ(9, FList->TopRow);
    EXPECT_EQ(0, Run("wheel List 1\n")) << FErrors;
    EXPECT_EQ(6, FList->TopRow);
}

TEST_F(PresenterTest, APressIsHeldAcrossTheClockUntilItsRelease) {
    EXPECT_EQ(0, Run("press List 5 5\nadvance 1000\nmove List 50 60\nrelease List\n")) << FErrors;
    EXPECT_EQ((std::vector<UINT>{WM_MOUSEMOVE, WM_LBUTTONDOWN, WM_MOUSEMOVE, WM_LBUTTONUP}), Messages());
    // The press was at x 5, so x 50 picks out the move made while the button was held.
    const auto moved = std::find_if(FList->Events.begin(), FList->Events.end(), [](auto& e) { return e.X == 50; });
    ASSERT_NE(FList->Events.end(), moved);
    EXPECT_EQ(WM_MOUSEMOVE, moved->Message);
    EXPECT_EQ(WPARAM(MK_LBUTTON), moved->Keys);
    EXPECT_EQ(60, moved->Y);
    // Without X Y the button goes up where it went down.
    EXPECT_EQ(5, FList->Events.back().X);
    EXPECT_EQ(0, GetKeyState(VK_LBUTTON) & 0x8000);
}

TEST_F(PresenterTest, ADragPressesMovesInStepsAndReleases) {
    EXPECT_EQ(0, Run("drag List 10 10 50 90 4\n")) << FErrors;
    std::vector<POINT> moves;
    // Only moves with the button down count, which leaves out one that merely brings the pointer
    // to the start. The way of 40 by 80 pixels in 4 steps gives 10 by 20 each: (20, 30), (30, 50),
    // (40, 70), (50, 90).
    for (const auto& e : FList->Events)
        if (e.Message == WM_MOUSEMOVE && (e.Keys & MK_LBUTTON)) moves.push_back(POINT{e.X, e.Y});
    ASSERT_EQ(4u, moves.size());
    EXPECT_EQ(20, moves[0].x);
    EXPECT_EQ(30, moves[0].y);
    EXPECT_EQ(50, moves[3].x);
    EXPECT_EQ(90, moves[3].y);
    EXPECT_EQ(WM_LBUTTONUP, FList->Events.back().Message);
    EXPECT_EQ(90, FList->Events.back().Y);
}

TEST_F(PresenterTest, PixelComparesTheComposedScreenAndNamesTheColourFound) {
    const COLORREF row2 = TRowList::RowColour(2);
    char hex[16];
    // A COLORREF holds blue, green and red from high to low, so RGB(20, 100, 200) is written
    // $00C86414. Point 5 40 lies in row 2, which covers y 32 to 47.
    std::snprintf(hex, sizeof hex, "$00%06X", unsigned(row2));
    EXPECT_EQ(0, Run(std::string("pixel List 5 40 ") + hex + "\n")) << FErrors;
    EXPECT_EQ(2, Run("pixel List 5 40 clHighlight\n"));
    EXPECT_EQ("test:1: List at 5 40 is " + ColorToString(TColor(row2)) + ", not clHighlight", FErrors);
    // A system colour is resolved as it is drawn.
    EXPECT_EQ(0, Run("pixel ListForm 250 200 clBtnFace\n")) << FErrors;
}

// The bar of the 160-pixel list: arrows of 16 pixels at 0 and 144, a track of 128 with a thumb of
// 32 for 10 of 40 rows, so 96 pixels for the 30 positions; x 190 lies on it.
class ScrollBarScriptTest : public PresenterTest {
protected:
    // The new list takes over the rectangle of the first one, which is hidden so that the two do
    // not overlap. Giving it the focus creates the caret.
    ScrollBarScriptTest() {
        FScrolled = new TScrolledList(FForm);
        FScrolled->SetName("Scrolled");
        FScrolled->SetParent(FForm);
        FScrolled->SetBounds(10, 10, 200, 160);
        FList->SetVisible(false);
        FScrolled->SetFocus();
        Pump();
    }
    TScrolledList* FScrolled;
};

TEST_F(ScrollBarScriptTest, AThumbPressedMovedAndReleasedByTheScriptFollowsThePointerWhileTheCaretBlinks) {
    ASSERT_EQ(GetSystemMetrics(SM_CYVSCROLL), 16);
    const uint64_t before = win::TickCountMs();
    // At position 0 the thumb covers y 16 to 48, so the press at 30 takes hold of it. The move by
    // 10 pixels is 10 / 3.2 = 3.1 positions, which gives 3.
    EXPECT_EQ(0, Run("press Scrolled 190 30\nmove Scrolled 190 40\nadvance 600\nrelease Scrolled 190 40\n")) << FErrors;
    EXPECT_EQ(3, GetScrollPos(FScrolled->Handle(), SB_VERT));  // 10 pixels of 3.2 a position
    EXPECT_EQ(3, FScrolled->TopRow);
    EXPECT_EQ(1, FScrolled->Codes[SB_THUMBPOSITION]);
    EXPECT_EQ(1, FScrolled->Codes[SB_ENDSCROLL]);
    EXPECT_LE(1, FScrolled->Codes[SB_THUMBTRACK]);
    // Only the script's advance moved the clock.
    EXPECT_EQ(before + 600, win::TickCountMs());
    EXPECT_EQ(nullptr, GetCapture());
}

TEST_F(ScrollBarScriptTest, AHeldArrowRepeatsAfterTheFirstDelayAtTheRepeatRate) {
    EXPECT_EQ(0, Run("press Scrolled 190 150\nadvance 1000\nrelease Scrolled\n")) << FErrors;
    // The press scrolls once by itself. The first repeat comes when the delay is over, then one
    // for each full rate interval in the rest of the second; a delay of 400 and a rate of 50, for
    // example, would make 1 + 600 / 50 = 13 repeats.
    const int repeats = 1 + int(1000 - win::ScrollRepeatDelay) / int(win::ScrollRepeatRate);
    EXPECT_EQ(1 + repeats, FScrolled->Codes[SB_LINEDOWN]);
    // Each code moves one row, so the two counts agree as long as the end of the range, 30, is not
    // reached.
    EXPECT_EQ(1 + repeats, FScrolled->TopRow);
    // Nothing repeats once the button is up.
    EXPECT_EQ(0, Run("advance 1000\n")) << FErrors;
    EXPECT_EQ(1 + repeats, FScrolled->Codes[SB_LINEDOWN]);
}

TEST_F(ScrollBarScriptTest, AHeldArrowDrawsPressedAndRepeatsOnlyWhileThePointerIsOnIt) {
    // A pressed arrow lies flat: its top-left corner is the shadow, not the light of a raised one.
    EXPECT_EQ(0, Run("pixel Scrolled 184 144 cl3DLight\n"
                     "press Scrolled 190 150\npixel Scrolled 184 144 clBtnShadow\n"
                     "move Scrolled 190 100\npixel Scrolled 184 144 cl3DLight\nadvance 1000\n"
                     "move Scrolled 190 150\npixel Scrolled 184 144 clBtnShadow\nrelease Scrolled\n"
                     "pixel Scrolled 184 144 cl3DLight\n"))
        << FErrors;
    // Away from the arrow it did not repeat; back on it, the next tick of the rate would.
    EXPECT_EQ(1, FScrolled->Codes[SB_LINEDOWN]);
}

TEST_F(ScrollBarScriptTest, AHeldPageAreaStopsWhenTheThumbReachesTheStillPointer) {
    // The thumb's top is at 16 + position * 3.2, and y 90 starts out below the thumb, in the page
    // area.
    EXPECT_EQ(0, Run("press Scrolled 190 90\nadvance 2000\nrelease Scrolled\n")) << FErrors;
    // 10 puts the thumb at 48..80, 20 at 80..112, under the pointer: no further page.
    EXPECT_EQ(2, FScrolled->Codes[SB_PAGEDOWN]);
    EXPECT_EQ(20, GetScrollPos(FScrolled->Handle(), SB_VERT));
}

TEST_F(ScrollBarScriptTest, AScriptThatEndsWhileTheThumbIsHeldLetsItGo) {
    EXPECT_EQ(0, Run("press Scrolled 190 30\n")) << FErrors;
    // With no release in the script, the lost capture and the single SB_ENDSCROLL show that the
    // end of the run finished the thumb's tracking.
    EXPECT_EQ(nullptr, GetCapture());
    EXPECT_EQ(1, FScrolled->Codes[SB_ENDSCROLL]);
}

TEST_F(PresenterTest, PixelFindsTheInkOfCharactersTheLabelsFaceLacks) {
    auto* label = new TLabel(FForm);
    label->SetName("Label_Han");
    label->SetParent(FForm);
    label->SetBounds(220, 10, 60, 24);
    label->Font().SetName("MS Sans Serif");
    label->Font().SetHeight(-16);
    label->SetCaption("漢字");
    FList->SetVisible(false);
    Pump();
    // The first inked pixel inside the label's text: the fallback face drew the characters.
    const COLORREF ink = ColorToRGB(clWindowText);
    // A negative x means nothing found yet; both loops test it, so the search ends at the first
    // match, going row by row from the top.
    POINT found{-1, -1};
    for (int y = 0; y < label->Height() && found.x < 0; ++y)
        for (int x = 0; x < label->Width() && found.x < 0; ++x) {
            const POINT at = label->ClientToScreen(POINT{x, y});
            // The comparison is exact, so pixels blended at the edge of a stroke do not count as
            // ink.
            if (ScreenPixel(at.x, at.y) == ink) found = POINT{x, y};
        }
    // Stops the test here, as -1 would otherwise go into the script as a coordinate.
    ASSERT_GE(found.x, 0) << "no ink in the label";
    EXPECT_EQ(0, Run("pixel Label_Han " + std::to_string(found.x) + " " + std::to_string(found.y) + " clWindowText\n"))
        << FErrors;
}

TEST_F(PresenterTest, ItemsPrintsTheRegisteredListersItems) {
    EXPECT_EQ(0, Run("items List\n")) << FErrors;
    EXPECT_EQ("0 Row 0\n1 Row 1\n2 Row 2\n", FPrinted);
}

TEST_F(PresenterTest, KeysAndTheButtonStillHeldAreLetGoWhenTheScriptEnds) {
    EXPECT_EQ(0, Run("keydown Ctrl\npress List\n")) << FErrors;
    EXPECT_EQ(0, GetKeyState(VK_CONTROL) & 0x8000);
    EXPECT_EQ(0, GetKeyState(VK_LBUTTON) & 0x8000);
    EXPECT_EQ(WM_LBUTTONUP, FList->Events.back().Message);
    // The release still carries Ctrl, so the button has to be let go before the keys when the
    // script ends.
    EXPECT_EQ(WPARAM(MK_CONTROL), FList->Events.back().Keys);
}

TEST_F(PresenterTest, BadWordsAreScriptErrorsNamingTheWordAndTheLine) {
    // Coordinates run from 0 to size - 1, so x 200 is the first one outside a list 200 wide.
    struct Case {
        const char* Script;
        const char* Error;
    } cases[] = {
        {"click Nowhere\n", "test:1: no control Nowhere"},
        {"pump\nkeydown Hyper\n", "test:2: unknown key: Hyper"},
        {"keydown Shift+A\n", "test:1: one key at a time, not Shift+A (hold the modifier with its own keydown)"},
        {"keydown Shift\nkeydown Shift\n", "test:2: Shift is held already"},
        {"keyup Shift\n", "test:1: keyup of Shift, which is not held"},
        {"pixel List 5 5 clNoSuch\n", "test:1: not a colour: clNoSuch"},
        {"pixel List 5 5 $12G\n", "test:1: not a colour: $12G"},
        {"click List 200 5\n", "test:1: 200 5 lies outside List (200 x 160)"},
        {"click List 5 -1\n", "test:1: 5 -1 lies outside List (200 x 160)"},
        {"press List x 5\n", "test:1: not a number: x"},
        {"release List\n", "test:1: release without press"},
        {"press List\npress List\n", "test:2: press while the button is held (release it first)"},
        {"drag List 5 5 5 5\n", "test:1: a drag of zero length"},
        {"drag List 5 5 6 6 0\n", "test:1: a drag takes 1 to 1000 steps, not 0"},
        {"wheel List 0\n", "test:1: a wheel turns -100 to 100 notches, not 0: 0"},
        {"items ListForm\n", "test:1: ListForm (TForm) lists no items"},
        {"items Nowhere\n", "test:1: no control Nowhere"},
    };
    // The cases share one form and keyboard. "keyup Shift" fails as expected only because the run
    // before it, which left Shift down, let the key go when it ended.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Script);
        EXPECT_EQ(2, Run(c.Script));
        EXPECT_EQ(c.Error, FErrors);
    }
    EXPECT_EQ("", FPrinted);
}

// A window that holds the capture with no press of the script's (a person's real pointer held on
// it) keeps the mouse: a line aimed at a control fails naming it, and runs once the capture goes.
TEST_F(PresenterTest, AWindowHoldingTheCaptureKeepsTheLinesAimedAtControls) {
    // Even lines aimed at List, the window that holds the capture, are refused.
    const struct {
        const char* Line;
        const char* Error;
    } cases[] = {
        {"click ListForm 250 200\n", "test:1: ListForm is out of reach: List holds the mouse"},
        {"rclick ListForm 250 200\n", "test:1: ListForm is out of reach: List holds the mouse"},
        {"wheel List 1\n", "test:1: List is out of reach: List holds the mouse"},
        {"focus List\n", "test:1: List is out of reach: List holds the mouse"},
        {"set List Visible True\n", "test:1: List is out of reach: List holds the mouse"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Line);
        // The capture is taken directly and not by a script's press, and it is taken anew for each
        // case because the round before released it.
        SetCapture(FList->Handle());
        EXPECT_EQ(2, Run(c.Line));
        EXPECT_EQ(c.Error, FErrors);
        ReleaseCapture();
        FErrors.clear();
        EXPECT_EQ(0, Run(c.Line)) << FErrors;
    }
}

// A form's own points may lie on its frame: its caption is at negative client coordinates.
TEST_F(PresenterTest, AFormsPointsReachItsFrameButNotBeyondIt) {
    RECT window;
    GetWindowRect(FForm->Handle(), &window);
    const POINT origin = FForm->ClientToScreen(POINT{0, 0});
    // The client origin lies below the window's top edge, so the difference is negative; adding 5
    // gives a point five pixels inside the frame. With the top at 20 and the origin at 46, for
    // example, it would be -26 + 5 = -21.
    const int captionY = (window.top - origin.y) + 5;
    ASSERT_LT(captionY, 0);
    int moves = 0;
    auto old = FForm->WindowProc;
    // The hook counts and passes each message on to the old procedure. It refers to locals of this
    // test, so the old procedure is put back right after the run.
    FForm->WindowProc = [&](TMessage& m) {
        // WM_NCMOUSEMOVE carries screen coordinates, unlike the client messages, so it is compared
        // with the window's top on the screen.
        if (m.Msg == WM_NCMOUSEMOVE && int16_t(HIWORD(m.LParam)) == window.top + 5) ++moves;
        old(m);
    };
    EXPECT_EQ(0, Run("move ListForm 40 " + std::to_string(captionY) + "\n")) << FErrors;
    FForm->WindowProc = old;
    EXPECT_GT(moves, 0);
    // One pixel above the window's top edge is the nearest point that no longer belongs to the
    // form.
    const std::string above = "40 " + std::to_string(window.top - origin.y - 1);
    EXPECT_EQ(2, Run("move ListForm " + above + "\n"));
    EXPECT_EQ("test:1: " + above + " lies outside ListForm (" + std::to_string(FForm->Width()) + " x " +
                  std::to_string(FForm->Height()) + ")",
              FErrors);
}

}  // namespace
