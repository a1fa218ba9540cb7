#include "platform/vcl/PdfPageRenderer.h"

#include <cairo-pdf.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

namespace {

using namespace velmora::web;

cairo_status_t AppendTo(void* closure, const unsigned char* data, unsigned int length) {
    static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
    return CAIRO_STATUS_SUCCESS;
}

// A PDF of `pages` pages of 200 x 100 points; each page gets what `draw` paints on it.
std::string MakePdf(int pages, const std::function<void(cairo_t*, int)>& draw) {
    std::string bytes;
    cairo_surface_t* surface = cairo_pdf_surface_create_for_stream(AppendTo, &bytes, 200, 100);
    cairo_t* cr = cairo_create(surface);
    for (int i = 0; i < pages; ++i) {
        draw(cr, i);
        cairo_show_page(cr);
    }
    cairo_destroy(cr);
    cairo_surface_finish(surface);
    cairo_surface_destroy(surface);
    return bytes;
}

// Even pages: black in the top-left quarter; odd pages: black in the bottom-right quarter.
void Quarter(cairo_t* cr, int page) {
    cairo_set_source_rgb(cr, 0, 0, 0);
    if (page % 2 == 0) cairo_rectangle(cr, 0, 0, 100, 50);
    else cairo_rectangle(cr, 100, 50, 100, 50);
    cairo_fill(cr);
}

// The page drawn at half size (100 x 50 pixels): is the pixel dark?
struct TPdfPicture {
    explicit TPdfPicture(const TPdfDocument& doc, int page) {
        Surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 100, 50);
        cairo_t* cr = cairo_create(Surface);
        Drawn = doc.Render(page, cr, 0.5);
        cairo_destroy(cr);
        cairo_surface_flush(Surface);
    }
    ~TPdfPicture() { cairo_surface_destroy(Surface); }
    bool Dark(int x, int y) const {
        const auto* row = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(Surface) +
                                                            y * cairo_image_surface_get_stride(Surface));
        return (row[x] & 0xFF) < 64;
    }
    cairo_surface_t* Surface;
    bool Drawn;
};

TEST(PdfPageRenderer, CountsMeasuresAndDrawsEachPage) {
    std::string error;
    auto doc = TPdfDocument::FromBytes(MakePdf(2, Quarter), &error);
    ASSERT_TRUE(doc) << error;
    EXPECT_EQ(2, doc->PageCount());
    double w = 0, h = 0;
    doc->PageSize(1, w, h);
    EXPECT_DOUBLE_EQ(200, w);
    EXPECT_DOUBLE_EQ(100, h);
    const TPdfPicture first(*doc, 0), second(*doc, 1);
    ASSERT_TRUE(first.Drawn);
    EXPECT_TRUE(first.Dark(10, 10));
    EXPECT_FALSE(first.Dark(90, 40));
    EXPECT_FALSE(second.Dark(10, 10));
    EXPECT_TRUE(second.Dark(90, 40));
    // Beyond the last page: nothing drawn, the size of A4.
    EXPECT_FALSE(TPdfPicture(*doc, 2).Drawn);
    EXPECT_FALSE(TPdfPicture(*doc, -1).Drawn);
    doc->PageSize(2, w, h);
    EXPECT_DOUBLE_EQ(595, w);
    EXPECT_DOUBLE_EQ(842, h);
}

// A document whose standard security handler wants a password the reader does not have.
std::string LockedPdf() {
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    auto object = [&](const std::string& body) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(offsets.size()) + " 0 obj\n" + body + "\nendobj\n";
    };
    const std::string key32(64, 'A');
    object("<< /Type /Catalog /Pages 2 0 R >>");
    object("<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    object("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] >>");
    object("<< /Filter /Standard /V 1 /R 2 /O <" + key32 + "> /U <" + key32 + "> /P -44 >>");
    const size_t xref = pdf.size();
    pdf += "xref\n0 5\n0000000000 65535 f \n";
    for (size_t o : offsets) {
        char line[32];
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", o);
        pdf += line;
    }
    pdf += "trailer\n<< /Size 5 /Root 1 0 R /Encrypt 4 0 R /ID [<00112233445566778899AABBCCDDEEFF> "
           "<00112233445566778899AABBCCDDEEFF>] >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

TEST(PdfPageRenderer, RefusesWhatItCannotRead) {
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {
        {"locked by a password", LockedPdf()},
        {"empty", ""},
        {"not a PDF", "<html><body>no</body></html>"},
        {"a header and nothing else", "%PDF-1.7\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        std::string error;
        EXPECT_FALSE(TPdfDocument::FromBytes(c.Bytes, &error));
        EXPECT_FALSE(error.empty());
    }
}

// Damage the reader may work around: whatever opens draws what it can, and nothing fails.
TEST(PdfPageRenderer, DamagedDocumentsDrawWhatTheyCan) {
    const std::string whole = MakePdf(3, Quarter);
    std::string scrambled = whole;
    // Overwrite the middle of the file, where the compressed page contents lie.
    for (size_t i = whole.size() / 4; i < whole.size() / 2; ++i) scrambled[i] = char(i * 7);
    const std::string damaged[] = {whole.substr(0, whole.size() / 2), whole.substr(0, whole.size() - 40), scrambled,
                                   whole.substr(whole.size() / 3)};
    int opened = 0;
    for (const std::string& bytes : damaged) {
        auto doc = TPdfDocument::FromBytes(bytes);
        if (!doc) continue;
        ++opened;
        for (int page = 0; page < doc->PageCount(); ++page) EXPECT_TRUE(TPdfPicture(*doc, page).Drawn);
    }
    // The file cut short of its last bytes still opens: the reader rebuilds its index.
    EXPECT_GE(opened, 1);
}

TEST(PdfPageRenderer, OpensFiveThousandPagesAndDrawsTheLastAlone) {
    auto doc = TPdfDocument::FromBytes(MakePdf(5000, Quarter));
    ASSERT_TRUE(doc);
    EXPECT_EQ(5000, doc->PageCount());
    const TPdfPicture last(*doc, 4999);
    EXPECT_FALSE(last.Dark(10, 10));
    EXPECT_TRUE(last.Dark(90, 40));
}

}  // namespace
