// Image lists from form data, compressed and plain: any bytes end in a list or in the read
// error, never in a crash or a hang.
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/Streams.h"
#include "rtl/xp/XPImages.h"

#include <string>

VELMORA_FUZZ_TARGET(CompressedImageList) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        TStringStream s(bytes);
        TXPImageList list(nullptr);
        list.ReadData(s);
        TBitmap image;
        list.GetBitmap(0, &image);
    } catch (const EReadError&) {
    }
    TStringStream plain(bytes);
    if (HIMAGELIST list = ImageList_Read(plain)) ImageList_Destroy(list);
    try {
        TStringStream s(bytes);
        TCompressedBitmap bitmap;
        bitmap.ReadData(s);
    } catch (const Exception&) {
    }
    return 0;
}
