#include "rtl/XmlParsers_Outline.h"

#include <string>

namespace velmora {

TXMLOutlineReader::TXMLOutlineReader(std::string_view text, int64_t maxNodes, int64_t maxAttributes,
                                     TXMLMarkup markup)
    : TXMLEventReader(text, *Container, Info, markup), FMaxNodes(maxNodes), FMaxAttributes(maxAttributes) {}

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
    CountNode();
    if (FElements.size() <= depth) FElements.resize(depth + 1);
    if (FElements[depth])
        FElements[depth]->Reset();
    else
        FElements[depth].reset(CreateSerializable<TXMLElement>());
    return FElements[depth].get();
}

void TXMLOutlineReader::SectionAdded(TXMLElement& section, size_t) {
    CountNode();
    TXMLElement* parent = section.Parent();
    FLastSection.reset(parent->TakeChild(parent->ChildCount() - 1));
    if (FPauseAtContent) Pause();
}

void TXMLOutlineReader::ElementStarted(TXMLElement&, size_t) {
    if (FPauseAtContent) Pause();
}

void TXMLOutlineReader::AttributesFound(TXMLElement&, size_t, size_t count) {
    FAttributes += int64_t(count);
    if (FAttributes > FMaxAttributes)
        Refuse("the document holds more than " + std::to_string(FMaxAttributes) + " attributes");
}

void TXMLOutlineReader::CountNode() {
    if (++FNodes > FMaxNodes)
        Refuse("the document holds more than " + std::to_string(FMaxNodes) + " elements, comments and sections");
}

void CheckBoundedXMLText(std::string_view text) {
    TXMLOutlineReader(text, MaxTypedDocumentNodes, MaxTypedDocumentAttributes, TXMLMarkup::Bounded).ReadToEnd();
}

void ParseBoundedXMLText(std::string_view text, TXMLDocument& document, TXMLParseInfo* info) {
    CheckBoundedXMLText(text);
    // Within the bounds: the tree is built from the same text, whose markup was read already.
    ParseXMLText(text, document, info);
}

}  // namespace velmora
