#pragma once
// The run of a record dialog the panel's tabs share: the dialog edits a clone of a stored record
// (or the fresh record it is handed) and answers whether the user chose OK.
#include "platform/com/ComPtr.h"
#include "platform/vcl/Classes.h"
#include "platform/vcl/ModalResult.h"
#include "src/model/LifeCycleManager_Records.h"

#include <functional>

namespace velmora {

// Runs a TDialog modally on Record and frees it however that ends; true on OK. Load(dialog,
// record) fills the dialog first; on OK a record that has a GUID is replaced by its clone, then
// Save(dialog, record) writes the dialog into it. Load and Save may be the dialog's methods.
template <class TDialog, class TRecord, class TLoad, class TSave>
bool RunRecordDialog(ComPtr<TRecord>& Record, TLoad&& Load, TSave&& Save) {
    if (!Record) return false;
    auto* dialog = Create<TDialog>(nullptr);
    bool ok = false;
    try {
        std::invoke(Load, dialog, Record.Get());
        if (dialog->ShowModal() == mrOk) {
            if (!records::GUIDOf(Record.Get()).empty())
                if (ComPtr<TRecord> copy = records::CloneRecord(Record.Get())) Record = copy;
            std::invoke(Save, dialog, Record.Get());
            ok = true;
        }
    } catch (...) {
        dialog->Free();
        throw;
    }
    dialog->Free();
    return ok;
}

}  // namespace velmora
