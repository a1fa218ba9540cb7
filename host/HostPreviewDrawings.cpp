/*
 * Reads symbols and footprints from INI library files and draws them, as well as sheets, on a
 * canvas. A reader opens the section, checks its keys and fills a plain structure, noting a
 * misread key instead of failing. To draw a symbol or footprint, its bounds are gathered first; a
 * sheet has a fixed page size. A TFit then maps drawing units to pixels for the painting. Pen,
 * brush and font are shared state of the canvas, so the order in which they are set matters.
 */
#include "host/HostPreviewDrawings.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "rtl/RT_HostPreviews.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

// Splits at commas and trims spaces, keeping empty fields: "1, A,,5" gives "1", "A", "" and "5".
// An empty text gives one empty field, which the callers' checks on the field count turn away.
std::vector<std::string> Fields(const std::string& text) {
    std::vector<std::string> fields;
    size_t start = 0;
    while (true) {
        const size_t comma = text.find(',', start);
        std::string field = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        const size_t first = field.find_first_not_of(' ');
        field = first == std::string::npos ? std::string() : field.substr(first, field.find_last_not_of(' ') - first + 1);
        fields.push_back(std::move(field));
        if (comma == std::string::npos) return fields;
        start = comma + 1;
    }
}

// Library coordinates stay well inside what the scaling can take.
constexpr int CoordinateLimit = 1000000;

bool Number(const std::string& text, int& value) {
    const char* end = text.data() + text.size();
    auto [at, error] = std::from_chars(text.data(), end, value);
    // The whole field has to be a number: "12x" stops from_chars before the end and is refused, as
    // is a value past int or the limit.
    return error == std::errc() && at == end && !text.empty() && value >= -CoordinateLimit && value <= CoordinateLimit;
}

bool Numbers(const std::vector<std::string>& fields, size_t from, std::initializer_list<int*> values) {
    // Checked before any field is read, so the index below stays in range. A later field that
    // fails leaves the earlier targets already written, so a caller must not use them after false.
    if (fields.size() < from + values.size()) return false;
    size_t i = from;
    for (int* value : values)
        if (!Number(fields[i++], *value)) return false;
    return true;
}

bool ReadOutline(const std::string& text, THostOutline& outline) {
    const std::vector<std::string> f = Fields(text);
    if (f.size() != 4 || !Numbers(f, 0, {&outline.Left, &outline.Bottom, &outline.Right, &outline.Top})) return false;
    // The corners may come in either order: 10,0,-10,5 becomes Left -10 and Right 10, which the
    // bounds and the drawing count on.
    if (outline.Left > outline.Right) std::swap(outline.Left, outline.Right);
    if (outline.Bottom > outline.Top) std::swap(outline.Bottom, outline.Top);
    outline.Present = true;
    return true;
}

bool ReadPin(const std::string& text, THostPin& pin) {
    const std::vector<std::string> f = Fields(text);
    if (f.size() != 6 || !Numbers(f, 2, {&pin.X, &pin.Y, &pin.Orientation, &pin.Length})) return false;
    if (pin.Orientation % 90 != 0 || pin.Length < 0) return false;
    // Brings quarter turns into 0 to 270, the values PinEnd and the label placing switch on: -90
    // gives 270 and 450 gives 90.
    pin.Orientation = ((pin.Orientation % 360) + 360) % 360;
    pin.Designator = f[0];
    pin.Name = f[1];
    return true;
}

bool ReadPad(const std::string& text, THostPad& pad) {
    const std::vector<std::string> f = Fields(text);
    if (f.size() != 6 || !Numbers(f, 1, {&pad.X, &pad.Y, &pad.Width, &pad.Height})) return false;
    if (pad.Width <= 0 || pad.Height <= 0) return false;
    static const char* const Shapes[] = {"Rectangle", "Round", "Octagon"};
    // The index is stored as the shape, so the order of the names has to match the PcbPadShape
    // constants the drawing compares with. Names match by exact case.
    for (int shape = 0; shape < 3; ++shape)
        if (f[5] == Shapes[shape]) {
            pad.Designator = f[0];
            pad.Shape = shape;
            return true;
        }
    return false;
}

