/*
 * Writes the SOAP envelopes for listing a bucket, deleting an object and copying one, and reads
 * the answers. An answer goes through ParseSoapXml, whose expat handlers share one TParseState and
 * keep just the elements a TSoapShape names, so unknown elements cost no nodes. Elements marked
 * soStreamed are handed to a callback as they end and then dropped from the tree. The readers then
 * find the operation's element with AnswerBody, which turns a SOAP fault into an ESOAPFault. On
 * the way out, Escape checks each value with SoapTextProblem before it becomes markup.
 */
#include "rtl/webservice/AmazonS3.h"

#include "platform/rtl/AtomicPeak.h"
#include "platform/rtl/Unicode.h"
#include "rtl/XmlParsers.h"

#include <expat.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string_view>

namespace velmora {

const char* const AmazonS3Namespace = "http://s3.amazonaws.com/doc/2006-03-01/";
const char* const AmazonS3AllUsersURI = "http://acs.amazonaws.com/groups/global/AllUsers";
const char* const AmazonS3AuthenticatedUsersURI = "http://acs.amazonaws.com/groups/global/AuthenticatedUsers";

namespace {

// Skipped elements count as well as kept ones: 64 elements may be open at once, and the start of a
// 65th stops the parse.
constexpr int MaxDepth = 64;

// Cuts at the last colon, so soap:Envelope and Envelope read the same and shapes can name elements
// without a prefix. Fault codes go through it too: soap:Client becomes Client.
std::string LocalName(const char* name) {
    // expat without namespace processing hands "prefix:local".
    const char* colon = std::strrchr(name, ':');
    return colon ? std::string(colon + 1) : std::string(name);
}

// Shared by all parses in the process and changed by TSoapNode's constructor and destructor, so
// the peak covers trees alive at the same time in different threads.
std::atomic<size_t> LiveNodes{0};
std::atomic<size_t> PeakNodes{0};
// The most an answer's parser held at once: SoapParserPeak.
std::atomic<size_t> PeakParserMemory{0};

// One element being read: its node and shape, or none of either while it is skipped.
struct TOpenElement {
    TSoapNode* Node;
    // Null only for a root whose name is not the shape's. Elements below the root are pushed only
    // when they have a shape.
    const TSoapShape* Shape;
};

struct TParseState {
    XML_Parser Parser = nullptr;
    const std::string* Text = nullptr;
    // Inside a CDATA section, where "&" is a character like any other.
    bool InCdata = false;
    const TSoapShape* Shape = nullptr;
    const TSoapElementHandler* OnStreamed = nullptr;
    std::unique_ptr<TSoapNode> Root;
    // The open elements that are kept, root first. Each Node points into the tree under Root, so
    // an entry must leave the stack before its parent drops the node.
    std::vector<TOpenElement> Stack;
    // Levels open inside the outermost skipped element.
    int Skipped = 0;
    std::string Error;
    // What a handler raised, held until ParseSoapXml can raise it again outside expat.
    std::exception_ptr Failure;

