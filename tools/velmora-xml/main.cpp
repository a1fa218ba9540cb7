// velmora-xml: inspects and repairs the module's XML files.
//
//   velmora-xml roundtrip IN OUT   reads IN and writes it back to OUT, naming the elements
//                                  it drops (the first 20, then how many more) and the values
//                                  read as 0
//   velmora-xml check IN           reports the first error with its line, the values that
//                                  had to be read as 0, and the elements roundtrip would drop
//   velmora-xml --help             usage on standard output
//
// IN is a cache-list file (its list class named by the root, "Cache_" and the class name) or a
// typed document (a root holding one element with xsi:type, read as the registered class it
// names and written back under the same root and element names). IN may be a pipe or a device:
// it is read as a stream, never past the reader's limit.
#include "platform/rtl/Streams.h"
#include "rtl/ModuleStartupsThrough.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "rtl/SystemXML.h"
#include "rtl/XmlParsers.h"
#include "src/documents/DownloadList.h"
#include "src/documents/FileCacheRecords.h"
#include "tools/ToolFiles.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <algorithm>
#include <map>
#include <set>
#include <new>
#include <string>
#include <vector>

namespace velmora {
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

// What a file holds once read: the text to write back and what the reading noticed.
struct TReadFile {
    std::string Kind;  // a line for `check`
    std::string Text;  // the file as the library writes it
    std::string Source;  // the file as it was read
    TSerializerDiagnostics Diagnostics;
};

TReadFile ReadCacheListFile(std::string_view text, TSerializableList& list) {
    TReadFile result;
    ReadCacheListText(text, list, &result.Diagnostics);
    result.Kind = "cache list " + list.ClassName() + ", " + std::to_string(list.Count()) + " records";
    result.Text = CacheListText(list);
    return result;
}

TReadFile ReadTypedFile(const TXMLParseInfo& parsed, TXMLDocument& document) {
    TXMLElement* typed = nullptr;
    for (int i = 0; i < document.ChildCount(); ++i) {
        TXMLElement* child = document.GetChild(i);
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

    TReadFile result;
    document.SetDiagnostics(&result.Diagnostics);
    TSerializablePtr<TSerializable> object(document.ReadNewObject(typed->Name(), TSerializable::StaticClass()));
    auto written = MakeSerializable<TXMLDocument>(parsed.RootName);
    written->WriteTypedObject(typed->Name(), object.get());
    result.Text = written->GetXMLText();
    result.Kind = "typed document, " + typed->Name() + " of type " + type;
    return result;
}

std::string LimitText() { return std::to_string(MaxXMLTextSize >> 20) + " MB"; }

// The file's bytes, refused before reading when it is larger than the reader takes, and read as
// a bounded stream when it has no size (a pipe, a device).
std::string ReadBytes(const std::string& fileName) {
    struct stat st {};
    if (::stat(fileName.c_str(), &st) != 0) throw EToolError("cannot open " + fileName + ": " + std::strerror(errno));
    if (S_ISDIR(st.st_mode)) throw EToolError("cannot read " + fileName + ": it is a folder");
    if (S_ISREG(st.st_mode) && uint64_t(st.st_size) > MaxXMLTextSize)
        throw EToolError("the file is larger than the reader's limit of " + LimitText());
    std::ifstream in(fileName, std::ios::binary);
    if (!in) throw EToolError("cannot open " + fileName);
    std::string text;
    std::vector<char> chunk(1 << 16);
    while (in.read(chunk.data(), std::streamsize(chunk.size())) || in.gcount() > 0) {
        // No XML text, in any encoding the reader takes, starts with two NUL bytes.
        if (text.empty() && in.gcount() >= 2 && chunk[0] == 0 && chunk[1] == 0)
            throw EToolError("the file is no XML text: it starts with NUL bytes");
        text.append(chunk.data(), size_t(in.gcount()));
        if (text.size() > MaxXMLTextSize) throw EToolError("the file is larger than the reader's limit of " + LimitText());
    }
    if (in.bad()) throw EToolError("cannot read " + fileName);
    return text;
}

// The paths of elements from the root ("Root/Item/Name"), each kept once as its last name and the
// path above it: a deep tree costs its size, not its size times its depth.
class TElementPaths {
public:
    static constexpr size_t NoParent = size_t(-1);

    size_t Child(size_t parent, std::string_view name) {
        const auto [it, added] = FIndex.try_emplace({parent, std::string(name)}, FNodes.size());
        if (added) FNodes.push_back({parent, &it->first.second});
        return it->second;
    }
    size_t Count() const { return FNodes.size(); }
    std::string Text(size_t node) const {
        std::vector<const std::string*> names;
        for (; node != NoParent; node = FNodes[node].Parent) names.push_back(FNodes[node].Name);
        std::string text;
        for (auto it = names.rbegin(); it != names.rend(); ++it) text += (text.empty() ? "" : "/") + **it;
        return text;
    }

private:
    struct TNode {
        size_t Parent;
        const std::string* Name;  // the index's own key
    };
    std::vector<TNode> FNodes;
    std::map<std::pair<size_t, std::string>, size_t> FIndex;
};

// The lines of each element below Element, by its path's node.
void CollectElements(const TXMLElement& element, size_t node, TElementPaths& paths, std::vector<std::vector<int>>& lines) {
    for (int i = 0; i < element.ChildCount(); ++i) {
        const TXMLElement& child = *element.GetChild(i);
        if (child.Kind() != TXMLNodeKind::Element) continue;
        const size_t childNode = paths.Child(node, child.Name());
        if (lines.size() < paths.Count()) lines.resize(paths.Count());
        lines[childNode].push_back(child.Line());
        CollectElements(child, childNode, paths, lines);
    }
}

// What roundtrip does with an element the module does not read, for one element and for many.
struct TFate {
    const char* One;
    const char* Many;
};
constexpr TFate WouldBeDropped{"would be dropped by roundtrip", "more elements would be dropped by roundtrip"};
constexpr TFate WasDropped{"was dropped: the module does not read it", "more elements were dropped: the module does not read them"};

// Elements named one by one; past them, how many more.
constexpr size_t ListedDropped = 20;

// The elements of the text that the written text lacks (by path and count): the first of them as
// diagnostics, by line; answers how many more there are. Lines that hold a reported problem
// already are not reported twice.
size_t ReportDropped(std::string_view text, const std::string& written, TSerializerDiagnostics& diagnostics,
                     const TFate& fate) {
    auto in = MakeSerializable<TXMLDocument>();
    auto out = MakeSerializable<TXMLDocument>();
    TXMLParseInfo inInfo, outInfo;
    ParseXMLText(text, *in, &inInfo);
    ParseXMLText(written, *out, &outInfo);
    TElementPaths paths;
    std::vector<std::vector<int>> before, after;
    CollectElements(*in, paths.Child(TElementPaths::NoParent, inInfo.RootName), paths, before);
    CollectElements(*out, paths.Child(TElementPaths::NoParent, outInfo.RootName), paths, after);
    before.resize(paths.Count());
    after.resize(paths.Count());
    std::set<int> known;
    for (const auto& d : diagnostics) known.insert(d.Line);
    std::vector<std::pair<int, size_t>> dropped;  // line and path
    for (size_t node = 0; node < paths.Count(); ++node)
        for (size_t i = after[node].size(); i < before[node].size(); ++i)
            if (!known.count(before[node][i])) dropped.emplace_back(before[node][i], node);
    std::sort(dropped.begin(), dropped.end());
    const size_t listed = std::min(dropped.size(), ListedDropped);
    for (size_t i = 0; i < listed; ++i)
        diagnostics.push_back({dropped[i].first, "Element " + paths.Text(dropped[i].second) + " " + fate.One});
    return dropped.size() - listed;
}

TReadFile ReadFile(const std::string& fileName) {
    const std::string text = ReadBytes(fileName);
    auto document = MakeSerializable<TXMLDocument>();
    TXMLParseInfo parsed;
    ParseXMLText(text, *document, &parsed);
    if (parsed.RootName.starts_with("Cache_")) {
        if (TSerializablePtr<TSerializableList> list{NewCacheList(parsed.RootName.substr(6))}) {
            TReadFile result = ReadCacheListFile(text, *list);
            result.Diagnostics.insert(result.Diagnostics.begin(), parsed.Diagnostics.begin(), parsed.Diagnostics.end());
            result.Source = text;
            return result;
        }
    }
    TReadFile result = ReadTypedFile(parsed, *document);
    result.Diagnostics.insert(result.Diagnostics.begin(), parsed.Diagnostics.begin(), parsed.Diagnostics.end());
    result.Source = text;
    return result;
}

// The diagnostics, then a line for the dropped elements not named.
void ReportDiagnostics(const std::string& fileName, const TSerializerDiagnostics& diagnostics, size_t moreDropped,
                       const TFate& fate) {
    for (const auto& d : diagnostics) std::fprintf(stderr, "%s:%d: %s\n", fileName.c_str(), d.Line, d.Text.c_str());
    if (moreDropped > 0) std::fprintf(stderr, "%s: %zu %s\n", fileName.c_str(), moreDropped, fate.Many);
}

int Check(const std::string& fileName) {
    TReadFile file = ReadFile(fileName);
    const size_t moreDropped = ReportDropped(file.Source, file.Text, file.Diagnostics, WouldBeDropped);
    ReportDiagnostics(fileName, file.Diagnostics, moreDropped, WouldBeDropped);
    const size_t problems = file.Diagnostics.size() + moreDropped;
    std::printf("%s: %s, %s\n", fileName.c_str(), file.Kind.c_str(),
                problems == 0   ? "no problems"
                : problems == 1 ? "1 problem"
                                : (std::to_string(problems) + " problems").c_str());
    return problems == 0 ? ExitOk : ExitProblem;
}

int RoundTrip(const std::string& inName, const std::string& outName) {
    TReadFile file = ReadFile(inName);
    // What the module does not read is not written either: the person is told what went.
    const size_t moreDropped = ReportDropped(file.Source, file.Text, file.Diagnostics, WasDropped);
    ReportDiagnostics(inName, file.Diagnostics, moreDropped, WasDropped);
    SaveFileAtomically(outName, file.Text);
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
    "                     replaced whole or not at all); names the elements it drops, the\n"
    "                     first 20 of them, then how many more\n"
    "  check IN           reports each value that had to be read as 0, the elements roundtrip\n"
    "                     would drop (as roundtrip names them), and the first error with its line\n"
    "options:\n"
    "  --help             this text\n"
    "environment:\n"
    "  none of its own; it writes nothing but OUT (no data folder is made)\n"
    "exit codes:\n"
    "  0 done, no problems   1 the file could not be read, or check found problems   2 bad usage\n";

int Usage() {
    std::fputs(UsageText, stderr);
    return ExitUsage;
}

// A file given to read: a regular file no larger than the reader takes.
void CheckInput(const std::string& fileName) {
    if (std::string problem = tools::InputFileProblem(fileName); !problem.empty()) throw EToolError(problem);
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName, ec);
    if (!ec && size > MaxXMLTextSize)
        throw EToolError("\"" + fileName + "\" is larger than the " + std::to_string(MaxXMLTextSize >> 20) +
                         " MB an XML file may have");
}

int Run(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "--help" || command == "-h") {
        std::fputs(UsageText, stdout);
        return ExitOk;
    }
    if (command == "roundtrip" && argc == 4) {
        CheckInput(argv[2]);
        if (std::string problem = tools::OutputFileProblem(argv[3]); !problem.empty()) throw EToolError(problem);
        return RoundTrip(argv[2], argv[3]);
    }
    if (command == "check" && argc == 3) {
        CheckInput(argv[2]);
        return Check(argv[2]);
    }
    if (!command.empty() && command != "roundtrip" && command != "check")
        std::fprintf(stderr, "velmora-xml: unknown command %s\n", command.c_str());
    else if (!command.empty())
        std::fprintf(stderr, "velmora-xml: %s takes %s\n", command.c_str(), command == "check" ? "one file" : "two files");
    return Usage();
}

}  // namespace
}  // namespace velmora

int main(int argc, char** argv) {
    // The XML unit and the classes the files name; the module's own folders are made when the
    // module loads, never by a tool that reads and writes the files it is given.
    velmora::RunUnitStartupsThrough(velmora::TStartupStep::PortalClasses);
    int code;
    try {
        code = velmora::Run(argc, argv);
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s: %s\n", argc > 2 ? argv[2] : "velmora-xml", e.Message().c_str());
        code = velmora::ExitProblem;
    } catch (const std::bad_alloc&) {
        std::fprintf(stderr, "%s: out of memory\n", argc > 2 ? argv[2] : "velmora-xml");
        code = velmora::ExitProblem;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s: %s\n", argc > 2 ? argv[2] : "velmora-xml", e.what());
        code = velmora::ExitProblem;
    }
    velmora::RunUnitFinalizations();
    return code;
}
