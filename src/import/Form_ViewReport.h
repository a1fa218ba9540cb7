#pragma once
// "View Report": the report lines of a loaded library, read-only, in a fixed-pitch font with both
// scroll bars and no wrapping.
#include "platform/vcl/RichEdit.h"
#include "rtl/Rt_forms.h"
#include "rtl/xp/WinXPButtons.h"

#include <string>
#include <vector>

namespace velmora {

class TViewReportForm : public TServerDialog {
public:
    explicit TViewReportForm(TComponent* AOwner);
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    void AfterConstruction() override;

    // Replaces the shown lines by Lines.
    void LoadReport(const std::vector<std::string>& Lines);

    TRichEdit* ReportRichEdit = nullptr;
    TXPBitBtn* CloseButton = nullptr;
};

// Shows the lines modally in a new "View Report" dialog and frees it.
void ShowReport(const std::vector<std::string>& Lines);

}  // namespace velmora
