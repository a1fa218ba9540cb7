#pragma once
// Requests to a local S3 server as boto3 sends them (signature version 2, path style), byte for
// byte, and the little reading of its XML answers the tests need.
#include "tests/support/S3RawExchange.h"
#include "tests/support/S3TestServer.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

using THeaders = std::vector<std::pair<std::string, std::string>>;

// The digest of Bytes by OpenSSL's Md (EVP_md5, EVP_sha1, ...), in base64 as S3's headers carry it.
inline std::string Digest64(const EVP_MD* md, const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, md, nullptr);
    return Base64(std::string(reinterpret_cast<char*>(digest), length));
}

// Text for a query value or a path: every byte but letters, digits, "-._~" and the Kept ones
// as %XX.
inline std::string Escaped(const std::string& text, const std::string& kept = "") {
    std::string out;
    char hex[4];
    for (const unsigned char c : text) {
        if (std::isalnum(c) || (c != 0 && std::strchr("-._~", c)) || kept.find(char(c)) != std::string::npos) {
            out += char(c);
        } else {
            std::snprintf(hex, sizeof hex, "%%%02X", c);
            out += hex;
        }
    }
    return out;
}

// Now as an HTTP date, with English names whatever the locale.
inline std::string HttpDateNow() {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "%s, %02d %s %04d %02d:%02d:%02d GMT", days[utc.tm_wday], utc.tm_mday,
                  months[utc.tm_mon], utc.tm_year + 1900, utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

// The text between <Tag> and </Tag> of each Tag element of Xml, in order.
inline std::vector<std::string> Elements(const std::string& xml, const std::string& tag) {
    std::vector<std::string> found;
    const std::string open = "<" + tag + ">", close = "</" + tag + ">";
    for (size_t at = xml.find(open); at != std::string::npos; at = xml.find(open, at)) {
        at += open.size();
        found.push_back(xml.substr(at, xml.find(close, at) - at));
    }
    return found;
}

// The first Tag element's text of Xml; empty when there is none.
inline std::string Element(const std::string& xml, const std::string& tag) {
    const std::vector<std::string> found = Elements(xml, tag);
    return found.empty() ? "" : found[0];
}

// Element text as XML gives it: the five entities and decimal character references resolved.
inline std::string XmlText(const std::string& text) {
    static const std::pair<const char*, char> entities[] = {
        {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''}};
    std::string out;
    for (size_t at = 0; at < text.size();) {
        bool replaced = false;
        for (const auto& [entity, c] : entities) {
            if (text.compare(at, std::strlen(entity), entity) == 0) {
                out += c;
                at += std::strlen(entity);
                replaced = true;
                break;
            }
        }
        if (replaced) continue;
        if (text.compare(at, 2, "&#") == 0 && text.find(';', at) != std::string::npos) {
            const size_t end = text.find(';', at);
            out += char(std::stoi(text.substr(at + 2, end - at - 2)));
            at = end + 1;
            continue;
        }
        out += text[at++];
    }
    return out;
}

// Text with each %XX as its byte.
inline std::string PercentDecoded(const std::string& text) {
    std::string out;
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '%' && at + 2 < text.size() && std::isxdigit(static_cast<unsigned char>(text[at + 1])) &&
            std::isxdigit(static_cast<unsigned char>(text[at + 2]))) {
            out += char(std::stoi(text.substr(at + 1, 2), nullptr, 16));
            at += 2;
        } else {
            out += text[at];
        }
    }
    return out;
}

// Text as a form decodes it: "+" a blank, %XX a byte.
inline std::string FormDecoded(std::string text) {
    std::replace(text.begin(), text.end(), '+', ' ');
    return PercentDecoded(text);
}

// Whether Xml holds only characters XML 1.0 carries: no control character but tab, line feed and
// carriage return, as itself or as a reference, and no U+FFFE or U+FFFF.
inline bool XmlCarries(const std::string& xml) {
    for (size_t at = 0; at < xml.size(); ++at) {
        const unsigned char c = xml[at];
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r') return false;
        if (xml.compare(at, 3, "\xEF\xBF\xBE") == 0 || xml.compare(at, 3, "\xEF\xBF\xBF") == 0) return false;
        if (xml.compare(at, 2, "&#") == 0) {
            const bool hex = at + 2 < xml.size() && xml[at + 2] == 'x';
            const long code = std::strtol(xml.c_str() + at + (hex ? 3 : 2), nullptr, hex ? 16 : 10);
            if ((code < 0x20 && code != '\t' && code != '\n' && code != '\r') || code == 0xFFFE || code == 0xFFFF) return false;
        }
    }
    return true;
}

