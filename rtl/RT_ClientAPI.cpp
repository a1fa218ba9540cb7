/*
 * Reaches functions of the host executable through a table of addresses looked up by name. A
 * registered start-up step runs BindClientAPI, which fills Cells through the current look-up; each
 * wrapper then casts its own cell to the declared function type, calls it when it is set and
 * otherwise falls back on a default. Before binding, the wrappers therefore behave as if the host
 * exported nothing. The finish step withdraws the listed objects from the host through one of
 * these wrappers.
 */
#include "rtl/RT_ClientAPI.h"

#include "rtl/ModuleLifetime.h"

#include "platform/win/Modules.h"

#include <vector>

namespace {

// Positions in Cells, expanded from the same list as ClientAPINames so that index and name cannot
// drift apart: Index_ClientAPI_GetPrefUseLuna is the twelfth entry, value 11, and
// ClientAPINames[11] is its text. ClientAPICount comes last and so equals the list's length.
enum TClientAPIIndex : int {
#define VELMORA_CLIENTAPI_INDEX(Name, Kind) Index_##Name,
    VELMORA_CLIENTAPI_EXPORTS(VELMORA_CLIENTAPI_INDEX)
#undef VELMORA_CLIENTAPI_INDEX
    ClientAPICount
};

const char* const ClientAPINames[ClientAPICount] = {
#define VELMORA_CLIENTAPI_NAME(Name, Kind) #Name,
    VELMORA_CLIENTAPI_EXPORTS(VELMORA_CLIENTAPI_NAME)
#undef VELMORA_CLIENTAPI_NAME
};

void* Cells[ClientAPICount] = {};
// Records that the look-ups were made, not that they succeeded.
bool Bound = false;

// The executable's own exports; looking them up loads nothing.
void* LookUpInHostExecutable(const char* Name) { return GetProcAddress(velmora::win::HostModule(), Name); }

THostSymbolLookup Lookup = &LookUpInHostExecutable;

// The cast is unchecked: Index and TProc must name the same export, or the call goes through the
// wrong signature.
template <class TProc>
TProc Cell(TClientAPIIndex Index) {
    return reinterpret_cast<TProc>(Cells[Index]);
}

// Objects registered for synchronised calls; at unload each is withdrawn from the host.
std::vector<ComPtr<IUnknown>>* Synchronizables = nullptr;

void StartClientAPI() {
    BindClientAPI();
    Synchronizables = new std::vector<ComPtr<IUnknown>>();
}

void FinishClientAPI() {
    if (!Synchronizables) return;
    while (!Synchronizables->empty()) {
        // The local pointer keeps the object referenced through the host call and the erase.
        ComPtr<IUnknown> entry = Synchronizables->front();
        if (Supports<ISynchronizable>(entry.Get())) RemoveSynchronize(entry.Get());
        Synchronizables->erase(Synchronizables->begin());
    }
    delete Synchronizables;
    Synchronizables = nullptr;
}

velmora::TUnitStartupRegistrar RTClientAPIRegistration(velmora::TStartupStep::ClientBindings, "RT_ClientAPI", StartClientAPI,
                                            FinishClientAPI);

}  // namespace

THostSymbolLookup SetHostSymbolLookup(THostSymbolLookup NewLookup) {
    THostSymbolLookup previous = Lookup;
    // Null restores the executable's own exports. Cells already filled keep their old addresses
    // until ResetClientAPIBinding and another BindClientAPI.
    Lookup = NewLookup ? NewLookup : &LookUpInHostExecutable;
    return previous;
}

void* FindHostExport(const char* Name) { return Lookup(Name); }

void BindClientAPI() {
    if (Bound) return;
    // A name that is not found leaves null in its cell, and Bound is still set, so a missing
    // export is not looked up again before a reset.
    for (int i = 0; i < ClientAPICount; ++i) Cells[i] = FindHostExport(ClientAPINames[i]);
    Bound = true;
}

void ResetClientAPIBinding() {
    for (auto& cell : Cells) cell = nullptr;
    Bound = false;
}

// Unwrapped exports count too; the result is 0 before binding and after a reset.
int BoundClientAPICount() {
    int count = 0;
    for (void* cell : Cells)
        if (cell) ++count;
    return count;
}

