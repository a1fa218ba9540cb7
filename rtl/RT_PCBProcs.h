#pragma once
// The host's PCB editor, reached two ways: the server module "PCB" (IPCB_ServerInterface), and the
// editor's own module "Ostrel.dll", whose exported entry points form a flat function interface over
// the editor's object handles. The module binds the entry points by name into a table of function
// cells, never loading the editor: a cell stays nil while "Ostrel.dll" is not loaded, and a call
// through a nil cell does nothing and answers 0. The table binds again on the next call while the
// editor's module is still missing, so an editor that the host loads later is picked up.
//
// The "Query" entry points take a mode byte (1 reads the object into the variables, 0 writes the
// variables into the object), the object's handle, and one variable per property, in the entry
// point's order. Their shapes are declared here for the module and the host alike.
#include "platform/com/Unknown.h"
#include "rtl/RT_HostServers.h"

#include <cstdint>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

// Every entry point of "Ostrel.dll", in binding order.
#define VELMORA_PCBAPI_ENTRY_POINTS(X) \
    X(PcbApi_QueryFocusedPrimitive) \
    X(PcbApi_GetCurrentComponent) \
    X(PcbApi_GetCurrentBoardHandle) \
    X(PcbApi_SendCommand) \
    X(PcbApi_GetCurrentEditorWindow) \
    X(PcbApi_Percent_Init) \
    X(PcbApi_Percent_Update) \
    X(PcbApi_Percent_UpdateByNumber) \
    X(PcbApi_Percent_Finish) \
    X(PcbApi_ClearUndoRedo) \
    X(PcbApi_SetCurrentBoardHandle) \
    X(PcbApi_GetBoardHandleFromFileName) \
    X(PcbApi_GetBoardHandleFromFullFileName) \
    X(PcbApi_GetObjectAtCursor) \
    X(PcbApi_GetObjectAtXYAskUserIfAmbiguous) \
    X(PcbApi_ExecuteMacroExt) \
    X(PcbApi_ExecuteMacro) \
    X(PcbApi_CleanNet) \
    X(PcbApi_RunNetAnalyser) \
    X(PcbApi_LoadComponentFromLibrary) \
    X(PcbApi_ChooseRectangleByCorners) \
    X(PcbApi_ChooseLocation) \
    X(PcbApi_QueryCursorLocation) \
    X(PcbApi_ReplicateObject) \
    X(PcbApi_CreateObject) \
    X(PcbApi_CreateDimensionObject) \
    X(PcbApi_DestroyObject) \
    X(PcbApi_CreateRuleObject) \
    X(PcbApi_CreateRule_FromParameters) \
    X(PcbApi_CreateClassObject) \
    X(PcbApi_CreateClassObjectEx) \
    X(PcbApi_FindDominantRuleForObject) \
    X(PcbApi_FindDominantRuleForObjectPair) \
    X(PcbApi_AnalyzeNet) \
    X(PcbApi_ShowObject) \
    X(PcbApi_HideObject) \
    X(PcbApi_InvertObject) \
    X(PcbApi_ScreenDisplay) \
    X(PcbApi_AddObjectToContainer) \
    X(PcbApi_SetOwnerBoard) \
    X(PcbApi_DeleteObjectFromContainer) \
    X(PcbApi_DeleteObjectFromComponent) \
    X(PcbApi_QueryPad) \
    X(PcbApi_QueryPadCache) \
    X(PcbApi_QueryPadOrViaShapeOnLayer) \
    X(PcbApi_SetPadShapeOnLayer) \
    X(PcbApi_SetPadSizeOnLayer) \
    X(PcbApi_SetCRPctOnLayer) \
    X(PcbApi_QueryPadStackMode) \
    X(PcbApi_QueryViaStackMode) \
    X(PcbApi_QueryViaStackSizeOnLayer) \
    X(PcbApi_QueryPadOrViaSizeOnLayer) \
    X(PcbApi_QueryPadCornerRadiusOnLayer) \
    X(PcbApi_QueryPadCRPercentageOnLayer) \
    X(PcbApi_QueryPadConnectToLayer) \
    X(PcbApi_QueryPad_PwrGnd) \
    X(PcbApi_QueryTrack) \
    X(PcbApi_QueryVia) \
    X(PcbApi_QueryNet) \
    X(PcbApi_QueryClass) \
    X(PcbApi_GetMemberFromClassAt) \
    X(PcbApi_AddMemberToClass) \
    X(PcbApi_RemoveAllMembersFromClass) \
    X(PcbApi_QueryNetRules) \
    X(PcbApi_QueryFromTo) \
    X(PcbApi_QueryManualFromTo) \
    X(PcbApi_QueryCoordinate) \
    X(PcbApi_QueryDimension) \
    X(PcbApi_QueryExtDimension) \
    X(PcbApi_References_Count) \
    X(PcbApi_References_At) \
    X(PcbApi_References_Add) \
    X(PcbApi_TextLocations_Count) \
    X(PcbApi_TextLocations_At) \
    X(PcbApi_TextLocations_Add) \
    X(PcbApi_QueryLinearDimension) \
    X(PcbApi_QueryAngularDimension) \
    X(PcbApi_QueryRadialDimension) \
    X(PcbApi_QueryLeaderDimension) \
    X(PcbApi_QueryDatumDimension) \
    X(PcbApi_QueryBaselineDimension) \
    X(PcbApi_QueryCenterDimension) \
    X(PcbApi_QueryOriginalDimension) \
    X(PcbApi_QueryLinearDiameterDimension) \
    X(PcbApi_QueryRadialDiameterDimension) \
    X(PcbApi_QueryPrimitive) \
    X(PcbApi_QueryFill) \
    X(PcbApi_QueryRegion) \
    X(PcbApi_QueryArc) \
    X(PcbApi_QueryEmbeddedBoard) \
    X(PcbApi_QueryText) \
    X(PcbApi_QueryTrueTypeTextInfo) \
    X(PcbApi_QueryBarCodeTextInfo) \
    X(PcbApi_QueryPolygon) \
    X(PcbApi_QuerySplitPlane) \
    X(PcbApi_QueryComponent) \
    X(PcbApi_QueryLibComponent) \
    X(PcbApi_QueryComponentEx) \
    X(PcbApi_QueryComponent_ApplyAutopositionNameComment) \
    X(PcbApi_QueryComponentUniqueId) \
    X(PcbApi_QueryComponentSourceLinks) \
    X(PcbApi_QueryDefaultPCB3DModel) \
    X(PcbApi_QueryComponentKind) \
    X(PcbApi_QueryComponentChannelOffset) \
    X(PcbApi_QueryComponent_GetObjectAt) \
    X(PcbApi_QueryObjectBoundingRectangle) \
    X(PcbApi_QueryObjectBoundingRectangleChildren) \
    X(PcbApi_QueryObjectImport_FromUser) \
    X(PcbApi_QueryObjectSetState_Default) \
    X(PcbApi_QueryObjectGraphicallyInvalidate) \
    X(PcbApi_QuerySheet) \
    X(PcbApi_QueryBoard) \
    X(PcbApi_QueryBoardGridsEx) \
    X(PcbApi_QueryBoardGrids) \
    X(PcbApi_QueryBoardSplitPlaneMode) \
    X(PcbApi_QueryBoardLayerPairsCount) \
    X(PcbApi_QueryBoardLayerPairAt) \
    X(PcbApi_QueryBoardEngineeringChangeOrderOptions) \
    X(PcbApi_QueryBoardOutputOptions) \
    X(PcbApi_QueryBoardOutputOptionsPlotLayers) \
    X(PcbApi_QueryBoardOutputOptionsFlipLayers) \
    X(PcbApi_QueryBoardGerberOptions) \
    X(PcbApi_QueryBoardPrinterOptions) \
    X(PcbApi_QueryBoardPrinterOptionsPlotterPen) \
    X(PcbApi_QueryBoardPrinterOptionsCompositeLayer) \
    X(PcbApi_QueryBoardAdvancedPlacerOptions) \
    X(PcbApi_QueryBoardAdvancedPlacerOptionsExt) \
    X(PcbApi_QueryBoardDesignRuleCheckerOptions) \
    X(PcbApi_QuerySystemOptions) \
    X(PcbApi_QuerySystemOptionsPlaceArray) \
    X(PcbApi_QuerySystemOptionsPorts) \
    X(PcbApi_QuerySystemOptionsMiscellaneousEx) \
    X(PcbApi_QuerySystemOptionsMiscellaneous) \
    X(PcbApi_GetState_ComponentTypeMappingsCount) \
    X(PcbApi_SetState_DeleteAllComponentTypeMappings) \
    X(PcbApi_SetState_AddComponentTypeMapping) \
    X(PcbApi_GetState_ComponentTypeMappingAt) \
    X(PcbApi_QuerySystemGetGlobalPrimitive) \
    X(PcbApi_QuerySystemGetGlobalDimension) \
    X(PcbApi_QueryEmbedded) \
    X(PcbApi_QueryRule) \
    X(PcbApi_QueryRuleEx) \
    X(PcbApi_QueryRuleScopeDescriptions) \
    X(PcbApi_QueryObjectParameters) \
    X(PcbApi_Scope2_Includes) \
    X(PcbApi_Scope1_Includes) \
    X(PcbApi_QueryRuleExt) \
    X(PcbApi_QueryRuleExtEx) \
    X(PcbApi_SetState_DeleteAllSubScopes) \
    X(PcbApi_SetState_AddSubscope) \
    X(PcbApi_GetState_SubScopesCount) \
    X(PcbApi_GetState_SubscopeAt) \
    X(PcbApi_QueryLayer) \
    X(PcbApi_QueryInternalPlane) \
    X(PcbApi_QueryLayerDielectric) \
    X(PcbApi_QueryBoardExternalDielectrics) \
    X(PcbApi_InsertLayerInStack) \
    X(PcbApi_RemoveLayerFromStack) \
    X(PcbApi_QueryViolation) \
    X(PcbApi_QueryRuleParallelSegmentConstraint) \
    X(PcbApi_QueryRuleClearanceConstraint) \
    X(PcbApi_QueryRuleMaxMinLengthConstraint) \
    X(PcbApi_QueryRuleMaxMinWidthConstraint) \
    X(PcbApi_QueryRuleMaxMinWidthConstraintExt) \
    X(PcbApi_QueryRuleMaxMinWidthConstraintByLayer) \
    X(PcbApi_QueryRuleDifferentialPairsGapByLayer) \
    X(PcbApi_QueryRuleDifferentialPairsMaxUncoupledLength) \
    X(PcbApi_QueryRuleRoutingCornerStyleRule) \
    X(PcbApi_QueryRuleRoutingViaStyleRule) \
    X(PcbApi_QueryRuleRoutingViaStyleRuleExt) \
    X(PcbApi_QueryRuleRoutingLayersRule) \
    X(PcbApi_QueryRuleRoutingTopologyRule) \
    X(PcbApi_QueryRuleRoutingPriorityRule) \
    X(PcbApi_QueryRulePowerPlaneConnectStyleRule) \
    X(PcbApi_QueryRulePolygonConnectStyleRule) \
    X(PcbApi_QueryRulePasteMaskExpansionRule) \
    X(PcbApi_QueryRuleSolderMaskExpansionRule) \
    X(PcbApi_QueryRulePowerPlaneExpansionRule) \
    X(PcbApi_QueryRuleDaisyChainStubLengthConstraint) \
    X(PcbApi_QueryRuleMatchedNetLengthsConstraint) \
    X(PcbApi_QueryRuleShortCircuitConstraint) \
    X(PcbApi_QueryRuleBrokenNetRule) \
    X(PcbApi_QueryRuleViasUnderSMDConstraint) \
    X(PcbApi_QueryRuleMaximumViaCountRule) \
    X(PcbApi_QueryRuleMinimumAnnularRingRule) \
    X(PcbApi_QueryRuleAcuteAngleRule) \
    X(PcbApi_QueryRuleConfinementConstraint) \
    X(PcbApi_QueryRuleSMDToCorner) \
    X(PcbApi_QueryRuleComponentClearanceConstraint) \
    X(PcbApi_QueryRuleComponentRotationsRule) \
    X(PcbApi_QueryRulePermittedLayersRule) \
    X(PcbApi_QueryRuleSignalStimulus) \
    X(PcbApi_QueryRuleMaxOvershootRise) \
    X(PcbApi_QueryRuleMaxOvershootFall) \
    X(PcbApi_QueryRuleMaxUndershootRise) \
    X(PcbApi_QueryRuleMaxUndershootFall) \
    X(PcbApi_QueryRuleMaxMinImpedance) \
    X(PcbApi_QueryRuleMinSignalTopValue) \
    X(PcbApi_QueryRuleMaxSignalBaseValue) \
    X(PcbApi_QueryRuleFlightTime_RisingEdge) \
    X(PcbApi_QueryRuleFlightTime_FallingEdge) \
    X(PcbApi_QueryRuleMaxSlope_RisingEdge) \
    X(PcbApi_QueryRuleMaxSlope_FallingEdge) \
    X(PcbApi_QueryRuleSupplyNets) \
    X(PcbApi_QueryRuleTestpointUsage) \
    X(PcbApi_QueryRuleTestpointStyle) \
    X(PcbApi_QueryRuleTestpointStyleExtended) \
    X(PcbApi_QueryBoardLayerInfo) \
    X(PcbApi_QueryBoardWindowRectangle) \
    X(PcbApi_QueryBoardInternalPlaneNets) \
    X(PcbApi_QuerySystemOptionsLayerDrawingOrder) \
    X(PcbApi_QuerySystemOptionsPolygon) \
    X(PcbApi_QuerySystemOptionsProtection) \
    X(PcbApi_CreateIterator) \
    X(PcbApi_DestroyIterator) \
    X(PcbApi_GetNextObject) \
    X(PcbApi_GetFirstObject) \
    X(PcbApi_CreateSpatialIterator) \
    X(PcbApi_CreateSpatialIteratorA) \
    X(PcbApi_DestroySpatialIterator) \
    X(PcbApi_GetNextSpatialObject) \
    X(PcbApi_GetFirstSpatialObject) \
    X(PcbApi_TestTrack) \
    X(PCBAPI_GetUnaryRuleForPrimitive) \
    X(PCBAPI_GetBinaryRuleForPrimitive) \
    X(PCBAPI_CheckPrimitivesOverlapWithClearance) \
    X(PcbApi_TestFill) \
    X(PcbApi_TestPad) \
    X(PcbApi_TestArc) \
    X(PcbApi_TestText) \
    X(PcbApi_TestVia) \
    X(PcbApi_ConvertTextToStrokeArray) \
    X(PcbApi_EventRouter_SendMessage) \
    X(PcbApi_EventRouter_SendMessageEx) \
    X(PcbApi_GetState_ProcessDepth) \
    X(PcbApi_SetState_ProcessDepth) \
    X(PcbApi_RunEventHandler) \
    X(PcbApi_CreateEventHandler) \
    X(PcbApi_DestroyEventHandler) \
    X(PcbApi_EventHandlerPerformanceIsPoor) \
    X(PcbApi_AddRobotToRobotsList) \
    X(PcbApi_RemoveRobotFromRobotsList) \
    X(PcbApi_GetRobotAt) \
    X(PcbApi_GetRobotsCount) \
    X(PcbApi_CreateRobot) \
    X(PcbApi_DeleteRobot) \
    X(PcbApi_GetRobotObjectHandleByName) \
    X(PcbApi_GetRobotNameAndCallback) \
    X(PcbApi_GetObjectIdFromObjectHandle) \
    X(PcbApi_GetPalette) \
    X(PcbApi_GetObjectBitField2) \
    X(PcbApi_GetObjectBitField3) \
    X(PcbApi_ChangePanelHandle) \
    X(PcbApi_ResetPanel) \
    X(PcbApi_CreateBoardOutline) \
    X(PcbApi_UpdateBoardOutline) \
    X(PcbApi_CreatePainter) \
    X(PcbApi_Export_ToPainter) \
    X(PcbApi_Export_ToPainter_ByHandle) \
    X(PcbApi_CreateLibReader) \
    X(PcbApi_GetLibReaderCount) \
    X(PcbApi_GetLibReaderPattern) \
    X(PcbApi_DestroyLibReader) \
    X(PcbApi_CreateLibComponent) \
    X(PcbApi_DestroyLibComponent) \
    X(PcbApi_SetBoardIsFullyLoaded) \
    X(PcbApi_GrowPolyshape) \
    X(PcbApi_GetDesignatorDisplayString) \
    X(PcbApi_CreateNetAnalyzer) \
    X(PcbApi_FreeNetAnalyzer) \
    X(PcbApi_RunNetAnalyzer) \
    X(PcbApi_GetTraceCount) \
    X(PcbApi_GetTrace) \
    X(PcbApi_GetTraceCornerCount) \
    X(PcbApi_GetTraceCornerProperties) \
    X(PcbApi_GetTraceTerminations) \
    X(PcbApi_GetLayerPolygonShapesForOutput) \
    X(PcbApi_GetLayerPolygonShapesForOutputEx)

