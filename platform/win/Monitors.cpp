// Monitors and their work areas (a configurable layout), system metrics, system parameters and
// the version the platform reports (Windows 2000).
#include "platform/gdi/Surface.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace velmora::win {
namespace {

// Index 0 is the primary monitor, and the list is never empty: SetMonitorLayout puts this default
// back when given none, and the calls of front() below depend on that. The default keeps 768 - 738
// = 30 rows at the bottom out of the work area.
std::vector<TMonitorLayout>& Layout() {
    static std::vector<TMonitorLayout> layout{{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 738}}};
    return layout;
}

// Handles are positions plus one, so the first monitor's handle isn't nil. After a layout change
// an old handle names whatever monitor then has that position, or none.
HMONITOR HandleOf(size_t index) { return reinterpret_cast<HMONITOR>(index + 1); }

const TMonitorLayout* MonitorOf(HMONITOR monitor) {
    const uintptr_t n = reinterpret_cast<uintptr_t>(monitor);
    return n >= 1 && n <= Layout().size() ? &Layout()[n - 1] : nullptr;
}

// Squared distance from a point to the nearest pixel of r, 0 inside. Right and bottom edges are
// exclusive, hence the + 1: for a 1024 x 768 screen at 0, 0 the point (1030, 770) gives dx 7, dy 3
// and 58.
long DistanceSquared(const RECT& r, POINT pt) {
    const long dx = pt.x < r.left ? r.left - pt.x : pt.x >= r.right ? pt.x - r.right + 1 : 0;
    const long dy = pt.y < r.top ? r.top - pt.y : pt.y >= r.bottom ? pt.y - r.bottom + 1 : 0;
    return dx * dx + dy * dy;
}

// Chooses a monitor when nothing was hit. Nearest is measured from the centre of the area, with
// ties going to the monitor listed first, and any flag other than the two tested answers nil.
HMONITOR Fallback(DWORD flags, const RECT& area) {
    if (flags == MONITOR_DEFAULTTOPRIMARY) return HandleOf(0);
    if (flags != MONITOR_DEFAULTTONEAREST) return nullptr;
    const POINT centre{(area.left + area.right) / 2, (area.top + area.bottom) / 2};
    size_t best = 0;
    long bestDistance = LONG_MAX;
    for (size_t i = 0; i < Layout().size(); ++i) {
        const long d = DistanceSquared(Layout()[i].Monitor, centre);
        if (d < bestDistance) {
            bestDistance = d;
            best = i;
        }
    }
    return HandleOf(best);
}

LOGFONTW Font(const char16_t* face, int height, int weight) {
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    std::copy(face, face + std::char_traits<char16_t>::length(face) + 1, lf.lfFaceName);
    return lf;
}

}  // namespace

void SetMonitorLayout(const std::vector<TMonitorLayout>& monitors) {
    if (monitors.empty()) Layout() = {{RECT{0, 0, 1024, 768}, RECT{0, 0, 1024, 738}}};
    else Layout() = monitors;
    // Must follow the layout change, since the size is taken from the new one: screens of 1024 and
    // 1280 side by side give a width of 2304. Only the size is passed on, not the origin.
    const RECT screen = VirtualScreenRect();
    gdi::SetScreenSize(screen.right - screen.left, screen.bottom - screen.top);
}

std::vector<TMonitorLayout> MonitorLayout() { return Layout(); }

// The bounding box of all monitors, gaps between them included; left or top is negative when a
// monitor lies left of or above the origin.
RECT VirtualScreenRect() {
    RECT r = Layout().front().Monitor;
    for (const TMonitorLayout& m : Layout()) UnionRect(&r, &r, &m.Monitor);
    return r;
}

}  // namespace velmora::win

using namespace velmora::win;

HMONITOR MonitorFromPoint(POINT pt, DWORD flags) {
    for (size_t i = 0; i < Layout().size(); ++i)
        if (PtInRect(&Layout()[i].Monitor, pt)) return HandleOf(i);
    return Fallback(flags, RECT{pt.x, pt.y, pt.x + 1, pt.y + 1});
}

