/*
 * Moves the properties of PCB objects between the editor and local wrappers, and builds the right
 * wrapper for a handle. Reading starts in CreatePcbObject, which asks the editor for the kind,
 * constructs that class and calls its Sync with mode 1. Sync passes the addresses of the wrapper's
 * own fields to the entry point, so one list of pointers serves both directions. Setters and
 * MoveBy change the local copy alone until a Sync with mode 0, except for the two setters whose
 * names end in AndWrite. Layer and corner questions are answered from the copy, but vias and
 * bounding rectangles ask the editor.
 */
#include "rtl/RT_PCBObjects.h"

#include "platform/rtl/Rounding.h"
#include "rtl/ModuleLifetime.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

using velmora::TLayerCode;

namespace {

// Pointers to each value of a tuple or an array, as a tuple.
template <class... T>
auto PointersTo(std::tuple<T...>& values) {
    // The pointers refer into the caller's tuple, which must outlive the call that uses them.
    // Taking it by non-const reference keeps temporaries out.
    return std::apply([](auto&... v) { return std::make_tuple(&v...); }, values);
}
// The array form gives one pointer per element, so the 25 Values of a pad become 25 separate
// arguments. Changing an array's size therefore changes the argument list of the entry point it is
// passed to.
template <class T, size_t N>
auto PointersTo(std::array<T, N>& values) {
    return std::apply([](auto&... v) { return std::make_tuple(&v...); }, values);
}

// Calls a query entry point with the mode, the handle and the pointers of the tuples given.
template <TPcbApiIndex Index, class... TTuples>
int32_t Query(uint8_t mode, uint32_t handle, TTuples&&... pointers) {
    // tuple_cat joins the tuples in the order given and apply spreads them into one argument list.
    // Arguments are matched by position alone, so swapping two tuples, or two fields of the same
    // type inside one, would exchange the wrong values without a compile error.
    return std::apply([&](auto*... p) { return CallPcbApi<Index>(mode, handle, p...); }, std::tuple_cat(pointers...));
}

// Just mode 1 counts as reading here; the pad and dimension wrappers treat other modes as writing.
bool Reading(uint8_t mode) { return mode == 1; }

int32_t RoundToCoordinate(double value) { return int32_t(Round(value)); }

// Corner Index (1 to 4) of a W x H rectangle about (CX, CY), turned by Rotation degrees.
TPcbPoint RotatedCorner(double cx, double cy, double w, double h, double rotation, int index) {
    // Handled apart because the angle below needs w / h. Corners 1 and 3 fall together on the left
    // end, 2 and 4 on the right.
    if (h == 0) {
        const double dx = (index == 1 || index == 3) ? -w / 2 : w / 2;
        return {RoundToCoordinate(cx + dx), RoundToCoordinate(cy)};
    }
    // m is half the diagonal and t the angle between the diagonal and the vertical side. For w =
    // 40, h = 30 and no rotation, m is 25 and sin(a) is 0.8 and cos(a) 0.6, so corner 1 is (cx -
    // 20, cy - 15) and corner 4 is (cx + 20, cy + 15).
    const double m = std::sqrt((w / 2) * (w / 2) + (h / 2) * (h / 2));
    const double t = std::atan(w / h);
    const double a = t + DegreesToRadians(-rotation);
    // b is the angle of the other diagonal, measured from the horizontal; in the same example it
    // gives corner 2 at (cx + 20, cy - 15) and corner 3 at (cx - 20, cy + 15). The numbering thus
    // runs along the lower side and then along the upper one, not around the outline: a closed
    // path visits 1, 2, 4, 3.
    const double b = DegreesToRadians(90 - rotation) - t;
    switch (index) {
        case 1: return {RoundToCoordinate(cx - std::sin(a) * m), RoundToCoordinate(cy - std::cos(a) * m)};
        case 2: return {RoundToCoordinate(cx + std::cos(b) * m), RoundToCoordinate(cy - std::sin(b) * m)};
        case 3: return {RoundToCoordinate(cx - std::cos(b) * m), RoundToCoordinate(cy + std::sin(b) * m)};
        case 4: return {RoundToCoordinate(cx + std::sin(a) * m), RoundToCoordinate(cy + std::cos(a) * m)};
    }
    // An index outside 1 to 4 gives the point (0, 0).
    return {};
}

// The arithmetic is done in a wider integer type, hence the cast back. Bit must lie within the
// width of the field; a higher one is lost in the cast.
void SetBit(uint16_t& bits, int bit, bool value) {
    bits = uint16_t(value ? bits | (1u << bit) : bits & ~(1u << bit));
}
void SetBit(uint8_t& bits, int bit, bool value) {
    bits = uint8_t(value ? bits | (1u << bit) : bits & ~(1u << bit));
}

// The function-local static exists from its first use, whatever the initialisation order of other
// files. It is returned by reference so that startup can fill it and finalization can empty it.
std::unique_ptr<TPcbTrack>& ProcessTrack() {
    static std::unique_ptr<TPcbTrack> track;
    return track;
}
std::unique_ptr<TPcbComponent>& ProcessComponent() {
    static std::unique_ptr<TPcbComponent> component;
    return component;
}

}  // namespace

