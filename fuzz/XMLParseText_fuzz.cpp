// ParseXMLText on any bytes: it parses or raises EPortalServiceError, never more. What it
// parsed writes back as text it parses again, and a cache list read from any text writes a
// file that reads back to the very same file.
#include "fuzz/FuzzTarget.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "rtl/XmlParsers.h"
#include "src/documents/DownloadList.h"
#include "src/documents/FileCacheRecords.h"

#include <cstdlib>
#include <string>

namespace {
using namespace velmora;

void RequireXml(bool invariant) {
    if (!invariant) std::abort();
}

template <class TList>
void CheckCacheList(std::string_view text) {
    auto list = MakeSerializable<TList>();
    try {
        TSerializerDiagnostics diagnostics;
        ReadCacheListText(text, *list, &diagnostics);
    } catch (const EPortalServiceError&) {
        return;
    }
    const std::string written = CacheListText(*list);
    auto again = MakeSerializable<TList>();
    ReadCacheListText(written, *again);
    RequireXml(CacheListText(*again) == written);
}
}  // namespace

VELMORA_FUZZ_TARGET(XMLParseText) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    auto document = MakeSerializable<TXMLDocument>("Doc");
    TSerializerDiagnostics diagnostics;
    document->SetDiagnostics(&diagnostics);
    bool parsed = true;
    try {
        ParseXMLText(text, *document);
    } catch (const EPortalServiceError&) {
        parsed = false;
    }
    if (parsed) {
        const std::string written = document->GetXMLText();
        auto again = MakeSerializable<TXMLDocument>("Doc");
        again->SetDiagnostics(&diagnostics);
        ParseXMLText(written, *again);  // raises, and so fails, if the writer made no XML
    }
    CheckCacheList<TDownloadList>(text);
    CheckCacheList<TWorkspaceFileCacheRecords>(text);
    return 0;
}
