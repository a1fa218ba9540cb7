#include "portalcache/PortalLoad.h"

#include "portalcache/ParentRings.h"

#include "portalcache/PortalControl.h"
#include "portalcache/PortalKinds.h"
#include "portalcache/PortalLibrary.h"
#include "rtl/KorvexPortalService.h"
#include "rtl/XmlParsers_Outline.h"

#include <algorithm>
#include <map>
#include <set>
#include <unordered_map>
#include <string>
#include <utility>
#include <vector>

namespace velmora::portalcache {

namespace {

[[noreturn]] void Fail(int line, const std::string& message) {
    throw EPortalStoreError((line > 0 ? "line " + std::to_string(line) + ": " : std::string()) + message);
}

// The kind an element stands for: its name, which its xsi:type (when written) must agree with.
int KindOfElement(const TXMLElement& element) {
    std::string name(element.LocalName());
    if (const TXMLAttribute* type = element.FindAttribute("xsi:type")) {
        std::string typeName = type->Value.substr(type->Value.find(':') + 1);
        if (typeName != name)
            Fail(element.Line(), "the element <" + name + "> says it is of the type \"" + type->Value + "\"");
    }
    const int kind = KindIndex(name);
    if (kind < 0) Fail(element.Line(), "the portal store keeps no records of the kind \"" + name + "\"");
    return kind;
}

// A misspelt field would be read as missing and leave the field empty: it is refused instead.
void CheckFieldName(const TXMLElement& field, const TRecordKind& kind) {
    const std::string name(field.LocalName());
    if (name != "GUID" && kind.FieldIndex(name) < 0) Fail(field.Line(), kind.Name + " has no field \"" + name + "\"");
}

// The root holds records, a record fields and a field text: anything else would be dropped without
// a word ("first <b>bold</b> last" kept as "first  last", a CDATA section's text lost, words between
// two fields gone), so it is refused, named as velmora-xml check and roundtrip name what a round trip
// drops. HolderPath is the path of the element it stands in or on, at Depth; Field is the field
// open at depth 2, of a record of Kind.
[[noreturn]] void FailUnread(TXMLNode node, std::string_view name, int line, const std::string& holderPath,
                             size_t depth, const TXMLElement* field, int kind) {
    const char* const what = node == TXMLNode::Attribute ? "attributes" : depth >= 2 ? "markup" : "text";
    std::string holds = depth == 0 ? holderPath + " holds records"
                        : depth == 1 ? RecordKind(kind).Name + " holds fields"
                                     : "the field \"" + std::string(field->LocalName()) + "\" of " + RecordKind(kind).Name +
                                           " holds text";
    Fail(line, UnreadXMLNodeText(node, holderPath, name) + " would be dropped: " + holds + ", not " + what);
}

struct TLoaded {
    int Kind;
    int Line;
    TStoreRow Row;
};

// The record of Element, whose kind and field names are known good.
TLoaded ReadRecord(TXMLElement& element, int kind, TSerializerDiagnostics& diagnostics) {
    const TRecordKind& k = RecordKind(kind);
    ComPtr<IPRT_Object> record = k.New();
    TPortalSerializable* object = nullptr;
    OleCheck(record->GetObject(&object));
    diagnostics.clear();
    object->ReadFrom(element);
    if (!diagnostics.empty()) {
        // The reader says what it would make of the value; the load makes nothing of it.
        std::string text = diagnostics.front().Text;
        if (constexpr std::string_view readAs = "; read as 0"; text.ends_with(readAs)) text.resize(text.size() - readAs.size());
        Fail(diagnostics.front().Line ? diagnostics.front().Line : element.Line(), text + "; nothing is loaded");
    }
    TLoaded loaded{kind, element.Line(), RowOf(kind, record.Get())};
    if (!IsStoreGUID(loaded.Row.GUID))
        Fail(element.Line(), k.Name + " needs a GUID of 36 upper-case hexadecimal characters and hyphens, or a "
                                      "record ID of 18 letters and digits, not \"" + loaded.Row.GUID + "\"");
    // A record written without a date counts as changed now, so date-limited queries see it.
    const size_t date = size_t(k.FieldIndex("LastModifiedDate"));
    if (const auto* value = std::get_if<double>(&loaded.Row.Values.at(date)); !value || *value == 0)
        loaded.Row.Values.at(date) = TPortalLibrary::NowUTC();
    return loaded;
}

// A line for each field Record gives twice: its lines and the value a record keeps (the first: a
// record reads the first element of a field's name).
void AddDuplicateFieldNotes(const TXMLElement& record, std::vector<std::string>& notes) {
    std::map<std::string, const TXMLElement*, std::less<>> first;
    for (int f = 0; f < record.ChildCount(); ++f) {
        const TXMLElement* field = record.GetChild(f);
        if (field->Kind() != TXMLNodeKind::Element) continue;
        const auto [kept, added] = first.emplace(std::string(field->LocalName()), field);
        if (added) continue;
        notes.push_back("line " + std::to_string(field->Line()) + ": " +
                        RepeatedFieldText(record.LocalName(), kept->first, kept->second->Line(), field->Line(),
                                          kept->second->GetText()));
    }
}

// Reads the records of a text in its one reading: each record's element is built alone, read into
// its row as it ends and let go, so that no tree of the file is held; a kind or a field the store
// does not have, and whatever no record reads, is found where it starts. The text is bounded as a
// document read whole is, as it is read. A record's fault ends the building of records; the text
// is still read to its end, keeping nothing, so that a fault of the text itself (its bounds, its
// syntax) is the one told wherever it stands.
class TRecordsReader : private TXMLReaderParts, public TXMLCountingReader {
public:
    TRecordsReader(std::string_view xml, std::vector<std::string>* notes)
        : TXMLCountingReader(xml, *Container, Info, MaxTypedDocumentNodes, MaxTypedDocumentAttributes,
                             TXMLMarkup::Bounded),
          FNotes(notes) {}

