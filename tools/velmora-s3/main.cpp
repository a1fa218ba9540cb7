// velmora-s3: looks at a workspace's S3 storage from the shell with the module's own clients.
//
//   velmora-s3 [options] put LOCAL-FILE NAME
//   velmora-s3 [options] get NAME LOCAL-FILE
//   velmora-s3 [options] list
//   velmora-s3 [options] delete NAME
//   velmora-s3 [options] copy NAME DEST-NAME [--dest-bucket B] [--dest-prefix P]
//   velmora-s3 --help
//
// NAME is an object name under the key prefix, as the module names a document revision's file;
// what the commands print names objects the same way, escaped, and every command reads a NAME as
// it is printed, so a name listed is a name to put, get, copy or delete.
// Keys come from VELMORA_S3_ACCESS_KEY_ID and VELMORA_S3_SECRET_KEY, or from --keys-file, a file
// of "AccessKeyId=..." and "SecretKey=..." lines that only its owner may read; never from the
// command line.
#include "platform/rtl/DateTime.h"
#include "platform/rtl/EscapedText.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/webservice/AmazonS3.h"
#include "src/documents/AmazonS3Classes.h"
#include "src/documents/AmazonS3Rest.h"
#include "src/documents/AmazonS3Soap.h"
#include "src/documents/UploadFileStream.h"
#include "tools/S3Keys.h"
#include "tools/ToolFiles.h"
#include "tools/ToolOutput.h"
#include "tools/velmora-s3/RestListing.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace velmora;

namespace {

const char* const Usage =
    "usage: velmora-s3 [options] COMMAND [ARGUMENTS]\n"
    "Looks at a workspace's S3 storage with the module's own REST and SOAP clients.\n"
    "commands:\n"
    "  put LOCAL-FILE NAME     uploads a file as NAME under the prefix (an empty NAME, a key\n"
    "                          ending in \"/\", and one holding what XML cannot carry (a control\n"
    "                          character other than tab, LF and CR, U+FFFE, U+FFFF, bytes that are\n"
    "                          not UTF-8) are refused: the module's listing, delete and copy go\n"
    "                          through SOAP, which cannot carry them); a file\n"
    "                          that changes while it is sent fails the put, and the stored\n"
    "                          object stays as it was\n"
    "  get NAME LOCAL-FILE     downloads NAME into a file\n"
    "  list                    the objects under the prefix, at every depth (a NAME \"dir/file\" too):\n"
    "                          key, size, time, ETag (through REST, the keys asked for URL-encoded:\n"
    "                          any key another client stored is listed)\n"
    "  delete NAME             deletes NAME (through SOAP); an object that is not there is an error\n"
    "  copy NAME DEST-NAME     copies NAME (through SOAP), see --dest-bucket and --dest-prefix\n"
    "output: put, get and list print a line per object, its columns split by tabs: its NAME under\n"
    "  the prefix, as the commands take it; its control characters and backslashes escaped (\\n,\n"
    "  \\t, \\0, \\xHH, \\\\); \"-\" for a time the server did not give\n"
    "names: every command reads a NAME (and DEST-NAME) as it is printed: \\\\ is a backslash, \\n, \\t,\n"
    "  \\r, \\0 and \\xHH the characters they stand for; a backslash before anything else is refused\n"
    "  (write C:\\\\dir for C:\\dir); a control character typed as itself is taken as it is\n"
    "options:\n"
    "  --endpoint URL          REST endpoint (default https://s3.amazonaws.com)\n"
    "  --soap-endpoint URL     SOAP endpoint (default: the REST endpoint followed by /soap)\n"
    "  --bucket NAME           bucket (required)\n"
    "  --prefix PREFIX         key prefix of the workspace (default none)\n"
    "  --access NAME           canned access of uploads and copies: private (default), public-read,\n"
    "                          public-read-write, authenticated-read\n"
    "  --dest-bucket NAME      copy: target bucket (default the bucket)\n"
    "  --dest-prefix PREFIX    copy: target key prefix (default the prefix)\n"
    "  --keys-file FILE        keys file readable by its owner alone: lines \"AccessKeyId=...\" and\n"
    "                          \"SecretKey=...\"\n"
    "  --ca-file FILE          trusted certificates for an HTTPS endpoint with a private authority\n"
    "  --connect-timeout MS    (default 30000)\n"
    "  --read-timeout MS       (default 60000)\n"
    "  --low-speed-limit BYTES a transfer slower than this many bytes per second for the\n"
    "                          low-speed time fails (default 1024)\n"
    "  --low-speed-time MS     (default 60000)\n"
    "  --help                  this text\n"
    "environment:\n"
    "  VELMORA_S3_ACCESS_KEY_ID, VELMORA_S3_SECRET_KEY   the keys, when no --keys-file is given\n"
    "exit codes:\n"
    "  0 done   1 the request, a file or standard output failed   2 bad usage\n";

class EUsage : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct TOptions {
    std::string Endpoint = "https://s3.amazonaws.com";
    std::string SoapEndpoint;
    std::string Bucket;
    std::string Prefix;
    std::string DestBucket;
    std::string DestPrefix;
    bool HasDestPrefix = false;
    std::string KeysFile;
    std::string CAFile;
    TS3CannedAccess Access = s3caPrivate;
    int ConnectMs = 30000;
    int ReadMs = 60000;
    int LowSpeedBytes = 1024;
    int LowSpeedMs = 60000;
    std::vector<std::string> Words;
    bool Help = false;
};

int Positive(const std::string& text, const char* option, const char* unit) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end || v <= 0 || v > 24L * 3600 * 1000) throw EUsage(std::string(option) + " needs a positive number of " + unit);
    return int(v);
}