// --- TPCBObject -----------------------------------------------------------------------------------

TPCBObject::TPCBObject(uint32_t Handle) : FHandle(Handle) {}
TPCBObject::TPCBObject(uint32_t Handle, uint8_t ObjectId) : FHandle(Handle), FObjectId(ObjectId) {}

// The results of these two calls are dropped, so a failure here does not show in what Sync
// answers.
void TPCBObject::SyncBitFields(uint8_t Mode) {
    CallPcbApi<PcbApiIndex_PcbApi_GetObjectBitField2>(Mode, FHandle, &FBitField2);
    CallPcbApi<PcbApiIndex_PcbApi_GetObjectBitField3>(Mode, FHandle, &FBitField3);
}

// The plain exchange serves kinds without a Sync of their own, such as component bodies and
// differential pairs. It carries no coordinates, so X and Y keep their local values, and its
// argument order differs from that of PrimitivePointers.
int32_t TPCBObject::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    return CallPcbApi<PcbApiIndex_PcbApi_QueryPrimitive>(Mode, FHandle, &FFlags, &FPrimitiveByte, &FPrimitiveValue2,
                                                          &FPrimitiveValue1, &FLayer, &FPrimitiveWord);
}

void TPCBObject::GetBoundingRectangle(int32_t& Left, int32_t& Bottom, int32_t& Right, int32_t& Top) {
    CallPcbApi<PcbApiIndex_PcbApi_QueryObjectBoundingRectangle>(FHandle, &Left, &Bottom, &Right, &Top);
}

std::array<int32_t, 4> TPCBObject::BoundingRectangle() {
    // Starts at zero, so a side that the call leaves unwritten reads as 0.
    std::array<int32_t, 4> r{};
    GetBoundingRectangle(r[0], r[1], r[2], r[3]);
    return r;
}

// A caller that needs several sides should take BoundingRectangle once: these four accessors each
// make a full call to the editor and keep one value of it.
int32_t TPCBObject::BoundingLeft() { return BoundingRectangle()[0]; }
int32_t TPCBObject::BoundingBottom() { return BoundingRectangle()[1]; }
int32_t TPCBObject::BoundingRight() { return BoundingRectangle()[2]; }
int32_t TPCBObject::BoundingTop() { return BoundingRectangle()[3]; }

void TPCBObject::MoveBy(int32_t DX, int32_t DY) {
    FX += DX;
    FY += DY;
}

bool TPCBObject::ImportFromUser() {
    // Must come before the test below, which asks whether the entry point is bound. An unbound
    // entry point answers false, the same as an import that did not succeed.
    EnsurePcbApi();
    if (!IsPcbApiBound(PcbApiIndex_PcbApi_QueryObjectImport_FromUser)) return false;
    return CallPcbApi<PcbApiIndex_PcbApi_QueryObjectImport_FromUser>(FHandle) == 0;
}

