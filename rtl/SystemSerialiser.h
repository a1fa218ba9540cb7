#pragma once
// The serializable-object framework: objects write and read their fields through a
// serializer, one typed operation per field, each field named by a descriptor
// (`GUID xsi:type="xsd:string"`). The serializer alone decides how a value becomes text.
// The registry of classes by XML type name lives here too.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace velmora {

class TSerializable;
class TSerializableList;
class TSerializer;

// A class reference: the run-time name of a serializable class, its parent and the way to
// make an instance. Every serializable class has exactly one, from SerializableClass<>.
class TSerializableClass {
public:
    using TFactory = TSerializable* (*)();

    TSerializableClass(std::string_view name, const TSerializableClass* parent, TFactory factory)
        : FName(name), FParent(parent), FFactory(factory) {}
    TSerializableClass(const TSerializableClass&) = delete;
    TSerializableClass& operator=(const TSerializableClass&) = delete;

    const std::string& ClassName() const { return FName; }
    const TSerializableClass* ClassParent() const { return FParent; }
    // True for this class itself and for every class derived from `ancestor`.
    bool InheritsFrom(const TSerializableClass& ancestor) const;
    // A new instance without Initialize; null for abstract classes. Use CreateSerializable.
    TSerializable* NewInstance() const { return FFactory ? FFactory() : nullptr; }

private:
    std::string FName;
    const TSerializableClass* FParent;
    TFactory FFactory;
};

// The one class reference of T (named `name`, derived from TParent's). Call it from T's
// StaticClass(); a class that is not default-constructible or is abstract gets no factory.
template <class T, class TParent>
const TSerializableClass& SerializableClass(std::string_view name) {
    static_assert(std::is_base_of_v<TParent, T>);
    static const TSerializableClass cls(name, &TParent::StaticClass(), []() -> TSerializable* {
        if constexpr (!std::is_abstract_v<T> && requires { new T(); })
            return new T();
        else
            return nullptr;
    });
    return cls;
}

// Counted for the objects held through interfaces (portal objects: destroyed when the last
// reference goes), or owned by one owner and freed with Destroy. Never deleted directly, so
// Finalize always runs; never built on the stack, so Initialize always ran.
class TSerializable {
public:
    TSerializable(const TSerializable&) = delete;
    TSerializable& operator=(const TSerializable&) = delete;

    static const TSerializableClass& StaticClass();
    virtual const TSerializableClass& ClassType() const { return StaticClass(); }
    const std::string& ClassName() const { return ClassType().ClassName(); }
    bool InheritsFrom(const TSerializableClass& cls) const { return ClassType().InheritsFrom(cls); }

    virtual void Initialize() {}
    virtual void Finalize() {}
    virtual void WriteTo(TSerializer& serializer) {}
    virtual void ReadFrom(TSerializer& serializer) {}

    // Finalize, then free. Overrides free what the object holds and end with the base's.
    virtual void Destroy();

    // Reference counting for interface holders; the object starts at 0 and is destroyed when
    // a count that was taken drops back to 0.
    uint32_t ObjAddRef() { return ++FRefCount; }
    uint32_t ObjRelease();
    uint32_t RefCount() const { return FRefCount; }

protected:
    TSerializable() = default;
    virtual ~TSerializable() = default;

private:
    std::atomic<uint32_t> FRefCount{0};
};

// Frees an object through Destroy; the deleter of TSerializablePtr.
struct TSerializableDeleter {
    void operator()(TSerializable* object) const {
        if (object) object->Destroy();
    }
};
template <class T>
using TSerializablePtr = std::unique_ptr<T, TSerializableDeleter>;

