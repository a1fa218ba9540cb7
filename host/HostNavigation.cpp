/*
 * Answers the module's navigation requests: it splits and opens addresses, runs process addresses,
 * and stands in for the PDF reader and the shell opener, mostly by logging what was asked. It also
 * supplies the small bitmaps for document kinds and buttons. The parser and the task handler are
 * single shared objects, made on first request. RegisterHostPdfReader and UnregisterHostPdfReader
 * are a pair tied by DdeServed. The picture table serves both the name lookup and the writing of
 * the files, so a name found there matches a file InstallHostBitmaps writes.
 */
#include "host/HostNavigation.h"

#include "host/HostLog.h"
#include "host/HostProcesses.h"
#include "platform/gdi/Resources.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Dde.h"
#include "platform/win/Modules.h"
#include "platform/win/Shell.h"
#include "platform/win/Registry.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace {

// Splits "protocol://path?rest" (or "protocol:path"); a plain path has no protocol. Opening an
// address opens the file its path names, when there is one.
class THostAddressParser : public TImplements<TInterfacedObject, IAddressParser> {
public:
    // The reserved methods log their own name before refusing, so a module that calls one can be
    // spotted in the log.
    HRESULT ParserReserved03() override { return NotImplemented("ParserReserved03"); }
    HRESULT ParserReserved04() override { return NotImplemented("ParserReserved04"); }
    HRESULT ParserReserved05() override { return NotImplemented("ParserReserved05"); }
    HRESULT ParserReserved06() override { return NotImplemented("ParserReserved06"); }
    HRESULT ParserReserved09() override { return NotImplemented("ParserReserved09"); }

    HRESULT SplitAddress(BSTR Address, BSTR* Protocol, BSTR* Path, BSTR* Rest) override {
        if (!Protocol || !Path || !Rest) return E_POINTER;
        std::string text = WideString::FromBSTR(Address).ToUtf8(), protocol;
        // A drive-like single letter before ":" is no protocol.
        const size_t colon = text.find(':');
        // The colon must be at index 2 or later, so "C:\x" stays a path. It must also come before
        // any separator: in "dir/a:b" the slash is at 3 and the colon at 5, so the whole text is
        // the path. With no separator, find_first_of returns npos, which is larger than any index,
        // and the protocol is accepted.
        if (colon != std::string::npos && colon > 1 && text.find_first_of("/\\?#") > colon) {
            protocol = text.substr(0, colon);
            text = text.substr(text.compare(colon, 3, "://") == 0 ? colon + 3 : colon + 1);
        }
        // Only the first "?" splits: "f?a?b" gives the path "f" and the rest "a?b". A "#" is not
        // cut off and stays in whichever part holds it.
        const size_t question = text.find('?');
        *Protocol = WideString(protocol).Detach();
        *Path = WideString(text.substr(0, question)).Detach();
        *Rest = WideString(question == std::string::npos ? std::string() : text.substr(question + 1)).Detach();
        return S_OK;
    }

    // Handled tells whether the text before the first "?" names an existing file. Object stays
    // null in either case, and Address is read but not changed.
    HRESULT OpenAddress(IUnknown*, BSTR* Address, IUnknown** Object, int32_t* Handled) override {
        if (!Address || !Object || !Handled) return E_POINTER;
        *Object = nullptr;
        *Handled = 0;
        const std::string address = WideString::FromBSTR(*Address).ToUtf8();
        const std::string path = address.substr(0, address.find('?'));
        *Handled = FileExists(path) ? 1 : 0;
        HostLog().Write("parser OpenAddress " + Quoted(address) + " -> " + std::to_string(*Handled));
        return S_OK;
    }

    HRESULT NormaliseAddress(BSTR Address, BSTR* Normalised) override {
        if (!Normalised) return E_POINTER;
        *Normalised = WideString(Trim(WideString::FromBSTR(Address).ToUtf8())).Detach();
        return S_OK;
    }

private:
    static HRESULT NotImplemented(const char* method) {
        HostLog().Write(std::string("parser ") + method + " (not implemented)");
        return E_NOTIMPL;
    }
};

