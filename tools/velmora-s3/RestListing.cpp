/*
 * Lists a bucket's objects through REST and answers whether one exact key is stored. Both public
 * listing calls go through ListFrom, which signs and sends a GET for a page, parses the XML
 * answer, decodes the keys and adds the objects to the caller's map, then follows the continuation
 * token until S3 reports no more. Counts of pages, entries and answer bytes run across the whole
 * listing and are held against the account's limits. Failures inside come as ESOAPFault and end as
 * a false result with the reason in the connection's LastError.
 */
#include "tools/velmora-s3/RestListing.h"

#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "rtl/webservice/AmazonS3.h"
#include "src/documents/AmazonS3Hash.h"
#include "src/documents/AmazonS3Http.h"
#include "src/documents/AmazonS3Rest.h"
#include "src/documents/AnswerBlocks.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace velmora::tools {

namespace {

// The most one page's answer may bring: a longer one is refused while it arrives.
constexpr int64_t MaxPageAnswerBytes = 64 * 1024 * 1024;
// S3 gives at most 1000 keys a page, so asking for more would not save a request.
constexpr int PageSize = 1000;

// The elements the parser is to expect in an answer, built once and shared by every page. Contents
// and CommonPrefixes are streamed: ListFrom's callback gets them one by one, while the plain
// fields are read from the root after the parse.
const TSoapShape& PageShape() {
    static const TSoapShape shape{"ListBucketResult",
                                  {{"IsTruncated"},
                                   {"NextContinuationToken"},
                                   {"EncodingType"},
                                   {"Contents", {{"Key"}, {"LastModified"}, {"ETag"}, {"Size"}}, soStreamed},
                                   {"CommonPrefixes", {{"Prefix"}}, soStreamed}}};
    return shape;
}

// UrlDecodeListed with its false turned into a fault, so that a bad key ends the listing in
// ListFrom's catch instead of being stored half decoded.
std::string Decoded(const std::string& text) {
    std::string decoded;
    if (!UrlDecodeListed(text, decoded)) throw ESOAPFault("The listing holds a key that is not URL-encoded: \"" + text + "\".");
    return decoded;
}

}  // namespace

// Decodes in a single pass, so "%2B" gives "+" and "%2541" gives "%41", not "A". Text and Decoded
// must be different strings, as Decoded is cleared first. On false, Decoded holds what came before
// the bad "%".
bool UrlDecodeListed(const std::string& text, std::string& decoded) {
    decoded.clear();
    decoded.reserve(text.size());
    const auto hex = [](char c) {
        return c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
    };
    for (size_t at = 0; at < text.size(); ++at) {
        if (text[at] == '+') {
            decoded += ' ';
        } else if (text[at] != '%') {
            decoded += text[at];
        } else {
            // Both digits must lie inside the text: "%4" has size 2, and 0 + 2 >= 2 refuses it
            // before text[at + 2] is read.
            if (at + 2 >= text.size() || hex(text[at + 1]) < 0 || hex(text[at + 2]) < 0) return false;
            // For "%2F" this is 2 << 4 | 15 = 47, the "/".
            decoded += char(hex(text[at + 1]) << 4 | hex(text[at + 2]));
            at += 2;
        }
    }
    return true;
}