ComPtr<IClient> GetClientInterface() {
    ComPtr<IClient> client;
    // Without the export the pointer stays empty, so callers must test it.
    if (auto proc = Cell<TClientAPI_GetClientInterface>(Index_ClientAPI_GetClientInterface)) proc(client.Put());
    return client;
}

bool GetPrefUseLuna() {
    auto proc = Cell<TClientAPI_GetPrefUseLuna>(Index_ClientAPI_GetPrefUseLuna);
    return proc ? proc() : false;
}

bool GetPrefHideFloatingPanels() {
    auto proc = Cell<TClientAPI_GetPrefHideFloatingPanels>(Index_ClientAPI_GetPrefHideFloatingPanels);
    return proc ? proc() : false;
}

void SetPrefHideFloatingPanels(bool Value) {
    if (auto proc = Cell<TClientAPI_SetPrefHideFloatingPanels>(Index_ClientAPI_SetPrefHideFloatingPanels))
        proc(Value);
}

bool GetAutoShowComponentSymbols() {
    auto proc = Cell<TClientAPI_GetAutoShowComponentSymbols>(Index_ClientAPI_GetAutoShowComponentSymbols);
    // Unlike the other boolean wrappers, this one and GetUseExternalWebBrowser answer true when
    // the export is missing.
    return proc ? proc() : true;
}

bool GetUseExternalWebBrowser() {
    auto proc = Cell<TClientAPI_GetUseExternalWebBrowser>(Index_ClientAPI_GetUseExternalWebBrowser);
    return proc ? proc() : true;
}

void RemoveSynchronize(IUnknown* Object) {
    if (auto proc = Cell<TClientAPI_RemoveSynchronize>(Index_ClientAPI_RemoveSynchronize)) proc(Object);
}

bool GetVudirezovoHelpSystem() {
    auto proc = Cell<TClientAPI_GetVudirezovoHelpSystem>(Index_ClientAPI_GetVudirezovoHelpSystem);
    return proc ? proc() : false;
}

bool GetUseSystemLocaleLanguage() {
    auto proc = Cell<TClientAPI_GetUseSystemLocaleLanguage>(Index_ClientAPI_GetUseSystemLocaleLanguage);
    return proc ? proc() : false;
}

bool GetUseLocalizedDialogs() {
    auto proc = Cell<TClientAPI_GetUseLocalizedDialogs>(Index_ClientAPI_GetUseLocalizedDialogs);
    return proc ? proc() : false;
}

ComPtr<IUnknown> GetTranslationManager() {
    ComPtr<IUnknown> manager;
    if (auto proc = Cell<TClientAPI_GetTranslationManager>(Index_ClientAPI_GetTranslationManager))
        proc(manager.Put());
    return manager;
}

int32_t UpdateFont(void* LogFont) {
    auto proc = Cell<TClientAPI_UpdateFont>(Index_ClientAPI_UpdateFont);
    // A missing export looks the same as a font the host left unchanged.
    return proc ? proc(LogFont) : 0;
}

void SetErrorInfo(const WideString& Message, const WideString& Report, void* Address) {
    if (auto proc = Cell<TClientAPI_SetErrorInfo>(Index_ClientAPI_SetErrorInfo))
        proc(Message.c_bstr(), Report.c_bstr(), Address);
}

void ClearErrorInfo() {
    if (auto proc = Cell<TClientAPI_ClearErrorInfo>(Index_ClientAPI_ClearErrorInfo)) proc();
}

void HandleException(int32_t Value) {
    if (auto proc = Cell<TClientAPI_HandleException>(Index_ClientAPI_HandleException)) proc(Value);
}

bool GetHelpFileAndTopic(const WideString& Key, WideString& HelpFile, WideString& Topic) {
    // Both out pointers are taken before the cell is tested, so whatever Put does to the strings
    // also happens when the export is missing.
    BSTR* helpFile = HelpFile.Put();
    BSTR* topic = Topic.Put();
    auto proc = Cell<TClientAPI_GetHelpFileAndTopic>(Index_ClientAPI_GetHelpFileAndTopic);
    return proc ? proc(Key.c_bstr(), helpFile, topic) : false;
}