// A counted reference to a serializable object: the object goes with its last reference.
template <class T>
class TSerializableRef {
public:
    TSerializableRef() = default;
    explicit TSerializableRef(T* object) : FObject(object) {
        if (FObject) FObject->ObjAddRef();
    }
    TSerializableRef(const TSerializableRef& other) : TSerializableRef(other.FObject) {}
    TSerializableRef(TSerializableRef&& other) noexcept : FObject(std::exchange(other.FObject, nullptr)) {}
    ~TSerializableRef() { Reset(); }
    TSerializableRef& operator=(TSerializableRef other) noexcept {
        std::swap(FObject, other.FObject);
        return *this;
    }
    void Reset() {
        if (T* old = std::exchange(FObject, nullptr)) old->ObjRelease();
    }
    T* Get() const { return FObject; }
    T* operator->() const { return FObject; }
    explicit operator bool() const { return FObject != nullptr; }

private:
    T* FObject = nullptr;
};

// Runs Initialize on a newly constructed object; an object whose set-up fails is destroyed.
template <class T>
T* Initialized(T* object) {
    try {
        object->Initialize();
    } catch (...) {
        object->Destroy();
        throw;
    }
    return object;
}

// Runs the class's constructor, then Initialize. Every place that makes an object from a
// class reference goes through here. Null for a class without a factory.
TSerializable* CreateSerializable(const TSerializableClass& cls);

// The same for a known class, with its constructor's arguments.
template <class T, class... TArgs>
T* CreateSerializable(TArgs&&... args) {
    return Initialized(new T(std::forward<TArgs>(args)...));
}

// An owned new object of a known class.
template <class T, class... TArgs>
TSerializablePtr<T> MakeSerializable(TArgs&&... args) {
    return TSerializablePtr<T>(CreateSerializable<T>(std::forward<TArgs>(args)...));
}

// Frees `object` (null allowed) and clears the reference.
template <class T>
void FreeAndNil(T*& object) {
    T* old = object;
    object = nullptr;
    if (old) old->Destroy();
}

// An ordered list of plain object references. ItemClass is what AddNew creates; OwnsItems
// makes Clear free the items. The list does not count references.
class TSerializableList : public TSerializable {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    TSerializableList() = default;
    // CreateOf: the plain constructor, then the two settings.
    TSerializableList(const TSerializableClass* itemClass, bool ownsItems)
        : FItemClass(itemClass), FOwnsItems(ownsItems) {}

    void Destroy() override;

    virtual void Clear();
    // Creates an item of ItemClass and appends it; nothing without an ItemClass.
    virtual void AddNew();
    // The address of the cell at index; null outside the list.
    virtual TSerializable** ItemPtr(int index);
    // Removes the entry without freeing the item; EListError outside the list.
    virtual void Delete(int index);
    virtual void WriteItem(std::string_view name, int index, TSerializer& serializer);
    virtual void ReadItem(std::string_view name, int index, TSerializer& serializer);

    int Count() const { return int(FItems.size()); }
    // EListError outside the list.
    TSerializable* GetItem(int index) const;
    int Add(TSerializable* item);
    // Removes the first entry that is this very object, without freeing it; its index or -1.
    int Remove(TSerializable* item);
    // Clear with OwnsItems set for this call only (restored also when an error passes).
    void ClearOwned();

    const TSerializableClass* ItemClass() const { return FItemClass; }
    void SetItemClass(const TSerializableClass* itemClass) { FItemClass = itemClass; }
    bool OwnsItems() const { return FOwnsItems; }
    void SetOwnsItems(bool ownsItems) { FOwnsItems = ownsItems; }

protected:
    void CheckIndex(int index) const;
    std::vector<TSerializable*> FItems;

private:
    const TSerializableClass* FItemClass = &TSerializable::StaticClass();
    bool FOwnsItems = false;
};

// The unset value of every type in serializer text: the character 255 (y with diaeresis, the
// byte 255 of windows-1252), "NIL" and the character 255 again; in UTF-8 inside, as every text.
inline constexpr std::string_view NullMarker{"\xC3\xBF" "NIL" "\xC3\xBF", 7};
// What an unset value is inside an object.
inline constexpr int32_t NullInteger = INT32_MIN;
inline constexpr uint8_t NullBoolean = 255;
inline constexpr float NullSingle = -1.17e38f;
inline constexpr double NullDouble = -1.17e38;