// The section of a library file: false with Why when there is none.
bool OpenSection(const std::string& path, const std::string& name, TMemIniFile& file, std::string& why) {
    if (!FileExists(path)) {
        why = "no such file";
        return false;
    }
    if (!file.LoadError().empty()) {
        why = "unreadable: " + file.LoadError();
        return false;
    }
    if (name.empty() || !file.SectionExists(name)) {
        why = "none";
        return false;
    }
    return true;
}

// Reads Key1, Key2, ... up to the first key the section lacks.
template <class T, class Reader>
void ReadNumbered(TMemIniFile& file, const std::string& section, const std::string& key, std::vector<T>& items,
                  std::vector<std::string>& skipped, Reader read) {
    for (int i = 1;; ++i) {
        const std::string name = key + std::to_string(i);
        // A missing key ends the list, while a bad one is only noted: with Pin2 misread and Pin4
        // missing, pins 1 and 3 are kept, Pin2 goes to skipped and a Pin5 is not looked at.
        if (!file.ValueExists(section, name)) return;
        T item;
        if (read(file.ReadString(section, name, ""), item)) items.push_back(std::move(item));
        else skipped.push_back(name);
    }
}

// Maps drawing units (y up) onto a rectangle of the canvas, the whole drawing fitted and centred.
class TFit {
public:
    // Takes the smaller of the two scales so both directions fit, then centres the rest. A drawing
    // of 200 by 100 from (0, 0) in a 120 by 120 area at the origin with margin 10 gets scale 0.5,
    // FX0 10 and FY0 85: X(200) is 110, Y(0) is 85 and Y(100) is 35, as canvas y grows downwards.
    TFit(const RECT& area, double left, double bottom, double right, double top, int margin) {
        const double width = area.right - area.left - 2.0 * margin, height = area.bottom - area.top - 2.0 * margin;
        // Spans of at least 1 keep the division below from dividing by zero when the points share
        // a coordinate.
        const double spanX = std::max(right - left, 1.0), spanY = std::max(top - bottom, 1.0);
        // An area smaller than its margins gives a negative size; the scale then stops at 0
        // instead of turning the drawing over.
        FScale = std::max(std::min(width / spanX, height / spanY), 0.0);
        FX0 = area.left + (area.right - area.left - spanX * FScale) / 2 - left * FScale;
        FY0 = area.top + (area.bottom - area.top - spanY * FScale) / 2 + top * FScale;
        if (right - left < 1.0) FX0 += FScale * 0.5;
        if (top - bottom < 1.0) FY0 -= FScale * 0.5;
    }
    int X(double x) const { return int(std::lround(FX0 + x * FScale)); }
    int Y(double y) const { return int(std::lround(FY0 - y * FScale)); }
    int Size(double d) const { return int(std::lround(d * FScale)); }
    double Scale() const { return FScale; }

private:
    double FScale, FX0, FY0;
};

// Starts turned inside out, so the first Add sets all four sides, and Left is above Right only
// while nothing was added. A single point gives Left equal to Right and is not empty.
struct TBounds {
    double Left = std::numeric_limits<double>::max(), Bottom = Left;
    double Right = std::numeric_limits<double>::lowest(), Top = Right;
    void Add(double x, double y) {
        Left = std::min(Left, x);
        Right = std::max(Right, x);
        Bottom = std::min(Bottom, y);
        Top = std::max(Top, y);
    }
    bool Empty() const { return Left > Right; }
};

bool Drawable(const RECT& area) { return area.right - area.left > 0 && area.bottom - area.top > 0; }

void Fill(TCanvas& canvas, const RECT& area, TColor color) {
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(color);
    canvas.FillRect(area);
}

void SetFont(TCanvas& canvas, int height, TColor color) {
    canvas.Font().SetName("Tahoma");
    // A negative height asks for the character height without the internal leading. The clamp
    // keeps labels within bounds at any scale: 3 becomes -6 and 40 becomes -14.
    canvas.Font().SetHeight(-std::clamp(height, 6, 14));
    canvas.Font().SetColor(color);
    // Text then leaves what is under it visible, but the brush stays clear, so a filled shape
    // after a label has to set bsSolid again.
    canvas.Brush().SetStyle(bsClear);
}

void CentredText(TCanvas& canvas, int x, int y, const std::string& text) {
    const SIZE size = canvas.TextExtent(text);
    canvas.TextOut(x - size.cx / 2, y - size.cy / 2, text);
}

