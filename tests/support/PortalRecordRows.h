#pragma once
// Checks of portal classes of the record shape against rows copied by hand from their field
// tables: every own operation called through its raw method-table slot, the elements and
// descriptors written, clones and typed XML read back.
#include "tests/support/PortalTesting.h"
#include "tests/support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

// What a class's own interface derives from, which fixes where its own operations start and
// which fields come first: a record (IPRT_Object, the four record fields), a result
// (IPRT_Result, Message and Success) or a plain portal object (IPortalObject, nothing).
enum class TRowBase { Record, Result, Plain };

// A class as its table gives it: XML type name, identifier of the own interface, the base, and
// the own fields in order, each a name and a kind: s string, i integer, b boolean, d double,
// t date-time, or the type name of an enumeration listed in Enumerations.
struct TRecordRow {
    const char* Name;
    const char* Iid;
    TRowBase Base;
    const char* Fields;
};

// The enumerations of the field tables with their value names in ordinal order.
inline const std::map<std::string, std::vector<std::string>>& Enumerations() {
    static const std::map<std::string, std::vector<std::string>> enumerations = {
        {"AssemblyBatchStatus", {"eAssemblyBatch_Unknown", "eAssemblyBatch_Open", "eAssemblyBatch_Closed"}},
        {"BoardIdentificationMethod", {"eIdBy_Unknown", "eIdBy_OneWire", "eIdBy_Barcode"}},
        {"TestElementKind",
         {"eTestElement_Download", "eTestElement_ManualTest", "eTestElement_OneWireProg",
          "eTestElement_BoardRegistration", "eTestElement_TestInitiation", "eTestElement_RecordTestResults"}},
    };
    return enumerations;
}

struct TRowField {
    std::string Name;
    std::string Kind;
    bool IsEnum() const { return Kind.size() > 1; }
};

inline std::vector<TRowField> FieldsOf(const TRecordRow& row) {
    std::vector<TRowField> fields;
    std::istringstream in(row.Fields);
    std::string name, kind;
    while (in >> name >> kind) fields.push_back({name, kind});
    return fields;
}

// The slot of own operation 1: after IUnknown's 3, IPortalObject's 4 and the base's own.
inline int FirstOwnSlot(TRowBase base) {
    switch (base) {
        case TRowBase::Record: return 15;
        case TRowBase::Result: return 11;
        default: return 7;
    }
}

inline std::vector<std::string> BaseElements(TRowBase base) {
    switch (base) {
        case TRowBase::Record: return {"LastModifiedDate", "LastRefreshed", "GUID", "OwnerGUID"};
        case TRowBase::Result: return {"Message", "Success"};
        default: return {};
    }
}

inline std::vector<std::string> BaseDescriptors(TRowBase base) {
    switch (base) {
        case TRowBase::Record:
            return {"LastModifiedDate xsi:type=\"xsd:dateTime\"", "LastRefreshed xsi:type=\"xsd:dateTime\"",
                    "GUID xsi:type=\"xsd:string\"", "OwnerGUID xsi:type=\"xsd:string\""};
        case TRowBase::Result: return {"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\""};
        default: return {};
    }
}

inline std::string TypeAttribute(const TRowField& f) {
    if (f.IsEnum()) return f.Kind;
    switch (f.Kind[0]) {
        case 's': return "xsd:string";
        case 'i': return "xsd:int";
        case 'b': return "xsd:boolean";
        case 'd': return "xsd:double";
        default: return "xsd:dateTime";
    }
}

// An object created by its XML type name, seen through the interface of the identifier given.
inline ComPtr<IUnknown> CreateByName(const std::string& name, const char* iid) {
    RunUnitStartups();
    const TSerializableClass& cls = FindSerializableClass(name, TSerializable::StaticClass());
    if (cls.ClassName() != "T" + name) return nullptr;
    ComPtr<IPortalObject> object = NewPortalObject(cls);
    ComPtr<IUnknown> intf;
    object->QueryInterface(StringToGUID(iid), intf.PutVoid());
    return intf;
}

