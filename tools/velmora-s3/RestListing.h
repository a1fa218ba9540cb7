#pragma once
// velmora-s3's listing: the objects right under a prefix through ListObjectsV2, their keys asked
// for URL-encoded and decoded here, as other S3 clients ask for them. A key may hold what XML 1.0
// cannot carry (NUL, ESC, U+FFFE, stored by another client); as it stands in the answer, one such
// key made the whole listing malformed XML.
#include "src/documents/AmazonS3Classes.h"

#include <string>

namespace velmora::tools {

// Fills Objects with the bucket's objects under Prefix (a "/" added when it lacks one), at every
// depth (a key "PREFIX/dir/file" too), in pages, within the account's listing limits. False with
// the reason in the connection's LastError.
bool ListObjectsUrlEncoded(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                           const std::string& prefix, TAmazonObjectMap& objects);

// Whether an object of exactly Key stands (Listed), asked through the same listing. False with the
// reason in the connection's LastError when the listing fails.
bool ObjectListed(TAmazonConnection& connection, const TAmazonAccount& account, const std::string& bucket,
                  const std::string& key, bool& listed);

// A text of an answer under encoding-type=url: "%XX" the byte, "+" a blank. False for a "%" not
// followed by two hexadecimal digits.
bool UrlDecodeListed(const std::string& text, std::string& decoded);

}  // namespace velmora::tools
