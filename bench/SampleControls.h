#pragma once
// The form the window and form-runtime benchmarks measure: 40 rows of a label, an edit, a check
// box, a button and a panel (200 controls) on a 1000x760 form, as a parameters page has them.
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/Forms.h"
#include "platform/vcl/StdCtrls.h"

#include <string>
#include <vector>

namespace velmora::bench {

// Fills Form (owner and parent of every control); the edits are added to Edits when given.
inline void AddParameterRows(TCustomForm* form, std::vector<TEdit*>* edits = nullptr) {
    form->SetBounds(0, 0, 1000, 760);
    for (int row = 0; row < 40; ++row) {
        const int top = 4 + row * 18;
        auto place = [&](TControl* c, int left, int width) {
            c->SetParent(form);
            c->SetBounds(left, top, width, 16);
        };
        auto* label = new TLabel(form);
        place(label, 4, 80);
        label->SetCaption("Parameter " + std::to_string(row));
        auto* edit = new TEdit(form);
        place(edit, 90, 200);
        edit->SetText("Value " + std::to_string(row));
        if (edits) edits->push_back(edit);
        auto* check = new TCheckBox(form);
        place(check, 300, 120);
        check->SetCaption("Released");
        auto* button = new TButton(form);
        place(button, 430, 75);
        button->SetCaption("Edit...");
        auto* panel = new TPanel(form);
        place(panel, 515, 200);
        panel->SetCaption("Supplier " + std::to_string(row));
    }
}

}  // namespace velmora::bench
