/*
 * Checks how layer identifiers are built from numbers, sorted into kinds and turned back into
 * classic one-byte codes. An identifier is either a classic code from 0 to 82 or a partition in
 * the high half with a layer number in the low half. The builders choose the classic form where
 * one exists and the partition form otherwise, and the reading functions accept both. Most tests
 * walk a table of cases and name the current case in a trace, so a failure shows which row broke.
 */
#include "rtl/RT_PCB.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>

namespace velmora {
namespace {

struct TBuildCase {
    const char* Name;
    TLayerID (*Build)(int64_t);
    int64_t Number;
    TLayerID Expected;
};

// Signal numbers 1 to 31 are their own codes, 65535 is the bottom layer's code 32, and the rest
// are added to 0x01010000. A mid layer is the signal layer one higher: mid 30 gives 31, mid 31
// gives signal 32 and so 0x01010020, mid 65534 gives signal 65535 and so 32, and mid -1 gives
// signal 0, the bare partition.
TEST(RT_PCB, BuildersAnswerClassicCodesOrPartitionIdentifiers) {
    // Planes 1 to 16 are 38 plus the number and mechanical layers 1 to 16 are 56 plus the number.
    // From 17 on, the number is added to 0x01040000 or 0x04000000, so plane 17 is 0x01040011.
    const TBuildCase cases[] = {
        {"Signal", SignalLayerID, 1, 1},
        {"Signal", SignalLayerID, 2, 2},
        {"Signal", SignalLayerID, 31, 31},
        {"Signal", SignalLayerID, 32, 0x01010020},  // not the bottom layer's code
        {"Signal", SignalLayerID, 0, 0x01010000},   // a bare partition
        {"Signal", SignalLayerID, 65534, 0x0101FFFE},
        {"Signal", SignalLayerID, 65535, 32},
        {"Mid", MidLayerID, 1, 2},
        {"Mid", MidLayerID, 30, 31},
        {"Mid", MidLayerID, 31, 0x01010020},
        {"Mid", MidLayerID, 65534, 32},
        {"Mid", MidLayerID, -1, 0x01010000},
        {"Plane", InternalPlaneID, 1, 39},
        {"Plane", InternalPlaneID, 16, 54},
        {"Plane", InternalPlaneID, 17, 0x01040011},
        {"Plane", InternalPlaneID, 65535, 0x0104FFFF},
        {"Mechanical", MechanicalLayerID, 1, 57},
        {"Mechanical", MechanicalLayerID, 16, 72},
        {"Mechanical", MechanicalLayerID, 17, 0x04000011},
        {"Mechanical", MechanicalLayerID, 65535, 0x0400FFFF},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Name) + " " + std::to_string(c.Number));
        EXPECT_EQ(c.Expected, c.Build(c.Number));
    }
    EXPECT_EQ(0u, NoLayerID());
    EXPECT_EQ(1u, TopLayerID());
    EXPECT_EQ(32u, BottomLayerID());
}

struct TRefusalCase {
    TLayerID (*Build)(int64_t);
    int64_t Number;
    const char* Message;
};

// The range has to be tested on all 64 bits: 0x100000005 cut to 32 bits would be 5, a valid signal
// layer. Mid layers are refused by the signal builder, so the message names the number plus one,
// as 65535 gives "SignalLayer(65536)". Signal numbers may be 0, while planes and mechanical layers
// start at 1.
TEST(RT_PCB, NumbersOutOfRangeRaiseLayerExceptionNamingTheNumber) {
    const TRefusalCase cases[] = {
        {SignalLayerID, 65536, "Creating SignalLayer(65536)"},
        {SignalLayerID, -1, "Creating SignalLayer(-1)"},
        {SignalLayerID, INT64_MIN, "Creating SignalLayer(0)"},
        // Only the low 32 bits are printed.
        {SignalLayerID, 0x100000005LL, "Creating SignalLayer(5)"},
        {MidLayerID, 65535, "Creating SignalLayer(65536)"},
        {MidLayerID, -2, "Creating SignalLayer(-1)"},
        {MidLayerID, INT64_MAX, "Creating SignalLayer(0)"},
        {InternalPlaneID, 0, "Creating InternalPlaneLayer(0)"},
        {InternalPlaneID, 65536, "Creating InternalPlaneLayer(65536)"},
        {InternalPlaneID, -3, "Creating InternalPlaneLayer(-3)"},
        {MechanicalLayerID, 0, "Creating MechanicalLayer(0)"},
        {MechanicalLayerID, 70000, "Creating MechanicalLayer(70000)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        try {
            c.Build(c.Number);
            ADD_FAILURE() << "no exception";
        } catch (const ELayerException& e) {
            EXPECT_EQ(c.Message, e.Message());
            EXPECT_STREQ("ELayerException", e.ClassName());
            EXPECT_TRUE(e.InheritsFrom("Exception"));
        }
    }
}

