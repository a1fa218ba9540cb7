#include "rtl/Rt_Portal_CacheLists.h"

#include "platform/rtl/FileUtils.h"
#include "platform/rtl/Streams.h"
#include "rtl/SystemXML.h"
#include "rtl/XmlParsers.h"

#include <sys/stat.h>

namespace velmora {

namespace {

class TCacheListReader;

// The list's element while its file is read. What the list reads from it is read from the text
// as far as needed; the items of a list it reads go into the list one by one as they are read,
// and their elements are not kept.
class TStreamedListElement : public TXMLElement {
public:
    TCacheListReader* Reader = nullptr;

    bool HasValue(std::string_view name) override;
    void ReadString(std::string_view name, std::string& value) override;
    void ReadObject(std::string_view name, TSerializable* object) override;
    TSerializable* ReadNewObject(std::string_view name, const TSerializableClass& baseClass) override;
    void ReadList(std::string_view name, TSerializableList* list) override;
    void ReadRepeatedList(std::string_view name, TSerializableList* list) override;
    void ReadTypedList(std::string_view name, TSerializableList* list) override;
    void ReadRepeatedStrings(std::string_view name, TStrings* strings) override;
    void ReadStringList(std::string_view name, TStrings* strings) override;

protected:
    int ValueLine(std::string_view name) override;

private:
    // Everything the element holds is read.
    void Complete();
};

// Reads a cache-list file: pauses at the start tag of the list's element, and again where the
// list asks for a field not read yet. The element of an item of the field being streamed stands
// alone; once read, it and its children are used again for the next item, so reading a record
// makes no elements.
class TCacheListReader : public TXMLEventReader {
public:
    TCacheListReader(std::string_view text, TXMLElement& document, TXMLParseInfo& info, std::string descriptor,
                     TSerializerDiagnostics* diagnostics)
        : TXMLEventReader(text, document, info, TXMLMarkup::Bounded), FDocument(document), FDescriptor(std::move(descriptor)),
          FDiagnostics(diagnostics) {}
    ~TCacheListReader() override {
        for (TXMLElement* element : FSpare) element->Destroy();
    }

    TStreamedListElement* ListElement() const { return FList; }

    void ReadToEndOfList() {
        while (!FListEnded && Read()) {
        }
    }
    // Reads on to the start tag of the list element's first child that the descriptor names;
    // null when the list's element ends first.
    TXMLElement* Seek(std::string_view descriptor) {
        if (FListEnded) return nullptr;
        FSought = descriptor;
        FFound = nullptr;
        while (!FFound && !FListEnded && Read()) {
        }
        FSought = {};
        return FFound;
    }
    // The field Seek found: each element in it is read into List as it ends.
    void StreamItems(TSerializableList& list) {
        if (FFoundEnded) return;
        FTarget = &list;
        struct TEnd {
            TCacheListReader& R;
            ~TEnd() {
                R.FTarget = nullptr;
                R.FInItem = false;
                R.FItem.reset();
            }
        } end{*this};
        while (!FFoundEnded && Read()) {
        }
    }

protected:
    TXMLElement* NewElement(TXMLElement& parent, size_t depth) override {
        if (FTarget && &parent == FFound) {
            if (FItem) {
                Recycle(*FItem);
            } else {
                FItem.reset(CreateSerializable<TXMLElement>());
                FItem->SetDiagnostics(FDiagnostics);
            }
            FItemNodes = 0;
            FItemAttributes = 0;
            return FItem.get();
        }
        CountNode();
        if (FInItem && &parent == FItem.get() && !FSpare.empty()) {
            TXMLElement* field = FSpare.back();
            FSpare.pop_back();
            return parent.AdoptChild(field);
        }
        if (depth == 1 && !FList) return parent.AdoptChild(CreateSerializable<TStreamedListElement>());
        return TXMLEventReader::NewElement(parent, depth);
    }
    void SectionAdded(TXMLElement&, size_t) override { CountNode(); }
    // The item's own attributes go with the record, as what it holds does.
    void AttributesFound(TXMLElement& element, size_t, size_t count) override {
        if (FInItem || &element == FItem.get()) {
            FItemAttributes += count;
            if (FItemAttributes > size_t(MaxCacheListRecordAttributes))
                Refuse("a record holds more than " + std::to_string(MaxCacheListRecordAttributes) + " attributes");
        } else {
            FAttributesKept += count;
            if (FAttributesKept > size_t(MaxCacheListAttributes))
                Refuse("the file holds more than " + std::to_string(MaxCacheListAttributes) +
                       " attributes outside its records");
        }
    }
    void ElementStarted(TXMLElement& element, size_t depth) override {
        if (&element == FItem.get()) {
            FInItem = true;
            if (++FRecords > MaxCacheListRecords)
                Refuse("the list holds more than " + std::to_string(MaxCacheListRecords) + " records");
        } else if (depth == 1 && !FList) {
            if (FDocument.FindChild(FDescriptor) != &element) return;
            FList = static_cast<TStreamedListElement*>(&element);
            FList->Reader = this;
            Pause();
        } else if (depth == 2 && !FSought.empty() && element.Parent() == FList && FList->FindChild(FSought) == &element) {
            FFound = &element;
            FFoundEnded = false;
            Pause();
        }
    }
    void ElementEnded(TXMLElement& element, size_t depth) override {
        if (&element == FItem.get()) {
            FInItem = false;
            ReadListItem(*FTarget, element);
        } else if (&element == FFound) {
            FFoundEnded = true;
            if (FTarget) Pause();
        } else if (&element == FList) {
            FListEnded = true;
        }
    }

private:
    // What a record holds goes when the next record starts; everything else stays until the
    // reading ends. Both are bounded, so that no shape of the text takes more memory than a full
    // list of plain records.
    void CountNode() {
        if (FInItem) {
            if (++FItemNodes > MaxCacheListRecordElements)
                Refuse("a record holds more than " + std::to_string(MaxCacheListRecordElements) +
                       " elements, comments and sections");
        } else if (++FNodesKept > MaxCacheListElements) {
            Refuse("the file holds more than " + std::to_string(MaxCacheListElements) +
                   " elements, comments and sections outside its records");
        }
    }
    // The item's element children become spares, emptied, the first of them last, so the next
    // item's fields find their own names' storage again.
    void Recycle(TXMLElement& item) {
        for (int i = item.ChildCount() - 1; i >= 0; --i) {
            TXMLElement* child = item.TakeChild(i);
            if (child->Kind() == TXMLNodeKind::Element) {
                child->Reset();
                FSpare.push_back(child);
            } else {
                child->Destroy();
            }
        }
        item.Reset();
    }

