#include "src/documents/UploadFileStream.h"

#include "platform/rtl/Exceptions.h"
#include "tests/support/TempFolder.h"
#include "tests/support/UploadFileChanges.h"

#include <gtest/gtest.h>

#include <string>

namespace velmora {
namespace {

using test::TTempFolder;

// Read in pieces as a request reads its body, the file changed after the first piece: the
// version opened comes whole, or the read that would give its last piece raises.
TEST(TUploadFileStream, GivesTheVersionItOpenedWholeOrRaisesBeforeItsLastPiece) {
    TTempFolder folder;
    const std::string path = folder.File("up.bin");
    const std::string message = "The file \"" + path + "\" changed while it was being uploaded.";
    for (const auto& c : test::UploadFileChanges) {
        SCOPED_TRACE(c.What);
        const std::string bytes = test::UploadFileBytes(100000, 3);
        test::WriteUploadFile(path, bytes);
        TUploadFileStream stream(path);
        ASSERT_EQ(stream.Size(), int64_t(bytes.size()));
        std::string read(30000, '\0');
        ASSERT_EQ(stream.Read(read.data(), int64_t(read.size())), int64_t(read.size()));
        c.Change(path);
        std::string rest;
        try {
            for (char piece[30000];;) {
                const int64_t n = stream.Read(piece, sizeof piece);
                if (n == 0) break;
                rest.append(piece, size_t(n));
            }
            EXPECT_TRUE(c.Stored) << "no change seen";
            EXPECT_TRUE(read + rest == bytes);
        } catch (const EReadError& e) {
            EXPECT_FALSE(c.Stored) << e.Message();
            EXPECT_EQ(e.Message(), message);
            // Nothing of the last piece was handed out.
            EXPECT_LT(read.size() + rest.size(), bytes.size());
        }
    }
}

// A change between the opening and the first byte is seen before that byte.
TEST(TUploadFileStream, RaisesBeforeItsFirstByteWhenTheFileChangedSinceItWasOpened) {
    TTempFolder folder;
    const std::string path = folder.File("up.bin");
    test::WriteUploadFile(path, "first version");
    TUploadFileStream stream(path);
    test::OverwriteInPlace(path, "other version");
    char piece[4];
    EXPECT_THROW(stream.Read(piece, sizeof piece), EReadError);
}

}  // namespace
}  // namespace velmora
