/*
 * Checks what a download list holds after a deletion, and which XML a single record writes, down
 * to the text of its time.
 */
#include "src/documents/DownloadList.h"

#include "rtl/SystemXML.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(DownloadList, DeleteFreesTheRecord) {
    auto list = MakeSerializable<TDownloadList>();
    list->AddNew();
    list->AddNew();
    list->GetRecord(1)->DownloadPath = "/kept";
    list->Delete(0);
    ASSERT_EQ(1, list->Count());
    // Deleting index 0 moves the second record down into its place, so index 1 now lies past the
    // end. An index outside the list, negative ones included, gives null.
    EXPECT_EQ("/kept", list->GetRecord(0)->DownloadPath);
    EXPECT_EQ(nullptr, list->GetRecord(1));
    EXPECT_EQ(nullptr, list->GetRecord(-1));
}

// The record is written revision, path, time: not in the order its fields stand.
TEST(DownloadList, RecordsWriteTheirFieldsInTheFileOrder) {
    auto record = MakeSerializable<TDownloadRecord>();
    record->DownloadTime = EncodeDateTime(2010, 3, 4, 5, 6, 7, 8);
    record->DocumentRevisionGUID = "{G}";
    record->DownloadPath = "/p";
    auto item = MakeSerializable<TXMLElement>("item");
    record->WriteTo(*item);
    ASSERT_EQ(3, item->ChildCount());
    EXPECT_EQ("DocumentRevisionGUID", item->GetChild(0)->Name());
    EXPECT_EQ("DownloadPath", item->GetChild(1)->Name());
    EXPECT_EQ("DownloadTime", item->GetChild(2)->Name());
    // Milliseconds are padded to three digits, so 8 becomes .008.
    EXPECT_EQ("2010-03-04T05:06:07.008Z", item->GetChild(2)->GetText());
}

}  // namespace
}  // namespace velmora