// Kinds of date and time texts.
enum class TXMLDateKind : int { DateTime = 0, Date = 1, Time = 2 };

// Delphi's Currency: a fixed-point count of ten-thousandths.
struct TCurrency {
    int64_t Value = 0;  // the amount times 10000
    friend bool operator==(TCurrency a, TCurrency b) { return a.Value == b.Value; }
};

// A value that had to be read as 0 (or false), or text dropped on writing: kept so that a
// check can show it with its line; reading and writing go on as before.
struct TSerializerDiagnostic {
    int Line = 0;  // 0 when the value has no known line
    std::string Text;
};
using TSerializerDiagnostics = std::vector<TSerializerDiagnostic>;

// The abstract serializer. Every typed operation goes through ReadString and WriteString;
// the text channel and the object and list operations do nothing here.
class TSerializer : public TSerializable {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    bool WriteTypes() const { return FWriteTypes; }
    void SetWriteTypes(bool value) { FWriteTypes = value; }

    // Where diagnostics go; none by default (they are then dropped).
    void SetDiagnostics(TSerializerDiagnostics* diagnostics) { FDiagnostics = diagnostics; }
    virtual void AddDiagnostic(int line, std::string text);

    // The text channel of the text serializers.
    virtual void Write(std::string_view text) {}
    virtual void WriteLine(std::string_view text) {}
    virtual void NextToken(std::string& token) {}
    virtual void ReadLineRest(std::string& text) {}
    virtual void CurrentToken(std::string& token) {}
    // True at the end of input.
    virtual bool InputLine(std::string& line) { return true; }
    virtual bool OutputLine(std::string_view line) { return false; }
    virtual bool OutputRaw(std::string_view text) { return false; }
    virtual void Error(std::string_view message) {}
    virtual void Flush() {}

    virtual std::string DateTimeToText(TXMLDateKind kind, TDateTime value);
    virtual TDateTime TextToDateTime(std::string_view text, TXMLDateKind kind);
    virtual bool HasValue(std::string_view name) { return true; }
    virtual void ReadString(std::string_view name, std::string& value) {}
    virtual void WriteString(std::string_view name, std::string_view value) {}
    virtual void ReadInteger(std::string_view name, int32_t& value);
    virtual void WriteInteger(std::string_view name, int32_t value);
    virtual void ReadBoolean(std::string_view name, uint8_t& value);
    virtual void WriteBoolean(std::string_view name, uint8_t value);
    virtual void ReadSingle(std::string_view name, float& value);
    virtual void WriteSingle(std::string_view name, float value);
    virtual void ReadDouble(std::string_view name, double& value);
    virtual void WriteDouble(std::string_view name, double value);
    virtual void ReadDateTime(std::string_view name, TDateTime& value);
    virtual void WriteDateTime(std::string_view name, TDateTime value);
    virtual void ReadDate(std::string_view name, TDateTime& value);
    virtual void WriteDate(std::string_view name, TDateTime value);
    virtual void ReadTime(std::string_view name, TDateTime& value);
    virtual void WriteTime(std::string_view name, TDateTime value);
    // names: "a|b|c"; the ordinal is the 0-based position of the name.
    virtual void ReadEnum(std::string_view name, uint8_t& ordinal, std::string_view names);
    virtual void WriteEnum(std::string_view name, uint8_t ordinal, std::string_view names);
    virtual void ReadInt64(std::string_view name, int64_t& value);
    virtual void WriteInt64(std::string_view name, int64_t value);
    virtual void ReadCurrency(std::string_view name, TCurrency& value);
    virtual void WriteCurrency(std::string_view name, TCurrency value);

