/*
 * Describes, slot by slot, the COM interfaces of the schematic server, the PCB server and the
 * library module's managers, and declares the functions that find some of them. A caller asks an
 * accessor for a server or manager, tests the pointer, then takes components, model types or file
 * names from it. A component is fetched by name and library file, can be renamed and saved to a
 * library file, and is handed back to the server it came from. Calls reach the host by position in
 * the method table, so the order and number of the virtual methods are the contract, placeholders
 * included.
 */
#pragma once
// The host's servers and sibling library modules that the module reaches, and the accessors
// that find them. The accessors never load anything: they look up what the host has loaded and
// answer nil when it is not there, so every caller can test for nil and go without the service.
//
// Slot numbers follow the host contract (QueryInterface, AddRef and Release are slots 0 to 2).
// The server, component and library-manager interfaces are long and the module calls a few of
// their slots: the others answer E_NOTIMPL unless an implementation gives them a meaning.
#include "platform/com/ComPtr.h"
#include "platform/com/Unknown.h"
#include "platform/com/WideString.h"

#include <cstdint>
#include <string>

// These interfaces appear in the signatures below as pointers, for which an incomplete type is
// enough. The two component types, IModelType and IDocumentKind are completed further down.
// IExternalForm and IPCB_Library stay incomplete here, so code that calls their methods or
// converts them to IUnknown has to include the header that defines them.
struct ISch_LibComponent;
struct IPCB_LibComponent;
struct IModelType;
struct IDocumentKind;
struct IExternalForm;
struct IPCB_Library;  // RT_HostLibraryDocuments.h

// A component of a schematic library, handed out by the schematic server.
struct ISch_LibComponent : IUnknown {
    // A static constant takes no place in the method table, so the identifier can stand ahead of
    // the first method without moving slot 3. QueryInterface compares this value, so it must agree
    // digit for digit with the one the host answers to.
    static constexpr GUID IID = velmora::com::MakeGuid("{2ACD6248-23E0-4175-A734-3AFE3D5BDA65}");
    // The number in a placeholder's name is its slot. Slots 0 to 2 come from IUnknown, and the 79
    // placeholders 3 to 81 push SetName to slot 82, which is byte offset 656 in a table of 8-byte
    // pointers. Deleting one of them would still compile, but a call to SetName would then run
    // whatever the host has in slot 81.
    virtual HRESULT SchComponentReserved003() { return E_NOTIMPL; }
    // The default bodies serve C++ classes that implement this interface: such a class has to
    // supply just the pure methods, here SetName and SaveToLibraryFile, besides what IUnknown asks
    // for. On an object of the host a call goes through the host's own table, and these bodies do
    // not run.
    virtual HRESULT SchComponentReserved004() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved005() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved006() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved007() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved008() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved009() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved010() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved011() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved012() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved013() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved014() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved015() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved016() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved017() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved018() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved019() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved020() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved021() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved022() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved023() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved024() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved025() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved026() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved027() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved028() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved029() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved030() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved031() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved032() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved033() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved034() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved035() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved036() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved037() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved038() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved039() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved040() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved041() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved042() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved043() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved044() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved045() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved046() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved047() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved048() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved049() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved050() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved051() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved052() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved053() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved054() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved055() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved056() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved057() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved058() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved059() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved060() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved061() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved062() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved063() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved064() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved065() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved066() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved067() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved068() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved069() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved070() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved071() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved072() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved073() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved074() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved075() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved076() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved077() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved078() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved079() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved080() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved081() { return E_NOTIMPL; }
    // SaveToLibraryFile looks for an entry of the component's name to replace, so a rename has to
    // come before the save to have an effect on it. A component renamed from "A" to "B" and then
    // saved replaces a "B" in the target file, while an "A" there is not the entry matched.
    virtual HRESULT SetName(BSTR Name) = 0;  // 82
    // The 72 placeholders 83 to 154 carry the table from SetName to SaveToLibraryFile at slot 155,
    // the last slot declared.
    virtual HRESULT SchComponentReserved083() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved084() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved085() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved086() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved087() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved088() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved089() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved090() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved091() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved092() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved093() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved094() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved095() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved096() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved097() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved098() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved099() { return E_NOTIMPL; }
    // To give a slot a meaning, turn its placeholder into the named method on the same spot. For
    // slot 100 that means replacing this line, with 99 before it and 101 after it left as they
    // are. Adding the new method beside the placeholder would move SaveToLibraryFile to slot 156.
    // The empty parameter list here is no statement about the host's method, so the real
    // parameters have to be filled in before the slot is called.
    virtual HRESULT SchComponentReserved100() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved101() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved102() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved103() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved104() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved105() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved106() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved107() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved108() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved109() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved110() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved111() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved112() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved113() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved114() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved115() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved116() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved117() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved118() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved119() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved120() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved121() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved122() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved123() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved124() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved125() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved126() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved127() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved128() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved129() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved130() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved131() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved132() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved133() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved134() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved135() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved136() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved137() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved138() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved139() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved140() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved141() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved142() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved143() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved144() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved145() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved146() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved147() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved148() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved149() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved150() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved151() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved152() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved153() { return E_NOTIMPL; }
    virtual HRESULT SchComponentReserved154() { return E_NOTIMPL; }
    // Writes the component into that library file, replacing a component of its name there.
    virtual HRESULT SaveToLibraryFile(BSTR FileName) = 0;  // 155
};

