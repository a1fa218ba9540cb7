/*
 * Compares bitmaps pixel by pixel and turns the outcome into a test assertion whose failure leaves
 * PNG files to look at. DiffPictures counts, PicturesMatch weighs the count against the allowed
 * share and writes the files, and the screen and golden checks come down to PicturesMatch with
 * their own tolerances and file names. DifferingPixels stands apart with a plain count. Bitmaps
 * made or loaded here are deleted here; those passed in stay the caller's.
 */
#include "tests/support/BuildPaths.h"
#include "tests/support/PictureCompare.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>

namespace velmora::test {

namespace {

// The largest difference among the three colour bytes. The loop stops before bit 24, so alpha is
// ignored: 0xFF102030 against 0x00122530 gives 0, 5 and 2, and so 5.
int ChannelDifference(uint32_t p, uint32_t q) {
    int worst = 0;
    for (int shift = 0; shift < 24; shift += 8)
        worst = std::max(worst, std::abs(int((p >> shift) & 0xFF) - int((q >> shift) & 0xFF)));
    return worst;
}

// An empty or inverted area stands for the whole picture, and any other is cut to the picture's
// edges: {-5, 10, 120, 40} on 100 x 80 becomes {0, 10, 100, 40}. An area wholly outside comes back
// with no pixels in it, and loops over it do nothing.
RECT Clipped(RECT area, int width, int height) {
    if (area.right <= area.left || area.bottom <= area.top) return RECT{0, 0, width, height};
    return RECT{std::max(0, int(area.left)), std::max(0, int(area.top)), std::min(width, int(area.right)),
                std::min(height, int(area.bottom))};
}

// The expected picture faded to light grey, with every differing pixel of the area in red.
bool WriteDifferences(HBITMAP actual, HBITMAP expected, int channelTolerance, RECT area, const std::string& path,
                      std::string& error) {
    // Both pictures must exist with the same size and the area must be clipped already; nothing
    // here checks it.
    const gdi::TPixelAccess a = gdi::BitmapPixels(actual), e = gdi::BitmapPixels(expected);
    HBITMAP picture = gdi::CreateSurfaceBitmap(e.Width, e.Height);
    const gdi::TPixelAccess out = gdi::BitmapPixels(picture);
    for (int y = 0; y < e.Height; ++y)
        for (int x = 0; x < e.Width; ++x) {
            const uint32_t p = e.At(x, y);
            // A quarter of the mean brightness on top of 191: black becomes 191 and white 63 + 191
            // = 254. The faded picture keeps its shapes while staying too light to hide the red.
            const uint32_t grey = (((p >> 16 & 0xFF) + (p >> 8 & 0xFF) + (p & 0xFF)) / 3) / 4 + 191;
            out.Row(y)[x] = 0xFF000000u | grey << 16 | grey << 8 | grey;
        }
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x)
            if (ChannelDifference(a.At(x, y), e.At(x, y)) > channelTolerance) out.Row(y)[x] = 0xFFFF0000u;
    const bool saved = gdi::SaveBitmapToPng(picture, path, &error);
    DeleteObject(picture);
    return saved;
}

// The file beside a kept picture: "x/name.png" with "-drawn" gives "x/name-drawn.png".
std::string Beside(const std::string& png, const std::string& suffix) {
    const std::filesystem::path path(png);
    return (path.parent_path() / (path.stem().string() + suffix + ".png")).string();
}

// A picture of a screen's reading, 0x00BBGGRR row by row.
HBITMAP PictureOfPixels(const std::vector<COLORREF>& pixels, int width, int height) {
    HBITMAP picture = gdi::CreateSurfaceBitmap(width, height);
    const gdi::TPixelAccess out = gdi::BitmapPixels(picture);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // A COLORREF has red in its lowest byte, the surface has it in bits 16 to 23, so the
            // channels are put in place one by one: 0x000000FF becomes 0xFFFF0000. The vector must
            // hold width * height pixels.
            const COLORREF c = pixels[size_t(y) * size_t(width) + size_t(x)];
            out.Row(y)[x] = 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | GetBValue(c);
        }
    return picture;
}

}  // namespace

