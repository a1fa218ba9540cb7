/*
 * Checks how typed values become text and come back, how serializable objects and lists are
 * created, owned and freed, and how classes are found by registered name. The value tests use a
 * serializer that stores its texts in a map: a typed write converts the value and hands the text
 * to WriteString, and a typed read takes it from ReadString and notes unreadable text in the
 * diagnostics. The object tests use probe classes that count instances and clean-ups in static
 * members, so those counters are reset before they are relied on. The class registry is shared by
 * the process too, and its fixture restores it after each test.
 */
#include "rtl/SystemSerialiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace velmora {
namespace {

// A serializer whose values are a plain map, so each typed operation's text shows directly.
class TMapSerializer : public TSerializer {
public:
    // std::less<> allows a lookup by string view without building a std::string first. Maps
    // compared with this one must be declared with the same comparator.
    std::map<std::string, std::string, std::less<>> Values;
    // A name may carry an attribute after a blank, as in v xsi:type="xsd:int"; only the part
    // before the blank is the key, here and in WriteString. A missing name gives an empty text,
    // which the typed readers take as a reason to leave the variable alone.
    void ReadString(std::string_view name, std::string& value) override {
        auto it = Values.find(TextBeforeBlank(name));
        value = it == Values.end() ? std::string() : it->second;
    }
    void WriteString(std::string_view name, std::string_view value) override {
        Values[std::string(TextBeforeBlank(name))] = value;
    }
};

// The text that stands for a null value of any type, as a std::string so that it compares directly
// with the stored texts.
std::string Null() { return std::string(NullMarker); }

// Counts live instances and which set-up and clean-up ran.
struct TProbe : TSerializable {
    // The descriptor names the class and its parent. StaticClass gives it without an object, and
    // the virtual ClassType gives that of the object's real class.
    static const TSerializableClass& StaticClass() { return SerializableClass<TProbe, TSerializable>("TProbe"); }
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    // Shared by TProbe and the classes derived from it, so a count covers them together.
    static inline int Live = 0;
    static inline int Finalized = 0;
    static inline bool ThrowOnFinalize = false;
    bool Initialized = false;
    TProbe() { ++Live; }
    ~TProbe() override { --Live; }
    void Initialize() override { Initialized = true; }
    void Finalize() override {
        // Counted before the throw, so a clean-up that fails is counted as well.
        ++Finalized;
        if (ThrowOnFinalize) throw Exception("finalize failed");
    }
};

struct TProbeChild : TProbe {
    static const TSerializableClass& StaticClass() { return SerializableClass<TProbeChild, TProbe>("TProbeChild"); }
    const TSerializableClass& ClassType() const override { return StaticClass(); }
};

// Has a descriptor like any other class but cannot be instantiated because of Pure. It is used to
// see what creation does with such a class.
struct TAbstractProbe : TSerializable {
    static const TSerializableClass& StaticClass() {
        return SerializableClass<TAbstractProbe, TSerializable>("TAbstractProbe");
    }
    const TSerializableClass& ClassType() const override { return StaticClass(); }
    virtual void Pure() = 0;
};

TEST(SystemSerialiser, WrittenTextsOfTypedValues) {
    TMapSerializer s;
    // The sentinel of a type is written as the null marker and not as a number.
    s.WriteInteger("i1", NullInteger);
    s.WriteInteger("i2", -42);
    s.WriteInteger("i3", 2147483647);
    // A boolean is a byte with three meanings: 255 is null, 0 is false, and other values such as 1
    // and 2 are true.
    s.WriteBoolean("b1", 255);
    s.WriteBoolean("b2", 0);
    s.WriteBoolean("b3", 1);
    s.WriteBoolean("b4", 2);
    s.WriteSingle("s1", NullSingle);
    s.WriteSingle("s2", 0.5f);
    // The nearest single to 0.1 is slightly larger, and fifteen significant digits make that
    // visible: 0.100000001490116.
    s.WriteSingle("s3", 0.1f);
    s.WriteDouble("d1", -1.17e38);
    s.WriteDouble("d2", 0.5);
    s.WriteDouble("d3", 1e20);
    s.WriteDouble("d4", 0.000001);
    // Has eighteen digits, so it is rounded to fifteen and written as 1.23456789012346E17.
    s.WriteDouble("d5", 123456789012345678.0);
    s.WriteDouble("d6", -1.17e38 * (1 + 1e-17));  // the same text as the sentinel
    s.WriteDouble("d7", 0);
    // Day 0 at midnight counts as no date and is written as the null marker.
    s.WriteDateTime("t1", 0);
    s.WriteDateTime("t2", EncodeDateTime(2009, 6, 1, 14, 5, 9, 30));
    // The same moment as above: WriteDate keeps the day part and WriteTime the part within the
    // day.
    s.WriteDate("t3", EncodeDateTime(2009, 6, 1, 14, 5, 9, 30));
    s.WriteTime("t4", EncodeDateTime(2009, 6, 1, 14, 5, 9, 30));
    // A time alone is a fraction of day 0. It is not zero, so it is written in full with that
    // day's date, 1899-12-30.
    s.WriteDateTime("t5", EncodeTime(14, 5, 9, 30));
    s.WriteDate("t6", 0);
    // The list gives the names in order of their values, so 1 is b. A value past the end, such as
    // 7, takes the last name, c.
    s.WriteEnum("e1", 1, "a|b|c");
    s.WriteEnum("e2", 7, "a|b|c");
    s.WriteEnum("e3", 0, "a|b|c");
    // The lowest 64-bit value is written as a subtraction because 9223372036854775808 does not fit
    // a signed literal.
    s.WriteInt64("l1", -9223372036854775807LL - 1);
    s.WriteInt64("l2", 0);
    // A currency holds ten-thousandths: 125000 is 12.5, -1 is -0.0001, and 30000 is 3 with no
    // trailing zeros.
    s.WriteCurrency("c1", TCurrency{125000});
    s.WriteCurrency("c2", TCurrency{-1});
    s.WriteCurrency("c3", TCurrency{30000});

    // The whole map is compared, so a name missing or written in addition fails just as a wrong
    // text does.
    const std::map<std::string, std::string, std::less<>> expected = {
        {"i1", Null()},
        {"i2", "-42"},
        {"i3", "2147483647"},
        {"b1", Null()},
        {"b2", "false"},
        {"b3", "true"},
        {"b4", "true"},
        {"s1", Null()},
        {"s2", "0.5"},
        {"s3", "0.100000001490116"},
        {"d1", Null()},
        {"d2", "0.5"},
        {"d3", "1E20"},
        {"d4", "1E-6"},
        {"d5", "1.23456789012346E17"},
        {"d6", Null()},
        {"d7", "0"},
        {"t1", Null()},
        {"t2", "2009-06-01T14:05:09.030Z"},
        {"t3", "2009-06-01"},
        {"t4", "14:05:09.030Z"},
        {"t5", "1899-12-30T14:05:09.030Z"},
        {"t6", Null()},
        {"e1", "b"},
        {"e2", "c"},
        {"e3", "a"},
        {"l1", "-9223372036854775808"},
        {"l2", "0"},
        {"c1", "12.5"},
        {"c2", "-0.0001"},
        {"c3", "3"},
    };
    EXPECT_EQ(expected, s.Values);
}

TEST(SystemSerialiser, GeneralFloatTextIsPlainFromOneHundredThousandth) {
    struct Case {
        double Value;
        const char* Text;
        bool Rounded = false;  // more than fifteen significant digits
    };
    // Values sit on both sides of the two limits. From 0.00001 upward small values are plain, and
    // just below that 0.0000099999 becomes 9.9999E-6. At the upper end fifteen whole digits are
    // still plain, while 1e15 needs sixteen and becomes 1E15.
    const Case cases[] = {
        {0.00005, "0.00005"},
        {0.0001, "0.0001"},
        {0.00001, "0.00001"},
        {-0.000015, "-0.000015"},
        {0.0000123456789012345, "0.0000123456789012345"},
        // Rounds to fifteen digits first, and so up to the smallest plain value.
        {0.0000099999999999999999, "0.00001", true},
        {0.0000099999, "9.9999E-6"},
        {0.000001, "1E-6"},
        {-1.5e-300, "-1.5E-300"},
        {1e20, "1E20"},
        {123456789012345.0, "123456789012345"},
        {1e15, "1E15"},
        {0, "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text);
        TMapSerializer s;
        s.WriteDouble("d", c.Value);
        EXPECT_EQ(c.Text, s.Values["d"]);
        EXPECT_EQ(c.Text, FloatToXMLText(c.Value));
        // Starts at a value no case uses, so a read that leaves the variable alone is noticed.
        double back = 7;
        s.ReadDouble("d", back);
        // A rounded value reads back as the value its text names.
        EXPECT_EQ(c.Rounded ? std::strtod(c.Text, nullptr) : c.Value, back);
        // Writing the value read back gives the same text again, so repeated saving does not make
        // a number drift, even one that was rounded the first time.
        EXPECT_EQ(c.Text, FloatToXMLText(back));
    }
    // Texts written before, in scientific notation below 0.0001, still read.
    TMapSerializer old;
    // The reader accepts both notations for the same number: 5E-5 must give the same double as
    // 0.00005.
    old.Values = {{"a", "5E-5"}, {"b", "1E-5"}, {"c", "1.5E-5"}};
    double a = 0, b = 0, c = 0;
    old.ReadDouble("a", a);
    old.ReadDouble("b", b);
    old.ReadDouble("c", c);
    EXPECT_EQ(0.00005, a);
    EXPECT_EQ(0.00001, b);
    EXPECT_EQ(0.000015, c);
}

// Covers the forms the readers accept. For integers, $ and 0x introduce hexadecimal and leading
// blanks are skipped, but trailing letters make the text unreadable. 2147483648 is one past the
// largest 32-bit value, so it is read as 0 with a diagnostic and does not wrap round.
TEST(SystemSerialiser, ReadTextsOfTypedValues) {
    struct TCase {
        const char* Text;
        int32_t Integer;
        bool IntegerBad;
    } integers[] = {
        {"12", 12, false},      {"-7", -7, false},   {"$1F", 31, false},          {"0x10", 16, false},
        {"12x", 0, true},       {"abc", 0, true},    {"2147483648", 0, true},     {" 5", 5, false},
        {"\xC3\xBFNIL\xC3\xBF", NullInteger, false},
    };
    for (const auto& c : integers) {
        SCOPED_TRACE(c.Text);
        TMapSerializer s;
        TSerializerDiagnostics diagnostics;
        s.SetDiagnostics(&diagnostics);
        s.Values["v"] = c.Text;
        // No case expects 99, so the check also shows that unreadable text sets the variable to 0
        // and does not leave it as it was.
        int32_t value = 99;
        // The name is passed with its attribute, yet the diagnostic must speak of plain "v".
        s.ReadInteger("v xsi:type=\"xsd:int\"", value);
        EXPECT_EQ(c.Integer, value);
        // Stops the test on a mismatch, because the first diagnostic is indexed below.
        ASSERT_EQ(c.IntegerBad ? 1u : 0u, diagnostics.size());
        if (c.IntegerBad) {
            EXPECT_EQ("Value \"" + std::string(c.Text) + "\" of \"v\" is not a 32-bit integer; read as 0",
                      diagnostics[0].Text);
        }
    }

    TMapSerializer s;
    TSerializerDiagnostics diagnostics;
    s.SetDiagnostics(&diagnostics);
    s.Values = {{"b1", "true"}, {"b2", "True"}, {"b3", "1"}, {"b4", Null()}, {"b5", "false"},
                {"d1", "0.5"},  {"d2", "1E20"}, {"d3", "x"}, {"d4", Null()}, {"s1", Null()},
                {"e1", "c"},    {"e2", "C"},    {"e3", "x"}, {"l1", " -12abc"}, {"l2", "$FF"},
                {"l3", "none"}, {"c1", "12.5"}, {"c2", "1.23456"}, {"c3", "1,5"}};
    // Each variable starts at something other than its expected result, so every read has to
    // write. Only true and 1 give 1; True with a capital is unreadable and gives 0, and the null
    // marker gives 255.
    uint8_t b1 = 0, b2 = 1, b3 = 0, b4 = 0, b5 = 1;
    s.ReadBoolean("b1", b1);
    s.ReadBoolean("b2", b2);
    s.ReadBoolean("b3", b3);
    s.ReadBoolean("b4", b4);
    s.ReadBoolean("b5", b5);
    EXPECT_EQ(1, b1);
    EXPECT_EQ(0, b2);
    EXPECT_EQ(1, b3);
    EXPECT_EQ(255, b4);
    EXPECT_EQ(0, b5);
    double d1 = 1, d2 = 1, d3 = 1, d4 = 1;
    s.ReadDouble("d1", d1);
    s.ReadDouble("d2", d2);
    s.ReadDouble("d3", d3);
    s.ReadDouble("d4", d4);
    EXPECT_EQ(0.5, d1);
    EXPECT_EQ(1e20, d2);
    EXPECT_EQ(0, d3);
    EXPECT_EQ(NullDouble, d4);
    float s1 = 0;
    s.ReadSingle("s1", s1);
    EXPECT_EQ(NullSingle, s1);
    // Names are matched with exact letter case. C and the unknown x both fall back to index 0, the
    // first name, and leave a diagnostic.
    uint8_t e1 = 9, e2 = 9, e3 = 9;
    s.ReadEnum("e1", e1, "a|b|c");
    s.ReadEnum("e2", e2, "a|b|c");
    s.ReadEnum("e3", e3, "a|b|c");
    EXPECT_EQ(2, e1);
    EXPECT_EQ(0, e2);
    EXPECT_EQ(0, e3);
    // ReadInt64 is more lenient than ReadInteger: it takes the leading number of " -12abc" and
    // notes nothing, where ReadInteger refuses 12x. Text without any leading number still counts
    // as unreadable.
    int64_t l1 = 1, l2 = 1, l3 = 1;
    s.ReadInt64("l1", l1);
    s.ReadInt64("l2", l2);
    s.ReadInt64("l3", l3);
    EXPECT_EQ(-12, l1);
    EXPECT_EQ(255, l2);
    EXPECT_EQ(0, l3);
    // 1.23456 is 12345.6 ten-thousandths and rounds to 12346. The decimal sign is a point whatever
    // the locale, so 1,5 is unreadable and replaces the 7 with 0.
    TCurrency c1, c2, c3{7};
    s.ReadCurrency("c1", c1);
    s.ReadCurrency("c2", c2);
    s.ReadCurrency("c3", c3);
    EXPECT_EQ(125000, c1.Value);
    EXPECT_EQ(12346, c2.Value);
    EXPECT_EQ(0, c3.Value);

    // Every value that had to be read as 0 is noted, and only those.
    std::vector<std::string> bad;
    // Cuts the text before the part that names the expected type, leaving the value and the name.
    // The entries come in the order of the reads above.
    for (const auto& d : diagnostics) bad.push_back(d.Text.substr(0, d.Text.find(" is not")));
    EXPECT_EQ((std::vector<std::string>{"Value \"True\" of \"b2\"", "Value \"x\" of \"d3\"", "Value \"C\" of \"e2\"",
                                        "Value \"x\" of \"e3\"", "Value \"none\" of \"l3\"", "Value \"1,5\" of \"c3\""}),
              bad);
}

// Nothing is stored under x, so ReadString gives an empty text. The starting values are neither
// zero nor null, so a reader that writes either of them is caught.
TEST(SystemSerialiser, EmptyOrMissingTextLeavesEveryVariableAlone) {
    TMapSerializer s;
    int32_t i = 5;
    uint8_t b = 1, e = 2;
    float f = 1.5f;
    double d = 2.5;
    TDateTime t = 3.25;
    int64_t l = 7;
    TCurrency c{11};
    s.ReadInteger("x", i);
    s.ReadBoolean("x", b);
    s.ReadSingle("x", f);
    s.ReadDouble("x", d);
    s.ReadDateTime("x", t);
    // The date and time readers share one variable, and its 3.25 has to outlast all three.
    s.ReadDate("x", t);
    s.ReadTime("x", t);
    s.ReadEnum("x", e, "a|b|c");
    s.ReadInt64("x", l);
    s.ReadCurrency("x", c);
    EXPECT_EQ(5, i);
    EXPECT_EQ(1, b);
    EXPECT_EQ(1.5f, f);
    EXPECT_EQ(2.5, d);
    EXPECT_EQ(3.25, t);
    EXPECT_EQ(2, e);
    EXPECT_EQ(7, l);
    EXPECT_EQ(11, c.Value);
}

// The number a marker is read into has to be recognised again by the writer. If it differed from
// the sentinel, a null would be saved as an ordinary number.
TEST(SystemSerialiser, SentinelsSurviveAWriteAndReadBack) {
    TMapSerializer s;
    float single = 1;
    s.Values["s"] = Null();
    s.ReadSingle("s", single);
    s.WriteSingle("s2", single);
    EXPECT_EQ(Null(), s.Values["s2"]);
    double number = 1;
    s.Values["d"] = Null();
    s.ReadDouble("d", number);
    s.WriteDouble("d2", number);
    EXPECT_EQ(Null(), s.Values["d2"]);
}

TEST(SystemSerialiser, DateTextsReadBack) {
    const TDateTime noon = EncodeDate(2009, 6, 1) + EncodeTime(12, 0, 0, 0);
    // Fractions of a second are read by place: .5 is 500 ms, .12 is 120 ms, and .1234 is cut to
    // 123 ms. Before day 0 the day is negative while the time still adds to its size, so 06:00 on
    // 1899-12-29 is day -1 with a quarter day, -1.25. A date with a zone letter but no time, a day
    // not in the calendar, and a time without seconds are refused.
    struct TCase {
        const char* Text;
        TXMLDateKind Kind;
        TDateTime Value;
        bool Valid;
    } cases[] = {
        {"2009-06-01T14:05:09.030Z", TXMLDateKind::DateTime, EncodeDateTime(2009, 6, 1, 14, 5, 9, 30), true},
        {"2009-06-01", TXMLDateKind::DateTime, EncodeDate(2009, 6, 1), true},
        {"2009-06-01T", TXMLDateKind::DateTime, EncodeDate(2009, 6, 1), true},
        {"14:05:09", TXMLDateKind::DateTime, EncodeTime(14, 5, 9, 0), true},
        // A time without fraction but with its zone letter is the time, not midnight.
        {"14:05:09Z", TXMLDateKind::Time, EncodeTime(14, 5, 9, 0), true},
        {"2009-06-01T14:05:09Z", TXMLDateKind::DateTime, EncodeDateTime(2009, 6, 1, 14, 5, 9, 0), true},
        {"14:05:09.5", TXMLDateKind::Time, EncodeTime(14, 5, 9, 500), true},
        {"14:05:09.12Z", TXMLDateKind::Time, EncodeTime(14, 5, 9, 120), true},
        {"14:05:09.1234Z", TXMLDateKind::Time, EncodeTime(14, 5, 9, 123), true},
        {"14:05:09.000Z", TXMLDateKind::Time, EncodeTime(14, 5, 9, 0), true},
        {"2009-06-01T12:00:00.000Z", TXMLDateKind::DateTime, noon, true},
        {"1899-12-29T06:00:00.000Z", TXMLDateKind::DateTime, -1.25, true},
        {"2009-06-01Z", TXMLDateKind::Date, 0, false},
        {"2009-02-30", TXMLDateKind::Date, 0, false},
        {"25:00:00", TXMLDateKind::Time, 0, false},
        {"14:05", TXMLDateKind::Time, 0, false},
        {"abc", TXMLDateKind::DateTime, 0, false},
        {"", TXMLDateKind::DateTime, 0, false},
        {"\xC3\xBFNIL\xC3\xBF", TXMLDateKind::DateTime, 0, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Text);
        TMapSerializer s;
        TSerializerDiagnostics diagnostics;
        s.SetDiagnostics(&diagnostics);
        s.Values["v"] = c.Text;
        // The value expected to stay when the text is empty.
        TDateTime value = 42;
        switch (c.Kind) {
            case TXMLDateKind::DateTime: s.ReadDateTime("v", value); break;
            case TXMLDateKind::Date: s.ReadDate("v", value); break;
            case TXMLDateKind::Time: s.ReadTime("v", value); break;
        }
        // There are three outcomes: an empty text leaves 42 and notes nothing, an unreadable one
        // gives 0 with one diagnostic, and the null marker gives 0 without any.
        EXPECT_DOUBLE_EQ(*c.Text ? c.Value : 42, value);
        EXPECT_EQ(c.Valid || !*c.Text ? 0u : 1u, diagnostics.size());
    }
}

TEST(SystemSerialiser, DateTimeTextsRoundTripToTheMillisecond) {
    // The first millisecond of year 1 and the last of year 9999 mark the ends of the range. -1.25
    // lies before day 0, and 0.5 is a time on day 0 itself.
    const TDateTime values[] = {EncodeDateTime(2009, 6, 1, 14, 5, 9, 30), EncodeDateTime(1, 1, 1, 0, 0, 0, 1),
                                EncodeDateTime(9999, 12, 31, 23, 59, 59, 999), -1.25, 0.5};
    for (TDateTime v : values) {
        SCOPED_TRACE(v);
        TMapSerializer s;
        s.WriteDateTime("t", v);
        TDateTime back = 0;
        s.ReadDateTime("t", back);
        // Compared with CompareDateTime and not with ==, because the text holds whole milliseconds
        // and the rebuilt double need not match in its last bits.
        EXPECT_EQ(0, CompareDateTime(v, back)) << s.Values["t"];
    }
}

TEST(SystemSerialiser, DatesOutsideTheCalendarAreLeftOutWithADiagnostic) {
    TMapSerializer s;
    TSerializerDiagnostics diagnostics;
    s.SetDiagnostics(&diagnostics);
    // A billion days lies far beyond year 9999, and NaN is no date at all. Both are written as the
    // null marker, with one diagnostic each.
    s.WriteDateTime("t", 1e9);
    s.WriteDateTime("n", std::nan(""));
    EXPECT_EQ(Null(), s.Values["t"]);
    EXPECT_EQ(Null(), s.Values["n"]);
    EXPECT_EQ(2u, diagnostics.size());
}

TEST(SystemSerialiser, TextRoutines) {
    // SplitAtChar changes its argument: it returns the part before the first separator and leaves
    // the rest, so later separators stay in the text.
    std::string text = "ns1:a:b";
    EXPECT_EQ("ns1", SplitAtChar(text, ':'));
    EXPECT_EQ("a:b", text);
    // Without a separator the whole text is returned and the variable is left empty, which lets a
    // loop run until nothing remains.
    text = "abc";
    EXPECT_EQ("abc", SplitAtChar(text, ':'));
    EXPECT_EQ("", text);
    text = "GUID xsi:type=\"xsd:string\"";
    EXPECT_EQ("GUID", SplitAtBlank(text));
    EXPECT_EQ("xsi:type=\"xsd:string\"", text);
    // The same cut as SplitAtBlank, but the rest is dropped and the argument stays as it is.
    EXPECT_EQ("GUID", TextBeforeBlank("GUID xsi:type=\"xsd:string\""));
    EXPECT_EQ("GUID", TextBeforeBlank("GUID"));
    EXPECT_EQ("ULB_DItem", TypeLocalName("ns1:ULB_DItem"));
    EXPECT_EQ("string", TypeLocalName("xsd:string"));
    EXPECT_EQ("schema", TypeLocalName("schema"));
    EXPECT_EQ("    ", Spaces(4));
    // A negative count gives an empty text, so a computed indentation may fall below zero.
    EXPECT_EQ("", Spaces(-1));
    EXPECT_TRUE(TextToBool("true"));
    EXPECT_TRUE(TextToBool("1"));
    EXPECT_FALSE(TextToBool("TRUE"));
    EXPECT_EQ("true", BoolToText(7));

    // Leading blanks are skipped and text after the number is ignored. Sixteen hexadecimal digits
    // fill all 64 bits, so sixteen Fs read as -1, but a decimal number one past the maximum is
    // invalid and gives 0.
    struct {
        const char* Text;
        int64_t Value;
        bool Valid;
    } numbers[] = {{"42", 42, true},
                   {"  -42 apples", -42, true},
                   {"$ff", 255, true},
                   {"0xFFFFFFFFFFFFFFFF", -1, true},
                   {"9223372036854775807", 9223372036854775807LL, true},
                   {"-9223372036854775808", -9223372036854775807LL - 1, true},
                   {"9223372036854775808", 0, false},
                   {"x1", 0, false},
                   {"", 0, false}};
    for (const auto& n : numbers) {
        SCOPED_TRACE(n.Text);
        // Set to the opposite of the expected answer, so the call has to write it.
        bool valid = !n.Valid;
        EXPECT_EQ(n.Value, TextToInt64(n.Text, &valid));
        EXPECT_EQ(n.Valid, valid);
    }
}

TEST(SystemSerialiser, CreationRunsInitializeAndDestroyRunsFinalize) {
    TProbe::Live = 0;
    TProbe::Finalized = 0;
    // The class is chosen at run time by its descriptor. Initialize has already run when the
    // pointer comes back.
    TSerializable* object = CreateSerializable(TProbeChild::StaticClass());
    ASSERT_NE(nullptr, object);
    EXPECT_TRUE(static_cast<TProbe*>(object)->Initialized);
    EXPECT_EQ("TProbeChild", object->ClassName());
    EXPECT_TRUE(object->InheritsFrom(TProbe::StaticClass()));
    EXPECT_FALSE(TProbe::StaticClass().InheritsFrom(TProbeChild::StaticClass()));
    // Destroy runs Finalize and then frees the object, so the pointer must not be used afterwards.
    object->Destroy();
    EXPECT_EQ(0, TProbe::Live);
    EXPECT_EQ(1, TProbe::Finalized);
    // A class that cannot be instantiated gives null and not an exception, so callers that pick a
    // class at run time have to check.
    EXPECT_EQ(nullptr, CreateSerializable(TAbstractProbe::StaticClass()));
}

TEST(SystemSerialiser, CountedObjectGoesWithItsLastReference) {
    TProbe::Live = 0;
    TProbe* object = CreateSerializable<TProbe>();
    // A new object starts with no references. One that is never counted has to be freed with
    // Destroy.
    EXPECT_EQ(0u, object->RefCount());
    object->ObjAddRef();
    object->ObjAddRef();
    EXPECT_EQ(1u, object->ObjRelease());
    EXPECT_EQ(1, TProbe::Live);
    // The release that brings the count to 0 frees the object, so only the returned count and the
    // static counter are looked at here.
    EXPECT_EQ(0u, object->ObjRelease());
    EXPECT_EQ(0, TProbe::Live);
}

class SerializableList : public ::testing::Test {
protected:
    void SetUp() override {
        TProbe::Live = 0;
        TProbe::Finalized = 0;
        // Cleared before and after each test, since a flag left set would make later clean-ups of
        // probes throw.
        TProbe::ThrowOnFinalize = false;
    }
    void TearDown() override { TProbe::ThrowOnFinalize = false; }
};

TEST_F(SerializableList, AddNewMakesItemsOfItsClass) {
    // The descriptor is the class AddNew creates, and true makes the list own its items.
    auto list = MakeSerializable<TSerializableList>(&TProbeChild::StaticClass(), true);
    list->AddNew();
    list->AddNew();
    ASSERT_EQ(2, list->Count());
    EXPECT_EQ("TProbeChild", list->GetItem(1)->ClassName());
    EXPECT_TRUE(static_cast<TProbe*>(list->GetItem(0))->Initialized);
    list->SetItemClass(nullptr);
    // With no item class there is nothing to create, so the list stays as it was.
    list->AddNew();
    EXPECT_EQ(2, list->Count());
    list.reset();
    EXPECT_EQ(0, TProbe::Live);
}

TEST_F(SerializableList, OnlyAnOwningListFreesItsItems) {
    TProbe* a = CreateSerializable<TProbe>();
    TProbe* b = CreateSerializable<TProbe>();
    {
        auto list = MakeSerializable<TSerializableList>();
        list->Add(a);
        list->Add(b);
        list->Clear();
        EXPECT_EQ(0, list->Count());
        // Added again so that the list is not empty when it goes: neither Clear nor the end of a
        // list that does not own its items may free them.
        list->Add(a);
    }
    EXPECT_EQ(2, TProbe::Live);
    {
        // This list takes over the same two objects and frees them at the end of the block.
        auto list = MakeSerializable<TSerializableList>(&TProbe::StaticClass(), true);
        list->Add(a);
        list->Add(b);
    }
    EXPECT_EQ(0, TProbe::Live);
}

TEST_F(SerializableList, ClearOwnedFreesAndRestoresTheSettingEvenWhenAnItemFails) {
    auto list = MakeSerializable<TSerializableList>();
    list->Add(CreateSerializable<TProbe>());
    // Frees the items although the list does not own them. Ownership is switched on just for this
    // call and must be off again afterwards.
    list->ClearOwned();
    EXPECT_EQ(0, TProbe::Live);
    EXPECT_FALSE(list->OwnsItems());

    // Items whose clean-up fails are freed all the same, and so are the ones after them.
    list->Add(CreateSerializable<TProbe>());
    list->Add(CreateSerializable<TProbe>());
    TProbe::ThrowOnFinalize = true;
    TProbe::Finalized = 0;
    // Both clean-ups fail, yet both items are finalized and freed and the list ends up empty. The
    // exception reaches the caller only after that.
    EXPECT_THROW(list->ClearOwned(), Exception);
    EXPECT_FALSE(list->OwnsItems());
    EXPECT_EQ(0, list->Count());
    EXPECT_EQ(2, TProbe::Finalized);
    EXPECT_EQ(0, TProbe::Live);

    // So is an owning list whose items fail when the list itself goes.
    TSerializableList* owning = CreateSerializable<TSerializableList>(&TProbe::StaticClass(), true);
    owning->AddNew();
    EXPECT_THROW(owning->Destroy(), Exception);
    EXPECT_EQ(0, TProbe::Live);
}

TEST_F(SerializableList, IndexesOutsideTheList) {
    auto list = MakeSerializable<TSerializableList>(&TProbe::StaticClass(), true);
    list->AddNew();
    // ItemPtr is the lookup for an index that may be wrong and gives null. GetItem and Delete
    // raise EListError for the same index.
    EXPECT_NE(nullptr, list->ItemPtr(0));
    EXPECT_EQ(nullptr, list->ItemPtr(1));
    EXPECT_EQ(nullptr, list->ItemPtr(-1));
    EXPECT_THROW(list->GetItem(1), EListError);
    EXPECT_THROW(list->Delete(-1), EListError);
    try {
        list->GetItem(5);
    } catch (const EListError& e) {
        EXPECT_EQ("List index out of bounds (5)", e.Message());
    }
}

// Taking an item out passes it to the caller even when the list owns its items, so the two removed
// here have to be destroyed by hand.
TEST_F(SerializableList, DeleteAndRemoveLeaveTheItemAlive) {
    auto list = MakeSerializable<TSerializableList>(&TProbe::StaticClass(), true);
    list->AddNew();
    list->AddNew();
    list->AddNew();
    TSerializable* first = list->GetItem(0);
    TSerializable* last = list->GetItem(2);
    list->Delete(0);
    // Remove returns the index the item had. The last item moved from 2 to 1 when the first was
    // deleted; a second attempt finds nothing and gives -1.
    EXPECT_EQ(1, list->Remove(last));
    EXPECT_EQ(-1, list->Remove(last));
    EXPECT_EQ(1, list->Count());
    // One item is still in the list and two are out of it, but none has been freed.
    EXPECT_EQ(3, TProbe::Live);
    first->Destroy();
    last->Destroy();
}

// The registry is the process's: each test puts back the entries it found, so the names it
// registers for the probe classes decide nothing in a later test.
class SerializableRegistry : public ::testing::Test {
protected:
    void TearDown() override {
        // Emptied before the old entries are added back in their old order. Order counts, because
        // the first entry under a name is the one a lookup finds.
        FreeSerializableRegistrations();
        for (const TSerializableRegistration& entry : FFound) RegisterSerializableClass(entry.Name, *entry.Class);
    }

private:
    // Filled when the fixture is constructed, before the test body can register anything.
    const std::vector<TSerializableRegistration> FFound = SerializableRegistrations();
};

TEST_F(SerializableRegistry, FindsByExactNameAndFallsBackToTheExpectedClass) {
    RegisterSerializableClass("RegistryTest_Probe", TProbe::StaticClass());
    // A second class under a name already taken is kept in the registry, but a lookup by that name
    // still finds the first.
    RegisterSerializableClass("RegistryTest_Probe", TProbeChild::StaticClass());
    RegisterSerializableClass("RegistryTest_Child", TProbeChild::StaticClass());

    EXPECT_EQ(&TProbe::StaticClass(), &FindSerializableClass("RegistryTest_Probe", TSerializable::StaticClass()));
    // Names are compared with their letter case, so this spelling is unknown and the expected
    // class is returned in its place.
    EXPECT_EQ(&TSerializable::StaticClass(),
              &FindSerializableClass("registrytest_probe", TSerializable::StaticClass()));
    EXPECT_EQ(&TSerializable::StaticClass(), &FindSerializableClass("RegistryTest_None", TSerializable::StaticClass()));
    // A registered class that does not derive from the expected one is not used.
    EXPECT_EQ(&TSerializableList::StaticClass(),
              &FindSerializableClass("RegistryTest_Probe", TSerializableList::StaticClass()));
    // A registered class that derives from the expected one is preferred to it.
    EXPECT_EQ(&TProbeChild::StaticClass(), &FindSerializableClass("RegistryTest_Child", TProbe::StaticClass()));

    auto probe = MakeSerializable<TProbe>();
    auto child = MakeSerializable<TProbeChild>();
    // The reverse lookup goes by class and not by name. For the child it finds the second entry
    // made above, although a search for that name never returns TProbeChild.
    EXPECT_EQ("RegistryTest_Probe", GetSerializableClassName(probe.get()));
    // The first name of exactly this class.
    EXPECT_EQ("RegistryTest_Probe", GetSerializableClassName(child.get()));
    EXPECT_EQ("", GetSerializableClassName(nullptr));
    auto list = MakeSerializable<TSerializableList>();
    EXPECT_EQ("", GetSerializableClassName(list.get()));
}

TEST_F(SerializableRegistry, AnUnregisteredDerivedClassHasNoName) {
    // Derives from a class that gets registered below but is not registered itself.
    struct TUnregistered : TProbe {
        static const TSerializableClass& StaticClass() {
            return SerializableClass<TUnregistered, TProbe>("TUnregistered");
        }
        const TSerializableClass& ClassType() const override { return StaticClass(); }
    };
    RegisterSerializableClass("RegistryTest_Base", TProbe::StaticClass());
    auto object = MakeSerializable<TUnregistered>();
    // The reverse lookup does not fall back to the parent. Answering with the base's name would
    // make a reader create a TProbe in place of the derived object.
    EXPECT_EQ("", GetSerializableClassName(object.get()));
}

}  // namespace
}  // namespace velmora
