#pragma once
// Reading whole XML texts into the element tree, and the text routines of the readers.
#include "rtl/SystemXML.h"

#include <expat.h>

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// --- Bounds of what expat holds ---
//
// What reading a text through expat may cost, whatever the text holds, for the readers that bound
// it (S3's SOAP answers, the module's own files). Expat builds all of a start tag's attributes, and
// checks them for duplicates, before a reader hears of the tag, and it keeps every name of an
// element or attribute it has read until the text ends. So such a reader hands expat the text in
// pieces, refuses a tag, comment or processing instruction longer than MaxXMLTagLength before
// expat holds much more than that (an unfinished one as it is fed, a finished one at its event),
// and gives expat its memory through a counting parser that refuses what would take it past its
// limit (texts of a great many different names). Element texts and CDATA sections come to the
// reader as they are read and are bounded by neither.

// Far above what any text the module reads needs: its tags are a name and a few short attributes
// (a type, the namespace declarations), a few hundred bytes at most; and a few dozen names.
inline constexpr size_t MaxXMLTagLength = 64 * 1024;
inline constexpr size_t MaxXMLParserMemory = 16 << 20;

// The length of the next piece of a text of `textSize` bytes to hand expat from `offset` on,
// `lastEventAt` being where expat's last event stood (XML_GetCurrentByteIndex; negative before
// the first call). In pieces: one call with a whole large text makes expat copy it into a buffer
// of its own first. A token not finished at the end of a piece is read again from its start with
// the next one, so while one stays open (a long attribute value, comment or name) each piece is
// three times what expat holds of it: what it holds grows fourfold at each call, the token's bytes
// are read about 1.3 times in all, and expat never holds more than four times the token. Once it
// ends, the pieces are short again.
size_t XmlPieceLength(size_t offset, long long lastEventAt, size_t textSize);
// How many bytes before `offset` expat holds unread, arguments as above: the token still open at
// the end of what it was handed (text is handed on as it is read, so this is markup: a tag, a
// comment, a processing instruction), 0 when none is.
size_t XmlOpenTokenLength(size_t offset, long long lastEventAt);

// What the token that starts Text is ("a tag", "a comment", "a processing instruction", "a
// reference", "a token"), for the reason it is refused.
const char* XmlTokenKind(std::string_view text);
// The reason a token of that kind is refused: "a tag longer than 65536 bytes".
std::string XmlTooLongText(const char* kind);
// Whether the markup of the event expat is reporting is longer than MaxXMLTagLength.
bool XmlEventTooLong(XML_Parser parser);
// Whether the character data expat is reporting is a reference ("&#65;", "&amp;") longer than
// MaxXMLTagLength, Text being what the parser is handed from byte TextStart on (at least from its
// unread rest). A reference is markup as a tag is, bounded alike whether the parser was handed it
// whole or across pieces; the text around references is not, nor a CDATA section's, where "&" is
// a character (the caller knows when it reads one).
bool XmlReferenceTooLong(XML_Parser parser, std::string_view text, size_t textStart = 0);

// An expat parser whose every block is counted against Limit, from its making to its end: a block
// that would take it past Limit is refused, which expat reports as running out of memory
// (OverLimit then tells the two apart). Peak is raised to the most it held at once. Make, feed,
// resume and free it through this object only: the count follows the calls made through it.
class TCountedXmlParser {
public:
    TCountedXmlParser(const char* encoding, std::atomic<size_t>& peak, size_t limit);
    ~TCountedXmlParser();
    TCountedXmlParser(const TCountedXmlParser&) = delete;
    TCountedXmlParser& operator=(const TCountedXmlParser&) = delete;

    // Null when expat could not make it.
    XML_Parser Get() const { return FParser; }
    bool OverLimit() const { return FMemory.OverLimit; }
    size_t Held() const { return FMemory.Held; }

    XML_Status Parse(const char* data, size_t length, bool last);
    XML_Status Resume();

