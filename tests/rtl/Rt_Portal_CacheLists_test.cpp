#include "tests/support/BuildPaths.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "rtl/SystemXML.h"
#include "rtl/XmlParsers.h"

#include "src/documents/DownloadList.h"
#include "src/documents/FileCacheRecords.h"
#include "tests/support/RepeatedText.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

namespace velmora {
namespace {

using test::Names;
using test::Repeated;
using test::TTempFolder;

std::string Fixture(const std::string& name) {
    return TTempFolder::Read(velmora::test::SourceDir() + "/tests/fixtures/xml/" + name);
}

TSerializablePtr<TSerializableList> ListFor(const std::string& fixture) {
    if (fixture.starts_with("Cache_TDownloadList")) return TSerializablePtr<TSerializableList>(CreateSerializable<TDownloadList>());
    return TSerializablePtr<TSerializableList>(CreateSerializable<TWorkspaceFileCacheRecords>());
}

class CacheListGoldenFiles : public ::testing::TestWithParam<const char*> {};

// Hand-written files read and written back through the library come out byte for byte.
TEST_P(CacheListGoldenFiles, RoundTripByteForByte) {
    TTempFolder folder;
    const std::string golden = Fixture(GetParam());
    ASSERT_FALSE(golden.empty());
    const std::string in = folder.File("in.xml");
    TTempFolder::Write(in, golden);
    auto list = ListFor(GetParam());
    std::string error;
    TSerializerDiagnostics diagnostics;
    ASSERT_TRUE(LoadCacheList(in, *list, &error, &diagnostics)) << error;
    EXPECT_TRUE(diagnostics.empty());
    const std::string out = folder.File("sub/out.xml");
    ASSERT_TRUE(SaveCacheList(out, *list, &error)) << error;
    EXPECT_EQ(golden, TTempFolder::Read(out));
}

INSTANTIATE_TEST_SUITE_P(Fixtures, CacheListGoldenFiles,
                         ::testing::Values("Cache_TWorkspaceFileCacheRecords-empty.xml",
                                           "Cache_TWorkspaceFileCacheRecords-three.xml", "Cache_TDownloadList.xml",
                                           "Cache_TDownloadList-empty.xml"));

// A list far longer than the pieces a save writes out at a time comes out byte for byte as the
// golden file's records repeated, in the file and as text alike.
TEST(Rt_Portal_CacheLists, AListOfThousandsOfRecordsIsWrittenByteForByte) {
    TTempFolder folder;
    const std::string golden = Fixture("Cache_TWorkspaceFileCacheRecords-three.xml");
    TTempFolder::Write(folder.File("three.xml"), golden);
    auto three = MakeSerializable<TWorkspaceFileCacheRecords>();
    ASSERT_TRUE(LoadCacheList(folder.File("three.xml"), *three));
    ASSERT_EQ(3, three->Count());
    constexpr int Repeats = 3000;
    auto list = MakeSerializable<TWorkspaceFileCacheRecords>();
    for (int r = 0; r < Repeats; ++r)
        for (int i = 0; i < three->Count(); ++i) {
            list->AddNew();
            TFileCacheRecord* record = list->GetRecord(list->Count() - 1);
            const TFileCacheRecord* source = three->GetRecord(i);
            record->DocumentRevisionGUID = source->DocumentRevisionGUID;
            record->LastModifiedLocal = source->LastModifiedLocal;
            record->LastDownloadLocal = source->LastDownloadLocal;
            record->FilePath = source->FilePath;
        }
    const size_t itemsStart = golden.find("            <item>");
    const size_t itemsEnd = golden.find("        </Records>");
    ASSERT_NE(std::string::npos, itemsStart);
    ASSERT_NE(std::string::npos, itemsEnd);
    const std::string expected = golden.substr(0, itemsStart) +
                                 Repeated(golden.substr(itemsStart, itemsEnd - itemsStart), Repeats) +
                                 golden.substr(itemsEnd);
    ASSERT_GT(expected.size(), 1000000u);
    std::string error;
    ASSERT_TRUE(SaveCacheList(folder.File("many.xml"), *list, &error)) << error;
    EXPECT_TRUE(TTempFolder::Read(folder.File("many.xml")) == expected) << "the file differs from the golden records repeated";
    EXPECT_TRUE(CacheListText(*list) == expected) << "the text differs from the golden records repeated";
}

TEST(Rt_Portal_CacheLists, TheThreeRecordIndexReadsItsValues) {
    TTempFolder folder;
    TTempFolder::Write(folder.File("index.xml"), Fixture("Cache_TWorkspaceFileCacheRecords-three.xml"));
    auto list = MakeSerializable<TWorkspaceFileCacheRecords>();
    ASSERT_TRUE(LoadCacheList(folder.File("index.xml"), *list));
    ASSERT_EQ(3, list->Count());
    const TFileCacheRecord* first = list->GetRecord(0);
    EXPECT_EQ("{0B9F4C2E-6D1A-4E0B-9C53-2F1E7A8D4B10}", first->DocumentRevisionGUID);
    EXPECT_EQ(EncodeDateTime(2009, 6, 1, 14, 5, 9, 30), first->LastModifiedLocal);
    EXPECT_EQ("/srv/KorvexFileCache/Cache/Main/Sch & PCB/Board <A> \"top\" [2].SchDoc", first->FilePath);
    EXPECT_EQ(0, list->GetRecord(1)->LastDownloadLocal);
    EXPECT_EQ("", list->GetRecord(1)->FilePath);
    EXPECT_EQ(0, list->GetRecord(2)->LastModifiedLocal);
    EXPECT_EQ("/srv/Caf\xC3\xA9/Price \xE2\x82\xAC 5 \xCE\xA9 'draft'.txt", list->GetRecord(2)->FilePath);
}

TEST(Rt_Portal_CacheLists, SaveCreatesTheFoldersAndLoadGivesTheSameItems) {
    TTempFolder folder;
    auto list = MakeSerializable<TDownloadList>();
    for (int i = 0; i < 3; ++i) {
        list->AddNew();
        list->GetRecord(i)->DocumentRevisionGUID = "{" + std::to_string(i) + "}";
        list->GetRecord(i)->DownloadPath = "/d/\xE2\x80\x9Cx\xE2\x80\x9D " + std::to_string(i);
        list->GetRecord(i)->DownloadTime = EncodeDateTime(2020, 1, 2, 3, 4, 5, 6 + i);
    }
    const std::string name = folder.File("a/b/c/Downloads.xml");
    std::string error;
    ASSERT_TRUE(SaveCacheList(name, *list, &error)) << error;
    auto back = MakeSerializable<TDownloadList>();
    ASSERT_TRUE(LoadCacheList(name, *back, &error)) << error;
    ASSERT_EQ(3, back->Count());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(list->GetRecord(i)->DocumentRevisionGUID, back->GetRecord(i)->DocumentRevisionGUID);
        EXPECT_EQ(list->GetRecord(i)->DownloadPath, back->GetRecord(i)->DownloadPath);
        EXPECT_EQ(list->GetRecord(i)->DownloadTime, back->GetRecord(i)->DownloadTime);
    }
    // Only the file itself is left in the folder, no temporary file.
    size_t entries = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator(folder.Path() / "a/b/c")) ++entries;
    EXPECT_EQ(1u, entries);
}