    // Expat may still deliver an event or two after it is told to stop.
    bool Stopped() const { return !Error.empty() || Failure; }
};

// XML_FALSE makes the stop final rather than a pause. Expat then reports just an aborted parse, so
// Error has to carry the real reason.
void Stop(TParseState& st, const std::string& error) {
    st.Error = error;
    XML_StopParser(st.Parser, XML_FALSE);
}

// Reads the parser's current line, so it must be called while the parser still stands at the
// markup in question.
std::string TooLong(const char* kind, XML_Parser parser) {
    return XmlTooLongText(kind) + " at line " + std::to_string(XML_GetCurrentLineNumber(parser));
}

// Whether the event's markup is within the bound; stops the parse when not. A token the parse
// reaches unfinished is bounded as it is fed; this takes the rest exactly.
bool WithinTagBound(TParseState& st, const char* kind) {
    if (!XmlEventTooLong(st.Parser)) return true;
    Stop(st, TooLong(kind, st.Parser));
    return false;
}

// Nothing may leave a handler through expat's C frames: what a handler raises is kept and
// raised again once the parse has stopped.
template <class F>
void Guarded(TParseState& st, F&& f) {
    try {
        f();
    } catch (...) {
        st.Failure = std::current_exception();
        XML_StopParser(st.Parser, XML_FALSE);
    }
}

const TSoapShape* ChildShape(const TSoapShape& parent, const std::string& name) {
    for (const TSoapShape& child : parent.Children) {
        if (child.Name == name) return &child;
    }
    return nullptr;
}

void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char**) {
    auto* st = static_cast<TParseState*>(data);
    // The length is checked before the skipping branch, so an element that no shape names is held
    // to the same bound as a kept one.
    if (st->Stopped() || !WithinTagBound(*st, "a tag")) return;
    if (int(st->Stack.size()) + st->Skipped >= MaxDepth) return Stop(*st, "XML nested too deeply");
    // Inside a skipped element only the level is tracked. For <a><b/></a> with a skipped, the
    // count goes 1, 2, 1, 0, and at 0 reading resumes with the parent still on top of the stack.
    if (st->Skipped > 0) {
        ++st->Skipped;
        return;
    }
    Guarded(*st, [&] {
        std::string local = LocalName(name);
        if (st->Stack.empty()) {
            if (st->Root) return Stop(*st, "more than one root element");
            st->Root = std::make_unique<TSoapNode>();
            st->Root->Name = std::move(local);
            // A root of another name is kept without a shape: its children are all skipped, but
            // its Name remains for AnswerBody to refuse.
            st->Stack.push_back({st->Root.get(), st->Root->Name == st->Shape->Name ? st->Shape : nullptr});
            return;
        }
        const TOpenElement& parent = st->Stack.back();
        const TSoapShape* shape = parent.Shape ? ChildShape(*parent.Shape, local) : nullptr;
        // The parent keeps one child of each name it does not stream, so it never holds more
        // children than its shape names.
        if (!shape || (shape->Occurrences == soFirst && parent.Node->Child(local))) {
            // Nothing is pushed for a skipped element, which is why OnEnd must lower Skipped
            // before it touches the stack. With soFirst the first element of a name wins and
            // repeats are passed over.
            st->Skipped = 1;
            return;
        }
        auto node = std::make_unique<TSoapNode>();
        node->Name = std::move(local);
        // Taken before the move, which leaves node empty. The address stays valid when Children
        // grows, because the vector holds pointers and not the nodes themselves.
        TSoapNode* raw = node.get();
        parent.Node->Children.push_back(std::move(node));
        st->Stack.push_back({raw, shape});
    });
}

void XMLCALL OnEnd(void* data, const XML_Char*) {
    auto* st = static_cast<TParseState*>(data);
    if (st->Stopped() || !WithinTagBound(*st, "a tag")) return;
    if (st->Skipped > 0) {
        --st->Skipped;
        return;
    }
    if (st->Stack.empty()) return;
    // Copied because pop_back destroys the entry; the new top of the stack is then the parent.
    const TOpenElement element = st->Stack.back();
    st->Stack.pop_back();
    if (!element.Shape || element.Shape->Occurrences != soStreamed || st->Stack.empty()) return;
    TSoapNode& parent = *st->Stack.back().Node;
    // The callback may move texts out of the node, which is destroyed right after. With an empty
    // callback, streamed elements are simply dropped. If the callback raises, the node is still
    // removed below.
    Guarded(*st, [&] {
        if (*st->OnStreamed) (*st->OnStreamed)(*element.Node, parent);
    });
    parent.Children.pop_back();  // the element just ended is its parent's last child
}

// Whether the text event is a reference longer than the bound, as every bounded reader tells it;
// stops the parse when it is.
bool LongReference(TParseState& st) {
    if (st.InCdata || !XmlReferenceTooLong(st.Parser, *st.Text)) return false;
    Stop(st, TooLong("a reference", st.Parser));
    return true;
}

void XMLCALL OnText(void* data, const XML_Char* s, int len) {
    auto* st = static_cast<TParseState*>(data);
    // The reference length is tested ahead of Skipped, so a long reference is refused inside
    // skipped content too.
    if (st->Stopped() || LongReference(*st) || st->Skipped > 0 || st->Stack.empty()) return;
    const TOpenElement& element = st->Stack.back();
    // Text is kept just for shapes without children, so the whitespace between a container's
    // elements is not stored.
    if (!element.Shape || !element.Shape->Children.empty()) return;
    // Expat may deliver one text in several calls, for instance around a reference or a line
    // break, so each part is appended.
    Guarded(*st, [&] { element.Node->Text.append(s, size_t(len)); });
}

// Comments and processing instructions are read only to be bounded.
void XMLCALL OnComment(void* data, const XML_Char*) { WithinTagBound(*static_cast<TParseState*>(data), "a comment"); }

void XMLCALL OnProcessingInstruction(void* data, const XML_Char*, const XML_Char*) {
    WithinTagBound(*static_cast<TParseState*>(data), "a processing instruction");
}

void XMLCALL OnCdataStart(void* data) { static_cast<TParseState*>(data)->InCdata = true; }

void XMLCALL OnCdataEnd(void* data) { static_cast<TParseState*>(data)->InCdata = false; }

void XMLCALL OnDoctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    Stop(*static_cast<TParseState*>(data), "document type declarations are not accepted");
}