enum TPcbApiIndex : int {
#define VELMORA_PCBAPI_INDEX(Name) PcbApiIndex_##Name,
    VELMORA_PCBAPI_ENTRY_POINTS(VELMORA_PCBAPI_INDEX)
#undef VELMORA_PCBAPI_INDEX
    PcbApiCount
};

inline constexpr const char* PcbApiNames[] = {
#define VELMORA_PCBAPI_NAME(Name) #Name,
    VELMORA_PCBAPI_ENTRY_POINTS(VELMORA_PCBAPI_NAME)
#undef VELMORA_PCBAPI_NAME
};

// --- The values the entry points exchange ---------------------------------------------------

// A short text: a length byte and up to N characters, as the editor keeps its names.
template <int N>
struct TPcbShortString {
    uint8_t Length = 0;
    char Chars[N] = {};

    std::string Get() const { return std::string(Chars, Length <= N ? Length : N); }
    // Keeps at most N characters.
    void Set(std::string_view text) {
        Length = uint8_t(text.size() < size_t(N) ? text.size() : size_t(N));
        std::memcpy(Chars, text.data(), Length);
    }
};
using TPcbText255 = TPcbShortString<255>;
using TPcbText20 = TPcbShortString<20>;

// The buffer of an embedded object.
struct TPcbEmbeddedBuffer {
    uint8_t Bytes[4096] = {};
};

