#pragma once
// Going through a text counting what it holds, refused past its bounds: while a tree of it is built,
// or without keeping one (each element is then the one element kept for its depth), for readers
// that must know what a text holds before they build a tree of it.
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

// Counts what a text holds as it is read, and refuses it past MaxNodes nodes (elements, comments
// and sections) or MaxAttributes attributes; so is markup past its bounds (Markup). Elements are
// made as the base reader makes them, so that a reader that keeps a tree bounds it while building
// it, in the one reading.
class TXMLCountingReader : public TXMLEventReader {
public:
    TXMLCountingReader(std::string_view text, TXMLElement& container, TXMLParseInfo& info, int64_t maxNodes,
                       int64_t maxAttributes, TXMLMarkup markup);

protected:
    TXMLElement* NewElement(TXMLElement& parent, size_t depth) override;
    void SectionAdded(TXMLElement& section, size_t depth) override;
    void AttributesFound(TXMLElement& element, size_t depth, size_t count) override;
    // Counts one more node: a reader that makes its elements itself calls it for each.
    void CountNode();

private:
    int64_t FMaxNodes;
    int64_t FMaxAttributes;
    int64_t FNodes = 0;
    int64_t FAttributes = 0;
};

// One element for each depth, made once and emptied for every element read there: what a reader
// that keeps no tree hands the base reader.
class TXMLElementPerDepth {
public:
    TXMLElement* At(size_t depth);

private:
    std::vector<TSerializablePtr<TXMLElement>> FElements;  // by depth
};

// The container a reader hands the base reader, and what it learns, made before the reader (a
// private base listed before it).
struct TXMLReaderParts {
    TSerializablePtr<TXMLElement> Container{CreateSerializable<TXMLElement>()};
    TXMLParseInfo Info;
};

// Reads a text event by event without keeping a tree: each element is the one element this reader
// keeps for its depth, emptied when the next one there starts, and a comment or a section goes
// when the next one comes. What the text holds is counted as TXMLCountingReader counts it.
class TXMLOutlineReader : private TXMLReaderParts, public TXMLCountingReader {
public:
    TXMLOutlineReader(std::string_view text, int64_t maxNodes, int64_t maxAttributes, TXMLMarkup markup);

    const std::string& RootName() const { return Info.RootName; }
    // Reads on until the root's first element, comment or section has started, or to the end:
    // the root's name is then known.
    void ReadToRootContent();
    void ReadToEnd();

protected:
    TXMLElement* NewElement(TXMLElement&, size_t depth) override;
    void SectionAdded(TXMLElement& section, size_t depth) override;
    void ElementStarted(TXMLElement&, size_t) override;

private:
    bool FPauseAtContent = false;
    TXMLElementPerDepth FElements;
    TSerializablePtr<TXMLElement> FLastSection;
};

}  // namespace velmora