int Milliseconds(const std::string& text, const char* option) { return Positive(text, option, "milliseconds"); }

TOptions ReadOptions(int argc, char** argv) {
    TOptions o;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw EUsage(a + " needs a value");
            return argv[++i];
        };
        if (a == "--endpoint") o.Endpoint = value();
        else if (a == "--soap-endpoint") o.SoapEndpoint = value();
        else if (a == "--bucket") o.Bucket = value();
        else if (a == "--prefix") o.Prefix = value();
        else if (a == "--dest-bucket") o.DestBucket = value();
        else if (a == "--dest-prefix") o.DestPrefix = value(), o.HasDestPrefix = true;
        else if (a == "--keys-file") o.KeysFile = value();
        else if (a == "--ca-file") o.CAFile = value();
        else if (a == "--connect-timeout") o.ConnectMs = Milliseconds(value(), "--connect-timeout");
        else if (a == "--read-timeout") o.ReadMs = Milliseconds(value(), "--read-timeout");
        else if (a == "--low-speed-limit") o.LowSpeedBytes = Positive(value(), "--low-speed-limit", "bytes");
        else if (a == "--low-speed-time") o.LowSpeedMs = Milliseconds(value(), "--low-speed-time");
        else if (a == "--access") {
            const std::string name = value();
            bool found = false;
            for (int k = 0; k < 4; ++k) {
                if (name == S3CannedAccessNames[k]) o.Access = TS3CannedAccess(k), found = true;
            }
            if (!found) throw EUsage("unknown canned access \"" + name + "\"");
        } else if (a == "--help" || a == "-h") {
            o.Help = true;
            return o;
        } else if (a.rfind("--", 0) == 0) {
            throw EUsage("unknown option " + a);
        } else {
            o.Words.push_back(a);
        }
    }
    if (o.Words.empty()) throw EUsage("no command given");
    if (o.Bucket.empty()) throw EUsage("--bucket is required");
    if (o.SoapEndpoint.empty()) {
        std::string base = o.Endpoint;
        while (!base.empty() && base.back() == '/') base.pop_back();
        o.SoapEndpoint = base + "/soap";
    }
    return o;
}

void ReadKeys(const TOptions& o, TAmazonAccount& account) {
    const tools::TS3Keys keys = tools::ReadS3Keys(o.KeysFile);
    account.AccessKeyId = keys.AccessKeyId;
    account.SecretKey = keys.SecretKey;
}

