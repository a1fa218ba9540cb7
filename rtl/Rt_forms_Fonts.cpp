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

// Carries the host's default font and its locale changes into components, and sends keys to the
// host as shortcuts. Font properties are found through type information, so the walks need no
// knowledge of concrete control classes. The host's own font takes precedence: localisation is
// skipped when it is in use. Localisation also needs TranslationActive set and ReadDepth at zero,
// two globals shared by the free function and the form method.
bool TranslationActive = false;
int ReadDepth = 0;

namespace {

// While this is null, only forms and frames take the host's font in ApplyHostDefaultFontTo.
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

// The host may change a font for the system's language: it gets the font's logical record.
void LocalizeFont(TFont& font) {
    LOGFONTA logFont;
    if (GetObjectA(font.Handle(), sizeof logFont, &logFont) == 0) return;
    // Zero means that the host left the record as it was, so the font keeps its handle and no new
    // one is created.
    if (UpdateFont(&logFont) == 0) return;
    font.SetHandle(CreateFontIndirectA(&logFont));
}

void LocalizeFontsDeep(TComponent* component) {
    ForEachFontProperty(component, [](TComponent*, TFont& font) { LocalizeFont(font); });
    // Descends by ownership, not by parent, so it also reaches owned components that are not
    // visible controls.
    for (int i = 0; i < component->ComponentCount(); ++i) LocalizeFontsDeep(component->Components(i));
}

}  // namespace

void ApplyHostDefaultFont(TFont& Font) {
    const THostFont host = AskHostFont();
    // When the host does not impose a font, the given one stays untouched.
    if (!host.UseIt) return;
    Font.SetName(host.Name);
    Font.SetSize(host.Size);
    // The step through uint32_t prevents sign extension: -1 becomes 0x00000000FFFFFFFF and sets no
    // bits in the upper half.
    Font.SetStyle(TFontStyles::FromBits(uint64_t(uint32_t(host.Style))));
    Font.SetColor(TColor(host.Colour));
    Font.SetCharset(BYTE(host.Charset));
}

void ApplyHostDefaultFontTo(TComponent* Instance) {
    if (!Instance || !GetClient()) return;
    const bool takesHostFont = dynamic_cast<TCustomForm*>(Instance) || dynamic_cast<TCustomFrame*>(Instance) ||
                               (HostFontEditClass && Instance->InheritsFrom(*HostFontEditClass));
    // Other components are left alone, even when they have a Font property.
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
        // A property whose value is null fails the cast and is skipped, so Action gets an existing
        // font each time.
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
    // The host takes a pressed key as -1 and a released one as 0. Ctrl+F1 is sent as Alt 0, Shift
    // 0, Ctrl -1.
    auto state = [](int key) { return GetKeyState(key) < 0 ? int32_t(-1) : int32_t(0); };
    int32_t handled = 0;
    OleCheck(service->HandleShortcut(Key, state(VK_MENU), state(VK_SHIFT), state(VK_CONTROL), &handled));
    // The second call is made only if the host acted on the key; a failure of either call raises.
    if (handled != 0) OleCheck(service->ShortcutHandled());
}

void LocalizeFontsIfNeeded(TComponent* Component) {
    if (!Component || !TranslationActive || ReadDepth != 0) return;
    if (!GetUseSystemLocaleLanguage() || HostUsesDefaultFont()) return;
    LocalizeFontsDeep(Component);
}

void TFormWithHelp::LocalizeFonts(TComponent* Component) {
    // Uses the answers the form cached at its construction, where LocalizeFontsIfNeeded asks the
    // host anew.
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
        // A control that is both child and owned component is visited twice; the second visit just
        // assigns the same font again.
        for (int i = 0; i < component->ComponentCount(); ++i) apply(component->Components(i));
    };
    apply(Control);
}
