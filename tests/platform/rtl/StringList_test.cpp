/*
 * Checks a string list class against tables of inputs and expected contents. Most tests build a
 * fresh list, drive it through its public calls and then read the strings back as a plain vector,
 * so order, spelling and empty items are all compared at once. Settings such as the delimiter,
 * sorting or the duplicates rule have to be in place before the strings go in, because adding and
 * parsing follow them. Later tests cover errors, text and streams, and change notifications. The
 * last one runs the shared base behaviour over a second, minimal list.
 */
#include "platform/rtl/StringList.h"

#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using TStringItems = std::vector<std::string>;

TStringItems StringsOf(const TStrings& list) {
    TStringItems items;
    for (int i = 0; i < list.Count(); ++i) items.push_back(list[i]);
    return items;
}

// Strings go in through Add, so the list's own rules apply: a list that is already sorted chooses
// the places itself and may drop duplicates. The result equals `items` for certain only on an
// unsorted list.
void Fill(TStrings& list, const TStringItems& items) {
    list.Clear();
    for (const auto& s : items) list.Add(s);
}

// ---------------------------------------------------------------- CommaText

struct TParseCase {
    // A C string ends at its first zero byte, so texts holding one can't be rows here; the text
    // test builds those separately with an explicit length.
    const char* Text;
    TStringItems Expected;
};

// Two tests share these rows, so a new row must also survive being written and parsed again.
// Inside quotes a doubled quote stands for one, which turns "d""e" into d"e. An empty text has no
// items, while a pair of quotes is one empty item and a lone comma separates two.
const TParseCase CommaParseCases[] = {
    {R"(a,"b c","d""e",,"")", {"a", "b c", "d\"e", "", ""}},
    {" a , b ", {"a", "b"}},
    {"a b,c", {"a", "b", "c"}},
    {"a\tb\nc", {"a", "b", "c"}},
    {"", {}},
    {"   ", {}},
    {R"("")", {""}},
    {",", {"", ""}},
    {"a,", {"a", ""}},
    {",a", {"", "a"}},
    {"a,,b", {"a", "", "b"}},
    {R"("a" , "b")", {"a", "b"}},
    {R"("x,y"z)", {"x,y", "z"}},
    {R"(a"b,c)", {"a\"b", "c"}},
    // Unbalanced quotes: the quoted item runs to the end of the text, nothing is dropped.
    {R"("unterminated)", {"unterminated"}},
    {R"(a,"b c)", {"a", "b c"}},
    {R"("ab"")", {"ab\""}},
    {R"("a"",b)", {"a\",b"}},
    {R"(")", {""}},
    {"caf\xC3\xA9,na\xC3\xAFve", {"caf\xC3\xA9", "na\xC3\xAFve"}},
};

TEST(StringListCommaText, ParsesQuotesBlanksAndEmptyItems) {
    for (const auto& c : CommaParseCases) {
        SCOPED_TRACE(c.Text);
        TStringList list;
        // The old string proves that parsing replaces the contents instead of adding to them. It
        // matters most for the empty and blank texts, where the list has to end up with nothing in
        // it.
        list.Add("stale");
        list.SetCommaText(c.Text);
        EXPECT_EQ(c.Expected, StringsOf(list));
    }
}

TEST(StringListCommaText, ReparsingTheWrittenTextGivesTheSameItems) {
    for (const auto& c : CommaParseCases) {
        SCOPED_TRACE(c.Text);
        TStringList list, again;
        list.SetCommaText(c.Text);
        // Items are compared rather than texts, because writing settles on one form: " a , b " is
        // written back as a,b and an unterminated quote comes back closed.
        again.SetCommaText(list.CommaText());
        EXPECT_EQ(StringsOf(list), StringsOf(again));
    }
}

struct TWriteCase {
    TStringItems Strings;
    const char* Expected;
};

