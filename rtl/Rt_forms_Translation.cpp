// Texts read from the module's form files pass through the host's translation manager; the
// reader's steps are redirected with code hooks that the form runtime's start-up installs.
#include "platform/com/SafeCall.h"
#include "platform/rtl/Unicode.h"
#include "platform/vcl/ExtCtrls.h"
#include "platform/vcl/FormReader.h"
#include "platform/vcl/TypInfo.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_StringUtils.h"
#include "rtl/Rt_forms.h"
#include "rtl/Rt_forms_Hooks.h"

#include <algorithm>

// Mirrors ReadDataHook's state; InstallReadDataHook, RemoveReadDataHook and RemoveTranslationHooks
// keep the two in step.
bool ReadDataHooked = false;
// Set by ReadPropertyOnce; a caption read afterwards puts its translated hint on this object.
TPersistent* CurrentInstance = nullptr;
// First argument of each lookup: the section name of a form or frame, or a component's name, so
// that equal texts in different places can be told apart.
std::string TranslationContext;

namespace {

using TReadStringRoutine = std::string (*)(TReader& Reader);
using TReadWideStringRoutine = std::u16string (*)(TReader& Reader);
using TReadDataRoutine = void (*)(TReader& Reader, TComponent* Instance);
using TReadPropertyRoutine = void (*)(TReader& Reader, TPersistent* Instance);

TFormHook<TReadStringRoutine> ReadStringHook;
TFormHook<TReadWideStringRoutine> ReadWideStringHook;
TFormHook<TReadDataRoutine> ReadDataHook;
TFormHook<TReadPropertyRoutine> ReadPropertyHook;

ComPtr<ITranslationManager> TranslationManager() { return GetTranslationManager().As<ITranslationManager>(); }

// The manager's translation of Key in the current context; false when it has none.
bool Translate(ITranslationManager& Manager, const std::string& Key, std::u16string& Text) {
    WideString translated;
    int32_t found = 0;
    OleCheck(
        Manager.Translate(WideString(TranslationContext).c_bstr(), WideString(Key).c_bstr(), translated.Put(), &found));
    if (found == 0) return false;
    Text = std::u16string(translated.View());
    return true;
}

void SetSection(const std::string& Name) {
    if (auto manager = TranslationManager()) OleCheck(manager->SetSection(WideString(Name).c_bstr()));
}

bool IsFormOrFrame(TComponent* Instance) {
    return dynamic_cast<TCustomForm*>(Instance) || dynamic_cast<TCustomFrame*>(Instance);
}

std::string ReadStringTranslated(TReader& Reader) {
    std::string value;
    {
        // Without the suspension the call through the hook point would come straight back here.
        TSuspendedHook<TReadStringRoutine> suspended(ReadStringHook);
        value = ReaderHooks().ReadString(Reader);
    }
    return velmora::WideToAnsiThreadCP(TranslateStreamedString(Reader, velmora::rtl::Utf8ToUtf16(value)));
}

std::u16string ReadWideStringTranslated(TReader& Reader) {
    std::u16string value;
    {
        TSuspendedHook<TReadWideStringRoutine> suspended(ReadWideStringHook);
        value = ReaderHooks().ReadWideString(Reader);
    }
    // The text passes through the 8-bit form the rest of the module keeps.
    return TranslateStreamedString(Reader, velmora::rtl::Utf8ToUtf16(velmora::WideToAnsiThreadCP(value)));
}

// Handles one property per installation: it takes itself out before passing the read on, so the
// properties after it go straight to the toolkit.
void ReadPropertyOnce(TReader& Reader, TPersistent* Instance) {
    CurrentInstance = Instance;
    ReadPropertyHook.Remove();
    // The children read from here on are translated as well.
    InstallReadDataHook();
    ReaderHooks().ReadProperty(Reader, Instance);
}

void ReadDataInContext(TReader& Reader, TComponent* Instance) {
    // Out for this instance's own ReadData call, which would otherwise re-enter here;
    // ReadPropertyOnce puts it back before the children are read.
    RemoveReadDataHook();
    ++ReadDepth;
    // A reading that raises leaves the depth as it was, the property hook out and this hook back.
    struct TRestore {
        bool Done = false;
        ~TRestore() {
            if (Done) return;
            ReadPropertyHook.Remove();
            --ReadDepth;
            InstallReadDataHook();
        }
    } restore;
    const bool formOrFrame = IsFormOrFrame(Instance);
    if (formOrFrame) {
        // TOrderForm gives OrderForm; the min keeps substr within range for an empty class name.
        const std::string section = Instance->ClassName().substr(std::min<size_t>(1, Instance->ClassName().size()));
        SetSection(section);
        TranslationContext = section;
    } else if (!Instance->Name().empty()) {
        TranslationContext = Instance->Name();
    }
    if (auto* panel = dynamic_cast<TPanel*>(Instance)) panel->SetParentBackground(false);
    ReadPropertyHook.Install(ReaderHooks().ReadProperty, &ReadPropertyOnce);
    ReaderHooks().ReadData(Reader, Instance);
    // Needed when no property was read, as ReadPropertyOnce then had no chance to remove it.
    ReadPropertyHook.Remove();
    if (!Instance->Name().empty()) {
        SetHintFromTranslation(Instance, "Hint", "");
        TranslationContext.clear();
    }
    if (formOrFrame) SetSection("");
    // From here the depth is lowered by hand; without this mark the destructor would lower it
    // again.
    restore.Done = true;
    --ReadDepth;
    // Puts this hook back whatever the localisation does.
    struct TReinstall {
        ~TReinstall() { InstallReadDataHook(); }
    } reinstall;
    // Only the outermost reading gets here with depth 0, so fonts are localised once for the whole
    // tree: a child read inside a form goes from 2 to 1.
    if (ReadDepth == 0) LocalizeFontsIfNeeded(Instance);
}

}  // namespace

