// The input method: one context per window, whose composition result is the text the backend
// reported; the composition window tells the presenter where text input happens.
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

#include <cstring>
#include <iterator>
#include <memory>
#include <unordered_map>

// Holds what a program set for one window's input. Font has meaning only once HasFont is true;
// until then ImmGetCompositionFontW fails.
struct HIMC__ {
    COMPOSITIONFORM Form;
    LOGFONTW Font{};
    bool HasFont = false;
};

namespace velmora::win {
namespace {

// Contexts owns each window's context, while Associated only points at contexts and may hold
// nullptr. Result is one text shared by all contexts.
struct TImeState {
    std::unordered_map<HWND, std::unique_ptr<HIMC__>> Contexts;
    std::unordered_map<HWND, HIMC> Associated;
    std::u16string Result;
};

TImeState& Ime() {
    static TImeState state;
    return state;
}

}  // namespace

void SetImeResult(std::u16string text) { Ime().Result = std::move(text); }

// Frees every context, so handles obtained earlier must not be used afterwards.
void ResetIme() { Ime() = TImeState{}; }

size_t ImeContextCount() { return Ime().Contexts.size(); }

// A window's context goes with the window; so does any association with it, so that no window
// is left holding a freed context.
void ForgetImeContext(HWND hwnd) {
    TImeState& s = Ime();
    s.Associated.erase(hwnd);
    auto context = s.Contexts.find(hwnd);
    if (context == s.Contexts.end()) return;
    for (auto it = s.Associated.begin(); it != s.Associated.end();)
        it = it->second == context->second.get() ? s.Associated.erase(it) : std::next(it);
    s.Contexts.erase(context);
}

}  // namespace velmora::win

using namespace velmora::win;

HIMC ImmGetContext(HWND hwnd) {
    if (!IsWindow(hwnd)) return nullptr;
    TImeState& s = Ime();
    auto associated = s.Associated.find(hwnd);
    // An association wins even when it is nullptr: such a window gets no context until it is
    // associated again. Otherwise its own context is made on first request.
    if (associated != s.Associated.end()) return associated->second;
    auto& context = s.Contexts[hwnd];
    if (!context) context = std::make_unique<HIMC__>();
    return context.get();
}

// Frees nothing: a context lives until ForgetImeContext or ResetIme.
BOOL ImmReleaseContext(HWND hwnd, HIMC context) { return context ? TRUE : FALSE; }

LONG ImmGetCompositionStringW(HIMC context, DWORD index, void* buffer, DWORD bufferBytes) {
    if (!context || index != GCS_RESULTSTR) return 0;
    const std::u16string& text = Ime().Result;
    // Sizes are in bytes, two for each UTF-16 unit, without a terminator. A null buffer asks for
    // the size alone.
    const LONG bytes = LONG(text.size() * 2);
    if (!buffer) return bytes;
    // Rounded down to whole units: five units are 10 bytes, and a 7-byte buffer receives 6 of
    // them, three units.
    const LONG n = std::min<LONG>(bytes, LONG(bufferBytes) & ~1);
    std::memcpy(buffer, text.data(), size_t(n));
    return n;
}

BOOL ImmSetCompositionWindow(HIMC context, const COMPOSITIONFORM* form) {
    if (!context || !form) return FALSE;
    context->Form = *form;
    return TRUE;
}

BOOL ImmGetCompositionWindow(HIMC context, COMPOSITIONFORM* form) {
    if (!context || !form) return FALSE;
    *form = context->Form;
    return TRUE;
}

BOOL ImmSetCompositionFontW(HIMC context, const LOGFONTW* font) {
    if (!context || !font) return FALSE;
    context->Font = *font;
    context->HasFont = true;
    return TRUE;
}

BOOL ImmGetCompositionFontW(HIMC context, LOGFONTW* font) {
    if (!context || !font || !context->HasFont) return FALSE;
    *font = context->Font;
    return TRUE;
}

HIMC ImmAssociateContext(HWND hwnd, HIMC context) {
    if (!IsWindow(hwnd)) return nullptr;
    // Read before the change, so the caller can hand the old context back later to restore it.
    HIMC previous = ImmGetContext(hwnd);
    Ime().Associated[hwnd] = context;
    return previous;
}