template <class... T>
using TPcbQueryProc = int32_t (*)(uint8_t Mode, uint32_t Handle, T*... Values);

// Lists of value types, joined into the shape of a query entry point.
template <class... T>
struct TPcbValues {};

namespace velmora::pcb_detail {
template <class... Lists>
struct TJoin;
template <class... A>
struct TJoin<TPcbValues<A...>> {
    using Type = TPcbValues<A...>;
};
template <class... A, class... B, class... Rest>
struct TJoin<TPcbValues<A...>, TPcbValues<B...>, Rest...> {
    using Type = typename TJoin<TPcbValues<A..., B...>, Rest...>::Type;
};
template <class T, size_t N, class... Done>
struct TRepeat {
    using Type = typename TRepeat<T, N - 1, T, Done...>::Type;
};
template <class T, class... Done>
struct TRepeat<T, 0, Done...> {
    using Type = TPcbValues<Done...>;
};
template <class List>
struct TProcOf;
template <class... T>
struct TProcOf<TPcbValues<T...>> {
    using Type = TPcbQueryProc<T...>;
};
}  // namespace velmora::pcb_detail

template <class T, size_t N>
using TPcbRepeat = typename velmora::pcb_detail::TRepeat<T, N>::Type;
template <class... Lists>
using TPcbQuery = typename velmora::pcb_detail::TProcOf<typename velmora::pcb_detail::TJoin<Lists...>::Type>::Type;