// The host's schematic editor, the server module "SCH": 23 methods.
struct ISch_ServerInterface : IUnknown {
    // GetSchematicServer asks the host's "SCH" server module for this identifier and answers nil
    // when the module does not know it. That accessor does not start the server;
    // StartSchematicServer in RT_HostPreviews.h is the call that does.
    static constexpr GUID IID = velmora::com::MakeGuid("{3E4C887F-1547-445E-A912-A85213A54D37}");
    // Nine placeholders, slots 3 to 11, place GetLibComponent at slot 12. The PCB server has a
    // method of the same name at slot 15, so the two server interfaces cannot share a base class
    // that declares it.
    virtual HRESULT SchServerReserved003() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved004() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved005() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved006() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved007() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved008() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved009() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved010() { return E_NOTIMPL; }
    // The named slots 12 to 16 follow. GetLibComponent and ReleaseLibComponent are pure, so an
    // implementing class must supply both the hand-out and the hand-back. The other three have a
    // default that returns E_NOTIMPL without writing the output pointer, so a caller should start
    // from nil and check the result before using it. GetSchematicDocumentByPath answers a plain
    // IUnknown, which the caller queries for the document interface it needs, such as
    // ISymLibDocument or ISchSheetDocument.
    virtual HRESULT SchServerReserved011() { return E_NOTIMPL; }
    // The component of that name from that schematic library file; nil when the file holds none.
    virtual HRESULT GetLibComponent(BSTR ComponentName, BSTR LibraryFileName, ISch_LibComponent** Component) = 0;  // 12
    // The server's sheet document of a file the host has opened (ISch_Document of
    // RT_HostSheets.h); nil when the server has none for it.
    virtual HRESULT GetSchematicDocumentByPath(BSTR Path, IUnknown** Document) { return E_NOTIMPL; }  // 13
    // Hands a component back to the server, which releases it and clears the caller's reference.
    virtual HRESULT ReleaseLibComponent(ISch_LibComponent** Component) = 0;  // 14
    // A new component preview form, which also answers ISymLibraryPreview (RT_HostPreviews.h).
    virtual HRESULT CreateComponentPreviewForm(IExternalForm** Form) { return E_NOTIMPL; }  // 15
    // A new sheet preview form, which also answers ISchSheetPreview (RT_HostPreviews.h).
    virtual HRESULT CreateSheetPreviewForm(IExternalForm** Form) { return E_NOTIMPL; }  // 16
    // No named method follows these nine placeholders, slots 17 to 25, but they keep the table at
    // its full length: 9 before the named slots, 5 named and 9 here make 23. A C++ class that
    // stands in for the server thus has a function in slot 25, where a shorter table would send
    // such a call past its end.
    virtual HRESULT SchServerReserved017() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved018() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved019() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved020() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved021() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved022() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved023() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved024() { return E_NOTIMPL; }
    virtual HRESULT SchServerReserved025() { return E_NOTIMPL; }
};

