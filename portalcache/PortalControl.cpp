// The library's control of its store and the hooks tests steer it with.
#include "platform/com/SafeCall.h"
#include "platform/rtl/EscapedText.h"
#include "platform/rtl/SysUtils.h"
#include "portalcache/PortalCacheControl.h"
#include "portalcache/PortalCaches.h"
#include "portalcache/PortalControl.h"
#include "portalcache/PortalLibrary.h"
#include "portalcache/PortalLoad.h"
#include "rtl/KorvexPortalService.h"
#include "rtl/SystemXML.h"

#include <algorithm>
#include <variant>

namespace velmora::portalcache {

namespace {

using rtl::EscapedLineText;

TPortalLibrary& Library() { return TPortalLibrary::Instance(); }

// Turns the negative index of an unknown kind into an exception, so callers can use the result as
// an index without checking it.
int KindNamed(BSTR name) {
    const std::string text = WideString::FromBSTR(name).ToUtf8();
    const int kind = KindIndex(text);
    if (kind < 0) throw EPortalStoreError("The portal store keeps no records of the kind \"" + text + "\".");
    return kind;
}

// The control class has a method of the same name that hides this function, so its methods must
// call it as portalcache::OpenStore.
TPortalStore& OpenStore() {
    TPortalStore* store = Library().Store();
    if (!store) throw EPortalStoreError("No portal store is open: " + Library().LastError());
    return *store;
}

// Checks the caller's record against the kind it was named with, so that a record of one kind is
// never turned into a row of another.
ComPtr<IPRT_Object> RecordOfKind(int kind, IUnknown* record) {
    ComPtr<IPRT_Object> object = RecordKind(kind).Cast(record);
    if (!object) throw EPortalStoreError("The record is not a " + RecordKind(kind).Name + " record.");
    return object;
}

// Whether the text holds a character XML cannot hold at all (a control but tab, line feed and
// carriage return), which the writer would leave out.
bool HoldsNonXMLControl(const std::string& text) {
    // The cast matters where char is signed: the bytes of a UTF-8 character beyond ASCII would be
    // negative there and count as controls.
    return std::any_of(text.begin(), text.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r';
    });
}

// A field holding such characters is written as a listing shows it, every control and backslash
// escaped, so that the dump shows what is there; the names of those fields, for a comment.
std::string EscapeNonXMLFields(int kind, TStoreRow& row) {
    // Changes the row in place and relies on its values standing in the order of the kind's
    // fields. Values that are not text are passed over. An empty answer means nothing was escaped,
    // and DumpRows then adds no comment.
    std::string names;
    const TRecordKind& k = RecordKind(kind);
    for (size_t i = 0; i < row.Values.size(); ++i) {
        auto* text = std::get_if<std::string>(&row.Values[i]);
        if (!text || !HoldsNonXMLControl(*text)) continue;
        *text = EscapedLineText(*text);
        names += (names.empty() ? "" : ", ") + k.Fields.at(i).Name;
    }
    return names;
}

std::string DumpRows(int kind, const std::vector<TStoreRow>& rows) {
    RegisterPortalClassesOnce();
    TSerializablePtr<TXMLDocument> document = MakeSerializable<TXMLDocument>("PortalStore");
    // Handed out as a wide string, so the text is written in an encoding that holds every character.
    document->SetEncoding("UTF-8");
    // Each row is copied on purpose, since escaping changes it and the caller's rows are const.
    for (TStoreRow row : rows) {
        // Escaping has to come before RecordOf, because the record written to the document is
        // built from the row's values at that moment.
        const std::string escaped = EscapeNonXMLFields(kind, row);
        ComPtr<IPRT_Object> record = RecordOf(kind, row);
        TPortalSerializable* object = nullptr;
        OleCheck(record->GetObject(&object));
        TXMLElement* element = document->AddChild(TXMLElement::TypedDescriptor(RecordKind(kind).Name, object));
        element->SetTyped(true);
        object->WriteTo(*element);
        if (!escaped.empty())
            element->AddComment(" " + escaped + ": characters XML cannot hold, written escaped as a listing shows them "
                                "(\\\\ \\0 \\t \\n \\r \\xHH) ");
    }
    return document->GetXMLText();
}

// Replaces any LastModifiedDate the row came with by the current UTC time, so it has to run before
// the row is written.
void Stamp(int kind, TStoreRow& row) {
    row.Values.at(size_t(RecordKind(kind).FieldIndex("LastModifiedDate"))) = TPortalLibrary::NowUTC();
}

class TPortalCacheControl : public TLibraryObject<IPortalCacheControl> {
public:

