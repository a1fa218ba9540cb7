// The velmora-s3 command against the local S3 server.
#include "tests/support/BuildPaths.h"
#include "platform/rtl/Streams.h"
#include "src/documents/AmazonS3Classes.h"
#include "src/documents/AmazonS3Rest.h"
#include "tests/support/PausingProxy.h"
#include "tests/support/S3TestServer.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UploadFileChanges.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace velmora {
namespace {

using test::TS3TestServer;
using test::TTempFolder;

struct TRun {
    int Exit = -1;
    std::string Out;
    std::string Err;
    long HeldKb = -1;  // the most heap the run held at once (RunCounted), in KiB
};

// Runs the command with exactly the given environment, capturing its output in files.
TRun RunCommand(const std::vector<std::string>& args, const std::vector<std::string>& env, const TTempFolder& folder) {
    const std::string out = folder.File("stdout"), err = folder.File("stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all{velmora::test::BinaryDir() + "/bin/velmora-s3"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv, envp;
    for (auto& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> envCopy = env;
    for (auto& e : envCopy) envp.push_back(e.data());
    envp.push_back(nullptr);
    pid_t pid = -1;
    TRun run;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = TTempFolder::Read(out);
    run.Err = TTempFolder::Read(err);
    return run;
}

// Runs a program found on the path with arguments, its output captured; -1 when it cannot run.
TRun RunTool(const std::vector<std::string>& args, const TTempFolder& folder) {
    const std::string out = folder.File("tool-stdout"), err = folder.File("tool-stderr");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    TRun run;
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        run.Exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    run.Out = TTempFolder::Read(out);
    run.Err = TTempFolder::Read(err);
    return run;
}

bool OnPath(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::string rest = path ? path : "";
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string folder = rest.substr(0, colon);
        if (!folder.empty() && access((folder + "/" + program).c_str(), X_OK) == 0) return true;
        if (colon == std::string::npos) break;
        rest = rest.substr(colon + 1);
    }
    return false;
}

class VelmoraS3Command : public ::testing::Test {
protected:
    TS3TestServer Server;
    TTempFolder Folder;
    std::vector<std::string> Keys{std::string("VELMORA_S3_ACCESS_KEY_ID=") + TS3TestServer::AccessKeyId,
                                  std::string("VELMORA_S3_SECRET_KEY=") + TS3TestServer::SecretKey};

    std::vector<std::string> With(std::vector<std::string> args) const {
        std::vector<std::string> all{"--endpoint", Server.RestEndpoint(), "--bucket", "velmora-test", "--prefix", "ws 1"};
        all.insert(all.end(), args.begin(), args.end());
        return all;
    }
};

TEST_F(VelmoraS3Command, PutsListsGetsCopiesAndDeletes) {
    TTempFolder::Write(Folder.File("doc.bin"), std::string("binary\0bytes", 12));
    TRun put = RunCommand(With({"put", Folder.File("doc.bin"), "{GUID-1}"}), Keys, Folder);
    ASSERT_EQ(put.Exit, 0) << put.Err;
    EXPECT_EQ(put.Out.rfind("{GUID-1}\t", 0), 0u) << put.Out;

    TRun list = RunCommand(With({"list"}), Keys, Folder);
    ASSERT_EQ(list.Exit, 0) << list.Err;
    EXPECT_EQ(list.Out.rfind("{GUID-1}\t12\t", 0), 0u) << list.Out;

    TRun get = RunCommand(With({"get", "{GUID-1}", Folder.File("back.bin")}), Keys, Folder);
    ASSERT_EQ(get.Exit, 0) << get.Err;
    EXPECT_EQ(TTempFolder::Read(Folder.File("back.bin")), std::string("binary\0bytes", 12));

    TRun copy = RunCommand(With({"copy", "{GUID-1}", "{GUID-1}", "--dest-prefix", "ws 2"}), Keys, Folder);
    ASSERT_EQ(copy.Exit, 0) << copy.Err;
    TRun del = RunCommand(With({"delete", "{GUID-1}"}), Keys, Folder);
    ASSERT_EQ(del.Exit, 0) << del.Err;

    EXPECT_EQ(RunCommand(With({"list"}), Keys, Folder).Out, "");
    TRun moved = RunCommand({"--endpoint", Server.RestEndpoint(), "--bucket", "velmora-test", "--prefix", "ws 2", "list"}, Keys, Folder);
    EXPECT_EQ(moved.Out.rfind("{GUID-1}\t12\t", 0), 0u) << moved.Out;

    TRun missing = RunCommand(With({"get", "{GUID-1}", Folder.File("back.bin")}), Keys, Folder);
    EXPECT_EQ(missing.Exit, 1);
    EXPECT_NE(missing.Err.find("NoSuchKey"), std::string::npos) << missing.Err;
    EXPECT_EQ(TTempFolder::Read(Folder.File("back.bin")), std::string("binary\0bytes", 12));
}

// A put through a link that holds it in the middle of its body while the file changes there:
// the store gets the one version put opened, whole, or nothing, and then put says why and fails.
TEST_F(VelmoraS3Command, AFileThatChangesWhileItIsPutIsStoredWholeOrNotAtAll) {
    const std::string path = Folder.File("changing.bin");
    const std::string back = Folder.File("back.bin");
    for (const auto& c : test::UploadFileChanges) {
        SCOPED_TRACE(c.What);
        TTempFolder::Write(Folder.File("old.bin"), "stored bytes");
        ASSERT_EQ(RunCommand(With({"put", Folder.File("old.bin"), "{GUID-1}"}), Keys, Folder).Exit, 0);
        const std::string bytes = test::UploadFileBytes(test::UploadFileSize(), 7);
        test::WriteUploadFile(path, bytes);
        test::TPausingProxy link(Server.Port(), 64 * 1024, [&] { c.Change(path); });
        TRun put = RunCommand({"--endpoint", link.BaseUrl(), "--bucket", "velmora-test", "--prefix", "ws 1", "put", path,
                               "{GUID-1}"},
                              Keys, Folder);
        EXPECT_TRUE(link.Paused());
        ASSERT_EQ(RunCommand(With({"get", "{GUID-1}", back}), Keys, Folder).Exit, 0);
        if (c.Stored) {
            EXPECT_EQ(put.Exit, 0) << put.Err;
            EXPECT_TRUE(TTempFolder::Read(back) == bytes);
        } else {
            EXPECT_EQ(put.Exit, 1);
            EXPECT_EQ(put.Err, "velmora-s3: put ws 1/{GUID-1} failed: The transfer's local stream failed: The file \"" + path +
                                   "\" changed while it was being uploaded.\n");
            EXPECT_EQ(TTempFolder::Read(back), "stored bytes");
        }
    }
}

TEST_F(VelmoraS3Command, KeysHoldingLineBreaksArePutCopiedAndDeletedAsThoseKeys) {
    TTempFolder::Write(Folder.File("doc.bin"), "bytes");
    // "cr\rkey" would reach the service as "cr\nkey", the decoy, if a request changed it.
    for (const std::string name : {"cr\rkey", "cr\nkey", "both\r\nkey"}) {
        TRun put = RunCommand(With({"put", Folder.File("doc.bin"), name}), Keys, Folder);
        ASSERT_EQ(put.Exit, 0) << put.Err;
    }
    TRun copy = RunCommand(With({"copy", "cr\rkey", "copied\rkey"}), Keys, Folder);
    ASSERT_EQ(copy.Exit, 0) << copy.Err;
    for (const std::string name : {"cr\rkey", "both\r\nkey"}) {
        TRun del = RunCommand(With({"delete", name}), Keys, Folder);
        ASSERT_EQ(del.Exit, 0) << del.Err;
    }
    TRun list = RunCommand(With({"list"}), Keys, Folder);
    ASSERT_EQ(list.Exit, 0) << list.Err;
    // One line per object, its key's control characters escaped.
    std::vector<std::string> keys;
    for (size_t at = 0; at < list.Out.size();) {
        const size_t end = list.Out.find('\n', at);
        const std::string line = list.Out.substr(at, end - at);
        keys.push_back(line.substr(0, line.find('\t')));
        at = end == std::string::npos ? list.Out.size() : end + 1;
    }
    EXPECT_EQ(keys, (std::vector<std::string>{"copied\\rkey", "cr\\nkey"})) << list.Out;
}

// A name as the tool prints it (a line of list, put or get) is a name every command takes: it
// reaches the object it was printed for, never a key under the prefix twice, whatever the prefix.
TEST_F(VelmoraS3Command, ANamePrintedIsTheNameEveryCommandTakes) {
    TTempFolder::Write(Folder.File("doc.bin"), "first");
    TTempFolder::Write(Folder.File("new.bin"), "second body");
    const struct {
        const char* Command;
        // Runs the command on Name under the settings Tool; answers what the bucket holds after it
        // under the prefix ("NAME SIZE" lines), or under the prefix "other" for a copy.
        std::function<std::string(const std::vector<std::string>& tool, const std::string& name)> Use;
        std::string Left;  // what the bucket holds after it, with NAME for the name
    } cases[] = {
        {"get",
         [&](const std::vector<std::string>& tool, const std::string& name) {
             std::vector<std::string> args = tool;
             args.insert(args.end(), {"get", name, Folder.File("got.bin")});
             const TRun get = RunCommand(args, Keys, Folder);
             EXPECT_EQ(get.Exit, 0) << get.Err;
             EXPECT_EQ(get.Out.substr(0, get.Out.find('\t')), name);
             return TTempFolder::Read(Folder.File("got.bin"));
         },
         "first"},
        {"put",
         [&](const std::vector<std::string>& tool, const std::string& name) {
             std::vector<std::string> args = tool;
             args.insert(args.end(), {"put", Folder.File("new.bin"), name});
             const TRun put = RunCommand(args, Keys, Folder);
             EXPECT_EQ(put.Exit, 0) << put.Err;
             EXPECT_EQ(put.Out.substr(0, put.Out.find('\t')), name);
             return std::string();
         },
         "NAME 11\n"},
        {"delete",
         [&](const std::vector<std::string>& tool, const std::string& name) {
             std::vector<std::string> args = tool;
             args.insert(args.end(), {"delete", name});
             const TRun del = RunCommand(args, Keys, Folder);
             EXPECT_EQ(del.Exit, 0) << del.Err;
             return std::string();
         },
         ""},
        {"copy",
         [&](const std::vector<std::string>& tool, const std::string& name) {
             std::vector<std::string> args = tool;
             args.insert(args.end(), {"copy", name, name, "--dest-prefix", "other"});
             const TRun copy = RunCommand(args, Keys, Folder);
             EXPECT_EQ(copy.Exit, 0) << copy.Err;
             return std::string();
         },
         "NAME 5\n"},
    };
    int row = 0;
    for (const char* prefix : {"ws 1", "deep/ws/", "local-workspace"}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.Command) + " under " + prefix);
            const std::string bucket = "velmora-test";
            const std::string name = "row " + std::to_string(++row) + ".bin";
            const std::vector<std::string> tool{"--endpoint", Server.RestEndpoint(), "--bucket", bucket, "--prefix", prefix};
            // What the bucket holds under Under, as "NAME SIZE" lines of the listing.
            const auto held = [&](const std::string& under) {
                std::vector<std::string> args{"--endpoint", Server.RestEndpoint(), "--bucket", bucket, "--prefix", under, "list"};
                const TRun list = RunCommand(args, Keys, Folder);
                EXPECT_EQ(list.Exit, 0) << list.Err;
                std::string lines;
                std::istringstream in(list.Out);
                for (std::string line; std::getline(in, line);) {
                    const size_t tab = line.find('\t');
                    lines += line.substr(0, tab) + " " + line.substr(tab + 1, line.find('\t', tab + 1) - tab - 1) + "\n";
                }
                return lines;
            };
            std::vector<std::string> put = tool;
            put.insert(put.end(), {"put", Folder.File("doc.bin"), name});
            ASSERT_EQ(RunCommand(put, Keys, Folder).Exit, 0);
            const std::string listed = held(prefix);
            ASSERT_EQ(listed, name + " 5\n");

            const std::string listedName = listed.substr(0, listed.rfind(' '));
            const std::string got = c.Use(tool, listedName);
            if (std::string(c.Command) == "get") {
                EXPECT_EQ(got, c.Left);
            } else {
                std::string left = c.Left;
                if (const size_t at = left.find("NAME"); at != std::string::npos) left.replace(at, 4, name);
                EXPECT_EQ(held(std::string(c.Command) == "copy" ? "other" : prefix), left);
            }
            // Nothing under the prefix twice.
            EXPECT_EQ(held(JoinKeyPrefix(prefix, prefix)), "");
            std::vector<std::string> del = tool;
            del.insert(del.end(), {"delete", name});
            RunCommand(del, Keys, Folder);
            del = {"--endpoint", Server.RestEndpoint(), "--bucket", bucket, "--prefix", "other", "delete", name};
            RunCommand(del, Keys, Folder);
        }
    }
}