// The values most primitives exchange first: X, Y, Flags, PrimitiveWord, PrimitiveByte,
// PrimitiveValue1, PrimitiveValue2 and the layer identifier.
using TPcbPrimitiveValues = TPcbValues<int32_t, int32_t, uint16_t, uint16_t, uint8_t, int32_t, int32_t, uint32_t>;
// The same with the classic layer code in the layer's place (vias and components).
using TPcbPrimitiveValuesByCode = TPcbValues<int32_t, int32_t, uint16_t, uint16_t, uint8_t, int32_t, int32_t, uint8_t>;
template <size_t N>
using TPcbIntegers = TPcbRepeat<int32_t, N>;
template <size_t N>
using TPcbTexts = TPcbRepeat<TPcbText255, N>;

using TPcbApi_GetObjectIdFromObjectHandle = int32_t (*)(uint32_t Handle);
// Flags, PrimitiveByte, PrimitiveValue2, PrimitiveValue1, the layer, PrimitiveWord.
using TPcbApi_QueryPrimitive = TPcbQueryProc<uint16_t, uint8_t, int32_t, int32_t, uint32_t, uint16_t>;
using TPcbApi_GetObjectBitField2 = TPcbQueryProc<uint8_t>;
using TPcbApi_GetObjectBitField3 = TPcbQueryProc<uint8_t>;
using TPcbApi_QueryArc = TPcbQuery<TPcbPrimitiveValues, TPcbIntegers<3>, TPcbValues<double, double>>;
// The second corner, a value and the rotation.
using TPcbApi_QueryFill = TPcbQuery<TPcbPrimitiveValues, TPcbIntegers<3>, TPcbValues<double>>;
// The second point and four values.
using TPcbApi_QueryTrack = TPcbQuery<TPcbPrimitiveValues, TPcbIntegers<6>>;
using TPcbApi_QueryVia = TPcbQuery<TPcbPrimitiveValuesByCode, TPcbIntegers<2>, TPcbValues<bool, bool, bool, bool>>;
// The text, the rotation, five values and a Boolean.
using TPcbApi_QueryText = TPcbQuery<TPcbPrimitiveValues, TPcbValues<TPcbText255, double>, TPcbIntegers<5>, TPcbValues<bool>>;
// Four Booleans, the font name and a size.
using TPcbApi_QueryTrueTypeTextInfo = TPcbQueryProc<bool, bool, bool, bool, TPcbText255, int32_t>;
using TPcbApi_QueryBarCodeTextInfo = TPcbQueryProc<int32_t, int32_t, int32_t, bool>;
// The name, the rotation and 25 values.
using TPcbApi_QueryPad = TPcbQuery<TPcbPrimitiveValues, TPcbValues<TPcbText20, double>, TPcbIntegers<25>>;
using TPcbApi_QueryPadStackMode = TPcbQueryProc<uint8_t>;
using TPcbApi_QueryPadOrViaShapeOnLayer = int32_t (*)(uint32_t Handle, uint8_t Layer, uint8_t* Shape);
using TPcbApi_QueryPadOrViaSizeOnLayer = int32_t (*)(uint32_t Handle, uint8_t Layer, int32_t* XSize, int32_t* YSize);
using TPcbApi_QueryPadCornerRadiusOnLayer = int32_t (*)(uint32_t Handle, uint8_t Layer, int32_t* Radius);
using TPcbApi_QueryPadCRPercentageOnLayer = int32_t (*)(uint32_t Handle, uint8_t Layer, uint8_t* Percentage);
using TPcbApi_SetPadShapeOnLayer = int32_t (*)(uint32_t Handle, uint8_t Layer, uint8_t Shape);
using TPcbApi_SetPadSizeOnLayer = int32_t (*)(uint32_t Handle, uint8_t Layer, int32_t XSize, int32_t YSize);
using TPcbApi_SetCRPctOnLayer = int32_t (*)(uint32_t Handle, uint8_t Layer, uint8_t Percentage);
using TPcbApi_QueryRegion = TPcbQuery<TPcbPrimitiveValues, TPcbIntegers<5>>;
using TPcbApi_QueryEmbedded = TPcbQueryProc<int32_t, TPcbEmbeddedBuffer>;
using TPcbApi_QueryEmbeddedBoard = TPcbQuery<TPcbPrimitiveValues, TPcbIntegers<4>, TPcbValues<bool>>;
using TPcbApi_QueryRule = TPcbQuery<TPcbIntegers<23>>;
using TPcbApi_QueryViolation = TPcbQuery<TPcbIntegers<5>>;
// X, Y, Flags, PrimitiveValue1, PrimitiveValue2, the layer, then the coordinate's six values.
using TPcbApi_QueryCoordinate =
    TPcbQuery<TPcbValues<int32_t, int32_t, uint16_t, int32_t, int32_t, uint32_t>, TPcbIntegers<6>>;
