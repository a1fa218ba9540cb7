/*
 * Checks an owning wrapper for wide strings together with the BSTR functions it rests on. The
 * tests go from the empty value through copying, UTF-8 conversion and memory layout to handing
 * text in and out by raw pointer. A BSTR obtained raw has to be freed by hand or given to a
 * wrapper, and each test settles that before it ends.
 */
#include "platform/com/WideString.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

TEST(WideString, NullIsTheEmptyString) {
    WideString null;
    EXPECT_EQ(nullptr, null.c_bstr());
    EXPECT_TRUE(null.IsEmpty());
    EXPECT_EQ(0u, SysStringLen(nullptr));
    EXPECT_EQ(null, WideString(u""));
    EXPECT_EQ(null, WideString(""));
    EXPECT_EQ(null, WideString::FromBSTR(nullptr));
    // An empty text is held as null too, so both forms compare and cross alike.
    EXPECT_EQ(nullptr, WideString(u"").c_bstr());
    EXPECT_EQ(nullptr, null.Copy());
    EXPECT_EQ("", null.ToUtf8());
}

TEST(WideString, CopiesOwnTheirText) {
    WideString* original = new WideString("abc");
    WideString copy = *original;
    EXPECT_NE(original->c_bstr(), copy.c_bstr());
    BSTR handedOut = original->Copy();
    EXPECT_NE(original->c_bstr(), handedOut);
    // Deleting the source first proves that neither the copy nor the raw BSTR leans on its buffer.
    delete original;
    EXPECT_EQ(u"abc", copy.View());
    // Adopt takes over the raw BSTR, so no SysFreeString follows.
    EXPECT_EQ(u"abc", WideString::Adopt(handedOut).View());

    WideString assigned("x");
    assigned = copy;
    copy += WideString("def");
    EXPECT_EQ(u"abc", assigned.View());
    EXPECT_EQ(u"abcdef", copy.View());
}

TEST(WideString, Utf8RoundTripKeepsCharactersBeyondTheBasicPlane) {
    const std::string text = "Grüße \xF0\x9D\x84\x9E \xE2\x82\xAC";  // G clef U+1D11E, euro sign
    WideString wide(text);
    // The clef takes a surrogate pair.
    EXPECT_EQ(u"Grüße \U0001D11E \u20AC", wide.View());
    // Five letters and a space fill units 0 to 5, the surrogate pair 6 and 7, a space 8 and the
    // euro sign 9.
    EXPECT_EQ(10u, wide.Length());
    EXPECT_EQ(0xD834, wide.View()[6]);
    EXPECT_EQ(0xDD1E, wide.View()[7]);
    EXPECT_EQ(text, wide.ToUtf8());
}

TEST(WideString, AllocatorKeepsTheByteCountBeforeTheCharacters) {
    const WideChar chars[] = {u'a', 0, u'b'};
    BSTR text = SysAllocStringLen(chars, 3);
    uint32_t prefix = 0;
    std::memcpy(&prefix, reinterpret_cast<const char*>(text) - 4, 4);
    // The prefix counts bytes: 3 characters of 2 bytes give 6.
    EXPECT_EQ(6u, prefix);
    // Embedded zeros count; the terminator does not.
    EXPECT_EQ(3u, SysStringLen(text));
    EXPECT_EQ(0, text[3]);
    EXPECT_EQ(3u, WideString::FromBSTR(text).Length());
    SysFreeString(text);

    BSTR zeros = SysAllocStringLen(nullptr, 2);
    EXPECT_EQ(2u, SysStringLen(zeros));
    EXPECT_EQ(0, zeros[0]);
    EXPECT_EQ(0, zeros[1]);
    SysFreeString(zeros);

    BSTR fromText = SysAllocString(u"hey");
    EXPECT_EQ(3u, SysStringLen(fromText));
    SysFreeString(fromText);
    EXPECT_EQ(nullptr, SysAllocString(nullptr));
}

TEST(WideString, PutFreesTheOldTextAndTakesTheNewOne) {
    WideString s("old");
    BSTR* slot = s.Put();
    // Put has to empty the string before lending its slot, since the caller overwrites the pointer
    // without freeing it.
    EXPECT_EQ(nullptr, *slot);
    *slot = SysAllocString(u"new");
    EXPECT_EQ(u"new", s.View());
    // Detach passes ownership to the caller and leaves the string empty.
    BSTR detached = s.Detach();
    EXPECT_TRUE(s.IsEmpty());
    SysFreeString(detached);
}

}  // namespace
