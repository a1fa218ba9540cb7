#pragma once
// The host's exported functions as a test hands them to the module: preferences, a translation
// manager, font localisation and the error-information exports, each call recorded.
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/gdi/GdiTypes.h"
#include "rtl/RT_ClientAPI.h"
#include "rtl/RT_ClientServerInterface.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velmora::test {

// A translation manager with a table by context and key, then by key alone; every call logged as
// "SetSection NAME", "Translate CONTEXT KEY" or "GetActive".
class TRecordingTranslationManager : public TImplements<TInterfacedObject, ITranslationManager> {
public:
    std::map<std::pair<std::string, std::string>, std::string> Entries;  // ("" context: any)
    std::vector<std::string> Calls;
    bool Active = true;
    bool Failing = false;
    bool FailingTranslate = false;  // Translate alone fails
    // How many component reads were running at each call.
    std::vector<int> Depths;

    HRESULT Translate(BSTR Context, BSTR Key, BSTR* Text, int32_t* Found) override {
        const std::string context = WideString::FromBSTR(Context).ToUtf8(), key = WideString::FromBSTR(Key).ToUtf8();
        Calls.push_back("Translate " + context + " " + key);
        *Text = nullptr;
        *Found = 0;
        if (Failing || FailingTranslate) return E_FAIL;
        auto it = Entries.find({context, key});
        if (it == Entries.end()) it = Entries.find({"", key});
        if (it == Entries.end()) return S_OK;
        *Text = WideString(it->second).Detach();
        *Found = 1;
        return S_OK;
    }
    HRESULT SetSection(BSTR Name) override {
        Calls.push_back("SetSection " + WideString::FromBSTR(Name).ToUtf8());
        return Failing ? E_FAIL : S_OK;
    }
    HRESULT GetActive(int32_t* Active_) override {
        Calls.push_back("GetActive");
        *Active_ = Active ? 1 : 0;
        return Failing ? E_FAIL : S_OK;
    }
};

struct TFakeHostExports {
    static inline std::map<std::string, void*> Exports;
    // "SetErrorInfo MESSAGE", "ClearErrorInfo", "HandleException N", "UpdateFont FACE".
    static inline std::vector<std::string> Calls;
    static inline std::string LastReport;
    static inline bool LocalizedDialogs = false;
    static inline bool SystemLocaleLanguage = false;
    static inline bool ExternalBrowser = false;
    static inline ComPtr<IUnknown> Manager;
    // The face UpdateFont gives a font (empty: it changes nothing and answers False).
    static inline std::string UpdatedFace;
    // ReadDepth at each UpdateFont call, when a test points this at it.
    static inline const int* Depth = nullptr;
    static inline std::vector<int> DepthsAtUpdate;

    static void* Lookup(const char* Name) {
        auto it = Exports.find(Name);
        return it == Exports.end() ? nullptr : it->second;
    }
    static void SetErrorInfo(BSTR Message, BSTR Report, void*) {
        Calls.push_back("SetErrorInfo " + WideString::FromBSTR(Message).ToUtf8());
        LastReport = WideString::FromBSTR(Report).ToUtf8();
    }
    static void ClearErrorInfo() { Calls.push_back("ClearErrorInfo"); }
    static void HandleException(int32_t Value) { Calls.push_back("HandleException " + std::to_string(Value)); }
    static bool GetUseLocalizedDialogs() { return LocalizedDialogs; }
    static bool GetUseSystemLocaleLanguage() { return SystemLocaleLanguage; }
    static bool GetUseExternalWebBrowser() { return ExternalBrowser; }
    static void GetTranslationManager(IUnknown** Result) { *Result = ComPtr<IUnknown>(Manager).Detach(); }
    static int32_t UpdateFont(void* LogFont) {
        auto* font = static_cast<LOGFONTA*>(LogFont);
        Calls.push_back(std::string("UpdateFont ") + font->lfFaceName);
        if (Depth) DepthsAtUpdate.push_back(*Depth);
        if (UpdatedFace.empty()) return 0;
        std::memset(font->lfFaceName, 0, sizeof font->lfFaceName);
        std::memcpy(font->lfFaceName, UpdatedFace.data(), std::min(UpdatedFace.size(), sizeof font->lfFaceName - 1));
        return 1;
    }

    // Every export above, bound; the answers reset.
    static void Install() {
        Calls.clear();
        LastReport.clear();
        LocalizedDialogs = SystemLocaleLanguage = ExternalBrowser = false;
        Manager = nullptr;
        UpdatedFace.clear();
        Depth = nullptr;
        DepthsAtUpdate.clear();
        Exports = {
            {"ClientAPI_SetErrorInfo", reinterpret_cast<void*>(static_cast<TClientAPI_SetErrorInfo>(&SetErrorInfo))},
            {"ClientAPI_ClearErrorInfo", reinterpret_cast<void*>(static_cast<TClientAPI_ClearErrorInfo>(&ClearErrorInfo))},
            {"ClientAPI_HandleException", reinterpret_cast<void*>(static_cast<TClientAPI_HandleException>(&HandleException))},
            {"ClientAPI_GetUseLocalizedDialogs",
             reinterpret_cast<void*>(static_cast<TClientAPI_GetUseLocalizedDialogs>(&GetUseLocalizedDialogs))},
            {"ClientAPI_GetUseSystemLocaleLanguage",
             reinterpret_cast<void*>(static_cast<TClientAPI_GetUseSystemLocaleLanguage>(&GetUseSystemLocaleLanguage))},
            {"ClientAPI_GetUseExternalWebBrowser", reinterpret_cast<void*>(static_cast<bool (*)()>(&GetUseExternalWebBrowser))},
            {"ClientAPI_GetTranslationManager",
             reinterpret_cast<void*>(static_cast<TClientAPI_GetTranslationManager>(&GetTranslationManager))},
            {"ClientAPI_UpdateFont", reinterpret_cast<void*>(static_cast<TClientAPI_UpdateFont>(&UpdateFont))},
        };
        SetHostSymbolLookup(&Lookup);
        ResetClientAPIBinding();
        BindClientAPI();
    }
    static void Uninstall() {
        Exports.clear();
        Manager = nullptr;
        SetHostSymbolLookup(nullptr);
        ResetClientAPIBinding();
    }
};

}  // namespace velmora::test
