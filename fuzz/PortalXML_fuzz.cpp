// Any text read as typed XML of portal objects: no crash and no leak whatever it holds, and
// once an object has been written and read back, writing it again gives the same text.
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/Exceptions.h"
#include "rtl/KorvexPortalService.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/SystemXML.h"
#include "rtl/XmlParsers.h"

#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace velmora;

// The object a document's typed element holds, held; nil when it names no portal class.
ComPtr<IPortalObject> ReadObject(TXMLDocument& document, const std::string& name) {
    TSerializable* object = document.ReadNewObject(name, TSerializable::StaticClass());
    auto* portal = dynamic_cast<TPortalSerializable*>(object);
    if (!portal) {
        if (object) object->Destroy();
        return nullptr;
    }
    return ComPtr<IPortalObject>(portal->PortalInterface());
}

std::string WriteObject(IPortalObject* object, const std::string& name) {
    TPortalSerializable* implementing = PortalObjectOf(object);
    auto document = MakeSerializable<TXMLDocument>("Portal");
    document->WriteTypedObject(name, implementing);
    return document->GetXMLText();
}

ComPtr<IPortalObject> ReadText(const std::string& text, const std::string& name) {
    auto document = MakeSerializable<TXMLDocument>();
    ParseXMLText(text, *document);
    return ReadObject(*document, name);
}

}  // namespace

VELMORA_FUZZ_TARGET(PortalXML) {
    RunUnitStartups();
    auto document = MakeSerializable<TXMLDocument>();
    try {
        ParseXMLText(std::string_view(reinterpret_cast<const char*>(data), size), *document);
    } catch (const Exception&) {
        return 0;
    }
    for (int i = 0; i < document->ChildCount() && i < 8; ++i) {
        TXMLElement* child = document->GetChild(i);
        if (child->Kind() != TXMLNodeKind::Element || !child->FindAttribute("xsi:type")) continue;
        const std::string name = child->Name();
        ComPtr<IPortalObject> object;
        try {
            object = ReadObject(*document, name);
        } catch (const Exception&) {
            continue;
        }
        if (!object) continue;
        ComPtr<IPortalObject> clone;
        if (FAILED(object->Clone(clone.Put())) || FAILED(object->AssignTo(clone.Get()))) std::abort();
        // Reading may settle a text (line breaks, characters XML cannot hold) once; after that
        // the written form stays as it is.
        const std::string first = WriteObject(clone.Get(), name);
        ComPtr<IPortalObject> again = ReadText(first, name);
        if (!again) std::abort();
        const std::string second = WriteObject(again.Get(), name);
        ComPtr<IPortalObject> third = ReadText(second, name);
        if (!third || WriteObject(third.Get(), name) != second) std::abort();
    }
    return 0;
}
