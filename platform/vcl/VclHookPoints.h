#pragma once
// Routines of the form toolkit that a module may redirect for the whole process, as it would
// patch their code on Windows. Every call of these routines goes through its slot here; the
// slots are one registered hook point (see platform/win/HookPoints.h). Each slot starts with the
// toolkit's own routine, named in the comment.
#include "platform/vcl/Graphics.h"
#include "platform/win/WinTypes.h"

#include <string>

struct TMessage;
class TComponent;
class TControl;
class TWinControl;
class TCustomForm;
class TCommonDialog;
class TFontDialog;

struct TVclHookPoints {
    // The handler of CM_SHOWINGCHANGED in TCustomForm's own message table (ShowingChanged).
    void (*FormShowingChanged)(TCustomForm& Form, TMessage& Message);
    // TCommonDialog::Execute() without a parent window: runs Execute(ParentWnd) with the active
    // form's window.
    bool (*CommonDialogExecute)(TCommonDialog& Dialog);
    // The hook procedure handed to every file dialog in its record (FileDialogHook reaches it);
    // the toolkit's own answers 0 to everything.
    UINT_PTR (*FileDialogHookProc)(HWND Window, UINT Message, WPARAM WParam, LPARAM LParam);
    // The window procedure of a font dialog's window (it hears WM_INITDIALOG before the dialog shows).
    void (*FontDialogWndProc)(TFontDialog& Dialog, TMessage& Message);
    // TWinControl::InsertControl and TComponent::InsertComponent.
    void (*InsertControl)(TWinControl& Parent, TControl* Control);
    void (*InsertComponent)(TComponent& Owner, TComponent* Component);
    // ColorToString.
    std::string (*ColorToString)(TColor Color);
};
TVclHookPoints& VclHookPoints();
