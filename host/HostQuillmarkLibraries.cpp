/*
 * Turns a text container of library files into separate files in a folder, and reads such library
 * files back as documents that can split themselves into one file per component. A container is
 * parsed completely in memory before the first file is written, so a malformed one leaves the
 * folder as it was. The two document classes differ in interface, extension and log name; both
 * keep the components read at their creation and hand them to the same splitting function.
 */
#include "host/HostQuillmarkLibraries.h"

#include "host/HostFiles.h"
#include "host/HostLog.h"
#include "platform/com/InterfacedObject.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"

#include <sys/stat.h>

#include <fstream>
#include <sstream>

namespace {

std::string LibraryText(BSTR text) { return WideString::FromBSTR(text).ToUtf8(); }

// Names that pass are joined to the target folder, so separators of both kinds, "." and ".." are
// refused: "sub/Caps.SymLib" would not land directly in the folder. The loop reads unsigned bytes
// because the bytes of a non-ASCII UTF-8 letter are 0x80 and above; as signed chars they would be
// negative and count as below 0x20.
bool PlainFileName(const std::string& name) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos) return false;
    // No control character either: a stray CR at the end of a line would otherwise be part of it.
    for (unsigned char ch : name)
        if (ch < 0x20 || ch == 0x7F) return false;
    return true;
}

std::string Joined(const std::string& folder, const std::string& name) {
    if (folder.empty() || folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

// An existing file is replaced. A failed open leaves the stream in its failed state and the
// insertion then does nothing, so the test at the end covers the open too.
bool WriteWhole(const std::string& path, const std::string& content) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    return bool(out);
}

// The components of a library file in file order, each with its keys; empty sections are none.
struct TLibraryComponent {
    std::string Name;
    std::vector<std::pair<std::string, std::string>> Keys;
};

// A missing file, one that fails to load and one without keys all give an empty vector, which the
// two Read functions below turn into nil.
std::vector<TLibraryComponent> ReadComponents(const std::string& path) {
    std::vector<TLibraryComponent> components;
    if (!FileExists(path)) return components;
    TMemIniFile file(path);
    if (!file.LoadError().empty()) return components;
    TStringList sections;
    file.ReadSections(sections);
    for (int i = 0; i < sections.Count(); ++i) {
        TStringList lines;
        file.ReadSectionValues(sections[i], lines);
        if (lines.Count() == 0) continue;
        TLibraryComponent component{sections[i], {}};
        for (int j = 0; j < lines.Count(); ++j) component.Keys.emplace_back(lines.Names(j), lines.ValueFromIndex(j));
        components.push_back(std::move(component));
    }
    return components;
}

// The component's file name in the folder: a name another component's file (or any file) holds
// already gets " (2)", " (3)"... before its extension, so no component overwrites another.
std::string FreeSplitFileName(const std::string& folder, const std::string& component, const std::string& extension) {
    const std::string first = SplitComponentFileName(component, extension);
    struct stat info {};
    // lstat looks at the name itself, so a symbolic link counts as taken even when its target is
    // gone. For component "A/B" with "A_B.SymLib" present, cutting the 7 characters of the
    // extension leaves "A_B", and the loop tries "A_B (2).SymLib" first.
    if (::lstat(Joined(folder, first).c_str(), &info) != 0) return first;
    const std::string stem = first.substr(0, first.size() - extension.size());
    for (int n = 2;; ++n) {
        const std::string name = stem + " (" + std::to_string(n) + ")" + extension;
        if (::lstat(Joined(folder, name).c_str(), &info) != 0) return name;
    }
}

// Writes each component into a file of its own; false when one cannot be written.
bool SplitInto(const std::string& server, const std::string& path, const std::string& folder,
               const std::string& extension, const std::vector<TLibraryComponent>& components) {
    int written = 0;
    for (const TLibraryComponent& component : components) {
        // The section keeps the component's real name while the file name is the altered one, so
        // the split file still says "A/B" inside "A_B.SymLib".
        std::string content = "[" + component.Name + "]\n";
        for (const auto& [key, value] : component.Keys) content += key + "=" + value + "\n";
        // The free name is looked up right before the write, so files made earlier in this loop
        // count as taken. On failure the files already written stay in the folder.
        if (!WriteWhole(Joined(folder, FreeSplitFileName(folder, component.Name, extension)), content)) {
            HostLog().Write("server " + server + " SplitLibrary " + Quoted(path) + " fails at " + Quoted(component.Name));
            return false;
        }
        ++written;
    }
    HostLog().Write("server " + server + " SplitLibrary " + Quoted(path) + " -> " + std::to_string(written) + " files");
    return true;
}

// A split works from the components handed over at construction and does not read the file again;
// the path serves the log lines. The flags of SplitLibrary have no effect.
class THostSymLib : public TImplements<TInterfacedObject, ISymLibDocument> {
public:
    THostSymLib(std::string Path, std::vector<TLibraryComponent> Components)
        : FPath(std::move(Path)), FComponents(std::move(Components)) {}
    HRESULT SplitLibrary(BSTR TargetFolder, bool, bool, bool, bool) override {
        return SplitInto("SCH", FPath, LibraryText(TargetFolder), ".SymLib", FComponents) ? S_OK : E_FAIL;
    }

private:
    std::string FPath;
    std::vector<TLibraryComponent> FComponents;
};

class THostFpLib : public TImplements<TInterfacedObject, IPCB_Library> {
public:
    THostFpLib(std::string Path, std::vector<TLibraryComponent> Components)
        : FPath(std::move(Path)), FComponents(std::move(Components)) {}
    HRESULT SplitLibrary(BSTR TargetFolder, bool, bool) override {
        return SplitInto("PCB", FPath, LibraryText(TargetFolder), ".FpLib", FComponents) ? S_OK : E_FAIL;
    }

private:
    std::string FPath;
    std::vector<TLibraryComponent> FComponents;
};

}  // namespace

