#pragma once
// The preview forms of the host's servers: the schematic server draws a component of a symbol
// library and a schematic sheet, the PCB server a footprint of a PCB library. Each form is an
// IExternalForm that the module puts into a TExternalFormComponent, and answers one of the
// interfaces below. The servers make them (ISch_ServerInterface::CreateComponentPreviewForm and
// CreateSheetPreviewForm, IPCB_ServerInterface::CreateFootprintPreviewForm in RT_HostServers.h).
//
// The footprint form is not told what to show: the PCB editor draws into it. The module hands the
// form's IPcbFootprintPainter to PcbExportToPainter (RT_PCBProcs.h) with a footprint name and a
// library path, and the editor calls the painter's methods: BeginFootprint, then the outline
// segments and pads, then EndFootprint. An empty name begins and ends an empty drawing, which
// clears the form.
#include "platform/com/Unknown.h"
#include "platform/com/WideString.h"

#include <cstdint>

// The component preview of the schematic server.
struct ISymLibraryPreview : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{CBE63AB1-B0DA-4E5D-9AA1-9A14D53171FF}");
    // Shows the component of that name from the symbol library at LibraryPath. Callers pass the
    // flag 1 and no further object. Empty names show nothing (the form is cleared).
    virtual HRESULT ShowComponent(BSTR ComponentName, BSTR LibraryPath, int32_t Flag, IUnknown* Reserved) = 0;  // 3
};

// The sheet preview of the schematic server.
struct ISchSheetPreview : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{C87A8825-AD04-4C86-8DEC-5352A3AC3625}");
    // The sheet to show: a sheet document of the server (GetSchematicDocumentByPath); nil empties
    // the preview. The form keeps a reference until the next call.
    virtual HRESULT SetSheet(IUnknown* Sheet) = 0;  // 3
    virtual HRESULT SheetPreviewReserved04() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved05() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved06() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved07() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved08() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved09() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved10() { return E_NOTIMPL; }
    // Fits the sheet to the form and redraws it; called after a sheet is set.
    virtual HRESULT Refresh() = 0;  // 11
};

// Pad shapes of IPcbFootprintPainter::AddPad.
inline constexpr int32_t PcbPadShapeRectangle = 0;
inline constexpr int32_t PcbPadShapeRound = 1;
inline constexpr int32_t PcbPadShapeOctagon = 2;

// What the PCB editor draws a footprint into. Coordinates are the library's units (mils), y up;
// the painter scales the footprint to fit its form.
struct IPcbFootprintPainter : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{F2CBDF3D-C835-4CBC-9277-F8720D0C73F7}");
    // Starts a new drawing of the footprint Name (empty: an empty drawing); drops the old one.
    virtual HRESULT BeginFootprint(BSTR Name) = 0;                                                   // 3
    // A segment of the footprint's outline (its silkscreen).
    virtual HRESULT AddOutline(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) = 0;                  // 4
    // A pad centred at (X, Y) of Width by Height, of a PcbPadShape...
    virtual HRESULT AddPad(BSTR Designator, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                           int32_t Shape) = 0;                                                      // 5
    // The drawing is complete: the painter shows it.
    virtual HRESULT EndFootprint() = 0;                                                             // 6
};

inline constexpr GUID IID_ISymLibraryPreview = ISymLibraryPreview::IID;
inline constexpr GUID IID_ISchSheetPreview = ISchSheetPreview::IID;
inline constexpr GUID IID_IPcbFootprintPainter = IPcbFootprintPainter::IID;
