// velmora-designlib: shows what the module reads of an older folder design library before it is
// imported into a workspace.
//
//   velmora-designlib report LIB.DesignLib
//       the categories, parameter kinds, document folders, items and files read, then the report
//       lines (duplicate, missing and unused files)
//   velmora-designlib report --mode 1 --store FILE --workspace NAME LIB.DesignLib
//       the device sheets of the library read against a workspace of a portal store (opened for
//       reading alone): their categories and the item IDs they would get
//
// Paths under the library's folder are shown relative to it. The load's error boxes go to
// standard error.
#include "platform/com/ComPtr.h"
#include "platform/com/WideString.h"
#include "platform/rtl/SysUtils.h"
#include "portalcache/PortalCacheControl.h"
#include "rtl/Rt_GetCacheInterfaces.h"
#include "src/import/OldDesignLibrary.h"
#include "src/model/LifeCycleManager.h"
#include "tools/ToolFiles.h"
#include "tools/ToolOutput.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace velmora {
namespace {

// Goes to standard output with exit code 0 for --help, and to standard error after the message of
// a bad command line, with exit code 2. The exit codes it lists are produced in Run and
// RunCommand, so the text has to change along with them.
const char* const Usage =
    "usage: velmora-designlib report [--mode 0|1] [--store FILE --workspace NAME] LIB.DesignLib\n"
    "Shows what the module reads of an older folder design library before it is imported.\n"
    "commands:\n"
    "  report LIB.DesignLib    the categories, parameter kinds, document folders, items and files\n"
    "                          read, then the report of duplicate, missing and unused files\n"
    "options:\n"
    "  --mode 0|1              0 (default) a design library; 1 its device sheets, read against the\n"
    "                          workspace given by --store and --workspace\n"
    "  --store FILE            a portal store (see velmora-portal), opened for reading alone\n"
    "  --workspace NAME        the workspace of that store whose categories number the sheets\n"
    "  --help                  this text\n"
    "environment:\n"
    "  none; paths under the library's folder are shown relative to it, error boxes of the load\n"
    "  go to standard error\n"
    "exit codes:\n"
    "  0 done   1 a file or the store cannot be read, or standard output written   2 bad usage\n"
    "  (an item file or folder of the library that cannot be read, or an entry that is not\n"
    "  followed, is named in the report, which is still printed, and the exit code is 1)\n";

// A type of its own lets RunCommand tell a bad command line, answered with the usage text and exit
// code 2, from a failure of the work itself, which gives exit code 1.
class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// An empty string stands for "not given", so --store "" counts the same as no --store at all.
struct TOptions {
    int Mode = 0;
    std::string Store, Workspace, Library;
};

// The command has to be the first word; after it, options and the library path may come in any
// order. "report x.DesignLib --mode 0" is accepted, while "--mode 0 report x.DesignLib" ends as an
// unknown option. An option given twice keeps its last value, but a second library is an error.
TOptions ParseArguments(const std::vector<std::string>& args) {
    TOptions options;
    size_t at = 0;
    if (at >= args.size()) throw EUsage("no command");
    if (args[at] != "report") throw EUsage(args[at].starts_with("--") ? "unknown option " + args[at] : "unknown command " + args[at]);
    ++at;
    for (; at < args.size(); ++at) {
        const std::string& arg = args[at];
        // The word after an option is taken as its value whatever it looks like, even one that
        // begins with "--". An option standing last has no value and falls through to the "--"
        // branch below.
        const bool hasValue = at + 1 < args.size();
        if (arg == "--mode" && hasValue) {
            const std::string value = args[++at];
            if (value != "0" && value != "1") throw EUsage("--mode takes 0 or 1");
            // The whole word was compared above, so "01" or an empty value has been refused and
            // the subtraction can give just 0 or 1.
            options.Mode = value[0] - '0';
        } else if (arg == "--store" && hasValue) {
            options.Store = args[++at];
        } else if (arg == "--workspace" && hasValue) {
            options.Workspace = args[++at];
        } else if (arg.starts_with("--")) {
            throw EUsage("unknown option " + arg);
        } else if (options.Library.empty()) {
            options.Library = arg;
        } else {
            throw EUsage("more than one library given");
        }
    }
    if (options.Library.empty()) throw EUsage("no library given");
    // Tested after the loop because the options may follow --mode. In mode 0 a store and a
    // workspace are accepted but not used.
    if (options.Mode == 1 && (options.Store.empty() || options.Workspace.empty()))
        throw EUsage("--mode 1 needs --store and --workspace");
    return options;
}

// The portal-cache library beside this program, made the one the module binds.
ComPtr<IPortalCacheControl> LoadControl() {
    char self[PATH_MAX];
    // readlink does not end its result with a zero; the byte held back by the "- 1" leaves room
    // for the one written below.
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) throw std::runtime_error("cannot tell where this program is");
    self[length] = 0;
    const std::string library = (std::filesystem::path(self).parent_path() / portal::PortalCacheLibraryName).string();
    // The handle is not closed on success: the code behind the returned control lives in this
    // library, and unloading it would leave the pointer calling into unmapped memory. RTLD_NOW
    // makes an unresolved function show here instead of at a later call.
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error("cannot load " + library + ": " + dlerror());
    auto get = reinterpret_cast<TGetPortalCacheControlProc>(dlsym(handle, "GetPortalCacheControl"));
    ComPtr<IPortalCacheControl> control;
    // The test of get comes first, so a missing entry point is reported and not called.
    if (!get || get(control.Put()) != S_OK) throw std::runtime_error(library + " has no store control");
    portal::SetPortalCacheLibrary(portal::TLibrarySearch::LoadByPath, library);
    return control;
}

