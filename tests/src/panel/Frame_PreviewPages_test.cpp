// The document preview's browser page as people see it: an HTML datasheet and a PDF datasheet
// shown by TPreviewFrame.ShowFile, compared with reviewed pictures.
#include "src/panel/Frame_Preview.h"

#include "platform/gdi/Surface.h"
#include "platform/vcl/WebPage.h"
#include "rtl/xp/XPExtCtrls.h"
#include "rtl/xp/XPTabs.h"
#include "rtl/xp/XPUtils.h"
#include "tests/platform/vcl/VclTestSupport.h"
#include "tests/support/PictureCompare.h"
#include "tests/support/TempFolder.h"

#include <cairo-pdf.h>
#include <gtest/gtest.h>

namespace velmora {
namespace {

// If the script ran, the body would shrink to the word "replaced", and if the style applied, the
// text would turn red, so the compared picture shows how the page treats both. The test writes
// neither photo.jpg nor other.html, so the image and the inner frame have no file behind them.
const char* const Datasheet = R"(<html><head><title>RES0001</title>
<script>document.body.innerHTML = 'replaced';</script><style>body { color: red }</style></head>
<body><h1>RES0001</h1>
<p>Thick-film chip resistor, <b>0603</b>, <i>&plusmn;5&nbsp;%</i>, 0.1&nbsp;W.
See <a href="http://example.org/res">the maker&rsquo;s page</a>.</p>
<h3>Features</h3>
<ul><li>Operating range &minus;55 to +155&nbsp;&deg;C</li><li>Lead free &amp; RoHS</li></ul>
<table><tr><th>Value</th><th>Code</th><th>Packing</th></tr>
<tr><td>10 k&Omega;</td><td>103</td><td>5000 / reel</td></tr>
<tr><td>4.7 k&Omega;</td><td>472</td><td>5000 / reel</td></tr></table>
<img src="photo.jpg"><iframe src="other.html">frame</iframe><form><input value="typed"></form>
<hr><p>Rev. B &copy; 2026</p></body></html>)";

// Cairo hands over the PDF in pieces, so the bytes are appended rather than assigned. The closure
// has to be the std::string given to cairo_pdf_surface_create_for_stream; a status other than
// success would put the surface into an error state.
cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// Two A5 pages: a title, a resistor's outline with its leads and a table of values; a second page
// the view does not reach.
std::string DatasheetPdf() {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendTo, &bytes, 420, 595);
    cairo_t* cr = cairo_create(surface);
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 28);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 40, 70);
    cairo_show_text(cr, "RES0001");
    cairo_select_font_face(cr, "DejaVu Sans", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    cairo_set_font_size(cr, 14);
    cairo_move_to(cr, 40, 95);
    cairo_show_text(cr, "Thick-film chip resistor 0603");
    // The part: a body between two leads.
    cairo_set_line_width(cr, 3);
    cairo_move_to(cr, 60, 160);
    cairo_line_to(cr, 140, 160);
    cairo_move_to(cr, 280, 160);
    cairo_line_to(cr, 360, 160);
    // Stroking draws both leads and empties the path, so the rectangle that follows starts fresh.
    cairo_stroke(cr);
    cairo_set_source_rgb(cr, 0.2, 0.35, 0.7);
    // The body spans x 140 to 280, where the leads end, and y 135 to 185, which puts their line at
    // 160 through its middle.
    cairo_rectangle(cr, 140, 135, 140, 50);
    cairo_fill(cr);
    // The table of values.
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    const char* const rows[][2] = {{"Value", "Code"}, {"10 k", "103"}, {"4.7 k", "472"}};
    for (int r = 0; r < 3; ++r) {
        // Rows are 30 points high and the text baseline lies 20 below a row's top: row 2 runs from
        // 290 to 320 with its text at 310.
        cairo_rectangle(cr, 40, 230 + r * 30, 340, 30);
        cairo_stroke(cr);
        cairo_move_to(cr, 50, 250 + r * 30);
        cairo_show_text(cr, rows[r][0]);
        cairo_move_to(cr, 220, 250 + r * 30);
        cairo_show_text(cr, rows[r][1]);
    }
    // Ending a page keeps the font and colour, so the second page's text is drawn in the same 14
    // point face.
    cairo_show_page(cr);
    cairo_move_to(cr, 40, 70);
    cairo_show_text(cr, "Page 2");
    cairo_show_page(cr);
    cairo_destroy(cr);
    // Finishing sends the rest of the document through AppendTo, so bytes is a complete PDF from
    // here on and must not be returned earlier.
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

class PreviewPagesTest : public vcl::test::VclTest {
protected:
    PreviewPagesTest() {
        StartXPLibrary();
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        // Without a border the form covers exactly the 420 by 320 pixels at the screen's origin
        // that Picture() copies. A change of size or place has to be made there too, and in the
        // reviewed pictures.
        FForm->SetBounds(0, 0, 420, 320);
        FFrame = Create<TPreviewFrame>(FForm);
        FFrame->SetParent(FForm);
        FFrame->SetAlign(alClient);
        FForm->Show();
        Pump();
    }
    ~PreviewPagesTest() override {
        // The form is the frame's owner and parent, so this frees the frame as well, while the XP
        // library is still running.
        FForm->Free();
        FinishXPLibrary();
    }
    std::string Write(const std::string& name, const std::string& bytes) {
        const std::string file = FFolder.File(name);
        test::TTempFolder::Write(file, bytes);
        return file;
    }
    // The form's part of the screen.
    HBITMAP Picture() {
        Pump();
        HBITMAP screen = win::ComposeScreen();
        HBITMAP part = gdi::CreateSurfaceBitmap(420, 320);
        HDC dc = CreateCompatibleDC(nullptr);
        HGDIOBJ oldPart = SelectObject(dc, part);
        HDC screenDC = CreateCompatibleDC(nullptr);
        HGDIOBJ oldScreen = SelectObject(screenDC, screen);
        BitBlt(dc, 0, 0, 420, 320, screenDC, 0, 0, SRCCOPY);
        // Both bitmaps are deselected before the contexts go: GDI does not delete a bitmap that is
        // still selected, and the caller has to delete the returned one.
        SelectObject(screenDC, oldScreen);
        SelectObject(dc, oldPart);
        DeleteDC(screenDC);
        DeleteDC(dc);
        return part;
    }

    test::TTempFolder FFolder;
    TForm* FForm;
    TPreviewFrame* FFrame;
};

TEST_F(PreviewPagesTest, AnHtmlFileShowsAsAFormattedPage) {
    FFrame->ShowFile(Write("datasheet.html", Datasheet));
    EXPECT_EQ(FFrame->PreviewPage_Browser, FFrame->ActivePage());
    EXPECT_EQ(web::TWebPageKind::Html, FFrame->WebBrowser->PageKind());
    HBITMAP picture = Picture();
    EXPECT_TRUE(test::MatchesGolden(picture, "panel/preview_html.png"));
    DeleteObject(picture);
}

TEST_F(PreviewPagesTest, APdfFileShowsItsFirstPageFittedToTheWidth) {
    // A page of 420 by 595 points fitted to the width of this view is taller than the form's 320
    // pixels, so the picture shows the top part of page one.
    FFrame->ShowFile(Write("datasheet.pdf", DatasheetPdf()));
    EXPECT_EQ(FFrame->PreviewPage_Browser, FFrame->ActivePage());
    EXPECT_EQ(web::TWebPageKind::Pdf, FFrame->WebBrowser->PageKind());
    HBITMAP picture = Picture();
    EXPECT_TRUE(test::MatchesGolden(picture, "panel/preview_pdf.png"));
    DeleteObject(picture);
}

}  // namespace
}  // namespace velmora
