#pragma once
// The preview forms the host's schematic and PCB servers hand out (ISch_ServerInterface and
// IPCB_ServerInterface create them), and what the module calls on them. Each form is an
// IExternalForm that also answers one of the interfaces below.
//
// The footprint form is not told what to show: the PCB editor draws into it. The module hands the
// form's IPcbFootprintPainter to PcbExportToPainter (RT_PCBProcs.h) with a footprint name and a
// library path, and the editor calls the painter's methods: BeginFootprint, then the outline
// segments and pads, then EndFootprint. An empty name begins and ends an empty drawing, which
// clears the form.
//
// Slot numbers follow the host contract (QueryInterface, AddRef and Release are slots 0 to 2);
// slots the module does not call answer E_NOTIMPL unless the host gives them a meaning.
#include "platform/com/ComPtr.h"
#include "platform/com/Unknown.h"
#include "platform/com/WideString.h"

#include <cstdint>

// The schematic server's component preview.
struct ISymLibraryPreview : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{CBE63AB1-B0DA-4E5D-9AA1-9A14D53171FF}");
    // Shows that component of that library file (Mode 1: the component's first part); empty
    // names and nil show nothing.
    virtual HRESULT ShowComponent(BSTR ComponentName, BSTR LibraryPath, int32_t Mode, IUnknown* Reserved) = 0;  // 3
};
inline constexpr GUID IID_ISymLibraryPreview = ISymLibraryPreview::IID;

// Pad shapes of IPcbFootprintPainter::AddPad.
inline constexpr int32_t PcbPadShapeRectangle = 0;
inline constexpr int32_t PcbPadShapeRound = 1;
inline constexpr int32_t PcbPadShapeOctagon = 2;

// The PCB server's footprint preview, as the PCB editor draws into it. Coordinates are the
// library's units (mils), y up; the painter fits the footprint to its form.
struct IPcbFootprintPainter : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{F2CBDF3D-C835-4CBC-9277-F8720D0C73F7}");
    // Starts a new drawing of the footprint Name (empty: an empty drawing); the form keeps showing
    // the last whole drawing until this one ends.
    virtual HRESULT BeginFootprint(BSTR Name) = 0;  // 3
    // A segment of the footprint's outline (its silkscreen).
    virtual HRESULT AddOutline(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) = 0;  // 4
    // A pad centred at (X, Y) of Width by Height, of a PcbPadShape...
    virtual HRESULT AddPad(BSTR Designator, int32_t X, int32_t Y, int32_t Width, int32_t Height,
                           int32_t Shape) = 0;  // 5
    // The drawing is whole: the form shows it.
    virtual HRESULT EndFootprint() = 0;  // 6
};
inline constexpr GUID IID_IPcbFootprintPainter = IPcbFootprintPainter::IID;

// The schematic server's sheet preview.
struct ISchSheetPreview : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{C87A8825-AD04-4C86-8DEC-5352A3AC3625}");
    // The sheet to show (the server's ISch_Document); nil empties the preview.
    virtual HRESULT SetSheet(IUnknown* Sheet) = 0;  // 3
    virtual HRESULT SheetPreviewReserved04() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved05() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved06() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved07() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved08() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved09() { return E_NOTIMPL; }
    virtual HRESULT SheetPreviewReserved10() { return E_NOTIMPL; }
    // Called after a sheet was set: the preview lays the sheet out in its window.
    virtual HRESULT SheetSet() = 0;  // 11
};
inline constexpr GUID IID_ISchSheetPreview = ISchSheetPreview::IID;

// The host starts its server of that name ("Sch", "PCB") when it is not running; nothing without
// a host client. A failure of the host raises.
void StartHostServer(const char* Name);
void StartSchematicServer();
// Starts "PCB", then binds the PCB editor's entry points when they are not bound yet.
void StartPcbServer();
