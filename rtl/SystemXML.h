#pragma once
// The system's own XML element tree. An element is a node and at the same time a serializer
// whose values are its child elements: an object writing itself into an element makes one
// child per field, named by the field's descriptor, and reads itself back by finding them.
// The text serializers turn a tree into XML text (4 blanks per level, CR LF) and read it back.
#include "rtl/SystemSerialiser.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

VELMORA_EXCEPTION_CLASS(EPortalServiceError, Exception)

namespace velmora {

class TXMLElement;
class TXMLCDataSection;
class TXmlCommentSection;
class TXMLTextSerializer;

// Byte encodings of XML text. Inside the tree every text is UTF-8.
enum class TXMLEncoding { Windows1252, Utf8 };

// The encoding a declaration names: UTF-8 for "UTF-8" (any case), else windows-1252.
TXMLEncoding XMLEncodingOf(std::string_view name);
// Whether the readers understand the encoding a declaration names: UTF-8, windows-1252, and
// the subsets of windows-1252 (ISO-8859-1 and US-ASCII, read as windows-1252).
bool IsReadableXMLEncoding(std::string_view name);
// The name a written declaration gives: the document's own when the bytes are written in it,
// else "windows-1252", in which they then are.
std::string WrittenXMLEncoding(std::string_view name);

struct TXMLAttribute {
    std::string Name;
    std::string Value;
};

// An element's attributes in order; the attribute part of a start tag.
class TXMLAttributes : public TSerializable {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    int Count() const { return int(FItems.size()); }
    const TXMLAttribute& Get(int index) const { return FItems.at(size_t(index)); }
    TXMLAttribute* Find(std::string_view name);
    const TXMLAttribute* Find(std::string_view name) const;
    void Add(std::string_view name, std::string_view value);
    void Reserve(int count) { FItems.reserve(size_t(count)); }
    // Replaces the value of the first attribute of that name, or appends one.
    void Set(std::string_view name, std::string_view value);
    // Sets each of Source's attributes in its order, as Set does, in one pass over both lists.
    void SetAll(const TXMLAttributes& source);
    // Removes every attribute of that name.
    void Remove(std::string_view name);
    // Removes them all.
    void Clear();
    // Replaces the list by the pairs of `name="value"` pieces separated by blanks.
    void ParseAttributes(std::string_view text);

    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& serializer) override;
    // The attribute part of a start tag, at the serializer's level.
    void WriteXML(TXMLTextSerializer& out);

protected:
    ~TXMLAttributes() override;

private:
    std::vector<TXMLAttribute> FItems;
};

enum class TXMLNodeKind { Element, CData, Comment };

// The name a list item's own value is written and read under, within the item's element.
inline constexpr std::string_view XMLListItemName = "_listitem_";

// Counts the elements (CDATA and comment sections among them) made and freed while it is
// installed, and the most that were held at once: what a test checks of a reader's memory. The
// attributes of elements are counted alike, as they are added and removed.
struct TXMLNodeCounter {
    std::atomic<int64_t> Held{0};
    std::atomic<int64_t> Peak{0};
    std::atomic<int64_t> AttributesHeld{0};
    std::atomic<int64_t> AttributesPeak{0};
};
// Installs Counter (null: none, as at the start) and answers the one installed before.
TXMLNodeCounter* SetXMLNodeCounter(TXMLNodeCounter* counter);

class TXMLElement : public TSerializer {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    TXMLElement();
    // Name from the descriptor's name part; the attributes after its first blank.
    explicit TXMLElement(std::string_view descriptor, TXMLElement* parent = nullptr, std::string_view text = {});

    void Destroy() override;
    // Frees the children and attributes; name and text stay.
    virtual void Clear();
    TXMLNodeKind Kind() const { return FKind; }

    const std::string& Name() const { return FName; }
    void SetName(std::string_view name);
    std::string_view LocalName() const { return std::string_view(FName).substr(FLocalStart); }
    TXMLElement* Parent() const { return FParent; }
    // Elements made from one descriptor share its attributes: they change through the element.
    const TXMLAttributes* Attributes() const { return FAttributes.Get(); }
    // Only a typed element writes its xsi:type attribute into XML text.
    bool Typed() const { return FTyped; }
    void SetTyped(bool typed) { FTyped = typed; }
    // The line of the start tag in the text it was read from; 0 when not read.
    int Line() const { return FLine; }
    void SetLine(int line) { FLine = line; }

    const std::string& GetText() const { return FText; }
    void SetText(std::string_view text) { FText = text; }
    void SetText(std::string&& text) { FText = std::move(text); }
    void SetText(const char* text) { FText = text; }
    void AppendText(std::string_view text) { FText += text; }