int32_t TPCBObject::GraphicallyInvalidate() {
    return CallPcbApi<PcbApiIndex_PcbApi_QueryObjectGraphicallyInvalidate>(FHandle);
}

void TPCBObject::SetFlagsBit(int Bit, bool Value) { SetBit(FFlags, Bit, Value); }
void TPCBObject::SetBitField3Bit(int Bit, bool Value) { SetBit(FBitField3, Bit, Value); }

// Sync is virtual, so the kind's whole set of properties is written, including earlier local
// changes that had not been sent yet.
void TPCBObject::SetFlagsBit3AndWrite(bool Value) {
    SetFlagsBit(3, Value);
    Sync(0);
}

void TPCBObject::SetNotFlagsBit8AndWrite(bool Value) {
    // The stored bit has the opposite sense: true clears bit 8 (mask 0x100) and false sets it.
    SetFlagsBit(8, !Value);
    Sync(0);
}

// Both bits get the same value so that BitField3Bit1Or2, which is true when either is set, then
// answers Value. From 0x01, true gives 0x07. The change stays local until the next write.
void TPCBObject::SetBitField3Bits1And2(bool Value) {
    SetBitField3Bit(1, Value);
    SetBitField3Bit(2, Value);
}

TPcbPoint TPCBObject::Corner(int Index, int32_t Expansion) const {
    // Widening to double before subtracting avoids integer overflow for points far apart. From X =
    // 10 to X2 = 50 with an Expansion of 5 the width is 40 + 10 = 50. The order of the two points
    // does not matter.
    const double w = std::abs(double(X2()) - X()) + 2.0 * Expansion;
    const double h = std::abs(double(Y2()) - Y()) + 2.0 * Expansion;
    // Each half is taken before adding, truncated toward zero, as the editor centres them.
    const int32_t cx = X() / 2 + X2() / 2, cy = Y() / 2 + Y2() / 2;
    return RotatedCorner(cx, cy, w, h, Rotation(), Index);
}

// The base keeps no size or shape for a layer and answers 0 for every code; pads and vias override
// both methods.
int32_t TPCBObject::SizeOnLayer(TLayerCode) const { return 0; }
uint8_t TPCBObject::ShapeOnLayer(TLayerCode) const { return 0; }

TPcbPoint TPCBObject::CornerOnLayer(TLayerCode Code, int Index, int32_t Expansion) const {
    // Off the layer the answer is (0, 0), which cannot be told from a real corner at the origin.
    // The match is on the full layer identifier, so a layer beyond the classic codes matches none
    // of them.
    return IsOnLayer(Code) ? Corner(Index, Expansion) : TPcbPoint{};
}

int32_t TPCBObject::XOnLayer(TLayerCode Code) const { return IsOnLayer(Code) ? X() : 0; }
int32_t TPCBObject::YOnLayer(TLayerCode Code) const { return IsOnLayer(Code) ? Y() : 0; }
int32_t TPCBObject::X2OnLayer(TLayerCode Code) const { return IsOnLayer(Code) ? X2() : 0; }
int32_t TPCBObject::Y2OnLayer(TLayerCode Code) const { return IsOnLayer(Code) ? Y2() : 0; }

// --- The kinds -----------------------------------------------------------------------------------

int32_t TPcbArc::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    return Query<PcbApiIndex_PcbApi_QueryArc>(Mode, FHandle, PrimitivePointers(), PointersTo(Values));
}

