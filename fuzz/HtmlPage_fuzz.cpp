// The browser's HTML pages: any bytes are read and laid out, never a crash, a hang or a stack
// overflow (deep nesting included).
#include "fuzz/FuzzTarget.h"
#include "platform/vcl/HtmlDocument.h"
#include "platform/vcl/HtmlPageLayout.h"

#include <string>

namespace {
class TFuzzMeasurer : public velmora::web::THtmlMeasurer {
public:
    int TextWidth(const velmora::web::THtmlFont& font, std::u16string_view text) override {
        return int(text.size()) * (font.Size / 2);
    }
    int Ascent(const velmora::web::THtmlFont& font) override { return font.Size; }
    int LineHeight(const velmora::web::THtmlFont& font) override { return font.Size + 4; }
};
}  // namespace

VELMORA_FUZZ_TARGET(HtmlPage) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const velmora::web::THtmlDocument document = velmora::web::ParseHtml(velmora::web::DecodeHtmlBytes(bytes));
    TFuzzMeasurer measurer;
    // The first byte picks a width, down to none at all.
    velmora::web::LayoutHtml(document, size ? int(data[0]) * 4 : 0, measurer);
    return 0;
}
