#include "src/panel/Form_Velmora.h"

#include "platform/vcl/FormReader.h"
#include "src/model/LifeCycleManager.h"

const TClassInfo TDesignLibraryForm::Class =
    ClassInfoOf<TDesignLibraryForm>("TDesignLibraryForm", &TPortalServerPanelForm::Class);

TDesignLibraryForm* DesignLibraryForm = nullptr;

namespace {

const TFormFileRegistrar PanelForm("Form_Velmora.dfm", R"(object DesignLibraryForm: TDesignLibraryForm
  Left = 0
  Top = 0
  Caption = 'Velmora'
  ClientHeight = 600
  ClientWidth = 400
  Color = 14347504
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'MS Sans Serif'
  Font.Style = []
end
)");

IPortalCallManager* LifeCycleCallManager() {
    TPortalCallManager* manager = velmora::LifeCycleManagerInstance();
    return manager;
}

}  // namespace

TDesignLibraryForm::TDesignLibraryForm(TComponent* AOwner) : TPortalServerPanelForm(AOwner, LifeCycleCallManager()) {}

TDesignLibraryForm::~TDesignLibraryForm() {
    if (DesignLibraryForm == this) DesignLibraryForm = nullptr;
}

TPanelTabFrame* TDesignLibraryForm::ActiveTabFrame() { return nullptr; }

void TDesignLibraryForm::HostDragOver(IUnknown* Feedback) {
    if (TPanelTabFrame* frame = ActiveTabFrame()) frame->HostDragOver(Feedback);
}

void TDesignLibraryForm::HostDrop(IUnknown* Data) {
    if (TPanelTabFrame* frame = ActiveTabFrame()) frame->HostDrop(Data);
}

void TDesignLibraryForm::HostDragEnter(int32_t Value) {
    if (TPanelTabFrame* frame = ActiveTabFrame()) frame->HostDragEnter(Value);
}

void TDesignLibraryForm::HostDragLeave(int32_t Value) {
    if (TPanelTabFrame* frame = ActiveTabFrame()) frame->HostDragLeave(Value);
}
