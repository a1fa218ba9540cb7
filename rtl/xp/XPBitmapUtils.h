#pragma once
// The grey and the disabled look of 32-bit glyph bitmaps.
#include "platform/vcl/Graphics.h"

// Colour bytes become the grey level of the pixel; alpha stays. EInvalidGraphicOperation for a
// bitmap that is not 32 bits per pixel.
void GrayscaleBitmap32(TBitmap& bitmap);
// Colour bytes become 255 - (255 - grey level) x 3 div 5, a lighter grey; alpha becomes 0.
void DisabledBitmap32(TBitmap& bitmap);
