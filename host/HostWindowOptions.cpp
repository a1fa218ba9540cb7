/*
 * Keeps one number between runs of the host, through the same options manager that serves the
 * servers' options, under the server name "Client". Reading ends in a positive width or in 0,
 * which stands for no usable value at whatever step it stops.
 */
#include "host/HostWindowOptions.h"

#include "host/HostLog.h"
#include "host/HostOptions.h"
#include "host/HostSettings.h"
#include "platform/com/WideString.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"

namespace {

constexpr const char* HostServer = "Client";
constexpr const char* Section = "MainWindow";
constexpr const char* DockWidthKey = "DockWidth";

bool HasOptionsFolder() { return !HostSettings().OptionsFolder.empty(); }

}  // namespace

int ReadStoredDockWidth() {
    if (!HasOptionsFolder()) return 0;
    const std::string file = THostOptionsManager::ServerOptionsFile(HostServer);
    // Asked first, so that a start with no file yet ends here without going through the options
    // manager.
    if (!FileExists(file)) return 0;
    ComPtr<THostOptionsManager> manager = MakeInterfaced<THostOptionsManager>();
    ComPtr<IOptionsReader> reader;
    WideString text;
    if (FAILED(manager->GetOptionsReader(WideString(HostServer).c_bstr(), WideString().c_bstr(), reader.Put())) ||
        FAILED(reader->ReadOptionString(WideString(Section).c_bstr(), WideString(DockWidthKey).c_bstr(),
                                        WideString().c_bstr(), text.Put())))
        return 0;
    const std::string stored = Trim(text.ToUtf8());
    // An empty text counts as nothing stored and is not logged, unlike a bad one.
    if (stored.empty()) return 0;
    // A width wider than this screen was chosen on a wider one: the dock holds what it can.
    int32_t width = 0;
    // "320" gives 320; "0", "-5" and "wide" are each logged and give 0.
    if (!TryStrToInt(stored, width) || width <= 0) {
        HostLog().Write("host option DockWidth=" + Quoted(stored) +
                        " is not a width (a whole number of pixels from 1): the dock takes its default width");
        return 0;
    }
    return width;
}

// The width goes out as given; its range is judged only when it is read back.
void StoreDockWidth(int width) {
    if (!HasOptionsFolder()) return;
    ComPtr<THostOptionsManager> manager = MakeInterfaced<THostOptionsManager>();
    ComPtr<IOptionsWriter> writer;
    if (FAILED(manager->GetOptionsWriter(WideString(HostServer).c_bstr(), writer.Put())) || !writer) return;
    writer->WriteOptionInteger(WideString(Section).c_bstr(), WideString(DockWidthKey).c_bstr(), width);
}
