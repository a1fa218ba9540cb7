/*
 * Keeps XML as an in-memory tree whose elements act as serializers, so objects, lists and strings
 * are written into and read out of child elements by name. A descriptor, a name with optional
 * attributes after a blank, creates a child, while look-ups use only its name part. An element
 * owns its children through raw pointers; attribute lists are reference counted, shared through a
 * cache at the tree's root and copied before a change. Look-ups first ask a 64-bit name filter,
 * then scan or use an index built on demand. Code that renames, removes or destroys children has
 * to keep filter and index in step, because the index's keys view the children's own names.
 */
#include "rtl/SystemXML.h"

#include "platform/rtl/AtomicPeak.h"
#include "platform/rtl/TextHash.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/XmlParsers.h"

#include <array>
#include <cstdint>
#include <unordered_map>

namespace velmora {

namespace {

// Stands for the element itself instead of a child: ReadString, WriteString and ValueLine compare
// with it, and the list methods pass it when an item is read or written in its own element.
constexpr std::string_view ListItemName = XMLListItemName;
// Compared as plain text, prefix included; the prefix is the one the TXMLDocument constructor
// binds.
constexpr std::string_view TypeAttribute = "xsi:type";
constexpr std::string_view SchemaNamespace = "http://www.w3.org/2001/XMLSchema";
constexpr std::string_view SchemaInstanceNamespace = "http://www.w3.org/2001/XMLSchema-instance";

// Below this many children a scan is cheaper than an index.
constexpr size_t IndexThreshold = 64;


// The attribute part of a descriptor (after its first blank); empty without one.
std::string_view DescriptorAttributesText(std::string_view descriptor) {
    const size_t blank = descriptor.find(' ');
    return blank == std::string_view::npos ? std::string_view() : descriptor.substr(blank + 1);
}

bool IsElementNode(const TXMLElement* node) { return node->Kind() == TXMLNodeKind::Element; }

TXMLElement* CloneNode(const TXMLElement& source, TXMLElement* parent);

// Registration under "schema" lets a child typed ns1:schema be looked up by that name in
// ClassOfChild.
void InitializeSystemXML() { RegisterSerializableClass("schema", TXMLVariantSchema::StaticClass()); }
// The registry is the first thing registered and the last thing used; it goes with this unit.
void FinalizeSystemXML() { FreeSerializableRegistrations(); }
TUnitStartupRegistrar SystemXMLStartup(TStartupStep::XMLUnit, "SystemXML", InitializeSystemXML, FinalizeSystemXML);

}  // namespace

namespace {

// Changes only the bytes A to Z, by adding 32, so bytes above 127 and the locale play no part.
std::string FoldedAscii(std::string_view name) {
    std::string folded(name);
    for (char& c : folded)
        if (c >= 'A' && c <= 'Z') c = char(c + 32);
    return folded;
}

bool IsWindows1252Name(const std::string& folded) {
    return folded == "windows-1252" || folded == "cp1252" || folded == "x-cp1252";
}

}  // namespace

// Every name other than the two UTF-8 spellings gives Windows1252, unknown names too. Ask
// IsReadableXMLEncoding first where an unknown name must be told apart.
TXMLEncoding XMLEncodingOf(std::string_view name) {
    const std::string folded = FoldedAscii(name);
    return folded == "utf-8" || folded == "utf8" ? TXMLEncoding::Utf8 : TXMLEncoding::Windows1252;
}

// Latin-1 and ASCII names count as readable although XMLEncodingOf maps them to Windows1252.
bool IsReadableXMLEncoding(std::string_view name) {
    const std::string folded = FoldedAscii(name);
    return XMLEncodingOf(name) == TXMLEncoding::Utf8 || IsWindows1252Name(folded) || folded == "iso-8859-1" ||
           folded == "latin1" || folded == "us-ascii" || folded == "ascii";
}

// The name returned has to agree with the encoding XMLEncodingOf picks: "UTF-8" and "cp1252" keep
// their spelling, while "latin1" becomes "windows-1252".
std::string WrittenXMLEncoding(std::string_view name) {
    if (XMLEncodingOf(name) == TXMLEncoding::Utf8 || IsWindows1252Name(FoldedAscii(name))) return std::string(name);
    return "windows-1252";
}

// --- TXMLAttributes ---

namespace {

// Null means that nothing is counted; every counting function below tests for it.
std::atomic<TXMLNodeCounter*> NodeCounter{nullptr};

// Takes a signed change, so additions and removals share one path. Each change to the number of
// items in FItems needs a matching call, or the held count drifts.
void CountAttributes(int64_t change) {
    TXMLNodeCounter* counter = NodeCounter.load(std::memory_order_relaxed);
    if (!counter || change == 0) return;
    RaisePeak(counter->AttributesPeak, counter->AttributesHeld += change);
}

}  // namespace

TXMLAttributes::~TXMLAttributes() { CountAttributes(-int64_t(FItems.size())); }

void TXMLAttributes::Clear() {
    CountAttributes(-int64_t(FItems.size()));
    FItems.clear();
}

const TSerializableClass& TXMLAttributes::StaticClass() {
    return SerializableClass<TXMLAttributes, TSerializable>("TXMLAttributes");
}

// Returns the first entry when a name occurs twice. The pointer leads into FItems, so adding or
// removing attributes can invalidate it.
TXMLAttribute* TXMLAttributes::Find(std::string_view name) {
    for (auto& a : FItems)
        if (a.Name == name) return &a;
    return nullptr;
}

const TXMLAttribute* TXMLAttributes::Find(std::string_view name) const {
    return const_cast<TXMLAttributes*>(this)->Find(name);
}

// Does not look for the name, so a second entry of the same name is possible; Set is the call that
// replaces.
void TXMLAttributes::Add(std::string_view name, std::string_view value) {
    FItems.push_back({std::string(name), std::string(value)});
    CountAttributes(1);
}

void TXMLAttributes::Set(std::string_view name, std::string_view value) {
    if (TXMLAttribute* a = Find(name))
        a->Value = value;
    else
        Add(name, value);
}

// Merges: names found in both lists take the source's value, names found only here stay, and new
// ones are appended in source order. With 10 attributes on each side the sum is 20, above 16, so
// the index is used.
void TXMLAttributes::SetAll(const TXMLAttributes& source) {
    if (&source == this) return;
    // A few are looked up in the list; more through an index, so an element of many attributes
    // is not scanned once per attribute.
    if (FItems.size() + source.FItems.size() <= 16) {
        for (const TXMLAttribute& a : source.FItems) Set(a.Name, a.Value);
        return;
    }
    FItems.reserve(FItems.size() + source.FItems.size());  // the index's names stay where they are
    std::unordered_map<std::string_view, size_t> first;
    // Runs backwards so that the lowest position is stored last and wins: for the names a, b, a
    // the entry for a ends at 0, the same entry Find would return.
    for (size_t i = FItems.size(); i-- > 0;) first[FItems[i].Name] = i;
    for (const TXMLAttribute& a : source.FItems) {
        // The size is taken before the append, so it is the position the new entry will have. A
        // name repeated in the source finds that entry the second time and overwrites its value.
        const auto [it, added] = first.try_emplace(a.Name, FItems.size());
        if (added) {
            FItems.push_back(a);
            CountAttributes(1);
        } else {
            FItems[it->second].Value = a.Value;
        }
    }
}

// Removes every entry of the name, not just the first, and counts down by the number actually
// erased.
void TXMLAttributes::Remove(std::string_view name) {
    CountAttributes(-int64_t(std::erase_if(FItems, [&](const TXMLAttribute& a) { return a.Name == name; })));
}

// Replaces the whole list. The text is cut at blanks before quotes are looked at, so a value must
// not contain one. The text a="1" b=2 c gives a with 1, b with 2 and c with an empty value.
void TXMLAttributes::ParseAttributes(std::string_view text) {
    Clear();
    size_t start = 0;
    // At start equal to the size one more pass sees an empty piece and moves start past the end;
    // an empty text ends the same way after one pass.
    while (start <= text.size()) {
        size_t blank = text.find(' ', start);
        if (blank == std::string_view::npos) blank = text.size();
        std::string_view piece = text.substr(start, blank - start);
        start = blank + 1;
        if (piece.empty()) continue;
        const size_t eq = piece.find('=');
        std::string_view name = piece.substr(0, eq);
        std::string_view value = eq == std::string_view::npos ? std::string_view() : piece.substr(eq + 1);
        // The length test keeps a value that is a single quote character from being taken as both
        // its opening and closing quote.
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
        Add(name, value);
    }
}

// --- TXMLElement ---

struct TXMLElement::TChildIndex {
    // Positions of the children by whole name and by local name, in child order.
    std::unordered_map<std::string_view, std::vector<uint32_t>> Whole;
    // A child ns1:Item at position 3 is entered under "ns1:Item" in Whole and under "Item" here.
    // The keys are views of children's names, so the index must be updated or dropped before such
    // a name changes or its child is freed.
    std::unordered_map<std::string_view, std::vector<uint32_t>> Local;