TEST(StringListCommaText, QuotesOnlyWhatNeedsQuoting) {
    // A single empty string must be written as a pair of quotes, since an empty text would read
    // back as no items; two empty strings are already told apart by their comma. A leading quote
    // gives three in a row: the opening one and the doubled one. Letters beyond ASCII and the
    // semicolon need no quoting.
    const TWriteCase cases[] = {
        {{}, ""},
        {{""}, R"("")"},
        {{"", ""}, ","},
        {{"x", ""}, "x,"},
        {{"plain", "two words"}, R"(plain,"two words")"},
        {{"a,b"}, R"("a,b")"},
        {{"say \"hi\""}, R"("say ""hi""")"},
        {{"\"lead"}, R"("""lead")"},
        {{"tab\there"}, "\"tab\there\""},
        {{"caf\xC3\xA9"}, "caf\xC3\xA9"},
        {{"a;b"}, "a;b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Expected);
        TStringList list;
        Fill(list, c.Strings);
        EXPECT_EQ(c.Expected, list.CommaText());
    }
}

TEST(StringListCommaText, UsesCommaAndDoubleQuoteWhateverTheDelimiterAndRestoresIt) {
    TStringList list;
    list.SetDelimiter(';');
    list.SetQuoteChar('\'');
    list.SetCommaText("a;b,'c d'");
    // The comma text ignores the list's own settings while it parses. The semicolon therefore
    // stays inside a;b, and the single quotes are ordinary characters, so the blank splits 'c d'
    // into 'c and d'.
    EXPECT_EQ((TStringItems{"a;b", "'c", "d'"}), StringsOf(list));
    EXPECT_EQ(R"(a;b,'c,d')", list.CommaText());
    EXPECT_EQ(';', list.Delimiter());
    EXPECT_EQ('\'', list.QuoteChar());
    // Now the list's own characters count again: a;b holds the delimiter and is quoted, and the
    // single quotes in 'c and d' are doubled inside their new quotes.
    EXPECT_EQ("'a;b';'''c';'d'''", list.DelimitedText());
}

// ---------------------------------------------------------------- DelimitedText

struct TDelimitedCase {
    const char* Text;
    bool Strict;
    TStringItems Expected;
};

TEST(StringListDelimitedText, StrictDelimiterMakesBlanksOrdinaryCharacters) {
    // The pairs run the same text both ways. For 'x' y;z the loose reading takes the blank after
    // the closing quote as a separator and y as a new item; the strict reading also ends the item
    // at the closing quote but keeps the blank, giving " y". A delimiter at the very end leaves
    // one more empty item.
    const TDelimitedCase cases[] = {
        {"a b;c", false, {"a", "b", "c"}},
        {"a b;c", true, {"a b", "c"}},
        {" a ; b ", false, {"a", "b"}},
        {" a ; b ", true, {" a ", " b "}},
        {"'x' y;z", false, {"x", "y", "z"}},
        {"'x' y;z", true, {"x", " y", "z"}},
        {"'p;q';", true, {"p;q", ""}},
        {"a'b;c", true, {"a'b", "c"}},
        {"   ", true, {"   "}},
        {"   ", false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.Text) + (c.Strict ? " strict" : " loose"));
        TStringList list;
        list.SetDelimiter(';');
        list.SetQuoteChar('\'');
        list.SetStrictDelimiter(c.Strict);
        list.SetDelimitedText(c.Text);
        EXPECT_EQ(c.Expected, StringsOf(list));
    }
}

TEST(StringListDelimitedText, WritingQuotesBlanksOnlyWhenNotStrict) {
    TStringList list;
    list.SetDelimiter(';');
    Fill(list, {"a b", "c;d", " e", "f\"g"});
    EXPECT_EQ(R"("a b";"c;d";" e";"f""g")", list.DelimitedText());
    list.SetStrictDelimiter(true);
    EXPECT_EQ(R"(a b;"c;d"; e;"f""g")", list.DelimitedText());

    // The reader needs the same delimiter and the strict flag set before it parses. Read loosely,
    // the unquoted "a b" would come back as two strings.
    TStringList back;
    back.SetDelimiter(';');
    back.SetStrictDelimiter(true);
    back.SetDelimitedText(list.DelimitedText());
    EXPECT_EQ(StringsOf(list), StringsOf(back));
}

// ---------------------------------------------------------------- sorting and duplicates