// "PickATask": process addresses become the host's named processes.
class THostTaskHandler : public TImplements<TInterfacedObject, INavigationTarget> {
public:
    HRESULT Navigate(BSTR Address, int32_t* Handled) override {
        if (!Handled) return E_POINTER;
        *Handled = 0;
        const std::string address = WideString::FromBSTR(Address).ToUtf8();
        HostLog().Write("task Navigate " + Quoted(address));
        const std::string scheme = "ZQDProcess://";
        // substr stops at the end of the text, so an address shorter than the scheme simply
        // compares unequal.
        if (!SameText(address.substr(0, scheme.size()), scheme)) return S_OK;
        const std::string rest = address.substr(scheme.size());
        const size_t question = rest.find('?');
        const std::string process = rest.substr(0, question);
        const std::string parameters = question == std::string::npos ? std::string() : rest.substr(question + 1);
        if (SUCCEEDED(RunNamedHostProcess(process, parameters, nullptr, 0))) *Handled = 1;
        return S_OK;
    }
};

constexpr const char* PdfClass = "VelmoraHost.PdfFile";
// Set once the DDE server is registered, so that UnregisterHostPdfReader withdraws only what was
// registered here.
bool DdeServed = false;

}  // namespace

ComPtr<IUnknown> HostObjectByPath(const std::string& Path) {
    static ComPtr<THostTaskHandler> tasks = MakeInterfaced<THostTaskHandler>();
    if (SameText(Path, TaskHandlerAddress)) return ComPtr<IUnknown>(static_cast<INavigationTarget*>(tasks.Get()));
    return {};
}

// The parser has no fields, so callers that share it cannot disturb one another's results.
ComPtr<IAddressParser> HostAddressParser() {
    static ComPtr<THostAddressParser> parser = MakeInterfaced<THostAddressParser>();
    return ComPtr<IAddressParser>(parser.Get());
}

void RegisterHostPdfReader() {
    TRegistry registry;
    registry.SetRootKey(HKEY_CLASSES_ROOT);
    // Either key is enough to leave the registry alone, which keeps an existing reader's entries.
    // The DDE server below is registered in both cases.
    if (!registry.KeyExists("acrobat\\Shell\\Open\\Command") && !registry.KeyExists(".PDF")) {
        try {
            if (registry.OpenKey(".PDF", true)) registry.WriteString("", PdfClass);
            // The leading backslash makes the key relative to the root; without it the class would
            // be created beneath the .PDF key opened just before.
            if (registry.OpenKey(std::string("\\") + PdfClass + "\\Shell\\Open\\Command", true))
                registry.WriteString("", "\"/usr/bin/xdg-open\" \"%1\"");
        } catch (const Exception&) {
            // A registry that cannot be written leaves the host without a reader: PDF pages stay closed.
        }
    }
    velmora::win::RegisterDdeServer("acroview", "control", [](const std::string& command) {
        HostLog().Write("dde acroview control " + Quoted(command));
        return true;
    });
    DdeServed = true;
}

// The opener only logs the target and reports success; it launches nothing itself.
void InstallHostShellOpener() {
    velmora::win::SetShellOpener([](const std::string& target) {
        HostLog().Write("host shell open " + Quoted(target));
        return true;
    });
}

// Clearing the flag makes a second call do nothing.
void UnregisterHostPdfReader() {
    if (DdeServed) velmora::win::UnregisterDdeServer("acroview", "control");
    DdeServed = false;
}

