// Drawing objects: the handle table, stock objects, pens, brushes, fonts and bitmaps.
#include "platform/win/WinError.h"
#include "platform/gdi/GdiInternal.h"

#include "platform/rtl/Unicode.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <unordered_set>

using namespace velmora::gdi;

namespace {

// Never destroyed: objects that statics own (caches of pictures) are deleted by those statics'
// destructors at exit, which may run after this table's would have.
std::unordered_set<const void*>& LiveObjects() {
    // Being a function-local static, the set is built on first use, even when that use comes from
    // the constructor of another static.
    static auto* live = new std::unordered_set<const void*>;
    return *live;
}

// The Stock mark is what DeleteObject and Release test before destroying, so these shared objects
// outlive every delete request.
HGDIOBJ MakeStock(HGDIOBJ__* o) {
    o->Stock = true;
    return o;
}

HBRUSH StockBrush(COLORREF c) {
    auto* b = new TBrushObject;
    b->Color = c;
    return MakeStock(b);
}

HPEN StockPen(int style, COLORREF c) {
    auto* p = new TPenObject;
    p->Style = style;
    p->Color = c;
    return MakeStock(p);
}

// The copy has no bound of its own: a face must be at most 31 characters, and its terminator comes
// from the zeros already in lfFaceName.
HFONT StockFont(const char16_t* face, LONG height, LONG weight) {
    auto* f = new TFontObject;
    f->Log.lfHeight = height;
    f->Log.lfWeight = weight;
    std::u16string_view name(face);
    std::copy(name.begin(), name.end(), f->Log.lfFaceName);
    return MakeStock(f);
}

// Builds the shared objects on the first call and returns the same table afterwards. Slots are
// indexed by stock number; number 9 has no object, so its slot stays null.
HGDIOBJ* StockTable() {
    static HGDIOBJ table[DC_PEN + 1] = {};
    static bool made = false;
    if (!made) {
        made = true;
        table[WHITE_BRUSH] = StockBrush(0xFFFFFF);
        table[LTGRAY_BRUSH] = StockBrush(0xC0C0C0);
        table[GRAY_BRUSH] = StockBrush(0x808080);
        table[DKGRAY_BRUSH] = StockBrush(0x404040);
        table[BLACK_BRUSH] = StockBrush(0x000000);
        auto* nb = new TBrushObject;
        nb->Style = BS_NULL;
        table[NULL_BRUSH] = MakeStock(nb);
        table[WHITE_PEN] = StockPen(PS_SOLID, 0xFFFFFF);
        table[BLACK_PEN] = StockPen(PS_SOLID, 0x000000);
        table[NULL_PEN] = StockPen(PS_NULL, 0);
        table[OEM_FIXED_FONT] = StockFont(u"Terminal", 12, FW_NORMAL);
        table[ANSI_FIXED_FONT] = StockFont(u"Courier", 13, FW_NORMAL);
        table[ANSI_VAR_FONT] = StockFont(u"MS Sans Serif", 13, FW_NORMAL);
        table[SYSTEM_FONT] = StockFont(u"System", 16, FW_BOLD);
        // Described like SYSTEM_FONT but a separate object, so the two handles compare unequal.
        table[DEVICE_DEFAULT_FONT] = StockFont(u"System", 16, FW_BOLD);
        table[DEFAULT_PALETTE] = MakeStock(new TPaletteObject);
        table[SYSTEM_FIXED_FONT] = StockFont(u"Fixedsys", 15, FW_NORMAL);
        // A negative height asks for character height; the positive ones above ask for cell
        // height.
        table[DEFAULT_GUI_FONT] = StockFont(u"MS Shell Dlg", -11, FW_NORMAL);
        table[DC_BRUSH] = StockBrush(0xFFFFFF);
        table[DC_PEN] = StockPen(PS_SOLID, 0);
    }
    return table;
}

// Deletes through the base type, so HGDIOBJ__ needs a virtual destructor for the pixels or region
// of a derived object to be freed too.
void DestroyObject(HGDIOBJ__* o) { delete o; }

}  // namespace

