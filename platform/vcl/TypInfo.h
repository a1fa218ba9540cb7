#pragma once
// Published properties by class: what text form files may set and what code may look up by
// name (a "Hint" or "Font" property, the properties of a given kind). Each class lists its own
// properties in the DefineProperties function of its class information; classes that were
// defined elsewhere get theirs with RegisterClassProperties. A class has its ancestors'
// properties as well.
#include "platform/rtl/Exceptions.h"
#include "platform/vcl/Classes.h"

#include <any>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

class TStrings;

VELMORA_EXCEPTION_CLASS(EPropertyError, Exception)

enum class TTypeKind {
    Integer,      // whole numbers, possibly written as identifiers (colours, cursors, charsets)
    Float,
    Enumeration,  // written as identifiers
    Set,          // [a, b]
    Boolean,
    String,       // 8-bit (UTF-8) text
    WideString,   // UTF-16 text, read through the reader's wide-string step
    Class,        // a sub-object the instance owns (Font, Constraints, a collection)
    Reference,    // a component named by the value, found when the whole file is read
    Strings,      // a string list ("Items.Strings = (...)")
    Method        // an event, bound to a method the root component publishes
};

struct TPropInfo {
    std::string Name;
    TTypeKind Kind = TTypeKind::Integer;
    // Names of the values of enumerations and of the elements of sets, by value.
    std::vector<std::string> Names;
    const TClassInfo* ObjectClass = nullptr;  // Class and Reference kinds

    std::function<int64_t(TPersistent&)> GetOrd;
    std::function<void(TPersistent&, int64_t)> SetOrd;
    std::function<double(TPersistent&)> GetFloat;
    std::function<void(TPersistent&, double)> SetFloat;
    std::function<std::string(TPersistent&)> GetStr;
    std::function<void(TPersistent&, const std::string&)> SetStr;
    std::function<std::u16string(TPersistent&)> GetWide;
    std::function<void(TPersistent&, const std::u16string&)> SetWide;
    std::function<TPersistent*(TPersistent&)> GetObject;
    std::function<void(TPersistent&, TComponent*)> SetReference;
    std::function<TStrings*(TPersistent&)> GetStrings;
    // False when the method is not of the event's type.
    std::function<bool(TPersistent&, const std::any&)> SetMethod;
    // Identifiers for integer values (clBtnFace, crHandPoint, DEFAULT_CHARSET).
    std::function<bool(std::string_view, int64_t&)> IdentToInt;
    std::function<std::string(int64_t)> IntToIdent;
};

// Makes an integer property a colour: form files write it by its name (clBtnFace, clRed) when it
// has one, and read names and numbers.
TPropInfo& ColorProp(TPropInfo& p);

// The properties of one class, with helpers that take the class's getters and setters.
class TPropertyList {
public:
    std::vector<TPropInfo>& Items() { return FItems; }
    TPropInfo& Add(TPropInfo info);

