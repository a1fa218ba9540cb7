#pragma once
// What the host's servers offer for library and sheet documents beyond reading them: a schematic
// library document splits itself into one library file per component, a PCB library does the
// same per footprint, and a sheet document updates its components and device sheet symbols to
// the managed D-Item revisions. The schematic server hands out both kinds of document through
// ISch_ServerInterface::GetSchematicDocumentByPath; the PCB server its libraries through
// IPCB_ServerInterface::GetFpLibrary.
#include "platform/com/Unknown.h"
#include "platform/com/WideString.h"

// A schematic library document of the schematic server.
struct ISymLibDocument : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{E20CA9EE-7306-4739-91A1-677BD59C2F04}");
    // Writes one schematic library file per component into TargetFolder; the four flags take
    // the component's models, parameters, pins and graphics along.
    virtual HRESULT SplitLibrary(BSTR TargetFolder, bool Models, bool Parameters, bool Pins, bool Graphics) = 0;  // 3
};
inline constexpr GUID IID_ISymLibDocument = ISymLibDocument::IID;

// A sheet document of the schematic server.
struct ISchSheetDocument : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{7F17C746-17FF-47FA-B636-EF96692869C3}");
    virtual HRESULT UpdateFromDItems(bool UpdateComponents, bool UpdateDeviceSheetSymbols) = 0;  // 3
};
inline constexpr GUID IID_ISchSheetDocument = ISchSheetDocument::IID;

// A PCB library of the PCB server.
struct IPCB_Library : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{5B0E9C47-2D6A-4F18-8E3B-A1C47D92F605}");
    // Writes one PCB library file per footprint into TargetFolder, with the footprints' models
    // and parameters as the flags say.
    virtual HRESULT SplitLibrary(BSTR TargetFolder, bool Models, bool Parameters) = 0;  // 3
};
inline constexpr GUID IID_IPCB_Library = IPCB_Library::IID;
