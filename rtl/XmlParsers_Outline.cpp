/*
 * Counts the nodes and attributes of an XML text as the base reader reports them, and refuses the
 * text once either count passes its limit. One reader adds just the counting to the base reader's
 * work. The other builds on it, replaces tree building with one reusable element per depth, and
 * can stop as soon as the root's content begins.
 */
#include "rtl/XmlParsers_Outline.h"

#include <string>

namespace velmora {

TXMLElement* TXMLElementPerDepth::At(size_t depth) {
    // A slot skipped by the resize stays null until its own depth is asked for.
    if (FElements.size() <= depth) FElements.resize(depth + 1);
    if (FElements[depth])
        FElements[depth]->Reset();
    else
        FElements[depth].reset(CreateSerializable<TXMLElement>());
    return FElements[depth].get();
}

TXMLCountingReader::TXMLCountingReader(std::string_view text, TXMLElement& container, TXMLParseInfo& info,
                                       int64_t maxNodes, int64_t maxAttributes, TXMLMarkup markup)
    : TXMLEventReader(text, container, info, markup), FMaxNodes(maxNodes), FMaxAttributes(maxAttributes) {}

TXMLElement* TXMLCountingReader::NewElement(TXMLElement& parent, size_t depth) {
    CountNode();
    return TXMLEventReader::NewElement(parent, depth);
}

void TXMLCountingReader::SectionAdded(TXMLElement&, size_t) { CountNode(); }

void TXMLCountingReader::AttributesFound(TXMLElement&, size_t, size_t count) {
    FAttributes += int64_t(count);
    if (FAttributes > FMaxAttributes)
        Refuse("the document holds more than " + std::to_string(FMaxAttributes) + " attributes");
}

void TXMLCountingReader::CountNode() {
    // Reaching the limit exactly is accepted: with FMaxNodes at 2, the third node is refused.
    if (++FNodes > FMaxNodes)
        Refuse("the document holds more than " + std::to_string(FMaxNodes) + " elements, comments and sections");
}

TXMLOutlineReader::TXMLOutlineReader(std::string_view text, int64_t maxNodes, int64_t maxAttributes,
                                     TXMLMarkup markup)
    : TXMLCountingReader(text, *Container, Info, maxNodes, maxAttributes, markup) {}

void TXMLOutlineReader::ReadToRootContent() {
    FPauseAtContent = true;
    Read();
    FPauseAtContent = false;
}

void TXMLOutlineReader::ReadToEnd() {
    while (Read()) {
    }
}

TXMLElement* TXMLOutlineReader::NewElement(TXMLElement&, size_t depth) {
    // Counted here because this override bypasses TXMLCountingReader::NewElement, which would
    // count it.
    CountNode();
    return FElements.At(depth);
}

void TXMLOutlineReader::SectionAdded(TXMLElement& section, size_t depth) {
    TXMLCountingReader::SectionAdded(section, depth);
    TXMLElement* parent = section.Parent();
    // Taking the section out keeps its parent from growing with each comment read.
    FLastSection.reset(parent->TakeChild(parent->ChildCount() - 1));
    if (FPauseAtContent) Pause();
}

void TXMLOutlineReader::ElementStarted(TXMLElement&, size_t) {
    if (FPauseAtContent) Pause();
}

}  // namespace velmora