    TXMLElement& FDocument;
    std::string FDescriptor;
    TSerializerDiagnostics* FDiagnostics;
    TStreamedListElement* FList = nullptr;
    bool FListEnded = false;
    std::string_view FSought;
    TXMLElement* FFound = nullptr;
    bool FFoundEnded = false;
    TSerializableList* FTarget = nullptr;
    TSerializablePtr<TXMLElement> FItem;
    std::vector<TXMLElement*> FSpare;  // owned
    bool FInItem = false;
    int FRecords = 0;
    int FNodesKept = 0;  // outside the records
    int FItemNodes = 0;  // made within the record being read
    size_t FAttributesKept = 0;  // outside the records
    size_t FItemAttributes = 0;  // within the record being read
};

void TStreamedListElement::Complete() {
    if (Reader) Reader->ReadToEndOfList();
}

bool TStreamedListElement::HasValue(std::string_view name) {
    Complete();
    return TXMLElement::HasValue(name);
}

void TStreamedListElement::ReadString(std::string_view name, std::string& value) {
    Complete();
    TXMLElement::ReadString(name, value);
}

void TStreamedListElement::ReadObject(std::string_view name, TSerializable* object) {
    Complete();
    TXMLElement::ReadObject(name, object);
}

TSerializable* TStreamedListElement::ReadNewObject(std::string_view name, const TSerializableClass& baseClass) {
    Complete();
    return TXMLElement::ReadNewObject(name, baseClass);
}

void TStreamedListElement::ReadList(std::string_view name, TSerializableList* list) {
    // A field already read (or read again) comes from the element.
    TXMLElement* field = Reader && list && !FindChild(name) ? Reader->Seek(name) : nullptr;
    if (!field) return TXMLElement::ReadList(name, list);
    list->Clear();
    Reader->StreamItems(*list);
}

void TStreamedListElement::ReadRepeatedList(std::string_view name, TSerializableList* list) {
    Complete();
    TXMLElement::ReadRepeatedList(name, list);
}

void TStreamedListElement::ReadTypedList(std::string_view name, TSerializableList* list) {
    Complete();
    TXMLElement::ReadTypedList(name, list);
}

void TStreamedListElement::ReadRepeatedStrings(std::string_view name, TStrings* strings) {
    Complete();
    TXMLElement::ReadRepeatedStrings(name, strings);
}

void TStreamedListElement::ReadStringList(std::string_view name, TStrings* strings) {
    Complete();
    TXMLElement::ReadStringList(name, strings);
}

int TStreamedListElement::ValueLine(std::string_view name) {
    Complete();
    return TXMLElement::ValueLine(name);
}

void SetError(std::string* error, std::string text) {
    if (error) *error = std::move(text);
}

std::string UnreadableListMessage(const std::string& fileName, const std::string& reason) {
    return "The file \"" + fileName + "\" is no readable cache list: " + reason;
}

// Moves an unreadable file out of the way of the next save, which would otherwise replace it.
std::string MovedAside(const std::string& fileName) {
    try {
        return "\r\nIt was moved to \"" + MoveFileAside(fileName) + "\".";
    } catch (const Exception& moveError) {
        return "\r\nIt could not be moved aside: " + moveError.Message();
    }
}

// Refuses, before opening it, what is no regular file (a FIFO would block the open, a device
// read without end) and a file larger than the reader takes (a sparse one would be allocated
// whole): the message to give, empty when the file may be read or cannot be looked at (opening
// then says why). A large file is moved aside as any unreadable one; what is no file is left as
// it is, and as a save does not replace it either, nothing of it is lost.
std::string RefuseUnread(const std::string& fileName) {
    struct stat info;
    if (::stat(fileName.c_str(), &info) != 0) return {};
    if (!S_ISREG(info.st_mode))
        return UnreadableListMessage(fileName, "it is " + NonFileKind(info.st_mode) + ", not a file.") +
               "\r\nIt was left as it is, and the list is not saved over it.";
    if (uint64_t(info.st_size) > MaxXMLTextSize)
        return UnreadableListMessage(fileName, "it is larger than " + std::to_string(MaxXMLTextSize >> 20) + " MiB.") +
               MovedAside(fileName);
    return {};
}

}  // namespace

std::string CacheListRootName(const TSerializableList& list) { return "Cache_" + list.ClassName(); }

std::string CacheListDescriptor(const TSerializableList& list) {
    return list.ClassName() + " xsi:type=\"" + list.ClassName() + "\"";
}

namespace {

TSerializablePtr<TXMLDocument> CacheListDocument(TSerializableList& list) {
    auto document = MakeSerializable<TXMLDocument>(CacheListRootName(list));
    document->WriteObject(CacheListDescriptor(list), &list);
    return document;
}

}  // namespace

std::string CacheListText(TSerializableList& list) { return CacheListDocument(list)->GetXMLText(); }

void ReadCacheListText(std::string_view text, TSerializableList& list, TSerializerDiagnostics* diagnostics) {
    TSerializablePtr<TXMLElement> document(CreateSerializable<TXMLElement>());
    TXMLParseInfo info;
    TCacheListReader reader(text, *document, info, CacheListDescriptor(list), diagnostics);
    if (diagnostics) {
        diagnostics->insert(diagnostics->end(), info.Diagnostics.begin(), info.Diagnostics.end());
        document->SetDiagnostics(diagnostics);
    }
    bool reading = false;
    try {
        // Up to the list's element, if there is one; the list reads from it, and the rest of
        // the text is read to its end.
        while (!reader.ListElement() && reader.Read()) {
        }
        if (TStreamedListElement* element = reader.ListElement()) {
            reading = true;
            list.ReadFrom(*element);
        }
        while (reader.Read()) {
        }
    } catch (...) {
        if (reading) list.Clear();
        throw;
    }
}

bool SaveCacheList(const std::string& fileName, TSerializableList& list, std::string* error, TFolderFlush folderFlush) {
    try {
        const auto document = CacheListDocument(list);
        const std::string folder = ExtractFileDir(fileName);
        if (!folder.empty() && !ForceDirectories(folder)) {
            SetError(error, "Cannot create folder \"" + folder + "\"");
            return false;
        }
        // Written out as it is made: a list of many records is never held whole as text.
        SaveFileAtomically(
            fileName, [&](const TContentsWriter& write) { document->WriteXMLText(write); }, TFileAccess::Shared,
            TLinkAtPath::Follow, folderFlush);
        return true;
    } catch (const Exception& e) {
        SetError(error, e.Message());
        return false;
    }
}

bool LoadCacheList(const std::string& fileName, TSerializableList& list, std::string* error,
                   TSerializerDiagnostics* diagnostics) {
    if (std::string refused = RefuseUnread(fileName); !refused.empty()) {
        list.Clear();
        SetError(error, std::move(refused));
        return false;
    }
    std::string text;
    try {
        // Without blocking and within the reader's limit, whatever took the file's place since.
        text = LoadRegularFile(fileName, int64_t(MaxXMLTextSize));
    } catch (const Exception& e) {
        SetError(error, e.Message());
        return false;
    }
    try {
        ReadCacheListText(text, list, diagnostics);
        return true;
    } catch (const EPortalServiceError& e) {
        list.Clear();
        SetError(error, UnreadableListMessage(fileName, e.Message()) + MovedAside(fileName));
        return false;
    }
}

}  // namespace velmora
