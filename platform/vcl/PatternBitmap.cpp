#include "platform/vcl/PatternBitmap.h"

#include <map>
#include <memory>
#include <utility>

TBitmap* AllocPatternBitmap(TColor bkColor, TColor fgColor) {
    // Never destroyed: the drawing objects may be gone before static destructors run.
    static auto* cache = new std::map<std::pair<TColor, TColor>, std::unique_ptr<TBitmap>>;
    std::unique_ptr<TBitmap>& slot = (*cache)[{bkColor, fgColor}];
    if (!slot) {
        slot = std::make_unique<TBitmap>(8, 8);
        TCanvas& canvas = slot->Canvas();
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 8; ++x) canvas.SetPixel(x, y, (x + y) % 2 == 0 ? bkColor : fgColor);
    }
    return slot.get();
}
