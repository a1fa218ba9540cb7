#pragma once
// The date and time pickers: an edit showing one date-time value in a fixed format of the fields
// "yyyy", "MM", "dd", "HH" and "mm" (any other character is shown as it is). The user types over
// the text, which is taken when it reads as a valid value in that format (Enter or leaving the
// edit; otherwise the text goes back to the value); the Up and Down keys, and with ShowUpDown the
// two buttons at the right edge, step the field under the caret (the last field while the picker
// has no focus), carrying into the next larger field. The value keeps its other part: a date picker
// keeps the time of day, a time picker the date.
#include "platform/rtl/DateTime.h"
#include "platform/vcl/StdCtrls.h"

#include <string>

enum TDateTimeKind { dtkDate, dtkTime };

class TDateTimePicker : public TCustomEdit {
public:
    explicit TDateTimePicker(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    TDateTime DateTime() const { return FDateTime; }
    void SetDateTime(TDateTime value);
    // The date part and the time-of-day part of the value.
    TDateTime Date() const;
    TDateTime Time() const;
    TDateTimeKind Kind() const { return FKind; }
    void SetKind(TDateTimeKind value);
    // Empty: "yyyy-MM-dd" for a date, "HH:mm" for a time.
    const std::string& Format() const { return FFormat; }
    void SetFormat(const std::string& value);
    bool ShowUpDown() const { return FShowUpDown; }
    void SetShowUpDown(bool value);

    // Steps the field at the text position (Delta +1 or -1); true when the value changed.
    bool Step(int Position, int Delta);
    // Takes the text when it reads as a value; false (and the text back to the value) otherwise.
    bool TakeText();
    // The effective format.
    std::string DisplayFormat() const;

    TNotifyEvent OnDateTimeChange;

protected:
    void KeyDown(WORD& key, TShiftState shift) override;
    void MouseDown(TMouseButton button, TShiftState shift, int x, int y) override;
    void PaintWindow(HDC dc) override;
    void Dispatch(TMessage& message) override;

private:
    void ShowValue();
    RECT ButtonRect(bool up);

    TDateTime FDateTime = 0;
    TDateTimeKind FKind = dtkDate;
    std::string FFormat;
    bool FShowUpDown = false;
};

namespace velmora::pickers {
// The value in the format; "yyyy", "MM", "dd", "HH", "mm" are replaced by the zero-padded fields.
std::string FormatPickerText(const std::string& Format, TDateTime Value);
// The text read in the format: every field its digits, every other character itself. Fields the
// format lacks come from Base. False for text that does not fit or names no valid date or time.
bool ParsePickerText(const std::string& Format, const std::string& Text, TDateTime Base, TDateTime& Value);
// The value with the field at text Position (of the format) stepped by Delta; Base when the
// position holds no field.
TDateTime StepPickerField(const std::string& Format, TDateTime Base, int Position, int Delta);
}  // namespace velmora::pickers
