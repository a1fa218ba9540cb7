#pragma once
// The rich edit as the module uses it: a read-only view of lines of text in the control's font,
// never wrapped, scrolled by its scroll bars (both when asked), the wheel and the keys (arrows,
// Page Up and Down, Home and End with Ctrl for the ends). Editing, formatting and the clipboard
// of a full rich edit are not there; ReadOnly and WordWrap are kept for the form files, and the
// text is drawn unwrapped whatever WordWrap says.
#include "platform/rtl/StringList.h"
#include "platform/vcl/Controls.h"

#include <memory>
#include <string>

enum class TScrollStyle { None, Horizontal, Vertical, Both };

class TRichEdit : public TWinControl {
public:
    explicit TRichEdit(TComponent* owner);
    ~TRichEdit() override;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    // The text, one entry a line; a change redraws the view and resets its scroll bars.
    TStrings* Lines() const { return FLines.get(); }
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool value) { FReadOnly = value; }
    bool WordWrap() const { return FWordWrap; }
    void SetWordWrap(bool value) { FWordWrap = value; }
    TScrollStyle ScrollBars() const { return FScrollBars; }
    void SetScrollBars(TScrollStyle value);

    // The first line shown and how many pixels the text is scrolled to the left.
    int TopLine() const { return FTopLine; }
    void SetTopLine(int line);
    int LeftOffset() const { return FLeftOffset; }
    void SetLeftOffset(int pixels);
    // The height of a line and the width of the widest line in the control's font.
    int LineHeight();
    int TextWidth();
    // Lines that fit wholly in the view (at least 1).
    int LinesPerPage();

    void CreateWnd() override;
    void Dispatch(TMessage& message) override;
    void KeyDown(WORD& key, TShiftState shift) override;
    bool DoMouseWheel(TShiftState shift, int delta, POINT pos) override;

protected:
    void PaintWindow(HDC dc) override;

private:
    void LinesChanged();
    void UpdateScrollBars();
    RECT TextRect();
    void Scroll(int bar, WORD code);

    std::unique_ptr<TStringList> FLines;
    bool FReadOnly = true;
    bool FWordWrap = true;
    TScrollStyle FScrollBars = TScrollStyle::None;
    int FTopLine = 0;
    int FLeftOffset = 0;
    int FTextWidth = -1;  // measured on demand
    bool FInScrollUpdate = false;
};