TPictureDifference DiffPictures(HBITMAP actual, HBITMAP expected, int channelTolerance, RECT area) {
    const gdi::TPixelAccess a = gdi::BitmapPixels(actual), e = gdi::BitmapPixels(expected);
    TPictureDifference d;
    // Missing pictures or unequal sizes give all zeros, which looks the same as a perfect match. A
    // caller that must tell them apart checks first, as PicturesMatch does.
    if (!a || !e || a.Width != e.Width || a.Height != e.Height) return d;
    area = Clipped(area, e.Width, e.Height);
    for (int y = area.top; y < area.bottom; ++y)
        for (int x = area.left; x < area.right; ++x) {
            const int difference = ChannelDifference(a.At(x, y), e.At(x, y));
            ++d.Compared;
            d.Worst = std::max(d.Worst, difference);
            if (difference > channelTolerance) ++d.Differing;
        }
    return d;
}

testing::AssertionResult PicturesMatch(HBITMAP actual, HBITMAP expected, int channelTolerance, double share,
                                       const std::string& diffPng, RECT area) {
    const gdi::TPixelAccess a = gdi::BitmapPixels(actual), e = gdi::BitmapPixels(expected);
    if (!a || !e) return testing::AssertionFailure() << "a picture is missing";
    if (a.Width != e.Width || a.Height != e.Height)
        return testing::AssertionFailure() << "the pictures differ in size: " << a.Width << "x" << a.Height
                                           << " drawn, " << e.Width << "x" << e.Height << " expected";
    const TPictureDifference d = DiffPictures(actual, expected, channelTolerance, area);
    // Rounded down: at a share of 0.005, 1999 pixels allow 9 to differ and an area of fewer than
    // 200 allows none. A share of 0 allows none at any size.
    const int allowed = int(double(d.Compared) * share);
    if (d.Differing <= allowed)
        return testing::AssertionSuccess() << d.Differing << " of " << d.Compared << " pixels differ by more than "
                                           << channelTolerance;
    std::string error;
    auto failure = testing::AssertionFailure();
    failure << d.Differing << " of " << d.Compared << " pixels differ by more than " << channelTolerance
            << " in a channel (at most " << allowed << " may; the largest difference is " << d.Worst << "); ";
    // The area is clipped again because DiffPictures clipped only its own copy.
    if (WriteDifferences(actual, expected, channelTolerance, Clipped(area, e.Width, e.Height), diffPng, error))
        failure << "the differing pixels are red in " << diffPng;
    else
        failure << "the differences could not be written: " << error;
    // Trouble in writing any of these files only changes the message; the result is a failure
    // either way.
    const std::string drawn = Beside(diffPng, "-drawn"), wanted = Beside(diffPng, "-expected");
    if (gdi::SaveBitmapToPng(actual, drawn, &error) && gdi::SaveBitmapToPng(expected, wanted, &error))
        failure << "; the picture drawn is " << drawn << ", the one expected " << wanted;
    else
        failure << "; the pictures could not be written: " << error;
    return failure;
}

testing::AssertionResult ScreenPixelsEqual(const std::vector<COLORREF>& now, const std::vector<COLORREF>& expected,
                                           RECT area, const std::string& keptName) {
    // An inverted rectangle counts as 0 pixels, where a negative side turned into size_t would
    // give a huge count.
    const int width = std::max(0, int(area.right - area.left)), height = std::max(0, int(area.bottom - area.top));
    const size_t count = size_t(width) * size_t(height);
    if (now.size() != count || expected.size() != count)
        return testing::AssertionFailure() << "readings of " << now.size() << " and " << expected.size() << " pixels for "
                                           << width << " x " << height;
    // Bitmaps are built only once the readings are known to differ.
    if (now == expected) return testing::AssertionSuccess();
    HBITMAP drawn = PictureOfPixels(now, width, height), wanted = PictureOfPixels(expected, width, height);
    // No area is passed: the pictures hold just the rectangle read, starting at 0, 0, while `area`
    // is in screen coordinates.
    testing::AssertionResult result = PicturesMatch(drawn, wanted, 0, 0, KeptPicturePath(keptName + "-differing.png"));
    DeleteObject(drawn);
    DeleteObject(wanted);
    return result;
}

std::string KeptPicturePath(const std::string& name) {
    const char* root = std::getenv("VELMORA_TEST_ROOT");
    // A variable that is set but empty counts as unset.
    const std::filesystem::path folder = root && *root ? std::filesystem::path(root) : std::filesystem::temp_directory_path();
    // The error is not looked at: a folder that could not be made shows up when a picture is saved
    // into it.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // A parameterised test's name ("Name/Case") makes one file, not a folder nobody made.
    std::string file = name;
    std::replace(file.begin(), file.end(), '/', '-');
    return (folder / file).string();
}

