// Global memory blocks and the clipboard: one set of formats with an owner, text in UTF-16 and
// 8-bit forms made from each other, bitmaps by handle.
#include "platform/gdi/Gdi.h"
#include "platform/rtl/Unicode.h"
#include "platform/win/WindowInternal.h"
#include "platform/win/WindowSystem.h"

#include <cstring>
#include <map>
#include <memory>
#include <unordered_map>

namespace velmora::win {
namespace {

// The vector owns the bytes and Locks only counts; GlobalFree does not look at it.
struct TGlobalBlock {
    std::vector<uint8_t> Data;
    int Locks = 0;
};

std::unordered_map<HGLOBAL, std::unique_ptr<TGlobalBlock>>& Blocks() {
    static std::unordered_map<HGLOBAL, std::unique_ptr<TGlobalBlock>> blocks;
    return blocks;
}

TGlobalBlock* BlockOf(HGLOBAL memory) {
    auto it = Blocks().find(memory);
    return it == Blocks().end() ? nullptr : it->second.get();
}

struct TClipboard {
    bool Open = false;
    HWND OpenedBy = nullptr;
    HWND Owner = nullptr;
    std::map<UINT, HANDLE> Data;
    std::map<std::u16string, UINT> Names;
    UINT NextFormat = 0xC000;
    bool Changed = false;
};

TClipboard& Board() {
    static TClipboard board;
    return board;
}

// The board owns what it stores, and the format decides how to release it: a bitmap is a GDI
// object, anything else is treated as a global block.
void FreeData(UINT format, HANDLE data) {
    if (!data) return;
    if (format == CF_BITMAP) DeleteObject(static_cast<HGDIOBJ>(data));
    else GlobalFree(data);
}

HGLOBAL TextBlock(const void* bytes, size_t size) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(block), bytes, size);
    GlobalUnlock(block);
    return block;
}

// Reads up to the first zero, or the whole block if there is none. An odd last byte is dropped: 5
// bytes give 2 units.
std::u16string BlockAsUtf16(HANDLE data) {
    TGlobalBlock* b = BlockOf(data);
    if (!b) return {};
    std::u16string text(b->Data.size() / 2, u'\0');
    std::memcpy(text.data(), b->Data.data(), text.size() * 2);
    return text.substr(0, text.find(u'\0'));
}

std::string BlockAsBytes(HANDLE data) {
    TGlobalBlock* b = BlockOf(data);
    if (!b) return {};
    std::string text(b->Data.begin(), b->Data.end());
    return text.substr(0, text.find('\0'));
}

}  // namespace

// Reads the board without opening it and stores no converted form, unlike GetClipboardData. UTF-16
// is preferred when both forms are there.
std::u16string ClipboardText() {
    TClipboard& c = Board();
    auto it = c.Data.find(CF_UNICODETEXT);
    if (it != c.Data.end()) return BlockAsUtf16(it->second);
    it = c.Data.find(CF_TEXT);
    return it != c.Data.end() ? rtl::Utf8ToUtf16(BlockAsBytes(it->second)) : std::u16string();
}

// Replaces all formats, not just text. Changed is left alone, so this call does not itself cause a
// ClipboardChanged report, and with no owner set the next EmptyClipboard notifies no window.
void SetClipboardTextFromOutside(const std::u16string& text) {
    TClipboard& c = Board();
    for (auto& [format, data] : c.Data) FreeData(format, data);
    c.Data.clear();
    c.Owner = nullptr;
    std::u16string z = text + u'\0';
    c.Data[CF_UNICODETEXT] = TextBlock(z.data(), z.size() * 2);
}

// Registered names go too, so numbering starts again at 0xC000 and format numbers obtained earlier
// must not be reused.
void ResetClipboard() {
    TClipboard& c = Board();
    for (auto& [format, data] : c.Data) FreeData(format, data);
    c = TClipboard{};
}

}  // namespace velmora::win

using namespace velmora::win;
using namespace velmora;

// The handle is the address of the block record, not of its bytes; those are reached through
// GlobalLock. The bytes are zeroed whatever the flags say.
HGLOBAL GlobalAlloc(UINT flags, size_t bytes) {
    auto block = std::make_unique<TGlobalBlock>();
    block->Data.assign(bytes, 0);
    HGLOBAL handle = block.get();
    Blocks()[handle] = std::move(block);
    return handle;
}

LPVOID GlobalLock(HGLOBAL memory) {
    TGlobalBlock* b = BlockOf(memory);
    if (!b) return nullptr;
    ++b->Locks;
    // A zero-size block still has an address.
    if (b->Data.empty()) b->Data.reserve(1);
    return b->Data.data();
}