// Text with its control characters as "\\xNN": a name in a library file cannot move the
// terminal's cursor, clear its screen or fake a line of this report.
std::string Printable(const std::string& Text) {
    static const char* const Hex = "0123456789ABCDEF";
    std::string shown;
    for (unsigned char c : Text) {
        // ESC, 0x1B, becomes "\x1B": the high half 1 and the low half 11 each pick a digit. A line
        // break becomes "\x0A", so a name stays on its line. Bytes from 0x80 up pass unchanged,
        // which keeps UTF-8 text readable; as a signed char they would be negative and pass the "<
        // 0x20" test, hence the unsigned loop variable.
        if (c < 0x20 || c == 0x7F) {
            shown += "\\x";
            shown += Hex[c >> 4];
            shown += Hex[c & 15];
        } else {
            shown += char(c);
        }
    }
    return shown;
}

// Keeps a reference to the library, not a copy, so the library must outlive the printer, and it
// must be loaded before Print is called.
class TPrinter {
public:
    explicit TPrinter(const TDesignItemLibrary& Library)
        : FLibrary(Library), FFolder(Library.LibraryFolder() + "/") {}

    // Paths under the library folder relative to it, printable.
    std::string Shown(std::string Text) const {
        // Every occurrence is cut, since one report line can name several paths. The search
        // resumes at the same place because the rest of the text has moved down to it. FFolder
        // ends in a slash and so is not empty, which makes each round shorten the text and the
        // loop end. Cutting comes before Printable, as escaping could change the folder's name and
        // hide the match.
        for (size_t at = Text.find(FFolder); at != std::string::npos; at = Text.find(FFolder, at))
            Text.erase(at, FFolder.size());
        return Printable(Text);
    }
    std::string FileText(const TFileWrapper* File) const { return File ? Shown(File->Path) : std::string("(none)"); }