int32_t TPcbPad::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    const int32_t result = Query<PcbApiIndex_PcbApi_QueryPad>(Mode, FHandle, PrimitivePointers(),
                                                              std::make_tuple(&FName, &FRotation), PointersTo(Values));
    // A refused query ends the exchange here and leaves the stack mode and the layer table as they
    // were.
    if (result != 0) return result;
    // Exchanged before the loop because the writing branches below choose their calls by
    // StackMode.
    CallPcbApi<PcbApiIndex_PcbApi_QueryPadStackMode>(Mode, FHandle, &StackMode);
    // The layers run over the classic codes 0 to 82, and the code is also the index into Layers.
    for (int code = 0; code < LayerCount; ++code) {
        TLayerShape& layer = Layers[size_t(code)];
        const uint8_t l = uint8_t(code);
        if (Reading(Mode)) {
            CallPcbApi<PcbApiIndex_PcbApi_QueryPadOrViaShapeOnLayer>(FHandle, l, &layer.Shape);
            CallPcbApi<PcbApiIndex_PcbApi_QueryPadOrViaSizeOnLayer>(FHandle, l, &layer.XSize, &layer.YSize);
            CallPcbApi<PcbApiIndex_PcbApi_QueryPadCornerRadiusOnLayer>(FHandle, l, &layer.CornerRadius);
            CallPcbApi<PcbApiIndex_PcbApi_QueryPadCRPercentageOnLayer>(FHandle, l, &layer.CornerPercentage);
            if (code == 1) TopPercentage = layer.CornerPercentage;
            // Each middle layer overwrites the one before, so MiddlePercentage ends as the value
            // of layer 31.
            if (code >= 2 && code <= 31) MiddlePercentage = layer.CornerPercentage;
            if (code == 32) BottomPercentage = layer.CornerPercentage;
        } else if (StackMode == 2) {
            // In this mode the layers are written one by one from the table. The corner radius is
            // read but not sent back.
            CallPcbApi<PcbApiIndex_PcbApi_SetPadShapeOnLayer>(FHandle, l, layer.Shape);
            CallPcbApi<PcbApiIndex_PcbApi_SetPadSizeOnLayer>(FHandle, l, layer.XSize, layer.YSize);
            CallPcbApi<PcbApiIndex_PcbApi_SetCRPctOnLayer>(FHandle, l, layer.CornerPercentage);
        } else if (layer.Shape == 9) {
            // Here the three summary percentages are sent instead of the table's, with code 2
            // standing for the middle layers. Changing CornerPercentage in Layers has no effect in
            // this branch; change TopPercentage, MiddlePercentage or BottomPercentage.
            CallPcbApi<PcbApiIndex_PcbApi_SetCRPctOnLayer>(FHandle, uint8_t(1), TopPercentage);
            CallPcbApi<PcbApiIndex_PcbApi_SetCRPctOnLayer>(FHandle, uint8_t(32), BottomPercentage);
            CallPcbApi<PcbApiIndex_PcbApi_SetCRPctOnLayer>(FHandle, uint8_t(2), MiddlePercentage);
        }
    }
    return 0;
}

// Null for codes above 82; callers test it before use and answer zero in that case.
const TPcbPad::TLayerShape* TPcbPad::LayerShape(TLayerCode Code) const {
    return Code < LayerCount ? &Layers[Code] : nullptr;
}

int32_t TPcbPad::SizeOnLayer(TLayerCode Code) const {
    const TLayerShape* layer = LayerShape(Code);
    // The lesser side counts as the size, so a 60 by 40 pad answers 40.
    return layer ? std::min(layer->XSize, layer->YSize) : 0;
}

uint8_t TPcbPad::ShapeOnLayer(TLayerCode Code) const {
    const TLayerShape* layer = LayerShape(Code);
    return layer ? layer->Shape : 0;
}

int32_t TPcbPad::CornerRadiusOnLayer(TLayerCode Code) const {
    const TLayerShape* layer = LayerShape(Code);
    return layer ? layer->CornerRadius : 0;
}

// Unlike the base version, this does not compare the code with the pad's own layer: the table's
// size for that code decides, so one pad can have different corners on different layers.
TPcbPoint TPcbPad::CornerOnLayer(TLayerCode Code, int Index, int32_t Expansion) const {
    const TLayerShape* layer = LayerShape(Code);
    if (!layer) return {};
    return RotatedCorner(FX, FY, double(layer->XSize) + 2.0 * Expansion, double(layer->YSize) + 2.0 * Expansion,
                         FRotation, Index);
}

