/*
 * Keeps a date-time value and the text of an edit control in step, in both directions. The free
 * functions work on the format alone, without a window: one turns a value into text, one reads
 * text back, and one steps the field at a text position. The control passes typed text through
 * TakeText and key or button steps through Step; both store their result with SetDateTime, which
 * rewrites the text and reports a change. ShowValue clears the modified flag, so a set flag marks
 * typed text that has yet to be taken.
 */
#include "platform/vcl/DateTimePicker.h"

#include "platform/gdi/Gdi.h"
#include "platform/vcl/TypInfo.h"
#include "platform/vcl/VclMessages.h"
#include "platform/win/Messages.h"
#include "platform/win/WinUser.h"

#include <cctype>
#include <cstdio>

namespace velmora::pickers {

namespace {

enum TField { fYear, fMonth, fDay, fHour, fMinute, fNone };

struct TToken {
    const char* Text;
    TField Field;
    int Width;
};
// Letter case tells the month "MM" from the minute "mm". No token is the start of another, so the
// order of the entries does not affect matching.
constexpr TToken Tokens[] = {{"yyyy", fYear, 4}, {"MM", fMonth, 2}, {"dd", fDay, 2}, {"HH", fHour, 2}, {"mm", fMinute, 2}};

// The token starting at position I of the format; nil when none.
const TToken* TokenAt(const std::string& Format, size_t I) {
    // Near the end of the format, compare sees fewer characters than the token has and reports a
    // difference, so a cut-off token such as "yy" counts as plain characters.
    for (const TToken& token : Tokens)
        if (Format.compare(I, std::char_traits<char>::length(token.Text), token.Text) == 0) return &token;
    return nullptr;
}

struct TFields {
    int Year = 0, Month = 0, Day = 0, Hour = 0, Minute = 0;
    int& operator[](TField Field) {
        switch (Field) {
            case fYear: return Year;
            case fMonth: return Month;
            case fDay: return Day;
            case fHour: return Hour;
            default: return Minute;
        }
    }
};

TFields Decode(TDateTime Value) {
    TFields f;
    int second = 0, ms = 0;
    DecodeDate(Value, f.Year, f.Month, f.Day);
    DecodeTime(Value, f.Hour, f.Minute, second, ms);
    return f;
}

}  // namespace

std::string FormatPickerText(const std::string& Format, TDateTime Value) {
    TFields f = Decode(Value);
    std::string text;
    for (size_t i = 0; i < Format.size();) {
        if (const TToken* token = TokenAt(Format, i)) {
            char digits[16];
            // Width is a minimum: month 3 becomes "03", while a longer number would keep all its
            // digits.
            std::snprintf(digits, sizeof digits, "%0*d", token->Width, f[token->Field]);
            text += digits;
            i += std::char_traits<char>::length(token->Text);
        } else {
            text += Format[i++];
        }
    }
    return text;
}

// Value is written only on success, so a caller's variable keeps its content when false is
// returned.
bool ParsePickerText(const std::string& Format, const std::string& Text, TDateTime Base, TDateTime& Value) {
    TFields f = Decode(Base);
    size_t at = 0;
    for (size_t i = 0; i < Format.size();) {
        if (const TToken* token = TokenAt(Format, i)) {
            int number = 0, digits = 0;
            // Width is a maximum here, so "2024-3-5" fits "yyyy-MM-dd". Fields with no separator
            // need all their digits: "930" read as "HHmm" gives hour 93 and is refused below. The
            // limit of four digits also keeps number from overflowing.
            while (at < Text.size() && digits < token->Width && std::isdigit(static_cast<unsigned char>(Text[at]))) {
                number = number * 10 + (Text[at++] - '0');
                ++digits;
            }
            if (digits == 0) return false;
            f[token->Field] = number;
            i += std::char_traits<char>::length(token->Text);
        } else {
            if (at >= Text.size() || Text[at] != Format[i]) return false;
            ++at;
            ++i;
        }
    }
    // Left-over text after the last format character is a mismatch too.
    if (at != Text.size()) return false;
    TDateTime date = 0, time = 0;
    // No token carries seconds, so the time is encoded with zero seconds and milliseconds.
    if (!TryEncodeDate(f.Year, f.Month, f.Day, date) || !TryEncodeTime(f.Hour, f.Minute, 0, 0, time)) return false;
    Value = date + time;
    return true;
}

// Walks the format while counting positions in the formatted text, where a token takes Width
// characters and any other character takes one. In "yyyy-MM-dd", positions 0 to 4 step the year, 5
// to 7 the month and 8 to 10 the day.
TDateTime StepPickerField(const std::string& Format, TDateTime Base, int Position, int Delta) {
    // The field whose text holds the position (or ends right before it).
    int at = 0;
    for (size_t i = 0; i < Format.size();) {
        const TToken* token = TokenAt(Format, i);
        const int width = token ? token->Width : 1;
        // Both ends count as inside the field, so a caret at the very end of the text still finds
        // a field that ends there. Where two fields touch, as in "HHmm", position 2 goes to the
        // earlier one.
        if (token && Position >= at && Position <= at + width) {
            switch (token->Field) {
                case fYear: return IncYear(Base, Delta);
                case fMonth: return IncMonth(Base, Delta);
                case fDay: return IncDay(Base, Delta);
                case fHour: return IncHour(Base, Delta);
                default: return IncMinute(Base, Delta);
            }
        }
        at += width;
        i += token ? std::char_traits<char>::length(token->Text) : 1;
    }
    return Base;
}

}  // namespace velmora::pickers