// The resource botocore's signer (signature_version "s3") signs for Path and Query: a bucket as
// "/bucket/", then the subresources among the query's parameters (the names botocore 1.29
// signs), sorted by name, each with its value decoded.
inline std::string Boto3Resource(const std::string& path, const std::string& query) {
    static const std::set<std::string> signedNames{
        "accelerate", "acl", "cors", "defaultObjectAcl", "location", "logging", "partNumber", "policy",
        "requestPayment", "torrent", "versioning", "versionId", "versions", "website", "uploads", "uploadId",
        "response-content-type", "response-content-language", "response-expires", "response-cache-control",
        "response-content-disposition", "response-content-encoding", "delete", "lifecycle", "tagging", "restore",
        "storageClass", "notification", "replication", "analytics", "metrics", "inventory", "select",
        "select-type", "object-lock"};
    std::string resource = path;
    if (std::count(path.begin(), path.end(), '/') == 1) resource += "/";
    std::vector<std::pair<std::string, std::string>> sub;
    for (size_t at = 0; at < query.size();) {
        const size_t end = std::min(query.find('&', at), query.size());
        const std::string pair = query.substr(at, end - at);
        const size_t eq = pair.find('=');
        const std::string name = pair.substr(0, eq);
        if (signedNames.count(name))
            sub.emplace_back(name, eq == std::string::npos ? name : name + "=" + PercentDecoded(pair.substr(eq + 1)));
        at = end + 1;
    }
    std::stable_sort(sub.begin(), sub.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 0; i < sub.size(); ++i) resource += (i ? "&" : "?") + sub[i].second;
    return resource;
}

// Method on Path?Query as boto3 sends it to the server on Port, with Headers (Content-MD5,
// Content-Type and x-amz-* signed as version 2 signs them) and Body; signed over Resource when
// given, else as botocore signs. The connection closes after the answer.
inline std::string SignedRequest(int port, const std::string& method, const std::string& path, const std::string& query = "",
                           const THeaders& headers = {}, const std::string& body = "", const std::string& resource = "") {
    const std::string date = HttpDateNow();
    std::string md5, type, amz, head;
    THeaders amzHeaders;
    for (const auto& [name, value] : headers) {
        head += name + ": " + value + "\r\n";
        if (name == "Content-MD5") md5 = value;
        if (name == "Content-Type") type = value;
        if (name.rfind("x-amz-", 0) == 0) amzHeaders.emplace_back(name, value);
    }
    std::sort(amzHeaders.begin(), amzHeaders.end());
    for (const auto& [name, value] : amzHeaders) amz += name + ":" + value + "\n";
    const std::string stringToSign = method + "\n" + md5 + "\n" + type + "\n" + date + "\n" + amz +
                                (resource.empty() ? Boto3Resource(path, query) : resource);
    std::string request = method + " " + path + (query.empty() ? "" : "?" + query) + " HTTP/1.1\r\nHost: 127.0.0.1:" +
                          std::to_string(port) +
                          "\r\nAccept-Encoding: identity\r\nUser-Agent: Boto3/1.26.27 Python/3.11.2 Linux "
                          "Botocore/1.29.27\r\n" +
                          head + "Date: " + date + "\r\nAuthorization: AWS " + TS3TestServer::AccessKeyId + ":" +
                          SignatureV2(stringToSign, TS3TestServer::SecretKey) + "\r\nConnection: close\r\n";
    if (method == "PUT" || method == "POST") request += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    return request + "\r\n" + body;
}

// The same, sent on a connection of its own, and its answer.
inline TRawAnswer SendSigned(int port, const std::string& method, const std::string& path, const std::string& query = "",
                             const THeaders& headers = {}, const std::string& body = "", const std::string& resource = "") {
    return ExchangeRaw(port, SignedRequest(port, method, path, query, headers, body, resource));
}

// Sends Bytes to 127.0.0.1:Port on a connection of its own, left open for the answer.
inline int SendOnly(int port, const std::string& bytes) {
    const int fd = SendRaw(port, bytes);
    if (fd < 0) ADD_FAILURE() << "cannot send to 127.0.0.1:" << port;
    return fd;
}

}  // namespace velmora::test