    virtual void ReadObject(std::string_view name, TSerializable* object) {}
    virtual void WriteObject(std::string_view name, TSerializable* object) {}
    // A new object (the caller owns it); null here.
    virtual TSerializable* ReadNewObject(std::string_view name, const TSerializableClass& baseClass) {
        return nullptr;
    }
    virtual void WriteTypedObject(std::string_view name, TSerializable* object) {}
    virtual void WriteList(std::string_view name, TSerializableList* list) {}
    virtual void ReadList(std::string_view name, TSerializableList* list) {}
    virtual void ReadRepeatedList(std::string_view name, TSerializableList* list) {}
    virtual void WriteRepeatedList(std::string_view name, TSerializableList* list) {}
    virtual void ReadTypedList(std::string_view name, TSerializableList* list) {}
    virtual void WriteTypedList(std::string_view name, TSerializableList* list) {}
    virtual void ReadRepeatedStrings(std::string_view name, TStrings* strings) {}
    virtual void WriteRepeatedStrings(std::string_view name, TStrings* strings) {}
    virtual void WriteStringList(std::string_view name, TStrings* strings) {}
    virtual void ReadStringList(std::string_view name, TStrings* strings) {}

protected:
    // The line of the value a descriptor names, for diagnostics; 0 when unknown.
    virtual int ValueLine(std::string_view name) { return 0; }
    // Notes a text that could not be read as its type and was read as 0 (or false).
    void ReportBadValue(std::string_view name, std::string_view text, std::string_view what);
    TSerializerDiagnostics* Diagnostics() const { return FDiagnostics; }

private:
    bool FWriteTypes = false;
    TSerializerDiagnostics* FDiagnostics = nullptr;
};

// Text routines of the serializers.
// The part before the first ch; the rest after it stays in text (all of it without ch).
std::string SplitAtChar(std::string& text, char ch);
std::string_view TextBeforeChar(std::string_view text, char ch);
std::string SplitAtBlank(std::string& text);
std::string_view TextBeforeBlank(std::string_view text);
// Exactly "true" or "1" is true.
bool TextToBool(std::string_view text);
std::string BoolToText(uint8_t value);
std::string Int64ToText(int64_t value);
// The leading number (blanks, sign, "$" or "0x" hex); 0 when there is none. `valid` tells
// whether a number was found.
int64_t TextToInt64(std::string_view text, bool* valid = nullptr);
std::string Spaces(int count);
// The local name of a type attribute's value: ns1:ULB_DItem gives ULB_DItem.
std::string_view TypeLocalName(std::string_view value);

// Date and time texts of the serializer (always "-", "T", ":", "." and "Z"; no zone conversion).
std::string FormatXMLDateTime(TDateTime value);
std::string FormatXMLDate(TDateTime value);
std::string FormatXMLTime(TDateTime value);
// Each gives 0 for text it cannot read; `valid` (optional) tells which.
TDateTime ParseXMLDateTime(std::string_view text, bool* valid = nullptr);
TDateTime ParseXMLDate(std::string_view text, bool* valid = nullptr);
TDateTime ParseXMLTime(std::string_view text, bool* valid = nullptr);

// The general float text of the serializer: 15 significant digits, "." as separator, plain
// notation from 0.00001 up to 15 digits before the separator, scientific beyond.
std::string FloatToXMLText(double value);

// The class registry of typed XML: XML type names to classes and back.
struct TSerializableRegistration {
    std::string Name;
    const TSerializableClass* Class;
};

// Appends an entry; a name may be registered more than once (lookups take the first).
void RegisterSerializableClass(std::string_view name, const TSerializableClass& cls);
// The class registered first under name when it is `expected` or derives from it; else `expected`.
const TSerializableClass& FindSerializableClass(std::string_view name, const TSerializableClass& expected);
// The first name registered for exactly the object's class; empty when none (or null object).
std::string GetSerializableClassName(const TSerializable* object);
// Frees every entry (module unload).
void FreeSerializableRegistrations();
// The entries in registration order.
const std::vector<TSerializableRegistration>& SerializableRegistrations();

}  // namespace velmora
