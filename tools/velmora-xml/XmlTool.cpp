// velmora-xml's commands. A file is never read as a whole tree to learn what it is: a reader that
// keeps no elements learns its root's name, a cache list is then read as the module reads it
// (its records one by one, refused past the reader's bounds), and what the module would write of
// it is counted record by record, never written whole; the nodes a round trip drops are found
// by going through the text once more the same way. Only a typed document is held whole, after
// the same reader has refused one past its bound.
#include "tools/velmora-xml/XmlTool.h"

#include "platform/rtl/Streams.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "rtl/SystemXML.h"
#include "rtl/XmlParsers.h"
#include "rtl/XmlParsers_Outline.h"
#include "src/documents/DownloadList.h"
#include "src/documents/FileCacheRecords.h"
#include "tools/ToolFiles.h"


#include <algorithm>
#include <limits>
#include <map>
#include <new>
#include <string>
#include <vector>

namespace velmora::tools {
namespace {

constexpr int ExitOk = 0;
constexpr int ExitProblem = 1;
constexpr int ExitUsage = 2;

// The list classes of the module's cache-list files.
TSerializableList* NewCacheList(std::string_view className) {
    if (className == TWorkspaceFileCacheRecords::StaticClass().ClassName()) return CreateSerializable<TWorkspaceFileCacheRecords>();
    if (className == TDownloadList::StaticClass().ClassName()) return CreateSerializable<TDownloadList>();
    return nullptr;
}

VELMORA_EXCEPTION_CLASS(EToolError, Exception)

// How many children at each node the open elements hold so far, by depth; for the first at a
// node, its line and text.
class TSiblings {
public:
    struct TCount {
        size_t Node;
        int64_t Count;
        int FirstLine;
        std::string FirstText;
    };

    // An element opens at Depth: its children are counted from none.
    void Open(size_t depth) {
        if (FByDepth.size() <= depth) FByDepth.resize(depth + 1);
        FByDepth[depth].clear();
    }
    // One more child at Node in the element open at Depth (a few kinds of children each: looked
    // for one by one): where its count stands while that element is open.
    size_t Add(size_t depth, size_t node, int line) {
        auto& counts = FByDepth[depth];
        for (size_t i = 0; i < counts.size(); ++i)
            if (counts[i].Node == node) {
                ++counts[i].Count;
                return i;
            }
        counts.push_back(TCount{node, 1, line, {}});
        return counts.size() - 1;
    }
    TCount& At(size_t depth, size_t index) { return FByDepth[depth][index]; }
    // How many children at Node the element open at Depth holds, counting one more.
    int64_t CountOneMore(size_t depth, size_t node) { return At(depth, Add(depth, node, 0)).Count; }

private:
    std::vector<std::vector<TCount>> FByDepth;
};

// The paths of the nodes a written file holds ("Root/Item/Name", each node under its key:
// XMLNodeKey, so that an element is known by its local name as the module reads it), each kept
// once with how many nodes have it and the most of them one element holds; and, while the file
// that was read is gone through, how many of those it had.
class TWrittenPaths {
public:
    static constexpr size_t None = size_t(-1);

    TWrittenPaths() : FNodes(1) {}

