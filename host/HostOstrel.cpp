/*
 * Answers the PCB entry points from a map of in-memory objects, keyed by handle. Nearly all the
 * query functions are generated from one template and share a byte-record store, while those for
 * layers, class members, texts and rectangles are written out by hand. Each entry point first
 * records its call in the editor object and then looks the handle up, so calls with unknown
 * handles are listed too. THostPcbEditor creates the objects and presets what some queries answer.
 * RegisterOstrelModule publishes the functions by name, and UnregisterOstrelModule withdraws them.
 */
#include "host/HostOstrel.h"

#include "host/HostFootprintExport.h"
#include "host/HostLog.h"
#include "platform/win/Modules.h"
#include "rtl/RT_PCBProcs.h"

#include <cstring>
#include <map>
#include <utility>

namespace {

// What one pad or via holds for one layer. All fields start at zero, which is what a query reads
// before any setter has run.
struct TLayerValues {
    uint8_t Shape = 0;
    int32_t XSize = 0;
    int32_t YSize = 0;
    int32_t CornerRadius = 0;
    uint8_t Percentage = 0;
};

// All the state behind one handle. The parts are independent: a size set for a layer, for example,
// does not show in the record of PcbApi_QueryPad.
struct TPcbObject {
    uint8_t Kind = 0;
    // What each query entry point (and each reference index) last wrote, as bytes.
    std::map<std::string, std::vector<uint8_t>> Records;
    // Keyed by layer number; an entry appears the first time a layer is read or set.
    std::map<uint8_t, TLayerValues> Layers;
    std::vector<std::string> Members;
    std::string DisplayText;
    std::array<int32_t, 4> Rectangle{};
};

std::map<uint32_t, TPcbObject>& Objects() {
    // A local static is built on first use, so the map is ready whenever the first call comes.
    static std::map<uint32_t, TPcbObject> objects;
    return objects;
}

// The pointer stays good while other objects are added, since std::map does not move its nodes,
// but not after Clear.
TPcbObject* Find(uint32_t handle) {
    auto it = Objects().find(handle);
    return it == Objects().end() ? nullptr : &it->second;
}

// Counts a function's parameters from its pointer type alone; the pointer's value is never used,
// so a null one will do.
template <class R, class... A>
constexpr int CountOf(R (*)(A...)) {
    return int(sizeof...(A));
}

template <TPcbApiIndex Index>
constexpr int Arguments() {
    // `Type{}` is a null pointer of the entry point's type. A shape (uint8_t, uint32_t, int32_t*)
    // counts as 3.
    return CountOf(typename TPcbApiShape<Index>::Type{});
}

template <TPcbApiIndex Index>
void Record(int mode, uint32_t handle) {
    // Name and argument count both come from Index, so a recorded call cannot disagree with the
    // declared shape.
    HostPcbEditor().RecordCall(PcbApiNames[Index], Arguments<Index>(), mode, handle);
}

// Writes the variables into the record, or reads them back from it.
int32_t Exchange(const std::string& key, uint8_t mode, uint32_t handle,
                 std::initializer_list<std::pair<void*, size_t>> values) {
    TPcbObject* object = Find(handle);
    if (!object) return 1;
    // A first read creates an empty record, and still answers 0.
    std::vector<uint8_t>& record = object->Records[key];
    if (mode == 1) {
        // The record has no field marks: variables are taken in the order and sizes they were
        // written. After a write of an int32_t and a uint8_t it holds 5 bytes, and a read takes
        // bytes 0 to 3 and then byte 4.
        size_t offset = 0;
        for (const auto& [address, size] : values) {
            if (offset + size > record.size()) break;  // never written: the variables stay as they are
            std::memcpy(address, record.data() + offset, size);
            offset += size;
        }
    } else {
        // Every mode but 1 lands here and replaces the whole record, so nothing of an earlier
        // write remains.
        record.clear();
        for (const auto& [address, size] : values) {
            const auto* bytes = static_cast<const uint8_t*>(address);
            record.insert(record.end(), bytes, bytes + size);
        }
    }
    return 0;
}

// Every query entry point of the shape (mode, handle, variables...).
template <class Proc>
struct TQueryEntry;
// Matches shapes that begin with mode and handle and go on with pointers only. The general
// template has no body, so listing an entry point of another shape fails to compile.
template <class... T>
struct TQueryEntry<int32_t (*)(uint8_t, uint32_t, T*...)> {
    template <TPcbApiIndex Index>
    static int32_t Run(uint8_t Mode, uint32_t Handle, T*... Values) {
        Record<Index>(Mode, Handle);
        // The expansion pairs each pointer with the size of what it points to, in parameter order.
        // The entry point's name is the key, which keeps the records of different queries apart.
        return Exchange(PcbApiNames[Index], Mode, Handle, {{static_cast<void*>(Values), sizeof(T)}...});
    }
};

template <TPcbApiIndex Index>
void* QueryEntry() {
    using Shape = typename TPcbApiShape<Index>::Type;
    // The static_cast makes the compiler check Run against the declared shape before the
    // reinterpret_cast drops the type. Whoever calls through the pointer must use that same shape.
    return reinterpret_cast<void*>(static_cast<Shape>(&TQueryEntry<Shape>::template Run<Index>));
}

// The query entry points the stand-in answers through its records.
#define VELMORA_HOST_PCB_QUERIES(X) \
    X(PcbApi_QueryPrimitive) X(PcbApi_GetObjectBitField2) X(PcbApi_GetObjectBitField3) X(PcbApi_QueryArc) \
    X(PcbApi_QueryFill) X(PcbApi_QueryTrack) X(PcbApi_QueryVia) X(PcbApi_QueryText) X(PcbApi_QueryTrueTypeTextInfo) \
    X(PcbApi_QueryBarCodeTextInfo) X(PcbApi_QueryPad) X(PcbApi_QueryPadStackMode) X(PcbApi_QueryRegion) \
    X(PcbApi_QueryEmbedded) X(PcbApi_QueryEmbeddedBoard) X(PcbApi_QueryRule) X(PcbApi_QueryViolation) \
    X(PcbApi_QueryCoordinate) X(PcbApi_QueryDimension) X(PcbApi_QueryExtDimension) X(PcbApi_References_Count) \
    X(PcbApi_QueryPolygon) X(PcbApi_QuerySplitPlane) X(PcbApi_QueryComponent) X(PcbApi_QueryComponentEx) \
    X(PcbApi_QueryComponentSourceLinks) X(PcbApi_QueryDefaultPCB3DModel) X(PcbApi_QueryComponentChannelOffset) \
    X(PcbApi_QueryComponentKind) X(PcbApi_QueryFromTo) X(PcbApi_QueryManualFromTo) X(PcbApi_QueryNet) \
    X(PcbApi_QueryClass)

int32_t GetObjectIdFromObjectHandle(uint32_t Handle) {
    Record<PcbApiIndex_PcbApi_GetObjectIdFromObjectHandle>(-1, Handle);
    const TPcbObject* object = Find(Handle);
    // An unknown handle gives 0 here, not the 1 that the status-returning functions use, because
    // the result is the kind itself.
    return object ? object->Kind : 0;
}

// The per-layer values of pads and vias: a handle the editor does not know answers 1.
template <TPcbApiIndex Index, class Body>
int32_t OnLayer(uint32_t handle, uint8_t layer, Body&& body) {
    Record<Index>(-1, handle);
    TPcbObject* object = Find(handle);
    if (!object) return 1;
    // Getters and setters reach the same entry, so what SetPadSizeOnLayer stores for layer 1 is
    // what QueryPadOrViaSizeOnLayer reads for layer 1. Other layers keep their own values.
    body(object->Layers[layer]);
    return 0;
}

int32_t QueryPadOrViaShapeOnLayer(uint32_t Handle, uint8_t Layer, uint8_t* Shape) {
    return OnLayer<PcbApiIndex_PcbApi_QueryPadOrViaShapeOnLayer>(Handle, Layer, [&](TLayerValues& v) { *Shape = v.Shape; });
}
int32_t QueryPadOrViaSizeOnLayer(uint32_t Handle, uint8_t Layer, int32_t* XSize, int32_t* YSize) {
    return OnLayer<PcbApiIndex_PcbApi_QueryPadOrViaSizeOnLayer>(Handle, Layer, [&](TLayerValues& v) {
        *XSize = v.XSize;
        *YSize = v.YSize;
    });
}
int32_t QueryPadCornerRadiusOnLayer(uint32_t Handle, uint8_t Layer, int32_t* Radius) {
    return OnLayer<PcbApiIndex_PcbApi_QueryPadCornerRadiusOnLayer>(Handle, Layer,
                                                                   [&](TLayerValues& v) { *Radius = v.CornerRadius; });
}
int32_t QueryPadCRPercentageOnLayer(uint32_t Handle, uint8_t Layer, uint8_t* Percentage) {
    return OnLayer<PcbApiIndex_PcbApi_QueryPadCRPercentageOnLayer>(Handle, Layer,
                                                                   [&](TLayerValues& v) { *Percentage = v.Percentage; });
}
int32_t SetPadShapeOnLayer(uint32_t Handle, uint8_t Layer, uint8_t Shape) {
    return OnLayer<PcbApiIndex_PcbApi_SetPadShapeOnLayer>(Handle, Layer, [&](TLayerValues& v) { v.Shape = Shape; });
}
int32_t SetPadSizeOnLayer(uint32_t Handle, uint8_t Layer, int32_t XSize, int32_t YSize) {
    return OnLayer<PcbApiIndex_PcbApi_SetPadSizeOnLayer>(Handle, Layer, [&](TLayerValues& v) {
        v.XSize = XSize;
        v.YSize = YSize;
    });
}
int32_t SetCRPctOnLayer(uint32_t Handle, uint8_t Layer, uint8_t Percentage) {
    return OnLayer<PcbApiIndex_PcbApi_SetCRPctOnLayer>(Handle, Layer, [&](TLayerValues& v) { v.Percentage = Percentage; });
}

int32_t References_At(uint8_t Mode, uint32_t Handle, int32_t Index, int32_t* Value1, int32_t* Value2, int32_t* Value3,
                      int32_t* Value4) {
    Record<PcbApiIndex_PcbApi_References_At>(Mode, Handle);
    // The index is part of the key, so "References_At 0" and "References_At 1" are separate
    // records. Reading an index never written answers 0 and leaves the four variables alone.
    return Exchange("References_At " + std::to_string(Index), Mode, Handle,
                    {{Value1, 4}, {Value2, 4}, {Value3, 4}, {Value4, 4}});
}

int32_t AddMemberToClass(uint32_t Handle, const TPcbText255* Name) {
    Record<PcbApiIndex_PcbApi_AddMemberToClass>(-1, Handle);
    TPcbObject* object = Find(Handle);
    if (!object || !Name) return 1;
    // Members keep the order they were added in, and a repeated name is stored again.
    object->Members.push_back(Name->Get());
    return 0;
}
int32_t GetMemberFromClassAt(uint32_t Handle, int32_t Index, TPcbText255* Name) {
    Record<PcbApiIndex_PcbApi_GetMemberFromClassAt>(-1, Handle);
    const TPcbObject* object = Find(Handle);
    // Indexes start at 0: with two members, 0 and 1 are answered, while 2 and -1 give 1 and leave
    // Name untouched.
    if (!object || !Name || Index < 0 || size_t(Index) >= object->Members.size()) return 1;
    Name->Set(object->Members[size_t(Index)]);
    return 0;
}
int32_t RemoveAllMembersFromClass(uint32_t Handle) {
    Record<PcbApiIndex_PcbApi_RemoveAllMembersFromClass>(-1, Handle);
    TPcbObject* object = Find(Handle);
    if (!object) return 1;
    object->Members.clear();
    return 0;
}

int32_t QueryObjectBoundingRectangle(uint32_t Handle, int32_t* Left, int32_t* Bottom, int32_t* Right, int32_t* Top) {
    Record<PcbApiIndex_PcbApi_QueryObjectBoundingRectangle>(-1, Handle);
    // The rectangle is all zeros until SetBoundingRectangle has been called for the handle.
    const TPcbObject* object = Find(Handle);
    if (!object) return 1;
    *Left = object->Rectangle[0];
    *Bottom = object->Rectangle[1];
    *Right = object->Rectangle[2];
    *Top = object->Rectangle[3];
    return 0;
}

int32_t QueryObjectImport_FromUser(uint32_t Handle) {
    Record<PcbApiIndex_PcbApi_QueryObjectImport_FromUser>(-1, Handle);
    // Nothing is imported: the answer says only whether the handle is known.
    return Find(Handle) ? 0 : 1;
}

int32_t QueryObjectGraphicallyInvalidate(uint32_t Handle) {
    Record<PcbApiIndex_PcbApi_QueryObjectGraphicallyInvalidate>(-1, Handle);
    return Find(Handle) ? 0 : 1;
}

// The editor fills a short text of 255 characters.
int32_t GetDesignatorDisplayString(TPcbText255* Buffer, uint32_t Handle) {
    // The buffer comes before the handle in this entry point, the reverse of the others.
    Record<PcbApiIndex_PcbApi_GetDesignatorDisplayString>(-1, Handle);
    const TPcbObject* object = Find(Handle);
    if (!object || !Buffer) return 1;
    Buffer->Set(object->DisplayText);
    return 0;
}

int32_t Export_ToPainter(IUnknown* Painter, const char* PatternName, const char* LibraryPath) {
    // This entry point takes neither mode nor handle, so -1 and 0 stand in the record.
    Record<PcbApiIndex_PcbApi_Export_ToPainter>(-1, 0);
    // A null text shows as (nil) without quotes, which keeps it apart from an empty one.
    auto text = [](const char* t) { return t ? Quoted(t) : std::string("(nil)"); };
    const std::string drawing = text(PatternName) + " " + text(LibraryPath);
    // Recorded before the export runs, so a drawing that fails is listed as well.
    HostPcbEditor().RecordDrawing(drawing);
    HostLog().Write(std::string("pcb Export_ToPainter ") + (Painter ? "painter " : "(no painter) ") + drawing);
    return ExportHostFootprint(Painter, PatternName ? PatternName : "", LibraryPath ? LibraryPath : "");
}

// The parameter type depends on Index, so pairing a name with a function of another signature does
// not compile.
template <TPcbApiIndex Index>
velmora::win::TModuleExport Export(typename TPcbApiShape<Index>::Type entry) {
    return {PcbApiNames[Index], reinterpret_cast<void*>(entry)};
}

// Null while the module is not registered; both functions below test it, which makes repeated
// calls harmless.
HMODULE OstrelModule = nullptr;

}  // namespace