// Every name put takes is listed, as the commands take it: the name a line of the listing shows
// gets, copies and deletes the object it was listed for, whatever the name holds. A name is given
// as it is listed (a backslash doubled, \n for a line break) or with its characters typed as they
// are; a delete of a name no object has says so.
TEST_F(VelmoraS3Command, EveryNamePutIsListedAndItsListedNameGetsCopiesAndDeletesIt) {
    const struct {
        const char* What;
        std::string Given;   // as put is given it
        std::string Listed;  // as list shows it, and every command is then given it
    } cases[] = {
        {"a backslash", "C:\\\\dir\\\\file.txt", "C:\\\\dir\\\\file.txt"},
        {"a slash", "dir/file2", "dir/file2"},
        {"slashes deeper", "a/b/c d.txt", "a/b/c d.txt"},
        {"a line feed typed", "line\nfeed", "line\\nfeed"},
        {"a line feed as listed", "as\\nlisted", "as\\nlisted"},
        {"a tab typed", "tab\there", "tab\\there"},
        {"a tab as listed", "tab\\tlisted", "tab\\tlisted"},
        {"a carriage return typed", "cr\rkey", "cr\\rkey"},
        {"a carriage return as listed", "cr\\rlisted", "cr\\rlisted"},
    };
    // The names under a prefix, as list shows them.
    const auto names = [&](const std::string& prefix) {
        const TRun list = RunCommand({"--endpoint", Server.RestEndpoint(), "--bucket", "velmora-test", "--prefix", prefix, "list"}, Keys,
                                     Folder);
        EXPECT_EQ(list.Exit, 0) << list.Err;
        std::vector<std::string> shown;
        std::istringstream in(list.Out);
        for (std::string line; std::getline(in, line);) shown.push_back(line.substr(0, line.find('\t')));
        return shown;
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        // Each row under prefixes of its own: what one leaves is no other's.
        const std::string n = std::to_string(++row), prefix = "ws " + n, other = "other " + n, body = "body of row " + n;
        const auto with = [&](const std::string& under, std::vector<std::string> args) {
            std::vector<std::string> all{"--endpoint", Server.RestEndpoint(), "--bucket", "velmora-test", "--prefix", under};
            all.insert(all.end(), args.begin(), args.end());
            return all;
        };
        TTempFolder::Write(Folder.File("doc.bin"), body);
        TRun put = RunCommand(with(prefix, {"put", Folder.File("doc.bin"), c.Given}), Keys, Folder);
        EXPECT_EQ(put.Exit, 0) << put.Err;
        EXPECT_EQ(put.Out.substr(0, put.Out.find('\t')), c.Listed);
        EXPECT_EQ(names(prefix), std::vector<std::string>{c.Listed});
        // Without a prefix, the same object under its whole key.
        const std::vector<std::string> whole = names("");
        EXPECT_NE(std::find(whole.begin(), whole.end(), prefix + "/" + c.Listed), whole.end());

        std::filesystem::remove(Folder.File("got.bin"));
        TRun get = RunCommand(with(prefix, {"get", c.Listed, Folder.File("got.bin")}), Keys, Folder);
        EXPECT_EQ(get.Exit, 0) << get.Err;
        EXPECT_EQ(get.Out.substr(0, get.Out.find('\t')), c.Listed);
        EXPECT_EQ(TTempFolder::Read(Folder.File("got.bin")), body);

        TRun copy = RunCommand(with(prefix, {"copy", c.Listed, c.Listed, "--dest-prefix", other}), Keys, Folder);
        EXPECT_EQ(copy.Exit, 0) << copy.Err;
        EXPECT_EQ(names(other), std::vector<std::string>{c.Listed});
        std::filesystem::remove(Folder.File("copied.bin"));
        TRun copied = RunCommand(with(other, {"get", c.Listed, Folder.File("copied.bin")}), Keys, Folder);
        EXPECT_EQ(copied.Exit, 0) << copied.Err;
        EXPECT_EQ(TTempFolder::Read(Folder.File("copied.bin")), body);

        TRun del = RunCommand(with(prefix, {"delete", c.Listed}), Keys, Folder);
        EXPECT_EQ(del.Exit, 0) << del.Err;
        EXPECT_EQ(names(prefix), std::vector<std::string>{});
        // Nothing is left to delete, and delete says so.
        TRun again = RunCommand(with(prefix, {"delete", c.Listed}), Keys, Folder);
        EXPECT_EQ(again.Exit, 1);
        EXPECT_EQ(again.Err, "velmora-s3: delete " + prefix + "/" + c.Listed +
                                 " failed: NoSuchKey: there is no object of that name; nothing was deleted.\n");
        TRun otherDeleted = RunCommand(with(other, {"delete", c.Listed}), Keys, Folder);
        EXPECT_EQ(otherDeleted.Exit, 0) << otherDeleted.Err;
        EXPECT_EQ(names(other), std::vector<std::string>{});
    }
}