void Fill(const TOptions& o, TAmazonAccount& account, const std::string& prefix) {
    account.Name = "velmora-s3";
    account.KeyPrefix = prefix;
    account.Settings.RestEndpoint = o.Endpoint;
    account.Settings.SoapEndpoint = o.SoapEndpoint;
    account.Settings.CannedAccess = o.Access;
    account.Settings.Timeouts = {o.ConnectMs, o.ReadMs, o.LowSpeedBytes, o.LowSpeedMs};
    account.Settings.CACertFile = o.CAFile;
}

void Need(const TOptions& o, size_t words) {
    if (o.Words.size() != words) throw EUsage("\"" + o.Words[0] + "\" takes " + std::to_string(words - 1) + " argument(s)");
}

// A time the server gave, or "-" when it gave none (the time stays 0).
std::string LocalText(TDateTime local) { return local == 0 ? "-" : FormatDateTime("yyyy-mm-dd hh:nn:ss", local); }

// A key (or the server's ETag) as one column of a line: its control characters escaped, as
// velmora-portal lists names.
std::string KeyText(const std::string& key) { return rtl::EscapedLineText(key); }

// Key's name under Prefix: as the commands take it. (A listing under a prefix returns only keys
// under it.)
std::string NameUnder(const std::string& prefix, const std::string& key) {
    const std::string under = JoinKeyPrefix(prefix, "");
    return key.compare(0, under.size(), under) == 0 ? key.substr(under.size()) : key;
}

// Why put does not store Name as Key: an empty name leaves the prefix alone as the key (which
// the module reads as a folder) or no key at all (a request on the bucket itself); a key ending in
// "/" is one a listing split at "/" never shows; one XML cannot carry no listing can return.
std::string PutKeyProblem(const std::string& name, const std::string& key) {
    if (name.empty()) return "The name is empty: an object needs one.";
    if (key.back() == '/') return "A key ending in \"/\" is not an object's: no listing would show it.";
    return SoapTextProblem(key);
}

// A word as it was typed, for an error line: as it stands when it holds nothing but backslashes to
// escape (the backslash the error is about stays single), else escaped.
std::string TypedText(const std::string& typed) {
    const std::string escaped = KeyText(typed);
    std::string undoubled;
    for (size_t at = 0; at < escaped.size(); ++at) {
        undoubled += escaped[at];
        if (escaped[at] == '\\' && at + 1 < escaped.size() && escaped[at + 1] == '\\') ++at;
    }
    return undoubled == typed ? typed : escaped;
}

// A NAME as the commands print it, read back into the name it stands for.
std::string NameGiven(const std::string& shown) {
    std::string name, problem;
    if (!rtl::UnescapedLineText(shown, name, problem))
        throw EUsage("the name \"" + TypedText(shown) + "\" is not one a listing shows: " + problem);
    return name;
}

int Fail(const std::string& what, const std::string& reason) {
    std::fprintf(stderr, "velmora-s3: %s failed: %s\n", what.c_str(), reason.empty() ? "Unspecified Error" : reason.c_str());
    return 1;
}