    // Look-ups by a descriptor's name part: with a ":" the whole names are compared, without
    // one the local names; exact and case-sensitive. CDATA and comment children never match.
    TXMLElement* FindChild(std::string_view descriptor) const;
    TXMLElement* FindChildN(std::string_view descriptor, int n) const;
    int CountChildren(std::string_view descriptor) const;
    // Every child counts here, sections included. EListError outside.
    TXMLElement* GetChild(int index) const;
    int ChildCount() const { return int(FChildren.size()); }
    std::string GetChildText(std::string_view descriptor) const;
    void SetChildText(std::string_view descriptor, std::string_view text);
    TXMLElement* AddChild(std::string_view descriptor, std::string_view text = {});
    // Appends an element made elsewhere; this element owns it from now on.
    TXMLElement* AdoptChild(TXMLElement* child);
    // Hands every child over to `target` (appended after its own), leaving none here.
    void MoveChildrenTo(TXMLElement& target);
    // Takes the child at index out of this element; the caller owns it from now on. Nil outside.
    TXMLElement* TakeChild(int index);
    // Back to the state of a new element for a reader that reuses its elements: no children,
    // attributes, text, type or line. The name stays until it is
    // set, the parent stays; the texts keep their storage.
    void Reset();
    TXMLCDataSection* AddCData(std::string_view text);
    TXmlCommentSection* AddComment(std::string_view text);

    const TXMLAttribute* FindAttribute(std::string_view name) const;
    std::string GetAttribute(std::string_view name) const;
    void SetAttribute(std::string_view name, std::string_view value);
    // Appends without looking for one of that name: for a reader of start tags, which cannot
    // repeat a name. Reserving first spares the list growing step by step.
    void AddAttribute(std::string_view name, std::string_view value);
    void ReserveAttributes(int count);
    void RemoveAttribute(std::string_view name);
    void SetAttributesText(std::string_view text);

    // The element as XML text (a document with its declaration); lines end with CR LF.
    std::string GetXMLText();
    // The same text handed to Sink in pieces as it is made, never held whole (a long list written
    // to a file).
    using TTextSink = std::function<void(std::string_view piece)>;
    void WriteXMLText(const TTextSink& sink);
    // The descriptor's name part with xsi:type="ns1:<registered name>", or the descriptor
    // unchanged when the object's class is not registered.
    static std::string TypedDescriptor(std::string_view descriptor, const TSerializable* object);
    // The class named by the child's xsi:type, `expected` when it names none that fits.
    static const TSerializableClass& ClassOfChild(const TXMLElement* child, const TSerializableClass& expected);

    // Replaces this element's text and children by copies of `source`'s, and sets its
    // attributes on this element.
    void AssignContent(const TXMLElement& source);

    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& serializer) override;

    bool HasValue(std::string_view name) override;
    void ReadString(std::string_view name, std::string& value) override;
    void WriteString(std::string_view name, std::string_view value) override;
    void ReadObject(std::string_view name, TSerializable* object) override;
    void WriteObject(std::string_view name, TSerializable* object) override;
    TSerializable* ReadNewObject(std::string_view name, const TSerializableClass& baseClass) override;
    void WriteTypedObject(std::string_view name, TSerializable* object) override;
    void WriteList(std::string_view name, TSerializableList* list) override;
    void ReadList(std::string_view name, TSerializableList* list) override;
    void ReadRepeatedList(std::string_view name, TSerializableList* list) override;
    void WriteRepeatedList(std::string_view name, TSerializableList* list) override;
    void ReadTypedList(std::string_view name, TSerializableList* list) override;
    void WriteTypedList(std::string_view name, TSerializableList* list) override;
    void ReadRepeatedStrings(std::string_view name, TStrings* strings) override;
    void WriteRepeatedStrings(std::string_view name, TStrings* strings) override;
    void WriteStringList(std::string_view name, TStrings* strings) override;
    void ReadStringList(std::string_view name, TStrings* strings) override;

    // Diagnostics go to the root's list.
    void AddDiagnostic(int line, std::string text) override;

protected:
    ~TXMLElement() override;
    int ValueLine(std::string_view name) override;
    TXMLNodeKind FKind = TXMLNodeKind::Element;
    // Writes the start tag, content and end tag at the serializer's level.
    virtual void WriteXML(TXMLTextSerializer& out);
    virtual void ReadXML(TXMLTextSerializer& in);
    void ReadContent(TXMLTextSerializer& in);

