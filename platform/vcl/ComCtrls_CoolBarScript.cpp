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

bool ClickChevron(const TWords& a, std::string& e) {
    TCoolBand* band = BandOf(a, e);
    if (!band) return false;
    const RECT r = band->ChevronRect();
    if (r.right <= r.left || !band->Visible()) {
        e = "the band " + a[1] + " of " + a[0] + " shows no chevron";
        return false;
    }
    return backend::ExecutePresenterCommand(
        {"click", a[0], std::to_string((r.left + r.right) / 2), std::to_string((r.top + r.bottom) / 2)}, e);
}

const backend::TPresenterCommandRegistrar ChevronCommand(
    "coolbar-chevron", "COOLBAR BAND", "a left click on the chevron of a band (named by its control) of a cool bar",
    ClickChevron);

}  // namespace
}  // namespace velmora::vcl
