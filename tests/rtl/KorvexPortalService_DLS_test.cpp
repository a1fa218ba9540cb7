/*
 * Checks the DLS portal records, the query results that hold them and the containers that group
 * them in lists. Tables of names, interface ids and fields feed shared helpers for the regular
 * parts; the other tests take cases a table does not show. Those write objects to XML text or to
 * an element tree and read them back, or copy one object into another with AssignTo. Getters
 * answer through out parameters, so counters often start from -1 to show that a call really wrote
 * its result.
 */
#include "rtl/KorvexPortalService_DLS.h"

#include "rtl/XmlParsers.h"
#include "tests/support/PortalRecordRows.h"
#include "tests/support/PortalTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::ObjectOf;
using test::TArg;
using test::WideText;
using test::TRecordRow;
using test::TRowBase;

// One row for each record kind: class name, interface id, row base, and its own fields as pairs of
// name and type code. The code is s for text, as in TitleEN, and i for a 32-bit integer, as in
// Index. GUID is not listed, though a category has it. The pairs must agree with OwnFields:
// DLS_Cuepoint lists InstanceName, Data, Mode, ChapterGUID and Time, which makes its 5.
const TRecordRow Records[] = {
    {"DLS_Category", "{09230871-6DDA-4A47-8FA8-35CD347104C7}", TRowBase::Record,
     "CategoryName s Index i Kind s TitleEN s TitleFR s TitleDE s TitleJP s TitleCN s TitleKR s DescriptionEN s "
     "DescriptionFR s DescriptionDE s DescriptionJP s DescriptionCN s DescriptionKR s"},
    {"DLS_CategoryUsage", "{5BB35AA9-0F70-41A3-A50C-F7E0CDA5EA5F}", TRowBase::Record,
     "AutoName s Index i CategoryGUID s PresentationGUID s TitleOverrideEN s TitleOverrideFR s TitleOverrideDE s "
     "TitleOverrideJP s TitleOverrideCN s TitleOverrideKR s"},
    {"DLS_Chapter", "{9B0E18A8-CA84-434B-960B-901900E5871F}", TRowBase::Record,
     "ChapterName s Index i TopicGUID s TitleEN s TitleFR s TitleDE s TitleJP s TitleCN s TitleKR s SlideShowEN s "
     "SlideShowFR s SlideShowDE s SlideShowJP s SlideShowCN s SlideShowKR s VideoEN s VideoFR s VideoDE s VideoJP s "
     "VideoCN s VideoKR s"},
    {"DLS_Cuepoint", "{702766CF-9A91-44C6-865A-C50F517620CD}", TRowBase::Record,
     "InstanceName s Data s Mode s ChapterGUID s Time d"},
    {"DLS_Presentation", "{FF09F436-02A8-4E04-ABF8-481468A6A7FA}", TRowBase::Record,
     "PresentationName s ViewerGUID s TitleEN s TitleFR s TitleDE s TitleJP s TitleCN s TitleKR s DescriptionEN s "
     "DescriptionFR s DescriptionDE s DescriptionJP s DescriptionCN s DescriptionKR s"},
    {"DLS_Presenter", "{2769BDC8-5ACE-4442-B476-8F24D638DAAC}", TRowBase::Record,
     "PresenterName s TitleCN s TitleDE s TitleEN s TitleFR s TitleJP s TitleKR s Thumbnail_Big s Thumbnail_Small s"},
    {"DLS_Subtitle", "{C6D319BB-DEA8-4316-978D-B0102CBDF938}", TRowBase::Record,
     "SubtitleName s Time d ChapterGUID s CaptionEN s CaptionFR s CaptionDE s CaptionJP s CaptionCN s CaptionKR s"},
    {"DLS_Topic", "{3E7C944B-857E-4E93-B21B-934D312898E2}", TRowBase::Record,
     "AutoName s ViewerGUID s PresenterGUID s Thumbnail_Big s Thumbnail_Small s PlayTime s TitleEN s TitleFR s "
     "TitleDE s TitleJP s TitleCN s TitleKR s DescriptionEN s DescriptionFR s DescriptionDE s DescriptionJP s "
     "DescriptionCN s DescriptionKR s"},
    {"DLS_TopicGroup", "{EF121A46-B770-4F67-A4B4-12DEB635E679}", TRowBase::Record,
     "Index i TopicGroupName s CategoryGUID s TitleEN s TitleFR s TitleDE s TitleJP s TitleCN s TitleKR s "
     "DescriptionEN s DescriptionFR s DescriptionDE s DescriptionJP s DescriptionCN s DescriptionKR s"},
    {"DLS_TopicUsage", "{B35DEB66-C53E-4D0E-874D-EAB4FA1794FC}", TRowBase::Record,
     "InstanceName s TitleOverrideCN s TitleOverrideDE s TitleOverrideEN s TitleOverrideFR s TitleOverrideJP s "
     "TitleOverrideKR s TopicGroupGUID s TopicGUID s Index i"},
    {"DLS_VideoPlayback", "{63DE89D1-203B-410C-8159-02D7BEFCD889}", TRowBase::Record,
     "ChapterGUID s ContactGUID s SessionGUID s LanguageGUID s PresentationGUID s StartPosition d StopPosition d "
     "Kind s"},
    {"DLS_Viewer", "{84050DE9-8ABF-4082-86E6-7EFE6AF1CF41}", TRowBase::Record,
     "InstanceName s AltDesktopHeight i AltDesktopWidth i AltHeight i AltWidth i Height i Width i"},
};