TEST(StringListSorted, KeepsCaseInsensitiveOrderAndFindsByBinarySearch) {
    TStringList list;
    list.SetSorted(true);
    for (const char* s : {"delta", "Bravo", "alpha", "charlie"}) list.Add(s);
    EXPECT_EQ((TStringItems{"alpha", "Bravo", "charlie", "delta"}), StringsOf(list));
    int index = -1;
    EXPECT_TRUE(list.Find("BRAVO", index));
    EXPECT_EQ(1, index);
    // A failed search still sets the index, to the place where the string would be inserted.
    // "beta" falls between alpha at 0 and Bravo at 1, so it gets 1; "zulu" comes after the last
    // string and gets 4, the count.
    EXPECT_FALSE(list.Find("beta", index));
    EXPECT_EQ(1, index);  // where it would go
    EXPECT_FALSE(list.Find("zulu", index));
    EXPECT_EQ(4, index);
    EXPECT_EQ(2, list.IndexOf("CHARLIE"));
    EXPECT_EQ(-1, list.IndexOf("echo"));
}

TEST(StringListSorted, ComparesAsTextSoPunctuationComesFirstAndAccentedLettersFold) {
    TStringList list;
    // Folding goes to lower case, and this data shows it: "_" is 0x5F, below "b" at 0x62 but above
    // "B" at 0x42. Folding to upper case would put "a_" after both "aB" and "AC".
    Fill(list, {"aB", "a_", "AC", "\xC3\xA9t\xC3\xA9"});
    list.Sort();
    EXPECT_EQ((TStringItems{"a_", "aB", "AC", "\xC3\xA9t\xC3\xA9"}), StringsOf(list));
    EXPECT_EQ(3, list.IndexOf("\xC3\x89T\xC3\x89"));
}

TEST(StringListSorted, DuplicatesRule) {
    int first = 1, second = 2;
    {
        TStringList list;
        list.SetSorted(true);
        list.AddObject("b", &first);
        EXPECT_EQ(0, list.AddObject("B", &second));  // dupIgnore answers the existing index
        EXPECT_EQ(1, list.Count());
        // The ignored add must not swap the object either: "b" keeps the one it came with.
        EXPECT_EQ(&first, list.Objects(0));
    }
    {
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(dupError);
        list.Add("b");
        try {
            list.Add("B");
            FAIL() << "no exception";
        } catch (const EStringListError& e) {
            EXPECT_EQ("String list does not allow duplicates", e.Message());
        }
        EXPECT_EQ(1, list.Count());
    }
    {
        TStringList list;
        list.SetSorted(true);
        list.SetDuplicates(dupAccept);
        list.Add("a");
        list.AddObject("b", &first);
        EXPECT_EQ(1, list.AddObject("B", &second));  // goes before the equal ones
        list.Add("c");
        EXPECT_EQ((TStringItems{"a", "B", "b", "c"}), StringsOf(list));
        EXPECT_EQ(&second, list.Objects(1));
        int index = -1;
        EXPECT_TRUE(list.Find("b", index));
        EXPECT_EQ(1, index);  // the first of the equal ones
    }
}

// Strings added in order go to the end, others into their place: either way each add answers
// where its string stands, and a string equal to the last one (ignoring case) is not added twice.
TEST(StringListSorted, FilledInAnyOrderEachStringStandsWhereItsAddSaysAndTheListEndsSorted) {
    const std::vector<TStringItems> fills = {{"a", "b", "c", "d"}, {"d", "c", "b", "a"}, {"b", "d", "a", "c"},
                                      {"a", "b", "B", "c", "d", "D"}, {"a_", "aB", "AC", "\xC3\xA9t\xC3\xA9", "d"}};
    for (const TStringItems& fill : fills) {
        SCOPED_TRACE(fill.front() + ".." + fill.back());
        TStringList list;
        list.SetSorted(true);
        for (const std::string& s : fill) {
            const int index = list.AddObject(s, nullptr);
            // Stops the test here on a negative index, which would otherwise raise an exception in
            // the Strings call below. The place is checked right after the add, since later adds
            // may shift the string.
            ASSERT_GE(index, 0);
            // The comparison ignores case because an ignored duplicate answers the place of the
            // earlier spelling: adding "B" after "b" gives the index of "b".
            EXPECT_TRUE(AnsiSameText(list.Strings(index), s));
        }
        // The expected list is worked out without TStringList: the first spelling of each string
        // is kept, then the rest is sorted. For a, b, B, c, d, D that leaves a, b, c, d. No two
        // strings left compare equal, so the unstable std::sort can give just one order.
        TStringItems sorted;
        for (const std::string& s : fill)
            if (std::none_of(sorted.begin(), sorted.end(), [&](const std::string& t) { return AnsiSameText(s, t); }))
                sorted.push_back(s);
        std::sort(sorted.begin(), sorted.end(), [](const std::string& a, const std::string& b) { return AnsiCompareText(a, b) < 0; });
        EXPECT_EQ(sorted, StringsOf(list));
    }
}

