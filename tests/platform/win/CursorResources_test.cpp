// Cursors of module resources: a group cursor and its image become a cursor with a picture and a
// hot spot; a missing or damaged one gives no cursor, so the caller keeps the one it has.
#include "platform/gdi/Gdi.h"
#include "platform/gdi/Resources.h"
#include "platform/win/Icons.h"
#include "platform/win/WindowSystem.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using velmora::gdi::RegisterResource;
using velmora::gdi::UnregisterResource;

// A module of the test's own, so that the program's resources stay as they are.
const HMODULE Module = reinterpret_cast<HMODULE>(uintptr_t(0x5EC0));

std::u16string Wide(const char* name) { return std::u16string(name, name + std::strlen(name)); }

template <class T>
void Put(std::string& out, T value) {
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// A cursor image of Width x Height: the hot spot, a 32-bit bitmap twice as high (colour rows,
// then the mask), rows bottom-up. Pixel (x, y) is red on the left half and clear on the right.
std::string Image32(int width, int height, int hotX, int hotY) {
    std::string out;
    Put(out, uint16_t(hotX));
    Put(out, uint16_t(hotY));
    BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height * 2;
    h.biBitCount = 32;
    out.append(reinterpret_cast<const char*>(&h), sizeof h);
    for (int y = height - 1; y >= 0; --y)
        for (int x = 0; x < width; ++x) Put(out, uint32_t(x < width / 2 ? 0xFFFF0000u : 0u));
    for (int y = height - 1; y >= 0; --y) {
        std::string row(4, '\0');
        for (int x = width / 2; x < width; ++x) row[size_t(x / 8)] |= char(0x80 >> (x % 8));
        out += row;
    }
    return out;
}

// The same picture in two colours (black and white): the left half white, the right half clear.
std::string Image1(int width, int height, int hotX, int hotY) {
    std::string out;
    Put(out, uint16_t(hotX));
    Put(out, uint16_t(hotY));
    BITMAPINFOHEADER h;
    h.biWidth = width;
    h.biHeight = height * 2;
    h.biBitCount = 1;
    out.append(reinterpret_cast<const char*>(&h), sizeof h);
    Put(out, uint32_t(0x00000000));  // black
    Put(out, uint32_t(0x00FFFFFF));  // white
    for (int pass = 0; pass < 2; ++pass)
        for (int y = height - 1; y >= 0; --y) {
            std::string row(4, '\0');
            for (int x = 0; x < width; ++x)
                if ((pass == 0) == (x < width / 2)) row[size_t(x / 8)] |= char(0x80 >> (x % 8));
            out += row;
        }
    return out;
}

std::string Group(int width, int height, uint16_t id, uint16_t type = 2, uint16_t count = 1) {
    std::string out;
    for (uint16_t word : {uint16_t(0), type, count, uint16_t(width), uint16_t(height * 2), uint16_t(1), uint16_t(32)})
        Put(out, word);
    Put(out, uint32_t(0));
    Put(out, id);
    return out;
}

// Resources of the test module that go again with the test.
class TResources {
public:
    ~TResources() {
        for (const auto& [type, name] : FNames) UnregisterResource(Module, type, name);
    }
    void Add(int type, const std::string& name, std::string bytes) {
        FData.push_back(std::make_unique<std::string>(std::move(bytes)));
        RegisterResource(Module, type, name, FData.back()->data(), FData.back()->size());
        FNames.emplace_back(type, name);
    }

private:
    std::vector<std::unique_ptr<std::string>> FData;
    std::vector<std::pair<int, std::string>> FNames;
};

TEST(CursorResources, AGroupCursorGivesItsImagesPictureAndHotSpot) {
    struct Case {
        const char* Name;
        std::string Image;
        uint32_t Left;  // the left half's pixel
    } cases[] = {{"COLOURED", Image32(8, 4, 5, 2), 0xFFFF0000u}, {"TWOCOLOURED", Image1(8, 4, 5, 2), 0xFFFFFFFFu}};
    uint16_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        TResources resources;
        resources.Add(RT_CURSOR, "#" + std::to_string(id), c.Image);
        resources.Add(RT_GROUP_CURSOR, c.Name, Group(8, 4, id));
        const HCURSOR cursor = LoadCursorW(Module, Wide(c.Name).c_str());
        ASSERT_NE(nullptr, cursor);
        EXPECT_EQ(cursor, LoadCursorW(Module, Wide(c.Name).c_str()));
        velmora::win::TCursorPicture picture;
        ASSERT_TRUE(velmora::win::CursorPicture(cursor, picture));
        EXPECT_EQ(8, picture.Width);
        EXPECT_EQ(4, picture.Height);
        EXPECT_EQ(5, picture.Hotspot.x);
        EXPECT_EQ(2, picture.Hotspot.y);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 8; ++x) EXPECT_EQ(x < 4 ? c.Left : 0u, picture.Pixels[size_t(y * 8 + x)]) << x << "," << y;
        ICONINFO info;
        ASSERT_TRUE(GetIconInfo(cursor, &info));
        EXPECT_EQ(5u, info.xHotspot);
        EXPECT_EQ(2u, info.yHotspot);
        DeleteObject(info.hbmColor);
        DeleteObject(info.hbmMask);
        ++id;
    }
}

