// velmora-portal: makes a portal store and looks inside it, through the portal-cache library.
//
//   velmora-portal [--store FILE] create      a new store with the seed records
//   velmora-portal [--store FILE] seed        adds the seed records the store lacks
//   velmora-portal [--store FILE] list [KIND] the kinds with their record counts, or the records
//                                             of a kind: GUID and name
//   velmora-portal [--store FILE] dump [--show-secrets] KIND [GUID]
//                                             the records of a kind as typed XML, with the
//                                             scrambled storage keys masked unless asked for
//   velmora-portal [--store FILE] [--keys-file FILE] set-storage WORKSPACE ACCOUNT BUCKET [PREFIX]
//                                             gives a workspace a storage account
//   velmora-portal [--store FILE] load FILE   adds the records of a typed XML file (as dump
//                                             writes them) with their GUIDs; a missing store
//                                             is made with the seed records first
//   velmora-portal [--store FILE] check-new   whether a new store may be made at FILE: nothing is
//                                             there, nor what SQLite keeps beside a store
//   velmora-portal [--store FILE] run-folder PID
//                                             makes the folder beside the store in which the run of
//                                             process PID builds a new store, and prints its path
//   velmora-portal path                       the default store file
//
// Without --store the default store is used, the one velmora-host opens. list and dump open
// the store for reading alone and never change it.
#include "platform/com/ComPtr.h"
#include "platform/com/ErrorInfo.h"
#include "platform/com/WideString.h"
#include "platform/rtl/Streams.h"
#include "portalcache/PortalCacheControl.h"
#include "rtl/RT_Scrambler.h"
#include "tools/S3Keys.h"
#include "tools/ToolOutput.h"
#include "tools/velmora-portal/NewStore.h"

#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

const char* const Usage =
    "usage: velmora-portal [--store FILE] [--keys-file FILE] COMMAND [ARGUMENTS]\n"
    "Makes a portal store and looks inside it, through the portal-cache library.\n"
    "commands:\n"
    "  create                  a new store with the seed records\n"
    "  seed                    adds the seed records the store lacks\n"
    "  list [KIND]             the record kinds with their counts, or the records of a kind: GUID\n"
    "                          and name\n"
    "  dump [--show-secrets] KIND [GUID]\n"
    "                          the records of a kind (or the one of GUID) as typed XML; the\n"
    "                          scrambled storage keys masked unless --show-secrets is given\n"
    "  set-storage WORKSPACE ACCOUNT BUCKET [PREFIX]\n"
    "                          gives the workspace (its name or GUID) a storage account: the S3 keys\n"
    "                          (see --keys-file) stored scrambled, as the workspace record holds them\n"
    "  load FILE               adds the records of FILE, typed XML as dump writes it (one element\n"
    "                          per record), with the GUIDs written there: all of them or none; a\n"
    "                          missing store is made with the seed records first; a field given\n"
    "                          twice in a record is named, with the value kept (the first)\n"
    "  check-new               whether a new store may be made at the store's path: no store is\n"
    "                          there, nor the files SQLite keeps beside one (-wal, -shm, -journal),\n"
    "                          which a new store would take as its own; else names them (exit 1)\n"
    "  run-folder PID          makes the private folder beside the store in which make run (its\n"
    "                          script, process PID) builds a new store, \".NAME.run-PID-HOST-XXXXXX\",\n"
    "                          and prints its path; once PID has ended, the next maker or writer of\n"
    "                          the store takes it away, as it takes what ended makings left\n"
    "  path                    the default store file\n"
    "options:\n"
    "  --store FILE            the store (default: the one velmora-host opens, see \"path\")\n"
    "  --keys-file FILE        set-storage: a keys file readable by its owner alone, lines\n"
    "                          \"AccessKeyId=...\" and \"SecretKey=...\"\n"
    "  --help                  this text\n"
    "environment:\n"
    "  VELMORA_PORTAL_STORE    the default store file (its folder must exist)\n"
    "  VELMORA_ROOT            moves the user's data folders, and with them the default store\n"
    "  VELMORA_S3_ACCESS_KEY_ID, VELMORA_S3_SECRET_KEY   set-storage's keys without --keys-file\n"
    "exit codes:\n"
    "  0 done   1 the store, a file or standard output failed   2 bad usage\n";