    // The node of a root element of that name.
    size_t Root(std::string_view name) { return Node(Top, name); }
    // One more node of that key below Parent: its node.
    size_t Add(size_t parent, std::string_view key) {
        const size_t node = Node(parent, key);
        ++FNodes[node].Written;
        return node;
    }
    // One element holds Count nodes at Node.
    void NoteSiblings(size_t node, int64_t count) { FNodes[node].MostInOne = std::max(FNodes[node].MostInOne, count); }
    int64_t MostInOne(size_t node) const { return FNodes[node].MostInOne; }
    // What Element, which is at Node, holds besides elements, as the writer writes it.
    void AddContent(const TXMLElement& element, size_t node) {
        if (!element.GetText().empty()) NoteSiblings(Add(node, XMLNodeKey(TXMLNode::Text, {})), 1);
        const TXMLAttributes* attributes = element.Attributes();
        for (int i = 0; attributes && i < attributes->Count(); ++i)
            if (const std::string& name = attributes->Get(i).Name; !IsReadersOwnAttribute(name))
                NoteSiblings(Add(node, XMLNodeKey(TXMLNode::Attribute, name)), 1);
    }
    // Everything below Element, which is at Node.
    void AddTree(const TXMLElement& element, size_t node) {
        AddContent(element, node);
        TSiblings siblings;
        siblings.Open(0);
        for (int i = 0; i < element.ChildCount(); ++i) {
            const TXMLElement& child = *element.GetChild(i);
            if (child.Kind() == TXMLNodeKind::Comment) continue;
            const bool isElement = child.Kind() == TXMLNodeKind::Element;
            const size_t childNode =
                Add(node, XMLNodeKey(isElement ? TXMLNode::Element : TXMLNode::CData, child.Name()));
            NoteSiblings(childNode, siblings.CountOneMore(0, childNode));
            if (isElement) AddTree(child, childNode);
        }
    }
    // The node of an element of that name below Parent (a root's below None); None when the
    // written file has none.
    size_t Find(size_t parent, std::string_view name) const {
        const auto& children = FNodes[parent == None ? Top : parent].Children;
        const auto it = children.find(name);
        return it == children.end() ? None : it->second;
    }
    // One more element at Node in the file read: whether the written file holds one for it too
    // (the last ones of a path beyond what it holds are those it lacks).
    bool TakeRead(size_t node) { return ++FNodes[node].Read <= FNodes[node].Written; }

private:
    static constexpr size_t Top = 0;  // above the roots

    size_t Node(size_t parent, std::string_view name) {
        auto& children = FNodes[parent].Children;
        if (const auto it = children.find(name); it != children.end()) return it->second;
        const size_t node = FNodes.size();
        children.emplace(std::string(name), node);
        FNodes.emplace_back();
        return node;
    }

    struct TNode {
        std::map<std::string, size_t, std::less<>> Children;
        int64_t Written = 0;
        int64_t Read = 0;
        int64_t MostInOne = 0;
    };
    std::vector<TNode> FNodes;
};

// The list's element of a cache-list file as CacheListText writes it, except that the items of
// its list fields are not written when the list writes itself: they are written one by one into
// one element while their paths are counted, so that only one record's elements are ever held.
class TCountedListElement : public TXMLElement {
public:
    explicit TCountedListElement(std::string_view descriptor) : TXMLElement(descriptor) {}

    // As TXMLElement::WriteList, less the items.
    void WriteList(std::string_view name, TSerializableList* list) override {
        if (!list) return;
        TXMLElement* field = FindChild(name);
        if (!field) field = AddChild(name);
        field->Clear();
        FLists[field] = list;
    }

    // The paths below this element, which is at Node.
    void AddPaths(TWrittenPaths& paths, size_t node) {
        paths.AddContent(*this, node);
        TSiblings siblings;
        siblings.Open(0);
        for (int i = 0; i < ChildCount(); ++i) {
            TXMLElement& child = *GetChild(i);
            if (child.Kind() != TXMLNodeKind::Element) continue;
            const size_t childNode = paths.Add(node, XMLNodeKey(TXMLNode::Element, child.Name()));
            paths.NoteSiblings(childNode, siblings.CountOneMore(0, childNode));
            const auto list = FLists.find(&child);
            if (list == FLists.end()) {
                paths.AddTree(child, childNode);
                continue;
            }
            paths.AddContent(child, childNode);
            TXMLElement* item = child.AddChild("item");
            for (int index = 0; index < list->second->Count(); ++index) {
                item->Reset();
                list->second->WriteItem(XMLListItemName, index, *item);
                paths.AddTree(*item, paths.Add(childNode, XMLNodeKey(TXMLNode::Element, item->Name())));
            }
            if (list->second->Count() > 0) paths.NoteSiblings(paths.Find(childNode, "item"), list->second->Count());
            child.Clear();
        }
    }

private:
    std::map<const TXMLElement*, TSerializableList*> FLists;
};

// The paths of the elements of List's cache-list file as the module writes it.
void AddCacheListPaths(TSerializableList& list, TWrittenPaths& paths) {
    TSerializablePtr<TCountedListElement> element(CreateSerializable<TCountedListElement>(CacheListDescriptor(list)));
    list.WriteTo(*element);
    element->AddPaths(paths, paths.Add(paths.Root(CacheListRootName(list)), element->Name()));
}

// No count bounds a text already read within the bounds, nor one the module wrote (its markup laid
// out anew may be longer than what was read).
constexpr int64_t NoBound = std::numeric_limits<int64_t>::max();

// Counts the paths of the nodes of a written text.
class TWrittenTextReader : public TXMLOutlineReader {
public:
    TWrittenTextReader(std::string_view text, TWrittenPaths& paths)
        : TXMLOutlineReader(text, NoBound, NoBound, TXMLMarkup::Unbounded), FPaths(paths) {}

protected:
    void ElementStarted(TXMLElement& element, size_t depth) override {
        TXMLOutlineReader::ElementStarted(element, depth);
        OpenRoot();
        FNodes.resize(depth);
        FNodes.push_back(Add(depth - 1, XMLNodeKey(TXMLNode::Element, element.Name())));
        FSiblings.Open(depth);
    }
    void NodeFound(const TXMLFoundNode& node) override {
        OpenRoot();
        Add(node.Depth, XMLNodeKey(node.Kind, node.Name));
    }

private:
    void OpenRoot() {
        if (!FNodes.empty()) return;
        FNodes.push_back(FPaths.Root(RootName()));
        FSiblings.Open(0);
    }
    // One more node of that key in the element open at Depth.
    size_t Add(size_t depth, std::string_view key) {
        const size_t node = FPaths.Add(FNodes[depth], key);
        FPaths.NoteSiblings(node, FSiblings.CountOneMore(depth, node));
        return node;
    }

