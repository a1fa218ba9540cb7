/*
 * Gives a module one editor object per model type and lets a script act as the user in the preview
 * forms those editors create. Calls from the module arrive at THostModelEditor, which logs them
 * and passes the model on to the form. The newest form, the listeners and the selections are
 * static and so shared by the editors, which is why a click needs only the form and not the editor
 * that made it. A click reaches a listener only after a form was created and a listener was set
 * for that same form.
 */
#include "host/HostModelEditors.h"

#include "host/HostCommandTable.h"
#include "host/HostFootprintExport.h"
#include "host/HostLog.h"
#include "host/HostPreviewForms.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/rtl/SysUtils.h"
#include "platform/vcl/Graphics.h"
#include "rtl/RT_HostModelEditors.h"

#include <map>
#include <memory>

namespace {

std::string EditorText(BSTR text) { return WideString::FromBSTR(text).ToUtf8(); }

// The preview form of a model kind the host draws no picture of: the model's name and file.
class THostModelPreview : public THostPreviewForm {
public:
    THostModelPreview() : THostPreviewForm("model", "Model Preview") {}
    // Both strings are stored before Redraw, so the paint that follows sees a matching name and
    // path.
    void SetModel(const std::string& Name, const std::string& Path) {
        FName = Name;
        FPath = Path;
        Redraw();
    }

protected:
    void PaintContent(TCanvas& Canvas, const RECT& Area) override {
        Canvas.Brush().SetStyle(bsSolid);
        Canvas.Brush().SetColor(clWhite);
        Canvas.FillRect(Area);
        // Until SetModel has supplied a name, the form shows just the white background. With
        // Area.top at 0, the name is drawn at y = 8 and the path below it at y = 26.
        if (FName.empty()) return;
        Canvas.Font().SetColor(clBlack);
        Canvas.TextOut(Area.left + 8, Area.top + 8, FName);
        Canvas.TextOut(Area.left + 8, Area.top + 26, FPath);
    }

private:
    std::string FName, FPath;
};

class THostModelEditor : public TImplements<TInterfacedObject, IModelEditor, IModelEditorSelection> {
public:
    explicit THostModelEditor(std::string TypeName) : FTypeName(std::move(TypeName)) {}

    // The form is handed over by Detach, so the caller receives the reference and must release it.
    HRESULT CreatePreviewForm(IExternalForm** Form) override {
        if (!Form) return E_POINTER;
        ComPtr<IExternalForm> form = IsFootprint() ? CreateHostFootprintPreview()
                                                   : ComPtr<IExternalForm>(MakeInterfaced<THostModelPreview>().Get());
        Log("CreatePreviewForm");
        // Taken before Detach empties the local pointer. Newest holds no reference; ClickNewest
        // uses it just as a map key and never calls through it.
        Newest() = form.Get();
        *Form = form.Detach();
        return S_OK;
    }
    // The call is logged before the form is checked, so a refused call also leaves a line. A
    // non-footprint editor fills only a THostModelPreview; another kind of form is left as it is
    // and the answer is still S_OK.
    HRESULT ShowModel(IExternalForm* Form, BSTR ModelName, BSTR LibraryPath) override {
        const std::string name = EditorText(ModelName), path = EditorText(LibraryPath);
        Log("ShowModel " + Quoted(name) + " " + Quoted(path));
        if (!Form) return E_INVALIDARG;
        if (IsFootprint()) {
            ExportHostFootprint(Form, name, path);
        } else if (auto* preview = dynamic_cast<THostModelPreview*>(Form)) {
            preview->SetModel(name, path);
        }
        return S_OK;
    }
    HRESULT SelectModel(IExternalForm* Form, BSTR Name) override {
        Log("SelectModel " + Quoted(EditorText(Name)) + (Form ? "" : " -> no form"));
        if (!Form) return E_INVALIDARG;
        Selected()[Form] = EditorText(Name);
        return S_OK;
    }
    // A form has at most one listener: a second call replaces the first, and a null Listener
    // removes the entry. The map's ComPtr keeps the listener alive until then.
    HRESULT SetSelectionListener(IExternalForm* Form, IModelEditorSelectionListener* Listener) override {
        Log(std::string("SetSelectionListener ") + (Listener ? "listener" : "nil"));
        if (!Form) return E_INVALIDARG;
        if (Listener)
            Listeners()[Form] = Listener;
        else
            Listeners().erase(Form);
        return S_OK;
    }

