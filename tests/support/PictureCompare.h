#pragma once
// Compares two pictures as the drawing, demo and host-script tests do: a pixel differs when some
// colour channel differs by more than the channel tolerance, and the pictures match when at most
// the given share of the pixels compared differ. On a mismatch the differing pixels are written
// to a PNG (red over a faded copy of the expected picture), whose path the failure names.
#include "platform/gdi/Surface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora::test {

struct TPictureDifference {
    int Compared = 0;   // pixels looked at
    int Differing = 0;  // pixels beyond the channel tolerance
    int Worst = 0;      // the largest difference in one channel
};

// The pixels of `area` (the whole pictures when empty) of two pictures of the same size.
TPictureDifference DiffPictures(HBITMAP actual, HBITMAP expected, int channelTolerance, RECT area = {});

// How many pixels of two PNG files of the same size differ at all (-1 when one cannot be read or
// their sizes differ): for checks that two moments of a run look different.
int DifferingPixels(const std::string& png1, const std::string& png2);

// Success when the pictures have the same size and at most `share` (0.005: 0.5%) of the pixels
// of `area` differ by more than `channelTolerance` in some channel. A failure writes the
// differing pixels to `diffPng`, and both pictures beside it (`diffPng` with "-drawn.png" and
// "-expected.png" for ".png"), and names the three files.
testing::AssertionResult PicturesMatch(HBITMAP actual, HBITMAP expected, int channelTolerance, double share,
                                       const std::string& diffPng, RECT area = {});

// Two readings of the same rectangle of a screen, row by row in 0x00BBGGRR as the X server's
// pixels are read (`TRealHostOnXvfb::Pixels`): success when every pixel is the same. A failure
// writes the differences to KeptPicturePath(keptName + "-differing.png") and both pictures
// beside them, as `PicturesMatch` does, and names them.
testing::AssertionResult ScreenPixelsEqual(const std::vector<COLORREF>& now, const std::vector<COLORREF>& expected,
                                           RECT area, const std::string& keptName);

// Where a test keeps a picture for people to look at after the run: the test root (which
// outlives the test's temporary folder), else the system's temporary folder.
std::string KeptPicturePath(const std::string& name);

// A picture against its committed golden file, tests/fixtures/ + `golden` ("xp/lists.png"), as
// the picture tests compare them: font rendering may move a few pixels between FreeType versions,
// so a pixel counts as changed only beyond 24 levels in some channel and at most 0.5 % of the
// pixels of `area` may change. The picture is kept under its file name for people to look at
// (`KeptPicturePath`), and VELMORA_UPDATE_GOLDEN=1 writes it as the golden file anew.
testing::AssertionResult MatchesGolden(HBITMAP actual, const std::string& golden, RECT area = {});

// The tolerance of a screen drawn twice by the same code (headless and under Xvfb, or a host
// run against the golden picture of an earlier one): no channel of `area` differs by more than
// 8, and at most 0.5% of its pixels differ at all. A failure writes the differing pixels of the
// failed rule to KeptPicturePath(keptName + "-beyond-8.png" or "-differing.png").
testing::AssertionResult ScreensMatch(HBITMAP actual, HBITMAP expected, const std::string& keptName, RECT area = {});
// The same for two PNG files (a missing or unreadable one fails, naming it).
testing::AssertionResult PngScreensMatch(const std::string& actualPng, const std::string& expectedPng,
                                         const std::string& keptName, RECT area = {});
// A PNG a program wrote (`velmora-host --png`, a script's `png`) against its committed golden file,
// tests/fixtures/ + `golden`, with the screen tolerance; VELMORA_UPDATE_GOLDEN=1 writes it anew.
testing::AssertionResult ScreenMatchesGolden(const std::string& png, const std::string& golden, RECT area = {});

}  // namespace velmora::test
