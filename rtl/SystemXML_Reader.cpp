// The system's own XML reader: the tokenizer of the text serializer and the element tree's
// reading from it.
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Unicode.h"
#include "rtl/SystemXML.h"
#include "rtl/XmlParsers.h"

namespace velmora {

namespace {

// NextChar repeats this value once the input lines are used up, and Classify turns it into the
// one-character EndToken. The scanning loops test for one or the other, which is what ends them on
// unclosed input.
constexpr int EndOfInput = 26;
const std::string EndToken(1, char(EndOfInput));

bool IsWhite(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
// Bytes from 0x80 up count as letters because tokens are cut from undecoded input: an accented
// name stays in one piece in either encoding and is decoded afterwards.
bool IsLetter(int c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c >= 0x80; }
bool IsNameStart(int c) { return IsLetter(c) || c == '_'; }
// A colon may follow but not start a name, so xsi:type comes out as a single token.
bool IsNameChar(int c) {
    return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
}
bool StartsName(std::string_view token) { return !token.empty() && IsNameStart(static_cast<unsigned char>(token[0])); }

std::string QuotedText(std::string_view text) { return "\"" + std::string(text) + "\""; }

// Raw tabs and line breaks in an attribute value are blanks, as XML reads them.
std::string AttributeBytes(std::string_view token) {
    // Quotes come off as a matching pair. A token that is a lone quote, left by a value with no
    // closing quote at the end of input, stays as it is.
    if (token.size() >= 2 && (token.front() == '"' || token.front() == '\'') && token.back() == token.front())
        token = token.substr(1, token.size() - 2);
    std::string value(token);
    // This runs on the raw token, before references are resolved, so a line feed written as &#10;
    // survives while a raw one becomes a blank.
    for (char& c : value)
        if (c == '\t' || c == '\n' || c == '\r') c = ' ';
    return value;
}

}  // namespace

TXMLTextSerializer::TDepthScope::TDepthScope(TXMLTextSerializer& s) : S(s) {
    // Error throws, and a constructor that throws gets no destructor call, so the count has to be
    // taken back by hand before raising the error.
    if (++S.FDepth > MaxXMLDepth) {
        --S.FDepth;
        S.Error("Elements are nested more than " + std::to_string(MaxXMLDepth) + " levels deep");
    }
}

// --- Tokenizer ---

void TXMLTextSerializer::NextChar() {
    // FPos is the position after FCh, so FLine from FPos on can serve as lookahead without
    // consuming anything.
    if (FPos < FLine.size()) {
        FCh = static_cast<unsigned char>(FLine[FPos++]);
        return;
    }
    if (FAtEnd) {
        FCh = EndOfInput;
        return;
    }
    std::string line;
    // InputLine answers true when there is no further line, not when it succeeded.
    if (InputLine(line)) {
        // The last line stays current for error texts; a line feed, then the end, follow it.
        FAtEnd = true;
        FPos = FLine.size();
    } else {
        FLine = std::move(line);
        FPos = 0;
        ++FLineNumber;
    }
    // The break is delivered ahead of the new line's first byte: lines "ab" and "c" arrive as line
    // feed, a, b, line feed, c, line feed, end. While FCh holds this break, FPos is 0 and
    // FLineNumber already names the new line.
    FCh = '\n';
}

void TXMLTextSerializer::AddChar() {
    FToken += char(FCh);
    NextChar();
}

// Gathers raw characters, line breaks included, up to the terminator and then consumes it without
// adding it to FToken. The terminator is looked for within one line, since the lookahead is the
// rest of FLine.
void TXMLTextSerializer::ReadUntil(std::string_view terminator) {
    const std::string_view rest = terminator.substr(1);
    while (FCh != EndOfInput) {
        if (FCh == static_cast<unsigned char>(terminator[0]) && FPos > 0 &&
            std::string_view(FLine).substr(FPos).starts_with(rest))
            break;
        AddChar();
    }
    // If the input ended first, these calls just yield the end mark again.
    for (size_t i = 0; i < terminator.size(); ++i) NextChar();
}

// The scanner has two modes. Inside a tag, blanks part the tokens; in content (FInContent), a run
// of text up to the next '<' is one token with its blanks. A pending CDATA or comment body comes
// before both and is returned as one token, possibly empty.
void TXMLTextSerializer::ScanToken() {
    FToken.clear();
    if (FCDataPending) {
        ReadUntil("]]>");
        FCDataPending = false;
        // ReadUntil has already swallowed the closing marker, so no token for it follows and
        // scanning goes on in content.
        FInContent = true;
        return;
    }
    if (FCommentPending) {
        ReadUntil("-->");
        FCommentPending = false;
        FInContent = true;
        return;
    }
    if (!FInContent) {
        while (IsWhite(FCh)) NextChar();
        Classify();
        return;
    }
    while (IsWhite(FCh)) AddChar();
    // Here FToken holds nothing but the blanks just gathered. Before '<' Classify sets them aside;
    // at the end of input they are returned as a token of their own and EndToken comes with the
    // next call.
    if (FCh == '<' || FCh == EndOfInput) {
        Classify();
        return;
    }
    while (FCh != '<' && FCh != EndOfInput) AddChar();
}

// Cuts one token starting at FCh and switches the mode: '>', "/>", "?>" and "-->" lead into
// content, while an opening '<' or "</" leads into a tag.
void TXMLTextSerializer::Classify() {
    const int c = FCh;
    if (c == EndOfInput) {
        if (FToken.empty()) FToken = EndToken;
    } else if (c == '"' || c == '\'') {
        AddChar();
        // A quoted value is one token with its quotes, so blanks, '>' and '=' inside it do not end
        // the tag. It may run across lines.
        if (!FInContent) {
            while (FCh != c && FCh != EndOfInput) AddChar();
            if (FCh == c) AddChar();
        }
    } else if (c == '&') {
        AddChar();
        while (FCh != ';' && !IsWhite(FCh) && FCh != EndOfInput) AddChar();
        if (FCh == ';') AddChar();
    } else if (c == '-') {
        AddChar();
        if (FCh == '-') {
            AddChar();
            if (FCh == '>') {
                AddChar();
                FInContent = true;
            }
        }
    } else if (c == '/' || c == '?') {
        AddChar();
        if (FCh == '>') {
            AddChar();
            FInContent = true;
        }
    } else if (c == '<') {
        // Blanks before a tag are no content; kept aside for an element holding only blanks.
        FDroppedWhitespace = std::move(FToken);
        FToken.clear();
        AddChar();
        if (FCh == '!') {
            if (std::string_view(FLine).substr(FPos).starts_with("[CDATA[")) {
                // The eight characters are the '!' in FCh and the seven of "[CDATA[" that were
                // only looked at so far.
                for (int i = 0; i < 8; ++i) NextChar();
                FToken = "<![CDATA[";
                FCDataPending = true;
            } else {
                AddChar();
                if (FCh == '-') {
                    AddChar();
                    if (FCh == '-') {
                        AddChar();
                        FCommentPending = true;
                    }
                }
            }
            // One line break right after the opening marker is dropped, because the writer puts
            // that marker on a line of its own. Without this, each write and read would add an
            // empty line at the front.
            if ((FCDataPending || FCommentPending) && FCh == '\n') NextChar();
        } else if (FCh == '/' || FCh == '?') {
            AddChar();
        }
        FInContent = FCDataPending || FCommentPending;
    } else if (c == '=') {
        AddChar();
    } else if (c == '>') {
        AddChar();
        FInContent = true;
    } else if (IsNameStart(c)) {
        while (IsNameChar(FCh)) AddChar();
    } else {
        AddChar();
    }
}

// Hands the blanks out once: they are cleared here, so a later element cannot pick them up again.
std::string TXMLTextSerializer::TakeDroppedWhitespace() {
    std::string result = std::move(FDroppedWhitespace);
    FDroppedWhitespace.clear();
    for (char c : result)
        if (!IsWhite(static_cast<unsigned char>(c))) return {};
    return result;
}

void TXMLTextSerializer::NextToken(std::string& token) {
    ScanToken();
    token = FToken;
}

// Scans only if no token is current, so repeated calls give the same token, whereas NextToken
// moves on each time.
void TXMLTextSerializer::CurrentToken(std::string& token) {
    if (FToken.empty()) ScanToken();
    token = FToken;
}

// Takes the line from FPos on past the tokenizer. When the line is used up it fetches the next one
// with the same bookkeeping as NextChar, so line numbers and the end state stay right for tokens
// read afterwards.
void TXMLTextSerializer::ReadLineRest(std::string& text) {
    if (FPos >= FLine.size()) {
        if (FAtEnd) {
            text = EndToken;
            return;
        }
        std::string line;
        if (InputLine(line)) {
            FAtEnd = true;
            FCh = '\n';
            text = EndToken;
            return;
        }
        FLine = std::move(line);
        FPos = 0;
        ++FLineNumber;
        FCh = '\n';
    }
    text = FLine.substr(FPos);
    FPos = FLine.size();
}

// Does not return: callers carry on after it as if their check had held. The empty second argument
// of DecodeRaw keeps control characters in the quoted line from adding diagnostics of their own.
void TXMLTextSerializer::Error(std::string_view message) {
    std::string text = "XML Parse error ( " + std::string(message) + " ) in line : " + std::to_string(FLineNumber) +
                       ":\r\n<<" + DecodeRaw(FLine, {}) + ">>";
    DebugOutput(text);
    throw EPortalServiceError(text);
}

// Loads the first token if there is none, steps over lone line breaks, and leaves the token after
// the match current.
void TXMLTextSerializer::Expect(std::string_view token) {
    if (FToken.empty()) ScanToken();
    while (FToken == "\n") ScanToken();
    if (FToken != token) Error("Expected : " + std::string(token));
    ScanToken();
}

// Unlike Expect, a mismatch consumes nothing and raises no error, so the caller can try another
// token.
bool TXMLTextSerializer::Accept(std::string_view token) {
    if (FToken != token) return false;
    ScanToken();
    return true;
}

void TXMLTextSerializer::SkipProcessingInstruction() {
    while (FToken != "?>" && FToken != EndToken) ScanToken();
    ScanToken();
}

void TXMLTextSerializer::SkipProlog() {
    if (FToken.empty()) ScanToken();
    while (FToken == "<?" || FToken == "<!--") {
        if (FToken == "<?") {
            SkipProcessingInstruction();
        } else {
            // Two scans are enough for a comment, as its closing marker goes with the body.
            ScanToken();  // the comment's body
            ScanToken();
        }
    }
}

// A tag with another name is stepped into, not over: looking for b in <a><b> passes <a> and stops
// behind <b>. The name may carry attributes after a blank; just the part before it is compared.
void TXMLTextSerializer::SeekElement(std::string_view name) {
    const std::string_view key = TextBeforeBlank(name);
    for (;;) {
        SkipToTag();
        if (FToken == EndToken) Error("Reached EOF - Unable to find object tag name " + QuotedText(name));
        Expect("<");
        const bool matched = FToken == key;
        while (FToken != ">" && FToken != "/>" && FToken != EndToken) ScanToken();
        // EndToken is left current, so that after a tag without a match the next round reports the
        // missing element.
        if (FToken != EndToken) ScanToken();
        if (matched) return;
    }
}

// The prolog and the line breaks before the next tag; stops at the end of input.
void TXMLTextSerializer::SkipToTag() {
    SkipProlog();
    while (FToken == "\n" || (!FToken.empty() && FToken.find_first_not_of(" \t\r\n") == std::string::npos))
        ScanToken();
}

void TXMLTextSerializer::ExpectEndTag(std::string_view name) {
    SkipProlog();
    Expect("</");
    Expect(TextBeforeBlank(name));
    Expect(">");
}

// Turns input bytes into UTF-8 without resolving references. Control characters can be filtered
// byte by byte beforehand, since no byte of a multi-byte UTF-8 character is below 0x20. An empty
// "where" makes the filter silent.
std::string TXMLTextSerializer::DecodeRaw(std::string_view bytes, std::string_view where) {
    std::string kept;
    bool dropped = false;
    for (unsigned char c : bytes) {
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') {
            if (!where.empty())
                AddDiagnostic(FLineNumber, "Control character " + std::to_string(int(c)) + " left out of " +
                                               std::string(where));
            dropped = true;
            continue;
        }
        kept += char(c);
    }
    const std::string_view clean = dropped ? std::string_view(kept) : bytes;
    if (FInputEncoding == TXMLEncoding::Utf8) {
        // Malformed sequences become U+FFFD rather than passing on as broken text.
        return rtl::Utf16ToUtf8(rtl::Utf8ToUtf16(clean));
    }
    return rtl::Cp1252ToUtf8(clean);
}

std::string TXMLTextSerializer::DecodeText(std::string_view bytes, std::string_view where) {
    // The bytes are decoded first, so references are resolved in UTF-8 text whatever the input
    // encoding. The control filter has run by then and does not see characters that come from
    // references.
    return UnescapeXMLText(DecodeRaw(bytes, where));
}

// Lines are taken from a read position, so reading a long text stays linear.
bool TXMLStringSerializer::InputLine(std::string& line) {
    if (FReadPos >= FText.size()) {
        line.clear();
        return true;
    }
    // "a\r\nb" gives "a" with the position moved to 3, then "b" with it at 4, then the end. A last
    // line needs no line feed, and carriage returns at the end of a line are stripped.
    size_t end = FText.find('\n', FReadPos);
    if (end == std::string::npos) end = FText.size();
    line.assign(FText, FReadPos, end - FReadPos);
    FReadPos = end < FText.size() ? end + 1 : end;
    while (!line.empty() && line.back() == '\r') line.pop_back();
    return false;
}

// --- The text serializer's own reading ---

void TXMLTextSerializer::ReadString(std::string_view name, std::string& value) {
    const std::string_view key = TextBeforeBlank(name);
    // Elements with other names are read and thrown away until the wanted one comes. They may hold
    // text but no child elements, as a child's '<' fails the check for "</" below.
    for (;;) {
        SkipToTag();
        if (FToken == EndToken) Error("Reached EOF - Unable to find string tag name " + QuotedText(name));
        Expect("<");
        const bool matched = FToken == key;
        while (FToken != ">" && FToken != "/>" && FToken != EndToken) ScanToken();
        if (FToken == "/>") {
            ScanToken();
            if (!matched) continue;
            value.clear();
            return;
        }
        Expect(">");
        std::string text;
        bool sawText = false;
        while (FToken != "<" && FToken != "</" && FToken != EndToken) {
            // Text of a skipped element is not decoded, so it raises no diagnostics.
            if (matched) text += DecodeText(FToken, key);
            sawText = true;
            ScanToken();
        }
        if (matched) {
            const std::string blanks = TakeDroppedWhitespace();
            // For an element such as <a>  </a> the scanner returned no text and set the blanks
            // aside; they are the value here. With any text token seen, the gathered text counts
            // instead.
            value = sawText || FToken != "</" ? std::move(text) : DecodeRaw(blanks, key);
        }
        Expect("</");
        if (matched)
            Expect(key);
        else
            ScanToken();
        Expect(">");
        if (matched) return;
    }
}

void TXMLTextSerializer::ReadObject(std::string_view name, TSerializable* object) {
    SeekElement(name);
    // With a null object both tags are still consumed, so the element may then hold nothing but
    // blanks, comments and processing instructions.
    if (object) object->ReadFrom(*this);
    ExpectEndTag(name);
}

// --- The element tree from text ---

namespace {

void ExpectToken(TXMLTextSerializer& in, std::string_view expected) {
    if (in.Token() != expected)
        in.Error("expecting " + QuotedText(expected) + " but found " + QuotedText(in.Token()));
    std::string next;
    in.NextToken(next);
}

}  // namespace

void TXMLElement::ReadFrom(TSerializer& serializer) {
    if (auto* in = dynamic_cast<TXMLTextSerializer*>(&serializer)) ReadXML(*in);
}

void TXMLAttributes::ReadFrom(TSerializer& serializer) {
    auto* in = dynamic_cast<TXMLTextSerializer*>(&serializer);
    if (!in) return;
    FItems.clear();
    // Starts at the token after the element's name and leaves ">" or "/>" current, from which
    // TXMLElement::ReadXML tells whether content follows.
    while (in->FToken != ">" && in->FToken != "/>" && in->FToken != EndToken) {
        const std::string name = in->FToken;
        if (!StartsName(name)) in->Error("identifier expected.");
        in->ScanToken();
        if (in->FToken != "=") in->Error("expected " + QuotedText("="));
        in->ScanToken();
        Add(in->DecodeRaw(name, {}), in->DecodeText(AttributeBytes(in->FToken), "attribute " + name));
        in->ScanToken();
    }
}

void TXMLElement::ReadXML(TXMLTextSerializer& in) {
    // Children are read by recursion through this method, so the scope bounds the stack depth as
    // well as the nesting.
    TXMLTextSerializer::TDepthScope depth(in);
    if (in.FToken.empty()) in.ScanToken();
    while (in.FToken == "<?") in.SkipProcessingInstruction();
    ExpectToken(in, "<");
    // Kept undecoded, because the closing tag is compared with it token by token; the element
    // itself gets the decoded name.
    const std::string name = in.FToken;
    if (FName.empty() && !StartsName(name)) in.Error("Identifier expected.");
    SetName(in.DecodeRaw(name, {}));
    FLine = in.FLineNumber;
    in.ScanToken();
    if (in.FToken != ">" && in.FToken != "/>") {
        TXMLAttributes& attributes = OwnAttributes();
        attributes.ReadFrom(in);
        // What was read with a type writes its type again.
        if (attributes.Find("xsi:type")) FTyped = true;
    }
    if (in.FToken == "/>") {
        in.ScanToken();
        return;
    }
    // If the input ended inside the tag, nothing is stepped over, ReadContent returns at once and
    // the check for "</" reports the error.
    if (in.FToken == ">") in.ScanToken();
    ReadContent(in);
    ExpectToken(in, "</");
    ExpectToken(in, name);
    ExpectToken(in, ">");
}

void TXMLElement::ReadContent(TXMLTextSerializer& in) {
    bool sawText = false;
    while (in.FToken != "</" && in.FToken != EndToken) {
        if (in.FToken == "<?") {
            in.SkipProcessingInstruction();
        } else if (in.FToken == "<![CDATA[") {
            static_cast<TXMLElement*>(AddCData({}))->ReadXML(in);
        } else if (in.FToken == "<!--") {
            static_cast<TXMLElement*>(AddComment({}))->ReadXML(in);
        } else if (in.FToken == "<") {
            AdoptChild(CreateSerializable<TXMLElement>())->ReadXML(in);
        } else {
            // Text on both sides of a child is joined: <a>x<b/>y</a> gives the text "xy", and
            // where b stood is not kept.
            FText += in.DecodeText(in.FToken, FName);
            sawText = true;
            in.ScanToken();
        }
    }
    const std::string blanks = in.TakeDroppedWhitespace();
    // Blanks become the text only of an element holding nothing else. With children they are taken
    // as indentation and dropped.
    if (in.FToken == "</" && !sawText && FChildren.empty()) FText = in.DecodeRaw(blanks, FName);
}

namespace {

// Called with the opening marker current. The first NextToken gives the whole body and the second
// the token after the closing marker. The body goes through DecodeRaw, so references in it stay as
// written.
void ReadSectionBody(TXMLElement& section, TXMLTextSerializer& in) {
    section.SetLine(in.LineNumber());
    std::string body;
    in.NextToken(body);
    const std::string text = SectionBodyText(in.DecodeRaw(body, section.Kind() == TXMLNodeKind::CData ? "CDATA" : "a comment"));
    if (!body.empty()) section.SetText(text);
    in.NextToken(body);
}

}  // namespace

void TXMLCDataSection::ReadXML(TXMLTextSerializer& in) { ReadSectionBody(*this, in); }

void TXmlCommentSection::ReadXML(TXMLTextSerializer& in) { ReadSectionBody(*this, in); }

void TXMLDocument::ReadXML(TXMLTextSerializer& in) {
    if (in.FToken.empty()) in.ScanToken();
    for (;;) {
        if (in.FToken == "<?") {
            while (in.FToken != "?>" && in.FToken != EndToken) {
                if (in.FToken == "encoding") {
                    in.ScanToken();
                    if (in.FToken == "=") {
                        in.ScanToken();
                        const std::string encoding = in.DecodeRaw(AttributeBytes(in.FToken), {});
                        if (!IsReadableXMLEncoding(encoding)) in.Error("unsupported encoding " + QuotedText(encoding));
                        FEncoding = encoding;
                        // Tokens are decoded when used, not when scanned, so names and text after
                        // this point follow the declared encoding. It has to happen before the
                        // root element is read.
                        in.SetInputEncoding(XMLEncodingOf(FEncoding));
                    }
                    // The value is still the current token; going round again scans past it and
                    // checks for "?>" as usual.
                    continue;
                }
                in.ScanToken();
            }
            in.ScanToken();
        } else if (in.FToken == "<!--") {
            static_cast<TXMLElement*>(AddLeadingComment({}))->ReadXML(in);
        } else {
            break;
        }
    }
    TXMLElement::ReadXML(in);
}

}  // namespace velmora
