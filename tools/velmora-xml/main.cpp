// velmora-xml: inspects and repairs the module's XML files.
//
//   velmora-xml roundtrip IN OUT   reads IN and writes it back to OUT, naming the elements
//                                  it drops and the values read as 0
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

// Each element's path from the root ("Root/Item/Name") with the lines it stands on.
void CollectElements(const TXMLElement& element, const std::string& path, std::map<std::string, std::vector<int>>& found) {
    for (int i = 0; i < element.ChildCount(); ++i) {
        const TXMLElement& child = *element.GetChild(i);
        if (child.Kind() != TXMLNodeKind::Element) continue;
        const std::string childPath = path + "/" + child.Name();
        found[childPath].push_back(child.Line());
        CollectElements(child, childPath, found);
    }
}

// The elements of the text that the written text lacks (by path and count), as diagnostics
// ending in `fate`; lines that hold a reported problem already are not reported twice.
void ReportDropped(std::string_view text, const std::string& written, TSerializerDiagnostics& diagnostics,
                   const std::string& fate) {
    auto in = MakeSerializable<TXMLDocument>();
    auto out = MakeSerializable<TXMLDocument>();
    TXMLParseInfo inInfo, outInfo;
    ParseXMLText(text, *in, &inInfo);
    ParseXMLText(written, *out, &outInfo);
    std::map<std::string, std::vector<int>> before, after;
    CollectElements(*in, inInfo.RootName, before);
    CollectElements(*out, outInfo.RootName, after);
    TSerializerDiagnostics dropped;
    for (const auto& [path, lines] : before) {
        const size_t kept = after.count(path) ? after[path].size() : 0;
        for (size_t i = kept; i < lines.size(); ++i) {
            bool known = false;
            for (const auto& d : diagnostics) known = known || d.Line == lines[i];
            if (!known) dropped.push_back({lines[i], "Element " + path + " " + fate});
        }
    }
    std::sort(dropped.begin(), dropped.end(), [](const auto& a, const auto& b) { return a.Line < b.Line; });
    diagnostics.insert(diagnostics.end(), dropped.begin(), dropped.end());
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

void ReportDiagnostics(const std::string& fileName, const TSerializerDiagnostics& diagnostics) {
    for (const auto& d : diagnostics) std::fprintf(stderr, "%s:%d: %s\n", fileName.c_str(), d.Line, d.Text.c_str());
}

int Check(const std::string& fileName) {
    TReadFile file = ReadFile(fileName);
    ReportDropped(file.Source, file.Text, file.Diagnostics, "would be dropped by roundtrip");
    ReportDiagnostics(fileName, file.Diagnostics);
    std::printf("%s: %s, %s\n", fileName.c_str(), file.Kind.c_str(),
                file.Diagnostics.empty()        ? "no problems"
                : file.Diagnostics.size() == 1 ? "1 problem"
                                                : (std::to_string(file.Diagnostics.size()) + " problems").c_str());
    return file.Diagnostics.empty() ? ExitOk : ExitProblem;
}

int RoundTrip(const std::string& inName, const std::string& outName) {
    TReadFile file = ReadFile(inName);
    // What the module does not read is not written either: the person is told what went.
    ReportDropped(file.Source, file.Text, file.Diagnostics, "was dropped: the module does not read it");
    ReportDiagnostics(inName, file.Diagnostics);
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
    "                     replaced whole or not at all); names the elements it drops\n"
    "  check IN           reports each value that had to be read as 0, and the first error with\n"
    "                     its line\n"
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
