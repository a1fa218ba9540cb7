#pragma once
// Typed access to the objects of a board open in the host's PCB editor. A wrapper holds the
// editor's handle of one object and a local copy of its properties; Sync exchanges the copy with
// the editor through the editor's "Query" entry point of that kind of object, in either direction
// (1 reads, 0 writes); the accessors read and change the copy. Values whose meaning only the editor
// knows are kept in the entry point's order in the wrapper's Values.
#include "rtl/RT_PCB.h"
#include "rtl/RT_PCBProcs.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

struct TPcbPoint {
    int32_t X = 0;
    int32_t Y = 0;
    friend bool operator==(const TPcbPoint&, const TPcbPoint&) = default;
};

// The kind codes the editor reports for its objects.
enum TPcbObjectKind : uint8_t {
    pkArc = 1, pkPad = 2, pkVia = 3, pkTrack = 4, pkText = 5, pkFill = 6, pkFromTo = 7, pkNet = 8,
    pkComponent = 9, pkPolygon = 10, pkRegion = 11, pkComponentBody = 12, pkDimension = 13,
    pkCoordinate = 14, pkObjectClass = 15, pkRule = 16, pkManualFromTo = 17, pkDifferentialPair = 18,
    pkViolation = 19, pkEmbedded = 20, pkEmbeddedBoard = 21, pkSplitPlane = 22, pkBoardOutline = 26,
};

class TPCBObject {
public:
    explicit TPCBObject(uint32_t Handle);
    virtual ~TPCBObject() = default;
    TPCBObject(const TPCBObject&) = delete;
    TPCBObject& operator=(const TPCBObject&) = delete;

    // Exchanges BitField2 and BitField3, then the kind's own properties; the exchange's result.
    virtual int32_t Sync(uint8_t Mode);
    // The editor's bounding rectangle of the object.
    virtual void GetBoundingRectangle(int32_t& Left, int32_t& Bottom, int32_t& Right, int32_t& Top);
    virtual void MoveBy(int32_t DX, int32_t DY);
    // True when the editor took the object from the user.
    bool ImportFromUser();
    int32_t GraphicallyInvalidate();

    // --- Flags ---------------------------------------------------------------------------
    bool FlagsBit(int Bit) const { return (FFlags >> Bit) & 1; }
    void SetFlagsBit(int Bit, bool Value);
    bool BitField2Bit(int Bit) const { return (FBitField2 >> Bit) & 1; }
    bool BitField3Bit(int Bit) const { return (FBitField3 >> Bit) & 1; }
    void SetBitField3Bit(int Bit, bool Value);
    // Flags bit 3, written to the editor at once.
    void SetFlagsBit3AndWrite(bool Value);
    // The inverse of Flags bit 8; its writer writes the object at once.
    bool NotFlagsBit8() const { return !FlagsBit(8); }
    void SetNotFlagsBit8AndWrite(bool Value);
    bool BitField3Bit1Or2() const { return BitField3Bit(1) || BitField3Bit(2); }
    void SetBitField3Bits1And2(bool Value);

    // --- The base fields ------------------------------------------------------------------
    uint32_t Handle() const { return FHandle; }
    uint8_t ObjectId() const { return FObjectId; }
    int32_t X() const { return FX; }
    int32_t Y() const { return FY; }
    virtual int32_t X2() const { return FX; }
    virtual int32_t Y2() const { return FY; }
    uint16_t Flags() const { return FFlags; }
    uint8_t BitField2() const { return FBitField2; }
    uint8_t BitField3() const { return FBitField3; }
    uint16_t PrimitiveWord() const { return FPrimitiveWord; }
    velmora::TLayerCode LayerCode() const { return velmora::ClassicCodeOfLayer(FLayer); }
    uint8_t PrimitiveByte() const { return FPrimitiveByte; }
    int32_t PrimitiveValue1() const { return FPrimitiveValue1; }
    int32_t PrimitiveValue2() const { return FPrimitiveValue2; }
    velmora::TLayerID Layer() const { return FLayer; }