    // Reads the text to its end: its records, or EPortalStoreError naming the line of its first fault.
    std::vector<TLoaded> ReadAll() {
        try {
            while (Read()) {
            }
        } catch (const EPortalServiceError& e) {
            throw EPortalStoreError(e.Message());
        }
        // A character XML cannot hold is a fault of the text, told wherever it stands: the reader
        // left it out of what it read, and a record stored without it would not be the file's.
        if (!Info.Diagnostics.empty()) {
            const TSerializerDiagnostic& control = Info.Diagnostics.front();
            std::string_view what = control.Text;
            if (what.ends_with(ControlLeftOut)) what.remove_suffix(ControlLeftOut.size());
            Fail(control.Line, std::string(what) + " is not allowed in XML; nothing is loaded");
        }
        if (!FFault.empty()) throw EPortalStoreError(FFault);
        return std::move(FRecords);
    }

protected:
    TXMLElement* NewElement(TXMLElement& parent, size_t depth) override {
        if (FFault.empty()) return TXMLCountingReader::NewElement(parent, depth);
        // Counted, and the one element of its depth from now on.
        CountNode();
        return FSpare.At(depth);
    }
    // Sections go at once: no record reads a comment, and a CDATA section has refused the file.
    void SectionAdded(TXMLElement& section, size_t depth) override {
        TXMLCountingReader::SectionAdded(section, depth);
        TXMLElement* parent = section.Parent();
        parent->TakeChild(parent->ChildCount() - 1)->Destroy();
    }
    // A field's text is its value; nothing else but elements is read. What stands within markup
    // already refused is not looked at.
    void NodeFound(const TXMLFoundNode& node) override {
        if (!FFault.empty() || node.Depth > 2 || (node.Kind == TXMLNode::Text && node.Depth == 2)) return;
        TakeFault([&] {
            FailUnread(node.Kind, node.Name, node.Line, OpenPath(node.Depth), node.Depth, FField, FKind);
        });
    }
    void ElementStarted(TXMLElement& element, size_t depth) override {
        if (!FFault.empty()) return;
        TakeFault([&] {
            if (depth == 1) {
                FRecord = &element;
                FKind = KindOfElement(element);
            } else if (depth == 2) {
                FField = &element;
                CheckFieldName(element, RecordKind(FKind));
            } else {
                FailUnread(TXMLNode::Element, element.Name(), element.Line(), OpenPath(depth - 1), depth - 1, FField,
                           FKind);
            }
        });
    }
    void ElementEnded(TXMLElement& element, size_t depth) override {
        if (depth != 1 || &element != FRecord) return;
        FRecord = nullptr;
        const TSerializablePtr<TXMLElement> record(Container->TakeChild(Container->ChildCount() - 1));
        if (!FFault.empty()) return;
        record->SetDiagnostics(&FDiagnostics);
        TakeFault([&] {
            TLoaded loaded = ReadRecord(*record, FKind, FDiagnostics);
            if (!FSeen.emplace(loaded.Kind, loaded.Row.GUID).second)
                Fail(loaded.Line, "the GUID " + loaded.Row.GUID + " is given twice");
            if (FNotes) AddDuplicateFieldNotes(*record, *FNotes);
            FRecords.push_back(std::move(loaded));
        });
    }

private:
    // Runs a check of the text; its fault, the first, ends the building of records.
    template <class TCheck>
    void TakeFault(TCheck&& check) {
        try {
            check();
        } catch (const EPortalStoreError& e) {
            FFault = e.Message();
        }
    }