    void Print() const {
        std::printf("Library: %s\n", Printable(ExtractName(FLibrary.FileName)).c_str());
        std::printf("Categories:\n");
        for (const auto& [name, category] : FLibrary.ItemTypes) PrintCategory(*category, 1);
        std::printf("Parameter kinds:\n");
        for (const auto& kind : FLibrary.ParameterKinds)
            std::printf("  %s (type %s) values \"%s\"\n", Printable(Quoted(kind->ParameterName)).c_str(),
                        Printable(Quoted(kind->TypeName)).c_str(), Printable(kind->ElementsText()).c_str());
        std::printf("Document folders:\n");
        for (const auto& [path, folder] : FLibrary.DocumentFolders) std::printf("  %s\n", Printable(path).c_str());
        std::printf("Design items:\n");
        for (const auto& [id, item] : FLibrary.DItems) PrintItem(*item);
        std::printf("Manufactured items:\n");
        for (const auto& [id, item] : FLibrary.MItems) {
            std::printf("  %s of \"%s\": part \"%s\", RoHS \"%s\" (%s)\n", Printable(item->ManufacturedItemId).c_str(),
                        Printable(item->Manufacturer).c_str(), Printable(item->ManufacturerItemId).c_str(), Printable(item->RoHS).c_str(),
                        Shown(item->FileName).c_str());
            for (const TMItem::TDocument& document : item->SupportingDocuments)
                std::printf("    document \"%s\": %s\n", Printable(document.Entry).c_str(), FileText(document.File).c_str());
        }
        std::printf("Suppliers:\n");
        for (const auto& [name, supplier] : FLibrary.Suppliers) std::printf("  %s\n", Printable(supplier->Description()).c_str());
        std::printf("Device sheets:\n");
        for (const auto& [path, sheet] : FLibrary.DeviceSheets) PrintItem(*sheet);
        // Pointers to the three lists let one loop print them without copying. A file with a use
        // count of 0 is listed too.
        const std::pair<const char*, const TKeyedList<TFileWrapper>*> files[] = {
            {"Symbol libraries", &FLibrary.SymlibFiles},
            {"Footprint libraries", &FLibrary.FplibFiles},
            {"Documents", &FLibrary.DocumentFiles}};
        for (const auto& [title, list] : files) {
            std::printf("%s:\n", title);
            for (const auto& [name, file] : *list)
                std::printf("  %s used %d\n", Shown(file->Path).c_str(), file->UseCount);
        }
        std::printf("Report:\n");
        for (const std::string& line : FLibrary.Report) std::printf("  %s\n", Shown(line).c_str());
    }

private:
    static std::string ExtractName(const std::string& Path) { return std::filesystem::path(Path).filename().string(); }
    static std::string Quoted(const std::string& Text) { return "\"" + Text + "\""; }

    // Calls itself for the children, one level deeper. At depth 1 the name stands after 2 spaces,
    // and both its kinds and its child categories after 4; the word "kind" tells the two apart.
    void PrintCategory(const TItemType& Category, int Depth) const {
        const std::string indent(size_t(Depth) * 2, ' ');
        std::printf("%s%s", indent.c_str(), Printable(Quoted(Category.Name)).c_str());
        if (!Category.Prefix.empty()) std::printf(" prefix \"%s\"", Printable(Category.Prefix).c_str());
        std::printf("\n");
        for (const TParameterKind* kind : Category.ParameterKinds)
            std::printf("%s  kind %s values \"%s\"\n", indent.c_str(), Printable(Quoted(kind->ParameterName)).c_str(),
                        Printable(kind->ElementsText()).c_str());
        for (const auto& child : Category.Children) PrintCategory(*child, Depth + 1);
    }

    // Serves design items and device sheets alike. Symbol and footprint are shown as the item
    // names them, followed by the file found for them, or "(none)" when the pointer is null.
    void PrintItem(const TDItem& Item) const {
        std::printf("  %s (%s)\n", Printable(Item.Description()).c_str(), Shown(Item.FileName).c_str());
        std::printf("    symbol \"%s\": %s\n", Shown(Item.Symbol).c_str(), FileText(Item.SymbolFile).c_str());
        std::printf("    footprint \"%s\": %s\n", Shown(Item.Footprint).c_str(), FileText(Item.FootprintFile).c_str());
        for (const auto& parameter : Item.Parameters)
            std::printf("    parameter %s = \"%s\" (type %s, unit \"%s\")\n", Printable(Quoted(parameter->Name)).c_str(),
                        Printable(parameter->Value).c_str(), Printable(Quoted(parameter->Type)).c_str(), Printable(parameter->Unit).c_str());
        // The ID is printed even where no item was found for it, so the reader can see which one
        // is missing.
        for (const TDItem::TMItemEntry& entry : Item.ManufacturedItems)
            std::printf("    manufactured item %s%s\n", Printable(entry.Id).c_str(), entry.Item ? "" : " (missing)");
    }