private:
    struct TChildIndex;
    const TChildIndex& Index() const;
    void DropIndex() const;
    // GetXMLText and WriteXMLText: the text not handed to Sink (all of it without one).
    std::string WrittenXMLText(const TTextSink& sink);
    // The name and where its local part begins, without a word to the parent.
    void SetOwnName(std::string_view name);
    static bool NameMatches(const TXMLElement& child, std::string_view key, bool whole);
    // One bit per local name of a child: a name whose bit is clear names no child, so an
    // object writing its fields into a new element does not scan the ones it wrote before.
    static uint64_t NameBit(std::string_view localName);
    bool MayHaveChild(std::string_view key, size_t colon) const;
    void NoteChildName(const TXMLElement& child) { FChildNames |= NameBit(child.LocalName()); }

    // The attributes of the descriptors used under a root, parsed once and shared.
    TSerializableRef<TXMLAttributes> DescriptorAttributes(std::string_view text);
    // The attributes to change: made when there are none, copied when they are shared.
    TXMLAttributes& OwnAttributes();

    std::string FName;
    uint32_t FLocalStart = 0;  // where the local name begins in FName
    TXMLElement* FParent = nullptr;
    TSerializableRef<TXMLAttributes> FAttributes;
    std::vector<TXMLElement*> FChildren;  // owned
    uint64_t FChildNames = 0;  // the children's NameBits, and maybe those of children gone
    std::string FText;
    bool FTyped = false;
    int FLine = 0;
    mutable std::unique_ptr<TChildIndex> FIndex;
    struct TDescriptorCache;
    std::unique_ptr<TDescriptorCache> FDescriptorCache;  // at a root only

    friend class TXMLTextSerializer;
    friend class TXMLDocument;
};

// A CDATA section: a child without a name whose text is the section's content.
class TXMLCDataSection : public TXMLElement {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    TXMLCDataSection() { FKind = TXMLNodeKind::CData; }

protected:
    void WriteXML(TXMLTextSerializer& out) override;
    void ReadXML(TXMLTextSerializer& in) override;
};

// A comment: a child without a name whose text is the comment's content.
class TXmlCommentSection : public TXMLElement {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    TXmlCommentSection() { FKind = TXMLNodeKind::Comment; }

protected:
    void WriteXML(TXMLTextSerializer& out) override;
    void ReadXML(TXMLTextSerializer& in) override;
};

// The root: an element with the XML declaration's encoding and the comments before the root.
class TXMLDocument : public TXMLElement {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    TXMLDocument() : TXMLDocument(std::string_view{}) {}
    // Adds xmlns:xsd and xmlns:xsi, in this order.
    explicit TXMLDocument(std::string_view descriptor);

    void Clear() override;

    const std::string& Encoding() const { return FEncoding; }
    void SetEncoding(std::string_view encoding) { FEncoding = encoding; }
    int LeadingCommentCount() const { return int(FLeadingComments.size()); }
    TXmlCommentSection* LeadingComment(int index) const { return FLeadingComments.at(size_t(index)); }
    TXmlCommentSection* AddLeadingComment(std::string_view text);

protected:
    void WriteXML(TXMLTextSerializer& out) override;
    void ReadXML(TXMLTextSerializer& in) override;

private:
    void FreeLeadingComments();
    std::string FEncoding = "windows-1252";
    std::vector<TXmlCommentSection*> FLeadingComments;  // owned
};

// An XML fragment held as text (XML type name "schema"); its element is parsed on first use.
class TXMLVariantSchema : public TSerializable {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    void Initialize() override;
    void Finalize() override;

    const std::string& Text() const { return FText; }
    // A different text drops the parsed element.
    void SetText(std::string_view text);
    // Parses on demand; EPortalServiceError for text that is no XML.
    TXMLElement* Element();
    virtual void Parse();

    void WriteTo(TSerializer& serializer) override;
    void ReadFrom(TSerializer& serializer) override;

private:
    std::string FText;  // XML text in windows-1252, as the writer makes it
    TXMLElement* FElement = nullptr;
};

// Writes XML text line by line and reads it token by token. The nesting level belongs to the
// serializer, so every write starts at 0 and an error cannot leave it raised.
class TXMLTextSerializer : public TSerializer {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    void Destroy() override;

    void Write(std::string_view text) override;
    void WriteLine(std::string_view text) override;
    void Flush() override;

    void NextToken(std::string& token) override;
    void ReadLineRest(std::string& text) override;
    void CurrentToken(std::string& token) override;
    // Raises EPortalServiceError naming the line being read.
    void Error(std::string_view message) override;
    void AddDiagnostic(int line, std::string text) override;

    void Expect(std::string_view token);
    bool Accept(std::string_view token);
    void SkipProlog();
    void SeekElement(std::string_view name);
    void ExpectEndTag(std::string_view name);
    // Input bytes as UTF-8 text, without the control characters XML cannot hold (each one
    // noted as a diagnostic of `where` unless that is empty).
    std::string DecodeRaw(std::string_view bytes, std::string_view where);
    const std::string& Token() const { return FToken; }
    int LineNumber() const { return FLineNumber; }

