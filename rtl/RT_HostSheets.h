#pragma once
// The host schematic editor's documents as the module reads them: a sheet document of the
// server "SCH", walked with an object iterator that one setting and an object-kind filter shape,
// and the sheet objects that name a design-item revision by two reference texts (a FullItemId
// and a workspace name).
#include "platform/com/ComPtr.h"
#include "platform/com/Unknown.h"
#include "platform/com/WideString.h"

#include <cstdint>

struct ISch_Iterator;

// The object kind of the sheet objects that reference library items.
inline constexpr int32_t SchItemReferenceObjectKind = 39;
// The reference kind of an item reference that names a design-item revision in a workspace.
inline constexpr int32_t SchRevisionReferenceKind = 2;

// One sheet document of the schematic server.
struct ISch_Document : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{02D82A70-0E64-4A68-B7CF-D6E7138A1B8E}");
    // A new iterator over the sheet's objects, in sheet order; hand it back with SchIterator_Destroy.
    virtual HRESULT SchIterator_Create(ISch_Iterator** Iterator) = 0;     // 3
    // Releases the iterator and clears the caller's reference.
    virtual HRESULT SchIterator_Destroy(ISch_Iterator** Iterator) = 0;    // 4
};
inline constexpr GUID IID_ISch_Document = ISch_Document::IID;

struct ISch_Iterator : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{20B126F1-A4F1-4E2F-9BC7-694819AC25B1}");
    // The iteration's one setting: 0 walks the sheet's own objects only.
    virtual HRESULT SetState_IterationDepth(int32_t Depth) = 0;                        // 3
    // Only objects of the Count kinds in Kinds are met; without a filter every object is.
    virtual HRESULT AddFilter_ObjectSet(int32_t Count, const int32_t* Kinds) = 0;      // 4
    // The first (next) object met, nil after the last.
    virtual HRESULT FirstSchObject(IUnknown** Object) = 0;                             // 5
    virtual HRESULT NextSchObject(IUnknown** Object) = 0;                              // 6
};
inline constexpr GUID IID_ISch_Iterator = ISch_Iterator::IID;

// A sheet object that references an item: its reference kind and two reference texts.
struct ISch_ItemReference : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{A14C922B-6055-4F14-9BA1-E19ED72E31F8}");
    virtual HRESULT GetReferenceKind(int32_t* Kind) = 0;       // 3
    virtual HRESULT GetReference1(BSTR* Text) = 0;             // 4
    virtual HRESULT GetReference2(BSTR* Text) = 0;             // 5
};
inline constexpr GUID IID_ISch_ItemReference = ISch_ItemReference::IID;