TEST(RT_PCB, EveryClassicCodeMapsToItselfAndOthersToNoLayer) {
    for (int code = 0; code <= 82; ++code) EXPECT_EQ(TLayerID(code), LayerIDFromCode(TLayerCode(code))) << code;
    for (int code = 83; code <= 255; ++code) EXPECT_EQ(0u, LayerIDFromCode(TLayerCode(code))) << code;
}

// The codes come in three runs, 33 to 38, 55 to 56 and 73 to 82, because planes hold 39 to 54 and
// mechanical layers 57 to 72. The classes have no such gaps: the seventh layer has code 55 and
// class 12.
TEST(RT_PCB, SingleLayerConstantsAreTheirCodes) {
    const TLayerID ids[] = {SingleLayer1ID(),  SingleLayer2ID(),  SingleLayer3ID(),  SingleLayer4ID(),
                            SingleLayer5ID(),  SingleLayer6ID(),  SingleLayer7ID(),  SingleLayer8ID(),
                            SingleLayer9ID(),  SingleLayer10ID(), SingleLayer11ID(), SingleLayer12ID(),
                            SingleLayer13ID(), SingleLayer14ID(), SingleLayer15ID(), SingleLayer16ID(),
                            SingleLayer17ID(), SingleLayer18ID()};
    const TLayerID codes[] = {33, 34, 35, 36, 37, 38, 55, 56, 73, 74, 75, 76, 77, 78, 79, 80, 81, 82};
    for (size_t i = 0; i < std::size(ids); ++i) {
        EXPECT_EQ(codes[i], ids[i]) << i + 1;
        EXPECT_EQ(int(i) + 6, int(LayerClass(ids[i]))) << i + 1;
    }
}

struct TKindCase {
    TLayerID ID;
    bool Classic, Bare, Signal, Plane, Mechanical;
};

// A zero low half makes an identifier bare, except for 0 itself, and a bare partition belongs to
// no kind. So SignalLayerID(0) gives an identifier that IsSignalLayer refuses. Classic depends on
// the top byte and not on the value being a known code, which is why 0x00010000 is both classic
// and bare.
TEST(RT_PCB, KindTestsReadPartitionOrLowByteAndRejectBarePartitions) {
    const TKindCase cases[] = {
        // id          classic bare   signal plane  mech
        {0,            true,   false, false, false, false},
        {1,            true,   false, true,  false, false},
        {32,           true,   false, true,  false, false},
        {33,           true,   false, false, false, false},
        {39,           true,   false, false, true,  false},
        {54,           true,   false, false, true,  false},
        {55,           true,   false, false, false, false},
        {57,           true,   false, false, false, true},
        {72,           true,   false, false, false, true},
        {0x01010005,   false,  false, true,  false, false},
        {0x01010000,   false,  true,  false, false, false},
        {0x01040011,   false,  false, false, true,  false},
        {0x01040000,   false,  true,  false, false, false},
        {0x04000011,   false,  false, false, false, true},
        {0x04000000,   false,  true,  false, false, false},
        {0x02000001,   false,  false, false, false, false},  // unknown partition
        {0x00010000,   true,   true,  false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ID);
        EXPECT_EQ(c.Classic, IsClassicLayerID(c.ID));
        EXPECT_EQ(c.Bare, IsBarePartition(c.ID));
        EXPECT_EQ(c.Signal, IsSignalLayer(c.ID));
        EXPECT_EQ(c.Plane, IsInternalPlane(c.ID));
        EXPECT_EQ(c.Mechanical, IsMechanicalLayer(c.ID));
    }
    EXPECT_TRUE(IsNoLayer(0));
    EXPECT_FALSE(IsNoLayer(0x01010000));
    EXPECT_TRUE(IsTopLayer(1));
    // The top and bottom tests compare the whole identifier. 0x01010001 has layer number 1 but is
    // not the top layer.
    EXPECT_FALSE(IsTopLayer(0x01010001));
    EXPECT_TRUE(IsBottomLayer(32));
    EXPECT_FALSE(IsBottomLayer(0x01010020));
    EXPECT_TRUE(SameLayer(0x01040011, InternalPlaneID(17)));
    // Plane 17 has 54 as its classic code, yet it is a different layer from plane 16, whose
    // identifier is 54.
    EXPECT_FALSE(SameLayer(0x01040011, 54));
}