// Registration sits in the base constructor and destructor, so an object of any kind enters the
// table when made and leaves it when deleted, with no work for its creator.
HGDIOBJ__::HGDIOBJ__(TObjectKind kind) : Kind(kind) { LiveObjects().insert(this); }
HGDIOBJ__::~HGDIOBJ__() { LiveObjects().erase(this); }

namespace velmora::gdi {

// Looks the address up without reading through it, so a handle to a deleted object can be asked
// about.
bool IsLive(const void* handle) { return handle && LiveObjects().count(handle) != 0; }

// Counts one selection into a device context. Each call needs a matching Release, or a deleted
// object would stay pending.
void Retain(HGDIOBJ h) {
    if (h && IsLive(h)) ++h->SelectCount;
}

// Undoes one Retain and carries out a deletion that DeleteObject put off. A pen selected into two
// contexts has count 2: after DeleteObject the first Release leaves 1, and the second reaches 0
// and destroys it.
void Release(HGDIOBJ h) {
    if (!h || !IsLive(h)) return;
    if (--h->SelectCount <= 0) {
        // Keeps an unmatched Release from leaving a negative count, which would swallow the next
        // Retain.
        h->SelectCount = 0;
        if (h->DeletePending && !h->Stock) DestroyObject(h);
    }
}

// Makes a zero-filled or black bitmap that the caller owns, or returns null with the last error
// set. Each pixel takes a 32-bit word, in monochrome bitmaps as well.
TBitmapObject* NewBitmap(int width, int height, int bitCount) {
    if (width <= 0 || height <= 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A bitmap beyond 2^28 pixels (a gigabyte) is refused rather than attempted; one the memory
    // cannot hold fails as the system's allocation does.
    if (int64_t(width) * height > (int64_t(1) << 28)) {
        // The limit itself passes: 16384 by 16384 is exactly 2^28 pixels, while one more row is
        // refused.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto* b = new TBitmapObject;
    b->Width = width;
    b->Height = height;
    // Only two depths exist inside; whatever is not 1 is held as 32.
    b->BitCount = bitCount == 1 ? 1 : 32;
    try {
        b->Storage.assign(size_t(width) * height, bitCount == 1 ? MonoBlack : 0u);
    } catch (const std::bad_alloc&) {
        // Deleting also takes the half-made bitmap out of the live table.
        delete b;
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    // Bits points into Storage, so it is taken after the fill, and Storage must not be resized
    // from here on.
    b->Bits = b->Storage.data();
    return b;
}

// The pixman region is set up and torn down with the object, so one that was created is always
// valid to pass to pixman.
TRegionObject::TRegionObject() : HGDIOBJ__(TObjectKind::Region) { pixman_region32_init(&Region); }
TRegionObject::~TRegionObject() { pixman_region32_fini(&Region); }

}  // namespace velmora::gdi

// The handle is shared, not owned. Null comes back for a number out of range and also for the
// unused number 9.
HGDIOBJ GetStockObject(int index) {
    if (index < 0 || index > DC_PEN) return nullptr;
    return StockTable()[index];
}

// Device contexts are tested first because they are known to IsLiveDC, not to the table of drawing
// objects.
DWORD GetObjectType(HGDIOBJ object) {
    if (IsLiveDC(reinterpret_cast<HDC>(object))) {
        auto* dc = reinterpret_cast<HDC>(object);
        return dc->Kind == TDCKind::Memory ? OBJ_MEMDC : OBJ_DC;
    }
    if (!IsLive(object)) return 0;
    switch (object->Kind) {
        case TObjectKind::Pen: return OBJ_PEN;
        case TObjectKind::Brush: return OBJ_BRUSH;
        case TObjectKind::Font: return OBJ_FONT;
        case TObjectKind::Bitmap: return OBJ_BITMAP;
        case TObjectKind::Region: return OBJ_REGION;
        case TObjectKind::Palette: return OBJ_PAL;
    }
    return 0;
}

// TRUE does not mean the object is gone: a stock object is left alone, and one still selected is
// only marked for Release to destroy later.
BOOL DeleteObject(HGDIOBJ object) {
    if (!IsLive(object)) return FALSE;
    if (object->Stock) return TRUE;
    // A bitmap in use is refused outright rather than marked, so the caller must select another
    // one first and then delete again.
    if (auto* b = AsBitmap(object); b && b->SelectedInto) return FALSE;
    if (object->SelectCount > 0) {
        object->DeletePending = true;
        return TRUE;
    }
    DestroyObject(object);
    return TRUE;
}

HPEN CreatePen(int style, int width, COLORREF color) {
    auto* p = new TPenObject;
    // Keeps the low four bits: 0x10002, a geometric dotted pen, becomes 2, PS_DOT.
    p->Style = style & PS_STYLE_MASK;
    // The mask lets values up to 15 through; 9 to 15 name no style and become solid.
    if (p->Style > PS_ALTERNATE) p->Style = PS_SOLID;
    p->Width = std::max(width, 0);
    // Drops the high byte, so CLR_INVALID would be stored as plain white, 0xFFFFFF.
    p->Color = color & 0xFFFFFF;
    return p;
}

// Only the x part of the width point is used.
HPEN CreatePenIndirect(const LOGPEN* pen) {
    if (!pen) return nullptr;
    return CreatePen(int(pen->lopnStyle), pen->lopnWidth.x, pen->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto* b = new TBrushObject;
    b->Color = color & 0xFFFFFF;
    return b;
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    auto* b = new TBrushObject;
    b->Style = BS_HATCHED;
    b->Hatch = hatch;
    b->Color = color & 0xFFFFFF;
    return b;
}

// Copies the pixels, so the source bitmap may be changed or deleted while the brush lives on. Rows
// are appended without gaps: pixel (x, y) ends up at y * PatternWidth + x.
HBRUSH CreatePatternBrush(HBITMAP bitmap) {
    auto* src = AsBitmap(bitmap);
    if (!src) return nullptr;
    auto* b = new TBrushObject;
    b->Style = BS_PATTERN;
    b->PatternWidth = src->Width;
    b->PatternHeight = src->Height;
    b->PatternMono = src->BitCount == 1;
    b->Pattern.reserve(size_t(src->Width) * src->Height);
    for (int y = 0; y < src->Height; ++y) b->Pattern.insert(b->Pattern.end(), src->Row(y), src->Row(y) + src->Width);
    return b;
}

// The meaning of lbHatch depends on the style: a hatch number for BS_HATCHED, a bitmap handle for
// BS_PATTERN.
HBRUSH CreateBrushIndirect(const LOGBRUSH* brush) {
    if (!brush) return nullptr;
    switch (brush->lbStyle) {
        case BS_SOLID: return CreateSolidBrush(brush->lbColor);
        // Hands out the shared stock brush. The caller may still pass it to DeleteObject, which
        // leaves stock objects alone.
        case BS_NULL: return GetStockObject(NULL_BRUSH);
        case BS_HATCHED: return CreateHatchBrush(int(brush->lbHatch), brush->lbColor);
        case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(brush->lbHatch));
        default: return nullptr;
    }
}

HFONT CreateFontIndirectW(const LOGFONTW* font) {
    if (!font) return nullptr;
    auto* f = new TFontObject;
    f->Log = *font;
    // The caller's name may fill all 32 units; forcing the last to zero keeps the stored one
    // terminated.
    f->Log.lfFaceName[LF_FACESIZE - 1] = 0;
    return f;
}

HFONT CreateFontW(int height, int width, int escapement, int orientation, int weight, DWORD italic,
                  DWORD underline, DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision,
                  DWORD quality, DWORD pitchAndFamily, LPCWSTR faceName) {
    LOGFONTW lf;
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = BYTE(italic);
    lf.lfUnderline = BYTE(underline);
    lf.lfStrikeOut = BYTE(strikeOut);
    lf.lfCharSet = BYTE(charSet);
    lf.lfOutPrecision = BYTE(outPrecision);
    lf.lfClipPrecision = BYTE(clipPrecision);
    lf.lfQuality = BYTE(quality);
    lf.lfPitchAndFamily = BYTE(pitchAndFamily);
    if (faceName) {
        // Stops at 31 units, so the zero already in the last slot ends the name. A null face
        // leaves the name empty.
        for (int i = 0; i < LF_FACESIZE - 1 && faceName[i]; ++i) lf.lfFaceName[i] = faceName[i];
    }
    return CreateFontIndirectW(&lf);
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitCount, const void* bits) {
    if (planes != 1) return nullptr;
    // 24-bit input is widened to 32 while it is copied below.
    const int depth = bitCount == 1 ? 1 : 32;
    TBitmapObject* b = NewBitmap(width, height, depth);
    if (!b) return nullptr;
    if (bits) {
        if (depth == 1) {
            // Device-dependent monochrome rows are padded to 16 bits; a set bit is white.
            const auto* src = static_cast<const uint8_t*>(bits);
            // Width 10 gives (25 / 16) * 2 = 2 bytes and width 17 gives 4. Pixel 10 is then read
            // from byte 1 with mask 0x80 >> 2 = 0x20.
            const int stride = ((width + 15) / 16) * 2;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x)
                    b->Row(y)[x] = (src[y * stride + x / 8] & (0x80 >> (x % 8))) ? MonoWhite : MonoBlack;
        } else if (bitCount == 32) {
            // Rows of 32-bit pixels have no padding, so the whole block is copied at once, high
            // bytes included.
            std::memcpy(b->Bits, bits, size_t(width) * height * 4);
        } else if (bitCount == 24) {
            const auto* src = static_cast<const uint8_t*>(bits);
            // Rows are padded to an even length: width 3 needs 9 bytes and takes 10.
            const int stride = ((width * 3 + 1) / 2) * 2;
            for (int y = 0; y < height; ++y)
                for (int x = 0; x < width; ++x) {
                    const uint8_t* p = src + y * stride + x * 3;
                    // Source bytes run blue, green, red, so 10 20 30 (hex) becomes 0xFF302010,
                    // with the high byte filled in as opaque.
                    b->Row(y)[x] = 0xFF000000u | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
                }
        }
    }
    return b;
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
    if (!IsLiveDC(dc)) return nullptr;
    TBitmapObject* target = PeekTargetOf(dc);
    // Monochrome results only from a memory context whose current target is monochrome; everything
    // else gets 32 bits.
    const int depth = (dc->Kind == TDCKind::Memory && target && target->BitCount == 1) ? 1 : 32;
    return NewBitmap(width, height, depth);
}

// Accepts uncompressed 32-bit pixels alone and gives the caller a direct pointer to them.
HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE, DWORD) {
    // Cleared before any check, so each failure below leaves the caller a null pointer.
    if (bits) *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    // Longer headers are accepted too, since they begin with the same 40 bytes.
    if (h.biSize < 40 || h.biPlanes != 1 || h.biBitCount != 32 || h.biCompression != BI_RGB) return nullptr;
    // Negated in 64 bits because the smallest LONG has a magnitude, 2147483648, that int cannot
    // hold; the next line refuses it.
    const int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    if (height > INT32_MAX) return nullptr;
    TBitmapObject* b = NewBitmap(h.biWidth, int(height), 32);
    if (!b) return nullptr;
    b->IsDib = true;
    // A positive height means that the first row in memory is the bottom one.
    b->BottomUp = h.biHeight > 0;
    // The pointer leads into the bitmap's own storage and ends with the bitmap.
    if (bits) *bits = b->Bits;
    return b;
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size) {
    if (!AsBitmap(bitmap) || !size) return FALSE;
    *size = SIZE{};
    return TRUE;
}

// With a null buffer it answers the size needed; otherwise it copies what fits and returns the
// number of bytes copied.
int GetObjectW(HGDIOBJ object, int size, void* buffer) {
    if (!IsLive(object)) return 0;
    auto put = [&](const auto& value) -> int {
        const int need = int(sizeof(value));
        if (!buffer) return need;
        const int n = std::min(size, need);
        if (n <= 0) return 0;
        std::memcpy(buffer, &value, size_t(n));
        return n;
    };
    switch (object->Kind) {
        case TObjectKind::Pen: {
            auto* p = static_cast<TPenObject*>(object);
            LOGPEN lp;
            lp.lopnStyle = UINT(p->Style);
            lp.lopnWidth.x = p->Width;
            lp.lopnColor = p->Color;
            return put(lp);
        }
        case TObjectKind::Brush: {
            auto* b = static_cast<TBrushObject*>(object);
            LOGBRUSH lb;
            lb.lbStyle = b->Style;
            lb.lbColor = b->Color;
            lb.lbHatch = uintptr_t(b->Hatch);
            return put(lb);
        }
        case TObjectKind::Font: return put(static_cast<TFontObject*>(object)->Log);
        case TObjectKind::Bitmap: {
            auto* b = static_cast<TBitmapObject*>(object);
            BITMAP bm;
            bm.bmWidth = b->Width;
            bm.bmHeight = b->Height;
            bm.bmBitsPixel = WORD(b->BitCount);
            // Reports the packed row size, not the one held in memory: a monochrome width of 10
            // gives 2 bytes, a 32-bit one gives 40.
            bm.bmWidthBytes = b->BitCount == 1 ? ((b->Width + 15) / 16) * 2 : b->Width * 4;
            bm.bmBits = b->IsDib ? b->Bits : nullptr;
            // The longer structure goes only to callers with room for it. A query with a null
            // buffer and size 0 therefore gets the size of BITMAP, even for a DIB.
            if (b->IsDib && size >= int(sizeof(DIBSECTION))) {
                DIBSECTION ds;
                ds.dsBm = bm;
                ds.dsBmih.biWidth = b->Width;
                ds.dsBmih.biHeight = b->BottomUp ? b->Height : -b->Height;
                ds.dsBmih.biBitCount = 32;
                // Cannot overflow: NewBitmap allows 2^28 pixels at most, which is 2^30 bytes.
                ds.dsBmih.biSizeImage = DWORD(b->Width) * 4 * b->Height;
                return put(ds);
            }
            return put(bm);
        }
        default: return 0;
    }
}

// Puts the object into its slot of the context and returns the one it replaces, so the caller can
// restore it later. Selections are counted here, which is what lets DeleteObject wait.
HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
    if (!IsLiveDC(dc) || !IsLive(object)) return nullptr;
    HGDIOBJ* slot = nullptr;
    switch (object->Kind) {
        case TObjectKind::Pen: slot = &dc->S.Pen; break;
        case TObjectKind::Brush: slot = &dc->S.Brush; break;
        case TObjectKind::Font: slot = &dc->S.Font; break;
        case TObjectKind::Region: {
            // Selecting a region sets the clip region and answers its complexity.
            const int kind = SelectClipRgn(dc, object);
            // The result is a small region code in the shape of a handle; it must not be used as
            // an object.
            return reinterpret_cast<HGDIOBJ>(intptr_t(kind));
        }
        case TObjectKind::Bitmap: {
            if (dc->Kind != TDCKind::Memory) return nullptr;
            auto* b = static_cast<TBitmapObject*>(object);
            // A bitmap belongs to one context at a time, though selecting it again into the same
            // one is allowed.
            if (b->SelectedInto && b->SelectedInto != dc) return nullptr;
            auto* old = AsBitmap(dc->S.Bitmap);
            // Without this the replaced bitmap would look in use, and DeleteObject would go on
            // refusing it.
            if (old && old != b) old->SelectedInto = nullptr;
            b->SelectedInto = dc;
            slot = &dc->S.Bitmap;
            break;
        }
        case TObjectKind::Palette: return GetStockObject(DEFAULT_PALETTE);
    }
    HGDIOBJ previous = *slot;
    // Selecting the current object again must not change its count.
    if (previous == object) return previous;
    Retain(object);
    *slot = object;
    // If the previous object was waiting for deletion and this was its last selection, it is
    // destroyed here, and the handle returned is no longer live.
    Release(previous);
    return previous;
}

