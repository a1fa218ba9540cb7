#pragma once
// The host's status bar along the bottom of its main window: the status text the modules send
// (code 2), and while a module runs a progress, its caption, a bar and the percentage in a pane
// on the right. The text is also the control's caption, so scripts can check it.
#include "platform/vcl/Controls.h"

#include <string>

class THostStatusBar : public TCustomControl {
public:
    static constexpr int BarHeight = 20;
    static constexpr int ProgressWidth = 260;

    explicit THostStatusBar(TComponent* owner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }

    void SetStatusText(const std::string& text);
    // Shown: the pane with the caption and the percentage (0 to 100); hidden: no pane.
    void SetProgress(bool shown, const std::string& caption, int percent);
    bool ProgressShown() const { return FProgressShown; }

protected:
    void Paint() override;

private:
    RECT ProgressPane();
    bool FProgressShown = false;
    std::string FProgressCaption;
    int FProgressPercent = 0;
};