namespace {

// The objects whose keys start with P, every page of them, or the first page of PageKeys alone.
bool ListFrom(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket, const std::string& p,
              int pageKeys, bool firstPageOnly, TAmazonObjectMap& objects) {
    const TS3ListingLimits& limits = account.Settings.ListingLimits;
    const std::string listing = "The listing of bucket \"" + bucket + "\"";
    // Cleared first, so that a reason left by an earlier call is not read as this one's.
    connection.SetLastError("");
    int64_t answerBytes = 0, entries = 0, pages = 0;
    std::string token;
    try {
        for (;;) {
            // Counted before the request: with a limit of 3, the fourth page is refused without
            // being asked for.
            if (++pages > limits.Pages)
                throw ESOAPFault(listing + " takes more pages than the limit of " + std::to_string(limits.Pages) + ".");
            // Every page is signed afresh: a long listing outlives one date's validity. The bucket
            // is addressed path-style as its name stands (a bucket's name needs no escape), and
            // signed as "/bucket/", as S3 takes it.
            const std::string date = S3HttpDateUTC(NowUTC());
            // The content type and date signed here must be the very ones sent as headers below,
            // or S3 refuses the signature. The query is not part of the signed text, so prefix and
            // token do not change it.
            const std::string signature =
                Base64Encode(HmacSha1("GET\n\n" + std::string(S3ContentType) + "\n" + date + "\n/" + bucket + "/", account.SecretKey));
            std::string url = account.Settings.RestEndpoint;
            while (!url.empty() && url.back() == '/') url.pop_back();
            // No delimiter: a name put with a "/" in it is listed too, as every other name under the prefix.
            url += "/" + bucket + "?list-type=2&encoding-type=url&max-keys=" + std::to_string(pageKeys) +
                   "&prefix=" + S3UrlEncode(p);
            // The first request carries no token. Later ones escape it, since a "+" or "&"
            // standing bare in a query would be read as something else.
            if (!token.empty()) url += "&continuation-token=" + S3UrlEncode(token);
            auto http = CreateRestHttp(connection, account.Settings);
            http->AddHeader(std::string("Content-Type: ") + S3ContentType);
            http->AddHeader("Date: " + date);
            http->AddHeader("Authorization: AWS " + account.AccessKeyId + ":" + signature);
            http->SetMaxAnswerBytes(MaxPageAnswerBytes);
            TAnswerBlocks answer;
            if (!http->Execute("GET", url, nullptr, &answer)) {
                connection.SetLastError(http->ErrorMessage());
                return false;
            }
            // Any 2xx code passes; for the others the reason is taken from S3's answer, not from
            // the transport.
            if (http->ResponseCode() / 100 != 2) {
                connection.SetLastError(S3ErrorText(*http));
                return false;
            }
            answerBytes += answer.Size();
            if (answerBytes > limits.AnswerBytes)
                throw ESOAPFault(listing + " brings more than the limit of " + std::to_string(limits.AnswerBytes) +
                                 " bytes in its answers.");
            // A page is kept whole or not at all.
            std::vector<std::unique_ptr<TAmazonStoredObject>> kept;
            // The callback runs during the parse, before the root's name and EncodingType are
            // checked, so it fills only kept. A fault drops this page, but objects of earlier
            // pages stay in the caller's map even when the result is false.
            const auto root = ParseSoapXml(answer.TakeText(), PageShape(), [&](TSoapNode& entry, const TSoapNode&) {
                // Counts common prefixes as well as objects, over all pages.
                if (++entries > limits.Entries)
                    throw ESOAPFault(listing + " holds more entries than the limit of " + std::to_string(limits.Entries) + ".");
                if (entry.Name != "Contents") return;
                auto object = std::make_unique<TAmazonStoredObject>();
                TSoapNode* key = entry.Child("Key");
                if (!key) throw ESOAPFault("An S3 listing entry has no Key.");
                object->Key = Decoded(key->Text);
                TDateTime modified = 0;
                if (!ParseSoapDateTime(entry.ChildText("LastModified"), modified))
                    throw ESOAPFault("The S3 listing entry \"" + object->Key + "\" has no valid LastModified.");
                object->LastModified = UniversalTimeToLocal(modified);
                char* end = nullptr;
                const std::string size = entry.ChildText("Size");
                object->Size = std::strtoll(size.c_str(), &end, 10);
                // A size such as "12x" leaves end at the "x" and is refused; an empty one would
                // otherwise pass as 0.
                if (size.empty() || *end || object->Size < 0)
                    throw ESOAPFault("The S3 listing entry \"" + object->Key + "\" has no valid Size.");
                object->ETag = entry.ChildText("ETag");
                object->BucketName = bucket;
                object->Kind = IsFolderKey(object->Key) ? okFolder : okFile;
                object->Name = object->Kind == okFolder ? FolderNameFromKey(object->Key) : KeyNamePart(object->Key);
                kept.push_back(std::move(object));
            });
            if (root->Name != "ListBucketResult") throw ESOAPFault("The S3 answer holds no ListBucketResult.");
            // Keys as they stand in the answer would be taken for what they encode.
            if (root->ChildText("EncodingType") != "url")
                throw ESOAPFault("The S3 listing did not give its keys URL-encoded, as it was asked to.");
            // try_emplace leaves an entry that is already there, so a key met twice keeps its
            // first object.
            for (auto& object : kept) objects.try_emplace(object->Key, std::move(object));
            const std::string truncated = root->ChildText("IsTruncated");
            if (truncated != "true" || firstPageOnly) return true;
            std::string next = root->ChildText("NextContinuationToken");
            // The same token again would ask for the same page over and over.
            if (next.empty() || next == token)
                throw ESOAPFault(listing + " was cut short without a token to continue from.");
            token = std::move(next);
        }
    } catch (const ESOAPFault& e) {
        connection.SetLastError(e.Message());
        return false;
    }
}

}  // namespace

bool ListObjectsUrlEncoded(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                           const std::string& prefix, TAmazonObjectMap& objects) {
    // "docs" is listed as "docs/", which keeps "docs2/x" out; an empty prefix stays empty and
    // lists the whole bucket.
    return ListFrom(connection, account, bucket, prefix.empty() || prefix.back() == '/' ? prefix : prefix + "/", PageSize, false,
                    objects);
}

bool ObjectListed(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                  const std::string& key, bool& listed) {
    // No key under the prefix Key sorts before Key itself: the first of one key is Key, if it stands.
    TAmazonObjectMap first;
    // The key goes in as it stands, with no "/" added. If only "a.txt.bak" is stored, asking for
    // "a.txt" brings that one key, and the exact lookup below gives false. Listed is left
    // untouched when the request fails.
    if (!ListFrom(connection, account, bucket, key, 1, true, first)) return false;
    listed = first.count(key) > 0;
    return true;
}

}  // namespace velmora::tools