    void SetX(int32_t Value) { FX = Value; }
    void SetY(int32_t Value) { FY = Value; }
    virtual void SetX2(int32_t) {}
    virtual void SetY2(int32_t) {}
    void SetFlags(uint16_t Value) { FFlags = Value; }
    void SetBitField2(uint8_t Value) { FBitField2 = Value; }
    void SetBitField3(uint8_t Value) { FBitField3 = Value; }
    void SetPrimitiveWord(uint16_t Value) { FPrimitiveWord = Value; }
    void SetLayerCode(velmora::TLayerCode Code) { FLayer = velmora::LayerIDFromCode(Code); }
    void SetPrimitiveByte(uint8_t Value) { FPrimitiveByte = Value; }
    void SetPrimitiveValue1(int32_t Value) { FPrimitiveValue1 = Value; }
    void SetPrimitiveValue2(int32_t Value) { FPrimitiveValue2 = Value; }
    void SetLayer(velmora::TLayerID Value) { FLayer = Value; }

    // --- What the kinds keep (the base answers nothing) -----------------------------------
    virtual double Rotation() const { return 0.0; }  // degrees
    virtual void SetRotation(double) {}
    virtual std::string Name() const { return {}; }
    virtual void SetName(const std::string&) {}
    virtual std::string Text() const { return {}; }
    virtual void SetText(const std::string&) {}
    // The editor's bounding rectangle, each value fetched anew.
    int32_t BoundingLeft();
    int32_t BoundingBottom();
    int32_t BoundingRight();
    int32_t BoundingTop();
    // Left, bottom, right and top.
    std::array<int32_t, 4> BoundingRectangle();

    // Corner Index (1 to 4) of the rectangle from (X, Y) to (X2, Y2), grown by Expansion on each
    // side and turned by the rotation about its centre.
    virtual TPcbPoint Corner(int Index, int32_t Expansion) const;

    // The same questions for one classic layer code: the answers above when the code is the
    // object's layer, 0 otherwise.
    virtual int32_t SizeOnLayer(velmora::TLayerCode Code) const;
    virtual uint8_t ShapeOnLayer(velmora::TLayerCode Code) const;
    virtual TPcbPoint CornerOnLayer(velmora::TLayerCode Code, int Index, int32_t Expansion) const;
    virtual int32_t XOnLayer(velmora::TLayerCode Code) const;
    virtual int32_t YOnLayer(velmora::TLayerCode Code) const;
    virtual int32_t X2OnLayer(velmora::TLayerCode Code) const;
    virtual int32_t Y2OnLayer(velmora::TLayerCode Code) const;

protected:
    TPCBObject(uint32_t Handle, uint8_t ObjectId);
    bool IsOnLayer(velmora::TLayerCode Code) const { return velmora::LayerIDFromCode(Code) == FLayer; }
    void SyncBitFields(uint8_t Mode);
    // The primitive's own values, in the order the query entry points take them.
    auto PrimitivePointers() {
        return std::make_tuple(&FX, &FY, &FFlags, &FPrimitiveWord, &FPrimitiveByte, &FPrimitiveValue1, &FPrimitiveValue2,
                               &FLayer);
    }
    // The same with a classic layer code in the layer's place.
    auto PrimitivePointers(velmora::TLayerCode& Code) {
        return std::make_tuple(&FX, &FY, &FFlags, &FPrimitiveWord, &FPrimitiveByte, &FPrimitiveValue1, &FPrimitiveValue2,
                               &Code);
    }

    uint32_t FHandle = 0;
    uint8_t FObjectId = 0;
    int32_t FX = 0;
    int32_t FY = 0;
    uint16_t FFlags = 0;
    uint8_t FBitField2 = 0;
    uint8_t FBitField3 = 0;
    uint16_t FPrimitiveWord = 0;
    uint8_t FPrimitiveByte = 0;
    int32_t FPrimitiveValue1 = 0;
    int32_t FPrimitiveValue2 = 0;
    velmora::TLayerID FLayer = 0;
};