// A backslash that starts no escape is refused in every name a command takes, before anything is
// sent: the name would reach another key than the one a listing shows (a put of "C:\dir" stored a
// key listed as "C:\\dir", which no command then found).
TEST_F(VelmoraS3Command, ANameWithABackslashThatStartsNoEscapeIsRefused) {
    TTempFolder::Write(Folder.File("doc.bin"), "bytes");
    ASSERT_EQ(RunCommand(With({"put", Folder.File("doc.bin"), "C:\\\\dir"}), Keys, Folder).Exit, 0);
    const std::string problem =
        "velmora-s3: the name \"C:\\dir\" is not one a listing shows: the backslash at offset 2 before \"d\" starts no escape "
        "(a backslash is written \"\\\\\"; \\0, \\t, \\n, \\r and \\xHH are the others)\n";
    const std::vector<std::string> commands[] = {{"put", Folder.File("doc.bin"), "C:\\dir"},
                                                 {"get", "C:\\dir", Folder.File("got.bin")},
                                                 {"delete", "C:\\dir"},
                                                 {"copy", "C:\\dir", "copy"},
                                                 {"copy", "C:\\\\dir", "C:\\dir"}};
    for (const auto& command : commands) {
        SCOPED_TRACE(command[0]);
        const size_t requests = Server.Log().size();
        TRun run = RunCommand(With(command), Keys, Folder);
        EXPECT_EQ(run.Exit, 2);
        EXPECT_EQ(run.Err.substr(0, run.Err.find('\n') + 1), problem);
        EXPECT_EQ(Server.Log().size(), requests) << "nothing is sent";
    }
    TRun list = RunCommand(With({"list"}), Keys, Folder);
    EXPECT_EQ(list.Out.substr(0, list.Out.find('\t')), "C:\\\\dir");
    EXPECT_EQ(std::count(list.Out.begin(), list.Out.end(), '\n'), 1) << list.Out;
}

