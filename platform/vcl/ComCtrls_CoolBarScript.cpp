// The script command of cool bars: a click on a band's chevron, as a person does it, wherever the
// chevron lies at the bar's width. A band is named by its control's name; a word naming no cool
// bar, no band, or a band without a chevron fails the script with that word.
#include "platform/backend/Presenter.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/ComCtrls_CoolBar.h"

namespace velmora::vcl {
namespace {

using TWords = std::vector<std::string>;

TCoolBand* BandOf(const TWords& a, std::string& error) {
    TControl* control = backend::FindControlByPath(a[0], error);
    if (!control) return nullptr;
    auto* bar = dynamic_cast<TCoolBar*>(control);
    if (!bar) {
        error = a[0] + " is no cool bar";
        return nullptr;
    }
    for (int i = 0; i < bar->Bands()->Count(); ++i) {
        TCoolBand* band = bar->Bands()->Items(i);
        if (band->Control() && SameText(band->Control()->Name(), a[1])) return band;
    }
    error = "no band " + a[1] + " in " + a[0];
    return nullptr;
}

// The band whose chevron shows; nil when it shows none.
TCoolBand* ChevronBandOf(const TWords& a, std::string& e) {
    TCoolBand* band = BandOf(a, e);
    if (!band) return nullptr;
    const RECT r = band->ChevronRect();
    if (r.right > r.left && band->Visible()) return band;
    e = "the band " + a[1] + " of " + a[0] + " shows no chevron";
    return nullptr;
}

bool ClickChevron(const TWords& a, std::string& e) {
    // What holds the mouse, and whether a person could point at the bar now, come before the band's
    // own state.
    TControl* bar = backend::FindControlByPath(a[0], e);
    if (!bar || !backend::ReachesControl(*bar, a[0], backend::TScriptReach::Pointer, e)) return false;
    TCoolBand* band = ChevronBandOf(a, e);
    if (!band) return false;
    const RECT r = band->ChevronRect();
    return backend::ExecutePresenterCommand(
        {"click", a[0], std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2)}, e);
}

// Where the chevron lies on the screen, for a driver outside the process with a real pointer.
bool ChevronBounds(const TWords& a, std::string& e) {
    TCoolBand* band = ChevronBandOf(a, e);
    if (!band) return false;
    if (!band->CoolBar()->IsVisibleInTree()) {
        e = a[0] + " is not visible";
        return false;
    }
    RECT r = band->ChevronRect();
    const POINT origin = band->CoolBar()->ClientToScreen(POINT{0, 0});
    OffsetRect(&r, origin.x, origin.y);
    backend::WritePresenterLine("chevron " + a[1] + " " + std::to_string(r.left) + " " + std::to_string(r.top) + " " +
                                std::to_string(r.right) + " " + std::to_string(r.bottom));
    return true;
}

const backend::TPresenterCommandRegistrar ChevronCommand(
    "coolbar-chevron", "COOLBAR BAND", "a left click on the chevron of a band (named by its control) of a cool bar",
    ClickChevron);
const backend::TPresenterCommandRegistrar ChevronBoundsCommand(
    "coolbar-chevron-bounds", "COOLBAR BAND",
    "prints the screen rectangle of a band's chevron: chevron BAND LEFT TOP RIGHT BOTTOM", ChevronBounds);

}  // namespace
}  // namespace velmora::vcl
