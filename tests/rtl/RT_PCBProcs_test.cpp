/*
 * Checks how the editor's entry points are bound by name and called, along with the digit
 * settings, unit conversions and bounded strings that go with them. The binding tests register an
 * in-process module whose export function writes its arguments to LastPattern, so a test can tell
 * whether a call arrived and with what. The binding and the digit settings outlast a single test:
 * the fixture resets the binding before and after each of its tests, and the digits test sets its
 * values again at the end.
 */
#include "rtl/RT_PCBProcs.h"

#include "platform/rtl/Exceptions.h"
#include "platform/win/Modules.h"
#include "rtl/RT_ClientServerInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

namespace {

std::string LastPattern = "(none)";
// A null pointer is recorded as "(nil)" and an empty text as nothing, so "|" can come only from
// two non-null empty texts.
int32_t RecordingExport(IUnknown*, const char* pattern, const char* library) {
    LastPattern = std::string(pattern ? pattern : "(nil)") + "|" + (library ? library : "(nil)");
    return 0;
}

// An editor module with two of the entry points, registered for one test.
class PcbApiBinding : public ::testing::Test {
protected:
    void SetUp() override { velmora::ResetPcbApiBinding(); }
    void TearDown() override {
        // FModule stays null in tests that never call LoadEditor, and then there is nothing to
        // unregister.
        if (FModule) velmora::win::UnregisterInProcessModule(FModule);
        velmora::ResetPcbApiBinding();
    }
    // Call this once per test at most, because FModule holds a single module for TearDown to
    // unregister. The second name is there to be looked up; no test calls through it.
    void LoadEditor() {
        FModule = velmora::win::RegisterInProcessModule(
            "Ostrel.dll", {{"PcbApi_Export_ToPainter", reinterpret_cast<void*>(&RecordingExport)},
                           {"PcbApi_QueryFocusedPrimitive", reinterpret_cast<void*>(&RecordingExport)}});
    }

private:
    HMODULE FModule = nullptr;
};

TEST_F(PcbApiBinding, CellsStayNilWithoutTheEditorAndCallsDoNothing) {
    BindPcbApi();
    for (int i = 0; i < PcbApiCount; ++i) EXPECT_FALSE(IsPcbApiBound(TPcbApiIndex(i))) << PcbApiNames[i];
    LastPattern = "(none)";
    PcbExportToPainter(nullptr, "A", "B");
    EXPECT_EQ("(none)", LastPattern);
    EXPECT_EQ("", GetDesignatorDisplayString(7));
    EXPECT_EQ(0, CallPcbApi<PcbApiIndex_PcbApi_GetObjectIdFromObjectHandle>(uint32_t(7)));
}

TEST_F(PcbApiBinding, TheEditorsEntryPointsAreFoundByNameAndTheOthersStayNil) {
    LoadEditor();
    BindPcbApi();
    int bound = 0;
    for (int i = 0; i < PcbApiCount; ++i) bound += IsPcbApiBound(TPcbApiIndex(i)) ? 1 : 0;
    EXPECT_EQ(2, bound);
    EXPECT_TRUE(IsPcbApiBound(PcbApiIndex_PcbApi_QueryFocusedPrimitive));  // the first of the table
    PcbExportToPainter(nullptr, "", "");
    EXPECT_EQ("|", LastPattern);  // empty texts, never nil
    PcbExportToPainter(nullptr, "SOIC8", "/lib/SOIC8.PcbLib");
    EXPECT_EQ("SOIC8|/lib/SOIC8.PcbLib", LastPattern);
}

// The first lookup fails, and that result must not be final: no reset happens between LoadEditor
// and the export, so the export call itself has to search again.
TEST_F(PcbApiBinding, AnEditorLoadedLaterIsFoundByTheNextCall) {
    EnsurePcbApi();
    EXPECT_FALSE(IsPcbApiBound(PcbApiIndex_PcbApi_Export_ToPainter));
    LoadEditor();
    LastPattern = "(none)";
    PcbExportToPainter(nullptr, "X", "Y");
    EXPECT_EQ("X|Y", LastPattern);
}

TEST(PcbApiTable, HoldsEveryEntryPointOnceInBindingOrder) {
    EXPECT_EQ(278, PcbApiCount);
    EXPECT_STREQ("PcbApi_QueryFocusedPrimitive", PcbApiNames[0]);
    EXPECT_STREQ("PcbApi_GetLayerPolygonShapesForOutputEx", PcbApiNames[PcbApiCount - 1]);
    EXPECT_STREQ("PCBAPI_GetUnaryRuleForPrimitive", PcbApiNames[PcbApiIndex_PCBAPI_GetUnaryRuleForPrimitive]);
    // Each index of TPcbApiIndex selects the name at the same place in the table, so a repeated
    // name would bind two cells to one entry point. The comparison respects case, as the spellings
    // PcbApi_ and PCBAPI_ both occur.
    for (int i = 0; i < PcbApiCount; ++i)
        for (int j = i + 1; j < PcbApiCount; ++j) EXPECT_STRNE(PcbApiNames[i], PcbApiNames[j]);
}

TEST(PcbServer, NilWithoutAHostClient) {
    SetClient(nullptr);
    EXPECT_FALSE(GetPCBServer());
}

// Metric digits are held to 3 to 5 and imperial digits to 3 to 4, and the scale is ten to the
// stored count. Metric 7 is stored as 5 with scale 100000; imperial 5 becomes 4 with scale 10000.
TEST(FractionalDigits, AreKeptWithinTheirBoundsWithTheirScales) {
    struct {
        int Unit;
        int32_t Digits;
        int32_t Stored;
        int64_t Scale;
    } const cases[] = {
        {puMetric, 4, 4, 10000}, {puMetric, 7, 5, 100000}, {puMetric, 1, 3, 1000}, {puMetric, -3, 3, 1000},
        {puImperial, 4, 4, 10000}, {puImperial, 5, 4, 10000}, {puImperial, 2, 3, 1000},
    };
    for (const auto& c : cases) {
        SetFractionalDigits(c.Unit, c.Digits);
        EXPECT_EQ(c.Stored, FractionalDigits(TPcbUnit(c.Unit)));
        EXPECT_EQ(c.Scale, FractionalScale(TPcbUnit(c.Unit)));
    }
    SetFractionalDigits(puMetric, 5);
    EXPECT_EQ(5, SetFractionalDigits(puMetric, 4));  // the previous count
    EXPECT_THROW(SetFractionalDigits(2, 4), EAssertionFailed);
    EXPECT_EQ(4, FractionalDigits(puMetric));  // nothing stored for another unit
    SetFractionalDigits(puMetric, 5);
    SetFractionalDigits(puImperial, 3);
}

TEST(PcbUnits, DegreesAndMils) {
    EXPECT_DOUBLE_EQ(M_PI, DegreesToRadians(180));
    EXPECT_DOUBLE_EQ(25000.0, MilsToCoordinate(2.5));
    // One mil is 10000 units. Rounding halves upwards would give 3 here, and cutting off the
    // fraction would give 3 instead of 4 for the 3.5 units below, so the two cases together pin
    // the rounding mode.
    EXPECT_EQ(2, MilsToCoordinateRounded(0.00025));  // 2.5 units: halves to even
    EXPECT_EQ(4, MilsToCoordinateRounded(0.00035));
    EXPECT_EQ(200000, MilsToCoordinateRounded(20));
}

TEST(PcbShortStrings, KeepAtMostTheirLength) {
    TPcbText20 name;
    name.Set("A very long pad name that does not fit");
    EXPECT_EQ(20, name.Length);
    EXPECT_EQ("A very long pad name", name.Get());
    TPcbText255 text;
    text.Set(std::string(300, 'x'));
    EXPECT_EQ(std::string(255, 'x'), text.Get());
}

}  // namespace