    // The user picks the model Name in the newest preview form of any editor.
    static HRESULT ClickNewest(const std::string& Name) {
        IExternalForm* form = Newest();
        auto found = form ? Listeners().find(form) : Listeners().end();
        if (found == Listeners().end()) {
            HostLog().Write("editor model-click " + Quoted(Name) + " -> no listener");
            return S_FALSE;
        }
        // Recorded before the listener is called, and kept even if the listener answers failure.
        Selected()[form] = Name;
        const HRESULT answer = found->second->ModelSelected(WideString(Name).c_bstr());
        HostLog().Write("editor model-click " + Quoted(Name) + " -> listener answers " +
                        (SUCCEEDED(answer) ? "success" : "failure"));
        return answer;
    }

private:
    bool IsFootprint() const { return SameText(FTypeName, "FPLIB"); }
    void Log(const std::string& Call) const { HostLog().Write("editor " + FTypeName + " " + Call); }
    static IExternalForm*& Newest() {
        static IExternalForm* form = nullptr;
        return form;
    }
    // Keyed by form; the editors live as long as the host, the forms are the module's to free.
    static std::map<IExternalForm*, ComPtr<IModelEditorSelectionListener>>& Listeners() {
        static std::map<IExternalForm*, ComPtr<IModelEditorSelectionListener>> listeners;
        return listeners;
    }
    static std::map<IExternalForm*, std::string>& Selected() {
        static std::map<IExternalForm*, std::string> selected;
        return selected;
    }

    std::string FTypeName;
};

// Reads a[0] with no length check, so it relies on being called with at least one word.
bool ClickPin(const THostCommand::TWords& a, std::string& error) {
    THostComponentPreview* preview = LatestHostComponentPreview();
    if (!preview) {
        error = "pin-click: no component preview is open";
        return false;
    }
    preview->ClickPin(a[0]);
    return true;
}

// The listener's answer is dropped: unlike ClickPin, the command succeeds even with nobody
// listening, and a script sees the outcome only in the log.
bool ClickModel(const THostCommand::TWords& a, std::string&) {
    THostModelEditor::ClickNewest(a[0]);
    return true;
}

const THostCommand ModelEditorCommands[] = {
    {"pin-click", "NAME",
     "clicks the pin NAME (a designator or a name) in the newest component preview: the preview selects it and tells "
     "its pin listener",
     1, 1, false, ClickPin},
    {"model-click", "NAME",
     "picks the model NAME in the newest model editor preview form: the editor tells that form's selection listener",
     1, 1, false, ClickModel},
};

}  // namespace

// The map key is the list's spelling, not the caller's, so "fplib" and "FPLIB" get the same editor
// and it logs itself as "FPLIB".
ComPtr<IUnknown> HostModelEditor(const std::string& ModelTypeName) {
    static std::map<std::string, ComPtr<THostModelEditor>> editors;
    for (const char* name : {"FPLIB", "SIM", "PCB3DLib"}) {
        if (!SameText(ModelTypeName, name)) continue;
        ComPtr<THostModelEditor>& editor = editors[name];
        if (!editor) editor = MakeInterfaced<THostModelEditor>(name);
        // The class implements two interfaces, so the cast names the one through which IUnknown is
        // handed out.
        return ComPtr<IUnknown>(static_cast<IModelEditor*>(editor.Get()));
    }
    return {};
}

bool ExecuteModelEditorCommand(THostScript& Script, const std::vector<std::string>& Words, std::string& Error) {
    return RunHostCommand(ModelEditorCommands, Script, Words, Error);
}

std::string ModelEditorCommandHelp() { return HostCommandHelp(ModelEditorCommands); }