    // Children must be added in rising position order, since look-ups take the nth list entry as
    // the nth match and RemoveLast expects the newest at the back. Sections and unnamed elements
    // are left out.
    void Add(const TXMLElement& child, uint32_t position) {
        if (!IsElementNode(&child) || child.Name().empty()) return;
        Whole[child.Name()].push_back(position);
        Local[child.LocalName()].push_back(position);
    }
    // Takes out the last child, at Position, under its present name. Its entries are the last of
    // their lists, and a key made of its own name has no other entry, so it goes with it. False
    // when the entries are not where they should be; the index is then to be dropped.
    bool RemoveLast(const TXMLElement& child, uint32_t position) {
        // Such a child was never entered, so there is nothing to take out and the index stays
        // good.
        if (!IsElementNode(&child) || child.Name().empty()) return true;
        // If the second removal fails, the first has already been made; the index is then half
        // changed, which is why false obliges the caller to drop it.
        return RemoveFrom(Whole, child.Name(), child.Name(), position) &&
               RemoveFrom(Local, child.LocalName(), child.Name(), position);
    }

private:
    using TMap = std::unordered_map<std::string_view, std::vector<uint32_t>>;
    static bool RemoveFrom(TMap& map, std::string_view key, std::string_view name, uint32_t position) {
        auto it = map.find(key);
        if (it == map.end() || it->second.empty() || it->second.back() != position) return false;
        it->second.pop_back();
        if (it->second.empty()) {
            map.erase(it);
            return true;
        }
        // A key viewing this child's name would outlive it.
        const char* keyText = it->first.data();
        // Tests a range, not equality, because a local key starts inside the name: for ns1:Item it
        // begins 4 characters in. A key left by an earlier child of the same name lies outside the
        // range and may stay.
        return keyText < name.data() || keyText > name.data() + name.size();
    }
};

const TSerializableClass& TXMLElement::StaticClass() {
    return SerializableClass<TXMLElement, TSerializer>("TXMLElement");
}

namespace {

// The peak is raised with the value this increment produced, not with a later read of the counter.
void CountNodeMade() {
    TXMLNodeCounter* counter = NodeCounter.load(std::memory_order_relaxed);
    if (!counter) return;
    RaisePeak(counter->Peak, ++counter->Held);
}

void CountNodeFreed() {
    if (TXMLNodeCounter* counter = NodeCounter.load(std::memory_order_relaxed)) --counter->Held;
}

}  // namespace

// Returns the counter used before, so a caller can put it back. A node is subtracted from
// whichever counter is set when it is freed, so switch while no counted nodes are alive if the
// numbers are to balance.
TXMLNodeCounter* SetXMLNodeCounter(TXMLNodeCounter* counter) { return NodeCounter.exchange(counter); }

TXMLElement::TXMLElement() { CountNodeMade(); }

struct TXMLElement::TDescriptorCache {
    // Descriptors come from the code (a few dozen texts); a tree built from other texts stops
    // adding at this size.
    static constexpr size_t Limit = 1024;
    // Looked up by the descriptor's text itself, without making a string of it.
    using TLists = std::unordered_map<std::string, TSerializableRef<TXMLAttributes>, rtl::TTextHash, std::equal_to<>>;
    // Each list here is shared by the elements made from the same descriptor text; the reference
    // the cache holds makes OwnAttributes copy before a change.
    TLists Lists;
    // The entries met last, by where the text looked up lay: the fields of every record pass the
    // same texts of the code, and such a text is found again without hashing it. An entry is
    // taken only when its own text is the one looked up.
    struct TRecent {
        // Only a hint: the same address can later hold another text, so the text is compared as
        // well.
        const char* Where = nullptr;
        const TLists::value_type* Entry = nullptr;
    };
    std::array<TRecent, 256> Recent;
    // Texts of the code lie next to each other: the address is spread over the slots by a
    // multiplication (Fibonacci hashing), so a record's few dozen seldom share one.
    static size_t Slot(const char* where) {
        // Shifting a 64-bit product right by 56 leaves its top 8 bits, 0 to 255, which fits the
        // 256 slots of Recent.
        return size_t((uint64_t(reinterpret_cast<uintptr_t>(where)) * 0x9E3779B97F4A7C15u) >> 56);
    }
};

// Tries the slot for the text's address, then the map, and parses only when both fail. The cache
// belongs to the root, so FParent must be set before the call for an element to share its tree's
// lists.
TSerializableRef<TXMLAttributes> TXMLElement::DescriptorAttributes(std::string_view text) {
    TXMLElement* root = this;
    while (root->FParent) root = root->FParent;
    if (!root->FDescriptorCache) root->FDescriptorCache = std::make_unique<TDescriptorCache>();
    TDescriptorCache& cache = *root->FDescriptorCache;
    TDescriptorCache::TRecent& recent = cache.Recent[TDescriptorCache::Slot(text.data())];
    // An unfilled slot has a null address, which a non-empty text never has, so Entry is not
    // followed there.
    if (recent.Where == text.data() && recent.Entry->first == text) return recent.Entry->second;
    auto& lists = cache.Lists;
    auto it = lists.find(text);
    if (it == lists.end()) {
        TSerializableRef<TXMLAttributes> attributes(CreateSerializable<TXMLAttributes>());
        attributes->ParseAttributes(text);
        // A full cache still serves the texts it holds; a new text gets a list of its own, which
        // is neither stored nor noted in the slot.
        if (lists.size() >= TDescriptorCache::Limit) return attributes;
        it = lists.emplace(std::string(text), attributes).first;
    }
    recent = {text.data(), &*it};  // the map's entries stay where they are as it grows
    return it->second;
}

// Every change to attributes goes through here. A missing list is created and one with further
// holders is copied, so a change never shows in other elements made from the same descriptor.
TXMLAttributes& TXMLElement::OwnAttributes() {
    if (!FAttributes) {
        FAttributes = TSerializableRef<TXMLAttributes>(CreateSerializable<TXMLAttributes>());
    } else if (FAttributes->RefCount() > 1) {
        auto* copy = CreateSerializable<TXMLAttributes>();
        TSerializableRef<TXMLAttributes> held(copy);
        // The copy is filled before it replaces FAttributes, which the loop still reads.
        for (int i = 0; i < FAttributes->Count(); ++i) copy->Add(FAttributes->Get(i).Name, FAttributes->Get(i).Value);
        FAttributes = held;
    }
    return *FAttributes.Get();
}

TXMLElement::TXMLElement(std::string_view descriptor, TXMLElement* parent, std::string_view text)
    : FParent(parent), FText(text) {
    // Not a child yet: its parent's index learns of it when it is adopted.
    SetOwnName(TextBeforeBlank(descriptor));
    // For the descriptor item xsi:type="ns1:Circle" the name is item and the rest is looked up as
    // attribute text. FParent is already set, so the search for the root starts from the parent.
    if (std::string_view attributes = DescriptorAttributesText(descriptor); !attributes.empty())
        FAttributes = DescriptorAttributes(attributes);
    // Comes last: if an earlier step throws, no destructor runs, and the count must not have been
    // raised.
    CountNodeMade();
}

TXMLElement::~TXMLElement() { CountNodeFreed(); }

// The children are raw pointers that nothing else frees, so they have to go before the base class
// ends this object.
void TXMLElement::Destroy() {
    Clear();
    TSerializer::Destroy();
}

// Removes children and attributes but leaves name and text. The index goes first because its keys
// view the names of the children about to be destroyed.
void TXMLElement::Clear() {
    DropIndex();
    FChildNames = 0;
    std::vector<TXMLElement*> children;
    children.swap(FChildren);
    for (TXMLElement* child : children) child->Destroy();
    FAttributes.Reset();
}

void TXMLElement::SetName(std::string_view name) {
    if (FName == name) return;
    // A reader names each element as it is added, the last child: its parent's index is kept
    // current for it, so look-ups among many children stay linear in them. Renaming an earlier
    // child is rare and drops the index.
    TChildIndex* index = FParent ? FParent->FIndex.get() : nullptr;
    const bool last = index && !FParent->FChildren.empty() && FParent->FChildren.back() == this;
    const auto position = uint32_t(last ? FParent->FChildren.size() - 1 : 0);
    // Has to happen under the old name, since the entries are keyed by it and may view its
    // characters; the new entries are added after the change.
    const bool kept = last && index->RemoveLast(*this, position);
    if (FParent && !kept) FParent->DropIndex();
    SetOwnName(name);
    if (kept) index->Add(*this, position);
    // Only adds the new name's bit. The old one stays set, which can cost a needless search but
    // cannot hide a child.
    if (FParent) FParent->NoteChildName(*this);
}

// Puts the local part after the first colon: 4 for ns1:Item, 0 for Item. FName must change only
// here, or FLocalStart no longer fits it.
void TXMLElement::SetOwnName(std::string_view name) {
    const size_t colon = name.find(':');
    FLocalStart = colon == std::string_view::npos ? 0 : uint32_t(colon + 1);
    FName = name;
}

// Built at the first look-up that needs it, also from const methods, and then kept current by
// AdoptChild and SetName.
const TXMLElement::TChildIndex& TXMLElement::Index() const {
    if (!FIndex) {
        FIndex = std::make_unique<TChildIndex>();
        for (size_t i = 0; i < FChildren.size(); ++i) FIndex->Add(*FChildren[i], uint32_t(i));
    }
    return *FIndex;
}

// Call this before positions shift or a child's name goes away; the next large look-up builds the
// index anew.
void TXMLElement::DropIndex() const { FIndex.reset(); }

// Inline: a look-up among a record's fields calls it for each field before the one it finds.
inline bool TXMLElement::NameMatches(const TXMLElement& child, std::string_view key, bool whole) {
    if (!IsElementNode(&child)) return false;
    const std::string_view name = child.FName;
    // A key without a colon matches under any prefix: for ns1:Item and the key Item, 8 - 4 equals
    // 4 and the end agrees. A key with a colon must equal the full name.
    return whole ? name == key : name.size() - child.FLocalStart == key.size() && name.ends_with(key);
}

// From the length and three characters: fields' names differ in these, and the bit is taken
// for every child added and every name looked up.
uint64_t TXMLElement::NameBit(std::string_view localName) {
    const size_t n = localName.size();
    // An empty name has no characters to read below, so it gets bit 0.
    if (n == 0) return 1;
    const auto at = [&](size_t i) { return uint32_t(uint8_t(localName[i])); };
    const uint32_t hash =
        uint32_t(n) * 0x9E3779B1u + at(0) * 0x85EBCA77u + at(n / 2) * 0xC2B2AE3Du + at(n - 1) * 0x27D4EB2Fu;
    // The top 6 bits of the 32-bit hash choose one of 64 bits. Different names can share one: Name
    // and Nome agree in length, first, middle and last character.
    return uint64_t(1) << (hash >> 26);
}

// A whole name (with its colon at `colon`) matches only a child whose local name is the part after
// its first colon.
bool TXMLElement::MayHaveChild(std::string_view key, size_t colon) const {
    // A clear bit proves that no child has the name; a set bit only says that a search is
    // worthwhile.
    return (FChildNames & NameBit(colon == std::string_view::npos ? key : key.substr(colon + 1))) != 0;
}

// Counts n from 0 in child order and returns null when there are too few matches. Attributes in
// the descriptor take no part, so a typed descriptor finds a child of any type.
TXMLElement* TXMLElement::FindChildN(std::string_view descriptor, int n) const {
    const std::string_view key = TextBeforeBlank(descriptor);
    if (key.empty() || FChildren.empty() || n < 0) return nullptr;
    const size_t colon = key.find(':');
    if (!MayHaveChild(key, colon)) return nullptr;
    const bool whole = colon != std::string_view::npos;
    if (FChildren.size() < IndexThreshold) {
        // The countdown runs only on a match, because the name test comes first: with n at 1 the
        // first match lowers it to 0 and the second is returned.
        for (TXMLElement* child : FChildren)
            if (NameMatches(*child, key, whole) && n-- == 0) return child;
        return nullptr;
    }
    const auto& map = whole ? Index().Whole : Index().Local;
    auto it = map.find(key);
    if (it == map.end() || size_t(n) >= it->second.size()) return nullptr;
    return FChildren[it->second[size_t(n)]];
}

TXMLElement* TXMLElement::FindChild(std::string_view descriptor) const { return FindChildN(descriptor, 0); }

// Must follow the same matching rules as FindChildN, so that n from 0 up to this count less one
// finds a child.
int TXMLElement::CountChildren(std::string_view descriptor) const {
    const std::string_view key = TextBeforeBlank(descriptor);
    if (key.empty() || FChildren.empty()) return 0;
    const size_t colon = key.find(':');
    if (!MayHaveChild(key, colon)) return 0;
    const bool whole = colon != std::string_view::npos;
    if (FChildren.size() < IndexThreshold) {
        int count = 0;
        for (TXMLElement* child : FChildren)
            if (NameMatches(*child, key, whole)) ++count;
        return count;
    }
    const auto& map = whole ? Index().Whole : Index().Local;
    auto it = map.find(key);
    return it == map.end() ? 0 : int(it->second.size());
}

// A bad index throws here, whereas TakeChild answers it with null.
TXMLElement* TXMLElement::GetChild(int index) const {
    if (index < 0 || size_t(index) >= FChildren.size())
        throw EListError("List index out of bounds (" + std::to_string(index) + ")");
    return FChildren[size_t(index)];
}

// A missing child and an empty one both give an empty string; HasValue tells them apart.
std::string TXMLElement::GetChildText(std::string_view descriptor) const {
    const TXMLElement* child = FindChild(descriptor);
    return child ? child->FText : std::string();
}

// An existing child keeps its attributes and further children, and only the first match is
// changed. The descriptor's attributes count only when a child is added.
void TXMLElement::SetChildText(std::string_view descriptor, std::string_view text) {
    if (TXMLElement* child = FindChild(descriptor))
        child->FText = text;
    else
        AddChild(descriptor, text);
}

// Takes ownership but does not detach the child from an earlier parent, so the caller must have
// done that. The child is appended before it is indexed, since its position is the new size less
// one.
TXMLElement* TXMLElement::AdoptChild(TXMLElement* child) {
    child->FParent = this;
    if (FChildren.empty()) FChildren.reserve(4);  // records have a few fields; saves the first regrowths
    FChildren.push_back(child);
    NoteChildName(*child);
    if (FIndex) FIndex->Add(*child, uint32_t(FChildren.size() - 1));
    return child;
}

// The children leave this element before the target adopts them, so none has two owners. They are
// placed after the target's own children, in their old order.
void TXMLElement::MoveChildrenTo(TXMLElement& target) {
    DropIndex();
    FChildNames = 0;
    std::vector<TXMLElement*> children;
    children.swap(FChildren);
    target.FChildren.reserve(target.FChildren.size() + children.size());
    for (TXMLElement* child : children) target.AdoptChild(child);
}

// The caller owns the returned node and must destroy or adopt it. The index is dropped because
// every later child moves down one position.
TXMLElement* TXMLElement::TakeChild(int index) {
    if (index < 0 || size_t(index) >= FChildren.size()) return nullptr;
    DropIndex();
    TXMLElement* child = FChildren[size_t(index)];
    FChildren.erase(FChildren.begin() + index);
    child->FParent = nullptr;  // its name's bit stays: a reader takes children one by one
    return child;
}

// Empties the element for another use while its name, parent and descriptor cache stay. Popping
// the children one by one also keeps the vector's storage, which the swap in Clear gives up.
void TXMLElement::Reset() {
    DropIndex();
    FChildNames = 0;
    while (!FChildren.empty()) {
        TXMLElement* child = FChildren.back();
        FChildren.pop_back();
        child->Destroy();
    }
    // Attributes of this element alone are emptied in place; shared ones are let go.
    if (FAttributes && FAttributes->RefCount() == 1)
        FAttributes->Clear();
    else
        FAttributes.Reset();
    FText.clear();
    FTyped = false;
    FLine = 0;
}

TXMLElement* TXMLElement::AddChild(std::string_view descriptor, std::string_view text) {
    // The parent is passed to the constructor so that it can reach the root's cache; only
    // AdoptChild makes the node a child.
    return AdoptChild(CreateSerializable<TXMLElement>(descriptor, this, text));
}

TXMLCDataSection* TXMLElement::AddCData(std::string_view text) {
    auto* section = CreateSerializable<TXMLCDataSection>();
    section->SetText(text);
    AdoptChild(section);
    return section;
}

TXmlCommentSection* TXMLElement::AddComment(std::string_view text) {
    auto* section = CreateSerializable<TXmlCommentSection>();
    section->SetText(text);
    AdoptChild(section);
    return section;
}

const TXMLAttribute* TXMLElement::FindAttribute(std::string_view name) const {
    return FAttributes ? FAttributes->Find(name) : nullptr;
}

std::string TXMLElement::GetAttribute(std::string_view name) const {
    const TXMLAttribute* a = FindAttribute(name);
    return a ? a->Value : std::string();
}

void TXMLElement::SetAttribute(std::string_view name, std::string_view value) { OwnAttributes().Set(name, value); }

// Appends without a search, so adding a name twice leaves two entries, and look-ups return the
// first.
void TXMLElement::AddAttribute(std::string_view name, std::string_view value) { OwnAttributes().Add(name, value); }

void TXMLElement::ReserveAttributes(int count) { OwnAttributes().Reserve(count); }

// Looks first, so a shared list is not copied when there is nothing to remove.
void TXMLElement::RemoveAttribute(std::string_view name) {
    if (FindAttribute(name)) OwnAttributes().Remove(name);
}

// A non-empty text replaces all attributes; an empty one leaves them as they are.
void TXMLElement::SetAttributesText(std::string_view text) {
    if (!text.empty()) OwnAttributes().ParseAttributes(text);
}

// For the descriptor Shape and an object registered as Circle this gives Shape
// xsi:type="ns1:Circle". Attributes already in the descriptor are dropped, except when the object
// has no registered name and the descriptor comes back unchanged.
std::string TXMLElement::TypedDescriptor(std::string_view descriptor, const TSerializable* object) {
    const std::string name = GetSerializableClassName(object);
    if (name.empty()) return std::string(descriptor);
    std::string result(TextBeforeBlank(descriptor));
    result += " xsi:type=\"ns1:";
    result += name;
    result += '"';
    return result;
}

// The expected class serves when the child or its type attribute is missing, and it is also handed
// to the registry search.
const TSerializableClass& TXMLElement::ClassOfChild(const TXMLElement* child, const TSerializableClass& expected) {
    if (!child) return expected;
    const TXMLAttribute* type = child->FindAttribute(TypeAttribute);
    if (!type) return expected;
    return FindSerializableClass(TypeLocalName(type->Value), expected);
}

namespace {

// The kind has to survive a copy: a comment copied as an element would be read as a list item.
TXMLElement* NewNodeLike(const TXMLElement& source) {
    switch (source.Kind()) {
        case TXMLNodeKind::CData: return CreateSerializable<TXMLCDataSection>();
        case TXMLNodeKind::Comment: return CreateSerializable<TXmlCommentSection>();
        case TXMLNodeKind::Element: break;
    }
    return CreateSerializable<TXMLElement>();
}

// Copies the whole subtree, as AssignContent calls back here for each child. The name is set while
// the copy has no parent, so no index is touched; the typed mark and line are set here because
// AssignContent leaves them alone.
TXMLElement* CloneNode(const TXMLElement& source, TXMLElement* parent) {
    TXMLElement* copy = NewNodeLike(source);
    copy->SetName(source.Name());
    copy->AssignContent(source);
    copy->SetTyped(source.Typed());
    copy->SetLine(source.Line());
    return copy;
}

}  // namespace

// Replaces text and children but merges attributes, so those the source lacks stay. The source
// must not lie below this element: its children are destroyed before the source is read.
void TXMLElement::AssignContent(const TXMLElement& source) {
    if (&source == this) return;
    DropIndex();
    FChildNames = 0;
    std::vector<TXMLElement*> children;
    children.swap(FChildren);
    for (TXMLElement* child : children) child->Destroy();
    FText = source.FText;
    if (const TXMLAttributes* attributes = source.Attributes(); attributes && attributes->Count() > 0)
        OwnAttributes().SetAll(*attributes);
    for (const TXMLElement* child : source.FChildren) AdoptChild(CloneNode(*child, this));
}

// Climbs to the root, so one diagnostics list attached there receives the messages of the whole
// tree.
void TXMLElement::AddDiagnostic(int line, std::string text) {
    if (FParent)
        FParent->AddDiagnostic(line, std::move(text));
    else if (Diagnostics())
        TSerializer::AddDiagnostic(line, std::move(text));
    else
        DebugOutput(text);
}

// Falls back to this element's own line, so a message about a missing value still points near its
// place.
int TXMLElement::ValueLine(std::string_view name) {
    if (name == ListItemName) return FLine;
    const TXMLElement* child = FindChild(name);
    return child ? child->FLine : FLine;
}

bool TXMLElement::HasValue(std::string_view name) { return FindChild(name) != nullptr; }

void TXMLElement::ReadString(std::string_view name, std::string& value) {
    value = name == ListItemName ? FText : GetChildText(name);
}

void TXMLElement::WriteString(std::string_view name, std::string_view value) {
    // The marker stands for no value: no child is created, and one already there keeps its text.
    if (value == NullMarker) return;
    if (name == ListItemName)
        FText = value;
    else
        SetChildText(name, value);
}

// Without such a child the object keeps the state it had.
void TXMLElement::ReadObject(std::string_view name, TSerializable* object) {
    if (!object) return;
    if (TXMLElement* child = FindChild(name)) object->ReadFrom(*child);
}

// Writes into the first child of the name if there is one, so writing twice does not add a second.
void TXMLElement::WriteObject(std::string_view name, TSerializable* object) {
    if (!object) return;
    TXMLElement* child = FindChild(name);
    if (!child) child = AddChild(name);
    object->WriteTo(*child);
}

// The caller owns the result. An object is made even when the child is missing; it then has the
// base class and nothing is read into it.
TSerializable* TXMLElement::ReadNewObject(std::string_view name, const TSerializableClass& baseClass) {
    TSerializable* object = CreateSerializable(ClassOfChild(FindChild(name), baseClass));
    if (!object) return nullptr;
    try {
        ReadObject(name, object);
    } catch (...) {
        object->Destroy();
        throw;
    }
    return object;
}

namespace {

// A child written again under a typed descriptor takes that descriptor's type, so an
// object of another class never leaves the old xsi:type behind.
void RetypeChild(TXMLElement& child, std::string_view descriptor) {
    // The descriptor is parsed into a temporary list only to take its type; the child's other
    // attributes are not touched.
    auto attributes = MakeSerializable<TXMLAttributes>();
    attributes->ParseAttributes(DescriptorAttributesText(descriptor));
    const TXMLAttribute* type = attributes->Find(TypeAttribute);
    if (type)
        child.SetAttribute(type->Name, type->Value);
    else
        child.RemoveAttribute(TypeAttribute);
}

}  // namespace

// The look-up ignores the type in the descriptor, so a child written earlier for another class is
// found and retyped, not doubled.
void TXMLElement::WriteTypedObject(std::string_view name, TSerializable* object) {
    if (!object) return;
    const std::string descriptor = TypedDescriptor(name, object);
    TXMLElement* child = FindChild(descriptor);
    if (child)
        RetypeChild(*child, descriptor);
    else
        child = AddChild(descriptor);
    child->FTyped = true;
    object->WriteTo(*child);
}

void TXMLElement::WriteList(std::string_view name, TSerializableList* list) {
    if (!list) return;
    TXMLElement* child = FindChild(name);
    if (!child) child = AddChild(name);
    // Drops earlier items, and the attributes with them, so the element holds just the items
    // written now.
    child->Clear();
    for (int i = 0; i < list->Count(); ++i) list->WriteItem(ListItemName, i, *child->AddChild("item"));
}

// The list is emptied before the element is looked up, so a missing element leaves an empty list,
// not the old items.
void TXMLElement::ReadList(std::string_view name, TSerializableList* list) {
    if (!list) return;
    list->Clear();
    const TXMLElement* child = FindChild(name);
    if (!child) return;
    // Comments and CDATA inside a list element are no items; every element is, whatever its name.
    for (TXMLElement* item : child->FChildren)
        if (IsElementNode(item)) ReadListItem(*list, *item);
}

void ReadListItem(TSerializableList& list, TXMLElement& element) {
    const int before = list.Count();
    list.AddNew();
    // AddNew may add nothing; without this test an older last item would be read over.
    if (list.Count() > before) list.ReadItem(ListItemName, list.Count() - 1, element);
}

namespace {

// One pass collects all matches, and the count ends it early. The result holds the nodes' own
// addresses, so it stays good while a caller adds children and FChildren grows.
std::vector<TXMLElement*> MatchingChildren(const TXMLElement& parent, std::string_view name) {
    std::vector<TXMLElement*> result;
    const int count = parent.CountChildren(name);
    result.reserve(size_t(count));
    const std::string_view key = TextBeforeBlank(name);
    const bool whole = key.find(':') != std::string_view::npos;
    for (int i = 0, n = parent.ChildCount(); i < n && int(result.size()) < count; ++i) {
        TXMLElement* child = parent.GetChild(i);
        if (child->Kind() != TXMLNodeKind::Element) continue;
        if (whole ? child->Name() == key : child->LocalName() == key) result.push_back(child);
    }
    return result;
}

// The object joins the list only after it was read in full; if reading throws, it is destroyed
// here because no list owns it yet.
void AppendRead(TSerializableList& list, const TSerializableClass& cls, TXMLElement& source) {
    TSerializable* object = CreateSerializable(cls);
    if (!object) return;
    try {
        object->ReadFrom(source);
    } catch (...) {
        object->Destroy();
        throw;
    }
    list.Add(object);
}

}  // namespace

// The items lie directly under this element without a wrapper. With 2 matching children and 3
// items, the first two are written into and one child is added. A null item still takes its child,
// so later items keep their positions.
void TXMLElement::WriteRepeatedList(std::string_view name, TSerializableList* list) {
    if (!list) return;
    std::vector<TXMLElement*> existing = MatchingChildren(*this, name);
    for (int i = 0; i < list->Count(); ++i) {
        TXMLElement* child = size_t(i) < existing.size() ? existing[size_t(i)] : AddChild(name);
        if (TSerializable* item = list->GetItem(i)) item->WriteTo(*child);
    }
}

void TXMLElement::ReadRepeatedList(std::string_view name, TSerializableList* list) {
    if (!list) return;
    list->ClearOwned();
    // Without an item class no objects can be made, so the list stays empty.
    if (!list->ItemClass()) return;
    for (TXMLElement* child : MatchingChildren(*this, name)) AppendRead(*list, *list->ItemClass(), *child);
}

// Like WriteRepeatedList, but each child carries its item's type, and a reused one is retyped
// before it is written. Null items are skipped without adding a child.
void TXMLElement::WriteTypedList(std::string_view name, TSerializableList* list) {
    if (!list) return;
    std::vector<TXMLElement*> existing = MatchingChildren(*this, name);
    for (int i = 0; i < list->Count(); ++i) {
        TSerializable* item = list->GetItem(i);
        if (!item) continue;
        const std::string descriptor = TypedDescriptor(name, item);
        TXMLElement* child;
        if (size_t(i) < existing.size()) {
            child = existing[size_t(i)];
            RetypeChild(*child, descriptor);
        } else {
            child = AddChild(descriptor);
        }
        child->FTyped = true;
        item->WriteTo(*child);
    }
}

void TXMLElement::ReadTypedList(std::string_view name, TSerializableList* list) {
    if (!list) return;
    list->ClearOwned();
    if (!list->ItemClass()) return;
    // The class is chosen per child, so one list can hold objects of different classes; the list's
    // item class is the fallback.
    for (TXMLElement* child : MatchingChildren(*this, name))
        AppendRead(*list, ClassOfChild(child, *list->ItemClass()), *child);
}

void TXMLElement::WriteRepeatedStrings(std::string_view name, TStrings* strings) {
    if (!strings) return;
    std::vector<TXMLElement*> existing = MatchingChildren(*this, name);
    for (int i = 0; i < strings->Count(); ++i) {
        TXMLElement* child = size_t(i) < existing.size() ? existing[size_t(i)] : AddChild(name);
        child->FText = strings->Get(i);
    }
}

void TXMLElement::ReadRepeatedStrings(std::string_view name, TStrings* strings) {
    if (!strings) return;
    strings->Clear();
    for (TXMLElement* child : MatchingChildren(*this, name)) strings->Add(child->FText);
}

// Unlike WriteRepeatedStrings, this puts the strings into item children of one named element,
// which is emptied first.
void TXMLElement::WriteStringList(std::string_view name, TStrings* strings) {
    if (!strings) return;
    TXMLElement* child = FindChild(name);
    if (!child) child = AddChild(name);
    child->Clear();
    for (int i = 0; i < strings->Count(); ++i) child->AddChild("item", strings->Get(i));
}

void TXMLElement::ReadStringList(std::string_view name, TStrings* strings) {
    if (!strings) return;
    strings->Clear();
    const TXMLElement* child = FindChild(name);
    if (!child) return;
    // Takes every element below the list element whatever its name, as ReadList does; comments and
    // CDATA are passed over.
    for (const TXMLElement* item : child->FChildren)
        if (IsElementNode(item)) strings->Add(item->FText);
}

// --- Sections and document ---

const TSerializableClass& TXMLCDataSection::StaticClass() {
    return SerializableClass<TXMLCDataSection, TXMLElement>("TXMLCDataSection");
}

const TSerializableClass& TXmlCommentSection::StaticClass() {
    return SerializableClass<TXmlCommentSection, TXMLElement>("TXmlCommentSection");
}

const TSerializableClass& TXMLDocument::StaticClass() {
    return SerializableClass<TXMLDocument, TXMLElement>("TXMLDocument");
}

TXMLDocument::TXMLDocument(std::string_view descriptor) : TXMLElement(descriptor) {
    // Goes through SetAttribute, so a declaration already in the descriptor is replaced, not
    // doubled, and a list shared through the cache is copied first.
    SetAttribute("xmlns:xsd", SchemaNamespace);
    SetAttribute("xmlns:xsi", SchemaInstanceNamespace);
}

// These comments are kept outside FChildren, so clearing the children does not reach them and they
// need freeing here.
void TXMLDocument::FreeLeadingComments() {
    std::vector<TXmlCommentSection*> comments;
    comments.swap(FLeadingComments);
    for (TXmlCommentSection* c : comments) c->Destroy();
}

void TXMLDocument::Clear() {
    FreeLeadingComments();
    TXMLElement::Clear();
}

// The document keeps ownership; the returned pointer is good until the leading comments are freed.
TXmlCommentSection* TXMLDocument::AddLeadingComment(std::string_view text) {
    auto* comment = CreateSerializable<TXmlCommentSection>();
    comment->SetText(text);
    FLeadingComments.push_back(comment);
    return comment;
}

// --- TXMLVariantSchema ---

const TSerializableClass& TXMLVariantSchema::StaticClass() {
    return SerializableClass<TXMLVariantSchema, TSerializable>("TXMLVariantSchema");
}

// Sets the pointer to null without freeing, so it must not run while a parsed tree is held;
// Finalize is the one that frees.
void TXMLVariantSchema::Initialize() {
    FText.clear();
    FElement = nullptr;
}

void TXMLVariantSchema::Finalize() { FreeAndNil(FElement); }

// The same text keeps the parsed tree. Another text frees it, and pointers obtained from Element
// are then no longer valid.
void TXMLVariantSchema::SetText(std::string_view text) {
    if (text == FText) return;
    FText = text;
    FreeAndNil(FElement);
}

// Parses at the first request after the text changed. The schema owns the tree, and changes made
// to it do not flow back into FText.
TXMLElement* TXMLVariantSchema::Element() {
    if (!FElement) Parse();
    return FElement;
}

// The new tree is held by a local owner until it is read completely. If reading throws, it is
// freed, FElement stays null and the next call of Element tries again.
void TXMLVariantSchema::Parse() {
    FreeAndNil(FElement);
    TSerializablePtr<TXMLElement> element(CreateSerializable<TXMLElement>());
    TSerializablePtr<TXMLStringSerializer> reader(CreateSerializable<TXMLStringSerializer>(FText));
    element->ReadFrom(*reader);
    FElement = element.release();
}

void TXMLVariantSchema::WriteTo(TSerializer& serializer) {
    if (dynamic_cast<TXMLTextSerializer*>(&serializer)) {
        Element()->WriteTo(serializer);
    } else if (auto* target = dynamic_cast<TXMLElement*>(&serializer)) {
        // Into a tree the fragment's content is copied, so a typed "schema" object written
        // into a document keeps what it holds.
        target->AssignContent(*Element());
    }
}

// Whatever the serializer holds is first turned into XML text; the flush has to come before the
// text is taken. The tree is built later, when Element is called.
void TXMLVariantSchema::ReadFrom(TSerializer& serializer) {
    TSerializablePtr<TXMLStringSerializer> text(CreateSerializable<TXMLStringSerializer>());
    serializer.WriteTo(*text);
    text->Flush();
    SetText(text->TakeText());
}

}  // namespace velmora
