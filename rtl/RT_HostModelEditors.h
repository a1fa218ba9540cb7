#pragma once
// What the module calls of the host's model editors (the editors of the model-type manager's
// model types, IModelType.GetEditor) and of the schematic server's component preview beyond
// showing a component: selecting a model or a pin by name, and hearing the user select one.
// The browser's previews link the two: a pin picked in the symbol selects the model item of that
// name, and the reverse.
//
// Slot numbers follow the host contract (QueryInterface, AddRef and Release are slots 0 to 2).
#include "platform/com/Unknown.h"
#include "platform/com/WideString.h"
#include "rtl/RT_ClientServerInterface.h"

// Told when the user selects a model (or a model item) in an editor's preview form.
struct IModelEditorSelectionListener : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{5D0C2A71-3E84-4B19-9F6A-0C7E21B4D853}");
    virtual HRESULT ModelSelected(BSTR Name) = 0;  // 3
};
inline constexpr GUID IID_IModelEditorSelectionListener = IModelEditorSelectionListener::IID;

// A model type's editor: makes its preview form and shows a model of a library file in it.
struct IModelEditor : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{0E6B94C2-7A53-4D8E-B1F0-93C4A52E6D17}");
    virtual HRESULT CreatePreviewForm(IExternalForm** Form) = 0;                          // 3
    virtual HRESULT ShowModel(IExternalForm* Form, BSTR ModelName, BSTR LibraryPath) = 0;  // 4
};
inline constexpr GUID IID_IModelEditor = IModelEditor::IID;

// Offered by an editor that can select models in its preview forms.
struct IModelEditorSelection : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{A8F3D16E-2C47-4E95-8B0D-6E1F7C39A2B4}");
    virtual HRESULT SelectModel(IExternalForm* Form, BSTR Name) = 0;                                         // 3
    // Nil removes the form's listener.
    virtual HRESULT SetSelectionListener(IExternalForm* Form, IModelEditorSelectionListener* Listener) = 0;  // 4
};
inline constexpr GUID IID_IModelEditorSelection = IModelEditorSelection::IID;

// Told when the user picks a pin in the component preview.
struct IComponentPinSelectionListener : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{3B71E0C9-95D2-4A6F-8E14-D27A6C05B93E}");
    virtual HRESULT PinSelected(BSTR Name) = 0;  // 3
};
inline constexpr GUID IID_IComponentPinSelectionListener = IComponentPinSelectionListener::IID;

// The component preview's pin selection (answered by the form beside ISymLibraryPreview).
struct ISchComponentPinSelection : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{C4E92B57-6D18-4F3A-A0B5-81F6E3D42C79}");
    // Highlights the pin of that name in the component shown (none: no highlight).
    virtual HRESULT SelectPin(BSTR Name) = 0;  // 3
    // Nil removes the listener.
    virtual HRESULT SetPinSelectionListener(IComponentPinSelectionListener* Listener) = 0;  // 4
};
inline constexpr GUID IID_ISchComponentPinSelection = ISchComponentPinSelection::IID;