TEST(StringListSorted, UnsortedListsAcceptDuplicatesWhateverTheRule) {
    TStringList list;
    list.SetDuplicates(dupError);
    list.Add("x");
    list.Add("x");
    EXPECT_EQ(2, list.Count());
}

TEST(StringListSorted, ChangesThatWouldBreakTheOrderAreRefused) {
    TStringList list;
    Fill(list, {"c", "a", "b"});
    // Turning sorting on has to sort the strings already present, because later searches rely on
    // the order.
    list.SetSorted(true);
    EXPECT_EQ((TStringItems{"a", "b", "c"}), StringsOf(list));
    // The unary plus turns each lambda into a plain function pointer. Without it the three would
    // have different closure types, and the braced list could not be deduced.
    for (auto change : {+[](TStringList& l) { l.Insert(0, "z"); }, +[](TStringList& l) { l.Put(0, "z"); },
                        +[](TStringList& l) { l.Move(0, 2); }}) {
        try {
            change(list);
            ADD_FAILURE() << "no exception";
        } catch (const EStringListError& e) {
            EXPECT_EQ("Operation not allowed on sorted list", e.Message());
        }
    }
    // All three calls were refused before they changed anything, so the strings still stand as
    // they were sorted.
    EXPECT_EQ((TStringItems{"a", "b", "c"}), StringsOf(list));
}

TEST(StringListSorted, SwitchingCaseSensitivityResortsASortedList) {
    TStringList list;
    list.SetSorted(true);
    list.SetDuplicates(dupAccept);
    Fill(list, {"b", "B", "a", "A"});
    // With equal strings going in front of each other, the fill leaves A, a, B, b. The
    // case-sensitive order puts the small letter first, so the list must be sorted again, or a
    // binary search would run over strings in the wrong order.
    list.SetCaseSensitive(true);
    EXPECT_EQ((TStringItems{"a", "A", "b", "B"}), StringsOf(list));
    EXPECT_EQ(-1, list.IndexOf("c"));
    EXPECT_EQ(1, list.IndexOf("A"));
    EXPECT_EQ(2, list.IndexOf("b"));
}

TEST(StringListSorted, CustomSortOrdersAnUnsortedListAndKeepsObjectsWithTheirStrings) {
    int one = 1, three = 3;
    TStringList list;
    list.AddObject("ccc", &three);
    list.AddObject("a", &one);
    list.Add("bb");
    list.Add("dd");
    // The comparison gets the list and two indexes and answers a negative, zero or positive
    // number. The sizes are cast to int first, since subtracting unsigned sizes would wrap round
    // when the first string is shorter.
    list.CustomSort([](TStringList& l, int i, int j) { return int(l[i].size()) - int(l[j].size()); });
    EXPECT_EQ((TStringItems{"a", "bb", "dd", "ccc"}), StringsOf(list));  // equal lengths keep their order
    EXPECT_EQ(&one, list.Objects(0));
    EXPECT_EQ(&three, list.Objects(3));
}

// ---------------------------------------------------------------- names and values

TEST(StringListValues, NamesValuesAndIndexOfName) {
    TStringList list;
    Fill(list, {"a=1", "B=2", "c", "=x", "d=e=f", "empty="});
    // A line is split at its first separator, so d=e=f has the name d and the value e=f. A line
    // without a separator has no name at all, which differs from an empty name: looking up ""
    // finds "=x" at 3 and passes over "c" at 2.
    EXPECT_EQ("a", list.Names(0));
    EXPECT_EQ("", list.Names(2));
    EXPECT_EQ("", list.Names(3));
    EXPECT_EQ("2", list.Values("b"));
    EXPECT_EQ("e=f", list.Values("D"));
    EXPECT_EQ("", list.Values("c"));
    EXPECT_EQ("", list.ValueFromIndex(2));
    EXPECT_EQ("x", list.ValueFromIndex(3));
    EXPECT_EQ("", list.ValueFromIndex(-1));
    EXPECT_EQ(-1, list.IndexOfName("c"));
    EXPECT_EQ(3, list.IndexOfName(""));
    EXPECT_EQ(5, list.IndexOfName("EMPTY"));
}