testing::AssertionResult MatchesGolden(HBITMAP actual, const std::string& golden, RECT area) {
    // Only the file name is used for the kept pictures, so "xp/lists.png" is kept as "lists.png",
    // and goldens of the same name in two folders share that path.
    const std::string name = std::filesystem::path(golden).filename().string();
    const std::string goldenPath = velmora::test::SourceDir() + "/tests/fixtures/" + golden;
    const std::string kept = KeptPicturePath(name);
    std::string error;
    // Saved before the golden file is read, so the picture is there to look at even when the
    // golden file is missing.
    if (!gdi::SaveBitmapToPng(actual, kept, &error)) return testing::AssertionFailure() << error;
    // After an update the comparison still runs, now against the file just written, which also
    // shows that it can be read back.
    if (const char* update = std::getenv("VELMORA_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        if (!gdi::SaveBitmapToPng(actual, goldenPath, &error)) return testing::AssertionFailure() << error;
    }
    HBITMAP expected = gdi::LoadBitmapFromPng(goldenPath, &error);
    if (!expected) return testing::AssertionFailure() << error;
    testing::AssertionResult result = PicturesMatch(actual, expected, 24, 0.005, KeptPicturePath("differing-" + name), area);
    DeleteObject(expected);
    if (!result) result << " (the picture drawn now is " << kept << ")";
    return result;
}

testing::AssertionResult ScreensMatch(HBITMAP actual, HBITMAP expected, const std::string& keptName, RECT area) {
    // Two rules, because each misses what the other catches. Of 10000 pixels, a single one off by
    // 9 fails here, though the share below would let it pass; 60 pixels off by 1 pass here and
    // fail below, where only 50 may differ.
    testing::AssertionResult beyond = PicturesMatch(actual, expected, 8, 0, KeptPicturePath(keptName + "-beyond-8.png"), area);
    if (!beyond) return beyond;
    return PicturesMatch(actual, expected, 0, 0.005, KeptPicturePath(keptName + "-differing.png"), area);
}

testing::AssertionResult PngScreensMatch(const std::string& actualPng, const std::string& expectedPng,
                                         const std::string& keptName, RECT area) {
    std::string error;
    HBITMAP actual = gdi::LoadBitmapFromPng(actualPng, &error);
    if (!actual) return testing::AssertionFailure() << actualPng << ": " << error;
    HBITMAP expected = gdi::LoadBitmapFromPng(expectedPng, &error);
    if (!expected) {
        // The first picture is already loaded and belongs to this function, so this early return
        // has to delete it.
        DeleteObject(actual);
        return testing::AssertionFailure() << expectedPng << ": " << error;
    }
    testing::AssertionResult result = ScreensMatch(actual, expected, keptName, area);
    DeleteObject(actual);
    DeleteObject(expected);
    return result;
}

testing::AssertionResult ScreenMatchesGolden(const std::string& png, const std::string& golden, RECT area) {
    const std::string goldenPath = velmora::test::SourceDir() + "/tests/fixtures/" + golden;
    if (const char* update = std::getenv("VELMORA_UPDATE_GOLDEN"); update && std::string(update) == "1") {
        std::error_code ec;
        // The PNG is copied as a file, with no decoding. Without overwrite_existing, copy_file
        // would report an error for a golden file that is already there.
        std::filesystem::copy_file(png, goldenPath, std::filesystem::copy_options::overwrite_existing, ec);
        if (ec) return testing::AssertionFailure() << "cannot write " << goldenPath << ": " << ec.message();
    }
    testing::AssertionResult result =
        PngScreensMatch(png, goldenPath, std::filesystem::path(golden).stem().string(), area);
    if (!result) result << " (the picture drawn now is " << png << ")";
    return result;
}

int DifferingPixels(const std::string& png1, const std::string& png2) {
    std::string error;
    HBITMAP a = gdi::LoadBitmapFromPng(png1, &error), b = gdi::LoadBitmapFromPng(png2, &error);
    // Stays -1 until both files have loaded and their sizes agree, so 0 always means equal
    // pictures.
    int count = -1;
    if (a && b) {
        const gdi::TPixelAccess pa = gdi::BitmapPixels(a), pb = gdi::BitmapPixels(b);
        if (pa && pb && pa.Width == pb.Width && pa.Height == pb.Height) {
            count = 0;
            // Whole 32-bit values are compared, so a difference in alpha alone counts here, unlike
            // in ChannelDifference.
            for (int y = 0; y < pa.Height; ++y)
                for (int x = 0; x < pa.Width; ++x) count += pa.At(x, y) != pb.At(x, y);
        }
    }
    // One of the two may have loaded while the other failed, so each is checked by itself.
    if (a) DeleteObject(a);
    if (b) DeleteObject(b);
    return count;
}

}  // namespace velmora::test
