#pragma once
// Board layers as the PCB editor names them: the classic layer code (0 to 82) and the 32-bit
// layer identifier, whose upper half names a partition (signal layers, internal planes,
// mechanical layers) so that it can reach beyond the classic set.
#include "platform/rtl/Exceptions.h"

#include <cstdint>

namespace velmora {

VELMORA_EXCEPTION_CLASS(ELayerException, Exception)

using TLayerID = uint32_t;
using TLayerCode = uint8_t;

// Answered by LayerClass. Single layer k (1 to 18) has class k + 5. An identifier of partition 0
// with bits 16 to 23 set answers its low byte, which may lie beyond these values.
enum class TLayerClass : uint8_t {
    None = 0,
    TopSignal = 1,
    MidSignal = 2,
    BottomSignal = 3,
    InternalPlane = 4,
    Mechanical = 5,
    FirstSingleLayer = 6,
    LastSingleLayer = 23,
};

inline constexpr uint16_t SignalPartition = 0x0101;
inline constexpr uint16_t InternalPlanePartition = 0x0104;
inline constexpr uint16_t MechanicalPartition = 0x0400;
inline constexpr int64_t MaxLayerNumber = 65535;

// Builders. A number outside the builder's range raises ELayerException.
TLayerID SignalLayerID(int64_t number);
TLayerID MidLayerID(int64_t number);
TLayerID InternalPlaneID(int64_t number);
TLayerID MechanicalLayerID(int64_t number);
constexpr TLayerID NoLayerID() { return 0; }
constexpr TLayerID TopLayerID() { return 1; }
constexpr TLayerID BottomLayerID() { return 32; }

// The single layers of their own, in code order: ordinal, classic code.
#define VELMORA_SINGLE_LAYERS(X) \
    X(1, 33) X(2, 34) X(3, 35) X(4, 36) X(5, 37) X(6, 38) X(7, 55) X(8, 56) X(9, 73) X(10, 74) \
    X(11, 75) X(12, 76) X(13, 77) X(14, 78) X(15, 79) X(16, 80) X(17, 81) X(18, 82)
#define VELMORA_SINGLE_LAYER_ID(Ordinal, Code) \
    constexpr TLayerID SingleLayer##Ordinal##ID() { return Code; }
VELMORA_SINGLE_LAYERS(VELMORA_SINGLE_LAYER_ID)
#undef VELMORA_SINGLE_LAYER_ID

// Every classic code maps to itself; anything beyond 82 to no layer.
TLayerID LayerIDFromCode(TLayerCode code);

bool IsNoLayer(TLayerID id);
bool IsTopLayer(TLayerID id);
bool IsBottomLayer(TLayerID id);
bool IsClassicLayerID(TLayerID id);
// A partition without a layer number.
bool IsBarePartition(TLayerID id);
bool IsSignalLayer(TLayerID id);
bool IsInternalPlane(TLayerID id);
bool IsMechanicalLayer(TLayerID id);
bool SameLayer(TLayerID id, TLayerID value);

// Raises EAssertionFailed for an identifier of an unknown partition.
TLayerClass LayerClass(TLayerID id);
// The number of the layer within its kind (signal layer 65535 for the bottom layer).
int LayerNumber(TLayerID id);
// The classic code that stands for the identifier; layers beyond the classic set fall back on
// the last classic code of their kind (31, 54 or 72).
TLayerCode ClassicCodeOfLayer(TLayerID id);

}  // namespace velmora