using TPcbApi_QueryDimension = TPcbQuery<TPcbPrimitiveValues, TPcbIntegers<6>>;
using TPcbApi_QueryExtDimension = TPcbQuery<TPcbIntegers<19>>;
using TPcbApi_References_Count = TPcbQueryProc<int32_t>;
using TPcbApi_References_At = int32_t (*)(uint8_t Mode, uint32_t Handle, int32_t Index, int32_t* Value1,
                                          int32_t* Value2, int32_t* Value3, int32_t* Value4);
using TPcbApi_QueryPolygon = TPcbQuery<TPcbPrimitiveValues, TPcbIntegers<8>>;
using TPcbApi_QuerySplitPlane = TPcbQuery<TPcbPrimitiveValues>;
// The rotation, the handle of the name object and four values.
using TPcbApi_QueryComponent = TPcbQuery<TPcbPrimitiveValuesByCode, TPcbValues<double, uint32_t>, TPcbIntegers<4>>;
using TPcbApi_QueryComponentEx = TPcbQuery<TPcbIntegers<4>>;
using TPcbApi_QueryComponentSourceLinks = TPcbQuery<TPcbTexts<8>>;
using TPcbApi_QueryDefaultPCB3DModel = TPcbQueryProc<TPcbText255>;
using TPcbApi_QueryComponentChannelOffset = TPcbQueryProc<int32_t>;
using TPcbApi_QueryComponentKind = TPcbQueryProc<uint8_t>;
// X, Y, X2, Y2, two Booleans, Flags, the layer.
using TPcbApi_QueryFromTo = TPcbQuery<TPcbIntegers<4>, TPcbValues<bool, bool, uint16_t, uint32_t>>;
using TPcbApi_QueryManualFromTo = TPcbQuery<TPcbIntegers<5>>;
// The name, a colour, visible, Flags.
using TPcbApi_QueryNet = TPcbQueryProc<TPcbText255, int32_t, bool, uint16_t>;
// The name, the kind of its members, super class, enabled.
using TPcbApi_QueryClass = TPcbQueryProc<TPcbText255, int32_t, bool, bool>;
using TPcbApi_AddMemberToClass = int32_t (*)(uint32_t Handle, const TPcbText255* Name);
// 1 when there is no member at Index.
using TPcbApi_GetMemberFromClassAt = int32_t (*)(uint32_t Handle, int32_t Index, TPcbText255* Name);
using TPcbApi_RemoveAllMembersFromClass = int32_t (*)(uint32_t Handle);
using TPcbApi_QueryObjectBoundingRectangle = int32_t (*)(uint32_t Handle, int32_t* Left, int32_t* Bottom,
                                                         int32_t* Right, int32_t* Top);