// TRUE means the block is still locked. After two locks the first unlock answers TRUE and the
// second FALSE, so FALSE is also the normal end.
BOOL GlobalUnlock(HGLOBAL memory) {
    TGlobalBlock* b = BlockOf(memory);
    if (!b || b->Locks == 0) return FALSE;
    return --b->Locks > 0 ? TRUE : FALSE;
}

// Null means success; an unknown handle comes back unchanged.
HGLOBAL GlobalFree(HGLOBAL memory) {
    if (!Blocks().erase(memory)) return memory;
    return nullptr;
}

size_t GlobalSize(HGLOBAL memory) {
    TGlobalBlock* b = BlockOf(memory);
    return b ? b->Data.size() : 0;
}

// There is no nesting: a second open fails even for the same window, until CloseClipboard.
BOOL OpenClipboard(HWND owner) {
    TClipboard& c = Board();
    if (c.Open) return FALSE;
    c.Open = true;
    c.OpenedBy = owner;
    c.Changed = false;
    return TRUE;
}

BOOL CloseClipboard() {
    TClipboard& c = Board();
    if (!c.Open) return FALSE;
    // Closed before the observer runs, so the observer can open the clipboard itself.
    c.Open = false;
    if (c.Changed && WindowSystemObserver().ClipboardChanged) WindowSystemObserver().ClipboardChanged();
    return TRUE;
}

BOOL EmptyClipboard() {
    TClipboard& c = Board();
    if (!c.Open) return FALSE;
    // The former owner hears of the loss while its data is still on the board; the handles are
    // freed only after the message returns. A window emptying its own clipboard gets no message.
    if (c.Owner && c.Owner != c.OpenedBy && IsWindow(c.Owner)) SendMessage(c.Owner, WM_DESTROYCLIPBOARD, 0, 0);
    for (auto& [format, data] : c.Data) FreeData(format, data);
    c.Data.clear();
    c.Owner = c.OpenedBy;
    c.Changed = true;
    return TRUE;
}

// On success the board takes over the handle and will free it, so the caller must not. Setting the
// same handle again for a format keeps it instead of freeing it.
HANDLE SetClipboardData(UINT format, HANDLE data) {
    TClipboard& c = Board();
    if (!c.Open || !data) return nullptr;
    auto it = c.Data.find(format);
    if (it != c.Data.end() && it->second != data) FreeData(format, it->second);
    c.Data[format] = data;
    c.Changed = true;
    return data;
}

// The answered handle stays the board's: callers may lock and read it but not free it.
HANDLE GetClipboardData(UINT format) {
    TClipboard& c = Board();
    if (!c.Open) return nullptr;
    auto it = c.Data.find(format);
    if (it != c.Data.end()) return it->second;
    // Text is offered in the other form too, made on first request.
    if (format == CF_UNICODETEXT && c.Data.count(CF_TEXT)) {
        std::u16string text = rtl::Utf8ToUtf16(BlockAsBytes(c.Data[CF_TEXT])) + u'\0';
        // The new block is stored, so later requests get the same handle. Changed stays as it was,
        // since the text itself is the same.
        return c.Data[CF_UNICODETEXT] = TextBlock(text.data(), text.size() * 2);
    }
    if (format == CF_TEXT && c.Data.count(CF_UNICODETEXT)) {
        std::string text = rtl::Utf16ToUtf8(BlockAsUtf16(c.Data[CF_UNICODETEXT]));
        return c.Data[CF_TEXT] = TextBlock(text.c_str(), text.size() + 1);
    }
    return nullptr;
}

// Needs no open clipboard and creates nothing; it counts either text form as both, matching what
// GetClipboardData can deliver.
BOOL IsClipboardFormatAvailable(UINT format) {
    const auto& data = Board().Data;
    if (data.count(format)) return TRUE;
    if (format == CF_TEXT) return data.count(CF_UNICODETEXT) ? TRUE : FALSE;
    if (format == CF_UNICODETEXT) return data.count(CF_TEXT) ? TRUE : FALSE;
    return FALSE;
}

// The same name gets the same number again: the first name gets 0xC000, the next new one 0xC001. 0
// means no name was given.
UINT RegisterClipboardFormatW(LPCWSTR name) {
    if (!name || !*name) return 0;
    TClipboard& c = Board();
    auto it = c.Names.find(name);
    if (it != c.Names.end()) return it->second;
    return c.Names[name] = c.NextFormat++;
}

// Counts stored formats only, so a text form that could still be made is not included until it has
// been requested.
int CountClipboardFormats() { return int(Board().Data.size()); }

HWND GetClipboardOwner() { return IsWindow(Board().Owner) ? Board().Owner : nullptr; }