// A footprint of a PCB library, handed out by the PCB server.
struct IPCB_LibComponent : IUnknown {
    // A footprint goes back through ReleaseLibComponent of the PCB server, not through the
    // schematic server's method of that name. The parameter types differ, so the compiler catches
    // a mix-up as long as nobody casts. Because that method releases the object and clears the
    // caller's pointer, a smart pointer must not keep the same reference and release it again.
    static constexpr GUID IID = velmora::com::MakeGuid("{6D1A4F0E-8C2B-4E57-9B3A-2F7C5E8D1A64}");
    // The 147 placeholders 3 to 149 put SetName at slot 150, byte offset 1200 with 8-byte
    // pointers. They must stay in one unbroken sequence, since a gap or a duplicate in the numbers
    // is the visible sign that the slots after it have moved.
    virtual HRESULT PcbComponentReserved003() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved004() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved005() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved006() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved007() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved008() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved009() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved010() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved011() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved012() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved013() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved014() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved015() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved016() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved017() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved018() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved019() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved020() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved021() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved022() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved023() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved024() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved025() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved026() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved027() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved028() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved029() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved030() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved031() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved032() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved033() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved034() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved035() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved036() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved037() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved038() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved039() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved040() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved041() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved042() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved043() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved044() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved045() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved046() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved047() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved048() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved049() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved050() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved051() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved052() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved053() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved054() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved055() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved056() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved057() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved058() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved059() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved060() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved061() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved062() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved063() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved064() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved065() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved066() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved067() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved068() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved069() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved070() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved071() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved072() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved073() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved074() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved075() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved076() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved077() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved078() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved079() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved080() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved081() { return E_NOTIMPL; }
    // Slot 82 is SetName in ISch_LibComponent but a placeholder in this interface. The two
    // component types look alike by their named methods, yet a pointer to one cannot stand in for
    // the other: a rename through the wrong type would land on an unrelated method.
    virtual HRESULT PcbComponentReserved082() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved083() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved084() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved085() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved086() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved087() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved088() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved089() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved090() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved091() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved092() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved093() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved094() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved095() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved096() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved097() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved098() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved099() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved100() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved101() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved102() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved103() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved104() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved105() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved106() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved107() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved108() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved109() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved110() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved111() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved112() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved113() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved114() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved115() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved116() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved117() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved118() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved119() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved120() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved121() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved122() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved123() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved124() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved125() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved126() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved127() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved128() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved129() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved130() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved131() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved132() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved133() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved134() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved135() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved136() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved137() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved138() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved139() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved140() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved141() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved142() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved143() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved144() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved145() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved146() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved147() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved148() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved149() { return E_NOTIMPL; }
    // As with schematic components, the name has to be set before SaveToLibraryFile, which
    // replaces the footprint of that name in the target file. The string is an input, so by the
    // COM rule the caller still owns it after the call and frees it.
    virtual HRESULT SetName(BSTR Name) = 0;  // 150
    // Four placeholders, 151 to 154, lead to SaveToLibraryFile at slot 155. The schematic
    // component's save method has the same slot number, but there 72 placeholders stand between it
    // and SetName, so a count taken from one interface cannot be copied to the other.
    virtual HRESULT PcbComponentReserved151() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved152() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved153() { return E_NOTIMPL; }
    virtual HRESULT PcbComponentReserved154() { return E_NOTIMPL; }
    // Writes the footprint into that library file, replacing a footprint of its name there.
    virtual HRESULT SaveToLibraryFile(BSTR FileName) = 0;  // 155
};

