/*
 * Keeps images compressed in form data by putting a zlib stream between the form's stream and the
 * usual image reading and writing. The data inside stays in the image's ordinary format, so
 * reading and writing must wrap it the same way. A static object also changes which bitmap class
 * the "bmp" format creates while the program runs.
 */
#include "rtl/xp/XPImages.h"

#include "rtl/xp/korvexzlib.h"

namespace {

TGraphic* NewCompressedBitmap() { return new TCompressedBitmap; }
const TGraphicClassInfo CompressedBitmapClassInfo{"TCompressedBitmap", &NewCompressedBitmap};

// Pictures that load ".bmp" files make compressed bitmaps; form data may name either class.
struct TXPImagesRegistration {
    TXPImagesRegistration() {
        // TBitmap gives up "bmp" before the compressed class takes it, then returns under "bmpx"
        // so that it stays registered.
        TPicture::UnregisterGraphicClass(TBitmap::GraphicClassOf());
        TPicture::RegisterFileFormat("bmp", "Bitmaps", TCompressedBitmap::GraphicClassOf());
        TPicture::RegisterFileFormat("bmpx", "Bitmaps", TBitmap::GraphicClassOf());
    }
    ~TXPImagesRegistration() {
        TPicture::UnregisterGraphicClass(TCompressedBitmap::GraphicClassOf());
        TPicture::RegisterFileFormat("bmp", "Bitmaps", TBitmap::GraphicClassOf());
    }
} XPImagesRegistration;

}  // namespace

const TClassInfo TXPImageList::Class = ClassInfoOf<TXPImageList>("TXPImageList", &TImageList::Class);
const TClassInfo TCompressedBitmap::Class = ClassInfoOf<TCompressedBitmap>("TCompressedBitmap", &TBitmap::Class);

void TXPImageList::DefineProperties(TFiler& filer) {
    filer.DefineBinaryProperty(
        "CompressedBitmap", [this](TStream& s) { ReadData(s); }, [this](TStream& s) { WriteData(s); }, Count() > 0);
}

void TXPImageList::ReadData(TStream& stream) {
    HIMAGELIST list = nullptr;
    try {
        TDecompressionStream z(stream);
        list = ImageList_Read(z);
    } catch (const EZlibError&) {
        // Damaged zlib data and data without an image list end in the same EReadError, and the
        // current images stay untouched because SetHandle is not reached.
        list = nullptr;
    }
    if (!list) throw EReadError("Failed to read ImageList data from stream");
    SetHandle(list);
}

void TXPImageList::WriteData(TStream& stream) {
    TCompressionStream z(zlMax, stream);
    TImageList::WriteData(z);
    // Finish writes out what the compressor still holds; without it the data could end early.
    z.Finish();
}

TGraphicClass TCompressedBitmap::GraphicClassOf() { return &CompressedBitmapClassInfo; }

void TCompressedBitmap::ReadData(TStream& stream) {
    TDecompressionStream z(stream);
    TBitmap::ReadData(z);
}

void TCompressedBitmap::WriteData(TStream& stream) {
    TCompressionStream z(zlMax, stream);
    TBitmap::WriteData(z);
    z.Finish();
}