// Counts on the orientation ReadPin has brought to 0, 90, 180 or 270; the default case is 0,
// pointing right.
POINT PinEnd(const THostPin& pin) {
    switch (pin.Orientation) {
        case 90: return {pin.X, pin.Y + pin.Length};
        case 180: return {pin.X - pin.Length, pin.Y};
        case 270: return {pin.X, pin.Y - pin.Length};
        default: return {pin.X + pin.Length, pin.Y};
    }
}

}  // namespace

bool ReadHostSymbol(const std::string& LibraryPath, const std::string& Name, THostSymbol& Symbol, std::string& Why) {
    TMemIniFile file(LibraryPath);
    if (!OpenSection(LibraryPath, Name, file, Why)) return false;
    // Cleared only once the section is found, so a failed read leaves the caller's symbol as it
    // was.
    Symbol = THostSymbol();
    Symbol.Name = Name;
    if (file.ValueExists(Name, "Outline") && !ReadOutline(file.ReadString(Name, "Outline", ""), Symbol.Outline))
        Symbol.Skipped.push_back("Outline");
    ReadNumbered(file, Name, "Pin", Symbol.Pins, Symbol.Skipped, ReadPin);
    return true;
}

bool ReadHostFootprint(const std::string& LibraryPath, const std::string& Name, THostFootprint& Footprint,
                       std::string& Why) {
    TMemIniFile file(LibraryPath);
    if (!OpenSection(LibraryPath, Name, file, Why)) return false;
    Footprint = THostFootprint();
    Footprint.Name = Name;
    THostOutline outline;
    if (file.ValueExists(Name, "Outline")) {
        if (ReadOutline(file.ReadString(Name, "Outline", ""), outline)) {
            // The rectangle is stored as four separate lines, walked round from the bottom edge,
            // the same form in which the footprint preview gathers its outline.
            Footprint.Outline = {{outline.Left, outline.Bottom, outline.Right, outline.Bottom},
                                 {outline.Right, outline.Bottom, outline.Right, outline.Top},
                                 {outline.Right, outline.Top, outline.Left, outline.Top},
                                 {outline.Left, outline.Top, outline.Left, outline.Bottom}};
        } else {
            Footprint.Skipped.push_back("Outline");
        }
    }
    ReadNumbered(file, Name, "Pad", Footprint.Pads, Footprint.Skipped, ReadPad);
    return true;
}