    // What the counting allocator knows of one parser; public only for it.
    struct TMemory {
        size_t Held = 0;
        size_t Limit = 0;
        bool OverLimit = false;
        std::atomic<size_t>* Peak = nullptr;
    };

private:
    TMemory FMemory;
    XML_Parser FParser = nullptr;
};

// --- Reading texts into the element tree ---

// Limits: both readers refuse deeper nesting; ParseXMLText, which reads whole files, refuses
// longer text. Each with a clear error.
inline constexpr int MaxXMLDepth = 256;
inline constexpr size_t MaxXMLTextSize = size_t(512) << 20;

// Whether a reader refuses markup past the bounds above: a tag, comment or
// processing instruction longer than MaxXMLTagLength, and a text whose parser would hold more than
// MaxXMLParserMemory (a great many different names). The readers of the module's own files do, so
// that what they hold of any text stays within known figures; ParseXMLText reads any length.
enum class TXMLMarkup { Unbounded, Bounded };

// The most bytes the XML parser of one reader held at once, its buffer and all it built, since
// ResetXMLReaderParserPeak: what the readers keep of a text besides their elements and texts.
size_t XMLReaderParserPeak();
void ResetXMLReaderParserPeak();

// What ParseXMLText learnt besides the tree.
struct TXMLParseInfo {
    std::string RootName;
    std::string Encoding;  // as the declaration names it; empty without one
    TSerializerDiagnostics Diagnostics;  // characters XML cannot hold, dropped
};

// Parses Text (bytes in the encoding its declaration names; windows-1252 is understood) and
// appends the children of its root element to Document; the root's own name and attributes
// are not copied. No DTD is processed. Raises EPortalServiceError with the line of the fault,
// and then nothing is appended.
void ParseXMLText(std::string_view text, TXMLDocument& document, TXMLParseInfo* info = nullptr);

// --- What the readers make of each node ---
//
// One rule for every reader of the module's files (the cache lists, the typed documents, the
// records a portal store loads): comments, processing instructions, white space beside elements
// and the attributes that are the reader's own (namespace declarations, xsi:type) are left out
// without a word. Every other node is either read, where its reader reads it, or named at its line
// in the words UnreadXMLNodeText gives: by the tools that check a file or write it back, and by
// the load, which refuses the file.

// The nodes a reader reads or names: elements, and what an element holds besides them.
enum class TXMLNode { Element, Text, CData, Attribute };

// A node other than an element as the reader finds it.
struct TXMLFoundNode {
    TXMLNode Kind;  // Text, CData or Attribute
    TXMLElement& Holder;  // the element it stands in or on; the reader's container for the root
    size_t Depth;  // the holder's: 0 for the root, 1 for its children
    std::string_view Name;  // an attribute's; empty for the others
    int Line;  // of a text's first character other than white space, of a section's start, of an
               // attribute's start tag
};

// A control character other than tab, LF and CR, which XML cannot hold: "Control character 27".
// The module's reading leaves it out of a byte-oriented text (not UTF-16), noting it at its line
// with ControlLeftOut after it; the tools say so, and the load refuses the file.
std::string ControlCharacterText(unsigned char code);
inline constexpr std::string_view ControlLeftOut = " left out";

// Whether an attribute tells the reader how to read its element rather than holding a value: a
// namespace declaration ("xmlns", "xmlns:xsi") or xsi:type.
bool IsReadersOwnAttribute(std::string_view name);
// The name a node is counted under among its holder's children: an element's local name (the
// module reads <ns1:Description> as its field Description), "#text", "#cdata-section", or "@" and
// an attribute's name, which no element can have.
std::string XMLNodeKey(TXMLNode kind, std::string_view name);
// A node that is not read, by its holder's path ("Cache_TDownloadList/TDownloadList"): "Element
// <path>/<name>", "Text in <path>", "CDATA section in <path>", "Attribute <name> of <path>".
std::string UnreadXMLNodeText(TXMLNode kind, std::string_view holderPath, std::string_view name);
// A field its record gives twice, of which the first is read: "<record> gives the field "<field>"
// twice (lines <first> and <line>); the value of line <first>, "<kept>", is kept". Kept is shown
// as one line.
std::string RepeatedFieldText(std::string_view record, std::string_view field, int firstLine, int line,
                              std::string_view kept);

