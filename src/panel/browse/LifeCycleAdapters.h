#pragma once
// Adapters that bind the browse dialogs' combo boxes to the ULB snapshot. An adapter takes over
// its combo's change notification and offers an OnChange of its own, fired exactly once per
// selection made through it; the forms subscribe to the adapter and never to the combo. Every
// item holds a counted reference to the record it shows, released by ClearItems.
//
// Notification rule of the Select operations: the combo raises its own change notification when
// the shown text changes (which reaches OnChange through the adapter); when the text stays the
// same the adapter fires OnChange itself. Reload detaches the combo's notification while it
// refills, so only a reselection that leaves the shown text unchanged fires.
#include "platform/com/ComPtr.h"
#include "platform/vcl/Classes.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <functional>
#include <string>

class TXPComboBox;
class TXPCustomComboBox;

namespace velmora {

// The combo item's object: one counted reference to a record.
template <class I>
class TRecordItem : public TObject {
public:
    explicit TRecordItem(I* Record) : Record(Record) {}
    ComPtr<I> Record;
};

// Shared by the two combo adapters: items with record references and the selection rule.
class TRecordComboAdapter {
public:
    explicit TRecordComboAdapter(TXPCustomComboBox* ComboBox);
    virtual ~TRecordComboAdapter();
    TRecordComboAdapter(const TRecordComboAdapter&) = delete;
    TRecordComboAdapter& operator=(const TRecordComboAdapter&) = delete;

    // Releases every item's reference, then empties the item list.
    void ClearItems();
    int GetCount() const;
    int GetSelectedIndex() const;
    // Selects item Index; OnChange fires exactly once (see the header comment).
    void SelectIndex(int Index);
    // The first item, or index -1 and an empty text on an empty combo; OnChange as SelectIndex.
    void SelectFirst();

    TXPCustomComboBox* Combo() const { return FCombo; }
    TNotifyEvent OnChange;

protected:
    void AppendItem(const std::string& Text, TObject* Item);
    TObject* ItemObject(int Index) const;
    // Runs Fill with the combo's change notification detached, restoring it also on error.
    void WithComboDetached(const std::function<void()>& Fill);
    void ComboChanged(TObject* Sender);

private:
    void SetIndexAndNotify(int Index);

    TXPCustomComboBox* FCombo;
    bool FComboNotified = false;
    bool FDetached = false;
};

// The workspaces the user has activated, in the snapshot's order, each item holding its
// IULB_Workspace.
class TWorkspacesComboAdapter : public TRecordComboAdapter {
public:
    explicit TWorkspacesComboAdapter(TXPCustomComboBox* ComboBox) : TRecordComboAdapter(ComboBox) {}

    void AddItem(const std::string& Text, IULB_Workspace* Workspace);
    // Lists a workspace the snapshot may not hold yet (one just created).
    void AddWorkspace(IULB_Workspace* Workspace);
    // Refills from the snapshot's workspaces that are activated and selects the one selected
    // before when it is still listed; without a snapshot the combo stays empty.
    void Reload();
    // Nil when the item's object is not a workspace.
    IULB_Workspace* GetWorkspace(int Index) const;
    IULB_Workspace* GetSelectedWorkspace() const;
    // SelectIndex on every item whose workspace GUID equals GUID exactly; the last match stays.
    void SelectWorkspace(const std::string& GUID);
};

// The categories of one workspace, depth first from each top-level category, plain names.
class TCategoriesComboAdapter : public TRecordComboAdapter {
public:
    explicit TCategoriesComboAdapter(TXPCustomComboBox* ComboBox) : TRecordComboAdapter(ComboBox) {}

    void AddItem(const std::string& Text, IULB_Category* Category);
    void AddCategory(IULB_Category* Category);
    // Keeps the workspace (nil allowed) and reloads.
    void SetWorkspace(IULB_Workspace* Workspace);
    IULB_Workspace* Workspace() const { return FWorkspace.Get(); }
    // Refills from the category tree; the category selected before is selected again by name.
    void Reload();
    IULB_Category* GetCategory(int Index) const;
    IULB_Category* GetSelectedCategory() const;
    // The first item of that name, letter case ignored; nothing when there is none.
    void SelectByName(const std::string& Name);

private:
    ComPtr<IULB_Workspace> FWorkspace;
};

}  // namespace velmora
