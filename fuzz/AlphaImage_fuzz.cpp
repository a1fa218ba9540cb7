// Alpha images and the pictures an alpha bitmap also reads (bitmap files and their form data):
// any bytes end in an image or in the runtime's exceptions, never in a crash or a hang.
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/Streams.h"
#include "rtl/xp/AlphaImage.h"

#include <string>

VELMORA_FUZZ_TARGET(AlphaImage) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    try {
        TStringStream s(bytes);
        TAlphaImage image;
        image.LoadFromStream(s);
    } catch (const Exception&) {
    }
    try {
        TStringStream s(bytes);
        TAlphaBitmap bitmap;
        bitmap.LoadFromStream(s);
        bitmap.SetWidth(bitmap.Width() + 1);
        TMemoryStream saved;
        bitmap.SaveToStream(saved);
    } catch (const Exception&) {
    }
    return 0;
}
