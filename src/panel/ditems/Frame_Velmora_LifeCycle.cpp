// The Life Cycle page of the D-Items tab: the phase diagram of the focused revision drawn on the
// page's panels, arrows and labels (DItemsLifeCycleDiagram decides the look), and the action
// labels, which release a new revision of the item through the model.
#include "src/panel/ditems/Frame_Velmora.h"

#include "platform/gdi/Resources.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/VclMessages.h"
#include "platform/win/Modules.h"
#include "rtl/RT_ClientProcs.h"
#include "rtl/xp/XPInstrument.h"
#include "rtl/xp/XPLabels.h"
#include "rtl/xp/XPPanels.h"
#include "src/model/LifeCycleManager.h"
#include "src/model/LifeCycleManager_Queries.h"
#include "src/model/LifeCycleManager_Records.h"
#include "src/panel/FrameComponents.h"
#include "src/panel/ditems/Frame_Velmora_LifeCycleParts.h"

namespace velmora {

using records::GUIDOf;

namespace {

// The picture of an arrow: the module's bitmap of the image's own name.
void LoadArrowPicture(TImage* Image) {
    // The bitmap resource must be named exactly like the component, so renaming an arrow image on
    // the form means renaming its resource too.
    const HMODULE module = win::ThisModule();
    // An arrow without a resource of its name keeps the picture it already has. The test comes
    // first because LoadFromResourceName raises an exception when the resource is missing.
    if (!FindResourceA(module, Image->Name(), RT_BITMAP)) return;
    Image->Picture()->Bitmap()->LoadFromResourceName(module, Image->Name());
}

// Calls Handler on the mouse entering or leaving the control, after its own handling.
void HookHover(TControl* Control, std::function<void(TControl*, bool)> Handler) {
    // The old window procedure is copied into the new one, so hooks chain: hooking a control twice
    // calls both handlers, the earlier hook's first.
    TControl::TWndMethod previous = Control->WindowProc;
    Control->WindowProc = [Control, previous, Handler](TMessage& Message) {
        previous(Message);
        if (Message.Msg == CM_MOUSEENTER || Message.Msg == CM_MOUSELEAVE) Handler(Control, Message.Msg == CM_MOUSEENTER);
    };
}

}  // namespace

// The page's components are looked up by name on the first call and kept, and later calls return
// the same set. It is filled in a local and stored only when complete, so a lookup that throws
// leaves the member empty and the next call starts over.
TVelmoraFrame::TLifeCycleParts& TVelmoraFrame::LifeCycleParts() {
    if (FLifeCycleParts) return *FLifeCycleParts;
    using panel::NeedComponent;
    const TComponent& root = *this;
    auto parts = std::make_shared<TLifeCycleParts>();
    parts->ScrollBox_LifeCycle = NeedComponent<TScrollBox>(root, "ScrollBox_LifeCycle");
    for (int i = 0; i < DiagramPanelCount; ++i) {
        const TDiagramPanelNames& names = DiagramPanelNames[i];
        parts->Panels[i] = NeedComponent<TXPExtPanel>(root, names.Panel);
        parts->Labels[i] = NeedComponent<TXPSmoothLabel>(root, names.Label);
        // Some panels have no kind label in the name table. Their entry is null, and whoever walks
        // KindLabels must test for it.
        parts->KindLabels[i] = names.KindLabel ? NeedComponent<TXPSmoothLabel>(root, names.KindLabel) : nullptr;
    }
    for (int i = 0; i < DiagramArrowCount; ++i) {
        // An arrow and its action label share the index and the name suffix from DiagramActions,
        // so index i means the same action in both arrays.
        parts->Arrows[i] = NeedComponent<TImage>(root, std::string("Image_LifeCycleAction_") + DiagramActions[i].Name);
        parts->ActionLabels[i] = NeedComponent<TXPLabel>(root, std::string("Label_LifeCycleAction_") + DiagramActions[i].Name);
    }
    parts->PopupMenu_Parameters = NeedComponent<TPopupMenu>(root, "PopupMenu_Parameters");
    parts->MenuItem_Param_Add = NeedComponent<TMenuItem>(root, "MenuItem_Param_Add");
    parts->MenuItem_Param_Edit = NeedComponent<TMenuItem>(root, "MenuItem_Param_Edit");
    parts->MenuItem_Param_Delete = NeedComponent<TMenuItem>(root, "MenuItem_Param_Delete");
    parts->Label_ImportCSV = NeedComponent<TXPLabel>(root, "Label_ImportCSV");
    parts->TabSheet_BOM = NeedComponent<TWinControl>(root, "TabSheet_BOM");
    FLifeCycleParts = std::move(parts);
    return *FLifeCycleParts;
}

// Wires the page's controls to the frame's handlers and leaves the diagram cleared. It is meant to
// run once per frame, as each further run would wrap the labels' window procedures again.
void TVelmoraFrame::SetupLifeCycleAndParameters() {
    TLifeCycleParts& p = LifeCycleParts();
    for (TImage* arrow : p.Arrows) LoadArrowPicture(arrow);
    // All action labels share one handler, which gets the clicked label as Sender.
    for (TXPLabel* label : p.ActionLabels) label->OnClick = [this](TObject* Sender) { DoLifeCycleActionClick(Sender); };
    for (int i = 0; i < DiagramPanelCount; ++i)
        for (TControl* label : {static_cast<TControl*>(p.Labels[i]), static_cast<TControl*>(p.KindLabels[i])})
            if (label)
                HookHover(label, [this](TControl* Label, bool Entered) {
                    if (Entered)
                        LabelLifeCyclePhase_MouseEnter(Label);
                    else
                        LabelLifeCyclePhase_MouseLeave(Label);
                });
    p.PopupMenu_Parameters->OnPopup = [this](TObject* Sender) { PopupMenu_ParametersPopup(Sender); };
    p.MenuItem_Param_Add->OnClick = [this](TObject* Sender) { MenuItem_Param_AddClick(Sender); };
    p.MenuItem_Param_Edit->OnClick = [this](TObject* Sender) { MenuItem_Param_EditClick(Sender); };
    p.MenuItem_Param_Delete->OnClick = [this](TObject* Sender) { MenuItem_Param_DeleteClick(Sender); };
    p.Label_ImportCSV->OnClick = [this](TObject* Sender) { Label_ImportCSVClick(Sender); };
    // The deletion of a design item completes here without passing HandleNotification; a failure
    // was reported where it was made.
    DeleteDItemCompleted = [this](IPortalNotification* Notification) {
        ComPtr<IManagerNotification> manager;
        bool success = false;
        // The flag starts as false, so a notification that does not support IManagerNotification
        // counts as not successful and the completion step is not run.
        if (Supports(Notification, &manager)) manager->GetSuccess(&success);
        if (success) RunCompletionStep(TCompletionStep::DItemDeleted, Notification, nullptr);
    };
    ClearLifeCycle();
}

void TVelmoraFrame::ClearLifeCycle() { ApplyLifeCycleDiagram(ClearedLifeCycleDiagram()); }

// Draws the diagram for one revision from the index, the phases and the release command's
// availability. With an empty GUID, no index, or a revision or item that is not found, it returns
// before drawing and the page keeps its present look.
void TVelmoraFrame::ShowLifeCycle(const std::string& RevisionGUID) {
    TLifeCycleManager* manager = LifeCycleManagerInstance();
    ComPtr<IULB_DItemRevision> revision, working, effective;
    {
        // The index is held only inside this block. The revisions found are kept in the ComPtrs
        // declared outside it, which hold their own references for the work below.
        const TLifeCycleIndexPtr index = manager->Index();
        if (!index || RevisionGUID.empty()) return;
        revision = index->Find<IULB_DItemRevision>(WideString(RevisionGUID));
        ComPtr<IULB_DItem> item;
        if (revision) GetRevisionDItem(index.get(), revision.Get(), item);
        if (!revision || !item) return;
        GetItemRevisionHistory(index.get(), item.Get(), nullptr, working, effective);
    }
    // The focused revision is classed by comparing its GUID with those of the item's working and
    // effective revisions.
    const TRevisionState kind = DiagramRevisionKind(RevisionGUID, GUIDOf(working.Get()), GUIDOf(effective.Get()));
    const TLifeCyclePhase effectivePhase =
        manager->PhaseFromGUID(records::Text(effective.Get(), &IULB_DItemRevision::GetPhaseGUID));
    const TLifeCyclePhase ownPhase = manager->PhaseFromGUID(records::Text(revision.Get(), &IULB_DItemRevision::GetPhaseGUID));
    // Availability is asked for the focused revision, not the effective one, and goes into the
    // diagram builder rather than straight to the labels.
    const bool canAct = CommandManagerInstance()->IsCommandAvailable(cmdReleaseNewRevision, revision.Get());
    ApplyLifeCycleDiagram(BuildLifeCycleDiagram(effectivePhase, ownPhase, kind, canAct));
}

// Copies a finished look onto the controls. Each panel, arrow and label is set on every call,
// shown or hidden, so nothing from the diagram drawn before is left over.
void TVelmoraFrame::ApplyLifeCycleDiagram(const TLifeCycleDiagram& Diagram) {
    TLifeCycleParts& p = LifeCycleParts();
    for (int i = 0; i < DiagramPanelCount; ++i) {
        const TDiagramPanelLook& look = Diagram.Panels[i];
        TXPExtPanel* panel = p.Panels[i];
        // The flag decides which colours of the look count: GradientFrom and GradientTo when it is
        // set, Colour alone otherwise.
        if (look.Gradient) {
            panel->SetBeginColor(TColor(look.GradientFrom));
            panel->SetEndColor(TColor(look.GradientTo));
            panel->SetKind(epkGradient);
        } else {
            panel->SetKind(epkSimple);
            panel->SetColor(TColor(look.Colour));
        }
        panel->SetVisible(true);
        p.Labels[i]->Font().SetColor(TColor(look.LabelColour));
        if (TXPSmoothLabel* kind = p.KindLabels[i]) {
            kind->SetCaption(Diagram.KindText);
            kind->Font().SetColor(TColor(Diagram.KindColour));
            // Every kind label gets the same text, but only the one on the chosen panel shows.
            // With KindLabelPanel at 2, the label of panel 2 is visible and the others are hidden;
            // an index that matches no kind label hides them all.
            kind->SetVisible(Diagram.KindLabelPanel == i);
        }
    }
    for (int i = 0; i < DiagramArrowCount; ++i) {
        // Arrow and label have separate flags, so an arrow can be drawn without its clickable
        // label.
        p.Arrows[i]->SetVisible(Diagram.Arrows[i]);
        p.ActionLabels[i]->SetVisible(Diagram.Labels[i]);
    }
    // Hiding a picture or a label does not repaint what lay under it: the diagram is drawn anew.
    p.ScrollBox_LifeCycle->Invalidate();
}

// The hover arrives at a label, but the border belongs to the panel around it, hence the step to
// Parent. A sender that is no control, or whose parent is not a TXPExtPanel, is ignored.
void TVelmoraFrame::LabelLifeCyclePhase_MouseEnter(TObject* Sender) {
    auto* control = dynamic_cast<TControl*>(Sender);
    if (auto* panel = control ? dynamic_cast<TXPExtPanel*>(control->Parent()) : nullptr) panel->SetBorderColor(clBlue);
}

// Sets the border to black outright instead of restoring a remembered colour. Moving between two
// labels of one panel sends the leave before the enter, so the border ends up blue.
void TVelmoraFrame::LabelLifeCyclePhase_MouseLeave(TObject* Sender) {
    auto* control = dynamic_cast<TControl*>(Sender);
    if (auto* panel = control ? dynamic_cast<TXPExtPanel*>(control->Parent()) : nullptr) panel->SetBorderColor(clBlack);
}

}  // namespace velmora