// Returns the handle without retaining it.
HGDIOBJ GetCurrentObject(HDC dc, UINT type) {
    if (!IsLiveDC(dc)) return nullptr;
    switch (type) {
        case OBJ_PEN: return dc->S.Pen;
        case OBJ_BRUSH: return dc->S.Brush;
        case OBJ_FONT: return dc->S.Font;
        case OBJ_BITMAP: return dc->S.Bitmap;
        case OBJ_PAL: return GetStockObject(DEFAULT_PALETTE);
        default: return nullptr;
    }
}

// ---- Narrow logical fonts ----

namespace {

LOGFONTA ToNarrowLogFont(const LOGFONTW& w) {
    LOGFONTA a;
    // Both forms share the same first 28 bytes, five LONGs and eight BYTEs, so everything before
    // the face name is copied as a block.
    std::memcpy(static_cast<void*>(&a), static_cast<const void*>(&w), offsetof(LOGFONTA, lfFaceName));
    size_t length = 0;
    while (length < LF_FACESIZE && w.lfFaceName[length]) ++length;
    const std::string face = velmora::rtl::Utf16ToUtf8(std::u16string(w.lfFaceName, w.lfFaceName + length));
    // The limit counts UTF-8 bytes: of a name with 20 two-byte letters, 40 bytes, the first 31 are
    // kept. The zeroed last byte ends it.
    std::memcpy(a.lfFaceName, face.data(), std::min(face.size(), size_t(LF_FACESIZE - 1)));
    return a;
}

LOGFONTW ToWideLogFont(const LOGFONTA& a) {
    LOGFONTW w;
    std::memcpy(static_cast<void*>(&w), static_cast<const void*>(&a), offsetof(LOGFONTA, lfFaceName));
    // strnlen stops at the array's end when the narrow name has no terminator.
    const std::u16string face = velmora::rtl::Utf8ToUtf16(std::string(a.lfFaceName, strnlen(a.lfFaceName, LF_FACESIZE)));
    for (size_t i = 0; i < face.size() && i + 1 < LF_FACESIZE; ++i) w.lfFaceName[i] = WCHAR(face[i]);
    return w;
}

}  // namespace

// Only fonts differ between the two forms, so other objects, dead handles included, go straight to
// GetObjectW. A font is read whole, converted, and then cut to the caller's size.
int GetObjectA(HGDIOBJ object, int size, void* buffer) {
    if (!IsLive(object) || object->Kind != TObjectKind::Font) return GetObjectW(object, size, buffer);
    LOGFONTW wide;
    if (GetObjectW(object, sizeof wide, &wide) != int(sizeof wide)) return 0;
    const LOGFONTA narrow = ToNarrowLogFont(wide);
    if (!buffer) return int(sizeof narrow);
    const int n = std::min(size, int(sizeof narrow));
    if (n <= 0) return 0;
    std::memcpy(buffer, &narrow, size_t(n));
    return n;
}

HFONT CreateFontIndirectA(const LOGFONTA* font) {
    if (!font) return nullptr;
    const LOGFONTW wide = ToWideLogFont(*font);
    return CreateFontIndirectW(&wide);
}