    TWrittenPaths& FPaths;
    std::vector<size_t> FNodes;  // of the open elements, by depth
    TSiblings FSiblings;
};

// Elements named one by one; past them, how many more.
constexpr size_t ListedDropped = 20;

// A node of the text that was read and that the written file lacks.
struct TDropped {
    enum TKind { Element, OtherNode, RepeatedField };
    int Line;
    std::string Text;  // UnreadXMLNodeText, after which the command says what became of it; or the
                       // whole line for a field given twice
    TKind Kind;
};

// Goes through the text that was read, finding the nodes the written file lacks: for each path,
// those beyond as many as the written file holds, and a field given again in an element that the
// written file gives it once. What stands in or on a node the written file lacks goes with it;
// the elements within it are named each. Lines that hold a reported problem already are not
// reported twice.
class TDroppedReader : public TXMLOutlineReader {
public:
    TDroppedReader(std::string_view text, TWrittenPaths& written, std::vector<int> knownLines)
        : TXMLOutlineReader(text, NoBound, NoBound, TXMLMarkup::Unbounded), FWritten(written),
          FKnown(std::move(knownLines)) {
        std::sort(FKnown.begin(), FKnown.end());
    }

    // The first of them, in the order of the text.
    const std::vector<TDropped>& Listed() const { return FListed; }
    size_t Count() const { return FCount; }
    // Whether those not listed are all elements.
    bool MoreAreElements() const { return FMoreAreElements; }

protected:
    void ElementStarted(TXMLElement& element, size_t depth) override {
        TXMLOutlineReader::ElementStarted(element, depth);
        OpenRoot();
        const size_t parent = FNodes[depth - 1];
        size_t node =
            parent == TWrittenPaths::None ? parent : FWritten.Find(parent, XMLNodeKey(TXMLNode::Element, element.Name()));
        FNodes.resize(depth + 1);
        FNames.resize(depth + 1);
        FNames[depth] = element.Name();
        FFirsts.resize(depth + 1);
        FFirsts[depth] = NotFirst;
        FSiblings.Open(depth);
        if (node != TWrittenPaths::None) {
            const size_t index = FSiblings.Add(depth - 1, node, element.Line());
            const TSiblings::TCount& given = FSiblings.At(depth - 1, index);
            // A field the module reads once: the first is kept.
            if (FWritten.MostInOne(node) == 1 && given.Count > 1) {
                FNodes[depth] = TWrittenPaths::None;
                const std::string& holder = FNames[depth - 1];
                const std::string_view record = std::string_view(holder).substr(holder.find(':') + 1);
                Report({element.Line(),
                        RepeatedFieldText(record, element.LocalName(), given.FirstLine, element.Line(), given.FirstText),
                        TDropped::RepeatedField});
                return;
            }
            if (FWritten.MostInOne(node) == 1 && given.Count == 1) FFirsts[depth] = index;
            if (FWritten.TakeRead(node)) {
                FNodes[depth] = node;
                return;
            }
            node = TWrittenPaths::None;
        }
        FNodes[depth] = node;
        Report({element.Line(), UnreadXMLNodeText(TXMLNode::Element, OpenPath(depth - 1), element.Name()),
                TDropped::Element});
    }
    void ElementEnded(TXMLElement& element, size_t depth) override {
        if (FFirsts[depth] != NotFirst) FSiblings.At(depth - 1, FFirsts[depth]).FirstText = element.GetText();
    }
    // What stands in or on an element the written file lacks goes with that element.
    void NodeFound(const TXMLFoundNode& node) override {
        OpenRoot();
        const size_t holder = FNodes[node.Depth];
        if (holder == TWrittenPaths::None) return;
        const size_t found = FWritten.Find(holder, XMLNodeKey(node.Kind, node.Name));
        if (found != TWrittenPaths::None && FWritten.TakeRead(found)) return;
        Report({node.Line, UnreadXMLNodeText(node.Kind, OpenPath(node.Depth), node.Name), TDropped::OtherNode});
    }

private:
    void OpenRoot() {
        if (!FNodes.empty()) return;
        FNodes.push_back(FWritten.Find(TWrittenPaths::None, RootName()));
        FNames.push_back(RootName());
        FFirsts.push_back(NotFirst);
        FSiblings.Open(0);
    }
    void Report(TDropped dropped) {
        if (std::binary_search(FKnown.begin(), FKnown.end(), dropped.Line)) return;
        ++FCount;
        if (FListed.size() < ListedDropped)
            FListed.push_back(std::move(dropped));
        else if (dropped.Kind != TDropped::Element)
            FMoreAreElements = false;
    }