TPcbPoint TPcbPad::CentreLine(TLayerCode Code, bool SecondEnd) const {
    const TLayerShape* layer = LayerShape(Code);
    if (!layer) return {};
    const int32_t hx = layer->XSize / 2, hy = layer->YSize / 2;
    // With equal halves the line shrinks to the pad's centre, and both ends are the same point.
    if (hx == hy) return {FX, FY};
    const double sign = SecondEnd ? 1.0 : -1.0;
    if (hy < hx) {
        // The line stops short of the pad's edge by half the narrow side. A 100 by 40 pad at (0,
        // 0) without rotation has d = 50 - 20 = 30, so its ends are (-30, 0) and (30, 0).
        const double d = hx - hy, r = DegreesToRadians(FRotation);
        return {RoundToCoordinate(FX + sign * std::cos(r) * d), RoundToCoordinate(FY + sign * std::sin(r) * d)};
    }
    // The tall case measures its angle from the vertical. A 40 by 100 pad at (0, 0) without
    // rotation gives r = 90 degrees and d = 30: the first end is (0, 30) and the second (0, -30).
    const double d = hy - hx, r = DegreesToRadians(90 - FRotation);
    return {RoundToCoordinate(FX + sign * std::cos(r) * d), RoundToCoordinate(FY - sign * std::sin(r) * d)};
}

int32_t TPcbVia::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    // This entry point takes a classic code in the layer's place, so the identifier is converted
    // before the call and back after it. A layer beyond the classic set comes back as the last
    // classic code of its kind.
    TLayerCode code = LayerCode();
    const int32_t result = Query<PcbApiIndex_PcbApi_QueryVia>(Mode, FHandle, PrimitivePointers(code), PointersTo(Values));
    SetLayerCode(code);
    return result;
}

// The editor is asked directly, so the answer follows its state and not unsent changes in this
// wrapper. The X size alone is returned.
int32_t TPcbVia::SizeOnLayer(TLayerCode Code) const {
    int32_t xSize = 0, ySize = 0;
    if (CallPcbApi<PcbApiIndex_PcbApi_QueryPadOrViaSizeOnLayer>(FHandle, Code, &xSize, &ySize) != 0) return 0;
    return xSize;
}

uint8_t TPcbVia::ShapeOnLayer(TLayerCode Code) const {
    uint8_t shape = 0;
    if (CallPcbApi<PcbApiIndex_PcbApi_QueryPadOrViaShapeOnLayer>(FHandle, Code, &shape) != 0) return 0;
    return shape;
}

int32_t TPcbTrack::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    return Query<PcbApiIndex_PcbApi_QueryTrack>(Mode, FHandle, PrimitivePointers(), PointersTo(Values));
}

TPcbText::TPcbText(uint32_t Handle) : TPCBObject(Handle, pkText) {
    // These defaults hold until a read replaces them; the size is 20 mils converted to editor
    // coordinates.
    std::get<4>(TrueType).Set("Arial");
    std::get<5>(TrueType) = int32_t(MilsToCoordinateRounded(20));
}

int32_t TPcbText::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    Query<PcbApiIndex_PcbApi_QueryText>(Mode, FHandle, PrimitivePointers(), std::make_tuple(&FText, &FRotation),
                                        PointersTo(Values), std::make_tuple(&Flag));
    const int32_t trueType = Query<PcbApiIndex_PcbApi_QueryTrueTypeTextInfo>(Mode, FHandle, PointersTo(TrueType));
    // Fetched after the text has been exchanged, and on writing too, so that it belongs to the
    // text just sent.
    FDisplayText = GetDesignatorDisplayString(FHandle);
    const int32_t barCode = Query<PcbApiIndex_PcbApi_QueryBarCodeTextInfo>(Mode, FHandle, PointersTo(BarCode));
    // The result of the main text query is not reported: a bar code result of 1 wins, otherwise
    // the TrueType result is returned.
    return barCode == 1 ? 1 : trueType;
}