class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The library next to this program, by its absolute path.
ComPtr<IPortalCacheControl> LoadControl() {
    char self[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length <= 0) throw std::runtime_error("cannot tell where this program is");
    self[length] = 0;
    const std::string library = (std::filesystem::path(self).parent_path() / "libvelmora-portalcache.so").string();
    void* handle = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) throw std::runtime_error(std::string("cannot load ") + library + ": " + dlerror());
    auto get = reinterpret_cast<TGetPortalCacheControlProc>(dlsym(handle, "GetPortalCacheControl"));
    if (!get) throw std::runtime_error(library + " has no store control");
    ComPtr<IPortalCacheControl> control;
    if (get(control.Put()) != S_OK) throw std::runtime_error("the store control is not available");
    return control;
}

std::string Text(BSTR text) { return WideString::Adopt(text).ToUtf8(); }

// A failed call's message: the library leaves it as error information.
void Check(HRESULT result) {
    if (result >= 0) return;
    IErrorInfo* info = nullptr;
    std::string message = "the portal-cache library failed";
    if (GetErrorInfo(0, &info) == S_OK && info) {
        BSTR description = nullptr;
        if (info->GetDescription(&description) == S_OK) message = Text(description);
        info->Release();
    }
    throw std::runtime_error(message);
}

// The fields that hold a workspace's scrambled storage keys: scrambling is no protection.
const char* const SecretFields[] = {"AmazonS3PrivateKey", "AmazonS3PublicKey"};
const char* const Masked = "********";

// Replaces the text of every non-empty secret element of the dump with the mask.
std::string MaskSecrets(std::string xml) {
    for (const char* field : SecretFields) {
        const std::string open = std::string("<") + field;
        const std::string close = std::string("</") + field + ">";
        for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at + 1)) {
            const size_t after = at + open.size();
            if (after >= xml.size() || (xml[after] != '>' && xml[after] != ' ')) continue;  // a longer name
            const size_t tagEnd = xml.find('>', after);
            if (tagEnd == std::string::npos || xml[tagEnd - 1] == '/') continue;  // empty element
            const size_t end = xml.find(close, tagEnd);
            if (end == std::string::npos) break;
            if (end > tagEnd + 1) xml.replace(tagEnd + 1, end - tagEnd - 1, Masked);
        }
    }
    return xml;
}

// A records file, of a size a hand-written file has. Its encoding is the reader's to know, as the
// module's reader knows it (UTF-8 as dump writes it, windows-1252 as velmora-xml roundtrip and the
// module write, UTF-16): a byte the encoding lacks is named at its line, as check names it. The
// file read is the one opened and found a regular file, read no further than that size: a FIFO or
// a device put in its place after it was named would otherwise hang the load or feed it without end.
std::string ReadRecordsFile(const std::string& path) { return ::LoadRegularFile(path, int64_t(64) << 20); }

std::string StorePath(IPortalCacheControl* control, const std::string& given) {
    if (!given.empty()) return given;
    BSTR path = nullptr;
    Check(control->GetDefaultStorePath(&path));
    return Text(path);
}

