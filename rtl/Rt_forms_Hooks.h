#pragma once
// The form runtime's code hooks: one per redirected routine of the platform, remembering the
// replacement it puts in place so that a replacement can take itself out while it calls the
// routine it displaced (TSuspendedHook), and put itself back on every way out.
#include "rtl/RT_WindowUtils.h"

template <class TRoutine>
class TFormHook {
public:
    // Redirects Slot to Replacement; nothing when already in place. A point that cannot be
    // written keeps its routine, and the hook stays out.
    void Install(TRoutine& Slot, TRoutine Replacement) {
        if (FActive) return;
        FSlot = &Slot;
        FReplacement = Replacement;
        InstallCodeHook(Slot, Replacement, FRecord);
        FActive = FRecord.Target != nullptr;
    }
    // Puts the hook back where it was last installed.
    void Reinstall() {
        if (FSlot && !FActive) Install(*FSlot, FReplacement);
    }
    void Remove() {
        if (!FActive) return;
        RemoveCodeHook(FRecord);
        FActive = false;
    }
    // Forgets the slot as well, so that Reinstall does nothing.
    void Clear() {
        Remove();
        FSlot = nullptr;
    }
    bool Active() const { return FActive; }

private:
    TCodeHook FRecord;
    TRoutine* FSlot = nullptr;
    TRoutine FReplacement = nullptr;
    bool FActive = false;
};

// Takes a hook out for a scope (the call of the routine it replaced) and puts it back after.
template <class TRoutine>
class TSuspendedHook {
public:
    explicit TSuspendedHook(TFormHook<TRoutine>& Hook) : FHook(Hook), FWasActive(Hook.Active()) { FHook.Remove(); }
    ~TSuspendedHook() {
        if (FWasActive) FHook.Reinstall();
    }
    TSuspendedHook(const TSuspendedHook&) = delete;
    TSuspendedHook& operator=(const TSuspendedHook&) = delete;

private:
    TFormHook<TRoutine>& FHook;
    bool FWasActive;
};
