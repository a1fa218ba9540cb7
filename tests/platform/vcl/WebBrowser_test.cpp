/*
 * Drives a real TWebBrowser on a borderless form and judges it by the host calls it makes, the
 * pixels it leaves on the composed screen, and its scroll position, page kind and history.
 * TRecordingBrowser is both browser and host, so each callback lands in its own list, which the
 * tests compare as an ordered sequence. WebBrowserTest supplies the form, and WebPageTest adds a
 * browser filling it and a temporary folder for page files. Input and navigation take effect on
 * screen only after Pump, so pixel checks come after one.
 */
#include "platform/vcl/WebBrowser.h"

#include "platform/com/HResult.h"
#include "platform/vcl/StdCtrls.h"
#include "platform/vcl/WebPage.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/TempFolder.h"

#include <cairo-pdf.h>

#include <functional>

namespace {

using namespace velmora;
using namespace velmora::vcl::test;

// A host that records what the browser asks and answers as it is told.
class TRecordingBrowser : public TWebBrowser, public IDocHostUIHandler {
public:
    using TWebBrowser::TWebBrowser;
    // The callbacks append their names here in call order. Tests clear it between phases, so each
    // expected list covers just the actions since the last clear.
    std::vector<std::string> Asked;
    // S_FALSE leaves the menu to the browser, which then shows its own; S_OK says the host has
    // dealt with it.
    HRESULT ContextMenuAnswer = S_FALSE;
    HRESULT AcceleratorAnswer = S_FALSE;
    // While null, TranslateUrl answers E_FAIL and the address stays as given. Otherwise the
    // browser is sent to this address instead.
    const char16_t* Translation = nullptr;

    // The object hands itself out as the host, so no second object has to be kept alive beside the
    // control.
    IDocHostUIHandler* HostUIHandler() override { return this; }
    HRESULT QueryInterface(const GUID&, void**) override { return E_NOINTERFACE; }
    // References are not counted. The control's lifetime belongs to the form given as its owner,
    // so Release must not delete it.
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IUnknown*) override { return Note("ShowContextMenu", ContextMenuAnswer); }
    HRESULT GetHostInfo(DOCHOSTUIINFO* info) override {
        // The browser has to fill in the structure's size before it asks; the host only writes the
        // flags.
        EXPECT_EQ(20u, info->cbSize);
        info->dwFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
        return Note("GetHostInfo", S_OK);
    }
    HRESULT ShowUI(DWORD, IUnknown*, IUnknown*, IUnknown*, IUnknown*) override { return Note("ShowUI", S_OK); }
    HRESULT HideUI() override { return Note("HideUI", S_OK); }
    HRESULT UpdateUI() override { return Note("UpdateUI", S_OK); }
    HRESULT EnableModeless(BOOL) override { return Note("EnableModeless", S_OK); }
    HRESULT OnDocWindowActivate(BOOL) override { return Note("OnDocWindowActivate", S_OK); }
    HRESULT OnFrameWindowActivate(BOOL) override { return Note("OnFrameWindowActivate", S_OK); }
    HRESULT ResizeBorder(const RECT*, IUnknown*, BOOL) override { return Note("ResizeBorder", S_FALSE); }
    HRESULT TranslateAccelerator(MSG*, const GUID*, DWORD) override { return Note("TranslateAccelerator", AcceleratorAnswer); }
    HRESULT GetOptionKeyPath(char16_t**, DWORD) override { return Note("GetOptionKeyPath", E_FAIL); }
    HRESULT GetDropTarget(IUnknown*, IUnknown** out) override {
        *out = nullptr;
        return Note("GetDropTarget", E_FAIL);
    }
    HRESULT GetExternal(IUnknown** out) override {
        *out = nullptr;
        return Note("GetExternal", E_FAIL);
    }
    HRESULT TranslateUrl(DWORD, const char16_t*, char16_t** out) override {
        *out = nullptr;
        if (!Translation) return Note("TranslateUrl", E_FAIL);
        // The answer is a fresh array with room for the terminating zero, which the copy of size()
        // + 1 characters includes. It is handed over through the out pointer and is not deleted
        // here.
        const std::u16string t = Translation;
        *out = new char16_t[t.size() + 1];
        std::copy(t.c_str(), t.c_str() + t.size() + 1, *out);
        return Note("TranslateUrl", S_OK);
    }
    HRESULT FilterDataObject(IUnknown*, IUnknown** out) override {
        *out = nullptr;
        return Note("FilterDataObject", S_FALSE);
    }

private:
    // Records the call and passes the answer through, so a callback can log and return in one
    // expression.
    HRESULT Note(const char* what, HRESULT answer) {
        Asked.push_back(what);
        return answer;
    }
};

