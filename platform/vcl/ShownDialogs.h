#pragma once
// The message boxes the form presenter (FormMessageDialogs) shows: whoever shows them to a person
// may want to know of each, as the headless presenter's observer does of its own.
#include "platform/vcl/MessageDialogs.h"

#include <functional>

namespace velmora::vcl {

// Told of every dialog FormMessageDialogs shows, as it closes, with the result it closed with.
using TShownDialogObserver = std::function<void(const TMessageDialog& Dialog, TModalResult Result)>;
// Installs the observer (empty: none) and answers the one it replaces.
TShownDialogObserver SetShownDialogObserver(TShownDialogObserver Observer);

}  // namespace velmora::vcl