    TWrittenPaths& FWritten;
    std::vector<int> FKnown;
    std::vector<size_t> FNodes;  // of the open elements, by depth; None outside the written paths
    std::vector<std::string> FNames;  // of the open elements
    // Of the open elements, by depth: where the count of a field stands whose first element it is.
    static constexpr size_t NotFirst = size_t(-1);
    std::vector<size_t> FFirsts;
    TSiblings FSiblings;
    std::vector<TDropped> FListed;
    size_t FCount = 0;
    bool FMoreAreElements = true;
};

// What roundtrip does with a node the module does not read, for one node and for many (elements
// alone, or of every kind).
struct TFate {
    const char* One;
    const char* ManyElements;
    const char* Many;
};
constexpr TFate WouldBeDropped{"would be dropped by roundtrip", "more elements would be dropped by roundtrip",
                               "more nodes would be dropped by roundtrip"};
constexpr TFate WasDropped{"was dropped: the module does not read it",
                           "more elements were dropped: the module does not read them",
                           "more nodes were dropped: the module does not read them"};

// The nodes of the text that the written file lacks: the first of them as diagnostics, by line;
// answers how many more there are, and the words for them.
std::pair<size_t, const char*> ReportDropped(std::string_view text, TWrittenPaths& written,
                                             TSerializerDiagnostics& diagnostics, const TFate& fate) {
    std::vector<int> known;
    known.reserve(diagnostics.size());
    for (const auto& d : diagnostics) known.push_back(d.Line);
    TDroppedReader reader(text, written, std::move(known));
    reader.ReadToEnd();
    for (const TDropped& dropped : reader.Listed())
        diagnostics.push_back(
            {dropped.Line, dropped.Kind == TDropped::RepeatedField ? dropped.Text : dropped.Text + " " + fate.One});
    return {reader.Count() - reader.Listed().size(), reader.MoreAreElements() ? fate.ManyElements : fate.Many};
}

// Whether a command writes the file back or only looks at it.
enum class TUse { Check, Write };

// What a file holds once read: what the reading noticed, the paths of what the module writes of
// it, and for roundtrip what it writes: a typed document's text, or the cache list to write.
struct TReadFile {
    std::string Kind;  // a line for `check`
    std::string Text;
    TSerializablePtr<TSerializableList> List;
    TSerializerDiagnostics Diagnostics;
    TWrittenPaths Written;