using TPcbApi_QueryObjectImport_FromUser = int32_t (*)(uint32_t Handle);
using TPcbApi_QueryObjectGraphicallyInvalidate = int32_t (*)(uint32_t Handle);
using TPcbApi_GetDesignatorDisplayString = int32_t (*)(TPcbText255* Buffer, uint32_t Handle);
using TPcbApi_Export_ToPainter = int32_t (*)(IUnknown* Painter, const char* PatternName, const char* LibraryPath);

// The entry points the module calls, each with its shape TName above.
#define VELMORA_PCBAPI_CALLED(X) \
    X(PcbApi_GetObjectIdFromObjectHandle) X(PcbApi_QueryPrimitive) X(PcbApi_GetObjectBitField2) \
    X(PcbApi_GetObjectBitField3) X(PcbApi_QueryArc) X(PcbApi_QueryFill) X(PcbApi_QueryTrack) X(PcbApi_QueryVia) \
    X(PcbApi_QueryText) X(PcbApi_QueryTrueTypeTextInfo) X(PcbApi_QueryBarCodeTextInfo) X(PcbApi_QueryPad) \
    X(PcbApi_QueryPadStackMode) X(PcbApi_QueryPadOrViaShapeOnLayer) X(PcbApi_QueryPadOrViaSizeOnLayer) \
    X(PcbApi_QueryPadCornerRadiusOnLayer) X(PcbApi_QueryPadCRPercentageOnLayer) X(PcbApi_SetPadShapeOnLayer) \
    X(PcbApi_SetPadSizeOnLayer) X(PcbApi_SetCRPctOnLayer) X(PcbApi_QueryRegion) X(PcbApi_QueryEmbedded) \
    X(PcbApi_QueryEmbeddedBoard) X(PcbApi_QueryRule) X(PcbApi_QueryViolation) X(PcbApi_QueryCoordinate) \
    X(PcbApi_QueryDimension) X(PcbApi_QueryExtDimension) X(PcbApi_References_Count) X(PcbApi_References_At) \
    X(PcbApi_QueryPolygon) X(PcbApi_QuerySplitPlane) X(PcbApi_QueryComponent) X(PcbApi_QueryComponentEx) \
    X(PcbApi_QueryComponentSourceLinks) X(PcbApi_QueryDefaultPCB3DModel) X(PcbApi_QueryComponentChannelOffset) \
    X(PcbApi_QueryComponentKind) X(PcbApi_QueryFromTo) X(PcbApi_QueryManualFromTo) X(PcbApi_QueryNet) \
    X(PcbApi_QueryClass) X(PcbApi_AddMemberToClass) X(PcbApi_GetMemberFromClassAt) \
    X(PcbApi_RemoveAllMembersFromClass) X(PcbApi_QueryObjectBoundingRectangle) \
    X(PcbApi_QueryObjectImport_FromUser) X(PcbApi_QueryObjectGraphicallyInvalidate) \
    X(PcbApi_GetDesignatorDisplayString) X(PcbApi_Export_ToPainter)

