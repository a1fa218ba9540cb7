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
void CheckFieldNames(const TXMLElement& element, const TRecordKind& kind) {
    for (int i = 0; i < element.ChildCount(); ++i) {
        const TXMLElement* child = element.GetChild(i);
        if (child->Kind() != TXMLNodeKind::Element) continue;
        const std::string name(child->LocalName());
        if (name == "GUID" || kind.FieldIndex(name) >= 0) continue;
        Fail(child->Line(), kind.Name + " has no field \"" + name + "\"");
    }
}

struct TLoaded {
    int Kind;
    int Line;
    TStoreRow Row;
};

TLoaded ReadRecord(TXMLElement& element, TSerializerDiagnostics& diagnostics) {
    const int kind = KindOfElement(element);
    const TRecordKind& k = RecordKind(kind);
    CheckFieldNames(element, k);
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

int LoadRecords(std::string_view xml) {
    RegisterPortalClassesOnce();
    TPortalLibrary& library = TPortalLibrary::Instance();
    if (!library.Store()) throw EPortalStoreError("No portal store is open: " + library.LastError());
    auto document = MakeSerializable<TXMLDocument>();
    TSerializerDiagnostics diagnostics;
    document->SetDiagnostics(&diagnostics);
    // Read whole as a tree, so bounded first as every such document is.
    try {
        ParseBoundedXMLText(xml, *document);
    } catch (const EPortalServiceError& e) {
        throw EPortalStoreError(e.Message());
    }
    std::vector<TLoaded> records;
    std::set<std::pair<int, std::string>> seen;
    for (int i = 0; i < document->ChildCount(); ++i) {
        TXMLElement* element = document->GetChild(i);
        if (element->Kind() != TXMLNodeKind::Element) continue;
        TLoaded loaded = ReadRecord(*element, diagnostics);
        if (!seen.emplace(loaded.Kind, loaded.Row.GUID).second)
            Fail(loaded.Line, "the GUID " + loaded.Row.GUID + " is given twice");
        records.push_back(std::move(loaded));
    }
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