    // PortalStoreReadOnly wins over PortalStoreCreate when both are set, and with neither the
    // store must already exist. The creation mode picked from the path therefore counts only when
    // PortalStoreCreate is given without PortalStoreReadOnly.
    HRESULT OpenStore(BSTR Path, int32_t Flags) override {
        return SafeCallBoundary([&] {
            // A path given gets its folders; the default one named by VELMORA_PORTAL_STORE does not.
            std::string path = WideString::FromBSTR(Path).ToUtf8();
            TStoreOpen creation = TStoreOpen::CreateIfMissing;
            if (path.empty()) {
                path = TPortalLibrary::DefaultStorePath();
                creation = TPortalLibrary::DefaultStoreCreation();
            }
            const TStoreOpen mode = (Flags & PortalStoreReadOnly) != 0 ? TStoreOpen::ReadOnly
                                    : (Flags & PortalStoreCreate) != 0 ? creation
                                                                        : TStoreOpen::Existing;
            Library().OpenStore(path, mode, (Flags & PortalStoreSeed) != 0);
            // Whether this call made the store is known only after opening it. With PortalStoreNew
            // a store found already there is closed again before the exception, so the library
            // does not go on working with it.
            if ((Flags & PortalStoreNew) != 0 && !Library().Store()->Created()) {
                Library().CloseStore();
                throw EPortalStoreError("The portal store \"" + path +
                                        "\" was made by another program while this one was made; it is left as it is.");
            }
        });
    }
    HRESULT CloseStore() override {
        return SafeCallBoundary([&] { Library().CloseStore(); });
    }
    HRESULT GetStorePath(BSTR* Path) override {
        return SafeCallBoundary(
            [&] {
                // With no store open the path is an empty text rather than an error, so this can
                // be used to ask whether a store is open.
                TPortalStore* store = Library().Store();
                *Path = WideString(store ? store->Path() : std::string()).Detach();
            },
            Path);
    }
    HRESULT GetLastError(BSTR* Message) override {
        return SafeCallBoundary([&] { *Message = WideString(Library().LastError()).Detach(); }, Message);
    }
    HRESULT SeedStore(int32_t* Added) override {
        return SafeCallBoundary([&] { *Added = Library().Seed(); }, Added);
    }
    HRESULT Shutdown() override {
        // Stops the queue only; the store is closed separately, by CloseStore.
        return SafeCallBoundary([&] { Library().Queue().Shutdown(); });
    }
    HRESULT GetKindCount(int32_t* Count) override {
        return SafeCallBoundary([&] { *Count = int32_t(RecordKinds().size()); }, Count);
    }
    HRESULT GetKindName(int32_t Index, BSTR* Name) override {
        // Valid indexes run from 0 to one less than GetKindCount gives. A negative one becomes a
        // huge size_t, so at() throws for it just as for one past the end.
        return SafeCallBoundary([&] { *Name = WideString(RecordKinds().at(size_t(Index)).Name).Detach(); }, Name);
    }
    HRESULT GetStoredCount(BSTR Kind, int32_t* Count) override {
        return SafeCallBoundary([&] { *Count = int32_t(portalcache::OpenStore().Count(KindNamed(Kind))); }, Count);
    }
    HRESULT DumpKind(BSTR Kind, BSTR GUID, BSTR* Xml) override {
        return SafeCallBoundary(
            [&] {
                const int kind = KindNamed(Kind);
                TPortalStore& store = portalcache::OpenStore();
                std::vector<TStoreRow> rows;
                const std::string guid = WideString::FromBSTR(GUID).ToUtf8();
                // An empty GUID asks for every record of the kind, and a kind without records
                // gives a document with no record elements. A GUID that is given but not found is
                // an error instead.
                if (guid.empty()) {
                    rows = store.ReadAll(kind);
                } else {
                    TStoreRow row;
                    if (!store.Read(kind, guid, row))
                        throw EPortalStoreError("The portal store holds no " + RecordKind(kind).Name + " \"" + guid +
                                                "\".");
                    rows.push_back(std::move(row));
                }
                *Xml = WideString(DumpRows(kind, rows)).Detach();
            },
            Xml);
    }