// Quotes the value and doubles its inner apostrophes: Caption with Don't gives Caption.'Don''t'.
std::string TranslationKey(const std::string& PropertyName, const std::string& Value) {
    std::string quoted = "'";
    for (char c : Value) {
        quoted += c;
        if (c == '\'') quoted += '\'';
    }
    return PropertyName + "." + quoted + "'";
}

void ReadTranslationActive() {
    // Stays false when there is no manager or when GetActive fails and raises.
    TranslationActive = false;
    if (auto manager = TranslationManager()) {
        int32_t active = 0;
        OleCheck(manager->GetActive(&active));
        TranslationActive = active != 0;
    }
}

std::u16string TranslateStreamedString(TReader& Reader, const std::u16string& Value) {
    if (!Reader.Owner()) return Value;
    const std::string text = velmora::rtl::Utf16ToUtf8(Value);
    // With localised dialogs the translation replaces the text; otherwise the text stays as
    // streamed and a translated Caption becomes the hint.
    if (GetUseLocalizedDialogs()) {
        auto manager = TranslationManager();
        std::u16string translated;
        if (manager && Translate(*manager, TranslationKey(Reader.PropName(), text), translated)) return translated;
        return Value;
    }
    if (Reader.PropName() == "Caption") SetHintFromTranslation(CurrentInstance, "Caption", text);
    return Value;
}

void SetHintFromTranslation(TPersistent* Instance, const std::string& PropertyName, const std::string& Value) {
    // Checked first because SetStrProp below needs the property to exist.
    if (!Instance || !GetPropInfo(Instance->ClassType(), "Hint")) return;
    auto manager = TranslationManager();
    std::u16string translated;
    if (!manager || !Translate(*manager, TranslationKey(PropertyName, Value), translated)) return;
    SetStrProp(*Instance, "Hint", velmora::WideToAnsiThreadCP(translated));
    // A hint shows only with ShowHint on, and a class with a Hint need not have that property.
    if (GetPropInfo(Instance->ClassType(), "ShowHint")) SetOrdProp(*Instance, "ShowHint", 1);
}

void InstallTranslationHooks() {
    ReadStringHook.Install(ReaderHooks().ReadString, &ReadStringTranslated);
    ReadWideStringHook.Install(ReaderHooks().ReadWideString, &ReadWideStringTranslated);
}

void InstallReadDataHook() {
    // Install ignores a hook already in place, so nested readings may call this repeatedly; the
    // flag follows Active because a point that cannot be written leaves the hook out.
    ReadDataHook.Install(ReaderHooks().ReadData, &ReadDataInContext);
    ReadDataHooked = ReadDataHook.Active();
}

void RemoveReadDataHook() {
    ReadDataHook.Remove();
    ReadDataHooked = false;
}

void RemoveTranslationHooks() {
    // Clear also copes with hooks already out, as ReadDataHook is when RemoveFormHooks has called
    // RemoveReadDataHook first.
    ReadPropertyHook.Clear();
    ReadDataHook.Clear();
    ReadDataHooked = false;
    ReadWideStringHook.Clear();
    ReadStringHook.Clear();
}