// Entity declarations can stand only within a document type declaration, which OnDoctype already
// stops at its start. This handler covers an event that still arrives after that stop.
void XMLCALL OnEntity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*, const XML_Char*,
                      const XML_Char*, const XML_Char*) {
    Stop(*static_cast<TParseState*>(data), "entity declarations are not accepted");
}

// Markup characters as entities, and the line and tab characters as character references: a
// reader normalises a raw CR (and CR LF) to LF, so a key holding one would name another object.
// The other control characters cannot appear in XML 1.0 at all, not even as references.
std::string Escape(const std::string& s) {
    // The whole value is checked before anything is written, so a refused text raises and no
    // partial request comes out.
    if (std::string problem = SoapTextProblem(s); !problem.empty()) throw ESOAPFault(problem);
    std::string out;
    out.reserve(s.size());
    for (char c : s) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            case '\'': out += "&apos;"; break;
            case '\t': out += "&#9;"; break;
            case '\n': out += "&#10;"; break;
            case '\r': out += "&#13;"; break;
            default: out += c;
        }
    }
    return out;
}

// Only the value is escaped. The name goes in as it is, so it must already be a valid XML name.
std::string Element(const char* name, const std::string& value) {
    return std::string("<") + name + ">" + Escape(value) + "</" + name + ">";
}

// Parameters are inserted unescaped, so callers must pass markup already built with Element. The
// default namespace set on the operation also covers these parameters, which carry no prefix.
std::string Envelope(const char* operation, const std::string& parameters) {
    return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                       "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                       "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body><") +
           operation + " xmlns=\"" + AmazonS3Namespace + "\">" + parameters + "</" + operation +
           "></soap:Body></soap:Envelope>";
}

std::string Credentials(const TSoapCredentials& c) {
    return Element("AWSAccessKeyId", c.AWSAccessKeyId) + Element("Timestamp", c.Timestamp) +
           Element("Signature", c.Signature);
}

const char* PermissionName(Permission p) {
    switch (p) {
        case Permission::READ: return "READ";
        case Permission::WRITE: return "WRITE";
        case Permission::READ_ACP: return "READ_ACP";
        case Permission::WRITE_ACP: return "WRITE_ACP";
        case Permission::FULL_CONTROL: return "FULL_CONTROL";
    }
    // Reached by a value the switch does not list, which then goes out as READ.
    return "READ";
}

// An answer's SOAP envelope: its fault, and the operation's answer elements.
TSoapShape EnvelopeShape(std::vector<TSoapShape> answers) {
    // Added here for all operations, so that AnswerBody can find a fault whichever answer was
    // expected.
    answers.push_back({"Fault", {{"faultcode"}, {"faultstring"}}});
    return {"Envelope", {{"Body", std::move(answers)}}};
}

// An answer element holding Fields, or (in the document style) an element of its own name that
// holds them.
TSoapShape WrappingShape(const char* name, const std::vector<TSoapShape>& fields) {
    TSoapShape shape{name, fields};
    // The inner element gets the fields but no further wrapper, so a third level of the same name
    // is skipped.
    shape.Children.push_back({name, fields});
    return shape;
}

const TSoapShape& ListBucketShape() {
    // Kept for good because open elements point into the shape while a parse runs. Contents and
    // CommonPrefixes are streamed from the outer and the inner element alike, which is why
    // ReadListBucketResponse checks which one held them.
    static const TSoapShape shape = EnvelopeShape({WrappingShape(
        "ListBucketResponse",
        {{"Name"},
         {"Prefix"},
         {"Marker"},
         {"NextMarker"},
         {"Delimiter"},
         {"MaxKeys"},
         {"IsTruncated"},
         {"Contents", {{"Key"}, {"LastModified"}, {"ETag"}, {"Size"}, {"Owner", {{"ID"}}}, {"StorageClass"}}, soStreamed},
         {"CommonPrefixes", {{"Prefix"}}, soStreamed}})});
    return shape;
}