    template <class T, class G, class S>
    TPropInfo& Int(const char* name, G get, S set) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::Integer;
        p.GetOrd = [get](TPersistent& o) { return int64_t(std::invoke(get, static_cast<T&>(o))); };
        p.SetOrd = [set](TPersistent& o, int64_t v) { std::invoke(set, static_cast<T&>(o), decltype(std::invoke(get, std::declval<T&>()))(v)); };
        return Add(std::move(p));
    }
    template <class T, class G, class S>
    TPropInfo& Bool(const char* name, G get, S set) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::Boolean;
        p.GetOrd = [get](TPersistent& o) { return int64_t(std::invoke(get, static_cast<T&>(o)) ? 1 : 0); };
        p.SetOrd = [set](TPersistent& o, int64_t v) { std::invoke(set, static_cast<T&>(o), v != 0); };
        return Add(std::move(p));
    }
    template <class T, class G, class S>
    TPropInfo& Float(const char* name, G get, S set) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::Float;
        p.GetFloat = [get](TPersistent& o) { return double(std::invoke(get, static_cast<T&>(o))); };
        p.SetFloat = [set](TPersistent& o, double v) { std::invoke(set, static_cast<T&>(o), v); };
        return Add(std::move(p));
    }
    template <class T, class G, class S>
    TPropInfo& Str(const char* name, G get, S set) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::String;
        p.GetStr = [get](TPersistent& o) { return std::string(std::invoke(get, static_cast<T&>(o))); };
        p.SetStr = [set](TPersistent& o, const std::string& v) { std::invoke(set, static_cast<T&>(o), v); };
        return Add(std::move(p));
    }
    template <class T, class G, class S>
    TPropInfo& Wide(const char* name, G get, S set) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::WideString;
        p.GetWide = [get](TPersistent& o) { return std::u16string(std::invoke(get, static_cast<T&>(o))); };
        p.SetWide = [set](TPersistent& o, const std::u16string& v) { std::invoke(set, static_cast<T&>(o), v); };
        return Add(std::move(p));
    }
    // An enumeration: names in the order of the values.
    template <class T, class E, class G, class S>
    TPropInfo& Enum(const char* name, std::vector<std::string> names, G get, S set) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::Enumeration;
        p.Names = std::move(names);
        p.GetOrd = [get](TPersistent& o) { return int64_t(std::invoke(get, static_cast<T&>(o))); };
        p.SetOrd = [set](TPersistent& o, int64_t v) { std::invoke(set, static_cast<T&>(o), E(v)); };
        return Add(std::move(p));
    }
    // A set of an enumeration's values; G answers and S takes a TSet<E>.
    template <class T, class E, class G, class S>
    TPropInfo& SetOf(const char* name, std::vector<std::string> names, G get, S set) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::Set;
        p.Names = std::move(names);
        p.GetOrd = [get](TPersistent& o) { return int64_t(std::invoke(get, static_cast<T&>(o)).Bits()); };
        p.SetOrd = [set](TPersistent& o, int64_t v) { std::invoke(set, static_cast<T&>(o), TSet<E>::FromBits(uint64_t(v))); };
        return Add(std::move(p));
    }
    // A sub-object the instance owns, whose own properties follow in dotted names.
    template <class T, class G>
    TPropInfo& Object(const char* name, const TClassInfo& cls, G get) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::Class;
        p.ObjectClass = &cls;
        p.GetObject = [get](TPersistent& o) -> TPersistent* { return std::invoke(get, static_cast<T&>(o)); };
        return Add(std::move(p));
    }
    // A component of the form named by the value.
    template <class T, class C, class S>
    TPropInfo& Reference(const char* name, const TClassInfo& cls, S set) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::Reference;
        p.ObjectClass = &cls;
        p.SetReference = [set](TPersistent& o, TComponent* c) { std::invoke(set, static_cast<T&>(o), dynamic_cast<C*>(c)); };
        return Add(std::move(p));
    }
    template <class T, class G>
    TPropInfo& StringList(const char* name, G get) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::Strings;
        p.GetStrings = [get](TPersistent& o) -> TStrings* { return std::invoke(get, static_cast<T&>(o)); };
        return Add(std::move(p));
    }
    // An event held in a member of type E (a std::function).
    template <class T, class E>
    TPropInfo& Event(const char* name, E T::*member) {
        TPropInfo p;
        p.Name = name;
        p.Kind = TTypeKind::Method;
        p.SetMethod = [member](TPersistent& o, const std::any& method) {
            if (const E* handler = std::any_cast<E>(&method)) {
                static_cast<T&>(o).*member = *handler;
                return true;
            }
            return false;
        };
        return Add(std::move(p));
    }

private:
    std::vector<TPropInfo> FItems;
};

// Adds properties to a class defined elsewhere (its own DefineProperties is nil or kept).
void RegisterClassProperties(const TClassInfo& cls, void (*define)(TPropertyList& list));
// The property of that name (ASCII case folded) of the class or an ancestor; nil when none.
const TPropInfo* GetPropInfo(const TClassInfo& cls, std::string_view name);
// Every property of the class, ancestors' first.
std::vector<const TPropInfo*> GetPropList(const TClassInfo& cls);
bool IsPublishedProp(const TPersistent& instance, std::string_view name);
// The names of enumerations and sets: "alClient" for value 5 of TAlign's names.
int GetEnumValue(const TPropInfo& info, std::string_view name);

// Reading and writing by name, as code of the system does ("Hint", "ShowHint", "Font").
std::string GetStrProp(TPersistent& instance, std::string_view name);
void SetStrProp(TPersistent& instance, std::string_view name, const std::string& value);
int64_t GetOrdProp(TPersistent& instance, std::string_view name);
void SetOrdProp(TPersistent& instance, std::string_view name, int64_t value);
TPersistent* GetObjectProp(TPersistent& instance, std::string_view name);

// Forgets the properties built for a class; they are built again when next asked for.
void ForgetClassProperties(const TClassInfo& cls);
// Every table built so far; they are built again when next asked for.
void ForgetAllClassProperties();

// For a library that may be unloaded and whose classes' tables are built as its form files are
// read (a class deriving from one of its own, a nested persistent of its own...): when the
// library goes, every table is forgotten, since any may hold the library's functions.
class TForgetPropertiesOnUnload {
public:
    TForgetPropertiesOnUnload() = default;
    ~TForgetPropertiesOnUnload();
    TForgetPropertiesOnUnload(const TForgetPropertiesOnUnload&) = delete;
    TForgetPropertiesOnUnload& operator=(const TForgetPropertiesOnUnload&) = delete;
};

// For the classes of a library that may be unloaded (the module): registers them with the form
// reader and, when the library goes, takes them out again and forgets the properties built for
// them and for `withProperties` (their functions live in the library and would outlive it).
class TClassRegistration {
public:
    TClassRegistration(std::initializer_list<const TClassInfo*> registered,
                       std::initializer_list<const TClassInfo*> withProperties = {});
    ~TClassRegistration();
    TClassRegistration(const TClassRegistration&) = delete;
    TClassRegistration& operator=(const TClassRegistration&) = delete;

private:
    std::vector<const TClassInfo*> FRegistered;
    std::vector<const TClassInfo*> FWithProperties;
};
