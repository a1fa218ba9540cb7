#include "rtl/Rt_Portal_CacheLists.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "rtl/SystemXML.h"
#include "rtl/XmlParsers.h"

namespace velmora {

namespace {

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string ReadWholeFile(const std::string& fileName) {
    TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
    std::string bytes(size_t(file.Size()), '\0');
    if (!bytes.empty()) file.ReadBuffer(bytes.data(), int64_t(bytes.size()));
    return bytes;
}

}  // namespace

std::string CacheListRootName(const TSerializableList& list) { return "Cache_" + list.ClassName(); }

std::string CacheListDescriptor(const TSerializableList& list) {
    return list.ClassName() + " xsi:type=\"" + list.ClassName() + "\"";
}

std::string CacheListText(TSerializableList& list) {
    auto document = MakeSerializable<TXMLDocument>(CacheListRootName(list));
    document->WriteObject(CacheListDescriptor(list), &list);
    return document->GetXMLText();
}

void ReadCacheListText(std::string_view text, TSerializableList& list, TSerializerDiagnostics* diagnostics) {
    auto document = MakeSerializable<TXMLDocument>(CacheListRootName(list));
    TXMLParseInfo info;
    ParseXMLText(text, *document, &info);
    if (diagnostics) {
        diagnostics->insert(diagnostics->end(), info.Diagnostics.begin(), info.Diagnostics.end());
        document->SetDiagnostics(diagnostics);
    }
    document->ReadObject(CacheListDescriptor(list), &list);
}

bool SaveCacheList(const std::string& fileName, TSerializableList& list, std::string* error) {
    try {
        const std::string text = CacheListText(list);
        const std::string folder = ExtractFileDir(fileName);
        if (!folder.empty() && !ForceDirectories(folder)) {
            SetError(error, "Cannot create folder \"" + folder + "\"");
            return false;
        }
        SaveFileAtomically(fileName, text);
        return true;
    } catch (const Exception& e) {
        SetError(error, e.Message());
        return false;
    }
}

bool LoadCacheList(const std::string& fileName, TSerializableList& list, std::string* error,
                   TSerializerDiagnostics* diagnostics) {
    std::string text;
    try {
        text = ReadWholeFile(fileName);
    } catch (const Exception& e) {
        SetError(error, e.Message());
        return false;
    }
    try {
        ReadCacheListText(text, list, diagnostics);
        return true;
    } catch (const EPortalServiceError& e) {
        list.Clear();
        std::string message = "The file \"" + fileName + "\" is no readable cache list: " + e.Message();
        try {
            message += "\r\nIt was moved to \"" + MoveFileAside(fileName) + "\".";
        } catch (const Exception& moveError) {
            message += "\r\nIt could not be moved aside: " + moveError.Message();
        }
        SetError(error, std::move(message));
        return false;
    }
}

}  // namespace velmora