// The value field k (1-based) gets in these checks, as its setter takes it and as its XML text.
// Texts carry characters outside windows-1252 (Japanese, Chinese, Korean) to show they survive.
constexpr double RowDateBase = 40000.5;
inline std::u16string RowText(const TRowField& f, int k) {
    return u"v" + std::u16string(f.Name.begin(), f.Name.end()) + u"-" + std::u16string(1, char16_t(u'a' + k)) +
           u" \u00fc\u65e5\u672c\uc5b4";
}
inline uint8_t RowOrdinal(const TRowField& f, int k) {
    const size_t names = Enumerations().at(f.Kind).size();
    return uint8_t(1 + size_t(k) % (names - 1));
}
inline std::string RowExpectedText(const TRowField& f, int k) {
    if (f.IsEnum()) return Enumerations().at(f.Kind)[RowOrdinal(f, k)];
    switch (f.Kind[0]) {
        case 's': return WideString(RowText(f, k)).ToUtf8();
        case 'i': return std::to_string(1000 + k);
        case 'b': return k % 2 ? "true" : "false";
        case 'd': return std::to_string(k) + ".25";
        default: return FormatXMLDateTime(RowDateBase + k);
    }
}

inline void SetThroughSlot(IUnknown* intf, int slot, const TRowField& f, int k) {
    if (f.IsEnum()) {
        ASSERT_EQ(S_OK, CallSlot(intf, slot, RowOrdinal(f, k)));
        return;
    }
    switch (f.Kind[0]) {
        case 's': ASSERT_EQ(S_OK, CallSlot(intf, slot, BSTR(TArg(RowText(f, k))))); break;
        case 'i': ASSERT_EQ(S_OK, CallSlot(intf, slot, int32_t(1000 + k))); break;
        case 'b': ASSERT_EQ(S_OK, CallSlot(intf, slot, TPortalBoolean(k % 2))); break;
        case 'd': ASSERT_EQ(S_OK, CallSlot(intf, slot, double(k) + 0.25)); break;
        default: ASSERT_EQ(S_OK, CallSlot(intf, slot, RowDateBase + k)); break;
    }
}

inline void ExpectThroughSlot(IUnknown* intf, int slot, const TRowField& f, int k) {
    SCOPED_TRACE(f.Name);
    if (f.IsEnum() || f.Kind[0] == 'b') {
        uint8_t value = 99;
        ASSERT_EQ(S_OK, CallSlot(intf, slot, &value));
        EXPECT_EQ(f.IsEnum() ? RowOrdinal(f, k) : uint8_t(k % 2), value);
        return;
    }
    switch (f.Kind[0]) {
        case 's': {
            BSTR value = nullptr;
            ASSERT_EQ(S_OK, CallSlot(intf, slot, &value));
            EXPECT_EQ(RowText(f, k), WideString::Adopt(value).View());
            break;
        }
        case 'i': {
            int32_t value = 0;
            ASSERT_EQ(S_OK, CallSlot(intf, slot, &value));
            EXPECT_EQ(1000 + k, value);
            break;
        }
        default: {
            double value = 0;
            ASSERT_EQ(S_OK, CallSlot(intf, slot, &value));
            EXPECT_EQ(f.Kind[0] == 'd' ? double(k) + 0.25 : RowDateBase + k, value);
            break;
        }
    }
}

// Fills the base fields through the base interface's setters (slots 7 and on).
inline void SetBaseThroughSlots(IUnknown* intf, TRowBase base) {
    if (base == TRowBase::Record) {
        ASSERT_EQ(S_OK, CallSlot(intf, 7, 39000.25));
        ASSERT_EQ(S_OK, CallSlot(intf, 8, 39001.75));
        ASSERT_EQ(S_OK, CallSlot(intf, 9, BSTR(TArg(u"{guid}"))));
        ASSERT_EQ(S_OK, CallSlot(intf, 10, BSTR(TArg(u"{owner}"))));
    } else if (base == TRowBase::Result) {
        ASSERT_EQ(S_OK, CallSlot(intf, 7, BSTR(TArg(u"message"))));
        ASSERT_EQ(S_OK, CallSlot(intf, 8, TPortalBoolean(1)));
    }
}