// Own field counts of the catalogue.
const std::pair<const char*, int> OwnFields[] = {
    {"DLS_Category", 15}, {"DLS_CategoryUsage", 10}, {"DLS_Chapter", 21}, {"DLS_Cuepoint", 5},
    {"DLS_Presentation", 14}, {"DLS_Presenter", 9}, {"DLS_Subtitle", 9}, {"DLS_Topic", 18},
    {"DLS_TopicGroup", 15}, {"DLS_TopicUsage", 10}, {"DLS_VideoPlayback", 8}, {"DLS_Viewer", 7},
};

TEST(KorvexPortalService_DLS, EveryRecordThroughItsSlotsElementsCloneAndTypedXML) {
    // The 1 says that OwnFields counts each field once; a table of methods would count two for
    // each.
    test::CheckRecordRows(Records, OwnFields, 1);
}

TEST(KorvexPortalService_DLS, QueryResultsHoldRecordsOfTheirKind) {
    // The kind is spelled out because the plurals follow no single rule: Categories holds
    // DLS_Category, while Topics holds DLS_Topic.
    const test::TQueryRow queries[] = {
        {"Result_GetDLS_Categories", "{1BF1A14F-9724-4D91-A607-99E113AC2A8B}", "DLS_Category"},
        {"Result_GetDLS_CategoryUsages", "{D8E7DC85-3468-4852-AAFA-464A29459D31}", "DLS_CategoryUsage"},
        {"Result_GetDLS_Chapters", "{6FB02DFD-CC18-46B0-AB52-C5ADED06B927}", "DLS_Chapter"},
        {"Result_GetDLS_Cuepoints", "{F095CCD6-9E28-4A86-BC84-53610B833943}", "DLS_Cuepoint"},
        {"Result_GetDLS_Presentations", "{FF641635-7B26-4E4A-B661-94425F87E48E}", "DLS_Presentation"},
        {"Result_GetDLS_Presenters", "{5EC094F8-E792-490D-AE19-5822DBDD07CC}", "DLS_Presenter"},
        {"Result_GetDLS_Subtitles", "{34D50C4B-B286-4C7C-8935-A8AE6C6AB26F}", "DLS_Subtitle"},
        {"Result_GetDLS_TopicGroups", "{7EEB8235-706B-44A6-AF6D-7570A16D09C1}", "DLS_TopicGroup"},
        {"Result_GetDLS_Topics", "{BD1367DC-182F-4D5E-BEAD-073B247C2AA9}", "DLS_Topic"},
        {"Result_GetDLS_TopicUsages", "{092C9938-4E31-4EE0-B141-8A74AF647443}", "DLS_TopicUsage"},
        {"Result_GetDLS_VideoPlaybacks", "{C5AC99FD-4CDF-4AA2-97A6-4D199D27DB17}", "DLS_VideoPlayback"},
        {"Result_GetDLS_Viewers", "{EF7B93BD-BA7B-4052-A59C-3F055F0DA894}", "DLS_Viewer"},
    };
    for (const auto& row : queries) test::CheckQueryRow(row);
}