// The shape of an entry point the module calls, by its index.
template <TPcbApiIndex Index>
struct TPcbApiShape;
#define VELMORA_PCBAPI_SHAPE(Name)                       \
    template <>                                          \
    struct TPcbApiShape<PcbApiIndex_##Name> {            \
        using Type = T##Name;                            \
    };
VELMORA_PCBAPI_CALLED(VELMORA_PCBAPI_SHAPE)
#undef VELMORA_PCBAPI_SHAPE

// --- Binding and calling ----------------------------------------------------------------------

// The host's server module "PCB" as its PCB-server interface; nil without a host client, such a
// server or the interface. A failure of the host's look-up raises.
ComPtr<IPCB_ServerInterface> GetPCBServer();

// Looks every entry point up in the already loaded "Ostrel.dll" (nil cells when it is not loaded).
void BindPcbApi();
// Binds while the editor's module has not been found; afterwards nothing.
void EnsurePcbApi();
bool IsPcbApiBound(TPcbApiIndex Index);
void* PcbApiCell(TPcbApiIndex Index);

// Calls an entry point after EnsurePcbApi; 0 without calling anything when its cell is nil.
template <TPcbApiIndex Index, class... TArgs>
int32_t CallPcbApi(TArgs... Args) {
    EnsurePcbApi();
    auto proc = reinterpret_cast<typename TPcbApiShape<Index>::Type>(PcbApiCell(Index));
    return proc ? proc(Args...) : 0;
}

