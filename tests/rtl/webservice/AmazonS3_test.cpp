#include "rtl/webservice/AmazonS3.h"

#include "tests/support/RepeatedText.h"

#include <gtest/gtest.h>

#include <functional>

namespace velmora {
namespace {

using test::Names;
using test::Repeated;

const TSoapCredentials Credentials{"AKID", "2007-06-05T09:03:04.250Z", "c2lnbmF0dXJl"};

std::string Fault(const std::string& code, const std::string& text) {
    return "<?xml version=\"1.0\"?><soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soapenv:Body><soapenv:Fault><faultcode xmlns:aws=\"http://s3.amazonaws.com/doc/2006-03-01/\">aws:" +
           code + "</faultcode><faultstring>" + text + "</faultstring></soapenv:Fault></soapenv:Body></soapenv:Envelope>";
}

std::string Wrap(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<s:Body>" + body + "</s:Body></s:Envelope>";
}

TEST(SoapDateTime, WritesAndReadsTheTimestampText) {
    EXPECT_EQ(SoapDateTimeText(EncodeDateTime(2007, 6, 5, 9, 3, 4, 250)), "2007-06-05T09:03:04.250Z");
    EXPECT_EQ(SoapDateTimeText(EncodeDateTime(2007, 1, 1, 0, 0, 0, 0)), "2007-01-01T00:00:00.000Z");
    const struct {
        const char* Text;
        TDateTime Expected;
    } cases[] = {
        {"2007-06-05T09:03:04.250Z", EncodeDateTime(2007, 6, 5, 9, 3, 4, 250)},
        {"2007-06-05T09:03:04Z", EncodeDateTime(2007, 6, 5, 9, 3, 4, 0)},
        {"2007-06-05T09:03:04.2Z", EncodeDateTime(2007, 6, 5, 9, 3, 4, 200)},
        {"2007-06-05T11:03:04.000+02:00", EncodeDateTime(2007, 6, 5, 9, 3, 4, 0)},
    };
    for (const auto& c : cases) {
        TDateTime value = 0;
        ASSERT_TRUE(ParseSoapDateTime(c.Text, value)) << c.Text;
        EXPECT_NEAR(value, c.Expected, 1e-9) << c.Text;
    }
    for (const char* bad : {"", "2007-06-05", "2007-13-05T09:03:04Z", "2007-06-05T09:03:04.Z", "2007-06-05T09:03:04Zjunk"}) {
        TDateTime value = 0;
        EXPECT_FALSE(ParseSoapDateTime(bad, value)) << bad;
    }
}

TEST(AmazonS3Soap, WritesTheListBucketRequest) {
    EXPECT_EQ(ListBucketRequest("bucket", "ws/a&b<", "", 5000, "/", Credentials),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
              "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
              "<soap:Body><ListBucket xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\">"
              "<Bucket>bucket</Bucket><Prefix>ws/a&amp;b&lt;</Prefix><Marker></Marker><MaxKeys>5000</MaxKeys>"
              "<Delimiter>/</Delimiter><AWSAccessKeyId>AKID</AWSAccessKeyId>"
              "<Timestamp>2007-06-05T09:03:04.250Z</Timestamp><Signature>c2lnbmF0dXJl</Signature>"
              "</ListBucket></soap:Body></soap:Envelope>");
}

// The one rule of what a request can carry, XML's characters: tab, LF and CR go out as
// references; every other control character, NUL included, the two non-characters U+FFFE and
// U+FFFF, and bytes that are not UTF-8 are refused by the request writers and named by the check.
TEST(SoapTextProblem, NamesTheFirstControlCharacterXmlCannotCarry) {
    const struct {
        std::string Text;
        const char* Problem;
    } cases[] = {
        {"ws/plain key", ""},
        {"ws/tab\tlf\ncr\r", ""},
        {"ws/del\x7F and \xC3\xA9", ""},
        // The edges of XML's ranges: U+D7FF, U+E000, U+FFFD (the replacement character itself),
        // U+10000 and U+10FFFF.
        {"\xED\x9F\xBF \xEE\x80\x80 \xEF\xBF\xBD \xF0\x90\x80\x80 \xF4\x8F\xBF\xBF", ""},
        {std::string("ws/nul\0", 7), "A SOAP request cannot carry the control character 0 that the text holds."},
        {"ws/esc\x1B[2J\x07", "A SOAP request cannot carry the control character 27 that the text holds."},
        {"\x1F", "A SOAP request cannot carry the control character 31 that the text holds."},
        {"ws/\xEF\xBF\xBE", "A SOAP request cannot carry the character U+FFFE that the text holds."},
        {"ws/a\xEF\xBF\xBF\x1B", "A SOAP request cannot carry the character U+FFFF that the text holds."},
        // Latin-1 text, a lone continuation byte, a cut sequence, an overlong "/", an encoded
        // surrogate and a code point past U+10FFFF.
        {"ws/caf\xE9 au lait", "A SOAP request cannot carry the text: its byte 0xE9 at offset 6 is not UTF-8."},
        {"\x80", "A SOAP request cannot carry the text: its byte 0x80 at offset 0 is not UTF-8."},
        {"ws/\xC3", "A SOAP request cannot carry the text: its byte 0xC3 at offset 3 is not UTF-8."},
        {"ws\xC0\xAF", "A SOAP request cannot carry the text: its byte 0xC0 at offset 2 is not UTF-8."},
        {"\xED\xA0\x80", "A SOAP request cannot carry the text: its byte 0xED at offset 0 is not UTF-8."},
        {"k\xF4\x90\x80\x80", "A SOAP request cannot carry the text: its byte 0xF4 at offset 1 is not UTF-8."},
        {"\xFF\x01", "A SOAP request cannot carry the text: its byte 0xFF at offset 0 is not UTF-8."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        EXPECT_EQ(SoapTextProblem(c.Text), c.Problem);
        bool refused = false;
        try {
            DeleteObjectRequest("bucket", c.Text, Credentials);
        } catch (const ESOAPFault& e) {
            refused = true;
            EXPECT_EQ(e.Message(), c.Problem);
        }
        EXPECT_EQ(refused, *c.Problem != 0);
    }
}

TEST(AmazonS3Soap, WritesTheCopyObjectRequestWithItsGrants) {
    const std::string withGrant = CopyObjectRequest("src", "a/1", "dst", "b/1", MetadataDirective::COPY, {},
                                                    {{AmazonS3AllUsersURI, Permission::READ}}, Credentials);
    EXPECT_NE(withGrant.find("<SourceBucket>src</SourceBucket><SourceKey>a/1</SourceKey>"
                             "<DestinationBucket>dst</DestinationBucket><DestinationKey>b/1</DestinationKey>"
                             "<MetadataDirective>COPY</MetadataDirective>"
                             "<AccessControlList><Grant><Grantee xsi:type=\"Group\">"
                             "<URI>http://acs.amazonaws.com/groups/global/AllUsers</URI></Grantee>"
                             "<Permission>READ</Permission></Grant></AccessControlList><AWSAccessKeyId>"),
              std::string::npos)
        << withGrant;
    const std::string privateCopy = CopyObjectRequest("src", "a/1", "dst", "b/1", MetadataDirective::COPY, {}, {}, Credentials);
    EXPECT_EQ(privateCopy.find("AccessControlList"), std::string::npos);
}

TEST(AmazonS3Soap, ReadsAListingPage) {
    const ListBucketResult r = ReadListBucketResponse(Wrap(
        "<ListBucketResponse xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><ListBucketResponse>"
        "<Name>b</Name><Prefix>ws/</Prefix><Marker></Marker><NextMarker>ws/b</NextMarker><MaxKeys>2</MaxKeys>"
        "<Delimiter>/</Delimiter><IsTruncated>true</IsTruncated>"
        "<Contents><Key>ws/a &amp; b</Key><LastModified>2007-06-05T09:03:04.000Z</LastModified><ETag>\"e1\"</ETag>"
        "<Size>5368709120</Size><Owner><ID>42</ID></Owner><StorageClass>STANDARD</StorageClass></Contents>"
        "<Contents><Key>ws/b</Key><LastModified>2007-06-05T09:03:05.000Z</LastModified><ETag>\"e2\"</ETag>"
        "<Size>0</Size></Contents><CommonPrefixes><Prefix>ws/sub/</Prefix></CommonPrefixes>"
        "</ListBucketResponse></ListBucketResponse>"));
    EXPECT_TRUE(r.IsTruncated);
    ASSERT_TRUE(r.NextMarker.has_value());
    EXPECT_EQ(*r.NextMarker, "ws/b");
    ASSERT_EQ(r.Contents.size(), 2u);
    EXPECT_EQ(r.Contents[0].Key, "ws/a & b");
    EXPECT_EQ(r.Contents[0].Size, int64_t(5368709120));
    EXPECT_EQ(r.Contents[0].ETag, "\"e1\"");
    EXPECT_EQ(r.Contents[0].OwnerID.value_or(""), "42");
    EXPECT_FALSE(r.Contents[1].OwnerID.has_value());
    EXPECT_NEAR(r.Contents[1].LastModified, EncodeDateTime(2007, 6, 5, 9, 3, 5, 0), 1e-9);
    ASSERT_EQ(r.CommonPrefixes.size(), 1u);
    EXPECT_EQ(r.CommonPrefixes[0].Prefix, "ws/sub/");

    const ListBucketResult last = ReadListBucketResponse(Wrap(
        "<ListBucketResponse><ListBucketResponse><Name>b</Name><IsTruncated>false</IsTruncated></ListBucketResponse>"
        "</ListBucketResponse>"));
    EXPECT_FALSE(last.IsTruncated);
    EXPECT_FALSE(last.NextMarker.has_value());
}

// Each reader keeps a node for the elements it reads and no other, once each: an answer of a
// great many elements, known or not, costs it a handful of nodes.
TEST(AmazonS3Soap, KeepsANodeOnlyForWhatTheReaderUses) {
    const std::string many = Repeated("<a><b/>text</a>", 50000);
    const struct {
        const char* What;
        std::function<std::string()> Read;
        const char* Expected;
    } cases[] = {
        {"listing", [&] {
             const ListBucketResult r = ReadListBucketResponse(Wrap(
                 "<ListBucketResponse>" + many + "<ListBucketResponse>" + many +
                 "<NextMarker>ws/b</NextMarker>" + Repeated("<NextMarker>ws/z</NextMarker>", 50000) +
                 "<IsTruncated>true</IsTruncated><Contents>" + many + "<Key>ws/a</Key>" + Repeated("<Key>x</Key>", 50000) +
                 "<LastModified>2007-06-05T09:03:04Z</LastModified><Size>3</Size><Owner>" + many +
                 "<ID>42</ID></Owner></Contents><CommonPrefixes><Prefix>ws/p/</Prefix>" + many +
                 "</CommonPrefixes></ListBucketResponse></ListBucketResponse>"));
             return r.Contents.at(0).Key + " " + r.Contents[0].OwnerID.value_or("") + " " + r.CommonPrefixes.at(0).Prefix +
                    " " + r.NextMarker.value_or("");
         },
         "ws/a 42 ws/p/ ws/b"},
        {"delete", [&] {
             const Status s = ReadDeleteObjectResponse(Wrap("<DeleteObjectResponse>" + many + "<DeleteObjectResponse><Code>204</Code>" +
                                                            Repeated("<Code>500</Code>", 50000) +
                                                            "</DeleteObjectResponse></DeleteObjectResponse>"));
             return std::to_string(s.Code);
         },
         "204"},
        {"copy", [&] {
             return ReadCopyObjectResponse(Wrap("<CopyObjectResponse>" + many + "<CopyObjectResult>" + many +
                                                "<ETag>\"e\"</ETag></CopyObjectResult></CopyObjectResponse>"))
                 .ETag;
         },
         "\"e\""},
        {"fault", [&] {
             return SoapFaultCode("<Envelope>" + many + "<Body>" + many + "<Fault>" + many +
                                  "<faultcode>aws:Client.NoSuchKey</faultcode></Fault></Body></Envelope>");
         },
         "Client.NoSuchKey"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TSoapNode::ResetPeak();
        EXPECT_EQ(c.Read(), c.Expected);
        EXPECT_LE(TSoapNode::Peak(), 24u);
        EXPECT_EQ(TSoapNode::Live(), 0u);
    }
}

// A page's entries go to their handlers as they are read; a handler that refuses one ends the
// read there, before the rest of the page is read.
TEST(AmazonS3Soap, HandsEachEntryOverAsItIsReadAndStopsWhereAHandlerRefuses) {
    const std::string page = Wrap("<ListBucketResponse><ListBucketResponse><IsTruncated>false</IsTruncated>" +
                                  Repeated("<Contents><Key>k</Key><LastModified>2007-06-05T09:03:04Z</LastModified>"
                                           "<Size>1</Size></Contents><CommonPrefixes><Prefix>p/</Prefix></CommonPrefixes>",
                                           10) +
                                  "<broken");
    int entries = 0, prefixes = 0;
    try {
        ReadListBucketResponse(
            page,
            [&](ListEntry&& e) {
                EXPECT_EQ(e.Key, "k");
                ++entries;
            },
            [&](PrefixEntry&& p) {
                EXPECT_EQ(p.Prefix, "p/");
                if (++prefixes == 3) throw ESOAPFault("three are enough");
            });
        ADD_FAILURE() << "accepted";
    } catch (const ESOAPFault& e) {
        EXPECT_EQ(e.Message(), "three are enough");
    }
    EXPECT_EQ(entries, 3);
    EXPECT_EQ(prefixes, 3);
    EXPECT_EQ(TSoapNode::Live(), 0u);
}

TEST(AmazonS3Soap, ReadsTheDeleteStatus) {
    const Status s = ReadDeleteObjectResponse(Wrap(
        "<DeleteObjectResponse><DeleteObjectResponse><Code>204</Code><Description>No Content</Description>"
        "</DeleteObjectResponse></DeleteObjectResponse>"));
    EXPECT_EQ(s.Code, 204);
    EXPECT_EQ(s.Description, "No Content");
}

// Every kind of bad answer raises ESOAPFault with a reason, never anything else.
TEST(AmazonS3Soap, RefusesFaultsAndBadAnswersWithAReason) {
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "<a>";
    for (int i = 0; i < 100; ++i) deep += "</a>";
    const struct {
        std::string Answer;
        const char* MessageStart;
    } cases[] = {
        {Fault("Client.NoSuchBucket", "The specified bucket does not exist"),
         "Client.NoSuchBucket: The specified bucket does not exist"},
        {"<soap:Envelope><broken", "Malformed XML from the server: "},
        {"<!DOCTYPE lolz [<!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;\">]><Envelope><Body>&lol2;</Body></Envelope>",
         "Malformed XML from the server: document type declarations are not accepted"},
        {Wrap(deep), "Malformed XML from the server: XML nested too deeply"},
        {"<html><body>Bad gateway</body></html>", "The S3 answer is not a SOAP envelope."},
        {Wrap("<Other/>"), "The S3 answer holds no ListBucketResponse."},
        {Wrap("<ListBucketResponse><ListBucketResponse><IsTruncated>maybe</IsTruncated></ListBucketResponse></ListBucketResponse>"),
         "The S3 listing has no valid IsTruncated."},
        // Entries beside a wrapped result are neither listed nor dropped unsaid.
        {Wrap("<ListBucketResponse><Contents><Key>k</Key><LastModified>2007-06-05T09:03:04Z</LastModified><Size>1</Size>"
              "</Contents><ListBucketResponse><IsTruncated>false</IsTruncated></ListBucketResponse></ListBucketResponse>"),
         "The S3 listing holds entries outside its result."},
        {Wrap("<ListBucketResponse><ListBucketResponse><IsTruncated>false</IsTruncated></ListBucketResponse>"
              "<CommonPrefixes><Prefix>p/</Prefix></CommonPrefixes></ListBucketResponse>"),
         "The S3 listing holds entries outside its result."},
        {Wrap("<ListBucketResponse><ListBucketResponse><IsTruncated>false</IsTruncated><Contents><Key>k</Key>"
              "<LastModified>2007-06-05T09:03:04Z</LastModified><Size>-1</Size></Contents></ListBucketResponse>"
              "</ListBucketResponse>"),
         "The S3 listing entry \"k\" has no valid Size."},
    };
    for (const auto& c : cases) {
        try {
            ReadListBucketResponse(c.Answer);
            ADD_FAILURE() << "accepted: " << c.Answer;
        } catch (const ESOAPFault& e) {
            EXPECT_EQ(e.Message().rfind(c.MessageStart, 0), 0u) << e.Message();
        }
    }
    EXPECT_EQ(SoapFaultCode(Fault("Client.NoSuchKey", "gone")), "Client.NoSuchKey");
    EXPECT_EQ(SoapFaultCode("<not xml"), "");
}

// An answer cut after its first bytes stands for the fault its code and string make where they
// stand whole there, read as a whole fault is; without a whole code it is no fault.
TEST(AmazonS3Soap, ReadsTheFaultOfACutAnswerWhereItStandsWhole) {
    const std::string whole = Fault("Client.NoSuchKey", "The key &amp; its object are gone");
    const struct {
        std::string Cut;
        const char* Code;     // empty: no fault
        const char* Message;  // of the fault raised by a reader
    } cases[] = {
        {whole.substr(0, whole.find("</faultstring>")) + "</faultstring><detail>" + std::string(1000, 'd'),
         "Client.NoSuchKey", "Client.NoSuchKey: The key & its object are gone"},
        {whole.substr(0, whole.find("</faultstring>") - 5), "Client.NoSuchKey", "Client.NoSuchKey: "},
        {whole.substr(0, whole.find("</faultcode>") - 3), "", ""},
        {Wrap("<ListBucketResponse><Name>b</Name><Contents><Key>k"), "", ""},
        {"<not xml", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Cut);
        const std::string fault = SoapFaultOfCutAnswer(c.Cut);
        EXPECT_EQ(SoapFaultCode(fault), c.Code);
        if (*c.Code == 0) {
            EXPECT_EQ(fault, "");
            continue;
        }
        try {
            ReadDeleteObjectResponse(fault);
            ADD_FAILURE() << "no fault";
        } catch (const ESOAPFault& e) {
            EXPECT_EQ(e.Message(), c.Message);
        }
    }
}

// A listing page whose result holds Inside, starting on line 2.
std::string PageHolding(const std::string& inside) {
    return Wrap("<ListBucketResponse><ListBucketResponse><IsTruncated>false</IsTruncated>\n" + inside +
                "</ListBucketResponse></ListBucketResponse>");
}

const std::string Entry = "<Key>k</Key><LastModified>2007-06-05T09:03:04Z</LastModified><Size>1</Size></Contents>";

// The parser builds a start tag's attributes before the reader sees any: one tag of 7.5 million
// attributes (60 MB) made it hold some 800 MB. A tag, comment or processing instruction longer
// than the bound is refused with its line before the parser holds much more than the bound, on
// an element the listing reads or not.
TEST(AmazonS3Soap, RefusesALongTagBeforeTheParserHoldsIt) {
    const std::string attributes = Names(7500000, " ", "=\"\"");
    const std::string long1M(1 << 20, 'n');
    const struct {
        const char* What;
        std::string Inside;
        const char* Kind;
    } cases[] = {
        {"a tag the listing does not read", "<x" + attributes + "/>", "a tag"},
        {"an entry's tag", "<Contents" + attributes + ">" + Entry, "a tag"},
        {"an element's name", "<x" + long1M + "/>", "a tag"},
        {"an attribute value", "<Contents a=\"" + long1M + "\">" + Entry, "a tag"},
        {"an end tag", "<Name>b</Name" + std::string(1 << 20, ' ') + ">", "a tag"},
        {"a comment", "<!--" + long1M + "-->", "a comment"},
        {"a processing instruction", "<?p " + long1M + "?>", "a processing instruction"},
        {"a reference", "<Name>&" + long1M + ";</Name>", "a reference"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ResetSoapParserPeak();
        try {
            ReadListBucketResponse(PageHolding(c.Inside));
            ADD_FAILURE() << "accepted";
        } catch (const ESOAPFault& e) {
            EXPECT_EQ(e.Message(), std::string("Malformed XML from the server: ") + c.Kind +
                                       " longer than 65536 bytes at line 2.");
        }
        // At most the bound and the piece that took the token past it (three times as long) in a
        // buffer of the parser's rounding, and its small tables: under 1 MiB.
        EXPECT_LE(SoapParserPeak(), 1u << 20);
        EXPECT_EQ(TSoapNode::Live(), 0u);
    }
}

// The bound is exact wherever the tag falls among the pieces the parser is handed, and element
// texts are not bounded by it: a key of 20 million characters is read as it comes, the parser
// holding little of it.
TEST(AmazonS3Soap, ReadsTagsUpToTheBoundAndTextsOfAnyLength) {
    // A tag of Length bytes on an entry.
    auto tag = [](size_t length) {
        const std::string open = "<Contents a=\"";
        return open + std::string(length - open.size() - 2, 'v') + "\">";
    };
    auto comment = [](size_t length) { return "<!--" + std::string(length - 7, 'c') + "-->"; };
    for (size_t before : {size_t(0), size_t(1000), size_t(40000), size_t(65000), size_t(100000)}) {
        SCOPED_TRACE(testing::Message() << before << " bytes before");
        const std::string padding = "<Name>" + std::string(before, 'p') + "</Name>";
        const struct {
            std::string Inside;
            const char* Error;  // empty: read
        } cases[] = {
            {padding + tag(MaxSoapTagLength) + Entry, ""},
            {padding + comment(MaxSoapTagLength) + "<Contents>" + Entry, ""},
            {padding + tag(MaxSoapTagLength + 1) + Entry, "a tag longer than 65536 bytes at line 2."},
            {padding + comment(MaxSoapTagLength + 1) + "<Contents>" + Entry, "a comment longer than 65536 bytes at line 2."},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Inside.substr(padding.size(), 20));
            try {
                const ListBucketResult r = ReadListBucketResponse(PageHolding(c.Inside));
                EXPECT_EQ(*c.Error, 0) << "accepted";
                ASSERT_EQ(r.Contents.size(), 1u);
                EXPECT_EQ(r.Contents[0].Key, "k");
            } catch (const ESOAPFault& e) {
                EXPECT_EQ(e.Message(), std::string("Malformed XML from the server: ") + c.Error);
            }
        }
    }
    const std::string key(20000000, 'k');
    ResetSoapParserPeak();
    const ListBucketResult r = ReadListBucketResponse(PageHolding(
        "<Contents><Key>" + key + "</Key><LastModified>2007-06-05T09:03:04Z</LastModified><Size>1</Size></Contents>"));
    ASSERT_EQ(r.Contents.size(), 1u);
    EXPECT_EQ(r.Contents[0].Key, key);
    EXPECT_LE(SoapParserPeak(), 1u << 20);
}

// A character reference is bounded as a tag is, by one rule wherever it falls among the pieces the
// parser is handed: one of 100,000 bytes is refused, one of the bound's length read, in an element
// the listing reads or not.
TEST(AmazonS3Soap, BoundsACharacterReferenceAlikeWhereverItFalls) {
    // "&#00...065;" of Length bytes: the letter A.
    auto reference = [](size_t length) { return "&#" + std::string(length - 5, '0') + "65;"; };
    const std::string refused = "Malformed XML from the server: a reference longer than 65536 bytes at line 2.";
    for (size_t before : {size_t(0), size_t(1000), size_t(30000), size_t(40000), size_t(60000), size_t(65000),
                          size_t(100000), size_t(130000), size_t(200000), size_t(300000)}) {
        SCOPED_TRACE(testing::Message() << before << " bytes before");
        const std::string padding = "<Name>" + std::string(before, 'p') + "</Name>";
        const struct {
            std::string Inside;
            const char* Marker;  // empty: refused
        } cases[] = {
            {padding + "<Marker>" + reference(100000) + "</Marker>", ""},
            {padding + "<Other>" + reference(100000) + "</Other>", ""},
            {padding + "<Marker>" + reference(MaxSoapTagLength) + "</Marker>", "A"},
            {padding + "<Marker>x" + reference(MaxSoapTagLength + 1) + "</Marker>", ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Inside.substr(padding.size(), 12));
            try {
                const ListBucketResult r = ReadListBucketResponse(PageHolding(c.Inside));
                EXPECT_NE(*c.Marker, 0) << "read";
                EXPECT_EQ(r.Marker, c.Marker);
                EXPECT_EQ(r.Name.size(), before);
            } catch (const ESOAPFault& e) {
                EXPECT_EQ(*c.Marker, 0) << "refused";
                EXPECT_EQ(e.Message(), refused);
            }
            EXPECT_EQ(TSoapNode::Live(), 0u);
        }
    }
    // Inside a CDATA section "&" is a character, and the text around it is not bounded.
    const std::string text = "&#" + std::string(100000, '0') + "65;";
    const ListBucketResult r = ReadListBucketResponse(PageHolding("<Marker><![CDATA[" + text + "]]></Marker>"));
    EXPECT_EQ(r.Marker, text);
}

// The parser keeps every different name of an element or attribute it has read until the answer
// ends: short tags of 7.5 million different names made it hold some 500 MB. A parse that would
// hold more than its bound is refused; the same names again and again cost nothing more.
TEST(AmazonS3Soap, RefusesAnswersOfMoreNamesThanTheParserMayKeep) {
    const std::string refused = "Malformed XML from the server: the names and tags up to line 2 take more than 16 MiB to read.";
    std::string spread;
    for (size_t i = 0; i < 1000; ++i) spread += "<x" + Names(1000, " ", "=\"\"", i * 1000) + "/>";
    const std::string sameAgain = Repeated("<x" + Names(1000, " ", "=\"\"") + "/>", 1000);
    const struct {
        const char* What;
        std::string Inside;
        const char* Error;  // empty: read
    } cases[] = {
        {"attributes of different names", spread, refused.c_str()},
        {"elements of different names", Names(1000000, "<", "/>"), refused.c_str()},
        {"elements of different names in an entry", "<Contents>" + Names(1000000, "<", "/>") + Entry, refused.c_str()},
        {"the same attributes again and again", sameAgain, ""},
        {"the same elements again and again", Repeated(Names(1000, "<", "/>"), 1000), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        ResetSoapParserPeak();
        try {
            ReadListBucketResponse(PageHolding(c.Inside));
            EXPECT_EQ(*c.Error, 0) << "accepted";
        } catch (const ESOAPFault& e) {
            EXPECT_EQ(e.Message(), c.Error);
        }
        EXPECT_LE(SoapParserPeak(), MaxSoapParserMemory);
        EXPECT_EQ(TSoapNode::Live(), 0u);
    }
}

}  // namespace
}  // namespace velmora