TEST(KorvexPortalService_DLS, TheContainersHoldTheirListsInBlocks) {
    // The container is asked for by name and interface id, without naming its class in the code.
    // An empty pointer ends the test, since the helper is handed the raw pointer next.
    ComPtr<IUnknown> info = test::CreateByName("DLS_ClassInfo", "{E969BACB-5328-469B-9554-67308FE8AAB6}");
    ASSERT_TRUE(info);
    // The string pairs each list with the kind of its records, so "Topics DLS_Topic" is one list.
    // The last argument gives the container's own elements with their XML types.
    test::CheckListBlocks(info.Get(), 11,
                          "Presentations DLS_Presentation CategoryUsages DLS_CategoryUsage Categories DLS_Category "
                          "Topics DLS_Topic Presenters DLS_Presenter Viewers DLS_Viewer TopicUsages DLS_TopicUsage "
                          "TopicGroups DLS_TopicGroup Chapters DLS_Chapter Cuepoints DLS_Cuepoint Subtitles "
                          "DLS_Subtitle VideoPlaybacks DLS_VideoPlayback",
                          {"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\""});
    ComPtr<IUnknown> details = test::CreateByName("DLS_TopicDetails", "{27073313-7332-4B6A-8947-0059294732C7}");
    ASSERT_TRUE(details);
    test::CheckListBlocks(details.Get(), 11, "Topics DLS_Topic",
                          {"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\""});
}

// The texts in Japanese, Chinese and Korean survive the way through XML text, where the file
// encoding lacks them and character references carry them.
TEST(KorvexPortalService_DLS, TextsInEveryLanguageSurviveXMLText) {
    ComPtr<IDLS_Chapter> chapter = NewPortalObject<TDLS_Chapter>();
    chapter->SetTitleJP(TArg(u"配線の基本"));
    chapter->SetTitleCN(TArg(u"布线基础"));
    chapter->SetTitleKR(TArg(u"배선 기초"));
    chapter->SetTitleDE(TArg(u"Grundlagen des Routens – Übersicht"));
    const std::string text = test::TypedXML(chapter.Get());
    // A reference carries the code point in decimal: 配 is U+914D, which is 37197. The blank in the
    // Korean title needs no reference and stays as it is.
    EXPECT_NE(std::string::npos, text.find("<TitleJP>&#37197;&#32218;&#12398;&#22522;&#26412;</TitleJP>"));
    EXPECT_NE(std::string::npos, text.find("<TitleKR>&#48176;&#49440; &#44592;&#52488;</TitleKR>"));
    // Windows-1252 has the dash and the Ü as the single bytes 96 and DC, so they are written
    // directly and not as references.
    EXPECT_NE(std::string::npos, text.find("Grundlagen des Routens \x96 \xDC"));

    // The reader gets nothing but the text, so the text itself must tell the kind; asking for
    // IDLS_Chapter confirms that it did.
    ComPtr<IPortalObject> read = test::ReadTypedXML(text);
    ASSERT_TRUE(read);
    auto copy = read.As<IDLS_Chapter>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(u"配線の基本", WideText(copy.Get(), &IDLS_Chapter::GetTitleJP));
    EXPECT_EQ(u"布线基础", WideText(copy.Get(), &IDLS_Chapter::GetTitleCN));
    EXPECT_EQ(u"배선 기초", WideText(copy.Get(), &IDLS_Chapter::GetTitleKR));
    EXPECT_EQ(u"Grundlagen des Routens – Übersicht", WideText(copy.Get(), &IDLS_Chapter::GetTitleDE));
}