    std::vector<std::string>* FNotes;
    TSerializerDiagnostics FDiagnostics;
    TXMLElement* FRecord = nullptr;  // the record being read, the container's last child
    TXMLElement* FField = nullptr;  // its field being read
    int FKind = -1;
    std::set<std::pair<int, std::string>> FSeen;
    std::vector<TLoaded> FRecords;
    std::string FFault;  // the first record's fault
    TXMLElementPerDepth FSpare;  // once a record failed
};

// A record whose parents lead back to it (a category under itself, two folders each in the
// other) would send every walk up its tree round for ever. Only records of this load can close
// such a ring: the store's records above them are read as they stand. The first record of the
// file on a ring is named.
void CheckParentRings(TPortalStore& store, const std::vector<TLoaded>& records) {
    const TLoaded* first = nullptr;
    size_t firstField = 0;
    std::map<int, std::vector<const TLoaded*>> ofKind;  // in file order
    for (const TLoaded& record : records) ofKind[record.Kind].push_back(&record);
    for (const auto& [kindOfList, ofThisKind] : ofKind) {
        const int kind = kindOfList;  // a lambda below takes it
        std::unordered_map<std::string, const TLoaded*> loaded;
        std::vector<std::string> starts;
        for (const TLoaded* record : ofThisKind) {
            loaded.emplace(record->Row.GUID, record);
            starts.push_back(record->Row.GUID);
        }
        for (const TKindReference& reference : RecordKind(kind).References) {
            if (reference.Target != kind) continue;
            const size_t field = size_t(reference.Field);
            const std::vector<bool> onRing = StartsOnParentRings(starts, [&](const std::string& guid) {
                if (const auto it = loaded.find(guid); it != loaded.end()) return TextOf(it->second->Row.Values.at(field));
                TStoreRow row;
                return store.Read(kind, guid, row) ? TextOf(row.Values.at(field)) : std::string();
            });
            const auto at = std::find(onRing.begin(), onRing.end(), true);
            if (at == onRing.end()) continue;
            const TLoaded* record = ofThisKind[size_t(at - onRing.begin())];
            if (!first || record < first) {
                first = record;
                firstField = field;
            }
        }
    }
    if (!first) return;
    const TRecordKind& k = RecordKind(first->Kind);
    Fail(first->Line, k.Name + " " + first->Row.GUID + ": its " + k.Fields.at(firstField).Name +
                          " leads back to itself; the parents form a cycle");
}

}  // namespace

bool IsStoreGUID(std::string_view text) {
    // The portal's own record IDs (the fixed workspace "a1o200000000001AAA" is one).
    if (text.size() == 18)
        return std::all_of(text.begin(), text.end(), [](char c) {
            return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        });
    if (text.size() != 36) return false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i == 8 || i == 13 || i == 18 || i == 23) {
            if (c != '-') return false;
        } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
            return false;
        }
    }
    return true;
}

int LoadRecords(std::string_view xml, std::vector<std::string>* notes) {
    RegisterPortalClassesOnce();
    TPortalLibrary& library = TPortalLibrary::Instance();
    if (!library.Store()) throw EPortalStoreError("No portal store is open: " + library.LastError());
    std::vector<TLoaded> records = TRecordsReader(xml, notes).ReadAll();
    TPortalStore& store = library.ExternalStore();
    store.Write([&](TPortalStore::TWriter& writer) {
        for (TLoaded& loaded : records)
            if (!writer.InsertWithGUID(loaded.Kind, loaded.Row))
                Fail(loaded.Line, "the store holds the " + RecordKind(loaded.Kind).Name + " " + loaded.Row.GUID +
                                      " already");
        // References are checked once every record is in, so the file may name them in any order.
        for (const TLoaded& loaded : records) {
            const TRecordKind& k = RecordKind(loaded.Kind);
            for (const TKindReference& reference : k.References) {
                const std::string target = TextOf(loaded.Row.Values.at(size_t(reference.Field)));
                if (target.empty() || writer.Exists(reference.Target, target)) continue;
                Fail(loaded.Line, k.Name + " " + loaded.Row.GUID + ": " + k.Fields.at(size_t(reference.Field)).Name +
                                      " names the " + RecordKind(reference.Target).Name + " " + target +
                                      ", which the store does not hold");
            }
        }
        CheckParentRings(store, records);
    });
    return int(records.size());
}

}  // namespace velmora::portalcache
