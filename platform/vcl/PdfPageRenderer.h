#pragma once
// The browser's PDF pages: a document read from bytes in memory (nothing else is opened), its
// pages counted, measured and drawn one at a time, only when asked. A document that cannot be
// read (damaged, or locked by a password) does not open; a page that cannot be drawn in full
// comes out as far as it could be drawn.
#include <cairo.h>

#include <memory>
#include <string>

namespace velmora::web {

class TPdfDocument {
public:
    ~TPdfDocument();
    TPdfDocument(const TPdfDocument&) = delete;
    TPdfDocument& operator=(const TPdfDocument&) = delete;

    // Nil with the reason in error when the bytes are no PDF this renderer can read.
    static std::unique_ptr<TPdfDocument> FromBytes(std::string bytes, std::string* error = nullptr);

    int PageCount() const { return FPageCount; }
    // A page's size in points; a page without a usable size reports A4.
    void PageSize(int index, double& width, double& height) const;
    // Draws the page onto cr scaled by scale (pixels per point) from the context's origin, on
    // white. False when the page does not exist.
    bool Render(int index, cairo_t* cr, double scale) const;

private:
    TPdfDocument() = default;
    std::string FBytes;      // poppler reads from these while the document lives
    void* FDocument = nullptr;  // PopplerDocument
    void* FData = nullptr;      // GBytes over FBytes
    int FPageCount = 0;
};

}  // namespace velmora::web