    // The file as the library writes it; a cache list is written once the text it was read
    // from is gone, as the module writes it (whole), and then let go.
    std::string TakeText() {
        if (List) {
            Text = CacheListText(*List);
            List.reset();
        }
        return std::move(Text);
    }
};

// Read as the module reads it, within its reader's bounds; kept for roundtrip only.
void ReadCacheListFile(std::string_view text, TSerializablePtr<TSerializableList> list, TUse use, TReadFile& result) {
    ReadCacheListText(text, *list, &result.Diagnostics);
    result.Kind = "cache list " + list->ClassName() + ", " + std::to_string(list->Count()) + " records";
    AddCacheListPaths(*list, result.Written);
    if (use == TUse::Write) result.List = std::move(list);
}

void ReadTypedFile(std::string_view text, TReadFile& result) {
    auto document = MakeSerializable<TXMLDocument>();
    TXMLParseInfo parsed;
    ParseXMLText(text, *document, &parsed);
    TXMLElement* typed = nullptr;
    for (int i = 0; i < document->ChildCount(); ++i) {
        TXMLElement* child = document->GetChild(i);
        if (child->Kind() != TXMLNodeKind::Element) continue;
        if (typed || !child->FindAttribute("xsi:type"))
            throw EToolError("the root " + parsed.RootName +
                             " is no cache list of a known class and does not hold exactly one element with xsi:type");
        typed = child;
    }
    if (!typed) throw EToolError("the root " + parsed.RootName + " holds no element with xsi:type");
    const std::string type = typed->GetAttribute("xsi:type");
    if (&TXMLElement::ClassOfChild(typed, TSerializable::StaticClass()) == &TSerializable::StaticClass())
        throw EToolError("line " + std::to_string(typed->Line()) + ": no class is registered for xsi:type \"" + type + "\"");

    const std::string name = typed->Name();
    result.Diagnostics = parsed.Diagnostics;
    document->SetDiagnostics(&result.Diagnostics);
    TSerializablePtr<TSerializable> object(document->ReadNewObject(name, TSerializable::StaticClass()));
    document.reset();
    auto written = MakeSerializable<TXMLDocument>(parsed.RootName);
    written->WriteTypedObject(name, object.get());
    object.reset();
    result.Text = written->GetXMLText();
    written.reset();
    // From the text, as the file will hold them: a name the encoding lacks is written otherwise.
    TWrittenTextReader(result.Text, result.Written).ReadToEnd();
    result.Kind = "typed document, " + name + " of type " + type;
}

// The list of a cache-list file, known by the root's name: read as far as that. Null for a typed
// document, read then to its end to refuse one larger than its bound before it is read whole.
TSerializablePtr<TSerializableList> CacheListOf(std::string_view text) {
    TXMLOutlineReader outline(text, MaxTypedDocumentNodes, MaxTypedDocumentAttributes, TXMLMarkup::Bounded);
    outline.ReadToRootContent();
    const std::string_view root = outline.RootName();
    if (root.starts_with("Cache_"))
        if (TSerializablePtr<TSerializableList> list{NewCacheList(root.substr(6))}) return list;
    outline.ReadToEnd();
    return nullptr;
}

TReadFile ReadFile(std::string_view text, TUse use) {
    TReadFile result;
    if (TSerializablePtr<TSerializableList> list = CacheListOf(text))
        ReadCacheListFile(text, std::move(list), use, result);
    else
        ReadTypedFile(text, result);
    return result;
}

std::string LimitText() { return std::to_string(MaxXMLTextSize >> 20) + " MB"; }

// The bytes of the file given, opened once and checked by its descriptor: a regular file no
// larger than the reader takes, refused before reading when it is larger.
std::string ReadBytes(TInputFile& file) {
    if (uint64_t(file.Info().st_size) > MaxXMLTextSize)
        throw EToolError("\"" + file.Path() + "\" is larger than the " + LimitText() + " an XML file may have");
    std::string text;
    // The file's size is known: the text is made that long at once, not grown through buffers of
    // twice its size.
    text.reserve(size_t(file.Info().st_size));
    std::vector<char> chunk(1 << 16);
    while (const size_t got = file.Read(chunk.data(), chunk.size())) {
        // No XML text, in any encoding the reader takes, starts with two NUL bytes.
        if (text.empty() && got >= 2 && chunk[0] == 0 && chunk[1] == 0)
            throw EToolError("the file is no XML text: it starts with NUL bytes");
        text.append(chunk.data(), got);
        // A file that grows while it is read.
        if (text.size() > MaxXMLTextSize) throw EToolError("the file is larger than the reader's limit of " + LimitText());
    }
    return text;
}

// The diagnostics, then a line for the dropped nodes not named.
void ReportDiagnostics(std::FILE* err, const std::string& fileName, const TSerializerDiagnostics& diagnostics,
                       const std::pair<size_t, const char*>& moreDropped) {
    for (const auto& d : diagnostics) std::fprintf(err, "%s:%d: %s\n", fileName.c_str(), d.Line, d.Text.c_str());
    if (moreDropped.first > 0) std::fprintf(err, "%s: %zu %s\n", fileName.c_str(), moreDropped.first, moreDropped.second);
}

int Check(TInputFile& input, std::FILE* out, std::FILE* err) {
    const std::string& fileName = input.Path();
    const std::string text = ReadBytes(input);
    TReadFile file = ReadFile(text, TUse::Check);
    const auto moreDropped = ReportDropped(text, file.Written, file.Diagnostics, WouldBeDropped);
    ReportDiagnostics(err, fileName, file.Diagnostics, moreDropped);
    const size_t problems = file.Diagnostics.size() + moreDropped.first;
    std::fprintf(out, "%s: %s, %s\n", fileName.c_str(), file.Kind.c_str(),
                 problems == 0   ? "no problems"
                 : problems == 1 ? "1 problem"
                                 : (std::to_string(problems) + " problems").c_str());
    return problems == 0 ? ExitOk : ExitProblem;
}

int RoundTrip(TInputFile& input, const std::string& outName, std::FILE* err) {
    const std::string& inName = input.Path();
    std::string text = ReadBytes(input);
    TReadFile file = ReadFile(text, TUse::Write);
    // What the module does not read is not written either: the person is told what went.
    const auto moreDropped = ReportDropped(text, file.Written, file.Diagnostics, WasDropped);
    std::string().swap(text);
    const std::string written = file.TakeText();
    ReportDiagnostics(err, inName, file.Diagnostics, moreDropped);
    SaveFileAtomically(outName, written);
    return ExitOk;
}

const char* const UsageText =
    "usage: velmora-xml roundtrip IN OUT\n"
    "       velmora-xml check IN\n"
    "       velmora-xml --help\n"
    "Inspects and repairs the module's XML files: cache lists (root \"Cache_\" and the list class)\n"
    "and typed documents (a root holding one element with xsi:type).\n"
    "commands:\n"
    "  roundtrip IN OUT   reads IN and writes it back to OUT as the module writes it (OUT is\n"
    "                     replaced whole or not at all); names what it drops (elements, texts\n"
    "                     beside elements, CDATA sections, attributes, a field given twice),\n"
    "                     the first 20 of them, then how many more; comments, processing\n"
    "                     instructions and namespace declarations are left out unnamed\n"
    "  check IN           reports each value that had to be read as 0, what roundtrip would\n"
    "                     drop (as roundtrip names it), and the first error with its line\n"
    "options:\n"
    "  --help             this text\n"
    "environment:\n"
    "  none of its own; it writes nothing but OUT (no data folder is made)\n"
    "exit codes:\n"
    "  0 done, no problems   1 the file could not be read, check found problems, or standard output\n"
    "  could not be written   2 bad usage\n";

int Usage(std::FILE* err) {
    std::fputs(UsageText, err);
    return ExitUsage;
}

int Run(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    const std::string command = args.empty() ? "" : args[0];
    if (command == "--help" || command == "-h") {
        std::fputs(UsageText, out);
        return ExitOk;
    }
    if (command == "roundtrip" && args.size() == 3) {
        TInputFile input(args[1]);
        if (std::string problem = OutputFileProblem(args[2]); !problem.empty()) throw EToolError(problem);
        return RoundTrip(input, args[2], err);
    }
    if (command == "check" && args.size() == 2) {
        TInputFile input(args[1]);
        return Check(input, out, err);
    }
    if (!command.empty() && command != "roundtrip" && command != "check")
        std::fprintf(err, "velmora-xml: unknown command %s\n", command.c_str());
    else if (!command.empty())
        std::fprintf(err, "velmora-xml: %s takes %s\n", command.c_str(), command == "check" ? "one file" : "two files");
    return Usage(err);
}

}  // namespace

int RunXmlTool(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
    const char* const subject = args.size() > 1 ? args[1].c_str() : "velmora-xml";
    try {
        return Run(args, out, err);
    } catch (const Exception& e) {
        std::fprintf(err, "%s: %s\n", subject, e.Message().c_str());
    } catch (const std::bad_alloc&) {
        std::fprintf(err, "%s: out of memory\n", subject);
    } catch (const std::exception& e) {
        std::fprintf(err, "%s: %s\n", subject, e.what());
    }
    return ExitProblem;
}

}  // namespace velmora::tools
