#pragma once
// The S3 key pair of the command-line tools: from a keys file that no one but its owner can read
// or change (lines "AccessKeyId=..." and "SecretKey=..."), else from VELMORA_S3_ACCESS_KEY_ID and
// VELMORA_S3_SECRET_KEY; never from the command line, where other users could see it.
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "tools/ToolFiles.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <sstream>
#include <stdexcept>
#include <string>

namespace velmora::tools {

// A keys file holds two short lines; anything this large is not one.
inline constexpr int64_t MaxS3KeysFileSize = 64 << 10;

struct TS3Keys {
    std::string AccessKeyId;
    std::string SecretKey;
};

inline std::string TrimBlanks(const std::string& text) {
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(" \t\r") - first + 1);
}

// Raises std::runtime_error naming what is wrong (never a key's value).
inline TS3Keys ReadS3Keys(const std::string& keysFile) {
    TS3Keys keys;
    if (!keysFile.empty()) {
        if (std::string problem = InputFileProblem(keysFile); !problem.empty())
            throw std::runtime_error("the keys file: " + problem);
        // Checked and read through one open: what is checked is what is read, and a FIFO put in
        // its place after the look by name is refused without waiting on it.
        std::string text;
        struct stat st {};
        // Said as such before an open that would only say "Permission denied".
        if (::stat(keysFile.c_str(), &st) == 0 && (st.st_mode & S_IRUSR) == 0)
            throw std::runtime_error("the keys file \"" + keysFile + "\" is not readable by its owner (chmod 600)");
        try {
            TRegularFileStream opened(keysFile);
            if (::fstat(opened.Handle(), &st) != 0) st = {};
            if (st.st_size > MaxS3KeysFileSize)
                throw std::runtime_error("the keys file \"" + keysFile + "\" is too large to be a keys file");
            text.resize(size_t(st.st_size));
            text.resize(size_t(opened.Read(text.data(), int64_t(text.size()))));
        } catch (const Exception& e) {
            throw std::runtime_error("the keys file: " + e.Message());
        }
        if ((st.st_mode & S_IRUSR) == 0)
            throw std::runtime_error("the keys file \"" + keysFile + "\" is not readable by its owner (chmod 600)");
        if (st.st_uid != ::geteuid()) throw std::runtime_error("the keys file \"" + keysFile + "\" belongs to someone else");
        if (st.st_mode & 077)
            throw std::runtime_error("the keys file \"" + keysFile +
                                     "\" may be read by others; make it readable by its owner alone (chmod 600)");
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            const size_t eq = line.find('=');
            if (eq == std::string::npos) continue;
            const std::string name = TrimBlanks(line.substr(0, eq));
            const std::string value = TrimBlanks(line.substr(eq + 1));
            if (name == "AccessKeyId") keys.AccessKeyId = value;
            else if (name == "SecretKey") keys.SecretKey = value;
        }
        if (keys.AccessKeyId.empty() || keys.SecretKey.empty())
            throw std::runtime_error("the keys file \"" + keysFile + "\" lacks an AccessKeyId= or a SecretKey= line");
        return keys;
    }
    const char* id = std::getenv("VELMORA_S3_ACCESS_KEY_ID");
    const char* secret = std::getenv("VELMORA_S3_SECRET_KEY");
    if (id) keys.AccessKeyId = id;
    if (secret) keys.SecretKey = secret;
    if (keys.AccessKeyId.empty() || keys.SecretKey.empty())
        throw std::runtime_error("no S3 keys: set VELMORA_S3_ACCESS_KEY_ID and VELMORA_S3_SECRET_KEY, or give --keys-file");
    return keys;
}

}  // namespace velmora::tools
