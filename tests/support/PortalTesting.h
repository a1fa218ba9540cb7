#pragma once
// Helpers of the portal-object tests: values through interfaces, objects through element
// trees and XML text, and raw method-table calls.
#include "platform/com/ComPtr.h"
#include "platform/com/WideString.h"
#include "rtl/KorvexPortalService.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/SystemXML.h"
#include "rtl/XmlParsers.h"

#include <string>
#include <vector>

namespace velmora::test {

// A BSTR argument that frees itself.
struct TArg {
    WideString Text;
    explicit TArg(std::u16string_view text) : Text(text) {}
    operator BSTR() const { return Text.c_bstr(); }
};

// The text a string getter hands out (freed here).
template <class TObject, class TIntf>
std::u16string WideText(TObject* object, HRESULT (TIntf::*getter)(BSTR*)) {
    BSTR value = nullptr;
    const HRESULT hr = (static_cast<TIntf*>(object)->*getter)(&value);
    WideString owned = WideString::Adopt(value);
    if (FAILED(hr)) return u"<failed>";
    return std::u16string(owned.View());
}

// The implementing object of one of the module's objects.
inline TPortalSerializable* ObjectOf(IPortalObject* object) {
    TPortalSerializable* implementing = nullptr;
    object->GetObject(&implementing);
    return implementing;
}

// An object written into a new element tree; the tree owns its elements.
inline TSerializablePtr<TXMLElement> WriteToTree(IPortalObject* object) {
    auto tree = MakeSerializable<TXMLElement>("Tree");
    ObjectOf(object)->WriteTo(*tree);
    return tree;
}

// The names of an element's children in order.
inline std::vector<std::string> ChildNames(const TXMLElement& element) {
    std::vector<std::string> names;
    for (int i = 0; i < element.ChildCount(); ++i) names.push_back(element.GetChild(i)->Name());
    return names;
}

// The typed XML document of one object: a root holding it as a typed element.
inline std::string TypedXML(IPortalObject* object, std::string_view root = "Portal", std::string_view name = "Object") {
    RunUnitStartups();  // the type names come from the registry
    auto document = MakeSerializable<TXMLDocument>(root);
    document->WriteTypedObject(name, ObjectOf(object));
    return document->GetXMLText();
}

// The object a typed XML document holds, created by its type name.
inline ComPtr<IPortalObject> ReadTypedXML(std::string_view text, std::string_view name = "Object") {
    RunUnitStartups();
    auto document = MakeSerializable<TXMLDocument>();
    ParseXMLText(text, *document);
    TSerializable* object = document->ReadNewObject(name, TSerializable::StaticClass());
    auto* portal = dynamic_cast<TPortalSerializable*>(object);
    if (!portal) {
        if (object) object->Destroy();
        return nullptr;
    }
    return ComPtr<IPortalObject>(portal->PortalInterface());
}

// A new object of the portal class registered under name, seen through the interface iid; nil
// when no such class is registered or it does not answer iid.
inline ComPtr<IUnknown> CreatePortal(const std::string& name, const char* iid) {
    RunUnitStartups();
    const TSerializableClass& cls = FindSerializableClass(name, TPortalSerializable::StaticClass());
    if (cls.ClassName() != "T" + name) return nullptr;
    ComPtr<IUnknown> intf;
    NewPortalObject(cls)->QueryInterface(StringToGUID(iid), intf.PutVoid());
    return intf;
}

// Slot N of an interface's method table, called with the interface pointer first.
template <class TResult = HRESULT, class... TArgs>
TResult CallSlot(void* intf, int slot, TArgs... args) {
    void** table = *static_cast<void***>(intf);
    return reinterpret_cast<TResult (*)(void*, TArgs...)>(table[slot])(intf, args...);
}

}  // namespace velmora::test
