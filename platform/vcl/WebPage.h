#pragma once
// What the browser shows of a loaded page: an HTML page laid out for the view's width, or a PDF
// document's pages one under the other, fitted to the width and drawn only when they come into
// view (a few drawn pages are kept for scrolling back). Both draw the part of the page that
// starts `scrollTop` pixels down into a rectangle of a DC.
#include "platform/gdi/Gdi.h"
#include "platform/vcl/HtmlDocument.h"
#include "platform/vcl/PdfPageRenderer.h"

#include <cstdint>
#include <memory>
#include <string>

namespace velmora::web {

class TWebPage {
public:
    virtual ~TWebPage() = default;
    // The page's height laid out for a view of that width.
    virtual int Height(int width) = 0;
    virtual void Paint(HDC dc, const RECT& view, int scrollTop) = 0;
};

std::unique_ptr<TWebPage> MakeHtmlPage(THtmlDocument document);
std::unique_ptr<TWebPage> MakePdfPage(std::unique_ptr<TPdfDocument> document);

// The local file an address names: an absolute path, or a "file:" URL (percent escapes decoded).
// False for anything else (network addresses, "about:" pages).
bool LocalFileOfAddress(const std::u16string& address, std::string& path);

enum class TWebPageKind { None, Html, Pdf };

// Reads the file at path as a page by its extension (".htm", ".html", ".pdf", any case). Nil when
// it is no regular file, is larger than maxBytes, is of another kind or cannot be read.
std::unique_ptr<TWebPage> LoadWebPage(const std::string& path, int64_t maxBytes, TWebPageKind& kind);

// The sizes a PDF page view uses: the grey gap around pages and how many drawn pages it keeps.
constexpr int PdfPageGap = 8;
constexpr int PdfKeptPages = 4;

}  // namespace velmora::web