// A listing cannot carry ESC, U+FFFE or bytes that are not UTF-8 (XML 1.0 cannot), nor can
// delete: put refuses such a key by the same rule, before anything is sent. An empty name would
// store the prefix itself ("ws 1/", read by the module as a folder), and a name ending in "/" a key
// that the listing, split at "/", never shows: put refuses both too. The prefix stays listable.
TEST_F(VelmoraS3Command, PutRefusesAKeyThatNoListingCouldReturn) {
    TTempFolder::Write(Folder.File("doc.bin"), "bytes");
    const struct {
        std::string Name;
        const char* Shown;  // the key as the error line shows it; null where its bytes are not text
        const char* Problem;
        bool SoapRefuses;  // delete names the same problem
    } cases[] = {
        {"esc\x1B[2J", "ws 1/esc\\x1B[2J", "A SOAP request cannot carry the control character 27 that the text holds.", true},
        {"bell\x07", "ws 1/bell\\x07", "A SOAP request cannot carry the control character 7 that the text holds.", true},
        {"nonchar\xEF\xBF\xBE", "ws 1/nonchar\xEF\xBF\xBE",
         "A SOAP request cannot carry the character U+FFFE that the text holds.", true},
        {"nonchar\xEF\xBF\xBF", "ws 1/nonchar\xEF\xBF\xBF",
         "A SOAP request cannot carry the character U+FFFF that the text holds.", true},
        {"latin1 caf\xE9", nullptr, "A SOAP request cannot carry the text: its byte 0xE9 at offset 15 is not UTF-8.", true},
        {"", "ws 1/", "The name is empty: an object needs one.", false},
        {"folder/", "ws 1/folder/", "A key ending in \"/\" is not an object's: no listing would show it.", false},
        {"/", "ws 1//", "A key ending in \"/\" is not an object's: no listing would show it.", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Problem);
        const size_t requests = Server.Log().size();
        TRun put = RunCommand(With({"put", Folder.File("doc.bin"), c.Name}), Keys, Folder);
        EXPECT_EQ(put.Exit, 1);
        const std::string failed = std::string(" failed: ") + c.Problem + "\n";
        if (c.Shown) {
            EXPECT_EQ(put.Err, std::string("velmora-s3: put ") + c.Shown + failed);
        } else {
            EXPECT_EQ(put.Err.rfind("velmora-s3: put ws 1/latin1 caf", 0), 0u) << put.Err;
            EXPECT_EQ(put.Err.substr(put.Err.size() - std::min(put.Err.size(), failed.size())), failed);
        }
        EXPECT_EQ(put.Out, "");
        EXPECT_EQ(Server.Log().size(), requests) << "nothing is sent";
        if (c.SoapRefuses) {
            TRun del = RunCommand(With({"delete", c.Name}), Keys, Folder);
            EXPECT_EQ(del.Exit, 1);
            EXPECT_NE(del.Err.find(c.Problem), std::string::npos) << del.Err;
        }
    }
    // Without a prefix an empty name would be no key at all, a request on the bucket itself.
    const size_t requests = Server.Log().size();
    TRun bare = RunCommand({"--endpoint", Server.RestEndpoint(), "--bucket", "velmora-test", "put", Folder.File("doc.bin"), ""},
                           Keys, Folder);
    EXPECT_EQ(bare.Exit, 1);
    EXPECT_EQ(bare.Err, "velmora-s3: put failed: The name is empty: an object needs one.\n");
    EXPECT_EQ(Server.Log().size(), requests) << "nothing is sent";
    TRun list = RunCommand(With({"list"}), Keys, Folder);
    EXPECT_EQ(list.Exit, 0) << list.Err;
    EXPECT_EQ(list.Out, "");
}