    // Gives one line for each record: the GUID, a tab, then the text of the kind's second key.
    // Both are escaped, so a tab or line feed inside a name cannot be taken for a separator. The
    // tab is written even when the kind has no second key or its value is not text, so a reader
    // can always split a line at it.
    HRESULT ListKind(BSTR Kind, BSTR* Lines) override {
        return SafeCallBoundary(
            [&] {
                const int kind = KindNamed(Kind);
                const TRecordKind& k = RecordKind(kind);
                std::string lines;
                for (const TStoreRow& row : portalcache::OpenStore().ReadAll(kind)) {
                    lines += EscapedLineText(row.GUID) + "\t";
                    if (k.SecondKey >= 0)
                        if (auto* name = std::get_if<std::string>(&row.Values.at(size_t(k.SecondKey))))
                            lines += EscapedLineText(*name);
                    lines += "\n";
                }
                *Lines = WideString(lines).Detach();
            },
            Lines);
    }
    HRESULT GetDefaultStorePath(BSTR* Path) override {
        return SafeCallBoundary([&] { *Path = WideString(TPortalLibrary::DefaultStorePath()).Detach(); }, Path);
    }
    // Sets the five storage fields together: an empty argument overwrites the stored value with an
    // empty text rather than leaving it alone. The other fields keep what was read from the store,
    // apart from the modification date, and the workspace's GUID is handed back.
    HRESULT SetWorkspaceStorage(BSTR Workspace, BSTR AccountName, BSTR BucketName, BSTR KeyPrefix, BSTR PublicKey,
                                BSTR PrivateKey, BSTR* GUID) override {
        return SafeCallBoundary(
            [&] {
                const int kind = KindIndex("ULB_Workspace");
                const TRecordKind& k = RecordKind(kind);
                const std::string name = WideString::FromBSTR(Workspace).ToUtf8();
                TPortalStore& store = portalcache::OpenStore();
                TStoreRow row;
                // Workspace is tried as a GUID first and only then as a name, compared by SameText
                // with the second key. Of several workspaces with a matching name, the first one
                // ReadAll gives is taken.
                if (!store.Read(kind, name, row)) {
                    bool found = false;
                    for (TStoreRow& candidate : store.ReadAll(kind)) {
                        const auto* text = std::get_if<std::string>(&candidate.Values.at(size_t(k.SecondKey)));
                        if (text && SameText(*text, name)) {
                            row = std::move(candidate);
                            found = true;
                            break;
                        }
                    }
                    if (!found) throw EPortalStoreError("The portal store holds no workspace \"" + name + "\".");
                }
                const std::pair<const char*, BSTR> fields[] = {{"AmazonS3AccountName", AccountName},
                                                               {"AmazonS3BucketName", BucketName},
                                                               {"AmazonS3KeyPrefix", KeyPrefix},
                                                               {"AmazonS3PublicKey", PublicKey},
                                                               {"AmazonS3PrivateKey", PrivateKey}};
                for (const auto& [field, value] : fields)
                    row.Values.at(size_t(k.FieldIndex(field))) = WideString::FromBSTR(value).ToUtf8();
                Stamp(kind, row);
                store.Write([&](TPortalStore::TWriter& writer) {
                    // The row was read before this write began, so the workspace may be gone by
                    // now; Update then answers false and the call fails with the entity-deleted
                    // message.
                    if (!writer.Update(kind, row)) throw EPortalStoreError(std::string(EntityDeletedMessage));
                });
                *GUID = WideString(row.GUID).Detach();
            },
            GUID);
    }
    HRESULT LoadRecords(BSTR Xml, int32_t* Added) override {
        return SafeCallBoundary([&] { *Added = portalcache::LoadRecords(WideString::FromBSTR(Xml).ToUtf8()); }, Added);
    }
    HRESULT LoadRecordsText(const char* Xml, int64_t Length, int32_t* Added, BSTR* Notes) override {
        return SafeCallBoundary(
            [&] {
                // Xml is taken by its length and needs no terminating zero. A null pointer passes
                // only with a length of 0, which hands the loader an empty text; a negative length
                // is refused before it is cast to size_t, where it would become huge.
                if (Length < 0 || (Length > 0 && !Xml)) throw EPortalStoreError("No text to load.");
                std::vector<std::string> notes;
                *Added = portalcache::LoadRecords(std::string_view(Xml, size_t(Length)), &notes);
                // The notes go out as one text with a line feed after each, so no notes give an
                // empty text.
                std::string lines;
                for (const std::string& note : notes) lines += note + "\n";
                *Notes = WideString(lines).Detach();
            },
            Added, Notes);
    }
    // Checks the path without opening anything. An empty path stands for the default one, as in
    // OpenStore, so both methods speak of the same file.
    HRESULT CheckNewStorePath(BSTR Path) override {
        return SafeCallBoundary([&] {
            const std::string path = WideString::FromBSTR(Path).ToUtf8();
            TPortalStore::CheckNewPath(path.empty() ? TPortalLibrary::DefaultStorePath() : path);
        });
    }
};

// Steers the library's hooks and queue, and writes to the store through ExternalStore to stand in
// for another program's changes. Apart from the XML element counter it keeps no state of its own:
// what is set here lives in the library.
class TPortalCacheTestHooks : public TLibraryObject<IPortalCacheTestHooks> {
public:
    // The counter installed by TakeXMLElementPeak is a member of this object, so the earlier one
    // must be put back before the member goes; otherwise the XML code would be left with a pointer
    // to a destroyed counter.
    ~TPortalCacheTestHooks() {
        if (FCounting) SetXMLNodeCounter(FOuterCounter);
    }

