// The system's own reader on any bytes: a document reads or raises EPortalServiceError, and
// what it read writes back as text it reads again. The text serializer's own string and
// object reading fail the same clean way.
#include "fuzz/FuzzTarget.h"
#include "rtl/SystemXML.h"

#include <string>

namespace {
using namespace velmora;

struct TAnyObject : TSerializable {
    std::string A;
    void ReadFrom(TSerializer& s) override { s.ReadString("A", A); }
};
}  // namespace

VELMORA_FUZZ_TARGET(XMLTextReader) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    TSerializerDiagnostics diagnostics;
    auto document = MakeSerializable<TXMLDocument>();
    document->SetDiagnostics(&diagnostics);
    bool read = true;
    try {
        auto in = MakeSerializable<TXMLStringSerializer>(text);
        in->SetDiagnostics(&diagnostics);
        document->ReadFrom(*in);
    } catch (const EPortalServiceError&) {
        read = false;
    }
    if (read) {
        auto again = MakeSerializable<TXMLDocument>();
        auto in = MakeSerializable<TXMLStringSerializer>(document->GetXMLText());
        in->SetDiagnostics(&diagnostics);
        again->ReadFrom(*in);  // raises, and so fails, if the writer made what the reader refuses
    }
    try {
        auto in = MakeSerializable<TXMLStringSerializer>(text);
        std::string value;
        in->ReadString("A", value);
        auto object = MakeSerializable<TAnyObject>();
        in->ReadObject("B", object.get());
    } catch (const EPortalServiceError&) {
    }
    return 0;
}