// The operation's answer element inside the SOAP body; a fault raises.
TSoapNode& AnswerBody(TSoapNode& root, const char* responseName) {
    if (root.Name != "Envelope") throw ESOAPFault("The S3 answer is not a SOAP envelope.");
    TSoapNode* body = root.Child("Body");
    if (!body) throw ESOAPFault("The S3 answer has no SOAP body.");
    // Looked for before the answer element, so a fault wins if both are present. With faultcode
    // soap:Client and faultstring Denied, the message is "Client: Denied".
    if (const TSoapNode* fault = body->Child("Fault")) {
        const std::string text = fault->ChildText("faultstring");
        const std::string code = LocalName(fault->ChildText("faultcode").c_str());
        throw ESOAPFault(code.empty() ? text : code + ": " + text);
    }
    TSoapNode* answer = body->Child(responseName);
    if (!answer) throw ESOAPFault(std::string("The S3 answer holds no ") + responseName + ".");
    return *answer;
}

// The child's text, taken out of the tree: a listing's texts may be as long as its answer.
std::optional<std::string> TakeChildText(TSoapNode& parent, const char* name) {
    TSoapNode* child = parent.Child(name);
    // An absent child gives nullopt, a present but empty one an empty string. The node stays in
    // the tree with its text moved out, so each name should be taken once.
    if (!child) return std::nullopt;
    return std::move(child->Text);
}

// Accepts a text only if strtoll consumes it to the end: 12 passes, 12a and an empty text do not.
// A minus sign is accepted, so a caller that needs a size must test for negatives. On failure
// value is left alone.
bool ReadInt64(const std::string& text, int64_t& value) {
    if (text.empty()) return false;
    char* end = nullptr;
    // Overflow is reported through errno, which strtoll does not clear on success, so an old error
    // would otherwise look like a new one.
    errno = 0;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno || *end) return false;
    value = v;
    return true;
}

}  // namespace

TSoapNode::TSoapNode() { RaisePeak(PeakNodes, ++LiveNodes); }

TSoapNode::~TSoapNode() { --LiveNodes; }

size_t TSoapNode::Live() { return LiveNodes.load(); }
size_t TSoapNode::Peak() { return PeakNodes.load(); }
// Restarts from the nodes alive now rather than from zero, since they still count towards the next
// peak.
void TSoapNode::ResetPeak() { PeakNodes = LiveNodes.load(); }

size_t SoapParserPeak() { return PeakParserMemory.load(); }
void ResetSoapParserPeak() { PeakParserMemory = 0; }

// Returns the first direct child of that name in document order; deeper levels are not searched.
const TSoapNode* TSoapNode::Child(const std::string& name) const {
    for (const auto& c : Children) {
        if (c->Name == name) return c.get();
    }
    return nullptr;
}

TSoapNode* TSoapNode::Child(const std::string& name) {
    return const_cast<TSoapNode*>(static_cast<const TSoapNode&>(*this).Child(name));
}

// The fallback stands in for a missing child only; a present but empty one gives an empty string.
std::string TSoapNode::ChildText(const std::string& name, const std::string& fallback) const {
    const TSoapNode* c = Child(name);
    return c ? c->Text : fallback;
}

