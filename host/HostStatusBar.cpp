/*
 * Draws a sunken text pane and, while a progress is shown, a second pane to its right. The setters
 * store the new state and invalidate the control only when something changed; Paint later draws
 * everything from that state.
 */
#include "host/HostStatusBar.h"

#include "platform/vcl/ExtCtrls.h"

#include <algorithm>

const TClassInfo THostStatusBar::Class = ClassInfoOf<THostStatusBar>("THostStatusBar", &TCustomControl::Class);

THostStatusBar::THostStatusBar(TComponent* owner) : TCustomControl(owner) {
    SetName("StatusBar");
    SetCaption("");
    SetColor(clBtnFace);
    SetAlign(alBottom);
    SetHeight(BarHeight);
}

void THostStatusBar::SetStatusText(const std::string& text) {
    if (Caption() == text) return;
    SetCaption(text);
    Invalidate();
}

void THostStatusBar::SetProgress(bool shown, const std::string& caption, int percent) {
    // Clamped before the comparison, so 120 after 100 is no change and causes no repaint.
    percent = std::clamp(percent, 0, 100);
    if (shown == FProgressShown && caption == FProgressCaption && percent == FProgressPercent) return;
    FProgressShown = shown;
    FProgressCaption = caption;
    FProgressPercent = percent;
    Invalidate();
}

RECT THostStatusBar::ProgressPane() {
    const RECT client = ClientRect();
    // In a client 400 wide the pane runs from 140 to 398; in one narrower than ProgressWidth it
    // starts at the client's left edge.
    return RECT{std::max(client.left, client.right - ProgressWidth), client.top + 2, client.right - 2, client.bottom};
}

void THostStatusBar::Paint() {
    TCanvas& canvas = Canvas();
    const RECT client = ClientRect();
    canvas.Brush().SetColor(clBtnFace);
    canvas.FillRect(client);
    canvas.Font().Assign(&Font());
    canvas.Brush().SetStyle(bsClear);
    // The text pane: sunken, the width the progress pane leaves.
    RECT text{client.left, client.top + 2, FProgressShown ? ProgressPane().left - 2 : client.right - 2, client.bottom};
    // Frame3D also shrinks the rectangle by the border it draws, so the text is placed inside the
    // frame.
    Frame3D(canvas, text, clBtnShadow, clBtnHighlight, 1);
    const int textTop = text.top + (text.bottom - text.top - canvas.TextHeight("Ag")) / 2;
    canvas.TextRect(text, text.left + 3, textTop, Caption());
    if (!FProgressShown) return;
    RECT pane = ProgressPane();
    Frame3D(canvas, pane, clBtnShadow, clBtnHighlight, 1);
    // The caption, then the bar over what is left, the percentage on it.
    const std::string percent = std::to_string(FProgressPercent) + "%";
    // The caption gets at most half the pane, so a long one is cut and the bar keeps its room.
    const int captionWidth = std::min<int>(canvas.TextWidth(FProgressCaption) + 6, (pane.right - pane.left) / 2);
    canvas.TextRect(RECT{pane.left, pane.top, pane.left + captionWidth, pane.bottom}, pane.left + 3, textTop,
                    FProgressCaption);
    RECT bar{pane.left + captionWidth + 2, pane.top + 2, pane.right - 2, pane.bottom - 2};
    // With no room for a bar the percentage is left out too.
    if (bar.right <= bar.left) return;
    canvas.Brush().SetStyle(bsSolid);
    canvas.Brush().SetColor(clWindow);
    canvas.FillRect(bar);
    RECT done = bar;
    // Multiplied before dividing, since FProgressPercent / 100 would be 0 below 100: a bar 150
    // wide at 33 percent is filled for 49 pixels.
    done.right = bar.left + (bar.right - bar.left) * FProgressPercent / 100;
    canvas.Brush().SetColor(clHighlight);
    canvas.FillRect(done);
    canvas.Brush().SetStyle(bsClear);
    const int percentLeft = bar.left + (bar.right - bar.left - canvas.TextWidth(percent)) / 2;
    canvas.TextRect(bar, percentLeft, textTop, percent);
}