namespace {

void PickerProperties(TPropertyList& l) {
    l.Float<TDateTimePicker>("DateTime", &TDateTimePicker::DateTime, &TDateTimePicker::SetDateTime);
    l.Enum<TDateTimePicker, TDateTimeKind>("Kind", {"dtkDate", "dtkTime"}, &TDateTimePicker::Kind,
                                           &TDateTimePicker::SetKind);
    l.Str<TDateTimePicker>("Format", &TDateTimePicker::Format, &TDateTimePicker::SetFormat);
    l.Bool<TDateTimePicker>("ShowUpDown", &TDateTimePicker::ShowUpDown, &TDateTimePicker::SetShowUpDown);
}

// ButtonRect is the one user of this width, so painting and hit testing stay in agreement.
constexpr int UpDownWidth = 15;

}  // namespace

const TClassInfo TDateTimePicker::Class =
    ClassInfoOf<TDateTimePicker>("TDateTimePicker", &TCustomEdit::Class, PickerProperties);

namespace {
const TClassRegistration DateTimePickerRegistration({&TDateTimePicker::Class}, {&TDateTimePicker::Class});
}  // namespace

TDateTimePicker::TDateTimePicker(TComponent* owner) : TCustomEdit(owner) {
    FDateTime = Now();
    ShowValue();
}

std::string TDateTimePicker::DisplayFormat() const {
    if (!FFormat.empty()) return FFormat;
    return FKind == dtkDate ? "yyyy-MM-dd" : "HH:mm";
}

TDateTime TDateTimePicker::Date() const { return DateOf(FDateTime); }
TDateTime TDateTimePicker::Time() const { return TimeOf(FDateTime); }

// The text is rewritten even for an equal value, which turns a typed "2024-3-5" into "2024-03-05".
// The handler runs last, when value and text already agree.
void TDateTimePicker::SetDateTime(TDateTime value) {
    const bool changed = value != FDateTime;
    FDateTime = value;
    ShowValue();
    if (changed && OnDateTimeChange) OnDateTimeChange(this);
}

// With a format of its own the picker shows the same text as before, but the kind still decides
// which part of the value TakeText replaces.
void TDateTimePicker::SetKind(TDateTimeKind value) {
    FKind = value;
    ShowValue();
}