void DrawHostSymbol(TCanvas& Canvas, const RECT& Area, const THostSymbol& Symbol) {
    if (!Drawable(Area)) return;
    Fill(Canvas, Area, clWhite);
    TBounds bounds;
    if (Symbol.Outline.Present) {
        bounds.Add(Symbol.Outline.Left, Symbol.Outline.Bottom);
        bounds.Add(Symbol.Outline.Right, Symbol.Outline.Top);
    }
    for (const THostPin& pin : Symbol.Pins) {
        bounds.Add(pin.X, pin.Y);
        const POINT end = PinEnd(pin);
        bounds.Add(end.x, end.y);
    }
    SetFont(Canvas, 11, SymbolLineColor);
    if (bounds.Empty()) {
        CentredText(Canvas, (Area.left + Area.right) / 2, (Area.top + Area.bottom) / 2, Symbol.Name);
        return;
    }
    // Room for the name below the drawing.
    RECT drawing = Area;
    // The strip is a quarter of the height, at most 16 pixels: 240 leaves 224 for the drawing, 40
    // leaves 30.
    drawing.bottom -= std::min(16L, long(Area.bottom - Area.top) / 4);
    const TFit fit(drawing, bounds.Left, bounds.Bottom, bounds.Right, bounds.Top, 8);
    Canvas.Pen().SetWidth(1);
    if (Symbol.Outline.Present) {
        Canvas.Pen().SetColor(SymbolLineColor);
        Canvas.Brush().SetStyle(bsSolid);
        Canvas.Brush().SetColor(SymbolBodyColor);
        // GDI leaves out the right and bottom edge of a rectangle, so 1 is added to reach the
        // mapped corner. The body comes before the pins, so its fill does not cover their names.
        Canvas.Rectangle(fit.X(Symbol.Outline.Left), fit.Y(Symbol.Outline.Top), fit.X(Symbol.Outline.Right) + 1,
                         fit.Y(Symbol.Outline.Bottom) + 1);
    }
    const int textHeight = std::max(int(fit.Scale() * 0.8), 6);
    for (const THostPin& pin : Symbol.Pins) {
        const POINT end = PinEnd(pin);
        Canvas.Pen().SetColor(SymbolPinColor);
        Canvas.MoveTo(fit.X(pin.X), fit.Y(pin.Y));
        Canvas.LineTo(fit.X(end.x), fit.Y(end.y));
        // The designator beside the pin's middle, the name inside the body by its base.
        const double midX = (pin.X + end.x) / 2.0, midY = (pin.Y + end.y) / 2.0;
        const bool horizontal = pin.Orientation == 0 || pin.Orientation == 180;
        SetFont(Canvas, textHeight, SymbolPinColor);
        if (horizontal) CentredText(Canvas, fit.X(midX), fit.Y(midY) - textHeight * 2 / 3, pin.Designator);
        else CentredText(Canvas, fit.X(midX) + textHeight, fit.Y(midY), pin.Designator);
        SetFont(Canvas, textHeight, SymbolLineColor);
        const int inset = textHeight;
        int nameX = fit.X(pin.X), nameY = fit.Y(pin.Y);
        // The name moves against the pin's direction, into the body. Sideways it moves by half its
        // width as well, since CentredText places its middle; the width is measured with the font
        // set just above.
        switch (pin.Orientation) {
            case 0: nameX -= inset + Canvas.TextWidth(pin.Name) / 2; break;
            case 180: nameX += inset + Canvas.TextWidth(pin.Name) / 2; break;
            case 90: nameY += inset; break;
            default: nameY -= inset; break;
        }
        CentredText(Canvas, nameX, nameY, pin.Name);
    }
    SetFont(Canvas, 11, SymbolLineColor);
    CentredText(Canvas, (Area.left + Area.right) / 2, Area.bottom - std::min(16L, long(Area.bottom - Area.top) / 4) / 2,
                Symbol.Name);
}

void DrawHostFootprint(TCanvas& Canvas, const RECT& Area, const THostFootprint& Footprint) {
    if (!Drawable(Area)) return;
    Fill(Canvas, Area, FootprintBackgroundColor);
    TBounds bounds;
    for (const THostSegment& s : Footprint.Outline) {
        bounds.Add(s.X1, s.Y1);
        bounds.Add(s.X2, s.Y2);
    }
    for (const THostPad& pad : Footprint.Pads) {
        bounds.Add(pad.X - pad.Width / 2.0, pad.Y - pad.Height / 2.0);
        bounds.Add(pad.X + pad.Width / 2.0, pad.Y + pad.Height / 2.0);
    }
    if (bounds.Empty()) return;
    const TFit fit(Area, bounds.Left, bounds.Bottom, bounds.Right, bounds.Top, 10);
    Canvas.Pen().SetWidth(1);
    for (const THostPad& pad : Footprint.Pads) {
        const int left = fit.X(pad.X - pad.Width / 2.0), right = fit.X(pad.X + pad.Width / 2.0) + 1;
        const int top = fit.Y(pad.Y + pad.Height / 2.0), bottom = fit.Y(pad.Y - pad.Height / 2.0) + 1;
        Canvas.Pen().SetColor(FootprintPadColor);
        Canvas.Brush().SetStyle(bsSolid);
        Canvas.Brush().SetColor(FootprintPadColor);
        if (pad.Shape == PcbPadShapeRound) {
            Canvas.Ellipse(left, top, right, bottom);
        } else if (pad.Shape == PcbPadShapeOctagon) {
            // The corners are cut by a quarter of each side, at least 1 pixel: 41 wide gives 10. A
            // polygon's outline includes its points, hence right - 1 where the other shapes take
            // right.
            const int cx = std::max((right - left) / 4, 1), cy = std::max((bottom - top) / 4, 1);
            Canvas.Polygon({{left + cx, top}, {right - 1 - cx, top}, {right - 1, top + cy}, {right - 1, bottom - 1 - cy},
                            {right - 1 - cx, bottom - 1}, {left + cx, bottom - 1}, {left, bottom - 1 - cy},
                            {left, top + cy}});
        } else {
            Canvas.Rectangle(left, top, right, bottom);
        }
        SetFont(Canvas, std::min(bottom - top, right - left) / 2, clWhite);
        CentredText(Canvas, (left + right) / 2, (top + bottom) / 2, pad.Designator);
    }
    Canvas.Pen().SetColor(FootprintOutlineColor);
    // The outline goes over the pads, 5 units wide at the drawing's scale and at least 1 pixel.
    // The pen is set back to 1 afterwards.
    Canvas.Pen().SetWidth(std::max(1, fit.Size(5)));
    for (const THostSegment& s : Footprint.Outline) {
        Canvas.MoveTo(fit.X(s.X1), fit.Y(s.Y1));
        Canvas.LineTo(fit.X(s.X2), fit.Y(s.Y2));
    }
    Canvas.Pen().SetWidth(1);
}