TEST(Rt_Portal_CacheLists, AnotherListClassLeavesTheListAsItWas) {
    TTempFolder folder;
    TTempFolder::Write(folder.File("d.xml"), Fixture("Cache_TDownloadList.xml"));
    auto list = MakeSerializable<TWorkspaceFileCacheRecords>();
    ASSERT_TRUE(LoadCacheList(folder.File("d.xml"), *list));
    EXPECT_EQ(0, list->Count());
}

TEST(Rt_Portal_CacheLists, AnUnreadableFileIsMovedAsideAndTheListStartsEmpty) {
    TTempFolder folder;
    const std::string name = folder.File("index.xml");
    const std::string broken = Fixture("Cache_TWorkspaceFileCacheRecords-three.xml").substr(0, 700);
    TTempFolder::Write(name, broken);
    auto list = MakeSerializable<TWorkspaceFileCacheRecords>();
    list->AddNew();
    std::string error;
    EXPECT_FALSE(LoadCacheList(name, *list, &error));
    EXPECT_EQ(0, list->Count());
    EXPECT_NE(std::string::npos, error.find("XML Parse error ( ")) << error;
    EXPECT_NE(std::string::npos, error.find("moved to \"" + name + ".bad\"")) << error;
    EXPECT_EQ(broken, TTempFolder::Read(name + ".bad"));
    EXPECT_EQ("index.xml.bad", folder.Listing());
    // The next save starts afresh beside the kept file.
    ASSERT_TRUE(SaveCacheList(name, *list, &error)) << error;
    EXPECT_EQ("index.xml index.xml.bad", folder.Listing());
}