// Returns the tree of the elements that shape names, without the streamed ones. The parse keeps
// pointers to text, shape and onStreamed, but just for the length of this call. Unreadable XML
// raises ESOAPFault, while an exception from onStreamed reaches the caller unchanged.
std::unique_ptr<TSoapNode> ParseSoapXml(const std::string& text, const TSoapShape& shape,
                                        const TSoapElementHandler& onStreamed, size_t maxSize) {
    if (text.size() > maxSize) throw ESOAPFault("The XML answer is too large.");
    TParseState st;
    st.Shape = &shape;
    st.OnStreamed = &onStreamed;
    TCountedXmlParser counted("UTF-8", PeakParserMemory, MaxSoapParserMemory);
    XML_Parser parser = counted.Get();
    if (!parser) throw ESOAPFault("The XML parser could not be created.");
    st.Parser = parser;
    st.Text = &text;
    XML_SetUserData(parser, &st);
    XML_SetElementHandler(parser, OnStart, OnEnd);
    XML_SetCharacterDataHandler(parser, OnText);
    XML_SetCommentHandler(parser, OnComment);
    XML_SetCdataSectionHandler(parser, OnCdataStart, OnCdataEnd);
    XML_SetProcessingInstructionHandler(parser, OnProcessingInstruction);
    XML_SetStartDoctypeDeclHandler(parser, OnDoctype);
    XML_SetEntityDeclHandler(parser, OnEntity);
    XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_NEVER);
    XML_Status status = XML_STATUS_OK;
    size_t offset = 0;
    // The text is fed in pieces so that a token left open can be measured between calls. A stop
    // made by a handler shows as a status other than OK and ends the loop.
    for (bool last = false; status == XML_STATUS_OK && !last;) {
        const long long lastEventAt = XML_GetCurrentByteIndex(parser);
        // Checked before the parser is handed more of the token: it holds at most the bound and
        // the piece that took the token past it.
        if (XmlOpenTokenLength(offset, lastEventAt) > MaxSoapTagLength) {
            st.Error = TooLong(XmlTokenKind(std::string_view(text).substr(size_t(lastEventAt))), parser);
            break;
        }
        const size_t length = XmlPieceLength(offset, lastEventAt, text.size());
        // Expat must be told which piece is the last: only then does it report elements still open
        // at the end of the text.
        last = offset + length == text.size();
        status = counted.Parse(text.data() + offset, length, last);
        offset += length;
    }
    std::string reason;
    // The order picks the most exact cause. A stop from a handler also makes status an error, so
    // Failure and Error are looked at before expat's own code. The memory limit comes before the
    // general error so that the message can name it.
    if (st.Failure) {
        std::rethrow_exception(st.Failure);
    } else if (!st.Error.empty()) {
        reason = st.Error;
    } else if (status != XML_STATUS_OK && counted.OverLimit()) {
        // Shifting right by 20 turns bytes into MiB: 1048576 gives 1.
        reason = "the names and tags up to line " + std::to_string(XML_GetCurrentLineNumber(parser)) +
                 " take more than " + std::to_string(MaxSoapParserMemory >> 20) + " MiB to read";
    } else if (status != XML_STATUS_OK) {
        reason = std::string(XML_ErrorString(XML_GetErrorCode(parser))) + " at line " +
                 std::to_string(XML_GetCurrentLineNumber(parser));
    } else if (!st.Root) {
        reason = "no root element";
    }
    if (!reason.empty()) throw ESOAPFault("Malformed XML from the server: " + reason + ".");
    // A member is not moved by a plain return, and a unique_ptr cannot be copied.
    return std::move(st.Root);
}

std::string ListBucketRequest(const std::string& bucket, const std::string& prefix, const std::string& marker,
                              int maxKeys, const std::string& delimiter, const TSoapCredentials& credentials) {
    // An empty prefix, marker or delimiter is still sent, as an empty element.
    return Envelope("ListBucket", Element("Bucket", bucket) + Element("Prefix", prefix) + Element("Marker", marker) +
                                      Element("MaxKeys", std::to_string(maxKeys)) + Element("Delimiter", delimiter) +
                                      Credentials(credentials));
}

std::string DeleteObjectRequest(const std::string& bucket, const std::string& key, const TSoapCredentials& credentials) {
    return Envelope("DeleteObject", Element("Bucket", bucket) + Element("Key", key) + Credentials(credentials));
}

std::string CopyObjectRequest(const std::string& sourceBucket, const std::string& sourceKey,
                              const std::string& destinationBucket, const std::string& destinationKey,
                              MetadataDirective directive, const std::vector<MetadataEntry>& metadata,
                              const std::vector<Grant>& accessControlList, const TSoapCredentials& credentials) {
    // Any directive other than COPY is sent as REPLACE.
    std::string p = Element("SourceBucket", sourceBucket) + Element("SourceKey", sourceKey) +
                    Element("DestinationBucket", destinationBucket) + Element("DestinationKey", destinationKey) +
                    Element("MetadataDirective", directive == MetadataDirective::COPY ? "COPY" : "REPLACE");
    for (const MetadataEntry& m : metadata) p += "<Metadata>" + Element("Name", m.Name) + Element("Value", m.Value) + "</Metadata>";
    // An empty list leaves the element out altogether instead of sending an empty one. The xsi
    // prefix used on Grantee is declared by Envelope.
    if (!accessControlList.empty()) {
        p += "<AccessControlList>";
        for (const Grant& g : accessControlList) {
            p += "<Grant><Grantee xsi:type=\"Group\">" + Element("URI", g.GroupURI) + "</Grantee>" +
                 Element("Permission", PermissionName(g.Permission_)) + "</Grant>";
        }
        p += "</AccessControlList>";
    }
    return Envelope("CopyObject", p + Credentials(credentials));
}