// The form sits at the screen's origin without a border, so a control's position on the form is
// also its position on the screen. The pixel checks depend on this.
class WebBrowserTest : public VclTest {
protected:
    WebBrowserTest() {
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 320, 200);
    }
    // Runs before the base destructor frees the application and screen, so the form and the
    // controls it owns go while both still exist.
    ~WebBrowserTest() override { FForm->Free(); }
    TForm* FForm;
};

TEST_F(WebBrowserTest, ItKeepsWhatItWasAskedToShowAndRefusesAnEmptyAddress) {
    auto* browser = new TWebBrowser(FForm);
    browser->SetParent(FForm);
    EXPECT_EQ(u"about:blank", browser->LocationURL());
    EXPECT_TRUE(browser->Navigate(u"https://example.org/page"));
    // A refused address leaves no trace: the history checked below goes straight from the first
    // page to the HTML text.
    EXPECT_FALSE(browser->Navigate(u""));
    browser->LoadFromHtml(u"<p>Hello</p>");
    // HTML given as text has no address of its own, so the location falls back to about:blank
    // although the history keeps the text.
    EXPECT_EQ(u"about:blank", browser->LocationURL());
    EXPECT_TRUE(browser->Navigate(u"file:///tmp/preview.html"));
    using E = TWebBrowser::TEntry;
    using K = TWebBrowser::TEntryKind;
    EXPECT_EQ((std::vector<E>{E{K::Address, u"https://example.org/page"}, E{K::Html, u"<p>Hello</p>"},
                              E{K::Address, u"file:///tmp/preview.html"}}),
              browser->History());
    EXPECT_EQ(u"file:///tmp/preview.html", browser->LocationURL());
}

TEST_F(WebBrowserTest, ItDrawsTheAddressWithAFrameUnlessTheHostAsksForNone) {
    auto* plain = new TWebBrowser(FForm);
    plain->SetParent(FForm);
    plain->SetBounds(0, 0, 150, 60);
    auto* hosted = new TRecordingBrowser(FForm);
    hosted->SetParent(FForm);
    hosted->SetBounds(160, 0, 150, 60);
    plain->Navigate(u"https://example.org");
    FForm->Show();
    Pump();
    EXPECT_NE(ColorToRGB(clWindow), ScreenPixel(0, 0));      // the sunken edge
    EXPECT_EQ(ColorToRGB(clWindow), ScreenPixel(160, 0));    // no border asked
    bool text = false;
    // One pixel of exactly the text colour is enough. The search starts at 2 to stay inside the
    // sunken edge, whose dark lines could otherwise be taken for text.
    for (int x = 2; x < 100 && !text; ++x)
        for (int y = 2; y < 20 && !text; ++y) text = ScreenPixel(x, y) == ColorToRGB(clWindowText);
    EXPECT_TRUE(text);
    EXPECT_EQ(DWORD(DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO), hosted->HostFlags());
}