TEST(CursorResources, AMissingOrDamagedCursorIsNone) {
    struct Case {
        const char* Why;
        std::string Group;
        std::string Image;  // registered as "#7" when not empty
    };
    std::string cut = Image32(8, 4, 1, 1);
    cut.resize(cut.size() - 3);
    std::string oddHeight = Image32(8, 4, 1, 1);
    oddHeight[4 + 8] = 9;  // biHeight
    std::string sixteenBits = Image32(8, 4, 1, 1);
    sixteenBits[4 + 14] = 16;  // biBitCount
    const Case cases[] = {
        {"an icon directory", Group(8, 4, 7, 1), Image32(8, 4, 1, 1)},
        {"no entries", Group(8, 4, 7, 2, 0), Image32(8, 4, 1, 1)},
        {"entries cut short", Group(8, 4, 7, 2, 2), Image32(8, 4, 1, 1)},
        {"a directory of six bytes", std::string("\0\0\2\0\1\0", 6), Image32(8, 4, 1, 1)},
        {"no image under the number", Group(8, 4, 7), ""},
        {"an image cut short", Group(8, 4, 7), cut},
        {"the hot spot outside", Group(8, 4, 7), Image32(8, 4, 8, 1)},
        {"an odd double height", Group(8, 4, 7), oddHeight},
        {"a depth no bitmap has here", Group(8, 4, 7), sixteenBits},
        {"four bytes", Group(8, 4, 7), std::string("\1\0\1\0", 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Why);
        TResources resources;
        if (!c.Image.empty()) resources.Add(RT_CURSOR, "#7", c.Image);
        resources.Add(RT_GROUP_CURSOR, "DAMAGED", c.Group);
        EXPECT_EQ(nullptr, LoadCursorW(Module, u"DAMAGED"));
    }
    EXPECT_EQ(nullptr, LoadCursorW(Module, u"NOSUCHCURSOR"));
    // Registered again, sound: now it loads, and a handle given out before stays valid.
    TResources resources;
    resources.Add(RT_CURSOR, "#7", Image32(8, 4, 1, 1));
    resources.Add(RT_GROUP_CURSOR, "DAMAGED", Group(8, 4, 7));
    const HCURSOR first = LoadCursorW(Module, u"DAMAGED");
    ASSERT_NE(nullptr, first);
    resources.Add(RT_CURSOR, "#8", Image32(16, 16, 3, 3));
    resources.Add(RT_GROUP_CURSOR, "DAMAGED", Group(16, 16, 8));
    const HCURSOR second = LoadCursorW(Module, u"DAMAGED");
    velmora::win::TCursorPicture picture;
    ASSERT_TRUE(velmora::win::CursorPicture(second, picture));
    EXPECT_EQ(16, picture.Width);
    ASSERT_TRUE(velmora::win::CursorPicture(first, picture));
    EXPECT_EQ(8, picture.Width);
}

}  // namespace
