// The host's default font on forms, frames and edits, the localisation of fonts by the host, and
// keys handed to the host as shortcuts.
#include "platform/com/SafeCall.h"
#include "platform/gdi/Gdi.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/Rt_forms.h"

#include <cstring>

bool TranslationActive = false;
int ReadDepth = 0;

namespace {

const TClassInfo* HostFontEditClass = nullptr;

struct THostFont {
    bool UseIt = false;
    std::string Name;
    int32_t Size = 0;
    int32_t Style = 0;
    COLORREF Colour = 0;
    int32_t Charset = 0;
};

// The host's answer; UseIt false without a client. A failing host call raises.
THostFont AskHostFont() {
    THostFont font;
    ComPtr<IClient> client = GetClient();
    if (!client) return font;
    WideString name;
    OleCheck(client->GetDefaultFont(0, &font.UseIt, name.Put(), &font.Size, &font.Style, &font.Colour, &font.Charset));
    font.Name = name.ToUtf8();
    return font;
}

// The host's logical-font record: the wide one with its face name in 8-bit text (60 bytes).
#pragma pack(push, 1)
struct TNarrowLogFont {
    int32_t Height, Width, Escapement, Orientation, Weight;
    uint8_t Italic, Underline, StrikeOut, CharSet, OutPrecision, ClipPrecision, Quality, PitchAndFamily;
    char FaceName[32];
};
#pragma pack(pop)
static_assert(sizeof(TNarrowLogFont) == 60);

TNarrowLogFont ToNarrow(const LOGFONTW& w) {
    TNarrowLogFont n{};
    n.Height = w.lfHeight;
    n.Width = w.lfWidth;
    n.Escapement = w.lfEscapement;
    n.Orientation = w.lfOrientation;
    n.Weight = w.lfWeight;
    n.Italic = w.lfItalic;
    n.Underline = w.lfUnderline;
    n.StrikeOut = w.lfStrikeOut;
    n.CharSet = w.lfCharSet;
    n.OutPrecision = w.lfOutPrecision;
    n.ClipPrecision = w.lfClipPrecision;
    n.Quality = w.lfQuality;
    n.PitchAndFamily = w.lfPitchAndFamily;
    const std::string face = velmora::rtl::Utf16ToUtf8(std::u16string(reinterpret_cast<const char16_t*>(w.lfFaceName)));
    std::strncpy(n.FaceName, face.c_str(), sizeof n.FaceName - 1);
    return n;
}

LOGFONTW ToWide(const TNarrowLogFont& n) {
    LOGFONTW w;
    w.lfHeight = n.Height;
    w.lfWidth = n.Width;
    w.lfEscapement = n.Escapement;
    w.lfOrientation = n.Orientation;
    w.lfWeight = n.Weight;
    w.lfItalic = n.Italic;
    w.lfUnderline = n.Underline;
    w.lfStrikeOut = n.StrikeOut;
    w.lfCharSet = n.CharSet;
    w.lfOutPrecision = n.OutPrecision;
    w.lfClipPrecision = n.ClipPrecision;
    w.lfQuality = n.Quality;
    w.lfPitchAndFamily = n.PitchAndFamily;
    const std::u16string face = velmora::rtl::Utf8ToUtf16(std::string(n.FaceName, strnlen(n.FaceName, sizeof n.FaceName)));
    for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) w.lfFaceName[i] = WCHAR(face[i]);
    return w;
}

// The host may change a font for the system's language: it gets the font's logical record.
void LocalizeFont(TFont& font) {
    LOGFONTW logFont;
    if (GetObjectW(font.Handle(), sizeof logFont, &logFont) == 0) return;
    TNarrowLogFont narrow = ToNarrow(logFont);
    if (UpdateFont(&narrow) == 0) return;
    const LOGFONTW changed = ToWide(narrow);
    font.SetHandle(CreateFontIndirectW(&changed));
}

void LocalizeFontsDeep(TComponent* component) {
    ForEachFontProperty(component, [](TComponent*, TFont& font) { LocalizeFont(font); });
    for (int i = 0; i < component->ComponentCount(); ++i) LocalizeFontsDeep(component->Components(i));
}

}  // namespace

void ApplyHostDefaultFont(TFont& Font) {
    const THostFont host = AskHostFont();
    if (!host.UseIt) return;
    Font.SetName(host.Name);
    Font.SetSize(host.Size);
    Font.SetStyle(TFontStyles::FromBits(uint64_t(uint32_t(host.Style))));
    Font.SetColor(TColor(host.Colour));
    Font.SetCharset(BYTE(host.Charset));
}

void ApplyHostDefaultFontTo(TComponent* Instance) {
    if (!Instance || !GetClient()) return;
    const bool takesHostFont = dynamic_cast<TCustomForm*>(Instance) || dynamic_cast<TCustomFrame*>(Instance) ||
                               (HostFontEditClass && Instance->InheritsFrom(*HostFontEditClass));
    if (!takesHostFont) return;
    const TPropInfo* info = GetPropInfo(Instance->ClassType(), "Font");
    if (!info || info->Kind != TTypeKind::Class || !info->GetObject) return;
    if (auto* font = dynamic_cast<TFont*>(info->GetObject(*Instance))) ApplyHostDefaultFont(*font);
}

void ForEachFontProperty(TComponent* Component, const std::function<void(TComponent* Owner, TFont& Font)>& Action) {
    if (!Component) return;
    for (const TPropInfo* info : GetPropList(Component->ClassType())) {
        if (info->Kind != TTypeKind::Class || !info->ObjectClass || !info->GetObject) continue;
        if (!info->ObjectClass->InheritsFrom(TFont::Class)) continue;
        if (auto* font = dynamic_cast<TFont*>(info->GetObject(*Component))) Action(Component, *font);
    }
}

bool HostUsesDefaultFont() { return AskHostFont().UseIt; }

void SetHostFontEditClass(const TClassInfo* EditClass) { HostFontEditClass = EditClass; }

void ForwardKeyToHost(WORD Key) {
    ComPtr<IClient> client = GetClient();
    if (!client) return;
    ComPtr<IUserInterfaceService> service;
    OleCheck(client->GetUserInterfaceService(service.Put()));
    if (!service) return;
    auto state = [](int key) { return GetKeyState(key) < 0 ? int32_t(-1) : int32_t(0); };
    int32_t handled = 0;
    OleCheck(service->HandleShortcut(Key, state(VK_MENU), state(VK_SHIFT), state(VK_CONTROL), &handled));
    if (handled != 0) OleCheck(service->ShortcutHandled());
}

void TFormWithHelp::LocalizeFonts(TComponent* Component) {
    if (!Component || !TranslationActive || !FUseSystemLocale || FUseHostFont || ReadDepth != 0) return;
    LocalizeFontsDeep(Component);
}

void TFormWithHelp::ApplyHostFontDeep(TControl* Control) {
    if (!FUseHostFont || !Control) return;
    // The child controls, then whatever the control owns, each with what it holds in turn.
    std::function<void(TComponent*)> apply = [&](TComponent* component) {
        ForEachFontProperty(component, [this](TComponent*, TFont& font) { font.Assign(FHostFont.get()); });
        if (auto* parent = dynamic_cast<TWinControl*>(component))
            for (int i = 0; i < parent->ControlCount(); ++i) apply(parent->Controls(i));
        for (int i = 0; i < component->ComponentCount(); ++i) apply(component->Components(i));
    };
    apply(Control);
}