// A key another client stored holding what XML 1.0 cannot carry (NUL, ESC, U+FFFE) is listed, and
// so is every other key: the listing asks for its keys URL-encoded and decodes them. One such key
// made the whole listing fail ("Malformed XML from the server").
TEST_F(VelmoraS3Command, KeysAnotherClientStoredHoldingWhatXmlCannotCarryAreListed) {
    const struct {
        std::string Key;  // after the prefix
        const char* Shown;  // in the listing, under the prefix
    } cases[] = {
        {std::string("nul\0key", 7), "nul\\0key"},
        {"esc\x1B[2J", "esc\\x1B[2J"},
        {"nonchar\xEF\xBF\xBE", "nonchar\xEF\xBF\xBE"},
        {"a+b %41 and\x1B", "a+b %41 and\\x1B"},
    };
    TAmazonAccount account;
    account.AccessKeyId = TS3TestServer::AccessKeyId;
    account.SecretKey = TS3TestServer::SecretKey;
    account.Settings.RestEndpoint = Server.RestEndpoint();
    TAmazonConnection connection;
    const auto put = [&](const std::string& key, const std::string& body) {
        TStringStream source(body);
        TDateTime date = 0;
        return S3PutObject(connection, account, "velmora-test", key, 0, source, date);
    };
    int row = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Shown);
        // Each beside a plain key, under a prefix of its own.
        const std::string prefix = "row " + std::to_string(++row);
        ASSERT_TRUE(put(prefix + "/plain", "12345")) << connection.LastError();
        ASSERT_TRUE(put(prefix + "/" + c.Key, "abc")) << connection.LastError();
        TRun list = RunCommand({"--endpoint", Server.RestEndpoint(), "--bucket", "velmora-test", "--prefix", prefix, "list"},
                               Keys, Folder);
        EXPECT_EQ(list.Exit, 0) << list.Err;
        EXPECT_NE(("\n" + list.Out).find("\n" + std::string(c.Shown) + "\t3\t20"), std::string::npos) << list.Out;
        EXPECT_EQ(list.Out.find(prefix), std::string::npos) << list.Out;
        EXPECT_NE(("\n" + list.Out).find("\nplain\t5\t20"), std::string::npos) << list.Out;
        EXPECT_EQ(std::count(list.Out.begin(), list.Out.end(), '\n'), 2) << list.Out;
    }
}