int Run(const TOptions& o) {
    if (o.Help) {
        std::fputs(Usage, stdout);
        return 0;
    }
    // A mistyped command, or a name that cannot be read, is told as such before any key or file is
    // looked at.
    static const struct {
        const char* Command;
        size_t Words;
        std::vector<size_t> Names;  // the words that are names
    } Commands[] = {{"put", 3, {2}}, {"get", 3, {1}}, {"list", 1, {}}, {"delete", 2, {1}}, {"copy", 3, {1, 2}}};
    const auto known = std::find_if(std::begin(Commands), std::end(Commands), [&](const auto& c) { return o.Words[0] == c.Command; });
    if (known == std::end(Commands)) throw EUsage("unknown command \"" + o.Words[0] + "\"");
    Need(o, known->Words);
    std::vector<std::string> words = o.Words;
    for (const size_t at : known->Names) words[at] = NameGiven(o.Words[at]);
    TAmazonAccount account;
    ReadKeys(o, account);
    Fill(o, account, o.Prefix);
    const std::string& command = o.Words[0];
    TAmazonConnection connection;

    if (command == "put") {
        if (std::string problem = tools::InputFileProblem(words[1]); !problem.empty()) return Fail("put", problem);
        // A file that changes while it is sent fails the put before its last byte: the stored
        // object stays as it was.
        TUploadFileStream source(words[1]);
        TDateTime date = 0;
        const std::string key = JoinKeyPrefix(o.Prefix, words[2]);
        // A key no listing can return and no delete can name is not stored in the first place.
        if (std::string problem = PutKeyProblem(words[2], key); !problem.empty()) {
            return Fail(key.empty() ? "put" : "put " + KeyText(key), problem);
        }
        if (!S3PutObject(connection, account, o.Bucket, key, o.Access, source, date))
            return Fail("put " + KeyText(key), connection.LastError());
        std::printf("%s\t%s\n", KeyText(words[2]).c_str(), LocalText(date).c_str());
        return 0;
    }
    if (command == "get") {
        if (std::string problem = tools::OutputFileProblem(words[2]); !problem.empty()) return Fail("get", problem);
        TDateTime modified = 0;
        const std::string key = JoinKeyPrefix(o.Prefix, words[1]);
        if (S3GetObjectToFile(connection, account, o.Bucket, key, words[2], modified) / 100 != 2) {
            return Fail("get " + KeyText(key), connection.LastError());
        }
        std::printf("%s\t%s\n", KeyText(words[1]).c_str(), LocalText(modified).c_str());
        return 0;
    }
    if (command == "list") {
        TAmazonObjectMap objects;
        if (!tools::ListObjectsUrlEncoded(connection, account, o.Bucket, account.KeyPrefix, objects))
            return Fail("list", connection.LastError());
        // In the map's order, the module's.
        for (const auto& [key, obj] : objects) {
            std::printf("%s\t%lld\t%s\t%s%s\n", KeyText(NameUnder(o.Prefix, obj->Key)).c_str(), static_cast<long long>(obj->Size),
                        LocalText(obj->LastModified).c_str(), KeyText(obj->ETag).c_str(), obj->Kind == okFolder ? "\tfolder" : "");
        }
        return 0;
    }
    if (command == "delete") {
        const std::string key = JoinKeyPrefix(o.Prefix, words[1]);
        // S3 answers a delete of nothing as one of an object: whether there was one is asked first,
        // so that a name mistyped is not taken for one deleted. What SOAP cannot carry is refused
        // by the delete itself, before anything is asked.
        if (std::string problem = SoapTextProblem(key); !problem.empty()) return Fail("delete " + KeyText(key), problem);
        bool listed = false;
        if (!tools::ObjectListed(connection, account, o.Bucket, key, listed)) return Fail("delete " + KeyText(key), connection.LastError());
        if (!listed) return Fail("delete " + KeyText(key), "NoSuchKey: there is no object of that name; nothing was deleted.");
        if (!S3DeleteObject(connection, account, o.Bucket, key)) return Fail("delete " + KeyText(key), connection.LastError());
        return 0;
    }
    if (command == "copy") {
        const std::string from = JoinKeyPrefix(o.Prefix, words[1]);
        const std::string to = JoinKeyPrefix(o.HasDestPrefix ? o.DestPrefix : o.Prefix, words[2]);
        const std::string toBucket = o.DestBucket.empty() ? o.Bucket : o.DestBucket;
        if (!S3CopyObject(connection, account, o.Bucket, from, toBucket, to)) return Fail("copy " + KeyText(from), connection.LastError());
        return 0;
    }
    throw EUsage("unknown command \"" + command + "\"");
}

int RunCommand(int argc, char** argv) {
    try {
        return Run(ReadOptions(argc, argv));
    } catch (const EUsage& e) {
        if (*e.what()) std::fprintf(stderr, "velmora-s3: %s\n", e.what());
        std::fputs(Usage, stderr);
        return 2;
    } catch (const Exception& e) {
        std::fprintf(stderr, "velmora-s3: %s\n", e.Message().c_str());
        return 1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velmora-s3: %s\n", e.what());
        return 1;
    }
}

}  // namespace

int main(int argc, char** argv) { return tools::RunTool("velmora-s3", [&] { return RunCommand(argc, argv); }); }