int32_t TPcbFill::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    return Query<PcbApiIndex_PcbApi_QueryFill>(Mode, FHandle, PrimitivePointers(), PointersTo(Values),
                                               std::make_tuple(&FRotation));
}

int32_t TPcbFromTo::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    // The second point follows the first directly, and of the remaining primitive values just the
    // flags and the layer take part.
    return CallPcbApi<PcbApiIndex_PcbApi_QueryFromTo>(Mode, FHandle, &FX, &FY, &FX2, &FY2, &Flag1, &Flag2, &FFlags,
                                                       &FLayer);
}

int32_t TPcbNet::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    return CallPcbApi<PcbApiIndex_PcbApi_QueryNet>(Mode, FHandle, &FName, &Color, &Visible, &FFlags);
}

// Several entry points share the work, but the result is that of QueryComponent alone; failures of
// the others go unreported.
int32_t TPcbComponent::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    CallPcbApi<PcbApiIndex_PcbApi_QueryComponentChannelOffset>(Mode, FHandle, &ChannelOffset);
    CallPcbApi<PcbApiIndex_PcbApi_QueryComponentKind>(Mode, FHandle, &ComponentKind);
    TLayerCode code = LayerCode();
    const int32_t result = Query<PcbApiIndex_PcbApi_QueryComponent>(
        Mode, FHandle, PrimitivePointers(code), std::make_tuple(&FRotation, &NameHandle), PointersTo(Values));
    SetLayerCode(code);
    Query<PcbApiIndex_PcbApi_QueryComponentEx>(Mode, FHandle, PointersTo(ExtendedValues));
    Query<PcbApiIndex_PcbApi_QueryComponentSourceLinks>(Mode, FHandle, PointersTo(SourceLinks));
    CallPcbApi<PcbApiIndex_PcbApi_QueryDefaultPCB3DModel>(Mode, FHandle, &DefaultModel);
    return result;
}

// NameHandle is filled by Sync, so the name is empty before a read. Each call builds and reads a
// temporary wrapper of the name object, which makes it worth keeping the result in a loop.
std::string TPcbComponent::Name() const { return GetPcbObjectText(NameHandle); }

int32_t TPcbPolygon::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    return Query<PcbApiIndex_PcbApi_QueryPolygon>(Mode, FHandle, PrimitivePointers(), PointersTo(Values));
}

TPcbDimension::TPcbDimension(uint32_t Handle) : TPcbGroupObject(Handle, pkDimension) { ExtendedValues[0] = 8; }

int32_t TPcbDimension::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    const int32_t dimension =
        Query<PcbApiIndex_PcbApi_QueryDimension>(Mode, FHandle, PrimitivePointers(), PointersTo(Values));
    // When writing, the local number of references is what the editor receives; when reading, it
    // is replaced by the editor's count.
    int32_t count = int32_t(References.size());
    CallPcbApi<PcbApiIndex_PcbApi_References_Count>(Mode, FHandle, &count);
    // The list must have its final length before the loop takes addresses into it. Clamping turns
    // a negative count into an empty list and bounds the allocation.
    if (Reading(Mode)) References.assign(size_t(std::clamp(count, 0, MaxReferences)), {});
    for (size_t i = 0; i < References.size(); ++i) {
        auto& r = References[i];
        CallPcbApi<PcbApiIndex_PcbApi_References_At>(Mode, FHandle, int32_t(i), &r[0], &r[1], &r[2], &r[3]);
    }
    const int32_t extended = Query<PcbApiIndex_PcbApi_QueryExtDimension>(Mode, FHandle, PointersTo(ExtendedValues));
    // A bitwise AND: 0 if either result is 0, so 1 and 0 give 0 while 1 and 1 give 1.
    return dimension & extended;
}

int32_t TPcbCoordinate::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    // This entry point has its own order and leaves out PrimitiveWord and PrimitiveByte, so
    // PrimitivePointers does not fit.
    return Query<PcbApiIndex_PcbApi_QueryCoordinate>(
        Mode, FHandle, std::make_tuple(&FX, &FY, &FFlags, &FPrimitiveValue1, &FPrimitiveValue2, &FLayer),
        PointersTo(Values));
}