// What the tool prints shows what is there: keys with control characters escaped, a backslash
// doubled, and no made-up time for an object the server gave none.
TEST_F(VelmoraS3Command, PrintsKeysEscapedAndNoTimeTheServerDidNotGive) {
    TTempFolder::Write(Folder.File("doc.bin"), "bytes");
    const std::string shown = "del\\x7Ftab\\tback\\\\slash";
    TRun put = RunCommand(With({"put", Folder.File("doc.bin"), "del\x7Ftab\tback\\\\slash"}), Keys, Folder);
    ASSERT_EQ(put.Exit, 0) << put.Err;
    EXPECT_EQ(put.Out.rfind(shown + "\t20", 0), 0u) << put.Out;
    EXPECT_EQ(std::count(put.Out.begin(), put.Out.end(), '\n'), 1) << put.Out;
    TRun list = RunCommand(With({"list"}), Keys, Folder);
    ASSERT_EQ(list.Exit, 0) << list.Err;
    EXPECT_EQ(list.Out.rfind(shown + "\t5\t20", 0), 0u) << list.Out;
    EXPECT_EQ(std::count(list.Out.begin(), list.Out.end(), '\n'), 1) << list.Out;

    test::TCannedHttpServer undated("HTTP/1.1 200 OK\r\nContent-Length: 5\r\nConnection: close\r\n\r\nhello");
    TRun get = RunCommand({"--endpoint", undated.BaseUrl(), "--bucket", "b", "get", "x\n\x1By", Folder.File("got.bin")},
                          Keys, Folder);
    ASSERT_EQ(get.Exit, 0) << get.Err;
    EXPECT_EQ(get.Out, "x\\n\\x1By\t-\n");
    EXPECT_EQ(TTempFolder::Read(Folder.File("got.bin")), "hello");
}

// Runs the command as RunCommand does, with the library that counts the heap blocks it holds
// preloaded: HeldKb is the most it held at once. Unlike the peak resident memory, that is the same
// under AddressSanitizer, whose allocator keeps red zones and shadow beside each block, keeps its
// size classes apart and copies on realloc. The library is loaded before the sanitizer's run-time,
// which must allow that (the run-time itself does not care where it stands).
TRun RunCounted(const std::vector<std::string>& args, std::vector<std::string> env, const TTempFolder& folder) {
    const std::string held = folder.File("held-memory");
    std::filesystem::remove(held);
    env.push_back("LD_PRELOAD=" + velmora::test::BinaryDir() + "/bin/libvelmora-held-memory.so");
    env.push_back("VELMORA_HELD_MEMORY_FILE=" + held);
    env.push_back("ASAN_OPTIONS=verify_asan_link_order=0");
    TRun run = RunCommand(args, env, folder);
    const std::string bytes = TTempFolder::Read(held);
    if (!bytes.empty()) run.HeldKb = long(std::stoll(bytes) >> 10);
    return run;
}

TEST_F(VelmoraS3Command, AnEndlessListingFailsAtItsLimitWithoutHoldingIt) {
    // What the program holds for itself, on a short listing, against what it holds at most here.
    TRun small = RunCounted(With({"list"}), Keys, Folder);
    ASSERT_EQ(small.Exit, 0) << small.Err;
    ASSERT_GT(small.HeldKb, 0) << "the held memory was not counted";
    test::THostileHttpServer endless(test::THostileHttpServer::hmEndless, 200);
    TRun list = RunCounted({"--endpoint", endless.BaseUrl(), "--bucket", "b", "list"}, Keys, Folder);
    EXPECT_EQ(list.Exit, 1);
    EXPECT_NE(list.Err.find("The answer is larger than the limit of 67108864 bytes."), std::string::npos) << list.Err;
    // The answer is held up to its limit of 64 MiB and no further: the program grows by that and
    // its bookkeeping, not by what the server goes on sending.
    EXPECT_GT(list.HeldKb - small.HeldKb, 63 * 1024) << "the answer up to its limit";
    EXPECT_LT(list.HeldKb - small.HeldKb, 72 * 1024) << "from " << small.HeldKb << " KiB to " << list.HeldKb << " KiB";
}