TEST_F(WebBrowserTest, ItAsksItsHostAsABrowserDoes) {
    auto* edit = new TEdit(FForm);
    edit->SetParent(FForm);
    // Puts the edit first in the tab order, so that it and not the browser has the focus when the
    // form shows. The focus part at the end needs the browser to gain it anew.
    edit->SetTabOrder(0);
    auto* browser = new TRecordingBrowser(FForm);
    browser->SetParent(FForm);
    browser->SetTop(40);
    FForm->Show();
    Pump();
    // When its window is made: the host information, the drop target, the external object.
    std::vector<std::string> made;
    // Other calls may be made while the form shows, so only these three are picked out, and their
    // relative order is what counts.
    for (const std::string& a : browser->Asked)
        if (a == "GetHostInfo" || a == "GetDropTarget" || a == "GetExternal") made.push_back(a);
    EXPECT_EQ((std::vector<std::string>{"GetHostInfo", "GetDropTarget", "GetExternal"}), made);
    browser->Asked.clear();
    browser->Navigate(u"https://example.org/a");
    browser->Translation = u"https://example.org/b";
    // The same address as before, now with a translation set. The host is asked both times, but
    // only this time is the address replaced.
    browser->Navigate(u"https://example.org/a");
    EXPECT_EQ(u"https://example.org/b", browser->LocationURL());
    browser->Perform(WM_CONTEXTMENU, 0, 0);
    browser->ContextMenuAnswer = S_OK;
    browser->Perform(WM_CONTEXTMENU, 0, 0);
    EXPECT_EQ((std::vector<std::string>{"TranslateUrl", "TranslateUrl", "ShowContextMenu", "ShowContextMenu"}),
              browser->Asked);
    // The browser shows its own menu only when the host leaves it to it.
    EXPECT_EQ(1, std::count(browser->OwnActions().begin(), browser->OwnActions().end(), "context menu"));
    browser->Asked.clear();
    browser->SetFocus();
    Pump();
    edit->SetFocus();
    Pump();
    // Gaining the focus gives the first two calls, and losing it to the edit gives the last two,
    // in mirrored order.
    EXPECT_EQ((std::vector<std::string>{"ShowUI", "OnDocWindowActivate", "OnDocWindowActivate", "HideUI"}),
              browser->Asked);
}

// ---- Pages ----

using velmora::web::TWebPageKind;

// Cairo hands the document over in pieces, so each is appended to the string behind the closure
// pointer.
cairo_status_t AppendPdfBytes(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Pages of 200 x 100 points, black all over but for a white band in the middle of every odd page.
std::string Pdf(int pages) {
    // Must outlive the surface, which holds its address and writes to it until it is finished.
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendPdfBytes, &bytes, 200, 100);
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < pages; ++i) {
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        // The index counts from 0, so the band falls on the second, fourth and later even-numbered
        // pages. Pdf(3) has it on page 2 alone, from 40 to 60 of the 100 points of height.
        if (i % 2) {
            cairo_set_source_rgb(cr, 1, 1, 1);
            cairo_rectangle(cr, 0, 40, 200, 20);
            cairo_fill(cr);
        }
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    // Finishing writes out the rest of the document, so it must come before the bytes are
    // returned.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

class WebPageTest : public WebBrowserTest {
protected:
    WebPageTest() {
        FBrowser = new TWebBrowser(FForm);
        FBrowser->SetParent(FForm);
        FBrowser->SetBounds(0, 0, 320, 200);
        FForm->Show();
        Pump();
    }
    // Returns the plain path, not a file URL. It is widened character by character, which holds
    // for ASCII paths only.
    std::u16string Write(const std::string& name, const std::string& bytes) {
        const std::string path = FFolder.File(name);
        velmora::test::TTempFolder::Write(path, bytes);
        return std::u16string(path.begin(), path.end());
    }
    // Pixels that are not the page's white, counted over a rectangle of the screen. The browser
    // without a host draws a sunken edge of 2 around the page.
    int Inked(int left, int top, int right, int bottom) {
        // Finishes waiting paints first, so callers can count straight after navigating or
        // scrolling.
        Pump();
        const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += screen.ColorAt(x, y) != RGB(255, 255, 255);
        return n;
    }
    bool HasScrollBar() { return GetWindowLongW(FBrowser->Handle(), GWL_STYLE) & WS_VSCROLL; }

    velmora::test::TTempFolder FFolder;
    TWebBrowser* FBrowser;
};

TEST_F(WebPageTest, ShowsLocalPagesByTheirKindAndNothingElse) {
    const std::string html = "<h1>Heading</h1><p>Some text.</p>";
    // A folder with a page's extension: the name alone must not make it a page.
    std::filesystem::create_directory(FFolder.File("folder.html"));
    Write("my page.html", html);
    const std::string spacedUrl = "file://" + FFolder.File("my%20page.html");
    const std::string folderUrl = "file://" + FFolder.File("folder.html");
    const struct {
        std::u16string Address;
        TWebPageKind Kind;
    } cases[] = {
        {Write("page.html", html), TWebPageKind::Html},
        {Write("PAGE.HTM", html), TWebPageKind::Html},
        {std::u16string(spacedUrl.begin(), spacedUrl.end()), TWebPageKind::Html},
        {Write("doc.Pdf", Pdf(1)), TWebPageKind::Pdf},
        {Write("broken.pdf", "%PDF-1.4\n garbage"), TWebPageKind::None},
        {Write("notes.txt", html), TWebPageKind::None},
        {Write("page.xhtml", html), TWebPageKind::None},
        {u"about:blank", TWebPageKind::None},
        {u"/no/such/file.html", TWebPageKind::None},
        {std::u16string(folderUrl.begin(), folderUrl.end()), TWebPageKind::None},
        {u"http://example.org/page.html", TWebPageKind::None},
        {u"file://elsewhere/share/page.html", TWebPageKind::None},
    };
    // One browser takes all the cases in turn, so a None after a shown page also proves that the
    // earlier page and its scroll bar are gone. Even the short pages here are expected to have the
    // bar.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Address.begin(), c.Address.end()));
        FBrowser->Navigate(c.Address);
        EXPECT_EQ(c.Kind, FBrowser->PageKind());
        EXPECT_EQ(c.Kind != TWebPageKind::None, HasScrollBar());
    }
}

