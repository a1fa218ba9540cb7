#pragma once
// Going through a text without keeping a tree of it, for readers that must know what a text holds
// before they build a tree of it (a typed document is read whole): each element is the one element
// kept for its depth, what the text holds is counted and refused past its bounds.
#include "rtl/XmlParsers.h"

#include <cstdint>
#include <string_view>
#include <vector>

namespace velmora {

// How many elements, comments and sections, and how many attributes, a document read whole as a
// tree may hold. Its markup is bounded as a cache list's is (TXMLMarkup::Bounded). The system's
// documents give an element a type, a namespace declaration or a few short attributes of a
// schema: at most about one each; hand-written portal records hold a few fields each.
inline constexpr int64_t MaxTypedDocumentNodes = 1000000;
inline constexpr int64_t MaxTypedDocumentAttributes = 1000000;

// The container a reader of the text's outline hands the base reader, and what it learns, made
// before the reader.
struct TXMLOutlineParts {
    TSerializablePtr<TXMLElement> Container{CreateSerializable<TXMLElement>()};
    TXMLParseInfo Info;
};

// Reads a text event by event without keeping a tree: each element is the one element this reader
// keeps for its depth, emptied when the next one there starts, and a comment or a section goes
// when the next one comes. What the text holds is counted, and refused past MaxNodes nodes or
// MaxAttributes attributes; so is markup past its bounds (Markup).
class TXMLOutlineReader : private TXMLOutlineParts, public TXMLEventReader {
public:
    TXMLOutlineReader(std::string_view text, int64_t maxNodes, int64_t maxAttributes, TXMLMarkup markup);

    const std::string& RootName() const { return Info.RootName; }
    // Reads on until the root's first element, comment or section has started, or to the end:
    // the root's name is then known.
    void ReadToRootContent();
    void ReadToEnd();

protected:
    TXMLElement* NewElement(TXMLElement&, size_t depth) override;
    void SectionAdded(TXMLElement& section, size_t) override;
    void ElementStarted(TXMLElement&, size_t) override;
    void AttributesFound(TXMLElement&, size_t, size_t count) override;

private:
    void CountNode();

    int64_t FMaxNodes;
    int64_t FMaxAttributes;
    int64_t FNodes = 0;
    int64_t FAttributes = 0;
    bool FPauseAtContent = false;
    std::vector<TSerializablePtr<TXMLElement>> FElements;  // by depth
    TSerializablePtr<TXMLElement> FLastSection;
};

// Goes through the text of a document to be read whole as a tree, keeping no tree: raises
// EPortalServiceError with the line of the fault when it passes the bounds above (markup bounded,
// more than MaxTypedDocumentNodes nodes or MaxTypedDocumentAttributes attributes).
void CheckBoundedXMLText(std::string_view text);
// ParseXMLText for a document read whole as a tree: CheckBoundedXMLText first, so that a text past
// the bounds is refused before any tree of it is built, and then nothing is appended.
void ParseBoundedXMLText(std::string_view text, TXMLDocument& document, TXMLParseInfo* info = nullptr);

}  // namespace velmora
