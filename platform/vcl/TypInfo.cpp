/*
 * Finds a class's published properties by name and reads or writes them through the accessor
 * functions held in each TPropInfo. A class's own list is built on first request, by its
 * DefineProperties and then by the functions registered for it, and is cached under the address of
 * its class information. Lookups go through these lists from class to ancestor, so the pointers
 * they hand out are good only until a list is forgotten. The registration objects drop lists when
 * their library goes, as the accessors may lie in it.
 */
#include "platform/vcl/TypInfo.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/Unicode.h"

#include <map>
#include <memory>

namespace {

struct TClassProperties {
    bool Built = false;
    TPropertyList Own;
};

std::map<const TClassInfo*, TClassProperties>& Table() {
    static std::map<const TClassInfo*, TClassProperties> table;
    return table;
}

// Kept apart from the built lists: forgetting a class drops its list but not these functions,
// which run again, in the order of registration, at the next build.
std::multimap<const TClassInfo*, void (*)(TPropertyList&)>& Extra() {
    static std::multimap<const TClassInfo*, void (*)(TPropertyList&)> extra;
    return extra;
}

TPropertyList& OwnProperties(const TClassInfo& cls) {
    TClassProperties& entry = Table()[&cls];
    if (!entry.Built) {
        // Marked before the functions run, so a lookup of the same class from inside them gets the
        // unfinished list instead of starting the build again.
        entry.Built = true;
        if (cls.DefineProperties) cls.DefineProperties(entry.Own);
        auto range = Extra().equal_range(&cls);
        for (auto it = range.first; it != range.second; ++it) it->second(entry.Own);
    }
    return entry.Own;
}

const TPropInfo& Require(TPersistent& instance, std::string_view name) {
    const TPropInfo* info = GetPropInfo(instance.ClassType(), name);
    if (!info) throw EPropertyError("Property " + std::string(name) + " does not exist");
    return *info;
}

}  // namespace

// A name that differs only in case replaces the earlier entry in its place. The reference returned
// may dangle after the next Add, which can move the vector's items.
TPropInfo& TPropertyList::Add(TPropInfo info) {
    for (TPropInfo& existing : FItems)
        if (SameText(existing.Name, info.Name)) return existing = std::move(info);
    FItems.push_back(std::move(info));
    return FItems.back();
}

void RegisterClassProperties(const TClassInfo& cls, void (*define)(TPropertyList& list)) {
    Extra().emplace(&cls, define);
    // A list built earlier lacks the new properties; dropping it makes the next lookup build it
    // with them.
    Table().erase(&cls);
}

const TPropInfo* GetPropInfo(const TClassInfo& cls, std::string_view name) {
    for (const TClassInfo* c = &cls; c; c = c->Parent)
        for (const TPropInfo& p : OwnProperties(*c).Items())
            if (SameText(p.Name, name)) return &p;
    return nullptr;
}

std::vector<const TPropInfo*> GetPropList(const TClassInfo& cls) {
    std::vector<const TClassInfo*> chain;
    for (const TClassInfo* c = &cls; c; c = c->Parent) chain.insert(chain.begin(), c);
    std::vector<const TPropInfo*> list;
    for (const TClassInfo* c : chain)
        for (const TPropInfo& p : OwnProperties(*c).Items()) {
            bool overridden = false;
            for (const TPropInfo*& seen : list)
                if (SameText(seen->Name, p.Name)) {
                    // A redeclared property keeps the ancestor's place but takes the descendant's
                    // entry: an ancestor with A, B and a class with b, C give A, b, C.
                    seen = &p;
                    overridden = true;
                }
            if (!overridden) list.push_back(&p);
        }
    return list;
}

bool IsPublishedProp(const TPersistent& instance, std::string_view name) {
    return GetPropInfo(instance.ClassType(), name) != nullptr;
}

int GetEnumValue(const TPropInfo& info, std::string_view name) {
    for (size_t i = 0; i < info.Names.size(); ++i)
        if (SameText(info.Names[i], name)) return int(i);
    return -1;
}

std::string GetStrProp(TPersistent& instance, std::string_view name) {
    const TPropInfo& info = Require(instance, name);
    // The accessors present decide here, not Kind; wide text is converted to UTF-8 on the way out.
    if (info.GetStr) return info.GetStr(instance);
    if (info.GetWide) return velmora::rtl::Utf16ToUtf8(info.GetWide(instance));
    throw EPropertyError("Property " + std::string(name) + " is not a string");
}

void SetStrProp(TPersistent& instance, std::string_view name, const std::string& value) {
    const TPropInfo& info = Require(instance, name);
    if (info.SetStr) info.SetStr(instance, value);
    else if (info.SetWide) info.SetWide(instance, velmora::rtl::Utf8ToUtf16(value));
    else throw EPropertyError("Property " + std::string(name) + " is not a string");
}

int64_t GetOrdProp(TPersistent& instance, std::string_view name) {
    const TPropInfo& info = Require(instance, name);
    if (!info.GetOrd) throw EPropertyError("Property " + std::string(name) + " is not ordinal");
    return info.GetOrd(instance);
}

void SetOrdProp(TPersistent& instance, std::string_view name, int64_t value) {
    const TPropInfo& info = Require(instance, name);
    if (!info.SetOrd) throw EPropertyError("Property " + std::string(name) + " is not ordinal");
    info.SetOrd(instance, value);
}

// Unlike the string and ordinal functions, this answers nil for an unknown name or a property of
// another kind, and does not throw.
TPersistent* GetObjectProp(TPersistent& instance, std::string_view name) {
    const TPropInfo* info = GetPropInfo(instance.ClassType(), name);
    return info && info->GetObject ? info->GetObject(instance) : nullptr;
}

void ForgetClassProperties(const TClassInfo& cls) { Table().erase(&cls); }

void ForgetAllClassProperties() { Table().clear(); }

TForgetPropertiesOnUnload::~TForgetPropertiesOnUnload() { ForgetAllClassProperties(); }

TClassRegistration::TClassRegistration(std::initializer_list<const TClassInfo*> registered,
                                       std::initializer_list<const TClassInfo*> withProperties)
    : FRegistered(registered), FWithProperties(withProperties) {
    // The tables exist before this object does, so they are still there when it goes at exit.
    for (const TClassInfo* c : FWithProperties) ForgetClassProperties(*c);
    for (const TClassInfo* c : FRegistered) ForgetClassProperties(*c);
    RegisterClasses(registered);
}

TClassRegistration::~TClassRegistration() {
    for (const TClassInfo* c : FRegistered) {
        // Taken from the form reader first, then its list is dropped.
        UnRegisterClass(*c);
        ForgetClassProperties(*c);
    }
    for (const TClassInfo* c : FWithProperties) ForgetClassProperties(*c);
}