// The base fields as SetBaseThroughSlots left them, read through the base getters.
inline void ExpectBaseThroughSlots(IUnknown* intf, TRowBase base) {
    if (base == TRowBase::Record) {
        double date = 0;
        CallSlot(intf, 12, &date);  // GetLastRefreshed
        EXPECT_EQ(39001.75, date);
        BSTR owner = nullptr;
        CallSlot(intf, 14, &owner);  // GetOwnerGUID
        EXPECT_EQ(u"{owner}", WideString::Adopt(owner).View());
    } else if (base == TRowBase::Result) {
        BSTR message = nullptr;
        CallSlot(intf, 9, &message);  // GetMessage
        EXPECT_EQ(u"message", WideString::Adopt(message).View());
        TPortalBoolean success = 0;
        CallSlot(intf, 10, &success);  // GetSuccess
        EXPECT_EQ(1, success);
    }
}

// Fills the base fields and every own field of `object` through their setters' slots.
inline void FillThroughSlots(const TRecordRow& row, IUnknown* object) {
    const std::vector<TRowField> fields = FieldsOf(row);
    const int first = FirstOwnSlot(row.Base);
    SetBaseThroughSlots(object, row.Base);
    for (int k = 1; k <= int(fields.size()); ++k) SetThroughSlot(object, first + k - 1, fields[k - 1], k);
}

// `object` holds every value FillThroughSlots gives, read through the getters' slots.
inline void ExpectFilled(const TRecordRow& row, IUnknown* object) {
    const std::vector<TRowField> fields = FieldsOf(row);
    const int n = int(fields.size()), first = FirstOwnSlot(row.Base);
    for (int k = 1; k <= n; ++k) ExpectThroughSlot(object, first + n + k - 1, fields[k - 1], k);
    ExpectBaseThroughSlots(object, row.Base);
}

inline ComPtr<IPortalObject> PortalOf(IUnknown* object) {
    ComPtr<IPortalObject> portal;
    if (object) object->QueryInterface(IPortalObject::IID, portal.PutVoid());
    return portal;
}

// The element tree of a filled object: the base elements, then one per field with its text.
inline void ExpectFilledElements(const TRecordRow& row, IUnknown* object) {
    const std::vector<TRowField> fields = FieldsOf(row);
    auto tree = WriteToTree(PortalOf(object).Get());
    std::vector<std::string> expected = BaseElements(row.Base);
    for (const TRowField& f : fields) expected.push_back(f.Name);
    EXPECT_EQ(expected, ChildNames(*tree));
    for (int k = 1; k <= int(fields.size()); ++k)
        EXPECT_EQ(RowExpectedText(fields[k - 1], k), tree->GetChildText(fields[k - 1].Name)) << fields[k - 1].Name;
}

// The descriptors a new object hands its serializer, in order.
inline void CheckDescriptors(const TRecordRow& row, IUnknown* object) {
    auto serializer = MakeSerializable<TRecordingSerializer>();
    ObjectOf(PortalOf(object).Get())->WriteTo(*serializer);
    std::vector<std::string> expected = BaseDescriptors(row.Base);
    for (const TRowField& f : FieldsOf(row)) expected.push_back(f.Name + " xsi:type=\"" + TypeAttribute(f) + "\"");
    EXPECT_EQ(expected, serializer->Written);
}

// A filled object's clone is another object holding every value.
inline void CheckClone(const TRecordRow& row, IUnknown* filled) {
    ComPtr<IPortalObject> clone;
    ASSERT_EQ(S_OK, PortalOf(filled)->Clone(clone.Put()));
    EXPECT_NE(PortalOf(filled).Get(), clone.Get());
    ComPtr<IUnknown> cloned;
    ASSERT_EQ(S_OK, clone->QueryInterface(StringToGUID(row.Iid), cloned.PutVoid()));
    ExpectFilled(row, cloned.Get());
}