// Entries reach onEntry and onPrefix while the text is still being parsed, before the fault, the
// holder and IsTruncated are checked. A caller must be ready to discard what it has received if
// this raises.
ListBucketResult ReadListBucketResponse(const std::string& text, const std::function<void(ListEntry&&)>& onEntry,
                                        const std::function<void(PrefixEntry&&)>& onPrefix) {
    // Which element held the entries: the page's result only, checked once it is known.
    const TSoapNode* holder = nullptr;
    bool severalHolders = false;
    const auto root = ParseSoapXml(text, ListBucketShape(), [&](TSoapNode& c, const TSoapNode& parent) {
        // holder remembers just the latest parent, so the flag records that an earlier one
        // differed. Comparing addresses works because the elements that hold entries are not
        // streamed and live as long as the tree.
        severalHolders = severalHolders || (holder && holder != &parent);
        holder = &parent;
        if (c.Name == "CommonPrefixes") return onPrefix({c.ChildText("Prefix")});
        ListEntry e;
        TSoapNode* key = c.Child("Key");
        // Raised inside the parse, so it travels through Guarded and ParseSoapXml and arrives
        // without the "Malformed XML" wording.
        if (!key) throw ESOAPFault("An S3 listing entry has no Key.");
        e.Key = std::move(key->Text);
        if (!ParseSoapDateTime(c.ChildText("LastModified"), e.LastModified)) {
            throw ESOAPFault("The S3 listing entry \"" + e.Key + "\" has no valid LastModified.");
        }
        e.ETag = c.ChildText("ETag");
        if (!ReadInt64(c.ChildText("Size"), e.Size) || e.Size < 0) {
            throw ESOAPFault("The S3 listing entry \"" + e.Key + "\" has no valid Size.");
        }
        if (const TSoapNode* owner = c.Child("Owner")) e.OwnerID = owner->ChildText("ID");
        e.StorageClass = c.ChildText("StorageClass");
        onEntry(std::move(e));
    });
    TSoapNode& outer = AnswerBody(*root, "ListBucketResponse");
    // The document-style answer wraps the result in an element of the same name.
    TSoapNode* inner = outer.Child("ListBucketResponse");
    TSoapNode& r = inner ? *inner : outer;
    // Entries directly in outer are refused when an inner result exists. A listing without entries
    // leaves holder null and passes.
    if (severalHolders || (holder && holder != &r)) throw ESOAPFault("The S3 listing holds entries outside its result.");
    ListBucketResult result;
    result.Name = TakeChildText(r, "Name").value_or("");
    result.Prefix = TakeChildText(r, "Prefix").value_or("");
    result.Marker = TakeChildText(r, "Marker").value_or("");
    // These two keep an absent element apart from an empty one, while the three fields above turn
    // both into an empty string.
    result.NextMarker = TakeChildText(r, "NextMarker");
    result.Delimiter = TakeChildText(r, "Delimiter");
    int64_t maxKeys = 0;
    // Unlike an entry's Size, an absent or unreadable MaxKeys is tolerated and leaves the field as
    // constructed.
    if (ReadInt64(r.ChildText("MaxKeys"), maxKeys)) result.MaxKeys = int(maxKeys);
    const std::string truncated = r.ChildText("IsTruncated");
    // An absent element reads as an empty text and is refused as well, so a listing without this
    // flag is not mistaken for a complete one.
    if (truncated != "true" && truncated != "false" && truncated != "1" && truncated != "0") {
        throw ESOAPFault("The S3 listing has no valid IsTruncated.");
    }
    result.IsTruncated = truncated == "true" || truncated == "1";
    return result;
}