TEST_F(WebPageTest, AnHtmlFileShowsItsTextAndAboutBlankShowsNothing) {
    FBrowser->Navigate(Write("page.html", "<script>x</script><h1>Heading</h1><p>Some text.</p>"));
    // The heading's first line (8 to about 45) holds ink; the page is white beyond the text.
    EXPECT_GT(Inked(8, 8, 200, 45), 100);
    EXPECT_EQ(0, Inked(2, 120, FBrowser->ClientWidth() - 2, 198));
    FBrowser->Navigate(u"about:blank");
    // The whole view inside the edge is counted, up to 318, because without a page there is no
    // scroll bar to leave out.
    EXPECT_EQ(0, Inked(2, 2, 318, 198));
    FBrowser->LoadFromHtml(u"<p>Given as text</p>");
    EXPECT_EQ(TWebPageKind::Html, FBrowser->PageKind());
    EXPECT_GT(Inked(8, 8, 200, 30), 50);
}

TEST_F(WebPageTest, AWordFarWiderThanTheViewShowsAsFarAsTheViewReaches) {
    // Neither run has a place to break, so each is one line of 200000 letters. The checks look at
    // the last 40 pixels before the right edge, once for each line.
    FBrowser->Navigate(Write("wide.html", "<p>" + std::string(200000, 'W') + "</p><pre>" + std::string(200000, 'M') + "</pre>"));
    const int right = FBrowser->ClientWidth() - 2;
    EXPECT_GT(Inked(right - 40, 8, right, 28), 40);
    EXPECT_GT(Inked(right - 40, 40, right, 60), 40);
}

TEST_F(WebPageTest, ALinkIsNotFollowed) {
    Write("other.html", "<p>Other</p>");
    const std::u16string page = Write("page.html", "<p><a href=\"other.html\">link link link link</a></p>");
    FBrowser->Navigate(page);
    // Makes sure there is link text around the point clicked below, (30, 16). Otherwise a click
    // that missed the link would pass the test too.
    ASSERT_GT(Inked(8, 8, 100, 28), 20);
    ClickAt(FBrowser->ClientToScreen(POINT{30, 16}));
    EXPECT_EQ(1u, FBrowser->History().size());
    EXPECT_EQ(page, FBrowser->LocationURL());
}

