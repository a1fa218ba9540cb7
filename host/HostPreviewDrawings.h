#pragma once
// What the servers' preview forms draw, read from the stand-in's files, and how it is drawn.
//
// A component of a symbol library (a section of the INI text, see HostLibraryServers.h) is drawn
// from these keys; coordinates are whole grid units, y up:
//   Outline=Left,Bottom,Right,Top                     the body, a rectangle
//   Pin1=Designator,Name,X,Y,Orientation,Length       Pin2=..., counted from 1 up to the first gap;
//                                                     the pin starts at (X, Y) on the body and
//                                                     points away from it: Orientation 0 right,
//                                                     90 up, 180 left, 270 down
// A footprint of a PCB library likewise, in mils:
//   Outline=Left,Bottom,Right,Top                     the silkscreen, a rectangle
//   Pad1=Designator,X,Y,Width,Height,Shape            Pad2=...; Shape Rectangle, Round or Octagon
// A sheet (HostSheets.h) is drawn as a frame with the title block of its keys and one box per
// sheet object, named by its first reference text.
//
// A key that does not read as given is left out and named in the drawing's Skipped list; a
// section without any of these keys is drawn as its name alone. Everything drawn is fitted into
// the rectangle it is given, keeping its proportions; an empty rectangle draws nothing.
#include "host/HostSheets.h"
#include "platform/vcl/Graphics.h"

#include <string>
#include <vector>

struct THostPin {
    std::string Designator, Name;
    int X = 0, Y = 0, Orientation = 0, Length = 0;
};

struct THostOutline {
    bool Present = false;
    int Left = 0, Bottom = 0, Right = 0, Top = 0;
};

struct THostSymbol {
    std::string Name;
    THostOutline Outline;
    std::vector<THostPin> Pins;
    std::vector<std::string> Skipped;
};

struct THostPad {
    std::string Designator;
    int X = 0, Y = 0, Width = 0, Height = 0, Shape = 0;  // a PcbPadShape... of RT_HostPreviews.h
};

struct THostSegment {
    int X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
};

struct THostFootprint {
    std::string Name;
    std::vector<THostSegment> Outline;
    std::vector<THostPad> Pads;
    std::vector<std::string> Skipped;
};

// The component (footprint) Name of a library file; false with Why ("no such file", "none", or
// why the file cannot be read) when there is none.
bool ReadHostSymbol(const std::string& LibraryPath, const std::string& Name, THostSymbol& Symbol, std::string& Why);
bool ReadHostFootprint(const std::string& LibraryPath, const std::string& Name, THostFootprint& Footprint,
                       std::string& Why);

void DrawHostSymbol(TCanvas& Canvas, const RECT& Area, const THostSymbol& Symbol);
void DrawHostFootprint(TCanvas& Canvas, const RECT& Area, const THostFootprint& Footprint);
void DrawHostSheet(TCanvas& Canvas, const RECT& Area, const THostSheetContent& Sheet);

// The colours the drawings use, for tests that look at pixels.
inline constexpr TColor SymbolBodyColor = RGB(255, 255, 176);
inline constexpr TColor SymbolLineColor = RGB(128, 0, 0);
inline constexpr TColor SymbolPinColor = RGB(0, 0, 128);
inline constexpr TColor FootprintBackgroundColor = RGB(0, 0, 0);
inline constexpr TColor FootprintPadColor = RGB(255, 0, 0);
inline constexpr TColor FootprintOutlineColor = RGB(255, 255, 0);
inline constexpr TColor SheetPaperColor = RGB(255, 255, 240);
inline constexpr TColor SheetLineColor = RGB(128, 0, 0);
inline constexpr TColor SheetObjectColor = RGB(230, 230, 255);
