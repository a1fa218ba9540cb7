/*
 * Opens a PDF held in memory with poppler and draws single pages onto a cairo context. FromBytes
 * builds the object, and the page count it stores then bounds the index that PageSize and Render
 * accept. Both fetch the page afresh and release it before they return. Render takes its clip and
 * white background from PageSize, so a page with an unusable size is drawn on an A4 sheet.
 */
#include "platform/vcl/PdfPageRenderer.h"

#include <poppler.h>

#include <algorithm>
#include <cmath>

namespace velmora::web {

namespace {
constexpr double A4Width = 595.0;
constexpr double A4Height = 842.0;
// A page count beyond this is a damaged document's claim; the pages past it are not shown.
constexpr int MaxPages = 100000;

PopplerDocument* Doc(void* p) { return static_cast<PopplerDocument*>(p); }
}  // namespace

// The document is released before the GBytes it was opened from; FBytes, being a member, is freed
// only after this body.
TPdfDocument::~TPdfDocument() {
    if (FDocument) g_object_unref(Doc(FDocument));
    if (FData) g_bytes_unref(static_cast<GBytes*>(FData));
}

std::unique_ptr<TPdfDocument> TPdfDocument::FromBytes(std::string bytes, std::string* error) {
    std::unique_ptr<TPdfDocument> doc(new TPdfDocument);
    // The bytes move into the object first because g_bytes_new_static copies nothing: the GBytes
    // points into FBytes, which must not change from here on.
    doc->FBytes = std::move(bytes);
    GBytes* data = g_bytes_new_static(doc->FBytes.data(), doc->FBytes.size());
    doc->FData = data;
    GError* failure = nullptr;
    // No password: a locked document stays closed.
    PopplerDocument* document = poppler_document_new_from_bytes(data, nullptr, &failure);
    if (!document) {
        if (error) *error = failure && failure->message ? failure->message : "not a readable PDF document";
        if (failure) g_error_free(failure);
        return nullptr;
    }
    doc->FDocument = document;
    doc->FPageCount = std::clamp(poppler_document_get_n_pages(document), 0, MaxPages);
    return doc;
}

void TPdfDocument::PageSize(int index, double& width, double& height) const {
    width = A4Width;
    height = A4Height;
    if (index < 0 || index >= FPageCount) return;
    PopplerPage* page = poppler_document_get_page(Doc(FDocument), index);
    if (!page) return;
    double w = 0, h = 0;
    poppler_page_get_size(page, &w, &h);
    g_object_unref(page);
    // Both sides have to be usable: NaN, infinity, less than 1 or 100000 and more in either one
    // keeps A4 for both.
    if (std::isfinite(w) && std::isfinite(h) && w >= 1 && h >= 1 && w < 1e5 && h < 1e5) {
        width = w;
        height = h;
    }
}

bool TPdfDocument::Render(int index, cairo_t* cr, double scale) const {
    if (index < 0 || index >= FPageCount) return false;
    double w = 0, h = 0;
    PageSize(index, w, h);
    cairo_save(cr);
    cairo_scale(cr, scale, scale);
    cairo_rectangle(cr, 0, 0, w, h);
    cairo_clip(cr);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    if (PopplerPage* page = poppler_document_get_page(Doc(FDocument), index)) {
        poppler_page_render(page, cr);
        g_object_unref(page);
    }
    cairo_restore(cr);
    return true;
}

}  // namespace velmora::web
