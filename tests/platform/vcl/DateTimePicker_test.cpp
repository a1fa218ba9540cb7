// The date and time pickers: their texts in a format, what typed text they take, the field the
// Up and Down keys and the up-down buttons step, and the part of the value each keeps.
#include "platform/vcl/DateTimePicker.h"

#include "platform/vcl/FormReader.h"
#include "platform/win/WindowSystem.h"
#include "tests/platform/vcl/VclTestSupport.h"

namespace {

using namespace velmora;
using namespace velmora::vcl::test;
using namespace velmora::pickers;

// Seconds and milliseconds are fixed at zero, so expected values fall on whole minutes, and
// leaving out h and m gives midnight.
TDateTime At(int Y, int M, int D, int h = 0, int m = 0) { return EncodeDateTime(Y, M, D, h, m, 0, 0); }

TEST(PickerText, ValuesShowInTheirFormat) {
    struct Case {
        const char *Format, *Text;
    } const cases[] = {
        {"yyyy-MM-dd", "2030-06-01"}, {"HH:mm", "09:05"}, {"dd.MM.yyyy HH:mm", "01.06.2030 09:05"}, {"", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Format);
        EXPECT_EQ(c.Text, FormatPickerText(c.Format, At(2030, 6, 1, 9, 5)));
    }
}

TEST(PickerText, TypedTextIsTakenOnlyWhenItNamesAValidValue) {
    // The base supplies the part of the value a format does not name. Typing "2030-06-01" under
    // "yyyy-MM-dd" keeps 08:30, and typing "12:00" under "HH:mm" keeps 15 January 2024.
    const TDateTime base = At(2024, 1, 15, 8, 30);
    struct Case {
        const char *Format, *Text;
        bool Valid;
        TDateTime Value;
    } const cases[] = {
        {"yyyy-MM-dd", "2030-06-01", true, At(2030, 6, 1, 8, 30)},  // the time is kept
        {"yyyy-MM-dd", "2030-6-1", true, At(2030, 6, 1, 8, 30)},
        {"HH:mm", "12:00", true, At(2024, 1, 15, 12, 0)},           // the date is kept
        {"yyyy-MM-dd", "2030-02-30", false, 0},
        {"yyyy-MM-dd", "2030/06/01", false, 0},
        {"yyyy-MM-dd", "2030-06-01x", false, 0},
        {"yyyy-MM-dd", "", false, 0},
        {"HH:mm", "24:00", false, 0},
        {"HH:mm", "12:60", false, 0},
        {"HH:mm", "ab:cd", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " " + c.Text);
        // The start value is compared with nothing: a refused text is judged by the false result
        // alone, so the 0 in those rows is a filler.
        TDateTime value = -1;
        EXPECT_EQ(c.Valid, ParsePickerText(c.Format, c.Text, base, value));
        if (c.Valid) {
            EXPECT_EQ(c.Value, value);
        }
    }
}

TEST(PickerText, TheFieldAtThePositionStepsAndCarries) {
    // The last minute of a year makes steps up carry as far as they can. One minute more gives
    // 2031-01-01 00:00, and one day more gives 1 January 2031 with the time kept.
    const TDateTime base = At(2030, 12, 31, 23, 59);
    struct Case {
        const char* Format;
        int Position, Delta;
        TDateTime Value;
    } const cases[] = {
        {"yyyy-MM-dd", 0, 1, At(2031, 12, 31, 23, 59)},
        {"yyyy-MM-dd", 5, 1, At(2031, 1, 31, 23, 59)},
        {"yyyy-MM-dd", 10, 1, At(2031, 1, 1, 23, 59)},  // the caret after the day
        {"HH:mm", 1, -1, At(2030, 12, 31, 22, 59)},
        {"HH:mm", 4, 1, At(2031, 1, 1, 0, 0)},
        {"HH:mm", 2, 1, At(2031, 1, 1, 0, 59)},  // between the fields: the hour it ends
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.Format) + " " + std::to_string(c.Position));
        // Position counts characters from 0. In "HH:mm", 1 lies inside the hour, 2 just before the
        // colon, and 4 inside the minutes.
        EXPECT_EQ(c.Value, StepPickerField(c.Format, base, c.Position, c.Delta));
    }
}