// Writes to File an HTTP answer carrying a listing page whose result holds Open, Parts parts from
// Part, and Close, a part at a time: a test that held an answer would lend its own peak memory to
// the command it starts (the command is started from within its memory).
void WriteListingAnswer(const std::string& file, const std::string& open, size_t parts,
                        const std::function<std::string(size_t)>& part, const std::string& close) {
    const std::string body = file + ".body";
    {
        std::ofstream out(body, std::ios::binary);
        out << "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
               "<ListBucketResponse><ListBucketResponse><IsTruncated>false</IsTruncated>"
            << open;
        for (size_t i = 0; i < parts; ++i) out << part(i);
        out << close << "</ListBucketResponse></ListBucketResponse></s:Body></s:Envelope>";
    }
    std::ofstream out(file, std::ios::binary);
    out << "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\nContent-Length: "
        << std::filesystem::file_size(body) << "\r\n\r\n"
        << std::ifstream(body, std::ios::binary).rdbuf();
}

// Answers of 60 MB whose markup the parser would have built whole: one tag of 7.5 million
// attributes (on an element the listing skips, or on an entry) and short tags of 7.5 million
// different attribute names. Each is refused, and the program grows by the answer it holds and
// the parser's bound, not by what the markup would have cost (some 770 MB and 470 MB). The answer
// arrives in blocks that are joined into one text once it is whole, each let go once copied: for
// that moment the text is taken beside the blocks (written only as they go), and that is the most
// the program holds; the parser's bound of 16 MiB then stands beside the text alone.
TEST_F(VelmoraS3Command, AnAnswerOfOneLongTagOrOfManyNamesFailsWithoutSwelling) {
    TRun small = RunCounted(With({"list"}), Keys, Folder);
    ASSERT_EQ(small.Exit, 0) << small.Err;
    ASSERT_GT(small.HeldKb, 0) << "the held memory was not counted";
    // A thousand attributes of different names of four letters and digits, the I-th thousand.
    auto attributes = [](size_t i) {
        static const char all[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
        std::string out;
        for (size_t n = i * 1000; n < (i + 1) * 1000; ++n)
            out += {' ', all[n / (62 * 62 * 62)], all[n / (62 * 62) % 62], all[n / 62 % 62], all[n % 62], '=', '"', '"'};
        return out;
    };
    const std::string entry = "<Key>k</Key><LastModified>2007-06-05T09:03:04Z</LastModified><Size>1</Size></Contents>";
    const struct {
        const char* What;
        std::string Open;
        std::function<std::string(size_t)> Part;
        std::string Close;
        const char* Error;
    } cases[] = {
        {"one tag the listing skips", "<x", attributes, "/>", "a tag longer than 65536 bytes at line 1."},
        {"one tag of an entry", "<Contents", attributes, ">" + entry, "a tag longer than 65536 bytes at line 1."},
        {"many names", "", [&](size_t i) { return "<x" + attributes(i) + "/>"; }, "",
         "the names and tags up to line 1 take more than 16 MiB to read."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string answer = Folder.File("answer");
        WriteListingAnswer(answer, c.Open, 7500, c.Part, c.Close);
        test::TNodeServer server("canned.js", {"--response", answer});
        TRun list = RunCounted({"--endpoint", server.BaseUrl(), "--bucket", "b", "list"}, Keys, Folder);
        EXPECT_EQ(list.Exit, 1);
        EXPECT_NE(list.Err.find(std::string("Malformed XML from the server: ") + c.Error), std::string::npos) << list.Err;
        // The answer's blocks and its text, and 16 MiB for the program's buffers.
        const long answerKb = long(std::filesystem::file_size(answer) >> 10);
        EXPECT_GT(list.HeldKb - small.HeldKb, answerKb) << "the answer, held whole before it is read";
        EXPECT_LT(list.HeldKb - small.HeldKb, 2 * answerKb + (16 << 10))
            << "from " << small.HeldKb << " KiB to " << list.HeldKb << " KiB";
    }
}

TEST_F(VelmoraS3Command, ATrickleFailsAfterTheLowSpeedTimeAndLeavesTheFolderAsItWas) {
    test::THostileHttpServer trickle(test::THostileHttpServer::hmTrickle, 200, 500);
    TTempFolder target;
    const auto start = std::chrono::steady_clock::now();
    TRun get = RunCommand({"--endpoint", trickle.BaseUrl(), "--bucket", "b", "--low-speed-time", "1000", "get", "doc",
                           target.File("doc.bin")},
                          Keys, Folder);
    // The whole trickle would take days; the bound leaves room for starting the tool on a loaded machine.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10000));
    EXPECT_EQ(get.Exit, 1);
    EXPECT_NE(get.Err.find("Transfer too slow: fewer than 1024 bytes per second for 1000 ms."), std::string::npos)
        << get.Err;
    EXPECT_EQ(target.Listing(), "");
}

// The same keys through an independent S3 client signing with version 2, both ways.
TEST_F(VelmoraS3Command, KeysRoundTripThroughAnIndependentClient) {
    if (!OnPath("s3cmd")) GTEST_SKIP() << "s3cmd is not installed (Debian package s3cmd)";
    const std::string host = Server.RestEndpoint().substr(std::string("http://").size());
    const std::string config = Folder.File("s3cfg");
    TTempFolder::Write(config, "[default]\naccess_key = " + std::string(TS3TestServer::AccessKeyId) +
                                   "\nsecret_key = " + TS3TestServer::SecretKey + "\nhost_base = " + host +
                                   "\nhost_bucket = " + host + "\nuse_https = False\nsignature_v2 = True\n");
    auto s3cmd = [&](std::vector<std::string> args) {
        args.insert(args.begin(), {"s3cmd", "-c", config, "--no-progress"});
        return RunTool(args, Folder);
    };
    TTempFolder::Write(Folder.File("ours.bin"), "from velmora");
    TTempFolder::Write(Folder.File("theirs.bin"), "from s3cmd");
    const std::string ours = "ours\r\xc3\xa9 key", theirs = "theirs\rkey";
    ASSERT_EQ(RunCommand(With({"put", Folder.File("ours.bin"), ours}), Keys, Folder).Exit, 0);
    TRun put = s3cmd({"put", Folder.File("theirs.bin"), "s3://velmora-test/ws 1/" + theirs});
    ASSERT_EQ(put.Exit, 0) << put.Err;

    TRun get = s3cmd({"get", "--force", "s3://velmora-test/ws 1/" + ours, Folder.File("ours-back.bin")});
    ASSERT_EQ(get.Exit, 0) << get.Err;
    EXPECT_EQ(TTempFolder::Read(Folder.File("ours-back.bin")), "from velmora");
    TRun back = RunCommand(With({"get", theirs, Folder.File("theirs-back.bin")}), Keys, Folder);
    ASSERT_EQ(back.Exit, 0) << back.Err;
    EXPECT_EQ(TTempFolder::Read(Folder.File("theirs-back.bin")), "from s3cmd");

    TRun del = s3cmd({"del", "s3://velmora-test/ws 1/" + ours});
    ASSERT_EQ(del.Exit, 0) << del.Err;
    TRun list = RunCommand(With({"list"}), Keys, Folder);
    EXPECT_EQ(list.Out.find("ours"), std::string::npos) << list.Out;
    EXPECT_EQ(list.Out.rfind("theirs\\rkey\t10\t", 0), 0u) << list.Out;
}

TEST_F(VelmoraS3Command, TakesKeysOnlyFromTheEnvironmentOrAnOwnerOnlyFile) {
    TRun none = RunCommand(With({"list"}), {}, Folder);
    EXPECT_EQ(none.Exit, 1);
    EXPECT_NE(none.Err.find("no S3 keys"), std::string::npos) << none.Err;

    TRun onLine = RunCommand(With({"--secret-key", "x", "list"}), Keys, Folder);
    EXPECT_EQ(onLine.Exit, 2);
    EXPECT_NE(onLine.Err.find("unknown option --secret-key"), std::string::npos) << onLine.Err;

    const std::string keys = Folder.File("keys");
    TTempFolder::Write(keys, std::string("AccessKeyId = ") + TS3TestServer::AccessKeyId + "\nSecretKey=" + TS3TestServer::SecretKey + "\n");
    chmod(keys.c_str(), 0644);
    TRun open = RunCommand(With({"--keys-file", keys, "list"}), {}, Folder);
    EXPECT_EQ(open.Exit, 1);
    EXPECT_NE(open.Err.find("may be read by others"), std::string::npos) << open.Err;

    chmod(keys.c_str(), 0600);
    TRun ok = RunCommand(With({"--keys-file", keys, "list"}), {}, Folder);
    EXPECT_EQ(ok.Exit, 0) << ok.Err;

    // A wrong secret fails with the service's reason and never shows the secret.
    TRun wrong = RunCommand(With({"list"}), {Keys[0], "VELMORA_S3_SECRET_KEY=not-the-secret"}, Folder);
    EXPECT_EQ(wrong.Exit, 1);
    EXPECT_NE(wrong.Err.find("SignatureDoesNotMatch"), std::string::npos) << wrong.Err;
    EXPECT_EQ(wrong.Err.find("not-the-secret"), std::string::npos);
}

}  // namespace
}  // namespace velmora