TEST(StringListValues, SettingReplacesAddsOrDeletesTheLine) {
    TStringList list;
    Fill(list, {"a=1", "B=2"});
    // Names are matched without regard to case, but the line is rewritten with the name as given:
    // B=2 becomes b=20. An empty value deletes the line, or does nothing if the name is absent.
    list.SetValue("b", "20");
    list.SetValue("new", "v");
    list.SetValue("a", "");
    list.SetValue("absent", "");
    EXPECT_EQ((TStringItems{"b=20", "new=v"}), StringsOf(list));
    list.SetValueFromIndex(0, "21");
    // Index -1 stands for no line yet, so a new one is appended with an empty name. An empty value
    // deletes here too, as the next step shows.
    list.SetValueFromIndex(-1, "w");
    EXPECT_EQ((TStringItems{"b=21", "new=v", "=w"}), StringsOf(list));
    list.SetValueFromIndex(1, "");
    EXPECT_EQ((TStringItems{"b=21", "=w"}), StringsOf(list));
}

TEST(StringListValues, OtherSeparatorAndCaseSensitiveNames) {
    TStringList list;
    list.SetNameValueSeparator(':');
    list.SetCaseSensitive(true);
    Fill(list, {"Key:value", "a=b:c"});
    EXPECT_EQ("value", list.Values("Key"));
    EXPECT_EQ("", list.Values("key"));
    EXPECT_EQ("c", list.Values("a=b"));
}

// ---------------------------------------------------------------- indexes, objects, moves