int32_t TPCBObjectClass::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    int32_t result = CallPcbApi<PcbApiIndex_PcbApi_QueryClass>(Mode, FHandle, &FName, &MemberKind, &SuperClass, &Enabled);
    if (Mode == 0 || Mode == 2) {
        // The editor's list is emptied first so that members dropped locally disappear there too.
        // The result is that of the last call: the final addition, or this removal when Members is
        // empty.
        result = CallPcbApi<PcbApiIndex_PcbApi_RemoveAllMembersFromClass>(FHandle);
        for (const std::string& member : Members) {
            TPcbText255 name;
            name.Set(member);
            result = CallPcbApi<PcbApiIndex_PcbApi_AddMemberToClass>(FHandle, &name);
        }
        return result;
    }
    // Any answer but 0 ends the members, and so does an editor that cannot be asked.
    if (!IsPcbApiBound(PcbApiIndex_PcbApi_GetMemberFromClassAt)) return result;
    // The index counts up from 0 until the editor refuses one, and that refusal is returned. A
    // list read to its end therefore gives a nonzero result.
    for (int32_t index = 0; index < MaxMembers; ++index) {
        TPcbText255 name;
        result = CallPcbApi<PcbApiIndex_PcbApi_GetMemberFromClassAt>(FHandle, index, &name);
        if (result != 0) break;
        Members.push_back(name.Get());
    }
    return result;
}

template <uint8_t Kind, TPcbApiIndex Entry, size_t N, bool WithPrimitive>
int32_t TPcbRecordObject<Kind, Entry, N, WithPrimitive>::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    // Decided at compile time, since the two forms call the entry point with different argument
    // lists.
    if constexpr (WithPrimitive)
        return Query<Entry>(Mode, FHandle, PrimitivePointers(), PointersTo(Values));
    else
        return Query<Entry>(Mode, FHandle, PointersTo(Values));
}

// The template's Sync is defined in this source file, so each alias in the header needs its
// instantiation here; a new record kind without one would fail to link.
template class TPcbRecordObject<pkRegion, PcbApiIndex_PcbApi_QueryRegion, 5, true>;
template class TPcbRecordObject<pkRule, PcbApiIndex_PcbApi_QueryRule, 23, false>;
template class TPcbRecordObject<pkManualFromTo, PcbApiIndex_PcbApi_QueryManualFromTo, 5, false>;
template class TPcbRecordObject<pkViolation, PcbApiIndex_PcbApi_QueryViolation, 5, false>;

TPcbEmbedded::TPcbEmbedded(uint32_t Handle)
    : TPCBObject(Handle, pkEmbedded), FBuffer(std::make_unique<TPcbEmbeddedBuffer>()) {}

int32_t TPcbEmbedded::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    // The wrapper owns the buffer for its whole life and lends its address for the call.
    return CallPcbApi<PcbApiIndex_PcbApi_QueryEmbedded>(Mode, FHandle, &Value, FBuffer.get());
}

TPcbEmbeddedBoard::TPcbEmbeddedBoard(uint32_t Handle) : TPCBObject(Handle, pkEmbeddedBoard) {
    FLayer = velmora::TopLayerID();
}

int32_t TPcbEmbeddedBoard::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    return Query<PcbApiIndex_PcbApi_QueryEmbeddedBoard>(Mode, FHandle, PrimitivePointers(), PointersTo(Values),
                                                        std::make_tuple(&Flag));
}

int32_t TPcbSplitPlane::Sync(uint8_t Mode) {
    SyncBitFields(Mode);
    return Query<PcbApiIndex_PcbApi_QuerySplitPlane>(Mode, FHandle, PrimitivePointers());
}

// --- Factory ---------------------------------------------------------------------------------------