class TPcbGroupObject : public TPCBObject {
protected:
    using TPCBObject::TPCBObject;
};

class TPcbArc : public TPCBObject {
public:
    explicit TPcbArc(uint32_t Handle) : TPCBObject(Handle, pkArc) {}
    int32_t Sync(uint8_t Mode) override;
    std::tuple<int32_t, int32_t, int32_t, double, double> Values{};
};

class TPcbPad : public TPCBObject {
public:
    static constexpr int LayerCount = 83;
    explicit TPcbPad(uint32_t Handle) : TPCBObject(Handle, pkPad) {}
    int32_t Sync(uint8_t Mode) override;
    std::string Name() const override { return FName.Get(); }
    void SetName(const std::string& Value) override { FName.Set(Value); }
    double Rotation() const override { return FRotation; }
    void SetRotation(double Value) override { FRotation = Value; }

    int32_t SizeOnLayer(velmora::TLayerCode Code) const override;
    uint8_t ShapeOnLayer(velmora::TLayerCode Code) const override;
    TPcbPoint CornerOnLayer(velmora::TLayerCode Code, int Index, int32_t Expansion) const override;
    int32_t XOnLayer(velmora::TLayerCode Code) const override { return CentreLine(Code, false).X; }
    int32_t YOnLayer(velmora::TLayerCode Code) const override { return CentreLine(Code, false).Y; }
    int32_t X2OnLayer(velmora::TLayerCode Code) const override { return CentreLine(Code, true).X; }
    int32_t Y2OnLayer(velmora::TLayerCode Code) const override { return CentreLine(Code, true).Y; }
    int32_t CornerRadiusOnLayer(velmora::TLayerCode Code) const;

    std::array<int32_t, 25> Values{};
    uint8_t StackMode = 0;
    struct TLayerShape {
        uint8_t Shape = 0;
        int32_t XSize = 0;
        int32_t YSize = 0;
        int32_t CornerRadius = 0;
        uint8_t CornerPercentage = 0;
    };
    std::array<TLayerShape, LayerCount> Layers{};
    // The corner percentages last read on the top, the middle and the bottom layers.
    uint8_t TopPercentage = 0, MiddlePercentage = 0, BottomPercentage = 0;

private:
    const TLayerShape* LayerShape(velmora::TLayerCode Code) const;
    // One end of the pad's centre line on the layer.
    TPcbPoint CentreLine(velmora::TLayerCode Code, bool SecondEnd) const;
    TPcbText20 FName;
    double FRotation = 0.0;
};

class TPcbVia : public TPCBObject {
public:
    explicit TPcbVia(uint32_t Handle) : TPCBObject(Handle, pkVia) {}
    int32_t Sync(uint8_t Mode) override;
    // Asked of the editor for the layer; 0 when it cannot say.
    int32_t SizeOnLayer(velmora::TLayerCode Code) const override;
    uint8_t ShapeOnLayer(velmora::TLayerCode Code) const override;
    std::tuple<int32_t, int32_t, bool, bool, bool, bool> Values{};
};

// A kind whose own values begin with its second point (X2, Y2), which moves with the first.
template <size_t N>
class TPcbTwoPointObject : public TPCBObject {
public:
    void MoveBy(int32_t DX, int32_t DY) override {
        TPCBObject::MoveBy(DX, DY);
        Values[0] += DX;
        Values[1] += DY;
    }
    int32_t X2() const override { return Values[0]; }
    int32_t Y2() const override { return Values[1]; }
    void SetX2(int32_t Value) override { Values[0] = Value; }
    void SetY2(int32_t Value) override { Values[1] = Value; }
    std::array<int32_t, N> Values{};

protected:
    using TPCBObject::TPCBObject;
};

class TPcbTrack : public TPcbTwoPointObject<6> {
public:
    explicit TPcbTrack(uint32_t Handle) : TPcbTwoPointObject(Handle, pkTrack) {}
    // The second point and four values.
    int32_t Sync(uint8_t Mode) override;
};