HMONITOR MonitorFromRect(const RECT* rect, DWORD flags) {
    if (!rect) return nullptr;
    long bestArea = 0;
    HMONITOR best = nullptr;
    for (size_t i = 0; i < Layout().size(); ++i) {
        RECT overlap;
        if (!IntersectRect(&overlap, rect, &Layout()[i].Monitor)) continue;
        const long area = long(overlap.right - overlap.left) * (overlap.bottom - overlap.top);
        // The largest overlap decides, and the first listed monitor keeps it when equal. A
        // rectangle from x 900 to 1200 over screens meeting at 1024 covers 124 columns of the
        // first and 176 of the second, so the second is chosen.
        if (area > bestArea) {
            bestArea = area;
            best = HandleOf(i);
        }
    }
    return best ? best : Fallback(flags, *rect);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags) {
    RECT r;
    // Without a window there is no rectangle to measure from, so even MONITOR_DEFAULTTONEAREST
    // answers the primary monitor.
    if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : HandleOf(0);
    // A minimized window is judged by its NormalRect instead of the rectangle it has while
    // minimized.
    if (IsIconic(hwnd)) {
        TWindow* w = FindWindowOf(hwnd);
        if (w) r = w->NormalRect;
    }
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfoW(HMONITOR monitor, MONITORINFO* info) {
    const TMonitorLayout* m = MonitorOf(monitor);
    // The caller sets cbSize beforehand; a smaller value is refused before anything is written.
    if (!m || !info || info->cbSize < sizeof(MONITORINFO)) return FALSE;
    info->rcMonitor = m->Monitor;
    info->rcWork = m->Work;
    info->dwFlags = m == &Layout().front() ? MONITORINFOF_PRIMARY : 0;
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC dc, const RECT* clip, MONITORENUMPROC proc, LPARAM data) {
    if (!proc) return FALSE;
    for (size_t i = 0; i < Layout().size(); ++i) {
        RECT r = Layout()[i].Monitor;
        if (clip && !IntersectRect(&r, &r, clip)) continue;
        if (!proc(HandleOf(i), dc, &r, data)) break;
    }
    return TRUE;
}

// Screen sizes are computed from the current layout on each call, the rest are fixed values. An
// unknown index answers 0, which a caller can't tell from a true 0 such as SM_SWAPBUTTON.
int GetSystemMetrics(int index) {
    const RECT primary = Layout().front().Monitor;
    const RECT work = Layout().front().Work;
    const RECT screen = VirtualScreenRect();
    switch (index) {
        case SM_CXSCREEN: return primary.right - primary.left;
        case SM_CYSCREEN: return primary.bottom - primary.top;
        case SM_CXVSCROLL:
        case SM_CYHSCROLL:
        case SM_CYVSCROLL:
        case SM_CXHSCROLL:
        case SM_CYVTHUMB:
        case SM_CXHTHUMB: return 16;
        // One more than the iCaptionHeight of 18 reported by SPI_GETNONCLIENTMETRICS; change the
        // two together.
        case SM_CYCAPTION: return 19;
        case SM_CXBORDER:
        case SM_CYBORDER: return 1;
        case SM_CXDLGFRAME:
        case SM_CYDLGFRAME: return 3;
        case SM_CXICON:
        case SM_CYICON:
        case SM_CXCURSOR:
        case SM_CYCURSOR: return 32;
        case SM_CYMENU: return 19;
        case SM_CXFULLSCREEN: return work.right - work.left;
        // Room for a client area under the 19-pixel caption: 738 - 19 = 719 in the default layout.
        case SM_CYFULLSCREEN: return work.bottom - work.top - 19;
        case SM_MOUSEPRESENT: return 1;
        case SM_SWAPBUTTON: return 0;
        case SM_CXMIN:
        case SM_CXMINTRACK: return 112;
        case SM_CYMIN:
        case SM_CYMINTRACK: return 27;
        case SM_CXSIZE:
        case SM_CYSIZE: return 18;
        case SM_CXFRAME:
        case SM_CYFRAME: return 4;
        case SM_CXDOUBLECLK:
        case SM_CYDOUBLECLK: return 4;
        case SM_CXICONSPACING:
        case SM_CYICONSPACING: return 75;
        case SM_MENUDROPALIGNMENT: return 0;
        case SM_CXEDGE:
        case SM_CYEDGE: return 2;
        case SM_CXSMICON:
        case SM_CYSMICON: return 16;
        case SM_CYSMCAPTION: return 15;
        case SM_CXSMSIZE: return 12;
        case SM_CYSMSIZE: return 15;
        case SM_CXMENUSIZE:
        case SM_CYMENUSIZE: return 18;
        case SM_CXMAXTRACK: return screen.right - screen.left + 12;
        case SM_CYMAXTRACK: return screen.bottom - screen.top + 12;
        // A maximized window's 4-pixel frame (SM_CXFRAME) hangs over both sides: 1024 + 8 = 1032
        // in the default layout.
        case SM_CXMAXIMIZED: return work.right - work.left + 8;
        case SM_CYMAXIMIZED: return work.bottom - work.top + 8;
        case SM_CXDRAG:
        case SM_CYDRAG: return 4;
        case SM_CXMENUCHECK:
        case SM_CYMENUCHECK: return 13;
        case SM_MOUSEWHEELPRESENT: return 1;
        case SM_XVIRTUALSCREEN: return screen.left;
        case SM_YVIRTUALSCREEN: return screen.top;
        case SM_CXVIRTUALSCREEN: return screen.right - screen.left;
        case SM_CYVIRTUALSCREEN: return screen.bottom - screen.top;
        case SM_CMONITORS: return int(Layout().size());
        case SM_SAMEDISPLAYFORMAT: return 1;
        case SM_CXFOCUSBORDER:
        case SM_CYFOCUSBORDER: return 1;
        default: return 0;
    }
}

BOOL SystemParametersInfoW(UINT action, UINT uiParam, void* pvParam, UINT winIni) {
    // The action alone decides what pvParam points to, here a UINT and in setBool a BOOL; nil
    // answers FALSE and stores nothing.
    auto setUint = [&](UINT v) {
        if (!pvParam) return FALSE;
        *static_cast<UINT*>(pvParam) = v;
        return TRUE;
    };
    auto setBool = [&](BOOL v) {
        if (!pvParam) return FALSE;
        *static_cast<BOOL*>(pvParam) = v;
        return TRUE;
    };
    switch (action) {
        case SPI_GETWORKAREA:
            if (!pvParam) return FALSE;
            *static_cast<RECT*>(pvParam) = Layout().front().Work;
            return TRUE;
        case SPI_SETWORKAREA:
            if (!pvParam) return FALSE;
            // Replaces the primary monitor's work area only; GetMonitorInfoW and the full-screen
            // and maximized metrics follow at once. It lasts until SetMonitorLayout sets a new
            // layout.
            Layout().front().Work = *static_cast<const RECT*>(pvParam);
            return TRUE;
        case SPI_GETNONCLIENTMETRICS: {
            auto* m = static_cast<NONCLIENTMETRICSW*>(pvParam);
            if (!m || m->cbSize < sizeof(NONCLIENTMETRICSW)) return FALSE;
            m->iBorderWidth = 1;
            m->iScrollWidth = m->iScrollHeight = 16;
            m->iCaptionWidth = m->iCaptionHeight = 18;
            // A negative height means character height without internal leading: 8 points at 96
            // dots per inch is 8 * 96 / 72 = 10.67, rounded to 11.
            m->lfCaptionFont = Font(u"Tahoma", -11, FW_BOLD);
            m->iSmCaptionWidth = 12;
            m->iSmCaptionHeight = 15;
            m->lfSmCaptionFont = Font(u"Tahoma", -11, FW_BOLD);
            m->iMenuWidth = m->iMenuHeight = 18;
            m->lfMenuFont = Font(u"Tahoma", -11, FW_NORMAL);
            m->lfStatusFont = Font(u"Tahoma", -11, FW_NORMAL);
            m->lfMessageFont = Font(u"Tahoma", -11, FW_NORMAL);
            return TRUE;
        }
        case SPI_GETICONTITLELOGFONT:
            if (!pvParam) return FALSE;
            *static_cast<LOGFONTW*>(pvParam) = Font(u"Tahoma", -11, FW_NORMAL);
            return TRUE;
        case SPI_GETWHEELSCROLLLINES: return setUint(3);
        case SPI_GETKEYBOARDDELAY: return setUint(1);
        case SPI_GETKEYBOARDSPEED: return setUint(31);
        case SPI_GETMOUSEHOVERTIME: return setUint(400);
        case SPI_GETMOUSEHOVERWIDTH:
        case SPI_GETMOUSEHOVERHEIGHT: return setUint(4);
        case SPI_GETDRAGFULLWINDOWS:
        case SPI_GETGRADIENTCAPTIONS:
        case SPI_GETKEYBOARDCUES:
        case SPI_GETHOTTRACKING:
        case SPI_GETBEEP: return setBool(TRUE);
        case SPI_GETMENUANIMATION:
        case SPI_GETCOMBOBOXANIMATION:
        case SPI_GETLISTBOXSMOOTHSCROLLING:
        case SPI_GETMENUFADE:
        case SPI_GETSELECTIONFADE:
        case SPI_GETTOOLTIPANIMATION:
        case SPI_GETTOOLTIPFADE:
        case SPI_GETCURSORSHADOW:
        case SPI_GETFLATMENU:
        case SPI_GETDROPSHADOW:
        case SPI_GETSHOWSOUNDS: return setBool(FALSE);
        // Actions not listed fail and leave pvParam untouched.
        default: return FALSE;
    }
}

namespace {
// Read by both GetVersionExW and GetVersion, so the two agree on the version after
// SetReportedWindowsVersion.
DWORD ReportedMajor = 5;
DWORD ReportedMinor = 0;
BYTE DefaultCharset = 0;
}  // namespace

namespace velmora::win {
void SetReportedWindowsVersion(DWORD major, DWORD minor) {
    ReportedMajor = major;
    ReportedMinor = minor;
}
BYTE SystemDefaultCharset() { return DefaultCharset; }
void SetSystemDefaultCharset(BYTE charset) { DefaultCharset = charset; }
}  // namespace velmora::win

BOOL GetVersionExW(OSVERSIONINFOW* info) {
    if (!info || info->dwOSVersionInfoSize < sizeof(OSVERSIONINFOW)) return FALSE;
    info->dwMajorVersion = ReportedMajor;
    info->dwMinorVersion = ReportedMinor;
    // 2195 is 0x0893, the high word GetVersion answers; the two must be changed together.
    info->dwBuildNumber = 2195;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    const char16_t sp[] = u"Service Pack 4";
    std::copy(std::begin(sp), std::end(sp), info->szCSDVersion);
    return TRUE;
}

// Packs the build number in the high word, the minor version in the second byte and the major in
// the lowest: 5.0 gives 0x08930005, 5.1 gives 0x08930105. The clear top bit marks the NT family.
DWORD GetVersion() { return 0x08930000 | (ReportedMinor & 0xFF) << 8 | (ReportedMajor & 0xFF); }