    int Level() const { return FLevel; }
    TXMLEncoding InputEncoding() const { return FInputEncoding; }
    void SetInputEncoding(TXMLEncoding encoding) { FInputEncoding = encoding; }
    TXMLEncoding OutputEncoding() const { return FOutputEncoding; }
    void SetOutputEncoding(TXMLEncoding encoding) { FOutputEncoding = encoding; }
    // Lines written so far (for diagnostics of the writer).
    int OutputLineCount() const { return FOutputLines; }

    void ReadString(std::string_view name, std::string& value) override;
    void WriteString(std::string_view name, std::string_view value) override;
    void ReadObject(std::string_view name, TSerializable* object) override;
    void WriteObject(std::string_view name, TSerializable* object) override;
    void WriteRepeatedList(std::string_view name, TSerializableList* list) override;
    void WriteRepeatedStrings(std::string_view name, TStrings* strings) override;

protected:
    // Output helpers that append to the pending line without temporaries.
    void AppendIndent(int level);
    void AppendRaw(std::string_view text) { FPending += text; }
    // Element and attribute names in the output encoding.
    void AppendName(std::string_view name);
    // Escapes and encodes element text or an attribute value; drops what XML cannot hold.
    void AppendText(std::string_view utf8, bool attribute, std::string_view where);
    void EndLine();
    void OpenElement(std::string_view name);
    void CloseElement(std::string_view name);

    // Tokenizer.
    void NextChar();
    void AddChar();
    void ReadUntil(std::string_view terminator);
    void ScanToken();
    void Classify();
    void SkipProcessingInstruction();
    void SkipToTag();
    // Token bytes as UTF-8 text, entity and character references decoded.
    std::string DecodeText(std::string_view bytes, std::string_view where);
    // The token that a matching element's content is made of, and the blanks the tokenizer
    // dropped before the last "<" (the whole content of an element holding only blanks).
    std::string TakeDroppedWhitespace();

    // Raises the level for one element's inside; lowered again on every path.
    struct TLevelScope {
        explicit TLevelScope(TXMLTextSerializer& s) : S(s) { ++S.FLevel; }
        ~TLevelScope() { --S.FLevel; }
        TXMLTextSerializer& S;
    };
    // Guards the reader's recursion.
    struct TDepthScope {
        explicit TDepthScope(TXMLTextSerializer& s);
        ~TDepthScope() { --S.FDepth; }
        TXMLTextSerializer& S;
    };

private:
    // Output.
    std::string FPending;
    int FLevel = 0;
    int FOutputLines = 0;
    TXMLEncoding FOutputEncoding = TXMLEncoding::Windows1252;
    // Input.
    std::string FLine;
    size_t FPos = 0;  // next character to read (0-based)
    int FCh = ' ';
    std::string FToken;
    bool FInContent = false;
    bool FCDataPending = false;
    bool FCommentPending = false;
    bool FAtEnd = false;
    int FLineNumber = 0;
    int FDepth = 0;
    std::string FDroppedWhitespace;
    TXMLEncoding FInputEncoding = TXMLEncoding::Windows1252;

    friend class TXMLElement;
    friend class TXMLAttributes;
    friend class TXMLCDataSection;
    friend class TXmlCommentSection;
    friend class TXMLDocument;
};

// The text serializer over one in-memory text: output is appended to Text, input taken from
// its front.
class TXMLStringSerializer : public TXMLTextSerializer {
public:
    static const TSerializableClass& StaticClass();
    const TSerializableClass& ClassType() const override { return StaticClass(); }

    TXMLStringSerializer() = default;
    explicit TXMLStringSerializer(std::string text) : FText(std::move(text)) {}
    // Output is then handed to Sink whenever a piece of some tens of kilobytes is made, and the
    // rest on Flush; Text holds only what was not handed on. Dropped when the serializer goes.
    void SetSink(TXMLElement::TTextSink sink) { FSink = std::move(sink); }
    void Flush() override;
    void Destroy() override;

    // The text not read yet (all of it when nothing was read).
    std::string_view Text() const { return std::string_view(FText).substr(FReadPos); }
    void SetText(std::string text);
    // Hands the text over, leaving the serializer empty.
    std::string TakeText();

    bool InputLine(std::string& line) override;
    bool OutputLine(std::string_view line) override;
    bool OutputRaw(std::string_view text) override;

private:
    void HandOn(size_t least);

    std::string FText;
    size_t FReadPos = 0;
    TXMLElement::TTextSink FSink;
};

// Appends a new item to List and reads it from Element, as ReadList reads each element of a
// list; nothing when List makes no items.
void ReadListItem(TSerializableList& list, TXMLElement& element);

// Element text escaped for "&", "<" and ">" (nothing else changes).
std::string EscapeXMLText(std::string_view text);

}  // namespace velmora