// Typed XML of a filled object creates an object of its class holding every value.
inline void CheckTypedXML(const TRecordRow& row, IUnknown* filled) {
    ComPtr<IPortalObject> read = ReadTypedXML(TypedXML(PortalOf(filled).Get()));
    ASSERT_TRUE(read);
    ComPtr<IUnknown> readBack;
    ASSERT_EQ(S_OK, read->QueryInterface(StringToGUID(row.Iid), readBack.PutVoid()));
    ExpectFilled(row, readBack.Get());
}

// Every check of a registered class of the record shape.
inline void CheckRecordRow(const TRecordRow& row) {
    SCOPED_TRACE(row.Name);
    ComPtr<IUnknown> fresh = CreateByName(row.Name, row.Iid);
    ASSERT_TRUE(fresh);
    CheckDescriptors(row, fresh.Get());
    ComPtr<IUnknown> filled = CreateByName(row.Name, row.Iid);
    FillThroughSlots(row, filled.Get());
    ExpectFilled(row, filled.Get());
    ExpectFilledElements(row, filled.Get());
    CheckClone(row, filled.Get());
    CheckTypedXML(row, filled.Get());
}

// A family's table of records in the catalogue's order, each row with the catalogue's own count:
// of fields (SlotsPerField 1) or of methods (SlotsPerField 2, a getter and a setter per field).
template <size_t N>
void CheckRecordRows(const TRecordRow (&rows)[N], const std::pair<const char*, int> (&ownCounts)[N],
                     int SlotsPerField) {
    for (size_t i = 0; i < N; ++i) {
        EXPECT_STREQ(ownCounts[i].first, rows[i].Name);
        EXPECT_EQ(ownCounts[i].second, SlotsPerField * int(FieldsOf(rows[i]).size())) << rows[i].Name;
        CheckRecordRow(rows[i]);
    }
}

// --- Lists ---

// The five list operations of one list, at their slots, with a record of the list's kind
// (created by its XML type name) and an object of no record kind.
struct TListSlots {
    int Count, Item, Clear, Add, Delete;
};

inline int32_t CountThroughSlot(IUnknown* holder, int slot) {
    int32_t count = -1;
    EXPECT_EQ(S_OK, CallSlot(holder, slot, &count));
    return count;
}

inline ComPtr<IUnknown> IdentityOf(IUnknown* object) {
    ComPtr<IUnknown> identity;
    if (object) object->QueryInterface(IUnknown::IID, identity.PutVoid());
    return identity;
}

inline void CheckListSlots(IUnknown* holder, const TListSlots& slots, const std::string& recordName) {
    SCOPED_TRACE(recordName);
    RunUnitStartups();
    const TSerializableClass& cls = FindSerializableClass(recordName, TSerializable::StaticClass());
    ASSERT_EQ("T" + recordName, cls.ClassName());
    ComPtr<IPortalObject> record = NewPortalObject(cls);
    ComPtr<IPortalObject> stranger = NewPortalObject(TPRT_Result::StaticClass());

    ASSERT_EQ(0, CountThroughSlot(holder, slots.Count));
    ASSERT_EQ(S_OK, CallSlot(holder, slots.Add, record.Get()));
    ASSERT_EQ(S_OK, CallSlot(holder, slots.Add, stranger.Get()));
    ASSERT_EQ(S_OK, CallSlot(holder, slots.Add, record.Get()));
    EXPECT_EQ(3, CountThroughSlot(holder, slots.Count));

    IUnknown* got = nullptr;
    ASSERT_EQ(S_OK, CallSlot(holder, slots.Item, int32_t(2), &got));
    ComPtr<IUnknown> held = ComPtr<IUnknown>::Adopt(got);
    EXPECT_EQ(IdentityOf(record.Get()).Get(), IdentityOf(held.Get()).Get());
    got = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(S_OK, CallSlot(holder, slots.Item, int32_t(1), &got));
    EXPECT_EQ(nullptr, got);
    got = reinterpret_cast<IUnknown*>(1);
    EXPECT_EQ(E_UNEXPECTED, CallSlot(holder, slots.Item, int32_t(3), &got));
    EXPECT_EQ(nullptr, got);

    ASSERT_EQ(S_OK, CallSlot(holder, slots.Delete, int32_t(0)));
    EXPECT_EQ(E_UNEXPECTED, CallSlot(holder, slots.Delete, int32_t(2)));
    EXPECT_EQ(2, CountThroughSlot(holder, slots.Count));
    ASSERT_EQ(S_OK, CallSlot(holder, slots.Clear));
    EXPECT_EQ(0, CountThroughSlot(holder, slots.Count));
}