TEST_F(WebPageTest, AFileOverTheSizeSettingIsNotShown) {
    const std::string page = "<p>" + std::string(2000, 'x') + "</p>";
    const std::u16string path = Write("big.html", page);
    EXPECT_EQ(50 * 1024 * 1024, FBrowser->MaxFileSize());
    // The page is 2007 bytes: 2000 letters and 7 for the tags. A limit of 2006 refuses it and one
    // of 2007 shows it, so the limit itself is still allowed.
    FBrowser->SetMaxFileSize(int64_t(page.size()) - 1);
    FBrowser->Navigate(path);
    EXPECT_EQ(TWebPageKind::None, FBrowser->PageKind());
    EXPECT_EQ(0, Inked(2, 2, 318, 198));
    FBrowser->SetMaxFileSize(int64_t(page.size()));
    FBrowser->Navigate(path);
    EXPECT_EQ(TWebPageKind::Html, FBrowser->PageKind());
}

TEST_F(WebPageTest, ALongPageScrollsByBarWheelAndKeys) {
    std::string html = "<h1>Top</h1>";
    for (int i = 0; i < 100; ++i) html += "<p>Paragraph " + std::to_string(i) + "</p>";
    FBrowser->Navigate(Write("long.html", html));
    Pump();
    // The sunken edge takes 2 pixels above and 2 below, so a client height of 200 leaves a view of
    // 196. The furthest scroll position is the page height less that view.
    const int view = FBrowser->ClientHeight() - 4;
    const int bottom = FBrowser->PageHeight() - view;
    ASSERT_GT(bottom, 1000);
    // Each step starts where the one before it ended, so their order matters. With a view of 196,
    // a line moves 40 and a page 156, keeping 40 in sight: 0, 40, 196, 156, then the bottom. Moves
    // past either end stay at that end, and a wheel notch moves 48.
    const struct {
        const char* Name;
        std::function<void()> Act;
        int Top;
    } steps[] = {
        {"line down", [&] { FBrowser->Perform(WM_VSCROLL, SB_LINEDOWN, 0); }, 40},
        {"page down", [&] { FBrowser->Perform(WM_VSCROLL, SB_PAGEDOWN, 0); }, 40 + view - 40},
        {"line up", [&] { FBrowser->Perform(WM_VSCROLL, SB_LINEUP, 0); }, view - 40},
        {"bottom", [&] { FBrowser->Perform(WM_VSCROLL, SB_BOTTOM, 0); }, bottom},
        {"line down at the bottom", [&] { FBrowser->Perform(WM_VSCROLL, SB_LINEDOWN, 0); }, bottom},
        {"home key", [&] { Key(VK_HOME); }, 0},
        {"up key at the top", [&] { Key(VK_UP); }, 0},
        {"page-down key", [&] { Key(VK_NEXT); }, view - 40},
        {"end key", [&] { Key(VK_END); }, bottom},
        {"wheel up a notch", [&] {
             win::PostMouseWheel(WHEEL_DELTA, Centre(FBrowser));
             Pump();
         }, bottom - 48},
    };
    // The key steps reach the browser only while it has the focus.
    FBrowser->SetFocus();
    for (const auto& step : steps) {
        SCOPED_TRACE(step.Name);
        step.Act();
        EXPECT_EQ(step.Top, FBrowser->ScrollTop());
        EXPECT_EQ(step.Top, GetScrollPos(FBrowser->Handle(), SB_VERT));
    }
    // The picture moves with the page.
    const HBITMAP atEnd = win::ComposeScreen();
    const gdi::TPixelAccess end = gdi::BitmapPixels(atEnd);
    std::vector<COLORREF> endPixels;
    for (int y = 2; y < 198; ++y)
        for (int x = 2; x < 300; ++x) endPixels.push_back(end.ColorAt(x, y));
    FBrowser->SetScrollTop(0);
    Pump();
    const gdi::TPixelAccess top = gdi::BitmapPixels(win::ComposeScreen());
    int moved = 0;
    size_t k = 0;
    // Must walk the same rectangle in the same order as the loop above, since k pairs the pixels
    // by position alone.
    for (int y = 2; y < 198; ++y)
        for (int x = 2; x < 300; ++x) moved += top.ColorAt(x, y) != endPixels[k++];
    EXPECT_GT(moved, 500);
}

