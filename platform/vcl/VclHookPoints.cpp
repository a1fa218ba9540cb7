/*
 * Holds the process's single table of redirectable toolkit routines, filled with the toolkit's own
 * and registered on first use; the initialisers must stand in the order of TVclHookPoints's
 * fields.
 */
#include "platform/vcl/VclHookPoints.h"

#include "platform/vcl/Dialogs.h"
#include "platform/vcl/Forms.h"
#include "platform/win/HookPoints.h"

TVclHookPoints& VclHookPoints() {
    static TVclHookPoints hooks{
        &TCustomForm::DefaultShowingChangedHandler,
        &TCommonDialog::DefaultExecute,
        &DefaultFileDialogHook,
        &TFontDialog::DefaultWndProc,
        &TWinControl::DefaultInsertControl,
        &TComponent::DefaultInsertComponent,
        &DefaultColorToString,
    };
    static const velmora::win::THookPointRegistrar slots(&hooks, sizeof hooks);
    return hooks;
}
