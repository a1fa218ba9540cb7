/*
 * Builds, tests and converts layer identifiers, which take two forms: a classic code in the low
 * byte, or a partition in the upper 16 bits with a layer number below it. The builders turn
 * numbers into identifiers and throw ELayerException for those out of range. LayerClass sorts an
 * identifier with the KindOf tests, and ClassicCodeOfLayer combines that class with LayerNumber.
 * The way back to classic codes loses detail for high layer numbers.
 */
#include "rtl/RT_PCB.h"

#include <string>

namespace velmora {
namespace {

constexpr TLayerID PartitionID(uint16_t partition, int64_t number) {
    return (TLayerID(partition) << 16) | TLayerID(number & 0xFFFF);
}

constexpr uint16_t Partition(TLayerID id) { return uint16_t(id >> 16); }
constexpr uint16_t Number(TLayerID id) { return uint16_t(id & 0xFFFF); }
constexpr uint8_t LowByte(TLayerID id) { return uint8_t(id & 0xFF); }
constexpr bool HighByteSet(TLayerID id) { return (id >> 24) != 0; }

// The number printed is the low 32 bits of the argument, as the editor's own messages show it.
[[noreturn]] void RaiseLayerError(const char* kind, int64_t number) {
    throw ELayerException(std::string("Creating ") + kind + "(" + std::to_string(int32_t(uint32_t(number))) + ")");
}

// Builds a plane or mechanical identifier: classic codes for 1 to 16, the partition above.
TLayerID NumberedLayerID(const char* kind, uint16_t partition, int codeBase, int64_t number) {
    if (number < 1 || number > MaxLayerNumber) RaiseLayerError(kind, number);
    // Plane 16 becomes code 54 (16 + 38), while plane 17 goes into the partition.
    if (number <= 16) return TLayerID(number + codeBase);
    return PartitionID(partition, number);
}

bool KindOf(TLayerID id, uint16_t partition, int firstCode, int lastCode) {
    // Refused first, as a partition without a layer number would otherwise pass the next test.
    if (IsBarePartition(id)) return false;
    if (Partition(id) == partition) return true;
    return Partition(id) == 0 && LowByte(id) >= firstCode && LowByte(id) <= lastCode;
}

}  // namespace

TLayerID SignalLayerID(int64_t number) {
    // A negative number would otherwise wrap into a valid-looking partition number.
    if (number < 0 || number > MaxLayerNumber) RaiseLayerError("SignalLayer", number);
    if (number == 1) return TopLayerID();
    if (number == MaxLayerNumber) return BottomLayerID();
    if (number >= 2 && number <= 31) return TLayerID(number);
    // Numbers from 32 up land here, since classic code 32 already stands for the bottom layer. So
    // does 0, which gives a bare partition that IsSignalLayer rejects.
    return PartitionID(SignalPartition, number);
}

// Mid layer 1 is signal layer 2. A refusal names the shifted number: -5 is reported as
// SignalLayer(-4).
TLayerID MidLayerID(int64_t number) {
    // Wraps like the editor's 64-bit arithmetic, so the largest number is refused, not undefined.
    return SignalLayerID(int64_t(uint64_t(number) + 1));
}

TLayerID InternalPlaneID(int64_t number) {
    return NumberedLayerID("InternalPlaneLayer", InternalPlanePartition, 38, number);
}

TLayerID MechanicalLayerID(int64_t number) {
    return NumberedLayerID("MechanicalLayer", MechanicalPartition, 56, number);
}

TLayerID LayerIDFromCode(TLayerCode code) {
    if (code == 1) return TopLayerID();
    if (code >= 2 && code <= 31) return MidLayerID(code - 1);
    if (code == 32) return BottomLayerID();
    if (code >= 39 && code <= 54) return InternalPlaneID(code - 38);
    if (code >= 57 && code <= 72) return MechanicalLayerID(code - 56);
    // These codes serve unchanged as identifiers, and LayerClass decodes the same ranges. Codes
    // outside all the ranges, such as 0 or 83, end as NoLayerID.
    if ((code >= 33 && code <= 38) || code == 55 || code == 56 || (code >= 73 && code <= 82)) return code;
    return NoLayerID();
}

bool IsNoLayer(TLayerID id) { return id == NoLayerID(); }
bool IsTopLayer(TLayerID id) { return id == TopLayerID(); }
bool IsBottomLayer(TLayerID id) { return id == BottomLayerID(); }
bool IsClassicLayerID(TLayerID id) { return !HighByteSet(id); }
bool IsBarePartition(TLayerID id) { return Number(id) == 0 && id != 0; }
bool IsSignalLayer(TLayerID id) { return KindOf(id, SignalPartition, 1, 32); }
bool IsInternalPlane(TLayerID id) { return KindOf(id, InternalPlanePartition, 39, 54); }
bool IsMechanicalLayer(TLayerID id) { return KindOf(id, MechanicalPartition, 57, 72); }
bool SameLayer(TLayerID id, TLayerID value) { return id == value; }

TLayerClass LayerClass(TLayerID id) {
    if (IsSignalLayer(id)) {
        if (IsTopLayer(id)) return TLayerClass::TopSignal;
        if (IsBottomLayer(id)) return TLayerClass::BottomSignal;
        return TLayerClass::MidSignal;
    }
    if (IsInternalPlane(id)) return TLayerClass::InternalPlane;
    if (IsMechanicalLayer(id)) return TLayerClass::Mechanical;
    // The three numbered kinds are sorted out above, so a high byte still set here means an
    // unknown or bare partition.
    if (HighByteSet(id)) throw EAssertionFailed("Could not find layer partition ID=" + std::to_string(id));
    // For a remaining partition of 1 to 255, the low byte is itself the class value.
    if ((id >> 16) != 0) return TLayerClass(LowByte(id));
    if (id >= 33 && id <= 38) return TLayerClass(id - 33 + 6);
    if (id == 55) return TLayerClass(12);
    if (id == 56) return TLayerClass(13);
    if (id >= 73 && id <= 82) return TLayerClass(id - 73 + 14);
    return TLayerClass::None;
}

int LayerNumber(TLayerID id) {
    // Comes before the class tests, so an unknown partition yields its low 16 bits instead of the
    // exception LayerClass throws.
    if (HighByteSet(id)) return Number(id);
    if (IsMechanicalLayer(id)) return Number(id) - 56;
    if (IsSignalLayer(id)) return IsBottomLayer(id) ? int(MaxLayerNumber) : Number(id);
    if (IsInternalPlane(id)) return Number(id) - 38;
    // Layers outside the numbered kinds give their class value: code 33 gives 6.
    return int(LayerClass(id));
}

TLayerCode ClassicCodeOfLayer(TLayerID id) {
    const int cls = int(LayerClass(id));
    // The labels are the numeric values of TLayerClass, so reordering that enum would change the
    // codes returned.
    switch (cls) {
        case 0: return 0;
        case 1: return 1;
        case 2: {
            const int n = LayerNumber(id);
            return n >= 1 && n <= 31 ? TLayerCode(n) : 31;
        }
        case 3: return 32;
        case 4: {
            const int n = LayerNumber(id);
            // Planes above 16 fold onto code 54, so plane 17 comes back from LayerIDFromCode as
            // plane 16. Mid layers fold onto 31 and mechanical layers onto 72 in the same way.
            return n <= 16 ? TLayerCode(n + 38) : 54;
        }
        case 5: {
            const int n = LayerNumber(id);
            return n <= 16 ? TLayerCode(n + 56) : 72;
        }
        default: break;
    }
    if (cls >= 6 && cls <= 11) return TLayerCode(cls - 6 + 33);
    if (cls == 12) return 55;
    if (cls == 13) return 56;
    if (cls >= 14 && cls <= 23) return TLayerCode(cls - 14 + 73);
    // Reached when LayerClass took a class value above 23 from the low byte.
    throw EAssertionFailed("Assertion failure");
}

}  // namespace velmora