uint32_t THostPcbEditor::CreateObject(uint8_t Kind) {
    // Handles count up from 1001 and Clear does not reset them. If 1001 existed before a Clear,
    // the next object is 1002, and the old handle stays unknown.
    const uint32_t handle = FNextHandle++;
    Objects()[handle].Kind = Kind;
    return handle;
}

void THostPcbEditor::Clear() {
    Objects().clear();
    FCalls.clear();
    FDrawings.clear();
}

bool THostPcbEditor::Knows(uint32_t Handle) const { return Find(Handle) != nullptr; }

void THostPcbEditor::SetDisplayText(uint32_t Handle, const std::string& Text) {
    // An unknown handle is ignored without a sign to the caller; Knows can tell beforehand.
    if (TPcbObject* object = Find(Handle)) object->DisplayText = Text;
}

void THostPcbEditor::SetBoundingRectangle(uint32_t Handle, std::array<int32_t, 4> LeftBottomRightTop) {
    if (TPcbObject* object = Find(Handle)) object->Rectangle = LeftBottomRightTop;
}

void THostPcbEditor::RecordCall(const char* EntryPoint, int ArgumentCount, int Mode, uint32_t Handle) {
    FCalls.push_back({EntryPoint, ArgumentCount, Mode, Handle});
}