// The reading ParseXMLText does, event by event, for a reader that takes part: it may make the
// element of a start tag itself, hears of each element as its start tag is read and as it ends,
// and may pause the reading to go on later from where it stopped. Elements below the root go
// to Container (the root stands for it). Text must outlive the reader; Info's diagnostics are
// filled at once, its names as they are read.
class TXMLEventReader {
public:
    TXMLEventReader(std::string_view text, TXMLElement& container, TXMLParseInfo& info,
                    TXMLMarkup markup = TXMLMarkup::Unbounded);
    TXMLEventReader(const TXMLEventReader&) = delete;
    TXMLEventReader& operator=(const TXMLEventReader&) = delete;
    virtual ~TXMLEventReader();

    // Reads on until a hook pauses (true) or the text ends (false). Raises EPortalServiceError
    // with the line of a fault, and what a hook raised; reading then ends.
    bool Read();

protected:
    // The element of a start tag at Depth (the root's children are at 1), made a child of Parent
    // unless it is to stand alone; its name, line and attributes are set after.
    virtual TXMLElement* NewElement(TXMLElement& parent, size_t depth);
    // The start tag of Element holds Count attributes (at least one), about to be added to it; a
    // hook that refuses them keeps them from being added.
    virtual void AttributesFound(TXMLElement& element, size_t depth, size_t count) {}
    virtual void ElementStarted(TXMLElement& element, size_t depth) {}
    virtual void ElementEnded(TXMLElement& element, size_t depth) {}
    // A comment or CDATA section was added to the open element, at Depth as an element there.
    virtual void SectionAdded(TXMLElement& section, size_t depth) {}
    // A text other than white space (once for each element: its first), a CDATA section (before
    // SectionAdded) or an attribute other than the reader's own (after ElementStarted; the root's
    // as its start tag is read).
    virtual void NodeFound(const TXMLFoundNode& node) {}
    // The path of the open element at Depth: the root's name, then the names below it, joined by
    // "/".
    std::string OpenPath(size_t depth) const;
    // From a hook: the reading stops after this event and Read answers true.
    void Pause();
    // From a hook: the reading ends at this event, and Read raises EPortalServiceError with the
    // reason and the line, as for a fault of the text.
    void Refuse(std::string reason);
    // Hears of each piece of the text handed to the parser: Length bytes from Offset of the text
    // as the parser reads it (UTF-8 for a windows-1252 text). For tests of how the text is fed.
    virtual void PieceFed(size_t offset, size_t length) {}

private:
    struct TState;
    std::unique_ptr<TState> F;
};

// Named entities ("&amp;", "&lt;", "&gt;", "&apos;", "&quot;") and character references
// ("&#65;", "&#x41;") replaced; other "&" sequences stay. A replaced character never starts
// a new reference (&amp;lt; gives &lt;).
std::string UnescapeXMLText(std::string_view text);
// The text of a CDATA or comment body as read (the line break right after the opening marker
// already left out): the indentation of the first line is taken from every line that has it, a last
// line of blanks goes, and every line ends with CR LF. Empty for an empty body.
std::string SectionBodyText(std::string_view body);
// Removes one pair of double quotes around a text of two or more characters.
std::string UnquoteText(std::string_view text);

// Sends text to the debugger output in pieces of at most 200 characters, ending at line
// breaks and, for longer lines, after the last blank of a piece.
void DebugOutput(std::string_view text);
// Where the debugger output goes; none by default. Returns the previous sink.
using TDebugOutputSink = std::function<void(std::string_view piece)>;
TDebugOutputSink SetDebugOutputSink(TDebugOutputSink sink);

}  // namespace velmora