// Draws the pattern of that library file into the painter (empty texts pass empty texts, never
// nil); nothing when the entry point is missing.
void PcbExportToPainter(IUnknown* Painter, const std::string& PatternName, const std::string& LibraryPath);
// The designator text the editor shows for the object, at most 254 characters; empty when missing.
std::string GetDesignatorDisplayString(uint32_t Handle);

// --- Units and digits -------------------------------------------------------------------------

enum TPcbUnit : int { puMetric = 0, puImperial = 1 };
// Answers the unit's previous digit count and stores Digits, kept within 3 to 5 (metric) or 3 to 4
// (imperial), with its scale 10^digits. Another unit raises EAssertionFailed "Unexpected Unit".
int32_t SetFractionalDigits(int Unit, int32_t Digits);
int32_t FractionalDigits(TPcbUnit Unit);
int64_t FractionalScale(TPcbUnit Unit);
// The metric digits from the PCB editor's options ("FractionalDigits_mm" of section
// "SystemOptions" in "OSTREL.INI" of the user preference folder, server "Ostrel"), 5 without a
// host; the imperial digits 3.
void ReadPcbOptions();

double DegreesToRadians(double X);
// 1 mil is 10000 coordinate units.
double MilsToCoordinate(double X);
int64_t MilsToCoordinateRounded(double X);

namespace velmora {
// Forgets the binding, as a new load of the module would (tests).
void ResetPcbApiBinding();
}  // namespace velmora