TEST_F(WebPageTest, PdfPagesStackFittedToTheWidthAndScroll) {
    FBrowser->Navigate(Write("three.pdf", Pdf(3)));
    ASSERT_EQ(TWebPageKind::Pdf, FBrowser->PageKind());
    Pump();
    // Pages of 2:1 fill the width between gaps of 8: the client less the edge and the gaps.
    const int gap = velmora::web::PdfPageGap;
    const int width = FBrowser->ClientWidth() - 4 - 2 * gap;
    // Half the width, rounded up: a width of 283 gives 142. With gaps of 8, three pages then make
    // 8 + 3 * 150 = 458.
    const int slot = (width + 1) / 2;
    EXPECT_EQ(gap + 3 * (slot + gap), FBrowser->PageHeight());
    // Page 1 is black all over; the gap below it is grey.
    const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
    EXPECT_EQ(RGB(0, 0, 0), screen.ColorAt(20, 2 + gap + slot / 2));
    EXPECT_EQ(RGB(128, 128, 128), screen.ColorAt(20, 2 + gap + slot + 2));
    EXPECT_EQ(RGB(128, 128, 128), screen.ColorAt(2 + gap / 2, 2 + gap + slot / 2));
    // Page 2 at the view's top shows its white band.
    FBrowser->SetScrollTop(gap + slot + gap);
    Pump();
    const gdi::TPixelAccess scrolled = gdi::BitmapPixels(win::ComposeScreen());
    EXPECT_EQ(RGB(255, 255, 255), scrolled.ColorAt(20, 2 + slot / 2));
    EXPECT_EQ(RGB(0, 0, 0), scrolled.ColorAt(20, 2 + slot / 8));
}

TEST_F(WebPageTest, AViewOfNoSizeDrawsNothingAndShowsThePageWhenItGrows) {
    const std::u16string pages[] = {Write("page.html", "<h1>Heading</h1><p>text</p>"), Write("doc.pdf", Pdf(2))};
    for (const std::u16string& page : pages) {
        SCOPED_TRACE(std::string(page.begin(), page.end()));
        // Navigating and scrolling to the bottom both happen while the view has no area, so the
        // layout has to cope with a width and height of zero.
        FBrowser->SetBounds(0, 0, 0, 0);
        FBrowser->Navigate(page);
        Pump();
        FBrowser->Perform(WM_VSCROLL, SB_BOTTOM, 0);
        // Only the form shows.
        Pump();
        const gdi::TPixelAccess screen = gdi::BitmapPixels(win::ComposeScreen());
        int other = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 320; ++x) other += screen.ColorAt(x, y) != ColorToRGB(FForm->Color());
        EXPECT_EQ(0, other);
        FBrowser->SetBounds(0, 0, 320, 200);
        // The scroll to the bottom above may have left a position behind, and the ink is looked
        // for at the top of the page.
        FBrowser->SetScrollTop(0);
        EXPECT_GT(Inked(10, 10, 200, 40), 100);
    }
}

TEST_F(WebPageTest, AHostThatAsksForNoScrollBarsGetsNone) {
    auto* hosted = new TRecordingBrowser(FForm);
    hosted->SetParent(FForm);
    hosted->SetBounds(0, 0, 200, 100);
    Pump();
    // Fifty paragraphs are far taller than the 100 pixels of the view, so the missing bar is due
    // to the host's flag and not to a page that fits.
    std::string html;
    for (int i = 0; i < 50; ++i) html += "<p>line</p>";
    hosted->Navigate(Write("long.html", html));
    Pump();
    EXPECT_EQ(TWebPageKind::Html, hosted->PageKind());
    EXPECT_FALSE(GetWindowLongW(hosted->Handle(), GWL_STYLE) & WS_VSCROLL);
    hosted->Perform(WM_VSCROLL, SB_PAGEDOWN, 0);
    EXPECT_GT(hosted->ScrollTop(), 0);  // the keys and wheel still move the page
}

}  // namespace