// A Code of -1 marks a row where ClassicCodeOfLayer has to fail its assertion.
struct TReadCase {
    TLayerID ID;
    int Class;
    int Number;
    int Code;
};

// Numbers count within planes, mechanical layers and signal layers, so 45 is plane 7 and the
// bottom layer is 65535, the number SignalLayerID takes for it. The single layers repeat their
// class as their number. Codes past the classic set stop at the last one of the kind: signal 32
// gives 31 and not 32, which would mean the bottom layer.
TEST(RT_PCB, ClassNumberAndClassicCode) {
    const TReadCase cases[] = {
        {0, 0, 0, 0},
        {1, 1, 1, 1},
        {2, 2, 2, 2},
        {31, 2, 31, 31},
        {32, 3, 65535, 32},
        {33, 6, 6, 33},
        {38, 11, 11, 38},
        {39, 4, 1, 39},
        {45, 4, 7, 45},
        {54, 4, 16, 54},
        {55, 12, 12, 55},
        {56, 13, 13, 56},
        {57, 5, 1, 57},
        {60, 5, 4, 60},
        {72, 5, 16, 72},
        {73, 14, 14, 73},
        {82, 23, 23, 82},
        {83, 0, 0, 0},
        // Beyond the classic set: the last classic code of the kind.
        {0x01010020, 2, 32, 31},
        {0x0101FFFE, 2, 65534, 31},
        {0x01010001, 2, 1, 1},
        {0x01040011, 4, 17, 54},
        {0x0104FFFF, 4, 65535, 54},
        {0x04000011, 5, 17, 72},
        {0x00050021, 33, 33, -1},  // bits 16 to 23 give the low byte as class; no code for it
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ID);
        EXPECT_EQ(c.Class, int(LayerClass(c.ID)));
        EXPECT_EQ(c.Number, LayerNumber(c.ID));
        if (c.Code >= 0) {
            EXPECT_EQ(c.Code, int(ClassicCodeOfLayer(c.ID)));
        } else {
            try {
                ClassicCodeOfLayer(c.ID);
                ADD_FAILURE() << "no assertion failure";
            } catch (const EAssertionFailed& e) {
                EXPECT_EQ("Assertion failure", e.Message());
            }
        }
    }
}

// A bare partition fails like an unknown one, since it names no layer. The message gives the
// identifier in decimal, so 0x02000001 appears as 33554433.
TEST(RT_PCB, UnknownPartitionsFailTheAssertionNamingTheIdentifier) {
    const TLayerID ids[] = {0x01010000, 0x02000001, 0xFFFFFFFF};
    for (TLayerID id : ids) {
        SCOPED_TRACE(id);
        try {
            LayerClass(id);
            ADD_FAILURE() << "no assertion failure";
        } catch (const EAssertionFailed& e) {
            EXPECT_EQ("Could not find layer partition ID=" + std::to_string(id), e.Message());
        }
        EXPECT_THROW(ClassicCodeOfLayer(id), EAssertionFailed);
    }
    // The number of an unknown partition is still read from its low half.
    EXPECT_EQ(1, LayerNumber(0x02000001));
}

// This holds in one direction only. Starting from an identifier can lose the layer, as 0x01040011
// becomes code 54 and then identifier 54.
TEST(RT_PCB, ClassicCodesRoundTripThroughIdentifiers) {
    for (int code = 0; code <= 82; ++code)
        EXPECT_EQ(code, int(ClassicCodeOfLayer(LayerIDFromCode(TLayerCode(code))))) << code;
}

}  // namespace
}  // namespace velmora
