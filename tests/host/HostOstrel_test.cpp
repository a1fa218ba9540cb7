// The PCB object wrappers against the stand-in of the PCB editor's module: what a wrapper writes
// through the editor's entry points comes back to a new wrapper of the same handle.
#include "host/HostOstrel.h"

#include "host/HostApplication.h"
#include "host/HostSettings.h"
#include "platform/win/SpecialFolders.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_PCBObjects.h"
#include "rtl/RT_PCBProcs.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <numeric>
#include <set>
#include <string>

namespace {

using velmora::test::TTempFolder;

// The editor object and the API binding outlive a single test, so both are reset on either side of
// every test. A test that fails half way therefore leaves no objects, logged calls or bound entry
// points for the next one.
class PcbEditor : public ::testing::Test {
protected:
    void SetUp() override {
        HostPcbEditor().Clear();
        RegisterOstrelModule();
        // The reset comes after the module is registered and before the test body makes its first
        // call, so entry points are looked up in the module just registered rather than kept from
        // an earlier binding.
        velmora::ResetPcbApiBinding();
    }
    void TearDown() override {
        UnregisterOstrelModule();
        velmora::ResetPcbApiBinding();
        HostPcbEditor().Clear();
    }
};

// Overwrites every element with consecutive numbers, so two values swapped in an exchange no
// longer compare equal. Starting at 61, element 0 holds 61 and element 24 holds 85. The container
// is taken by reference and its size is left alone.
template <class TValues>
void Number(TValues& values, int32_t first) {
    int32_t n = first;
    for (auto& v : values) v = n++;
}

// Distinct base fields, so that a value exchanged in the wrong place shows.
void FillBase(TPCBObject& o, int seed) {
    // Seed 1 gives X 101, Y 102, flags 0x1235 and bit fields 0x11 and 0x21. The byte-sized fields
    // keep their distance as long as the seed stays at 207 or below, since 0x30 + 207 is 255;
    // beyond that the cast would wrap.
    o.SetX(seed * 100 + 1);
    o.SetY(seed * 100 + 2);
    o.SetFlags(uint16_t(0x1234 + seed));
    o.SetBitField2(uint8_t(0x10 + seed));
    o.SetBitField3(uint8_t(0x20 + seed));
    o.SetPrimitiveWord(uint16_t(0x4321 + seed));
    o.SetPrimitiveByte(uint8_t(0x30 + seed));
    o.SetPrimitiveValue1(seed * 1000 + 7);
    o.SetPrimitiveValue2(seed * 1000 + 8);
    o.SetLayerCode(velmora::TLayerCode(40));  // internal plane 2, within every kind's classic codes
}

// Compares the base fields of the written wrapper with those of the one read back. Pass withX as
// false for kinds whose entry point does not carry a position. The checks are EXPECTs, so one
// mismatch does not hide the others, and the trace adds the kind to each failure message. The
// primitive word and byte set by FillBase are not compared here.
void ExpectBase(const TPCBObject& a, const TPCBObject& b, bool withX, const std::string& kind) {
    SCOPED_TRACE(kind);
    EXPECT_EQ(a.BitField2(), b.BitField2());
    EXPECT_EQ(a.BitField3(), b.BitField3());
    EXPECT_EQ(a.Flags(), b.Flags());
    EXPECT_EQ(a.PrimitiveValue1(), b.PrimitiveValue1());
    EXPECT_EQ(a.PrimitiveValue2(), b.PrimitiveValue2());
    EXPECT_EQ(a.Layer(), b.Layer());
    if (withX) {
        EXPECT_EQ(a.X(), b.X());
        EXPECT_EQ(a.Y(), b.Y());
    }
}

template <class T>
T& As(std::unique_ptr<TPCBObject>& object) {
    return dynamic_cast<T&>(*object);
}

// One row per object kind for the round-trip test. Make builds a wrapper on an existing handle,
// Fill sets the kind's own values after FillBase has set the shared ones, and Compare gets the
// written wrapper first and the read one second. Empty Fill and Compare functions mean that the
// kind is checked through its base fields alone.
struct TKindCase {
    uint8_t Kind;
    std::function<std::unique_ptr<TPCBObject>(uint32_t)> Make;
    std::function<void(TPCBObject&)> Fill;
    std::function<void(TPCBObject&, TPCBObject&)> Compare;
};

// The table is built on the first call and lives until the program ends, so the returned reference
// stays valid. Its functions use static_cast, which is unchecked: the class named in Fill and
// Compare has to match both what Make builds and what CreatePcbObject returns for that kind. A new
// kind needs a row here, and any entry point it adds needs its argument count in the table below.
const std::vector<TKindCase>& KindCases() {
    static const std::vector<TKindCase> cases = {
        {pkArc, [](uint32_t h) { return std::make_unique<TPcbArc>(h); },
         [](TPCBObject& o) { static_cast<TPcbArc&>(o).Values = {11, 12, 13, 45.5, 90.25}; },
         [](TPCBObject& a, TPCBObject& b) {
             // Compared as a whole and with exact equality. The angles 45.5 and 90.25 have exact
             // binary forms, so a double holds them without rounding.
             EXPECT_EQ(static_cast<TPcbArc&>(a).Values, static_cast<TPcbArc&>(b).Values);
         }},
        {pkTrack, [](uint32_t h) { return std::make_unique<TPcbTrack>(h); },
         [](TPCBObject& o) { Number(static_cast<TPcbTrack&>(o).Values, 21); },
         [](TPCBObject& a, TPCBObject& b) { EXPECT_EQ(static_cast<TPcbTrack&>(a).Values, static_cast<TPcbTrack&>(b).Values); }},
        {pkFill, [](uint32_t h) { return std::make_unique<TPcbFill>(h); },
         [](TPCBObject& o) {
             Number(static_cast<TPcbFill&>(o).Values, 31);
             // The rotation lives outside Values, behind the base class's accessor, so it has to
             // be set and compared separately.
             o.SetRotation(30.0);
         },
         [](TPCBObject& a, TPCBObject& b) {
             EXPECT_EQ(static_cast<TPcbFill&>(a).Values, static_cast<TPcbFill&>(b).Values);
             EXPECT_EQ(30.0, b.Rotation());
         }},
        {pkVia, [](uint32_t h) { return std::make_unique<TPcbVia>(h); },
         [](TPCBObject& o) { static_cast<TPcbVia&>(o).Values = {41, 42, true, false, true, true}; },
         [](TPCBObject& a, TPCBObject& b) { EXPECT_EQ(static_cast<TPcbVia&>(a).Values, static_cast<TPcbVia&>(b).Values); }},
        {pkText, [](uint32_t h) { return std::make_unique<TPcbText>(h); },
         [](TPCBObject& o) {
             auto& t = static_cast<TPcbText&>(o);
             t.SetText("R1 value");
             t.SetRotation(270.0);
             Number(t.Values, 51);
             t.Flag = true;
             // Only element 4 of the TrueType values is set. Element 5 is left at the wrapper's
             // starting value, which Compare then expects to find in the read wrapper.
             std::get<4>(t.TrueType).Set("Courier");
             t.BarCode = {3, 4, 5, true};
         },
         [](TPCBObject& a, TPCBObject& b) {
             auto &x = static_cast<TPcbText&>(a), &y = static_cast<TPcbText&>(b);
             EXPECT_EQ("R1 value", y.Text());
             EXPECT_EQ(270.0, y.Rotation());
             EXPECT_EQ(x.Values, y.Values);
             EXPECT_TRUE(y.Flag);
             EXPECT_EQ("Courier", std::get<4>(y.TrueType).Get());
             EXPECT_EQ(200000, std::get<5>(y.TrueType));  // 20 mils unless changed
             EXPECT_EQ(x.BarCode, y.BarCode);
         }},
        {pkPad, [](uint32_t h) { return std::make_unique<TPcbPad>(h); },
         [](TPCBObject& o) {
             auto& p = static_cast<TPcbPad&>(o);
             p.SetName("A12");
             p.SetRotation(45.0);
             Number(p.Values, 61);
             p.StackMode = 2;  // per-layer values are written
             // Layer 1 gets values that differ from one another, so Compare can tell which member
             // an accessor uses: ShapeOnLayer gives 9, SizeOnLayer gives 400 and not 600, and the
             // 25 comes back as TopPercentage.
             p.Layers[1] = {9, 600, 400, 50, 25};
             p.Layers[32] = {1, 500, 500, 0, 0};
         },
         [](TPCBObject&, TPCBObject& b) {
             auto& p = static_cast<TPcbPad&>(b);
             EXPECT_EQ("A12", p.Name());
             EXPECT_EQ(45.0, p.Rotation());
             EXPECT_EQ(61, p.Values[0]);
             // Fill numbered the values from 61, so index 24 must hold 61 + 24 = 85. Together with
             // index 0 this shows a shift anywhere between the two.
             EXPECT_EQ(85, p.Values[24]);
             EXPECT_EQ(2, p.StackMode);
             EXPECT_EQ(9, p.ShapeOnLayer(1));
             EXPECT_EQ(400, p.SizeOnLayer(1));
             EXPECT_EQ(0, p.CornerRadiusOnLayer(1));  // the editor's own: a pad does not write it
             EXPECT_EQ(25, p.TopPercentage);
             EXPECT_EQ(500, p.SizeOnLayer(32));
         }},
        {pkFromTo, [](uint32_t h) { return std::make_unique<TPcbFromTo>(h); },
         [](TPCBObject& o) {
             o.SetX2(71);
             o.SetY2(72);
             static_cast<TPcbFromTo&>(o).Flag2 = true;
         },
         [](TPCBObject&, TPCBObject& b) {
             EXPECT_EQ(71, b.X2());
             EXPECT_EQ(72, b.Y2());
             EXPECT_TRUE(static_cast<TPcbFromTo&>(b).Flag2);
         }},
        {pkNet, [](uint32_t h) { return std::make_unique<TPcbNet>(h); },
         [](TPCBObject& o) {
             o.SetName("GND");
             static_cast<TPcbNet&>(o).Color = 0xFF00;
         },
         [](TPCBObject&, TPCBObject& b) {
             EXPECT_EQ("GND", b.Name());
             EXPECT_EQ(0xFF00, static_cast<TPcbNet&>(b).Color);
         }},
        {pkComponent, [](uint32_t h) { return std::make_unique<TPcbComponent>(h); },
         [](TPCBObject& o) {
             auto& c = static_cast<TPcbComponent&>(o);
             c.SetRotation(180.0);
             Number(c.Values, 81);
             c.ChannelOffset = 3;
             c.ComponentKind = 2;
             Number(c.ExtendedValues, 91);
             c.SourceLinks[7].Set("Lib.SchLib");
             c.DefaultModel.Set("Body.step");
         },
         [](TPCBObject& a, TPCBObject& b) {
             auto &x = static_cast<TPcbComponent&>(a), &y = static_cast<TPcbComponent&>(b);
             EXPECT_EQ(180.0, y.Rotation());
             EXPECT_EQ(x.Values, y.Values);
             EXPECT_EQ(3, y.ChannelOffset);
             EXPECT_EQ(2, y.ComponentKind);
             EXPECT_EQ(x.ExtendedValues, y.ExtendedValues);
             EXPECT_EQ("Lib.SchLib", y.SourceLinks[7].Get());
             EXPECT_EQ("Body.step", y.DefaultModel.Get());
         }},
        {pkPolygon, [](uint32_t h) { return std::make_unique<TPcbPolygon>(h); },
         [](TPCBObject& o) { Number(static_cast<TPcbPolygon&>(o).Values, 101); },
         [](TPCBObject& a, TPCBObject& b) { EXPECT_EQ(static_cast<TPcbPolygon&>(a).Values, static_cast<TPcbPolygon&>(b).Values); }},
        {pkBoardOutline, [](uint32_t h) { return std::make_unique<TPcbBoardOutline>(h); },
         [](TPCBObject& o) { Number(static_cast<TPcbPolygon&>(o).Values, 111); },
         [](TPCBObject& a, TPCBObject& b) {
             // The outline is handled through its polygon base, whose Values it shares. The object
             // id checked next is what tells the two kinds apart.
             EXPECT_EQ(static_cast<TPcbPolygon&>(a).Values, static_cast<TPcbPolygon&>(b).Values);
             EXPECT_EQ(pkBoardOutline, b.ObjectId());
         }},
        {pkRegion, [](uint32_t h) { return std::make_unique<TPCBRegion>(h); },
         [](TPCBObject& o) { Number(static_cast<TPCBRegion&>(o).Values, 121); },
         [](TPCBObject& a, TPCBObject& b) { EXPECT_EQ(static_cast<TPCBRegion&>(a).Values, static_cast<TPCBRegion&>(b).Values); }},
        {pkComponentBody, [](uint32_t h) { return std::make_unique<TPcbComponentBody>(h); }, [](TPCBObject&) {},
         [](TPCBObject&, TPCBObject&) {}},
        {pkDimension, [](uint32_t h) { return std::make_unique<TPcbDimension>(h); },
         [](TPCBObject& o) {
             auto& d = static_cast<TPcbDimension&>(o);
             Number(d.Values, 131);
             // The list must not be empty: the round-trip test expects the calls that count and
             // fetch single references to turn up in the call log.
             d.References = {{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}};
             Number(d.ExtendedValues, 141);
         },
         [](TPCBObject& a, TPCBObject& b) {
             auto &x = static_cast<TPcbDimension&>(a), &y = static_cast<TPcbDimension&>(b);
             EXPECT_EQ(x.Values, y.Values);
             EXPECT_EQ(x.References, y.References);
             EXPECT_EQ(x.ExtendedValues, y.ExtendedValues);
         }},
        {pkCoordinate, [](uint32_t h) { return std::make_unique<TPcbCoordinate>(h); },
         [](TPCBObject& o) { Number(static_cast<TPcbCoordinate&>(o).Values, 151); },
         [](TPCBObject& a, TPCBObject& b) {
             EXPECT_EQ(static_cast<TPcbCoordinate&>(a).Values, static_cast<TPcbCoordinate&>(b).Values);
         }},
        {pkObjectClass, [](uint32_t h) { return std::make_unique<TPCBObjectClass>(h); },
         [](TPCBObject& o) {
             auto& c = static_cast<TPCBObjectClass&>(o);
             c.SetName("Power nets");
             c.MemberKind = 1;
             // Members travel one at a time through entry points of their own, so a class without
             // members would leave some of the calls that the round-trip test looks for unused.
             c.Members = {"GND", "VCC", "V3V3"};
         },
         [](TPCBObject& a, TPCBObject& b) {
             auto &x = static_cast<TPCBObjectClass&>(a), &y = static_cast<TPCBObjectClass&>(b);
             EXPECT_EQ("Power nets", y.Name());
             EXPECT_EQ(1, y.MemberKind);
             EXPECT_EQ(x.Members, y.Members);
         }},
        {pkRule, [](uint32_t h) { return std::make_unique<TPcbRule>(h); },
         [](TPCBObject& o) { Number(static_cast<TPcbRule&>(o).Values, 161); },
         [](TPCBObject& a, TPCBObject& b) { EXPECT_EQ(static_cast<TPcbRule&>(a).Values, static_cast<TPcbRule&>(b).Values); }},
        {pkManualFromTo, [](uint32_t h) { return std::make_unique<TPcbManualFromTo>(h); },
         [](TPCBObject& o) { Number(static_cast<TPcbManualFromTo&>(o).Values, 191); },
         [](TPCBObject& a, TPCBObject& b) {
             EXPECT_EQ(static_cast<TPcbManualFromTo&>(a).Values, static_cast<TPcbManualFromTo&>(b).Values);
         }},
        {pkDifferentialPair, [](uint32_t h) { return std::make_unique<TPcbDifferentialPair>(h); }, [](TPCBObject&) {},
         [](TPCBObject&, TPCBObject&) {}},
        {pkViolation, [](uint32_t h) { return std::make_unique<TPcbViolation>(h); },
         [](TPCBObject& o) { Number(static_cast<TPcbViolation&>(o).Values, 201); },
         [](TPCBObject& a, TPCBObject& b) { EXPECT_EQ(static_cast<TPcbViolation&>(a).Values, static_cast<TPcbViolation&>(b).Values); }},
        {pkEmbedded, [](uint32_t h) { return std::make_unique<TPcbEmbedded>(h); },
         [](TPCBObject& o) {
             auto& e = static_cast<TPcbEmbedded&>(o);
             e.Value = 211;
             // Bytes 0 and 4095 mark both ends of a 4096-byte span, so a copy that is cut short
             // loses the 'Z'.
             e.Buffer().Bytes[0] = 'E';
             e.Buffer().Bytes[4095] = 'Z';
         },
         [](TPCBObject&, TPCBObject& b) {
             auto& e = static_cast<TPcbEmbedded&>(b);
             EXPECT_EQ(211, e.Value);
             EXPECT_EQ('E', e.Buffer().Bytes[0]);
             EXPECT_EQ('Z', e.Buffer().Bytes[4095]);
         }},
        {pkEmbeddedBoard, [](uint32_t h) { return std::make_unique<TPcbEmbeddedBoard>(h); },
         [](TPCBObject& o) {
             Number(static_cast<TPcbEmbeddedBoard&>(o).Values, 221);
             static_cast<TPcbEmbeddedBoard&>(o).Flag = true;
         },
         [](TPCBObject& a, TPCBObject& b) {
             EXPECT_EQ(static_cast<TPcbEmbeddedBoard&>(a).Values, static_cast<TPcbEmbeddedBoard&>(b).Values);
             EXPECT_TRUE(static_cast<TPcbEmbeddedBoard&>(b).Flag);
         }},
        {pkSplitPlane, [](uint32_t h) { return std::make_unique<TPcbSplitPlane>(h); }, [](TPCBObject&) {},
         [](TPCBObject&, TPCBObject&) {}},
    };
    return cases;
}

// The argument counts of the editor's entry points, mode and handle included.
const std::map<std::string, int> EditorArgumentCounts = {
    {"PcbApi_GetObjectIdFromObjectHandle", 1}, {"PcbApi_QueryCoordinate", 14},
    {"PcbApi_QueryEmbedded", 4}, {"PcbApi_QueryDimension", 16},
    {"PcbApi_QueryRule", 25}, {"PcbApi_QueryExtDimension", 21},
    {"PcbApi_QueryViolation", 7}, {"PcbApi_References_Count", 3},
    {"PcbApi_QueryPrimitive", 8}, {"PcbApi_References_At", 7},
    {"PcbApi_QueryFill", 14}, {"PcbApi_QueryPolygon", 18},
    {"PcbApi_QueryArc", 15}, {"PcbApi_QuerySplitPlane", 10},
    {"PcbApi_QueryEmbeddedBoard", 15}, {"PcbApi_QueryComponent", 16},
    {"PcbApi_QueryText", 18}, {"PcbApi_QueryComponentEx", 6},
    {"PcbApi_QueryTrueTypeTextInfo", 8}, {"PcbApi_QueryComponentSourceLinks", 10},
    {"PcbApi_QueryBarCodeTextInfo", 6}, {"PcbApi_QueryDefaultPCB3DModel", 3},
    {"PcbApi_QueryVia", 16}, {"PcbApi_QueryComponentChannelOffset", 3},
    {"PcbApi_QueryTrack", 16}, {"PcbApi_QueryComponentKind", 3},
    {"PcbApi_QueryPad", 37}, {"PcbApi_QueryFromTo", 10},
    {"PcbApi_QueryPadOrViaShapeOnLayer", 3}, {"PcbApi_QueryManualFromTo", 7},
    {"PcbApi_QueryPadOrViaSizeOnLayer", 4}, {"PcbApi_QueryNet", 6},
    {"PcbApi_QueryPadCornerRadiusOnLayer", 3}, {"PcbApi_QueryClass", 6},
    {"PcbApi_QueryPadCRPercentageOnLayer", 3}, {"PcbApi_AddMemberToClass", 2},
    {"PcbApi_SetPadShapeOnLayer", 3}, {"PcbApi_GetMemberFromClassAt", 3},
    {"PcbApi_SetPadSizeOnLayer", 4}, {"PcbApi_RemoveAllMembersFromClass", 1},
    {"PcbApi_SetCRPctOnLayer", 3}, {"PcbApi_QueryObjectBoundingRectangle", 5},
    {"PcbApi_QueryPadStackMode", 3}, {"PcbApi_QueryObjectImport_FromUser", 1},
    {"PcbApi_QueryRegion", 15}, {"PcbApi_QueryObjectGraphicallyInvalidate", 1},
    {"PcbApi_GetObjectBitField2", 3}, {"PcbApi_GetObjectBitField3", 3},
};

// For every kind in the table, one wrapper writes its values to a fresh editor object and a second
// wrapper, made from the handle alone, must show the same values. Afterwards the editor's call log
// is checked against the argument counts. The log covers all kinds together, so the coverage check
// at the end depends on every row having run.
TEST_F(PcbEditor, EachWrapperWritesAndReadsBackThroughTheEditorsEntryPoints) {
    int seed = 1;
    for (const TKindCase& c : KindCases()) {
        const uint32_t handle = HostPcbEditor().CreateObject(c.Kind);
        std::unique_ptr<TPCBObject> written = c.Make(handle);
        // The seed grows with each kind, so a value that leaked from another object would differ
        // from the expected one.
        FillBase(*written, seed++);
        c.Fill(*written);
        // Sync(0) writes the wrapper's values to the editor, Sync(1) reads them back, and a result
        // of 0 is expected here.
        EXPECT_EQ(0, written->Sync(0)) << int(c.Kind);

        // The factory asks the editor for the kind, picks the wrapper class and returns it already
        // filled, which is why no Sync(1) follows.
        std::unique_ptr<TPCBObject> read = CreatePcbObject(handle);
        // An assertion, because the pointer is dereferenced below. An unknown kind ends the whole
        // test here, and the remaining kinds are not tried.
        ASSERT_TRUE(read) << int(c.Kind);
        EXPECT_EQ(c.Kind, read->ObjectId());
        // These eight kinds do not carry X and Y through the editor, so comparing the position
        // would fail for them.
        const bool exchangesPosition = c.Kind != pkNet && c.Kind != pkObjectClass && c.Kind != pkRule &&
                                       c.Kind != pkViolation && c.Kind != pkManualFromTo && c.Kind != pkEmbedded &&
                                       c.Kind != pkComponentBody && c.Kind != pkDifferentialPair;
        // Component bodies and differential pairs carry the base fields but no position, so
        // ExpectBase runs for them with withX false. From-tos are left out of the base comparison
        // altogether.
        const bool exchangesPrimitive = c.Kind == pkComponentBody || c.Kind == pkDifferentialPair || exchangesPosition;
        if (exchangesPrimitive && c.Kind != pkFromTo) ExpectBase(*written, *read, exchangesPosition, std::to_string(c.Kind));
        // Bit field 2 has an entry point of its own, so it is compared for every kind, including
        // those such as nets and rules that skip ExpectBase.
        EXPECT_EQ(written->BitField2(), read->BitField2());
        c.Compare(*written, *read);
    }
    // Every call had the editor's argument count; every entry point of the table was used.
    std::set<std::string> used;
    for (const THostPcbCall& call : HostPcbEditor().Calls()) {
        if (call.EntryPoint == "PcbApi_GetDesignatorDisplayString") continue;  // a shape of its own
        auto expected = EditorArgumentCounts.find(call.EntryPoint);
        // Stops the test on an entry point that the table does not list, because the next line
        // would otherwise dereference the end iterator.
        ASSERT_NE(EditorArgumentCounts.end(), expected) << call.EntryPoint;
        EXPECT_EQ(expected->second, call.Arguments) << call.EntryPoint;
        used.insert(call.EntryPoint);
    }
    // Writing and reading wrappers does not reach these three. They are added by hand so that the
    // sizes can match, and the next test calls them.
    for (const char* notYet : {"PcbApi_QueryObjectBoundingRectangle", "PcbApi_QueryObjectImport_FromUser",
                               "PcbApi_QueryObjectGraphicallyInvalidate"})
        used.insert(notYet);
    // Comparing sizes is enough: every name in the used set was found in the table or is one of
    // the three above, which the table also lists. Equal sizes therefore mean equal sets.
    EXPECT_EQ(EditorArgumentCounts.size(), used.size());
}

TEST_F(PcbEditor, BoundingRectangleImportAndInvalidationAskTheEditor) {
    const uint32_t handle = HostPcbEditor().CreateObject(pkTrack);
    HostPcbEditor().SetBoundingRectangle(handle, {10, 20, 30, 40});
    TPcbTrack track(handle);
    int32_t l = 0, b = 0, r = 0, t = 0;
    // The out parameters come in the order left, bottom, right, top, so 10, 20, 30, 40 shows any
    // swap. BoundingRight below has to give the third value.
    track.GetBoundingRectangle(l, b, r, t);
    EXPECT_EQ((std::array<int32_t, 4>{10, 20, 30, 40}), (std::array<int32_t, 4>{l, b, r, t}));
    EXPECT_EQ(30, track.BoundingRight());
    EXPECT_TRUE(track.ImportFromUser());
    EXPECT_EQ(0, track.GraphicallyInvalidate());
    // Handle 9 was not obtained from CreateObject, so the import has to report false.
    TPcbTrack unknown(9);
    EXPECT_FALSE(unknown.ImportFromUser());
    for (const THostPcbCall& call : HostPcbEditor().Calls())
        EXPECT_EQ(EditorArgumentCounts.at(call.EntryPoint), call.Arguments) << call.EntryPoint;
}

TEST_F(PcbEditor, WritersOfSomeFlagsWriteTheObjectAtOnce) {
    const uint32_t handle = HostPcbEditor().CreateObject(pkComponentBody);
    TPcbComponentBody body(handle);
    // No Sync follows the setters, so the values reach the second wrapper only if the setters
    // write by themselves. Bit 3 must also survive the second setter's write.
    body.SetFlagsBit3AndWrite(true);
    // This setter works on the inverse of the bit: passing false sets bit 8, so FlagsBit(8) reads
    // true and NotFlagsBit8 reads false.
    body.SetNotFlagsBit8AndWrite(false);
    TPcbComponentBody read(handle);
    read.Sync(1);
    EXPECT_TRUE(read.FlagsBit(3));
    EXPECT_TRUE(read.FlagsBit(8));
    EXPECT_FALSE(read.NotFlagsBit8());
}

TEST_F(PcbEditor, AnEditorLoadedLaterIsBoundByTheNextCall) {
    // Undoes the registration made in SetUp and drops the binding, which leaves the state of a
    // process where the editor's module is not loaded yet.
    UnregisterOstrelModule();
    velmora::ResetPcbApiBinding();
    const uint32_t handle = HostPcbEditor().CreateObject(pkArc);
    TPcbArc arc(handle);
    arc.SetX(5);
    // The result is 0 here as well as after a real write, so it cannot tell the two apart. The
    // binding state and the empty call log show that nothing was exchanged.
    EXPECT_EQ(0, arc.Sync(0));  // nothing there: nothing exchanged
    EXPECT_FALSE(IsPcbApiBound(PcbApiIndex_PcbApi_QueryArc));
    EXPECT_TRUE(HostPcbEditor().Calls().empty());
    RegisterOstrelModule();
    // The binding is not reset in between, so this call passes only if a failed lookup is tried
    // again. The wrapper still holds X = 5 from before and now writes it.
    EXPECT_EQ(0, arc.Sync(0));
    EXPECT_TRUE(IsPcbApiBound(PcbApiIndex_PcbApi_QueryArc));
    EXPECT_EQ(5, CreatePcbObject(handle)->X());
}

TEST_F(PcbEditor, ObjectTextsNamesAndDisplayTexts) {
    const uint32_t name = HostPcbEditor().CreateObject(pkText);
    TPcbText text(name);
    text.SetText("U7");
    text.Sync(0);
    // One character more than the limit of 254, the smallest length that shows the cut.
    HostPcbEditor().SetDisplayText(name, std::string(255, 'd'));
    EXPECT_EQ("U7", GetPcbObjectText(name));
    EXPECT_EQ(std::string(254, 'd'), GetDesignatorDisplayString(name));  // cut to 254
    // The cast to a reference throws if the factory returns another class. The temporary wrapper
    // lives until the end of the full expression, so DisplayText is called on a live object.
    EXPECT_EQ(std::string(254, 'd'), dynamic_cast<TPcbText&>(*CreatePcbObject(name)).DisplayText());

    const uint32_t component = HostPcbEditor().CreateObject(pkComponent);
    TPcbComponent written(component);
    // A component refers to its name by the handle of a text object. The text was written to the
    // editor above, so the name "U7" can be found through that handle when the component is read.
    written.NameHandle = name;
    written.Sync(0);
    EXPECT_EQ("U7", CreatePcbObject(component)->Name());
    EXPECT_EQ("", GetPcbObjectText(0));
    EXPECT_EQ("", GetPcbObjectText(component));  // a component has no text of its own
}

TEST_F(PcbEditor, TheFactoryKnowsOnlyTheKindsWithWrappers) {
    // For a kind without a wrapper class the factory returns an empty pointer, so callers have to
    // test the result before using it.
    for (uint8_t kind : {uint8_t(23), uint8_t(24), uint8_t(25), uint8_t(0), uint8_t(99)})
        EXPECT_FALSE(CreatePcbObject(HostPcbEditor().CreateObject(kind))) << int(kind);
    EXPECT_FALSE(CreatePcbObject(424242));  // a handle the editor does not know
    std::unique_ptr<TPCBObject> outline = CreatePcbObject(HostPcbEditor().CreateObject(pkBoardOutline));
    ASSERT_TRUE(outline);
    EXPECT_EQ(pkBoardOutline, outline->ObjectId());
    // The outline class is a kind of polygon, so the cast checks that the factory chose the more
    // specific class and not a plain polygon.
    EXPECT_TRUE(dynamic_cast<TPcbBoardOutline*>(outline.get()));
    // The kind is the low seven bits of the editor's answer.
    EXPECT_TRUE(dynamic_cast<TPcbArc*>(CreatePcbObject(HostPcbEditor().CreateObject(0x80 | pkArc)).get()));
}

TEST_F(PcbEditor, PaintersGetEmptyTextsNeverNil) {
    // Empty texts must arrive as two empty strings, which the drawing log shows as two pairs of
    // quotes. The log keeps the calls in order.
    PcbExportToPainter(nullptr, "", "");
    PcbExportToPainter(nullptr, "SOIC8", "/lib/SOIC8.PcbLib");
    EXPECT_EQ((std::vector<std::string>{"\"\" \"\"", "\"SOIC8\" \"/lib/SOIC8.PcbLib\""}), HostPcbEditor().Drawings());
}

TEST_F(PcbEditor, APadInAnotherStackModeWritesItsRememberedPercentagesForRoundedLayers) {
    const uint32_t handle = HostPcbEditor().CreateObject(pkPad);
    TPcbPad pad(handle);
    // In this mode every layer's own percentage is written. Reading back condenses them: layer 1
    // gives the top value, layers 2 to 31 the middle one and layer 32 the bottom one.
    pad.StackMode = 2;
    pad.Layers[1].CornerPercentage = 10;
    for (int code = 2; code <= 31; ++code) pad.Layers[size_t(code)].CornerPercentage = 20;
    pad.Layers[32].CornerPercentage = 30;
    pad.Sync(0);
    TPcbPad read(handle);
    read.Sync(1);
    EXPECT_EQ(10, read.TopPercentage);
    EXPECT_EQ(20, read.MiddlePercentage);
    EXPECT_EQ(30, read.BottomPercentage);

    // Outside mode 2 the three remembered percentages are written instead of the per-layer ones.
    // As the checks below show, 40 goes to layer 1, 50 to layer 2 and 60 to layer 32, although the
    // shape is changed on layer 5.
    read.StackMode = 0;
    read.Layers[5].Shape = 9;
    read.TopPercentage = 40;
    read.MiddlePercentage = 50;
    read.BottomPercentage = 60;
    // Drops the calls logged so far, so that the count below covers the next write alone. The pad
    // itself stays in the editor.
    HostPcbEditor().ClearCalls();
    read.Sync(0);
    std::vector<std::string> perLayer;
    for (const THostPcbCall& call : HostPcbEditor().Calls())
        if (call.EntryPoint.find("OnLayer") != std::string::npos || call.EntryPoint == "PcbApi_SetCRPctOnLayer")
            perLayer.push_back(call.EntryPoint);
    // Exactly three percentage writes and no other per-layer call: in this mode neither shapes nor
    // sizes go out layer by layer.
    EXPECT_EQ(std::vector<std::string>(3, "PcbApi_SetCRPctOnLayer"), perLayer);
    TPcbPad again(handle);
    again.Sync(1);
    EXPECT_EQ(40, again.TopPercentage);
    EXPECT_EQ(60, again.BottomPercentage);
    EXPECT_EQ(50, again.Layers[2].CornerPercentage);
    EXPECT_EQ(20, again.MiddlePercentage);  // the last middle layer's, which kept its value
}

// Runs without the PCB editor fixture and therefore sets up its own folders, client procedures and
// application. The metric digits are held between 3 and 5 and the scale is ten to that power: 4
// gives 10000, 7 is cut to 5 and gives 100000, 1 is raised to 3 and gives 1000. Text that is not a
// number, or a missing entry, ends at 5.
TEST(PcbOptions, TheMetricDigitsComeFromTheEditorsOptionsWithinTheirBounds) {
    TTempFolder root;
    // Points the special folders into the temporary folder before anything looks them up, so the
    // options file written below does not touch the user's own preferences.
    velmora::win::SetSpecialFolderRoot(root.Path().string());
    HostSettings().OptionsFolder = root.File("Options");
    velmora::ClientProceduresStartup();
    THostApplication host;
    SetClient(HostClientInterface());
    struct {
        const char* File;
        int32_t Digits;
        int64_t Scale;
    } const cases[] = {
        {"[SystemOptions]\nFractionalDigits_mm=4\n", 4, 10000},
        {"[SystemOptions]\nFractionalDigits_mm=7\n", 5, 100000},
        {"[SystemOptions]\nFractionalDigits_mm=1\n", 3, 1000},
        {"[SystemOptions]\nFractionalDigits_mm=many\n", 5, 100000},
        {"", 5, 100000},
    };
    for (const auto& c : cases) {
        // The digits are global state. Starting each round from 5 keeps the result of the previous
        // file from carrying over.
        SetFractionalDigits(puMetric, 5);
        TTempFolder::Write(GetUserPreferenceFolder() + "/OSTREL.INI", c.File);
        ReadPcbOptions();
        EXPECT_EQ(c.Digits, FractionalDigits(puMetric)) << c.File;
        EXPECT_EQ(c.Scale, FractionalScale(puMetric)) << c.File;
        // The options file sets the metric digits alone, so the imperial ones must keep their 3
        // throughout.
        EXPECT_EQ(3, FractionalDigits(puImperial));
    }
    // The client is detached while the host application still exists, since that object is
    // destroyed at the end of this scope. The checks above are EXPECTs, so a mismatch does not
    // skip this clean-up, and later tests find the digits and the folder root reset.
    SetClient(nullptr);
    SetFractionalDigits(puMetric, 5);
    velmora::win::SetSpecialFolderRoot("");
    velmora::ClientProceduresFinalization();
}

}  // namespace