// The host's PCB editor, the server module "PCB": 39 methods.
struct IPCB_ServerInterface : IUnknown {
    // The accessors at the end of this header cover the schematic server and the two library
    // module managers; none of them returns this interface. Code that obtains it by QueryInterface
    // does so with this identifier.
    static constexpr GUID IID = velmora::com::MakeGuid("{DE2AC306-06EC-4363-A78F-E6E8BBEF03E2}");
    // Twelve placeholders, slots 3 to 14, place GetLibComponent at slot 15. That is three slots
    // later than in ISch_ServerInterface.
    virtual HRESULT PcbServerReserved003() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved004() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved005() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved006() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved007() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved008() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved009() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved010() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved011() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved012() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved013() { return E_NOTIMPL; }
    // Of the slots that follow, GetLibComponent is pure, while CreateFootprintPreviewForm and
    // GetFpLibrary default to E_NOTIMPL and leave their output pointer unwritten. A server that
    // implements neither is therefore still valid, and callers have to treat that result as a
    // missing service.
    virtual HRESULT PcbServerReserved014() { return E_NOTIMPL; }
    // The footprint of that name from that PCB library file; nil when the file holds none.
    virtual HRESULT GetLibComponent(BSTR ComponentName, BSTR LibraryFileName, IPCB_LibComponent** Component) = 0;  // 15
    // A new footprint preview form, which also answers IPcbFootprintPainter (RT_HostPreviews.h).
    virtual HRESULT CreateFootprintPreviewForm(IExternalForm** Form) { return E_NOTIMPL; }  // 16
    // The PCB library of a file the host has opened; nil when the file holds none.
    virtual HRESULT GetFpLibrary(BSTR Path, IPCB_Library** Library) { return E_NOTIMPL; }  // 17
    // This single placeholder keeps slot 18 between GetFpLibrary at 17 and ReleaseLibComponent at
    // 19. Without it a footprint would be handed back through slot 18, a different method of the
    // host, and its reference would not be released.
    virtual HRESULT PcbServerReserved018() { return E_NOTIMPL; }
    // Hands a footprint back to the server, which releases it and clears the caller's reference.
    virtual HRESULT ReleaseLibComponent(IPCB_LibComponent** Component) = 0;  // 19
    // The 22 placeholders 20 to 41 complete the table. The sum is 12 placeholders, 3 named slots,
    // 1 placeholder, ReleaseLibComponent and these 22, which makes the 39 methods.
    virtual HRESULT PcbServerReserved020() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved021() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved022() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved023() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved024() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved025() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved026() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved027() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved028() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved029() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved030() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved031() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved032() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved033() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved034() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved035() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved036() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved037() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved038() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved039() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved040() { return E_NOTIMPL; }
    virtual HRESULT PcbServerReserved041() { return E_NOTIMPL; }
};

// A kind of model of the Quillmark library module ("FPLIB", "SIM", "PCB3DLib").
struct IModelType : IUnknown {
    // GetEditor answers a plain IUnknown. After the test for nil, the caller queries it for
    // IModelEditor to show models, and separately for IModelEditorSelection, which an editor may
    // lack (both in RT_HostModelEditors.h).
    static constexpr GUID IID = velmora::com::MakeGuid("{8E0B3C5A-41D7-4F62-A9E8-5B1C7D30F2A9}");
    // By the COM rule for output strings the caller receives a BSTR of its own and frees it with
    // SysFreeString, or lets a wrapper type do so. The same holds for the other BSTR* outputs in
    // this header. GetModelTypeByName of the manager finds a type by its name without regard to
    // case.
    virtual HRESULT GetName(BSTR* Name) = 0;                // 3
    // The methods of this interface are pure and fill slots 3 to 7 without a gap, so their order
    // here is the whole layout. The three text getters have the same signature: swapping two of
    // them would compile and return the wrong text.
    virtual HRESULT GetDescription(BSTR* Description) = 0;  // 4
    // The host server that draws models of this kind.
    virtual HRESULT GetServerName(BSTR* ServerName) = 0;    // 5
    // The model editor; nil when the kind has none.
    virtual HRESULT GetEditor(IUnknown** Editor) = 0;       // 6
    // The answer is a C++ bool, not the four-byte BOOL or the two-byte VARIANT_BOOL of the Windows
    // headers. The variable passed in must be a bool too, since a wider one would have just part
    // of its bytes written.
    virtual HRESULT GetPreviewable(bool* Previewable) = 0;  // 7
};