bool ParseQmarkContainer(const std::string& LibraryText, TQmarkContainer& Container, std::string& Error) {
    Container = {};
    if (LibraryText.empty()) {
        Error = "The library file is empty";
        return false;
    }
    std::istringstream in(LibraryText);
    std::string line;
    int number = 0;
    bool ended = false;
    // Where content lines go: the text of the latest file, or null before the first file and after
    // a component line. It is set again after each emplace_back, because a growing vector may move
    // its strings.
    std::string* content = nullptr;
    auto fail = [&](const std::string& why) {
        Error = "Line " + std::to_string(number) + ": " + why;
        Container = {};
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (number == 1) {
            if (line != "QMARK 1") {
                Error = "Not a Quillmark library";
                return false;
            }
            continue;
        }
        if (ended) {
            if (line.find_first_not_of(" \t") != std::string::npos) return fail("text after >END");
            continue;
        }
        if (line.rfind(">FILE ", 0) == 0) {
            const std::string name = line.substr(6);
            if (!PlainFileName(name)) return fail("not a plain file name: " + name);
            for (const auto& file : Container.Files)
                if (SameText(file.first, name)) return fail("a second file " + name);
            Container.Files.emplace_back(name, std::string());
            content = &Container.Files.back().second;
        } else if (line == ">COMPONENT" || line.rfind(">COMPONENT ", 0) == 0) {
            // ">COMPONENT " is 11 characters long, so ">COMPONENT Value=100n" gives "Value=100n".
            // The bare form has 10, and substr(11) on it would throw, hence the length test.
            Container.Components.push_back(line.size() > 11 ? line.substr(11) : std::string());
            content = nullptr;
        } else if (line == ">END") {
            ended = true;
        } else if (!line.empty() && line.front() == '>') {
            return fail("unknown line " + line);
        } else if (content) {
            *content += line + "\n";
        } else if (line.find_first_not_of(" \t") != std::string::npos) {
            return fail("text outside a library file");
        }
    }
    if (!ended) {
        Error = "The library is truncated";
        Container = {};
        return false;
    }
    return true;
}

bool ExtractQmarkLibrary(const std::string& Path, const std::string& Folder, std::string& ComponentParameters,
                         std::string& Error) {
    ComponentParameters.clear();
    std::string text;
    if (!ReadHostInputFile(Path, MaxHostQuillmarkFileSize, "Quillmark library", text, Error)) return false;
    TQmarkContainer container;
    if (!ParseQmarkContainer(text, container, Error)) return false;
    // Unlike a split, extraction replaces a file of the same name that is already in the folder.
    for (const auto& [name, content] : container.Files)
        if (!WriteWhole(Joined(Folder, name), content)) {
            Error = "Cannot write " + Joined(Folder, name);
            return false;
        }
    // CR LF goes between entries and not after the last, and an empty entry keeps its place:
    // "Value=1" followed by an empty one gives "Value=1\r\n".
    for (size_t i = 0; i < container.Components.size(); ++i)
        ComponentParameters += (i ? "\r\n" : "") + container.Components[i];
    return true;
}

std::string SplitComponentFileName(const std::string& Component, const std::string& Extension) {
    std::string name = Component;
    for (char& ch : name)
        if (std::string_view("\"*./:<>?\\|").find(ch) != std::string_view::npos) ch = '_';
    return name + Extension;
}

ComPtr<ISymLibDocument> ReadHostSymLib(const std::string& Path) {
    std::vector<TLibraryComponent> components = ReadComponents(Path);
    if (components.empty()) return {};
    return ComPtr<ISymLibDocument>(MakeInterfaced<THostSymLib>(Path, std::move(components)).Get());
}

ComPtr<IPCB_Library> ReadHostFpLib(const std::string& Path) {
    std::vector<TLibraryComponent> components = ReadComponents(Path);
    if (components.empty()) return {};
    return ComPtr<IPCB_Library>(MakeInterfaced<THostFpLib>(Path, std::move(components)).Get());
}
