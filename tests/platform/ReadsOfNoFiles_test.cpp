// The platform's readers of a file by its name, given a FIFO or a device of zeros in the file's
// place: each refuses it at once with what it is. A FIFO held an open for reading for good, and a
// device was read as a file of zeros or without end; each read runs in a child under a deadline
// and a memory cap, so that a reader that does either fails in bounded time.
#include "platform/backend/XFramebuffer.h"
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Surface.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/Streams.h"
#include "platform/vcl/Graphics.h"
#include "tests/support/BoundedChild.h"
#include "tests/support/DeviceNode.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>
#include <string>

namespace {

using velmora::test::TTempFolder;

// What a reader answered: its error, or "read" when it took the file.
using TReader = std::function<std::string(const std::string& path)>;

template <class Read>
std::string Raised(Read&& read) {
    try {
        read();
    } catch (const Exception& e) {
        return e.Message();
    }
    return "read";
}

const struct {
    const char* Name;
    TReader Read;
} Readers[] = {
    {"TFileStream opened to read",
     [](const std::string& path) {
         return Raised([&] {
             TFileStream stream(path, fmOpenRead | fmShareDenyWrite);
             char bytes[16];
             stream.Read(bytes, sizeof bytes);
         });
     }},
    {"TFileStream opened to read and write",
     [](const std::string& path) {
         return Raised([&] {
             TFileStream stream(path, fmOpenReadWrite);
             char bytes[16];
             stream.Read(bytes, sizeof bytes);
         });
     }},
    {"TStrings::LoadFromFile", [](const std::string& path) { return Raised([&] { TStringList().LoadFromFile(path); }); }},
    {"TMemoryStream::LoadFromFile",
     [](const std::string& path) { return Raised([&] { TMemoryStream().LoadFromFile(path); }); }},
    {"TGraphic::LoadFromFile", [](const std::string& path) { return Raised([&] { TBitmap().LoadFromFile(path); }); }},
    {"LoadBitmapFromPng",
     [](const std::string& path) {
         std::string error;
         HBITMAP bitmap = velmora::gdi::LoadBitmapFromPng(path, &error);
         if (bitmap) DeleteObject(bitmap);
         return bitmap ? std::string("read") : error;
     }},
    {"ReadFramebuffer",
     [](const std::string& path) {
         HBITMAP bitmap = nullptr;
         std::string error;
         const bool read = velmora::backend::ReadFramebuffer(path, bitmap, error);
         if (bitmap) DeleteObject(bitmap);
         return read ? std::string("read") : error;
     }},
};

TEST(ReadsOfNoFiles, AFifoOrADeviceInAFilesPlaceIsRefusedAtOnce) {
    TTempFolder folder;
    const std::string fifo = folder.File("fifo.png"), zeros = folder.File("zeros.png");
    ASSERT_EQ(0, ::mkfifo(fifo.c_str(), 0600));
    ASSERT_EQ("", velmora::test::MakeDeviceNode(zeros, velmora::test::TDevice::Zero));
    const struct {
        std::string Path;
        const char* Kind;
    } places[] = {{fifo, "a FIFO"}, {zeros, "a device"}};
    for (const auto& reader : Readers) {
        for (const auto& place : places) {
            SCOPED_TRACE(std::string(reader.Name) + " of " + place.Kind);
            const auto run = velmora::test::RunBounded([&] { return reader.Read(place.Path); });
            EXPECT_EQ(velmora::test::TChildEnd::Returned, run.End);
            EXPECT_NE(std::string::npos, run.Text.find("\"" + place.Path + "\". It is " + place.Kind + ", not a file."))
                << run.Text;
        }
    }
}

}  // namespace