// A kind of document and the kind of model it holds.
struct IDocumentKind : IUnknown {
    // A document kind is a link between two names: the manager finds the kind, the kind leads to
    // its model type, and the model type names the server that draws such models. Code that starts
    // from a kind of document can follow that chain without a table of its own.
    static constexpr GUID IID = velmora::com::MakeGuid("{B46F2E19-7A0C-4D85-8E31-C9A52F7B6D04}");
    // This is the name of the document kind, not of the model type it leads to. The manager looks
    // the two up with separate methods, so the text belongs with GetDocumentKindByName and not
    // with GetModelTypeByName.
    virtual HRESULT GetName(BSTR* Name) = 0;                   // 3
    // By the COM rule for output interfaces the pointer carries a reference for the caller, who
    // releases it independently of the document kind.
    virtual HRESULT GetModelType(IModelType** ModelType) = 0;  // 4
};

// The model-type manager of "Quillmark.dll": 9 methods. Look-ups by name ignore case; an unknown
// name or index answers nil.
struct IModelTypeManager : IUnknown {
    // GetModelTypeManager does not use this identifier. It takes the pointer straight from the
    // module's export, with no QueryInterface in between, so nothing checks at run time that the
    // object really has the layout declared below. The declaration and the loaded module have to
    // agree by themselves.
    static constexpr GUID IID = velmora::com::MakeGuid("{54EEF3EC-8B6C-4EE0-9B5B-0F0530AAEA80}");
    // Counts and indexes are int32_t, so their width does not change between 32-bit and 64-bit
    // builds. The count is a snapshot taken by the call and belongs to the model types; the
    // document kinds have a count of their own in slot 6.
    virtual HRESULT GetModelTypeCount(int32_t* Count) = 0;                       // 3
    // An unknown index answers a nil pointer, so a loop over the types has to test the pointer as
    // well as the HRESULT before it calls a method on the result.
    virtual HRESULT GetModelType(int32_t Index, IModelType** ModelType) = 0;     // 4
    // Case is ignored, so "fplib" and "FPLIB" find the same type. Code that keeps its own list
    // keyed by type name has to compare in the same way, or one type may appear there twice.
    virtual HRESULT GetModelTypeByName(BSTR Name, IModelType** ModelType) = 0;   // 5
    // The second group repeats the first for document kinds, three slots further on: count 3 and
    // 6, by index 4 and 7, by name 5 and 8.
    virtual HRESULT GetDocumentKindCount(int32_t* Count) = 0;                    // 6
    // The index runs over the document kinds. One obtained for GetModelType refers to a different
    // list, and as both are plain integers the compiler does not notice an exchange.
    virtual HRESULT GetDocumentKind(int32_t Index, IDocumentKind** Kind) = 0;    // 7
    // Answers nil for an unknown name, like its model-type counterpart. Calling GetModelType on
    // the result without a test would then go through a null pointer.
    virtual HRESULT GetDocumentKindByName(BSTR Name, IDocumentKind** Kind) = 0;  // 8
    // Six named methods in slots 3 to 8 and three placeholders in 9 to 11 make up the manager's 9
    // methods.
    virtual HRESULT ModelTypeManagerReserved009() { return E_NOTIMPL; }          // 9
    virtual HRESULT ModelTypeManagerReserved010() { return E_NOTIMPL; }          // 10
    virtual HRESULT ModelTypeManagerReserved011() { return E_NOTIMPL; }          // 11
};

