// The D-Items tab over a store of one workspace ("Bench", the signed-in user's) with one category
// ("Resistors") of numbered design items, RES00000 up, each with its working revision RES00000-W
// ("Chip resistor", priced in USD and EUR in turn). The benchmarks that measure the tab derive
// from it, add what else they need, then show the frame: on a form of its own, or inside a
// holder they make on that form (a dock beside a splitter, say).
#pragma once

#include "bench/BenchStore.h"

#include "platform/vcl/Forms.h"
#include "platform/win/Clock.h"
#include "platform/win/MessageQueue.h"
#include "platform/win/WindowSystem.h"
#include "rtl/xp/XPUtils.h"
#include "src/model/LifeCycleManager.h"
#include "src/panel/ditems/Frame_Velmora.h"

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace velmora::bench {

inline std::string Numbered(const char* Prefix, int Number) {
    char text[32];
    std::snprintf(text, sizeof text, "%s%05d", Prefix, Number);
    return text;
}

struct TDItemsBench : TBenchStore {
    win::TVirtualClockScope Clock;
    std::string User, WorkspaceGUID, CategoryGUID;
    std::vector<std::string> ItemGUIDs, RevisionGUIDs;
    TForm* Form = nullptr;
    TVelmoraFrame* Frame = nullptr;

    explicit TDItemsBench(int Items) {
        User = CurrentUser();
        WorkspaceGUID = AddWorkspace("Bench", User);
        CategoryGUID = AddCategory("Resistors", WorkspaceGUID);
        ComPtr<IInterfaceList> items = NewInterfaceList();
        for (int i = 0; i < Items; ++i) {
            ComPtr<IULB_DItem> item;
            ULB->NewDItem(item.Put());
            Text(item.Get(), &IULB_DItem::SetDItemId, Numbered("RES", i));
            Text(item.Get(), &IULB_DItem::SetCurrencyCode, i % 2 ? "EUR" : "USD");
            Text(item.Get(), &IULB_DItem::SetOwnedByGUID, User);
            Text(item.Get(), &IULB_DItem::SetOwnerWorkspaceGUID, WorkspaceGUID);
            item->SetEstimatedPrice_Production(0.5 + i % 7);
            items->Add(item.Get());
        }
        ItemGUIDs = AddAll(&IManualCache_ULB::AddDItems, items.Get());
        ComPtr<IInterfaceList> revisions = NewInterfaceList();
        for (int i = 0; i < Items; ++i) {
            ComPtr<IULB_DItemRevision> revision;
            ULB->NewDItemRevision(revision.Put());
            Text(revision.Get(), &IULB_DItemRevision::SetDItemGUID, ItemGUIDs.at(size_t(i)));
            Text(revision.Get(), &IULB_DItemRevision::SetFullItemId, Numbered("RES", i) + "-W");
            Text(revision.Get(), &IULB_DItemRevision::SetRevisionId, "Working");
            Text(revision.Get(), &IULB_DItemRevision::SetCategoryGUID, CategoryGUID);
            Text(revision.Get(), &IULB_DItemRevision::SetComment, "Chip resistor");
            Text(revision.Get(), &IULB_DItemRevision::SetOwnedByGUID, User);
            Text(revision.Get(), &IULB_DItemRevision::SetOwnerWorkspaceGUID, WorkspaceGUID);
            revision->SetCreatedDate(45000.0 + i);
            revisions->Add(revision.Get());
        }
        RevisionGUIDs = AddAll(&IManualCache_ULB::AddDItemRevisions, revisions.Get());
    }
    ~TDItemsBench() {
        if (Form) {
            Form->Free();
            FinishXPLibrary();
            FreeApplicationAndScreen();
        }
        FreeLifeCycleManager();
    }

    // A borderless form Width x Height at the screen's origin with the frame filling what Holder
    // makes on it (the form itself without one), shown and painted, the workspace selected.
    void ShowFrame(int Width, int Height, const std::function<TWinControl*(TForm*)>& Holder = {}) {
        win::ResetWindowSystem();
        StartXPLibrary();
        Form = Create<TForm>(nullptr, TCustomForm::TNew{});
        Form->SetBorderStyle(bsNone);
        Form->SetBounds(0, 0, Width, Height);
        Frame = Create<TVelmoraFrame>(Form);
        Frame->SetParent(Holder ? Holder(Form) : Form);
        Frame->SetAlign(alClient);
        Form->Show();
        win::ProcessPaintMessages();
        Frame->SelectWorkspace(LifeCycleManagerInstance()->Index()->Find<IULB_Workspace>(WideString(WorkspaceGUID)), true);
        win::ProcessPaintMessages();
    }
};

}  // namespace velmora::bench