// The descriptor of a list as a recording serializer notes it.
inline std::string ListDescriptor(const std::string& list, const std::string& record, int count) {
    return list + " xsi:type=\"" + record + "\" list of T" + record + " (" + std::to_string(count) + ")";
}

inline std::vector<std::string> WrittenDescriptors(IUnknown* object) {
    auto serializer = MakeSerializable<TRecordingSerializer>();
    ObjectOf(PortalOf(object).Get())->WriteTo(*serializer);
    return serializer->Written;
}

// A query result: slots 11 to 17 are SetExecutionDate, GetExecutionDate, GetCount, GetRecord,
// Clear, Add and Delete; it writes Message, Success, ExecutionDate and Records.
struct TQueryRow {
    const char* Name;
    const char* Iid;
    const char* Record;
};

inline void CheckQueryRow(const TQueryRow& row) {
    SCOPED_TRACE(row.Name);
    ComPtr<IUnknown> result = CreateByName(row.Name, row.Iid);
    ASSERT_TRUE(result);
    EXPECT_EQ((std::vector<std::string>{"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\"",
                                        "ExecutionDate xsi:type=\"xsd:dateTime\"",
                                        ListDescriptor("Records", row.Record, 0)}),
              WrittenDescriptors(result.Get()));
    ASSERT_EQ(S_OK, CallSlot(result.Get(), 11, 40123.5));
    double date = 0;
    ASSERT_EQ(S_OK, CallSlot(result.Get(), 12, &date));
    EXPECT_EQ(40123.5, date);
    CheckListSlots(result.Get(), {13, 14, 15, 16, 17}, row.Record);
}

// A result over one list: slots 11 to 15 are GetCount, GetRecord, Clear, Add and Delete; it
// writes Message, Success and its list under the list's own name.
struct TListResultRow {
    const char* Name;
    const char* Iid;
    const char* List;
    const char* Record;
};

inline void CheckListResultRow(const TListResultRow& row) {
    SCOPED_TRACE(row.Name);
    ComPtr<IUnknown> result = CreateByName(row.Name, row.Iid);
    ASSERT_TRUE(result);
    EXPECT_EQ((std::vector<std::string>{"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\"",
                                        ListDescriptor(row.List, row.Record, 0)}),
              WrittenDescriptors(result.Get()));
    CheckListSlots(result.Get(), {11, 12, 13, 14, 15}, row.Record);
}

// A holder of several lists in five blocks of operations, one per list in each, starting at
// slot `first`: "List Record ..." pairs in list order. Only lists are written after `leading`.
inline void CheckListBlocks(IUnknown* holder, int first, const std::string& lists,
                            const std::vector<std::string>& leading) {
    std::vector<std::pair<std::string, std::string>> pairs;
    std::istringstream in(lists);
    std::string list, record;
    while (in >> list >> record) pairs.emplace_back(list, record);
    const int n = int(pairs.size());
    std::vector<std::string> expected = leading;
    for (const auto& [l, r] : pairs) expected.push_back(ListDescriptor(l, r, 0));
    EXPECT_EQ(expected, WrittenDescriptors(holder));
    for (int i = 0; i < n; ++i)
        CheckListSlots(holder, {first + i, first + n + i, first + 2 * n + i, first + 3 * n + i, first + 4 * n + i},
                       pairs[size_t(i)].second);
}

}  // namespace velmora::test