// What is no file, or is larger than the reader takes, is refused before a byte is read: a FIFO
// without a writer would block the open for ever, a sparse file of 100 GiB would be allocated
// whole. What is no file stays where it is (and a save does not replace it); a large file is
// moved aside as any unreadable one.
TEST(Rt_Portal_CacheLists, WhatIsNoFileOrTooLargeIsRefusedUnread) {
    TTempFolder folder;
    const std::string fifo = folder.File("fifo.xml");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    std::filesystem::create_symlink(fifo, folder.File("fifo-link.xml"));
    std::filesystem::create_directory(folder.File("folder.xml"));
    // Sparse: their length is set, nothing is written.
    const auto sparse = [&](const std::string& name, uintmax_t size) {
        TTempFolder::Write(folder.File(name), "");
        std::filesystem::resize_file(folder.File(name), size);
        return folder.File(name);
    };
    const std::string justOver = sparse("just-over.xml", MaxXMLTextSize + 1);
    const std::string huge = sparse("huge.xml", uintmax_t(100) << 30);
    const std::string kept = "\r\nIt was left as it is, and the list is not saved over it.";
    const struct {
        std::string Path;
        std::string Error;
        bool MovedAside;
    } cases[] = {
        {fifo, "it is a FIFO, not a file." + kept, false},
        {folder.File("fifo-link.xml"), "it is a FIFO, not a file." + kept, false},
        {folder.File("folder.xml"), "it is a folder, not a file." + kept, false},
        {justOver, "it is larger than 512 MiB.", true},
        {huge, "it is larger than 512 MiB.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        auto list = MakeSerializable<TDownloadList>();
        list->AddNew();
        std::string error;
        EXPECT_FALSE(LoadCacheList(c.Path, *list, &error));
        EXPECT_EQ(0, list->Count());
        std::string expected = "The file \"" + c.Path + "\" is no readable cache list: " + c.Error;
        if (c.MovedAside) expected += "\r\nIt was moved to \"" + c.Path + ".bad\".";
        EXPECT_EQ(expected, error);
        EXPECT_EQ(c.MovedAside, !std::filesystem::exists(std::filesystem::symlink_status(c.Path)));
        if (c.MovedAside) {
            EXPECT_TRUE(std::filesystem::is_regular_file(c.Path + ".bad"));
        }
    }
    // The FIFO is still one, in its place; a save does not put a file there.
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
    auto list = MakeSerializable<TDownloadList>();
    list->AddNew();
    std::string error;
    EXPECT_FALSE(SaveCacheList(fifo, *list, &error));
    EXPECT_TRUE(std::filesystem::is_fifo(std::filesystem::symlink_status(fifo)));
    EXPECT_EQ("fifo-link.xml fifo.xml folder.xml huge.xml.bad just-over.xml.bad", folder.Listing());
}

TEST(Rt_Portal_CacheLists, AMissingFileIsReportedAndChangesNothing) {
    TTempFolder folder;
    auto list = MakeSerializable<TDownloadList>();
    list->AddNew();
    std::string error;
    EXPECT_FALSE(LoadCacheList(folder.File("none.xml"), *list, &error));
    EXPECT_EQ(0u, error.find("Cannot open file")) << error;
    EXPECT_EQ(1, list->Count());
    EXPECT_EQ("", folder.Listing());
}

TEST(Rt_Portal_CacheLists, AFolderThatCannotBeMadeFailsTheSave) {
    TTempFolder folder;
    TTempFolder::Write(folder.File("plain"), "a file, not a folder");
    auto list = MakeSerializable<TDownloadList>();
    std::string error;
    EXPECT_FALSE(SaveCacheList(folder.File("plain/sub/Downloads.xml"), *list, &error));
    EXPECT_NE(std::string::npos, error.find("Cannot create folder")) << error;
}

TEST(Rt_Portal_CacheLists, ValuesReadAsZeroAreReported) {
    TTempFolder folder;
    std::string text = Fixture("Cache_TDownloadList.xml");
    text.replace(text.find("2010-03-04T05:06:07.008Z"), 24, "yesterday");
    TTempFolder::Write(folder.File("d.xml"), text);
    auto list = MakeSerializable<TDownloadList>();
    TSerializerDiagnostics diagnostics;
    ASSERT_TRUE(LoadCacheList(folder.File("d.xml"), *list, nullptr, &diagnostics));
    EXPECT_EQ(0, list->GetRecord(0)->DownloadTime);
    ASSERT_EQ(1u, diagnostics.size());
    EXPECT_EQ(9, diagnostics[0].Line);
    EXPECT_EQ("Value \"yesterday\" of \"DownloadTime\" is not a date and time; read as 0", diagnostics[0].Text);
}

TEST(Rt_Portal_CacheLists, CommentsInsideTheListAreNoRecords) {
    std::string text = Fixture("Cache_TDownloadList.xml");
    text.insert(text.find("            <item>"), "            <!-- a note left by hand -->\r\n            stray text\r\n");
    auto list = MakeSerializable<TDownloadList>();
    ReadCacheListText(text, *list);
    EXPECT_EQ(2, list->Count());
}

// Records are read one by one as the text is parsed: each reads its own item only, whatever
// the item before it held (a nested element, a typed field, a comment, more fields).
TEST(Rt_Portal_CacheLists, EachRecordReadsItsOwnItemOnly) {
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<Cache_TDownloadList>\r\n<TDownloadList><Records>\r\n"
        "<item><DocumentRevisionGUID>{A}</DocumentRevisionGUID><Extra><DownloadPath>nested</DownloadPath></Extra>"
        "<!-- kept by hand --><DownloadPath xsi:type=\"xsd:string\">/a</DownloadPath>"
        "<DownloadTime>2010-03-04T05:06:07.008Z</DownloadTime></item>\r\n"
        "<item><DownloadPath><![CDATA[only a section]]></DownloadPath></item>\r\n"
        "<item><DownloadTime>2011-01-02T00:00:00.000Z</DownloadTime><DocumentRevisionGUID>{C}</DocumentRevisionGUID></item>\r\n"
        "</Records></TDownloadList></Cache_TDownloadList>\r\n";
    auto list = MakeSerializable<TDownloadList>();
    ReadCacheListText(text, *list);
    ASSERT_EQ(3, list->Count());
    EXPECT_EQ("{A}", list->GetRecord(0)->DocumentRevisionGUID);
    EXPECT_EQ("/a", list->GetRecord(0)->DownloadPath);
    EXPECT_EQ(EncodeDateTime(2010, 3, 4, 5, 6, 7, 8), list->GetRecord(0)->DownloadTime);
    EXPECT_EQ("", list->GetRecord(1)->DocumentRevisionGUID);
    EXPECT_EQ("", list->GetRecord(1)->DownloadPath) << "a section is no text of its element";
    EXPECT_EQ(0, list->GetRecord(1)->DownloadTime);
    EXPECT_EQ("{C}", list->GetRecord(2)->DocumentRevisionGUID);
    EXPECT_EQ("", list->GetRecord(2)->DownloadPath);
    EXPECT_EQ(EncodeDateTime(2011, 1, 2, 0, 0, 0, 0), list->GetRecord(2)->DownloadTime);
}

// Long tokens between records leave each record reading its own values, the ones after them too,
// wherever the pieces of the text fall: markup as long as its bound (a field's attribute, a comment
// between items, an unknown element's name), and texts longer than many pieces (a value, a
// section), which are read as they come.
TEST(Rt_Portal_CacheLists, LongTokensBetweenRecordsLeaveEveryRecordRead) {
    const std::string filler(400 * 1024, 'x');
    auto fill = [](std::string_view open, std::string_view close) {
        return std::string(open) + std::string(MaxXMLTagLength - open.size() - close.size(), 'x') + std::string(close);
    };
    for (size_t before : {size_t(0), size_t(1000), size_t(40000), size_t(65000), size_t(100000)}) {
        SCOPED_TRACE(testing::Message() << before << " bytes before");
        const std::string text =
            "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<Cache_TDownloadList>\r\n<TDownloadList><Records>\r\n"
            "<item><Pad>" + std::string(before, 'p') + "</Pad>" + fill("<DocumentRevisionGUID note=\"", "\">") +
            "{A}</DocumentRevisionGUID><DownloadPath>/a" + filler + "</DownloadPath></item>\r\n" +
            fill("<!--", "-->") + "\r\n<item>" + fill("<Extra", "/>") +
            "<DocumentRevisionGUID>{B}</DocumentRevisionGUID><![CDATA[" + filler + "]]>"
            "<DownloadPath>/b \xE9</DownloadPath></item>\r\n"
            "<item><DocumentRevisionGUID>{C}</DocumentRevisionGUID></item>\r\n"
            "</Records></TDownloadList></Cache_TDownloadList>\r\n";
        auto list = MakeSerializable<TDownloadList>();
        ReadCacheListText(text, *list);
        ASSERT_EQ(3, list->Count());
        EXPECT_EQ("{A}", list->GetRecord(0)->DocumentRevisionGUID);
        EXPECT_EQ("/a" + filler, list->GetRecord(0)->DownloadPath);
        EXPECT_EQ("{B}", list->GetRecord(1)->DocumentRevisionGUID);
        EXPECT_EQ("/b \xC3\xA9", list->GetRecord(1)->DownloadPath);
        EXPECT_EQ("{C}", list->GetRecord(2)->DocumentRevisionGUID);
    }
}

// The fixture with each text put in before the first occurrence of its mark, in turn.
std::string FixtureWith(const std::string& fixture,
                        std::initializer_list<std::pair<std::string_view, std::string>> insertions) {
    std::string whole = Fixture(fixture);
    for (const auto& [before, text] : insertions) {
        const size_t at = whole.find(before);
        EXPECT_NE(std::string::npos, at) << before;
        whole.insert(at == std::string::npos ? 0 : at, text);
    }
    return whole;
}

// Many unknown elements beside a list's element, or beside its records field within it, leave
// every record read as without them: the list's element and its field are looked up at each start
// tag among them, which stays linear however many there are (the bench measures the time).
TEST(Rt_Portal_CacheLists, ManyElementsBesideTheListOrItsRecordsLeaveEveryRecordRead) {
    const std::string many = Repeated("<x/>", 100000);
    const struct {
        const char* Fixture;
        const char* Before;
    } cases[] = {
        {"Cache_TDownloadList.xml", "    <TDownloadList>"},
        {"Cache_TDownloadList.xml", "        <Records>"},
        {"Cache_TWorkspaceFileCacheRecords-three.xml", "    <TWorkspaceFileCacheRecords>"},
        {"Cache_TWorkspaceFileCacheRecords-three.xml", "        <Records>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Fixture) + " before " + c.Before);
        auto plain = ListFor(c.Fixture);
        ReadCacheListText(Fixture(c.Fixture), *plain);
        ASSERT_GT(plain->Count(), 0);
        auto crowded = ListFor(c.Fixture);
        ReadCacheListText(FixtureWith(c.Fixture, {{c.Before, many}}), *crowded);
        EXPECT_EQ(plain->Count(), crowded->Count());
        EXPECT_EQ(CacheListText(*plain), CacheListText(*crowded));
    }
}

// The marks in the downloads fixture where records, elements beside the list and elements in
// its first record go. It holds two records of three fields, and two elements outside them.
constexpr std::string_view BesideTheList = "    <TDownloadList>";
constexpr std::string_view BesideTheRecords = "        <Records>";
constexpr std::string_view AmongTheRecords = "        </Records>";
constexpr std::string_view InTheFirstRecord = "            </item>";

// A list at every bound at once reads whole: as many records as it may hold, as many elements
// beside them, and a record of as many elements as one may hold.
TEST(Rt_Portal_CacheLists, AListAtItsBoundsReads) {
    const std::string text = FixtureWith("Cache_TDownloadList.xml",
                                         {{BesideTheList, Repeated("<x/>", MaxCacheListElements - 2)},
                                          {InTheFirstRecord, Repeated("<a/>", MaxCacheListRecordElements - 3)},
                                          {AmongTheRecords, Repeated("<item/>", MaxCacheListRecords - 2)}});
    auto downloads = MakeSerializable<TDownloadList>();
    ReadCacheListText(text, *downloads);
    ASSERT_EQ(MaxCacheListRecords, downloads->Count());
    EXPECT_EQ("{1F2E3D4C-5B6A-4798-8A7B-6C5D4E3F2A1B}", downloads->GetRecord(0)->DocumentRevisionGUID);
    EXPECT_EQ("/home/ann/KorvexDownloads/Files/Main/Board.PcbDoc", downloads->GetRecord(0)->DownloadPath);
}

// A list over one of its bounds is refused as an unreadable one, naming the bound, and moved
// aside; the list is left empty.
TEST(Rt_Portal_CacheLists, AListOverItsBoundsIsRefusedAndMovedAside) {
    const std::string records = std::to_string(MaxCacheListRecords);
    const std::string elements = std::to_string(MaxCacheListElements);
    const std::string inRecord = std::to_string(MaxCacheListRecordElements);
    const struct {
        const char* What;
        std::pair<std::string_view, std::string> Insertion;
        std::string Reason;
    } cases[] = {
        {"records", {AmongTheRecords, Repeated("<item/>", MaxCacheListRecords - 1)},
         "the list holds more than " + records + " records"},
        {"elements beside the list", {BesideTheList, Repeated("<x/>", MaxCacheListElements - 1)},
         "the file holds more than " + elements + " elements, comments and sections outside its records"},
        {"comments beside the records", {BesideTheRecords, Repeated("<!---->", MaxCacheListElements - 1)},
         "the file holds more than " + elements + " elements, comments and sections outside its records"},
        {"elements in a record", {InTheFirstRecord, Repeated("<a/>", MaxCacheListRecordElements - 2)},
         "a record holds more than " + inRecord + " elements, comments and sections"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTempFolder folder;
        const std::string name = folder.File("Downloads.xml");
        TTempFolder::Write(name, FixtureWith("Cache_TDownloadList.xml", {c.Insertion}));
        auto downloads = MakeSerializable<TDownloadList>();
        downloads->AddNew();
        std::string error;
        EXPECT_FALSE(LoadCacheList(name, *downloads, &error));
        EXPECT_EQ(0, downloads->Count());
        const std::string start =
            "The file \"" + name + "\" is no readable cache list: XML Parse error ( " + c.Reason + " ) in line : ";
        EXPECT_EQ(0u, error.find(start)) << error.substr(0, 300);
        const std::string end = "\r\nIt was moved to \"" + name + ".bad\".";
        EXPECT_TRUE(error.ends_with(end)) << error.substr(0, 300);
        EXPECT_EQ("Downloads.xml.bad", folder.Listing());
    }
}

// What a reading holds at its peak: elements, attributes, and the bytes its XML parser held.
struct THeld {
    int64_t Nodes = 0;
    int64_t Attributes = 0;
    size_t Parser = 0;
};

// Loads Name into a downloads list holding one record, counting what the reading holds; a list
// refused is left empty.
bool LoadCounted(const std::string& name, std::string& error, THeld& held) {
    auto downloads = MakeSerializable<TDownloadList>();
    downloads->AddNew();
    TXMLNodeCounter counter;
    TXMLNodeCounter* const before = SetXMLNodeCounter(&counter);
    ResetXMLReaderParserPeak();
    const bool loaded = LoadCacheList(name, *downloads, &error);
    SetXMLNodeCounter(before);
    held = {counter.Peak, counter.AttributesPeak, XMLReaderParserPeak()};
    if (!loaded) {
        EXPECT_EQ(0, downloads->Count());
    }
    return loaded;
}

// The parser builds all of a start tag's attributes before the reader hears of it, and the reader
// copied each: one element of 7,500,000 attributes (60 MB) took the module some 1.3 GB. Markup
// longer than its bound (a tag on the list, a record, a field or beside them, however long for
// what, a comment, a processing instruction) is refused with its line before the parser holds
// much more than the bound and before any attribute is copied; the list is moved aside.
TEST(Rt_Portal_CacheLists, MarkupPastItsBoundIsRefusedBeforeItIsHeld) {
    const std::string attributes = Names(7500000, " ", "=\"\"");
    const std::string long1M(1 << 20, 'n');
    const std::string fixture = Fixture("Cache_TDownloadList.xml");
    auto replaced = [&](std::string_view mark, const std::string& by) {
        std::string text = fixture;
        const size_t at = text.find(mark);
        EXPECT_NE(std::string::npos, at) << mark;
        return text.replace(at, mark.size(), by);
    };
    const struct {
        const char* What;
        std::string Text;
        const char* Kind;
        int Line;
    } cases[] = {
        {"7,500,000 attributes beside the list", FixtureWith("Cache_TDownloadList.xml", {{BesideTheList, "<x" + attributes + "/>\r\n"}}),
         "a tag", 4},
        {"7,500,000 attributes on the list", replaced("<TDownloadList>", "<TDownloadList" + attributes + ">"), "a tag", 4},
        {"7,500,000 attributes on a record", FixtureWith("Cache_TDownloadList.xml", {{AmongTheRecords, "<item" + attributes + "/>\r\n"}}),
         "a tag", 15},
        {"7,500,000 attributes on a field", replaced("<DownloadPath>", "<DownloadPath" + attributes + ">"), "a tag", 8},
        {"a long name in a record", FixtureWith("Cache_TDownloadList.xml", {{InTheFirstRecord, "<a" + long1M + "/>"}}), "a tag", 10},
        {"a long attribute value", replaced("<Records>", "<Records a=\"" + long1M + "\">"), "a tag", 5},
        {"a long end tag", replaced("</Records>", "</Records" + long1M + ">"), "a tag", 15},
        {"a comment", FixtureWith("Cache_TDownloadList.xml", {{BesideTheRecords, "<!--" + long1M + "-->"}}), "a comment", 5},
        {"a processing instruction", FixtureWith("Cache_TDownloadList.xml", {{BesideTheRecords, "<?p " + long1M + "?>"}}),
         "a processing instruction", 5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTempFolder folder;
        const std::string name = folder.File("Downloads.xml");
        TTempFolder::Write(name, c.Text);
        std::string error;
        THeld held;
        EXPECT_FALSE(LoadCounted(name, error, held));
        const std::string start = "The file \"" + name + "\" is no readable cache list: XML Parse error ( " + c.Kind +
                                  " longer than 65536 bytes ) in line : " + std::to_string(c.Line) + ":";
        EXPECT_EQ(0u, error.find(start)) << error.substr(0, 300);
        EXPECT_TRUE(error.ends_with("\r\nIt was moved to \"" + name + ".bad\".")) << error.substr(0, 300);
        EXPECT_EQ("Downloads.xml.bad", folder.Listing());
        // The elements before the tag and the list's one record.
        EXPECT_LE(held.Nodes, 16);
        EXPECT_EQ(0, held.Attributes);
        // At most the bound and the piece that took the token past it (three times as long) in a
        // buffer of the parser's rounding, and its small tables.
        EXPECT_LE(held.Parser, size_t(1) << 20);
    }
}

// The bound is exact wherever the markup falls among the pieces the parser is handed.
TEST(Rt_Portal_CacheLists, MarkupIsBoundedExactlyWhereverThePiecesFall) {
    auto tag = [](size_t length) {
        const std::string open = "<x a=\"";
        return open + std::string(length - open.size() - 3, 'v') + "\"/>";
    };
    auto comment = [](size_t length) { return "<!--" + std::string(length - 7, 'c') + "-->"; };
    for (size_t before : {size_t(0), size_t(1000), size_t(40000), size_t(65000), size_t(100000)}) {
        SCOPED_TRACE(testing::Message() << before << " bytes before");
        const std::string padding = "<p>" + std::string(before, 'p') + "</p>";
        const struct {
            std::string Markup;
            const char* Error;  // empty: read
        } cases[] = {
            {tag(MaxXMLTagLength), ""},
            {comment(MaxXMLTagLength), ""},
            {tag(MaxXMLTagLength + 1), "a tag longer than 65536 bytes"},
            {comment(MaxXMLTagLength + 1), "a comment longer than 65536 bytes"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Markup.substr(0, 8));
            auto downloads = MakeSerializable<TDownloadList>();
            try {
                ReadCacheListText(FixtureWith("Cache_TDownloadList.xml", {{BesideTheRecords, padding + c.Markup}}), *downloads);
                EXPECT_EQ(*c.Error, 0) << "accepted";
                EXPECT_EQ(2, downloads->Count());
            } catch (const EPortalServiceError& e) {
                EXPECT_EQ(0u, e.Message().find(std::string("XML Parse error ( ") + c.Error + " ) in line : 5:"))
                    << e.Message().substr(0, 100);
            }
        }
    }
}

// A character reference is bounded as a tag is, by one rule wherever it falls among the pieces the
// parser is handed: one of 100,000 bytes was read at most places and refused where the pieces fell
// across it. Past the bound it is refused in a field the list reads or in one it drops; at the
// bound it reads; inside a CDATA section "&" is a character, and the text there is not bounded.
TEST(Rt_Portal_CacheLists, ACharacterReferenceIsBoundedAlikeWhereverItFalls) {
    // "&#00...065;" of Length bytes: the letter A.
    auto reference = [](size_t length) { return "&#" + std::string(length - 5, '0') + "65;"; };
    const std::string path = "<DownloadPath>/home/ann/KorvexDownloads/Files/Main/Board.PcbDoc</DownloadPath>";
    const std::string refused = "XML Parse error ( a reference longer than 65536 bytes ) in line : 8:";
    for (size_t before : {size_t(0), size_t(1000), size_t(30000), size_t(40000), size_t(60000), size_t(65000),
                          size_t(65202), size_t(100000), size_t(130000), size_t(200000), size_t(300000), size_t(400000)}) {
        SCOPED_TRACE(testing::Message() << before << " bytes before");
        const struct {
            std::string Field;
            const char* Path;  // null: refused
        } cases[] = {
            {"<DownloadPath>" + reference(100000) + "</DownloadPath>", nullptr},
            {"<Other>" + reference(100000) + "</Other>" + path, nullptr},
            {"<DownloadPath>" + reference(MaxXMLTagLength) + "</DownloadPath>", "A"},
            {"<DownloadPath>x" + reference(MaxXMLTagLength + 1) + "</DownloadPath>", nullptr},
            {"<DownloadPath><![CDATA[" + reference(100000) + "]]></DownloadPath>", ""},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(c.Field.substr(0, 24));
            std::string text = FixtureWith("Cache_TDownloadList.xml", {{BesideTheRecords, "<p>" + std::string(before, 'p') + "</p>"}});
            text.replace(text.find(path), path.size(), c.Field);
            auto downloads = MakeSerializable<TDownloadList>();
            try {
                ReadCacheListText(text, *downloads);
                EXPECT_NE(nullptr, c.Path) << "read";
                EXPECT_EQ(2, downloads->Count());
                if (c.Path && *c.Path && downloads->Count() > 0) {
                    EXPECT_EQ(c.Path, downloads->GetRecord(0)->DownloadPath);
                }
            } catch (const EPortalServiceError& e) {
                EXPECT_EQ(nullptr, c.Path) << "refused";
                EXPECT_EQ(0u, e.Message().find(refused)) << e.Message().substr(0, 100);
            }
        }
    }
}

// Attributes are held as elements are: those outside the records until the reading ends, those
// of a record until the next one starts. Past either bound the list is refused, having held no
// more than the bound; at both, it reads.
TEST(Rt_Portal_CacheLists, AttributesAreBoundedAsElementsAre) {
    const std::string outside = std::to_string(MaxCacheListAttributes);
    const std::string inRecord = std::to_string(MaxCacheListRecordAttributes);
    // Elements of four attributes each; the fixture holds none.
    auto elements = [](int attributes) { return Repeated("<x a=\"\" b=\"\" c=\"\" d=\"\"/>", attributes / 4); };
    const struct {
        const char* What;
        std::pair<std::string_view, std::string> Insertion;
        std::string Reason;  // empty: read
        int64_t MaxHeld;
    } cases[] = {
        {"at the bound beside the list", {BesideTheList, elements(MaxCacheListAttributes)}, "", MaxCacheListAttributes},
        {"at the bound in each of many records",
         {AmongTheRecords, Repeated("<item>" + elements(MaxCacheListRecordAttributes) + "</item>", 100)}, "",
         MaxCacheListRecordAttributes},
        {"past the bound beside the records", {BesideTheRecords, elements(MaxCacheListAttributes + 4)},
         "the file holds more than " + outside + " attributes outside its records", MaxCacheListAttributes},
        {"past the bound on a record's fields", {InTheFirstRecord, elements(MaxCacheListRecordAttributes + 4)},
         "a record holds more than " + inRecord + " attributes", MaxCacheListRecordAttributes},
        {"past the bound on a record and its fields",
         {AmongTheRecords, "<item" + Names(4000, " ", "=\"\"") + ">" + elements(MaxCacheListRecordAttributes - 4000 + 4) +
                               "</item>"},
         "a record holds more than " + inRecord + " attributes", MaxCacheListRecordAttributes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        TTempFolder folder;
        const std::string name = folder.File("Downloads.xml");
        TTempFolder::Write(name, FixtureWith("Cache_TDownloadList.xml", {c.Insertion}));
        std::string error;
        THeld held;
        const bool loaded = LoadCounted(name, error, held);
        EXPECT_EQ(c.Reason.empty(), loaded) << error.substr(0, 300);
        if (!c.Reason.empty()) {
            EXPECT_NE(std::string::npos, error.find("XML Parse error ( " + c.Reason + " ) in line : ")) << error.substr(0, 300);
        }
        EXPECT_LE(held.Attributes, c.MaxHeld);
    }
}

// Expat keeps every different name it has read until the text ends, elements of records that are
// let go among them: a list of a great many different names is refused where its parser would
// hold more than its bound; the same names again and again cost nothing more.
TEST(Rt_Portal_CacheLists, AListOfTooManyDifferentNamesIsRefused) {
    auto records = [](bool different) {
        std::string text;
        for (size_t i = 0; i < 400; ++i) text += "<item>" + Names(5000, "<", "/>", different ? i * 5000 : 0) + "</item>";
        return text;
    };
    for (const bool different : {true, false}) {
        SCOPED_TRACE(different ? "different names" : "the same names");
        auto downloads = MakeSerializable<TDownloadList>();
        ResetXMLReaderParserPeak();
        std::string error = "read";
        try {
            ReadCacheListText(FixtureWith("Cache_TDownloadList.xml", {{AmongTheRecords, records(different)}}), *downloads);
        } catch (const EPortalServiceError& e) {
            error = e.Message();
        }
        if (different) {
            EXPECT_EQ(0u, error.find("XML Parse error ( the names and tags up to this line take more than 16 MiB to read ) "
                                     "in line : 15:"))
                << error.substr(0, 200);
        } else {
            EXPECT_EQ("read", error);
        }
        EXPECT_LE(XMLReaderParserPeak(), MaxXMLParserMemory);
    }
}

// A fault found once the list began to read leaves it empty; one found before leaves it as it was.
TEST(Rt_Portal_CacheLists, AFaultInTheTextLeavesTheListEmptyOnceItsReadingBegan) {
    const std::string whole = Fixture("Cache_TDownloadList.xml");
    const struct {
        const char* CutBefore;
        int Count;
    } cases[] = {
        {"        </Records>", 0},
        {"            <item>", 0},
        {"    <TDownloadList>", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.CutBefore);
        const size_t cut = whole.find(c.CutBefore);
        ASSERT_NE(std::string::npos, cut);
        auto list = MakeSerializable<TDownloadList>();
        list->AddNew();
        EXPECT_THROW(ReadCacheListText(whole.substr(0, cut), *list), EPortalServiceError);
        EXPECT_EQ(c.Count, list->Count());
    }
}

}  // namespace
}  // namespace velmora
