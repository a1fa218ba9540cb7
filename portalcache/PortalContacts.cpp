// The portal's contacts query: the contacts that match every comparison of its condition.
#include "portalcache/PortalContactsCondition.h"
#include "portalcache/PortalCaches.h"
#include "portalcache/PortalRequests.h"

namespace velmora::portalcache {

namespace {

// Each comparison is an exact, case-sensitive match on the whole text, so LastName = 'smith'
// passes over a contact stored as Smith. With no comparisons the inner loop never runs and the
// contact stays selected.
std::vector<IPRT_Object*> SelectContacts(int kind, const std::u16string& condition) {
    const TRecordKind& k = RecordKind(kind);
    std::vector<std::string> textFields;
    // One entry is pushed for each field, text or not, so that the index a comparison carries is
    // also the index into k.Fields. Dropping the others would make FieldText read the wrong field.
    for (const auto& field : k.Fields) textFields.push_back(field.Type == TFieldType::String ? field.Name : std::string());
    const std::vector<TContactComparison> comparisons = ReadContactsCondition(condition, textFields);
    std::vector<IPRT_Object*> selected;
    for (IPRT_Object* contact : AllRecords(kind)) {
        bool match = true;
        for (const TContactComparison& comparison : comparisons) {
            std::u16string value = comparison.Field < 0 ? GUIDOf(contact) : FieldText(k, comparison.Field, contact);
            if (value != comparison.Value) {
                match = false;
                break;
            }
        }
        if (match) selected.push_back(contact);
    }
    return selected;
}

}  // namespace

TFetch QueryContacts(std::u16string condition) {
    const int kind = KindIndex("PRT_Contact");
    TFetch fetch;
    fetch.Operation = "QueryContacts";
    fetch.Arguments = RequestWords(std::vector<std::u16string>{condition});
    fetch.FromSnapshot = [kind, condition] {
        // A condition that cannot be read is told once, by the store's answer.
        try {
            // The catch below turns an unreadable condition into an empty result here; FromStore
            // lets the same exception out.
            return TPayloads{QueryResult(kind, SelectContacts(kind, condition))};
        } catch (const EPortalStoreError&) {
            return TPayloads{QueryResult(kind, {})};
        }
    };
    fetch.FromStore = [kind, condition] {
        // The contacts are synced first, because SelectContacts looks only at what AllRecords
        // holds and never asks the store itself.
        TPortalLibrary::Instance().Sync({kind}, false);
        return TPayloads{QueryResult(kind, SelectContacts(kind, condition))};
    };
    fetch.Failed = [kind](const std::string& message) { return TPayloads{FailedQueryResult(kind, message)}; };
    return fetch;
}

}  // namespace velmora::portalcache