std::unique_ptr<TPCBObject> CreatePcbObject(uint32_t Handle) {
    // The low seven bits carry the kind: 0x84 gives 4, a track. An answer of -1 becomes 127, which
    // has no wrapper and yields null.
    const int32_t kind = CallPcbApi<PcbApiIndex_PcbApi_GetObjectIdFromObjectHandle>(Handle) & 0x7F;
    std::unique_ptr<TPCBObject> object;
    switch (kind) {
        case pkArc: object = std::make_unique<TPcbArc>(Handle); break;
        case pkPad: object = std::make_unique<TPcbPad>(Handle); break;
        case pkVia: object = std::make_unique<TPcbVia>(Handle); break;
        case pkTrack: object = std::make_unique<TPcbTrack>(Handle); break;
        case pkText: object = std::make_unique<TPcbText>(Handle); break;
        case pkFill: object = std::make_unique<TPcbFill>(Handle); break;
        case pkFromTo: object = std::make_unique<TPcbFromTo>(Handle); break;
        case pkNet: object = std::make_unique<TPcbNet>(Handle); break;
        case pkComponent: object = std::make_unique<TPcbComponent>(Handle); break;
        case pkPolygon: object = std::make_unique<TPcbPolygon>(Handle); break;
        case pkRegion: object = std::make_unique<TPCBRegion>(Handle); break;
        case pkComponentBody: object = std::make_unique<TPcbComponentBody>(Handle); break;
        case pkDimension: object = std::make_unique<TPcbDimension>(Handle); break;
        case pkCoordinate: object = std::make_unique<TPcbCoordinate>(Handle); break;
        case pkObjectClass: object = std::make_unique<TPCBObjectClass>(Handle); break;
        case pkRule: object = std::make_unique<TPcbRule>(Handle); break;
        case pkManualFromTo: object = std::make_unique<TPcbManualFromTo>(Handle); break;
        case pkDifferentialPair: object = std::make_unique<TPcbDifferentialPair>(Handle); break;
        case pkViolation: object = std::make_unique<TPcbViolation>(Handle); break;
        case pkEmbedded: object = std::make_unique<TPcbEmbedded>(Handle); break;
        case pkEmbeddedBoard: object = std::make_unique<TPcbEmbeddedBoard>(Handle); break;
        case pkSplitPlane: object = std::make_unique<TPcbSplitPlane>(Handle); break;
        case pkBoardOutline: object = std::make_unique<TPcbBoardOutline>(Handle); break;
        default: return nullptr;
    }
    // Called after construction because a virtual call from the base constructor would not reach
    // the kind's own Sync. The result is not checked, so a failed read still returns a wrapper,
    // holding its defaults.
    object->Sync(1);
    return object;
}

std::string GetPcbObjectText(uint32_t Handle) {
    if (Handle == 0) return {};
    std::unique_ptr<TPCBObject> object = CreatePcbObject(Handle);
    // Among these wrappers TPcbText alone overrides Text, so a handle of another kind gives an
    // empty string.
    return object ? object->Text() : std::string();
}

// The pointer is borrowed and must not be deleted. It is null before startup and after
// finalization.
TPcbTrack* PcbTrack() { return ProcessTrack().get(); }
TPcbComponent* PcbComponent() { return ProcessComponent().get(); }

namespace velmora {
namespace {

// The shared wrappers are built over handle 0 without a Sync, so they begin with default values.
void PcbObjectsStartup() {
    BindPcbApi();
    ProcessTrack() = std::make_unique<TPcbTrack>(0);
    ProcessComponent() = std::make_unique<TPcbComponent>(0);
}

void PcbObjectsFinalization() {
    // Destroys the wrappers at a fixed point of unloading instead of leaving them to static
    // destruction.
    ProcessTrack().reset();
    ProcessComponent().reset();
}

// Constructing this static object hands both functions to the module's startup sequence, so no
// other code has to call them by name.
const TUnitStartupRegistrar PcbObjectsUnit(TStartupStep::PCBEntryPoints, "RT_PCBObjects", PcbObjectsStartup,
                                           PcbObjectsFinalization);

}  // namespace
}  // namespace velmora