int Run(const std::vector<std::string>& args) {
    std::string store, keysFile;
    size_t at = 0;
    while (at < args.size() && args[at].starts_with("--")) {
        if (args[at] == "--store" && at + 1 < args.size()) {
            store = args[at + 1];
            at += 2;
        } else if (args[at] == "--keys-file" && at + 1 < args.size()) {
            keysFile = args[at + 1];
            at += 2;
        } else if (args[at] == "--help") {
            std::fputs(Usage, stdout);
            return 0;
        } else {
            throw EUsage("unknown option " + args[at]);
        }
    }
    if (at >= args.size()) throw EUsage("no command");
    const std::string command = args[at++];
    const std::vector<std::string> rest(args.begin() + ptrdiff_t(at), args.end());
    // A mistyped command is told as such, before any store is looked at.
    if (command != "path" && command != "create" && command != "seed" && command != "list" && command != "dump" &&
        command != "set-storage" && command != "load" && command != "check-new" && command != "run-folder")
        throw EUsage("unknown command " + command);
    if (command == "set-storage" && (rest.size() < 3 || rest.size() > 4))
        throw EUsage("set-storage takes a workspace, an account name, a bucket and perhaps a key prefix");
    ComPtr<IPortalCacheControl> control = LoadControl();
    // The store is opened by the path given, or by none: the library then opens its default as
    // the host does (the folder VELMORA_PORTAL_STORE names is never made). path is for messages.
    const std::string path = StorePath(control.Get(), store);
    // A store is a regular file; anything else in its place is named before SQLite sees it.
    if (command != "path" && std::filesystem::exists(path)) {
        if (std::string problem = velmora::tools::InputFileProblem(path); !problem.empty())
            throw std::runtime_error("the store: " + problem);
    }

    if (command == "path") {
        if (!rest.empty()) throw EUsage("path takes no arguments");
        std::printf("%s\n", path.c_str());
        return 0;
    }
    // A new store is made only where nothing stands: no store, and nothing SQLite would take into
    // one as its own (the library names what is there).
    // What stands there is named as "list" names it: only a store is one that seed completes.
    const auto checkNew = [&] {
        struct stat there {};
        if (::lstat(path.c_str(), &there) == 0) {
            try {
                Check(control->OpenStore(WideString(store).c_bstr(), PortalStoreReadOnly));
            } catch (const std::runtime_error& e) {
                control->CloseStore();
                throw std::runtime_error(std::string(e.what()) + " Nothing was made; move it aside to make a store there.");
            }
            control->CloseStore();
            throw std::runtime_error("\"" + path + "\" exists already; \"seed\" adds the seed records it lacks");
        }
        Check(control->CheckNewStorePath(WideString(path).c_bstr()));
    };
    if (command == "create" || command == "check-new") {
        if (!rest.empty()) throw EUsage(command + " takes no arguments");
        checkNew();
        if (command == "check-new") {
            std::printf("a new store may be made at %s\n", path.c_str());
            return 0;
        }
        Check(control->OpenStore(WideString(store).c_bstr(), PortalStoreCreate | PortalStoreSeed | PortalStoreNew));
        std::printf("created %s\n", path.c_str());
        return 0;
    }
    // The run's script makes its new store here, and locks the folder itself once it has its path:
    // the folder is known as the run's by the script's pid, whichever program made it.
    if (command == "run-folder") {
        if (rest.size() != 1) throw EUsage("run-folder takes the process id of the run");
        char* end = nullptr;
        errno = 0;
        const long pid = std::strtol(rest[0].c_str(), &end, 10);
        if (rest[0].empty() || *end || errno != 0 || pid <= 1 || pid > INT_MAX)
            throw EUsage("run-folder takes a process id, not \"" + rest[0] + "\"");
        if (::kill(pid_t(pid), 0) != 0 && errno == ESRCH)
            throw std::runtime_error("no process " + rest[0] + " runs to make a store beside \"" + path + "\"");
        velmora::portalcache::TMakingFolder made(path, "run", pid_t(pid));
        if (made.Path().empty())
            throw std::runtime_error("The portal store \"" + path + "\" cannot be created: " + std::strerror(errno) + ".");
        made.Keep();
        std::printf("%s\n", made.Path().c_str());
        return 0;
    }
    if (command == "seed") {
        if (!rest.empty()) throw EUsage("seed takes no arguments");
        Check(control->OpenStore(WideString(store).c_bstr(), 0));
        int32_t added = 0;
        Check(control->SeedStore(&added));
        std::printf("%d seed records added to %s\n", added, path.c_str());
        return 0;
    }
    if (command == "load") {
        if (rest.size() != 1) throw EUsage("load takes one file");
        // Named as the other tools name what is not a file; the read checks the file it opened.
        if (std::string problem = velmora::tools::InputFileProblem(rest[0]); !problem.empty())
            throw std::runtime_error(problem);
        const std::string xml = ReadRecordsFile(rest[0]);
        // The library reads the text where it is, once: its bounds, its records and the fields
        // given twice, refusing it whole at its first fault.
        int32_t added = 0;
        BSTR notes = nullptr;
        const auto loadInto = [&](const std::string& storeName) {
            Check(control->OpenStore(WideString(storeName).c_bstr(), PortalStoreCreate | PortalStoreSeed));
            try {
                Check(control->LoadRecordsText(xml.data(), int64_t(xml.size()), &added, &notes));
            } catch (const std::runtime_error& e) {
                throw std::runtime_error(rest[0] + ": " + e.what());
            }
        };
        struct stat there {};
        if (::lstat(path.c_str(), &there) == 0 || errno != ENOENT) {
            loadInto(store);
        } else {
            // A new store is made whole under a private name, then put in place: a refused load
            // leaves nothing, and never takes away a store that came meanwhile. Nothing is built
            // for a place where SQLite would take another store's files into it.
            using velmora::tools::TStoreFolder;
            Check(control->CheckNewStorePath(WideString(path).c_bstr()));
            const char* named = std::getenv("VELMORA_PORTAL_STORE");
            const bool fromEnvironment = store.empty() && named && *named;
            velmora::tools::TNewStore made(path, fromEnvironment ? TStoreFolder::MustExist : TStoreFolder::Make);
            try {
                loadInto(made.BuildPath());
            } catch (...) {
                control->CloseStore();
                throw;
            }
            Check(control->CloseStore());
            // Asked again: what stood beside the path may have come while the records went in.
            Check(control->CheckNewStorePath(WideString(path).c_bstr()));
            if (!made.MoveIntoPlace())
                throw std::runtime_error("\"" + path + "\" was made by another program while " + rest[0] +
                                         " was loaded; nothing was loaded into it (load the file again to add its records)");
        }
        const std::string lines = Text(notes);
        for (size_t at = 0; at < lines.size();) {
            const size_t end = lines.find('\n', at);
            std::fprintf(stderr, "velmora-portal: %s: %s\n", rest[0].c_str(), lines.substr(at, end - at).c_str());
            at = end == std::string::npos ? lines.size() : end + 1;
        }
        std::printf("%d records loaded into %s\n", added, path.c_str());
        return 0;
    }
    // Looking inside changes nothing: no table made, no empty file turned into a store.
    if (command == "list") {
        if (rest.size() > 1) throw EUsage("list takes at most one kind");
        Check(control->OpenStore(WideString(store).c_bstr(), PortalStoreReadOnly));
        if (rest.size() == 1) {
            BSTR lines = nullptr;
            Check(control->ListKind(WideString(rest[0]).c_bstr(), &lines));
            std::fputs(Text(lines).c_str(), stdout);
            return 0;
        }
        int32_t kinds = 0;
        Check(control->GetKindCount(&kinds));
        for (int32_t i = 0; i < kinds; ++i) {
            BSTR name = nullptr;
            Check(control->GetKindName(i, &name));
            WideString kind = WideString::Adopt(name);
            int32_t count = 0;
            Check(control->GetStoredCount(kind.c_bstr(), &count));
            std::printf("%-28s %d\n", kind.ToUtf8().c_str(), count);
        }
        return 0;
    }
    if (command == "set-storage") {
        Check(control->OpenStore(WideString(store).c_bstr(), 0));
        const velmora::tools::TS3Keys keys = velmora::tools::ReadS3Keys(keysFile);
        const std::string publicKey = velmora::ScrambleText(keys.AccessKeyId, velmora::WorkspaceCredentialsKey);
        const std::string privateKey = velmora::ScrambleText(keys.SecretKey, velmora::WorkspaceCredentialsKey);
        if (publicKey.empty() || privateKey.empty()) throw std::runtime_error("the keys cannot be scrambled");
        BSTR guid = nullptr;
        Check(control->SetWorkspaceStorage(WideString(rest[0]).c_bstr(), WideString(rest[1]).c_bstr(),
                                           WideString(rest[2]).c_bstr(), WideString(rest.size() > 3 ? rest[3] : "").c_bstr(),
                                           WideString(publicKey).c_bstr(), WideString(privateKey).c_bstr(), &guid));
        std::printf("workspace \"%s\" (%s): storage account \"%s\", bucket \"%s\", prefix \"%s\"\n", rest[0].c_str(),
                    Text(guid).c_str(), rest[1].c_str(), rest[2].c_str(), rest.size() > 3 ? rest[3].c_str() : "");
        return 0;
    }
    // dump
    std::vector<std::string> words = rest;
    const bool showSecrets = !words.empty() && words[0] == "--show-secrets";
    if (showSecrets) words.erase(words.begin());
    if (words.empty() || words.size() > 2) throw EUsage("dump takes a kind and perhaps a GUID");
    Check(control->OpenStore(WideString(store).c_bstr(), PortalStoreReadOnly));
    BSTR xml = nullptr;
    Check(control->DumpKind(WideString(words[0]).c_bstr(), WideString(words.size() > 1 ? words[1] : "").c_bstr(), &xml));
    const std::string text = Text(xml);
    std::fputs((showSecrets ? text : MaskSecrets(text)).c_str(), stdout);
    std::fputs("\n", stdout);
    return 0;
}

int RunCommand(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const EUsage& e) {
        std::fprintf(stderr, "velmora-portal: %s\n%s", e.what(), Usage);
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-portal: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) { return velmora::tools::RunTool("velmora-portal", [&] { return RunCommand(argc, argv); }); }