// The library manager of "Quillmark.dll". Its operations are counted from 1 after the three of
// IUnknown (operation N is slot N + 2). Texts are wide strings; Flag, Found and Selected are bytes.
// Nobody asks for it by identifier; this one is ours.
struct IQuillmarkLibraryManager : IUnknown {
    // The value can differ from the module's own without breaking GetQuillmarkManager, which
    // adopts the pointer the export stores and does not query for an interface. What has to match
    // is the order of the methods below.
    static constexpr GUID IID = velmora::com::MakeGuid("{C2F85D37-6B1E-4A90-8D4C-71E3A9B05F28}");
    // Writes the library's source files into TargetFolder; ComponentParameters holds one parameter
    // string per component, one per line; ErrorText is empty on success.
    virtual HRESULT ExtractLibrary(BSTR LibraryPath, BSTR TargetFolder, BSTR* ComponentParameters, BSTR* ErrorText) = 0;  // op 1
    // Two numberings meet here. A placeholder's name carries its slot, while the remarks behind
    // the named methods carry the operation, which is two lower: this placeholder is slot 4 and
    // operation 2. The 47 placeholders 4 to 50 stand for operations 2 to 48, so the next named
    // method is operation 49 in slot 51. Mixing the two numbers when a slot is given a meaning
    // would shift the methods after it by two.
    virtual HRESULT LibraryManagerReserved004() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved005() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved006() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved007() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved008() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved009() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved010() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved011() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved012() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved013() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved014() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved015() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved016() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved017() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved018() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved019() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved020() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved021() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved022() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved023() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved024() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved025() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved026() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved027() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved028() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved029() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved030() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved031() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved032() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved033() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved034() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved035() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved036() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved037() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved038() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved039() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved040() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved041() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved042() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved043() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved044() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved045() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved046() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved047() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved048() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved049() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved050() { return E_NOTIMPL; }
    // Slot 51, byte offset 408 with 8-byte pointers. Flag, LibraryName and ItemId open this
    // signature and those of the other look-ups that follow, where they are inputs. Flag is a
    // single byte, so the type must stay uint8_t and not become BOOL.
    virtual HRESULT GetItemPlacementParameters(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Parameters) = 0;  // op 49
    // The method with the 2 in its name comes first, as operation 50 in slot 52, and the one
    // without it second. Both have the same signature, so sorting them by name would compile
    // without a warning and make each call run the other operation.
    virtual HRESULT GetItemCategoryPath2(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Path) = 0;  // op 50
    // Operation 51, slot 53. It has to stay behind GetItemCategoryPath2, whatever the names
    // suggest.
    virtual HRESULT GetItemCategoryPath(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* Path) = 0;  // op 51
    // Reports its outcome twice: the HRESULT says whether the call worked and Found whether there
    // was a symbol. Test both before using the file and the symbol name, and free both strings
    // afterwards. Found points to one byte; a bool* or BOOL* does not convert to it without a
    // cast.
    virtual HRESULT FindSymbolFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* SymbolFile, BSTR* SymbolName,
                                   uint8_t* Found) = 0;  // op 52
    // This look-up has no Found output, unlike FindSymbolFile, so the caller has the HRESULT and
    // the returned text to judge by. ModelType is passed as text here, not as an IModelType
    // pointer. ModelName and ModelType are neighbours of the same type, so exchanged arguments
    // compile.
    virtual HRESULT FindModelFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR ModelName, BSTR ModelType,
                                  BSTR* FileName) = 0;  // op 53
    // Slots 56 and 57, operations 54 and 55, stand between FindModelFile in slot 55 and
    // GetItemWorkspaceName in slot 58.
    virtual HRESULT LibraryManagerReserved056() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved057() { return E_NOTIMPL; }
    // Operation 56, slot 58. Extra is a second output string beside the name, so the caller needs
    // a variable for it and has to free it even when it has no use for the text.
    virtual HRESULT GetItemWorkspaceName(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* WorkspaceName, BSTR* Extra,
                                         uint8_t* Found) = 0;  // op 56
    // Holds slot 59, operation 57, so that BrowseForItemRevision stays in slot 60.
    virtual HRESULT LibraryManagerReserved059() { return E_NOTIMPL; }
    // LibraryName and ItemId are BSTR* here, where the look-ups above take them as plain inputs:
    // this operation writes its choice into them. Start the four strings as nil, because an
    // indeterminate pointer could be taken for a string or freed later. Selected is the byte that
    // tells a choice from none, so read it before the texts.
    virtual HRESULT BrowseForItemRevision(uint8_t Flag, BSTR* LibraryName, BSTR* ItemId, BSTR* SymbolName,
                                          BSTR* SymbolFile, uint8_t* Selected) = 0;  // op 58
    // Five placeholders, slots 61 to 65 or operations 59 to 63, lead to BrowseForRevisionOfItem in
    // slot 66.
    virtual HRESULT LibraryManagerReserved061() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved062() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved063() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved064() { return E_NOTIMPL; }
    virtual HRESULT LibraryManagerReserved065() { return E_NOTIMPL; }
    // Operation 64, slot 66. It differs from BrowseForItemRevision in that the library is given by
    // the caller, as a plain BSTR, while the item is still written through a pointer. It also
    // returns RevisionState as a further string to free. Passing the address of the library name,
    // as the other browse call needs, does not compile here.
    virtual HRESULT BrowseForRevisionOfItem(uint8_t Flag, BSTR LibraryName, BSTR* ItemId, BSTR* SymbolName,
                                            BSTR* SymbolFile, BSTR* RevisionState, uint8_t* Selected) = 0;  // op 64
    // Holds slot 67, operation 65, ahead of the last named method.
    virtual HRESULT LibraryManagerReserved067() { return E_NOTIMPL; }
    // Operation 66 in slot 68 ends the declared table. A later operation can be added behind this
    // line without moving the ones above, whereas an insertion higher up would shift them. As with
    // FindSymbolFile, Found has to be tested before the file name is used.
    virtual HRESULT FindDeviceSheetFile(uint8_t Flag, BSTR LibraryName, BSTR ItemId, BSTR* FileName, uint8_t* Found) = 0;  // op 66
};

