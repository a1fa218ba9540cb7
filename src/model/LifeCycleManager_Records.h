#pragma once
// Small helpers the model's chains read and write ULB records with: text fields as UTF-8, the
// records of a portal list, clones and one-record lists.
#include "platform/com/ComPtr.h"
#include "platform/com/InterfaceList.h"
#include "platform/com/SafeCall.h"
#include "platform/com/WideString.h"
#include "rtl/PortalLists.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <string>
#include <vector>

namespace velmora::records {

// A text field: Text(revision, &IULB_DItemRevision::GetFullItemId). Empty for a nil record or a
// failing getter.
template <class I, class J>
std::string Text(I* Record, HRESULT (J::*Getter)(BSTR*)) {
    if (!Record) return {};
    WideString value;
    if (FAILED((static_cast<J*>(Record)->*Getter)(value.Put()))) return {};
    return value.ToUtf8();
}

template <class I, class J>
void SetText(I* Record, HRESULT (J::*Setter)(BSTR), const std::string& Value) {
    WideString value(Value);
    OleCheck((static_cast<J*>(Record)->*Setter)(value.c_bstr()));
}

inline std::string GUIDOf(IPRT_Object* Record) { return Text(Record, &IPRT_Object::GetGUID); }

// The records of a portal list seen as I, in list order (items of another kind left out).
template <class I>
std::vector<ComPtr<I>> ItemsOf(const ::TPortalList& List) {
    std::vector<ComPtr<I>> result;
    for (int i = 0; i < List.Count(); ++i) {
        ComPtr<IPortalObject> object;
        List.GetItem(i, object);
        if (ComPtr<I> record = object.template As<I>()) result.push_back(record);
    }
    return result;
}

// A copy of Record of the same class (nil when it cannot be cloned).
template <class I>
ComPtr<I> CloneRecord(I* Record) {
    ComPtr<IPortalObject> object = ComPtr<I>(Record).template As<IPortalObject>();
    ComPtr<IPortalObject> copy;
    if (!object || FAILED(object->Clone(copy.Put())) || !copy) return {};
    return copy.template As<I>();
}

// A new list holding Record.
inline ComPtr<IInterfaceList> ListOfOne(IUnknown* Record) {
    ComPtr<IInterfaceList> list = NewInterfaceList();
    list->Add(Record);
    return list;
}

}  // namespace velmora::records
