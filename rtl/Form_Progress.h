#pragma once
// The small dialog a workspace activation shows while it waits for the workspace's refresh: a
// centred text, a progress bar and a Cancel button. It is shown without being modal; the one
// who shows it moves the bar, and each move lets the application's pending messages run, so
// completions and the Cancel click arrive meanwhile.
#include "platform/vcl/ComCtrls.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/StdCtrls.h"
#include "rtl/Rt_forms.h"

#include <string>

class TProgressDialog : public TServerDialog {
public:
    // Without owner; Text goes into Label1.
    explicit TProgressDialog(const std::string& Text);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    void SetRange(int Min, int Max);
    // Moves the bar, then processes every pending message of the application.
    void SetPosition(int Value);
    // Set once Cancel was clicked.
    bool Cancelled() const { return FCancelled; }

    TPanel* Panel1 = nullptr;
    TLabel* Label1 = nullptr;
    TProgressBar* ProgressBar1 = nullptr;
    TButton* Btn_Cancel = nullptr;

private:
    void Btn_CancelClick(TObject* Sender);

    std::string FText;
    bool FCancelled = false;
};
