/*
 * Reads one footprint from a library file and replays it to the caller's painter: begin, outline
 * segments, pads, end.
 */
#include "host/HostFootprintExport.h"

#include "host/HostLog.h"
#include "host/HostPreviewDrawings.h"
#include "platform/com/ComPtr.h"
#include "platform/com/WideString.h"
#include "rtl/RT_HostPreviews.h"

int32_t ExportHostFootprint(IUnknown* Painter, const std::string& PatternName, const std::string& LibraryPath) {
    ComPtr<IPcbFootprintPainter> painter;
    if (Painter) Painter->QueryInterface(IPcbFootprintPainter::IID, reinterpret_cast<void**>(painter.Put()));
    // Covers both a nil painter and an object without the painter interface; only the second is an
    // error.
    if (!painter) return Painter ? 1 : 0;
    THostFootprint footprint;
    // Survives into the log only when the name or path is empty, because the && below then skips
    // the read.
    std::string why = "nothing asked";
    const bool found = !PatternName.empty() && !LibraryPath.empty() &&
                       ReadHostFootprint(LibraryPath, PatternName, footprint, why);
    std::string note = found ? std::to_string(footprint.Pads.size()) + " pads" : why;
    // Skipped entries are only logged; the remaining pads are still painted.
    for (const std::string& key : footprint.Skipped) note += ", " + key + " skipped";
    HostLog().Write("pcb Export_ToPainter " + Quoted(PatternName) + " -> " + note);
    painter->BeginFootprint(WideString(PatternName).c_bstr());
    for (const THostSegment& s : footprint.Outline) painter->AddOutline(s.X1, s.Y1, s.X2, s.Y2);
    for (const THostPad& p : footprint.Pads)
        painter->AddPad(WideString(p.Designator).c_bstr(), p.X, p.Y, p.Width, p.Height, p.Shape);
    painter->EndFootprint();
    return 0;
}