// Collects into local vectors, so if the parse raises, the caller gets no partial listing.
ListBucketResult ReadListBucketResponse(const std::string& text) {
    std::vector<ListEntry> contents;
    std::vector<PrefixEntry> prefixes;
    ListBucketResult result = ReadListBucketResponse(
        text, [&](ListEntry&& e) { contents.push_back(std::move(e)); },
        [&](PrefixEntry&& p) { prefixes.push_back(std::move(p)); });
    result.Contents = std::move(contents);
    result.CommonPrefixes = std::move(prefixes);
    return result;
}

Status ReadDeleteObjectResponse(const std::string& text) {
    static const TSoapShape shape = EnvelopeShape({WrappingShape("DeleteObjectResponse", {{"Code"}, {"Description"}})});
    const auto root = ParseSoapXml(text, shape);
    const TSoapNode& outer = AnswerBody(*root, "DeleteObjectResponse");
    const TSoapNode* inner = outer.Child("DeleteObjectResponse");
    // Covers both layouts that WrappingShape allows: the fields in an inner element of the same
    // name, or directly in the outer one.
    const TSoapNode& r = inner ? *inner : outer;
    Status status;
    int64_t code = 0;
    // The code is required, while a missing description just becomes an empty string.
    if (!ReadInt64(r.ChildText("Code"), code)) throw ESOAPFault("The S3 delete answer has no valid status code.");
    status.Code = int(code);
    status.Description = r.ChildText("Description");
    return status;
}

CopyObjectResult ReadCopyObjectResponse(const std::string& text) {
    static const TSoapShape shape = EnvelopeShape({{"CopyObjectResponse",
                                                    {{"CopyObjectResult", {{"LastModified"}, {"ETag"}}},
                                                     {"CopyObjectResponse", {{"LastModified"}, {"ETag"}}}}}});
    const auto root = ParseSoapXml(text, shape);
    const TSoapNode& outer = AnswerBody(*root, "CopyObjectResponse");
    // The fields are looked for under CopyObjectResult first, then under an inner
    // CopyObjectResponse. If neither is there, the result is returned as constructed and nothing
    // is raised.
    const TSoapNode* inner = outer.Child("CopyObjectResult");
    if (!inner) inner = outer.Child("CopyObjectResponse");
    CopyObjectResult result;
    if (inner) {
        // The return value is not used: a missing or unreadable time leaves LastModified as
        // constructed.
        ParseSoapDateTime(inner->ChildText("LastModified"), result.LastModified);
        result.ETag = inner->ChildText("ETag");
    }
    return result;
}

// Returns an empty string when the text can be sent, otherwise a sentence naming the first
// problem. DecodeUtf8 advances pos, so at and pos enclose the bytes just decoded.
std::string SoapTextProblem(const std::string& text) {
    for (size_t pos = 0; pos < text.size();) {
        const size_t at = pos;
        const char32_t cp = rtl::DecodeUtf8(text, pos);
        // The decoder gives U+FFFD for a malformed sequence; the character's own bytes are EF BF BD.
        if (cp == 0xFFFD && text.compare(at, pos - at, "\xEF\xBF\xBD") != 0) {
            char byte[8];
            // For the bytes 61 62 FF the message names byte 0xFF at offset 2.
            std::snprintf(byte, sizeof byte, "0x%02X", unsigned(static_cast<unsigned char>(text[at])));
            return std::string("A SOAP request cannot carry the text: its byte ") + byte + " at offset " +
                   std::to_string(at) + " is not UTF-8.";
        }
        if (cp < 0x20) {
            // These three may pass because Escape writes them as character references.
            if (cp == '\t' || cp == '\n' || cp == '\r') continue;
            return "A SOAP request cannot carry the control character " + std::to_string(unsigned(cp)) +
                   " that the text holds.";
        }
        // What XML 1.0 leaves out above the controls: surrogates (refused as malformed above) and
        // the two non-characters U+FFFE and U+FFFF.
        if (cp == 0xFFFE || cp == 0xFFFF) {
            return std::string("A SOAP request cannot carry the character ") + (cp == 0xFFFE ? "U+FFFE" : "U+FFFF") +
                   " that the text holds.";
        }
    }
    return {};
}

// Gives an empty string when there is no fault and also when the text cannot be read as XML, so
// callers cannot tell the two apart. The shape names just the fault, so the rest of the answer is
// skipped.
std::string SoapFaultCode(const std::string& text) {
    try {
        static const TSoapShape shape = EnvelopeShape({});
        const auto root = ParseSoapXml(text, shape);
        const TSoapNode* body = root->Child("Body");
        const TSoapNode* fault = body ? body->Child("Fault") : nullptr;
        return fault ? LocalName(fault->ChildText("faultcode").c_str()) : std::string();
    } catch (const ESOAPFault&) {
        return {};
    }
}

