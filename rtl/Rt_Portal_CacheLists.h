#pragma once
// Cache-list files: one serializable list stored as an XML document named "Cache_" followed
// by the list's class name, holding the list as an element of that class name.
#include "platform/rtl/Streams.h"
#include "rtl/SystemSerialiser.h"

#include <string>
#include <string_view>

namespace velmora {

// What one cache-list file may hold, so that reading any text takes memory within a known
// figure beside the text itself: records of its list; elements outside them, all kept until the
// reading ends; and elements within one record. Comments and CDATA sections count as elements.
// The attributes of those elements are bounded alike, and the markup is read bounded
// (TXMLMarkup::Bounded: no tag longer than MaxXMLTagLength). Real lists hold tens of thousands of
// records of a few fields each; outside the records stand the list's element and its fields, with
// an attribute or two (a type).
inline constexpr int MaxCacheListRecords = 1000000;
inline constexpr int MaxCacheListElements = 250000;
inline constexpr int MaxCacheListRecordElements = 10000;
inline constexpr int MaxCacheListAttributes = 10000;
inline constexpr int MaxCacheListRecordAttributes = 10000;

// Writes List to FileName, creating the missing folders. The file is replaced in one step
// (a temporary file renamed over it), so a failed save leaves the previous file whole.
// False with the reason in Error when the folder or the file cannot be written.
bool SaveCacheList(const std::string& fileName, TSerializableList& list, std::string* error = nullptr,
                   TFolderFlush folderFlush = TFolderFlush::Now);

// Reads List from FileName (the list's own reading clears it first). False with the reason in
// Error when the file cannot be opened or is no readable cache list; an unreadable file is
// moved aside (FileName + ".bad", ".bad1", ...) so the next save starts afresh and nothing is
// lost, and List is left empty. Values that had to be read as 0 go to Diagnostics.
// Nothing blocks and nothing is read of what the reader would refuse: a FIFO, a device or a
// socket is refused as "not a file" and left where it is (a save does not replace it either),
// a file larger than MaxXMLTextSize is refused unread and moved aside. A file holding more than
// the bounds above is unreadable too.
bool LoadCacheList(const std::string& fileName, TSerializableList& list, std::string* error = nullptr,
                   TSerializerDiagnostics* diagnostics = nullptr);

// The text of a cache-list file holding List.
std::string CacheListText(TSerializableList& list);
// Reads List from the text of a cache-list file, each record as its item is parsed; EPortalServiceError
// for text that is no XML or holds more than the bounds above; List is then left empty when the
// fault lies past the start of its element, and as it was when the fault comes before. A file
// whose list element has another class name leaves List as it was.
void ReadCacheListText(std::string_view text, TSerializableList& list, TSerializerDiagnostics* diagnostics = nullptr);

// The name of the root element of List's file: "Cache_" and the class name.
std::string CacheListRootName(const TSerializableList& list);
// The descriptor the list is written under: its class name with xsi:type naming it again.
std::string CacheListDescriptor(const TSerializableList& list);

}  // namespace velmora