    // Any negative RecordIndex is stored as -1, so -5 and -1 set the same failure.
    HRESULT SetFailure(BSTR Operation, int32_t RecordIndex, BSTR Message, int32_t Times) override {
        return SafeCallBoundary([&] {
            Library().Hooks().SetFailure(WideString::FromBSTR(Operation).ToUtf8(),
                                         TInjectedFailure{RecordIndex < 0 ? -1 : RecordIndex,
                                                          WideString::FromBSTR(Message).ToUtf8(), Times});
        });
    }
    HRESULT ClearFailures() override {
        return SafeCallBoundary([&] {
            // Strict belongs to the same hooks object that Clear empties, so it is saved and put
            // back; clearing failures must not switch off a mode set through SetStrict.
            const bool strict = Library().Hooks().Strict;
            Library().Hooks().Clear();
            Library().Hooks().Strict = strict;
        });
    }
    HRESULT SetLatency(uint32_t Milliseconds) override {
        return SafeCallBoundary([&] { Library().Queue().SetLatency(Milliseconds); });
    }
    HRESULT SetDeliveryMode(int32_t Mode) override {
        return SafeCallBoundary([&] {
            // The number is checked before the cast, since casting to the enumeration would not
            // itself refuse a value outside the modes.
            if (Mode < PortalDeliveryNormal || Mode > PortalDeliveryCacheResultsOnly)
                throw EPortalStoreError("There is no delivery mode " + std::to_string(Mode) + ".");
            Library().Queue().SetMode(TDeliveryMode(Mode));
        });
    }
    HRESULT GetInFlight(BSTR Operation, int32_t* Count) override {
        return SafeCallBoundary(
            [&] { *Count = Library().Queue().InFlight(WideString::FromBSTR(Operation).ToUtf8()); }, Count);
    }
    HRESULT SetStrict(TPortalBoolean Strict) override {
        return SafeCallBoundary([&] { Library().Hooks().Strict = Strict != 0; });
    }
    // The row goes in through ExternalStore rather than the library's own Store, with a fresh
    // modification date like any other change. The GUID is handed out only once the write has gone
    // through.
    HRESULT ExternalAdd(BSTR Kind, IUnknown* Record, BSTR* GUID) override {
        return SafeCallBoundary(
            [&] {
                const int kind = KindNamed(Kind);
                TStoreRow row = RowOf(kind, RecordOfKind(kind, Record).Get());
                Stamp(kind, row);
                Library().ExternalStore().Write([&](TPortalStore::TWriter& writer) { writer.Insert(kind, row); });
                *GUID = WideString(row.GUID).Detach();
            },
            GUID);
    }
    // Writes the whole row made from the record, not only the fields that differ, so the caller
    // should pass a complete record. A record no longer in the store raises the entity-deleted
    // message.
    HRESULT ExternalUpdate(BSTR Kind, IUnknown* Record) override {
        return SafeCallBoundary([&] {
            const int kind = KindNamed(Kind);
            TStoreRow row = RowOf(kind, RecordOfKind(kind, Record).Get());
            Stamp(kind, row);
            Library().ExternalStore().Write([&](TPortalStore::TWriter& writer) {
                if (!writer.Update(kind, row)) throw EPortalStoreError(std::string(EntityDeletedMessage));
            });
        });
    }
    HRESULT ExternalDelete(BSTR Kind, BSTR GUID) override {
        return SafeCallBoundary([&] {
            const int kind = KindNamed(Kind);
            const std::string guid = WideString::FromBSTR(GUID).ToUtf8();
            // Deleting a GUID the store does not hold is an error, so a test learns at once that
            // it named the wrong record.
            Library().ExternalStore().Write([&](TPortalStore::TWriter& writer) {
                if (!writer.Delete(kind, guid)) throw EPortalStoreError(std::string(EntityDeletedMessage));
            });
        });
    }
    HRESULT GetCallbackErrors(int32_t* Count, BSTR* LastMessage) override {
        return SafeCallBoundary(
            [&] {
                *Count = Library().Queue().CallbackErrors();
                *LastMessage = WideString(Library().Queue().LastCallbackError()).Detach();
            },
            Count, LastMessage);
    }
    HRESULT SetShortAnswer(BSTR Operation, int32_t Records) override {
        return SafeCallBoundary(
            [&] { Library().Hooks().SetShortAnswer(WideString::FromBSTR(Operation).ToUtf8(), Records); });
    }
    HRESULT SetRequestObserver(IPortalRequestObserver* Observer) override {
        return SafeCallBoundary([&] { Library().SetRequestObserver(Observer); });
    }
    HRESULT SetHold(BSTR Operation, TPortalBoolean Hold) override {
        return SafeCallBoundary([&] {
            const std::string operation = WideString::FromBSTR(Operation).ToUtf8();
            // Only setting a hold needs a name; letting go with an empty one is passed on to the
            // queue.
            if (Hold && operation.empty()) throw EPortalStoreError("A hold names the operation it holds.");
            if (Hold)
                Library().Queue().Hold(operation);
            else
                Library().Queue().LetGo(operation);
        });
    }
    // Gives the highest number of elements held since the last call and starts the next span from
    // those held now. With a peak of 100 and 40 still held it answers 100, and the next answer
    // cannot be below 40. The counter is installed by the first call, so that call only begins the
    // counting and a test should make it before the work it measures.
    HRESULT TakeXMLElementPeak(int64_t* Peak) override {
        return SafeCallBoundary(
            [&] {
                if (!FCounting) {
                    FOuterCounter = SetXMLNodeCounter(&FElements);
                    FCounting = true;
                }
                *Peak = FElements.Peak.exchange(FElements.Held.load());
            },
            Peak);
    }

private:
    // The XML code holds a pointer to this counter while FCounting is true, so it must stay in
    // place for that time.
    TXMLNodeCounter FElements;
    // The counter that was installed before ours, possibly null; it means something only while
    // FCounting is true.
    TXMLNodeCounter* FOuterCounter = nullptr;
    bool FCounting = false;

};

}  // namespace

// Built on the first call and shared by all later ones. Callers get a plain pointer that they need
// not release, as counting does nothing.
IPortalCacheControl* PortalCacheControl() {
    static TPortalCacheControl control;
    return &control;
}

// Being a static, the object is destroyed when the library ends, and its destructor then puts the
// earlier XML counter back.
IPortalCacheTestHooks* PortalCacheTestHooks() {
    static TPortalCacheTestHooks hooks;
    return &hooks;
}

}  // namespace velmora::portalcache