// These names are copies of the identifiers inside the interfaces, so a change is made in the
// struct and follows here by itself. They stand after the definitions because IID can be read from
// a complete type but not from a forward declaration. Being inline, each is one object in the
// whole program even though many source files include this header, so its address is the same
// wherever it is taken.
inline constexpr GUID IID_ISch_LibComponent = ISch_LibComponent::IID;
inline constexpr GUID IID_ISch_ServerInterface = ISch_ServerInterface::IID;
inline constexpr GUID IID_IPCB_LibComponent = IPCB_LibComponent::IID;
inline constexpr GUID IID_IPCB_ServerInterface = IPCB_ServerInterface::IID;
inline constexpr GUID IID_IModelType = IModelType::IID;
inline constexpr GUID IID_IDocumentKind = IDocumentKind::IID;
inline constexpr GUID IID_IModelTypeManager = IModelTypeManager::IID;
inline constexpr GUID IID_IQuillmarkLibraryManager = IQuillmarkLibraryManager::IID;

// The exports of "Quillmark.dll" that hand out its managers: each stores one reference in
// *Manager (nil when it has none).
using TLibApi_GetModelTypeManager = void (*)(IModelTypeManager** Manager);
using TLibApi_GetLibraryManager = void (*)(IQuillmarkLibraryManager** Manager);

// --- Accessors -----------------------------------------------------------------------------

// Nil when "Quillmark.dll" is not loaded or lacks the export.
ComPtr<IModelTypeManager> GetModelTypeManager();
// The module and its export are looked up on each call and nothing is cached, so a nil answer is
// not final: a later call succeeds once the host has loaded the module. The returned pointer holds
// a reference to the manager but none to the module, so it should be released before the host
// unloads that module.
ComPtr<IQuillmarkLibraryManager> GetQuillmarkManager();
// The host's server module "SCH" as its schematic-server interface; nil without a host client, a
// server "SCH" or the interface. A failure of the host's look-up raises.
ComPtr<ISch_ServerInterface> GetSchematicServer();

// The component pack's registry roots: "Software\Korvex2004 (Ravor ADE)\" until the module's
// start-up sets them from the preference key; the report designer's root lies below it.
std::string RavorRegistryRoot();
// This root ends with the version and has no closing backslash, unlike RavorRegistryRoot, which
// has one. A caller that appends a subkey has to put the separator in here and must leave it out
// there. Both functions return copies, so a string fetched before SetComponentRegistryRoots runs
// keeps the default text; fetch it again afterwards rather than storing it early.
std::string ReportDesignerRegistryRoot();

namespace velmora {
// The start-up step of the component pack's registry roots (run by the module's start-up list).
void SetComponentRegistryRoots();
}  // namespace velmora