class DateTimePickerTest : public VclTest {
protected:
    // Both pickers take FForm as owner and parent, so the destructor frees only the form. They lie
    // side by side without overlapping, which the clicks by screen position rely on.
    DateTimePickerTest() {
        FForm = Create<TForm>(nullptr, TCustomForm::TNew{});
        FForm->SetBorderStyle(bsNone);
        FForm->SetBounds(0, 0, 300, 100);
        Date = new TDateTimePicker(FForm);
        Date->SetParent(FForm);
        Date->SetBounds(10, 10, 100, 21);
        Time = new TDateTimePicker(FForm);
        Time->SetParent(FForm);
        Time->SetBounds(120, 10, 70, 21);
        Time->SetKind(dtkTime);
        Time->SetShowUpDown(true);
        FForm->Show();
        Pump();
    }
    ~DateTimePickerTest() override { FForm->Free(); }
    TForm* FForm;
    TDateTimePicker* Date;
    TDateTimePicker* Time;
};

TEST_F(DateTimePickerTest, TypedTextCountsAfterEnterAndBadTextGoesBack) {
    Date->SetDateTime(At(2024, 1, 1, 10, 0));
    Date->SetFocus();
    // Ten backspaces from the end clear the ten characters of "2024-01-01" before the new date is
    // typed. Enter then takes the text, and the time of 10:00 stays.
    Key(VK_END);
    for (int i = 0; i < 10; ++i) Key(VK_BACK);
    Type(u"2030-06-01");
    Key(VK_RETURN);
    EXPECT_EQ(At(2030, 6, 1, 10, 0), Date->DateTime());
    // SetText puts the text in without keys, so TakeText is called directly. On failure it returns
    // false and the text is made again from the value still held.
    Date->SetText("not a date");
    EXPECT_FALSE(Date->TakeText());
    EXPECT_EQ("2030-06-01", Date->Text());
    EXPECT_EQ(At(2030, 6, 1, 10, 0), Date->DateTime());
}

TEST_F(DateTimePickerTest, UpAndDownStepTheFieldAtTheCaretAndTheButtonsTheMinutes) {
    Time->SetDateTime(At(2030, 6, 1, 11, 59));
    EXPECT_EQ("11:59", Time->Text());
    Time->SetFocus();
    // Home puts the caret in the hour, so Up turns 11:59 into 12:59 and leaves the minutes alone.
    Key(VK_HOME);
    Key(VK_UP);
    EXPECT_EQ("12:59", Time->Text());
    // Four pixels in from the right edge lies on the up-down buttons. A click near the top steps
    // up, one near the bottom steps down.
    const int right = Time->ClientWidth() - 4;
    // The caret is still in the hour, so the button steps the hour too, from 12:59 to 13:59.
    ClickAt(Time->ClientToScreen(POINT{right, 3}));
    EXPECT_EQ(At(2030, 6, 1, 13, 59), Time->DateTime());
    Time->SetSelStart(0);
    ClickAt(Time->ClientToScreen(POINT{right, Time->ClientHeight() - 3}));
    EXPECT_EQ(At(2030, 6, 1, 12, 59), Time->DateTime());
    // Position 5 is behind the minutes, so this click adds a minute and 12:59 carries into 13:00.
    Time->SetSelStart(5);
    ClickAt(Time->ClientToScreen(POINT{right, 3}));
    EXPECT_EQ(At(2030, 6, 1, 13, 0), Time->DateTime());
    // A disabled picker ignores the same click, so the value stays at 13:00.
    Time->SetEnabled(false);
    ClickAt(Time->ClientToScreen(POINT{right, 3}));
    EXPECT_EQ(At(2030, 6, 1, 13, 0), Time->DateTime());
}

TEST_F(DateTimePickerTest, APickerReadsItsPropertiesFromAFormFile) {
    auto* form = Create<TForm>(nullptr, TCustomForm::TNew{});
    // In 47270.5 the whole part counts days and the fraction is the time of day: half a day is
    // noon, shown as "12:00" and returned by Time() as 0.5.
    ReadComponentFromText(form, R"(object PickerForm: TForm
  object Picker: TDateTimePicker
    Left = 8
    Top = 8
    Width = 80
    Height = 21
    Kind = dtkTime
    Format = 'HH:mm'
    ShowUpDown = True
    DateTime = 47270.5
  end
end
)", "PickerForm.dfm");
    auto* picker = form->Find<TDateTimePicker>("Picker");
    ASSERT_NE(nullptr, picker);
    EXPECT_EQ(dtkTime, picker->Kind());
    EXPECT_TRUE(picker->ShowUpDown());
    EXPECT_EQ("12:00", picker->Text());
    EXPECT_EQ(0.5, picker->Time());
    form->Free();
}

}  // namespace
