#pragma once
// The checkered pattern of drag lines and dotted frames: an 8 x 8 bitmap whose pixels alternate
// between the two colours, shared per pair of colours and kept until the process ends.
#include "platform/vcl/Graphics.h"

TBitmap* AllocPatternBitmap(TColor bkColor, TColor fgColor);