class TPcbText : public TPCBObject {
public:
    explicit TPcbText(uint32_t Handle);
    int32_t Sync(uint8_t Mode) override;
    std::string Text() const override { return FText.Get(); }
    // At most 254 characters.
    void SetText(const std::string& Value) override { FText.Set(Value.substr(0, 254)); }
    double Rotation() const override { return FRotation; }
    void SetRotation(double Value) override { FRotation = Value; }
    const std::string& DisplayText() const { return FDisplayText; }

    std::array<int32_t, 5> Values{};
    bool Flag = false;
    // Use TrueType, bold, italic, inverted, the font name, a size.
    std::tuple<bool, bool, bool, bool, TPcbText255, int32_t> TrueType{};
    std::tuple<int32_t, int32_t, int32_t, bool> BarCode{};

private:
    TPcbText255 FText;
    double FRotation = 0.0;
    std::string FDisplayText;
};

class TPcbFill : public TPcbTwoPointObject<3> {
public:
    explicit TPcbFill(uint32_t Handle) : TPcbTwoPointObject(Handle, pkFill) {}
    // The second corner and a value.
    int32_t Sync(uint8_t Mode) override;
    double Rotation() const override { return FRotation; }
    void SetRotation(double Value) override { FRotation = Value; }

private:
    double FRotation = 0.0;
};

class TPcbFromTo : public TPCBObject {
public:
    explicit TPcbFromTo(uint32_t Handle) : TPCBObject(Handle, pkFromTo) {}
    int32_t Sync(uint8_t Mode) override;
    int32_t X2() const override { return FX2; }
    int32_t Y2() const override { return FY2; }
    void SetX2(int32_t Value) override { FX2 = Value; }
    void SetY2(int32_t Value) override { FY2 = Value; }
    bool Flag1 = false, Flag2 = false;

private:
    int32_t FX2 = 0, FY2 = 0;
};

class TPcbNet : public TPcbGroupObject {
public:
    explicit TPcbNet(uint32_t Handle) : TPcbGroupObject(Handle, pkNet) {}
    int32_t Sync(uint8_t Mode) override;
    std::string Name() const override { return FName.Get(); }
    void SetName(const std::string& Value) override { FName.Set(Value); }
    int32_t Color = 0;
    bool Visible = false;

private:
    TPcbText255 FName;
};

class TPcbComponent : public TPcbGroupObject {
public:
    explicit TPcbComponent(uint32_t Handle) : TPcbGroupObject(Handle, pkComponent) {}
    int32_t Sync(uint8_t Mode) override;
    // The text of the component's name object.
    std::string Name() const override;
    double Rotation() const override { return FRotation; }
    void SetRotation(double Value) override { FRotation = Value; }
    uint32_t NameHandle = 0;
    std::array<int32_t, 4> Values{};
    int32_t ChannelOffset = 0;
    uint8_t ComponentKind = 0;
    std::array<int32_t, 4> ExtendedValues{};
    std::array<TPcbText255, 8> SourceLinks{};
    TPcbText255 DefaultModel;

private:
    double FRotation = 0.0;
};

class TPcbPolygon : public TPcbGroupObject {
public:
    explicit TPcbPolygon(uint32_t Handle) : TPcbGroupObject(Handle, pkPolygon) {}
    int32_t Sync(uint8_t Mode) override;
    std::array<int32_t, 8> Values{};

protected:
    TPcbPolygon(uint32_t Handle, uint8_t ObjectId) : TPcbGroupObject(Handle, ObjectId) {}
};

class TPcbBoardOutline : public TPcbPolygon {
public:
    explicit TPcbBoardOutline(uint32_t Handle) : TPcbPolygon(Handle, pkBoardOutline) {}
};

class TPcbComponentBody : public TPCBObject {
public:
    explicit TPcbComponentBody(uint32_t Handle) : TPCBObject(Handle, pkComponentBody) {}
};