void TDateTimePicker::SetFormat(const std::string& value) {
    FFormat = value;
    ShowValue();
}

void TDateTimePicker::SetShowUpDown(bool value) {
    FShowUpDown = value;
    Invalidate();
}

void TDateTimePicker::ShowValue() {
    SetText(velmora::pickers::FormatPickerText(DisplayFormat(), FDateTime));
    // This has to follow SetText, so that text written by the picker itself does not count as
    // typed.
    SetModified(false);
}

bool TDateTimePicker::Step(int Position, int Delta) {
    const TDateTime stepped = velmora::pickers::StepPickerField(DisplayFormat(), FDateTime, Position, Delta);
    if (stepped == FDateTime) return false;
    SetDateTime(stepped);
    // SetDateTime has replaced the text, so the caret is put back for the next step to hit the
    // same field.
    SetSelStart(Position);
    return true;
}

bool TDateTimePicker::TakeText() {
    TDateTime value = 0;
    if (!velmora::pickers::ParsePickerText(DisplayFormat(), Text(), FDateTime, value)) {
        ShowValue();
        return false;
    }
    // Only this picker's part of the value is taken from the text.
    SetDateTime(FKind == dtkDate ? DateOf(value) + TimeOf(FDateTime) : DateOf(FDateTime) + TimeOf(value));
    return true;
}

void TDateTimePicker::KeyDown(WORD& key, TShiftState shift) {
    if (key == VK_UP || key == VK_DOWN) {
        // Typed text is taken first, so the step starts from what the user sees. If it cannot be
        // read, the old value is shown again and stepped instead.
        if (Modified()) TakeText();
        Step(SelStart(), key == VK_UP ? 1 : -1);
        // A zero key marks the key as handled, and the inherited handler is skipped as well.
        key = 0;
        return;
    }
    if (key == VK_RETURN) TakeText();
    TCustomEdit::KeyDown(key, shift);
}

// The halves share the middle line without overlapping, and an odd pixel goes to the lower one: a
// client area of 100 by 21 gives rows 0 to 9 to Up and 10 to 20 to Down.
RECT TDateTimePicker::ButtonRect(bool up) {
    const RECT client = ClientRect();
    const int middle = client.bottom / 2;
    return up ? RECT{client.right - UpDownWidth, 0, client.right, middle}
              : RECT{client.right - UpDownWidth, middle, client.right, client.bottom};
}

void TDateTimePicker::MouseDown(TMouseButton button, TShiftState shift, int x, int y) {
    if (FShowUpDown && button == mbLeft && Enabled()) {
        for (bool up : {true, false}) {
            const RECT r = ButtonRect(up);
            // Right and bottom edges are excluded, so a click on the middle line hits only the
            // lower button.
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                if (Modified()) TakeText();
                // Without the focus, and so without a caret, the last field steps.
                const int position = Focused() ? SelStart() : int(Text().size());
                Step(position, up ? 1 : -1);
                return;
            }
        }
    }
    TCustomEdit::MouseDown(button, shift, x, y);
}

void TDateTimePicker::PaintWindow(HDC dc) {
    // The edit paints first, since the buttons lie inside its client area and would otherwise be
    // covered.
    TCustomEdit::PaintWindow(dc);
    if (!FShowUpDown) return;
    for (bool up : {true, false}) {
        RECT r = ButtonRect(up);
        DrawFrameControl(dc, &r, DFC_SCROLL, (up ? DFCS_SCROLLUP : DFCS_SCROLLDOWN) | (Enabled() ? 0 : DFCS_INACTIVE));
    }
}

void TDateTimePicker::Dispatch(TMessage& message) {
    // Typed text is taken before the inherited exit handling, which then finds the value up to
    // date.
    if (message.Msg == CM_EXIT && Modified()) TakeText();
    TCustomEdit::Dispatch(message);
}