void DrawHostSheet(TCanvas& Canvas, const RECT& Area, const THostSheetContent& Sheet) {
    if (!Drawable(Area)) return;
    Fill(Canvas, Area, clWhite);
    // The paper keeps the proportions of a landscape A4 sheet.
    const int width = Area.right - Area.left, height = Area.bottom - Area.top;
    const TFit fit(Area, 0, 0, 297, 210, std::min(8, std::min(width, height) / 8));
    const RECT paper{fit.X(0), fit.Y(210), fit.X(297) + 1, fit.Y(0) + 1};
    Canvas.Pen().SetWidth(1);
    Canvas.Pen().SetColor(SheetLineColor);
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(SheetPaperColor);
    Canvas.Rectangle(paper);
    Canvas.Brush().SetStyle(bsClear);
    Canvas.Rectangle(fit.X(5), fit.Y(205), fit.X(292) + 1, fit.Y(5) + 1);

    // The title block in the bottom right corner: one row per key given.
    const double rowHeight = 6, blockLeft = 187, blockRight = 292;
    // Rows fill the block down to the frame's bottom line at 5: three keys put the top at 23, the
    // first key's row runs from 17 to 23 and the last from 5 to 11.
    const double blockTop = 5 + rowHeight * double(Sheet.TitleBlock.size());
    const int textHeight = std::max(fit.Size(rowHeight * 0.7), 6);
    double rowBottom = blockTop - rowHeight;
    for (const auto& [key, value] : Sheet.TitleBlock) {
        Canvas.Pen().SetColor(SheetLineColor);
        Canvas.Brush().SetStyle(bsClear);
        Canvas.Rectangle(fit.X(blockLeft), fit.Y(rowBottom + rowHeight), fit.X(blockRight) + 1, fit.Y(rowBottom) + 1);
        SetFont(Canvas, textHeight, SheetLineColor);
        const int y = fit.Y(rowBottom + rowHeight / 2) - Canvas.TextHeight(key) / 2;
        Canvas.TextOut(fit.X(blockLeft + 2), y, key);
        SetFont(Canvas, textHeight, clBlack);
        Canvas.TextOut(fit.X(blockLeft + 24), y, value);
        rowBottom -= rowHeight;
    }

    // The objects, boxes in rows over the space above the block.
    const double boxWidth = 40, boxHeight = 16, gap = 8;
    // x takes 12, 60, 108, 156 and 204; a box at 252 would end at 292, past 285, so a row holds
    // five. Rows go down by 24 from 181; with three keys in the block the limit is 31, so the row
    // at 37 is the last.
    double x = 12, y = 205 - gap - boxHeight;
    for (const THostSheetObject& object : Sheet.Objects) {
        if (y < blockTop + gap) break;  // what does not fit is left out
        Canvas.Pen().SetColor(SheetLineColor);
        Canvas.Brush().SetStyle(bsSolid);
        Canvas.Brush().SetColor(SheetObjectColor);
        Canvas.Rectangle(fit.X(x), fit.Y(y + boxHeight), fit.X(x + boxWidth) + 1, fit.Y(y) + 1);
        SetFont(Canvas, textHeight, clBlack);
        CentredText(Canvas, fit.X(x + boxWidth / 2), fit.Y(y + boxHeight / 2), object.Reference1);
        x += boxWidth + gap;
        if (x + boxWidth > 285) {
            x = 12;
            y -= boxHeight + gap;
        }
    }
}