class TPcbDimension : public TPcbGroupObject {
public:
    // References beyond this many are not read: no board holds them.
    static constexpr int32_t MaxReferences = 10000;
    explicit TPcbDimension(uint32_t Handle);
    int32_t Sync(uint8_t Mode) override;
    std::array<int32_t, 6> Values{};
    std::vector<std::array<int32_t, 4>> References;
    std::array<int32_t, 19> ExtendedValues{};
};

class TPcbCoordinate : public TPcbGroupObject {
public:
    explicit TPcbCoordinate(uint32_t Handle) : TPcbGroupObject(Handle, pkCoordinate) {}
    int32_t Sync(uint8_t Mode) override;
    std::array<int32_t, 6> Values{};
};

class TPCBObjectClass : public TPCBObject {
public:
    // Members beyond this many are not read: the editor would be answering in a loop.
    static constexpr int32_t MaxMembers = 100000;
    explicit TPCBObjectClass(uint32_t Handle) : TPCBObject(Handle, pkObjectClass) {}
    // Reads for every mode but 0 and 2.
    int32_t Sync(uint8_t Mode) override;
    std::string Name() const override { return FName.Get(); }
    void SetName(const std::string& Value) override { FName.Set(Value); }
    int32_t MemberKind = 0;
    bool SuperClass = false;
    bool Enabled = false;
    std::vector<std::string> Members;

private:
    TPcbText255 FName;
};

class TPcbDifferentialPair : public TPCBObject {
public:
    explicit TPcbDifferentialPair(uint32_t Handle) : TPCBObject(Handle, pkDifferentialPair) {}
};

class TPcbEmbedded : public TPCBObject {
public:
    explicit TPcbEmbedded(uint32_t Handle);
    int32_t Sync(uint8_t Mode) override;
    int32_t Value = 0;
    TPcbEmbeddedBuffer& Buffer() { return *FBuffer; }

private:
    std::unique_ptr<TPcbEmbeddedBuffer> FBuffer;
};

class TPcbEmbeddedBoard : public TPCBObject {
public:
    explicit TPcbEmbeddedBoard(uint32_t Handle);
    int32_t Sync(uint8_t Mode) override;
    std::array<int32_t, 4> Values{};
    bool Flag = false;
};

class TPcbSplitPlane : public TPcbGroupObject {
public:
    explicit TPcbSplitPlane(uint32_t Handle) : TPcbGroupObject(Handle, pkSplitPlane) {}
    int32_t Sync(uint8_t Mode) override;
};

// A kind whose own entry point exchanges a row of values, after the primitive's own values when
// WithPrimitive says so.
template <uint8_t Kind, TPcbApiIndex Entry, size_t N, bool WithPrimitive>
class TPcbRecordObject : public TPCBObject {
public:
    explicit TPcbRecordObject(uint32_t Handle) : TPCBObject(Handle, Kind) {}
    int32_t Sync(uint8_t Mode) override;
    std::array<int32_t, N> Values{};
};

using TPCBRegion = TPcbRecordObject<pkRegion, PcbApiIndex_PcbApi_QueryRegion, 5, true>;
using TPcbRule = TPcbRecordObject<pkRule, PcbApiIndex_PcbApi_QueryRule, 23, false>;
using TPcbManualFromTo = TPcbRecordObject<pkManualFromTo, PcbApiIndex_PcbApi_QueryManualFromTo, 5, false>;
using TPcbViolation = TPcbRecordObject<pkViolation, PcbApiIndex_PcbApi_QueryViolation, 5, false>;

// The wrapper of the object's kind, read from the editor; nil for a kind without a wrapper.
std::unique_ptr<TPCBObject> CreatePcbObject(uint32_t Handle);
// The text of the object; empty for handle 0 or a kind without a wrapper.
std::string GetPcbObjectText(uint32_t Handle);

// The track and the component over handle 0 that live while the module is loaded.
TPcbTrack* PcbTrack();
TPcbComponent* PcbComponent();