TEST(KorvexPortalService_DLS, APlayTimeIsTextAndANewViewerHasNoSize) {
    ComPtr<IDLS_Topic> topic = NewPortalObject<TDLS_Topic>();
    // 07:05 has to come back with its leading zero, which holds because the field is text.
    topic->SetPlayTime(TArg(u"07:05"));
    ComPtr<IPortalObject> read = test::ReadTypedXML(test::TypedXML(topic.Get()));
    ASSERT_TRUE(read);
    EXPECT_EQ(u"07:05", WideText(read.As<IDLS_Topic>().Get(), &IDLS_Topic::GetPlayTime));

    ComPtr<IDLS_Viewer> viewer = NewPortalObject<TDLS_Viewer>();
    // The list of member pointers compiles because these getters share one signature. Starting
    // each size at -1 makes sure that the 0 was written by the getter and not left from the
    // declaration.
    for (auto getter : {&IDLS_Viewer::GetAltDesktopHeight, &IDLS_Viewer::GetAltDesktopWidth, &IDLS_Viewer::GetAltHeight,
                        &IDLS_Viewer::GetAltWidth, &IDLS_Viewer::GetHeight, &IDLS_Viewer::GetWidth}) {
        int32_t size = -1;
        ASSERT_EQ(S_OK, (viewer.Get()->*getter)(&size));
        EXPECT_EQ(0, size);
    }
}