    const TDesignItemLibrary& FLibrary;
    std::string FFolder;
};

// Returns 0 or 1 and leaves every other outcome to exceptions, which RunCommand turns into
// messages and exit codes.
int Run(const std::vector<std::string>& args) {
    // Recognised as the first word alone; after "report" it is an unknown option.
    if (!args.empty() && args[0] == "--help") {
        std::fputs(Usage, stdout);
        return 0;
    }
    const TOptions options = ParseArguments(args);
    // The library file is refused by the load itself (a folder, FIFO or device unopened, with
    // the words the host's import shows), so the two cannot disagree.
    const std::string libraryPath = std::filesystem::absolute(options.Library).lexically_normal().string();

    // Both stay null in mode 0, and the clean-up at the end goes by that.
    ComPtr<IPortalCacheControl> control;
    TLifeCycleManager* model = nullptr;
    std::string workspaceGUID;
    if (options.Mode == 1) {
        if (const std::string problem = tools::InputFileProblem(options.Store); !problem.empty())
            throw std::runtime_error(problem);
        // The library must be loaded and the store open before the life-cycle manager is asked for
        // the workspace below.
        control = LoadControl();
        if (control->OpenStore(WideString(options.Store).c_bstr(), PortalStoreReadOnly) != S_OK) {
            BSTR error = nullptr;
            control->GetLastError(&error);
            throw std::runtime_error("cannot open the store \"" + options.Store + "\": " + WideString::Adopt(error).ToUtf8());
        }
        model = LifeCycleManagerInstance();
        ComPtr<IULB_Workspace> workspace;
        model->GetWorkspaceByName(WideString(options.Workspace), workspace);
        if (!workspace) throw std::runtime_error("the store has no workspace \"" + options.Workspace + "\"");
        WideString guid;
        OleCheck(workspace->GetGUID(guid.Put()));
        workspaceGUID = guid.ToUtf8();
    }

    int result = 0;
    {
        // The inner block ends the library's life before the model it points to is freed and the
        // store is closed.
        TDesignItemLibrary library(nullptr, model);
        // Absolute, with "." and ".." folded by text alone: "a/../x.DesignLib" given in /w becomes
        // "/w/x.DesignLib". Symbolic links are not resolved.
        library.FileName = libraryPath;
        library.WorkspaceGUID = workspaceGUID;
        // Set before Load, because the messages come while it runs.
        library.ShowError = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
        library.Load(options.Mode == 1 ? TLibraryMode::DeviceSheets : TLibraryMode::DesignLibrary);
        // Its error went to standard error with the load's other boxes; there is nothing to show.
        if (!library.LoadError.empty()) {
            result = 1;
        } else {
            TPrinter(library).Print();
            // Shown, with the report naming each; the library was not read whole.
            if (library.UnreadCount > 0) result = 1;
        }
    }
    // Taken down in the reverse order of making: first the model, then the store it was working
    // on.
    if (model) FreeLifeCycleManager();
    if (control) control->CloseStore();
    return result;
}

}  // namespace
}  // namespace velmora

namespace {

// EUsage derives from std::exception, so its handler has to stand first; the other way round, a
// bad command line would give exit code 1 without the usage text.
int RunCommand(const std::vector<std::string>& args) {
    try {
        return velmora::Run(args);
    } catch (const velmora::EUsage& e) {
        std::fprintf(stderr, "velmora-designlib: %s\n%s", e.what(), velmora::Usage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-designlib: %s\n", e.what());
        return 1;
    }
}

}  // namespace

// The program's own name is dropped here, so args[0] is the command in everything above.
int main(int argc, char** argv) {
    return velmora::tools::RunTool(
        "velmora-designlib", [&] { return RunCommand(std::vector<std::string>(argv + 1, argv + argc)); });
}