TEST(StringListIndex, OutOfRangeIndexesRaiseNamingTheIndex) {
    struct TCase {
        const char* Operation;
        // The index the message must name, which is the offending argument and not necessarily the
        // first one: Exchange(0, 5) reports 5. Insert also accepts the count itself, so with three
        // strings its first bad index is 4 and not 3.
        int Index;
        std::function<void(TStringList&)> Call;
    };
    const TCase cases[] = {
        {"Get", -1, [](TStringList& l) { l.Get(-1); }},
        {"Get", 3, [](TStringList& l) { l.Get(3); }},
        {"Put", 3, [](TStringList& l) { l.Put(3, "x"); }},
        {"Objects", 3, [](TStringList& l) { l.Objects(3); }},
        {"PutObject", -1, [](TStringList& l) { l.PutObject(-1, nullptr); }},
        {"Delete", 3, [](TStringList& l) { l.Delete(3); }},
        {"Insert", 4, [](TStringList& l) { l.Insert(4, "x"); }},
        {"Insert", -1, [](TStringList& l) { l.Insert(-1, "x"); }},
        {"Exchange", 5, [](TStringList& l) { l.Exchange(0, 5); }},
        {"Move", 3, [](TStringList& l) { l.Move(0, 3); }},
        {"Move", -1, [](TStringList& l) { l.Move(-1, 0); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Operation);
        TStringList list;
        Fill(list, {"a", "b", "c"});
        try {
            c.Call(list);
            ADD_FAILURE() << "no exception";
        } catch (const EStringListError& e) {
            EXPECT_EQ("List index out of bounds (" + std::to_string(c.Index) + ")", e.Message());
            EXPECT_TRUE(e.InheritsFrom("Exception"));
        }
        EXPECT_EQ((TStringItems{"a", "b", "c"}), StringsOf(list));
    }
}

TEST(StringListIndex, InsertAtTheEndAppends) {
    TStringList list;
    Fill(list, {"a"});
    list.Insert(1, "b");
    list.Insert(0, "z");
    EXPECT_EQ((TStringItems{"z", "a", "b"}), StringsOf(list));
}

TEST(StringListIndex, ExchangeAndMoveCarryObjects) {
    int x = 0, y = 0;
    TStringList list;
    list.AddObject("a", &x);
    list.Add("b");
    list.AddObject("c", &y);
    list.Exchange(0, 2);
    EXPECT_EQ((TStringItems{"c", "b", "a"}), StringsOf(list));
    EXPECT_EQ(&y, list.Objects(0));
    // Move takes the string out and puts it back so that it ends at the target index: c, b, a
    // becomes b, a, c. Deleting index 1 below then shifts "c" and its object from 2 to 1.
    list.Move(0, 2);
    EXPECT_EQ((TStringItems{"b", "a", "c"}), StringsOf(list));
    EXPECT_EQ(&y, list.Objects(2));
    EXPECT_EQ(2, list.IndexOfObject(&y));
    EXPECT_EQ(-1, list.IndexOfObject(&list));
    list.Delete(1);
    EXPECT_EQ(nullptr, list.Objects(0));
    EXPECT_EQ(1, list.IndexOfObject(&y));
}

TEST(StringListIndex, CapacityBelowTheCountIsRefused) {
    TStringList list;
    Fill(list, {"a", "b"});
    list.SetCapacity(10);
    // The list may reserve more than was asked for, so the check is a lower bound.
    EXPECT_GE(list.GetCapacity(), 10);
    try {
        list.SetCapacity(1);
        FAIL() << "no exception";
    } catch (const EStringListError& e) {
        EXPECT_EQ("List capacity out of bounds (1)", e.Message());
    }
}

// ---------------------------------------------------------------- text

TEST(StringListText, SplitsAtAnyLineBreakAndWritesCrLf) {
    // A CR LF pair counts as one break, but LF CR counts as two and leaves an empty line between.
    // A break at the end closes the last line without starting another, so "\n" is one empty line
    // and "a\r\n" is just "a".
    const TParseCase cases[] = {
        {"a\r\nb\nc\rd\r\n\r\ne", {"a", "b", "c", "d", "", "e"}},
        {"a\n\rb", {"a", "", "b"}},
        {"a\r\n", {"a"}},
        {"\n", {""}},
        {"", {}},
    };
    for (const auto& c : cases) {
        TStringList list;
        list.SetText(c.Text);
        EXPECT_EQ(c.Expected, StringsOf(list));
    }
    TStringList list;
    // The length is passed because a constructor taking just the literal would stop at the zero
    // byte. The written text ends each line with a break, the last one included: 3 + 2 + 1 + 2 = 8
    // bytes.
    list.SetText(std::string("x\0y\nz", 5));
    EXPECT_EQ((TStringItems{std::string("x\0y", 3), "z"}), StringsOf(list));
    EXPECT_EQ(std::string("x\0y\r\nz\r\n", 8), list.Text());
    list.SetLineBreak("\n");
    EXPECT_EQ(std::string("x\0y\nz\n", 6), list.Text());
    list.Clear();
    EXPECT_EQ("", list.Text());
}

TEST(StringListText, LoadFromStreamSkipsAByteOrderMarkAndReadsFromThePosition) {
    using namespace std::string_literals;
    // The s suffix keeps the zero bytes of the UTF-16 rows. The marks are separate literals
    // because a hex escape takes in all the hex digits that follow, so the "a" would become part
    // of it.
    const struct {
        std::string Bytes;
        TStringItems Expected;
    } cases[] = {
        {"\xEF\xBB\xBF" "a\r\nb"s, {"a", "b"}},
        {"\xFF\xFE" "a\0\xE9\0\n\0"s, {"a\xC3\xA9"}},
        {"\xFE\xFF" "\0a\0\n\0b"s, {"a", "b"}},
        {"plain"s, {"plain"}},
    };
    for (const auto& c : cases) {
        TStringList list;
        TStringStream stream("skip" + c.Bytes);
        // Starting at 4 puts the byte order mark in the middle of the stream, so it must be looked
        // for at the current position and not at byte 0.
        stream.SetPosition(4);
        list.LoadFromStream(stream);
        EXPECT_EQ(c.Expected, StringsOf(list));
    }
}

TEST(StringListText, FilesRoundTripAndSavingReplacesTheFileWhole) {
    velmora::test::TTempFolder dir;
    const std::string name = dir.File("list.txt");
    TStringList list;
    Fill(list, {"first", "", "caf\xC3\xA9"});
    list.SaveToFile(name);
    EXPECT_EQ("first\r\n\r\ncaf\xC3\xA9\r\n", velmora::test::TTempFolder::Read(name));
    TStringList back;
    back.LoadFromFile(name);
    EXPECT_TRUE(back.Equals(list));
    EXPECT_EQ("list.txt", dir.Listing());
    EXPECT_THROW(back.LoadFromFile(dir.File("absent.txt")), EFOpenError);
    // The failed open left the earlier three strings in place.
    EXPECT_EQ(3, back.Count());

    TMemoryStream stream;
    list.SaveToStream(stream);
    EXPECT_EQ(int64_t(list.Text().size()), stream.Size());
}

// ---------------------------------------------------------------- notifications, assignment

TEST(StringListChange, NotifiesAroundEachChangeAndOnceAroundAnUpdate) {
    TStringList list;
    std::string log;
    list.OnChanging = [&](TStrings* sender) {
        EXPECT_EQ(&list, sender);
        log += "<";
    };
    list.OnChange = [&](TStrings*) { log += ">"; };
    list.Add("a");
    list.Put(0, "b");
    list.Delete(0);
    list.Clear();  // empty already: nothing to tell
    EXPECT_EQ("<><><>", log);

    log.clear();
    // Updates nest. The two changes inside the block add no marks of their own, and the first
    // EndUpdate just brings the count from 2 to 1; the closing mark comes when it reaches 0.
    list.BeginUpdate();
    list.BeginUpdate();
    list.SetCommaText("x,y,z");
    list.Sort();
    list.EndUpdate();
    EXPECT_EQ("<", log);
    list.EndUpdate();
    EXPECT_EQ("<>", log);
    EXPECT_EQ(0, list.UpdateCount());
}

TEST(StringListChange, AssignAndAddStringsGoThroughTheTargetsRules) {
    int tag = 0;
    TStringList source;
    Fill(source, {"b", "a", "B"});
    source.PutObject(1, &tag);
    TStringList target;
    target.SetSorted(true);
    target.Add("old");
    // "old" goes, and the source strings are added under the target's own rules: "B" equals "b"
    // and is ignored, and "a" moves to the front with its object.
    target.Assign(source);
    EXPECT_EQ((TStringItems{"a", "b"}), StringsOf(target));
    EXPECT_EQ(&tag, target.Objects(0));
    target.AddStrings(source);
    EXPECT_EQ(2, target.Count());
    // Assigning a list to itself must keep its strings; clearing the target first would also empty
    // the source.
    target.Assign(target);
    EXPECT_EQ(2, target.Count());
    EXPECT_FALSE(target.Equals(source));
}

// A list that stores its strings elsewhere, overriding only the primitives, still gets the
// shared behaviour through them.
class TVectorStrings : public TStrings {
public:
    int GetCount() const override { return int(FItems.size()); }
    std::string Get(int index) const override { return FItems.at(size_t(index)); }
    // The index must lie between 0 and the count, since the iterator arithmetic does not check it;
    // Delete likewise needs an existing index.
    void Insert(int index, const std::string& s) override { FItems.insert(FItems.begin() + index, s); }
    void Delete(int index) override { FItems.erase(FItems.begin() + index); }
    void Clear() override { FItems.clear(); }
    TStringItems FItems;
};

TEST(StringListBase, DescendantsGetTextValuesAndMovesFromThePrimitives) {
    TVectorStrings list;
    list.SetCommaText(R"(k=v,"x y",z)");
    EXPECT_EQ((TStringItems{"k=v", "x y", "z"}), list.FItems);
    EXPECT_EQ("v", list.Values("K"));
    list.SetValue("k", "w");
    // The list stands at k=w, "x y", z here. The move gives "x y", z, k=w, and the exchange then
    // swaps the first two.
    list.Move(0, 2);
    list.Exchange(0, 1);
    EXPECT_EQ((TStringItems{"z", "x y", "k=w"}), list.FItems);
    EXPECT_EQ(1, list.IndexOf("X Y"));
    EXPECT_EQ("z,\"x y\",k=w", list.CommaText());
    EXPECT_EQ("z\r\nx y\r\nk=w\r\n", list.Text());
}

}  // namespace