TEST(KorvexPortalService_DLS, CopyingIntoAnotherKindChangesNothing) {
    ComPtr<IDLS_Category> category = NewPortalObject<TDLS_Category>();
    category->SetGUID(TArg(u"{category}"));
    category->SetTitleEN(TArg(u"Boards"));
    category->SetIndex(4);
    ComPtr<IDLS_TopicGroup> group = NewPortalObject<TDLS_TopicGroup>();
    // Both kinds have TitleEN and Index, yet nothing is matched by name. The call still returns
    // S_OK, so a caller cannot tell from the result whether anything was copied.
    EXPECT_EQ(S_OK, category->AssignTo(group.Get()));
    EXPECT_EQ(u"", WideText(group.Get(), &IDLS_TopicGroup::GetGUID));
    EXPECT_EQ(u"", WideText(group.Get(), &IDLS_TopicGroup::GetTitleEN));
    int32_t index = -1;
    group->GetIndex(&index);
    EXPECT_EQ(0, index);

    // The topic details and the topics query hold the same kind, yet neither copies into the other.
    ComPtr<IDLS_TopicDetails> details = NewPortalObject<TDLS_TopicDetails>();
    details->SetMessage(TArg(u"details"));
    details->AddTopicsItem(NewPortalObject<TDLS_Topic>().Get());
    ComPtr<IResult_GetDLS_Topics> topics = NewPortalObject<TResult_GetDLS_Topics>();
    EXPECT_EQ(S_OK, details->AssignTo(topics.Get()));
    int32_t count = -1;
    topics->GetCount(&count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(u"", WideText(topics.Get(), &IResult_GetDLS_Topics::GetMessage));
    // Different messages on the two sides make an unwanted copy visible: details must keep its own
    // text.
    topics->SetMessage(TArg(u"topics"));
    EXPECT_EQ(S_OK, topics->AssignTo(details.Get()));
    EXPECT_EQ(u"details", WideText(details.Get(), &IDLS_TopicDetails::GetMessage));

    ComPtr<IResult_GetDLS_Chapters> chapters = NewPortalObject<TResult_GetDLS_Chapters>();
    // Two query results also count as different kinds when their records differ.
    EXPECT_EQ(S_OK, topics->AssignTo(chapters.Get()));
    EXPECT_EQ(u"", WideText(chapters.Get(), &IResult_GetDLS_Chapters::GetMessage));
}

TEST(KorvexPortalService_DLS, CopyingTheContainerReplacesEveryListWithClones) {
    ComPtr<IDLS_ClassInfo> source = NewPortalObject<TDLS_ClassInfo>();
    ComPtr<IDLS_Topic> topic = NewPortalObject<TDLS_Topic>();
    topic->SetAutoName(TArg(u"TOPIC-1"));
    source->AddTopicsItem(topic.Get());
    // The temporary pointer lets go of the topic at the end of this statement, so the list has to
    // keep a reference of its own. The same holds for the viewers below.
    source->AddTopicsItem(NewPortalObject<TDLS_Topic>().Get());
    ComPtr<IDLS_ClassInfo> dest = NewPortalObject<TDLS_ClassInfo>();
    // The source has no viewers, so these three must be gone after the copy: lists are replaced,
    // not merged.
    for (int i = 0; i < 3; ++i) dest->AddViewersItem(NewPortalObject<TDLS_Viewer>().Get());

    ASSERT_EQ(S_OK, source->AssignTo(dest.Get()));
    int32_t topics = -1, viewers = -1;
    dest->GetTopicsCount(&topics);
    dest->GetViewersCount(&viewers);
    EXPECT_EQ(2, topics);
    EXPECT_EQ(0, viewers);
    ComPtr<IDLS_Topic> copied;
    ASSERT_EQ(S_OK, dest->GetTopicsItem(0, copied.Put()));
    // A different address with the same AutoName means that the destination holds a clone and not
    // the source's topic.
    EXPECT_NE(topic.Get(), copied.Get());
    EXPECT_EQ(u"TOPIC-1", WideText(copied.Get(), &IDLS_Topic::GetAutoName));

    // Into itself a container keeps its records as they are.
    ASSERT_EQ(S_OK, source->AssignTo(source.Get()));
    source->GetTopicsCount(&topics);
    EXPECT_EQ(2, topics);
    ComPtr<IDLS_Topic> same;
    source->GetTopicsItem(0, same.Put());
    EXPECT_EQ(topic.Get(), same.Get());
}

TEST(KorvexPortalService_DLS, AQueryResultWithoutDateOrRecordsElementsKeepsWhatItHolds) {
    ComPtr<IResult_GetDLS_Cuepoints> fresh = NewPortalObject<TResult_GetDLS_Cuepoints>();
    auto tree = test::WriteToTree(fresh.Get());
    // The names are compared in order. A result whose date was not set writes no ExecutionDate,
    // while Records is written even when it is empty.
    EXPECT_EQ((std::vector<std::string>{"Message", "Success", "Records"}), test::ChildNames(*tree));
    EXPECT_EQ(0, tree->FindChild("Records")->ChildCount());

    ComPtr<IResult_GetDLS_Cuepoints> result = NewPortalObject<TResult_GetDLS_Cuepoints>();
    result->SetExecutionDate(40123.5);
    result->Add(NewPortalObject<TDLS_Cuepoint>().Get());
    // This element has a Message and nothing else. Reading it changes the message, but the absent
    // date and Records elements neither reset the date nor empty the list, so the cuepoint added
    // above stays.
    auto bare = MakeSerializable<TXMLElement>("Result");
    bare->SetChildText("Message", "kept");
    ObjectOf(result.Get())->ReadFrom(*bare);
    TPortalDateTime date = 0;
    result->GetExecutionDate(&date);
    EXPECT_EQ(40123.5, date);
    int32_t count = 0;
    result->GetCount(&count);
    EXPECT_EQ(1, count);
    EXPECT_EQ(u"kept", WideText(result.Get(), &IResult_GetDLS_Cuepoints::GetMessage));
}

}  // namespace
}  // namespace velmora