std::string SoapFaultOfCutAnswer(const std::string& text) {
    // Each element handed over as it ends: the answer's end never comes.
    static const TSoapShape shape{
        "Envelope", {{"Body", {{"Fault", {{"faultcode", {}, soStreamed}, {"faultstring", {}, soStreamed}}}}}}};
    // Filled by the callback during the parse, so they keep their values when ParseSoapXml raises
    // at the cut.
    std::optional<std::string> code, faultString;
    try {
        ParseSoapXml(text, shape, [&](TSoapNode& element, const TSoapNode&) {
            std::optional<std::string>& read = element.Name == "faultcode" ? code : faultString;
            // Streamed elements may repeat; the first of each name is the one kept.
            if (!read) read = std::move(element.Text);
        });
    } catch (const ESOAPFault&) {
        // Cut short, as expected: what ended before the cut is all there is.
    }
    // Without a complete faultcode there is no fault to report. If the cut falls inside
    // faultstring, the code is still used and the string is left empty.
    if (!code || code->empty()) return {};
    try {
        // Rebuilt as a small complete envelope, which AnswerBody and SoapFaultCode can read like
        // any other answer. The names need no prefix because LocalName would remove it anyway.
        return "<Envelope><Body><Fault>" + Element("faultcode", *code) + Element("faultstring", faultString.value_or("")) +
               "</Fault></Body></Envelope>";
    } catch (const ESOAPFault&) {
        return {};
    }
}

// Writes the value as it is and appends Z, so the caller must pass UTC. The result looks like
// 2006-03-01T12:00:00.183Z.
std::string SoapDateTimeText(TDateTime utc) {
    int y, mo, d, h, mi, s, ms;
    DecodeDateTime(utc, y, mo, d, h, mi, s, ms);
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04u-%02u-%02uT%02u:%02u:%02u.%03uZ", unsigned(y), unsigned(mo), unsigned(d),
                  unsigned(h), unsigned(mi), unsigned(s), unsigned(ms));
    return buf;
}

// Converts to UTC and writes utc only on success. A text without a zone is taken as UTC already.
bool ParseSoapDateTime(const std::string& text, TDateTime& utc) {
    // yyyy-mm-ddThh:nn:ss[.fff...](Z|+hh:mm|-hh:mm)
    int y, mo, d, h, mi, s, n = 0;
    // %n stores how many characters were read. Since %2d also accepts a single digit, requiring 19
    // refuses shortened forms such as 2006-3-1T12:00:00.
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &y, &mo, &d, &h, &mi, &s, &n) != 6 || n != 19) return false;
    size_t pos = 19;
    int ms = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        int digits = 0;
        while (pos < text.size() && std::isdigit((unsigned char)text[pos])) {
            // Digits past the third are counted but dropped, so .1239 gives 123 without rounding.
            // A short fraction is scaled up after the loop: .5 gives 5, then 500.
            if (digits < 3) ms = ms * 10 + (text[pos] - '0');
            ++digits;
            ++pos;
        }
        if (!digits) return false;
        for (; digits < 3; ++digits) ms *= 10;
    }
    int offsetMinutes = 0;
    if (pos < text.size() && text[pos] == 'Z') {
        ++pos;
    } else if (pos + 6 == text.size() && (text[pos] == '+' || text[pos] == '-') && text[pos + 3] == ':') {
        const int oh = std::atoi(text.substr(pos + 1, 2).c_str());
        const int om = std::atoi(text.substr(pos + 4, 2).c_str());
        // The hours and minutes share the sign: -02:30 gives -150.
        offsetMinutes = (text[pos] == '-' ? -1 : 1) * (oh * 60 + om);
        pos += 6;
    }
    // Refuses anything left over after the zone, and a zone in a form not matched above.
    if (pos != text.size()) return false;
    TDateTime value;
    if (!TryEncodeDateTime(y, mo, d, h, mi, s, ms, value)) {
        return false;
    }
    // Local time minus its offset is UTC: 12:00 with +02:30 is 150 minutes ahead and becomes
    // 09:30. The value counts days, hence the division by the 1440 minutes of a day.
    utc = value - offsetMinutes / 1440.0;
    return true;
}

}  // namespace velmora