namespace {

struct TKindPicture {
    const char* Kind;       // a kind name or a file-name extension (with its ".")
    const char* Picture;    // the bitmap's name
    uint32_t Colour;        // the band across the page
};

// Kinds and extensions are separate rows that may share a picture. The first matching row wins in
// HostDocumentKindImageName.
const TKindPicture KindPictures[] = {
    {"SCH", "SchematicDocument", 0xFF2060C0}, {".SchDoc", "SchematicDocument", 0xFF2060C0},
    {"SCHLIB", "SchematicLibrary", 0xFF20A0C0}, {".SchLib", "SchematicLibrary", 0xFF20A0C0},
    {"PCB", "PcbDocument", 0xFF20A040}, {".PcbDoc", "PcbDocument", 0xFF20A040},
    {"PCBLIB", "PcbLibrary", 0xFF80A020}, {".PcbLib", "PcbLibrary", 0xFF80A020},
    {".PrjPcb", "PcbProject", 0xFFC08020}, {".pdf", "PdfDocument", 0xFFC02020},
};

// The host's buttons the module may name.
const TKindPicture ButtonPictures[] = {{"", "Refresh", 0xFF208020}, {"", "Help", 0xFF2050D0}};

// A 16 x 16 page with a coloured band; fuchsia (the bottom-left pixel) is transparent.
std::string PageBitmap(uint32_t colour) {
    // The tests run from the outside in, so their order matters. (0, 0) is outside the page and
    // fuchsia, (3, 7) is grey because the outline is tested before the band, (8, 7) takes the
    // band's colour and (8, 3) is white.
    return velmora::gdi::BitmapFileBytes(16, 16, 24, [&](int x, int y) -> uint32_t {
        if (x < 3 || x > 12 || y < 1 || y > 14) return 0xFFFF00FF;
        if (x == 3 || x == 12 || y == 1 || y == 14) return 0xFF808080;
        return (y >= 6 && y <= 9) ? colour : 0xFFFFFFFF;
    });
}

// An existing file is never rewritten, so a changed colour shows only after the old bitmap is
// deleted. This also makes the second row of a shared picture cost just one check.
void WriteIfMissing(const std::string& folder, const TKindPicture& picture) {
    const std::string file = folder + picture.Picture + ".bmp";
    if (FileExists(file)) return;
    ForceDirectories(folder);
    // Several hosts may start at once: each writes its own file and renames it into place.
    const std::string temporary = file + ".tmp" + std::to_string(::getpid());
    {
        // The inner block closes the stream, which flushes it, before the file is renamed.
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << PageBitmap(picture.Colour);
        if (!out) return;
    }
    // The rename puts the finished file in place in one step, so another host does not find a
    // half-written bitmap under the final name. If it fails, the temporary file is removed.
    if (std::rename(temporary.c_str(), file.c_str()) != 0) std::remove(temporary.c_str());
}

std::string ExecutableFolder() {
    char path[4096] = {};
    const DWORD length = GetModuleFileName(nullptr, path, sizeof path);
    // The path ends with its separator, which is why callers can append "System/..." directly.
    return ExtractFilePath(std::string(path, length));
}

}  // namespace

// "Board.PcbDoc" matches through its extension and "PCB" through the kind itself; both give
// "PcbDocument". A name with no row, such as "notes.txt", becomes "UNKNOWN.txt", and one without
// an extension becomes plain "UNKNOWN".
std::string HostDocumentKindImageName(const std::string& KindOrFileName) {
    const std::string extension = ExtractFileExt(KindOrFileName);
    for (const TKindPicture& p : KindPictures)
        if (SameText(KindOrFileName, p.Kind) || (!extension.empty() && SameText(extension, p.Kind))) return p.Picture;
    // The library kinds of the Quillmark stand-in have no picture of their own: the shell's icon
    // of their extension, as for their file names.
    if (SameText(KindOrFileName, "SYMLIB")) return "UNKNOWN.SymLib";
    if (SameText(KindOrFileName, "FPLIB")) return "UNKNOWN.FpLib";
    return "UNKNOWN" + extension;
}

void InstallHostBitmaps() {
    const std::string folder = ExecutableFolder();
    // With an empty folder the paths below would be relative, and the bitmaps would land in the
    // current directory.
    if (folder.empty()) return;
    for (const TKindPicture& p : KindPictures) WriteIfMissing(folder + "System/DocumentImages/", p);
    for (const TKindPicture& p : ButtonPictures) WriteIfMissing(folder + "System/Buttons/", p);
}