THostPcbEditor& HostPcbEditor() {
    static THostPcbEditor editor;
    return editor;
}

void RegisterOstrelModule() {
    if (OstrelModule) return;
    // The macro makes one row per listed query: the name as text for the export, and the same name
    // joined to PcbApiIndex_ to choose the function. A new query of the common shape needs only an
    // entry in the list.
    std::vector<velmora::win::TModuleExport> exports = {
#define VELMORA_HOST_PCB_QUERY_EXPORT(Name) {#Name, QueryEntry<PcbApiIndex_##Name>()},
        VELMORA_HOST_PCB_QUERIES(VELMORA_HOST_PCB_QUERY_EXPORT)
#undef VELMORA_HOST_PCB_QUERY_EXPORT
        Export<PcbApiIndex_PcbApi_GetObjectIdFromObjectHandle>(&GetObjectIdFromObjectHandle),
        Export<PcbApiIndex_PcbApi_QueryPadOrViaShapeOnLayer>(&QueryPadOrViaShapeOnLayer),
        Export<PcbApiIndex_PcbApi_QueryPadOrViaSizeOnLayer>(&QueryPadOrViaSizeOnLayer),
        Export<PcbApiIndex_PcbApi_QueryPadCornerRadiusOnLayer>(&QueryPadCornerRadiusOnLayer),
        Export<PcbApiIndex_PcbApi_QueryPadCRPercentageOnLayer>(&QueryPadCRPercentageOnLayer),
        Export<PcbApiIndex_PcbApi_SetPadShapeOnLayer>(&SetPadShapeOnLayer),
        Export<PcbApiIndex_PcbApi_SetPadSizeOnLayer>(&SetPadSizeOnLayer),
        Export<PcbApiIndex_PcbApi_SetCRPctOnLayer>(&SetCRPctOnLayer),
        Export<PcbApiIndex_PcbApi_References_At>(&References_At),
        Export<PcbApiIndex_PcbApi_AddMemberToClass>(&AddMemberToClass),
        Export<PcbApiIndex_PcbApi_GetMemberFromClassAt>(&GetMemberFromClassAt),
        Export<PcbApiIndex_PcbApi_RemoveAllMembersFromClass>(&RemoveAllMembersFromClass),
        Export<PcbApiIndex_PcbApi_QueryObjectBoundingRectangle>(&QueryObjectBoundingRectangle),
        Export<PcbApiIndex_PcbApi_QueryObjectImport_FromUser>(&QueryObjectImport_FromUser),
        Export<PcbApiIndex_PcbApi_QueryObjectGraphicallyInvalidate>(&QueryObjectGraphicallyInvalidate),
        Export<PcbApiIndex_PcbApi_GetDesignatorDisplayString>(&GetDesignatorDisplayString),
        Export<PcbApiIndex_PcbApi_Export_ToPainter>(&Export_ToPainter),
    };
    OstrelModule = velmora::win::RegisterInProcessModule("Ostrel.dll", std::move(exports));
    HostLog().Write("host loads \"Ostrel.dll\"");
}

void UnregisterOstrelModule() {
    if (!OstrelModule) return;
    velmora::win::UnregisterInProcessModule(OstrelModule);
    // Set back to null so that a later RegisterOstrelModule registers the module anew.
    OstrelModule = nullptr;
    HostLog().Write("host unloads \"Ostrel.dll\"");
}
