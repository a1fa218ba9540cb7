/*
 * Answers supplier lookups and quote requests from tables read out of an INI file, and delivers
 * the quotes later as window messages. A supplier object holds just a name and looks into the
 * shared state on each call, while part and reply objects carry their own copies. RequestQuotes
 * builds the reply at once and parks it under a thread timer, whose callback posts it to the
 * asking window; this needs a thread that dispatches messages. The script commands load the file,
 * set the delay or post a message at once to the window that asked last.
 */
#include "host/HostSupplierManager.h"

#include "host/HostFiles.h"
#include "host/HostLog.h"
#include "platform/backend/Presenter.h"
#include "platform/com/InterfacedObject.h"
#include "platform/com/WideString.h"
#include "platform/rtl/FileUtils.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/StringList.h"
#include "platform/rtl/SysUtils.h"
#include "src/import/RT_SupplierManager.h"

#include <map>
#include <memory>
#include <vector>

namespace {

using velmora::backend::TPresenterCommandRegistrar;

std::string Text(BSTR text) { return WideString::FromBSTR(text).ToUtf8(); }

// Detach passes the new string to the caller, who has to free it; a null out pointer is refused
// with E_POINTER.
HRESULT OutText(BSTR* out, const std::string& value) {
    if (!out) return E_POINTER;
    *out = WideString(value).Detach();
    return S_OK;
}

struct TBreak {
    int32_t Quantity = 0;
    std::string Price;
};

struct TPartData {
    std::string Manufacturer, ManufacturerPartNumber, RoHS, Description;
    std::vector<TBreak> Breaks;
};

struct TSupplierData {
    std::string Name;
    bool Available = true;
    std::string Currency, Page;
    std::map<std::string, TPartData> Parts;  // by upper-case part number
};

struct TSupplierState {
    std::map<std::string, TSupplierData> Suppliers;  // by upper-case name
    unsigned ReplyDelayMs = 1000;
    // The window of the latest RequestQuotes, which the posting commands use as their target; null
    // until a request has named one.
    HWND LastWindow = nullptr;
    // Replies waiting for their delay, by thread-timer id.
    std::map<UINT_PTR, std::pair<HWND, ComPtr<ISupplierQuoteReply>>> Waiting;
};

// Kept without a lock, so everything that uses it has to run on one thread, the one whose timers
// deliver the replies.
TSupplierState& State() {
    static TSupplierState state;
    return state;
}

// The text "1:0.45;10:0.40;100:x" gives the quantities 1, 10 and 100 with the prices "0.45",
// "0.40" and "x". A price stays text and is not trimmed, a quantity that is no number becomes 0,
// and a piece without a colon is dropped.
std::vector<TBreak> ParseBreaks(const std::string& text) {
    std::vector<TBreak> breaks;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        const std::string pair = text.substr(start, end - start);
        const size_t colon = pair.find(':');
        if (colon != std::string::npos)
            breaks.push_back({StrToIntDef(Trim(pair.substr(0, colon)), 0), pair.substr(colon + 1)});
        start = end + 1;
    }
    return breaks;
}

// The supplier's page of a part: its Page text with every "{PART}" replaced by the part number;
// without a Page, a heading of the supplier's name over the part number.
std::string PartPage(const std::string& supplier, const std::string& page, const std::string& partNumber) {
    if (page.empty()) return "<html><body><h1>" + supplier + "</h1><p>" + partNumber + "</p></body></html>";
    return StringReplace(page, "{PART}", partNumber, rfReplaceAll);
}

// Owns copies of all it reports, so a reply that waits for its timer or lies in a message queue
// keeps its values when another supplier file is loaded. The same object answers for the prices
// and for the supplier's page.
class THostQuoteReply : public TImplements<TInterfacedObject, ISupplierQuoteReply, ISupplierInfoPage> {
public:
    THostQuoteReply(std::string Supplier, std::string PartNumber, std::string Currency, std::vector<TBreak> Breaks,
                    std::string Page = {})
        : FSupplier(std::move(Supplier)), FPartNumber(std::move(PartNumber)), FCurrency(std::move(Currency)),
          FBreaks(std::move(Breaks)), FPage(std::move(Page)) {}
    HRESULT GetPageText(BSTR* Html) override { return OutText(Html, FPage); }
    HRESULT GetSupplierName(BSTR* Name) override { return OutText(Name, FSupplier); }
    HRESULT GetPartNumber(BSTR* PartNumber) override { return OutText(PartNumber, FPartNumber); }
    HRESULT GetPriceBreakCount(int32_t* Count) override {
        if (!Count) return E_POINTER;
        *Count = int32_t(FBreaks.size());
        return S_OK;
    }
    HRESULT GetPriceBreakPrice(int32_t Index, BSTR* Price) override {
        // Breaks count from 0 in the order of the file; an index outside them leaves the output
        // untouched.
        if (Index < 0 || Index >= int32_t(FBreaks.size())) return E_INVALIDARG;
        return OutText(Price, FBreaks[size_t(Index)].Price);
    }
    HRESULT GetPriceBreakQuantity(int32_t Index, int32_t* Quantity) override {
        if (!Quantity) return E_POINTER;
        if (Index < 0 || Index >= int32_t(FBreaks.size())) return E_INVALIDARG;
        *Quantity = FBreaks[size_t(Index)].Quantity;
        return S_OK;
    }
    HRESULT GetCurrencyCode(BSTR* Code) override { return OutText(Code, FCurrency); }

private:
    std::string FSupplier, FPartNumber, FCurrency;
    std::vector<TBreak> FBreaks;
    std::string FPage;
};

// Builds a reply even when nothing is found. An unknown supplier gives the name as asked, no
// currency, no breaks and the default page; a known supplier with an unknown part gives its
// currency and page but no breaks. The part number goes back in the caller's spelling, a known
// supplier's name in the file's.
ComPtr<ISupplierQuoteReply> MakeReply(const std::string& supplier, const std::string& partNumber) {
    auto& suppliers = State().Suppliers;
    const auto found = suppliers.find(UpperCase(supplier));
    if (found == suppliers.end())
        return MakeInterfaced<THostQuoteReply>(supplier, partNumber, "", std::vector<TBreak>{},
                                               PartPage(supplier, "", partNumber));
    const auto part = found->second.Parts.find(UpperCase(partNumber));
    return MakeInterfaced<THostQuoteReply>(found->second.Name, partNumber, found->second.Currency,
                                           part == found->second.Parts.end() ? std::vector<TBreak>{} : part->second.Breaks,
                                           PartPage(found->second.Name, found->second.Page, partNumber));
}

// Hands the window one reference; the queue releases it when the window is gone.
bool Post(HWND window, UINT message, IUnknown* object) {
    // The reference is taken before posting, because a receiver on another thread could release
    // the object before PostMessage returns. When posting fails nobody will receive it, so it is
    // released again here.
    if (object) object->AddRef();
    if (PostMessage(window, message, WPARAM(object), 0)) return true;
    if (object) object->Release();
    return false;
}

void ReplyDue(HWND, UINT, UINT_PTR id, DWORD) {
    // A timer set by SetTimer keeps firing until it is killed, and one request gets one reply.
    KillTimer(nullptr, id);
    auto& waiting = State().Waiting;
    const auto it = waiting.find(id);
    // A tick that was already queued when ResetHostSuppliers killed its timer can still arrive; it
    // finds no entry and does nothing.
    if (it == waiting.end()) return;
    // Moved out before the entry is erased, so the reply lives on until it is posted. The local
    // pointer then drops the host's own reference and leaves the message the one that Post added.
    auto [window, reply] = std::move(it->second);
    waiting.erase(it);
    if (!Post(window, SupplierQuoteReplyMessage, reply.Get())) HostLog().Write("supplier reply dropped: no window");
}

// Works on a copy of the part's data, so a caller can go on using it after the file is replaced or
// the state is reset.
class THostPart : public TImplements<TInterfacedObject, ISupplierPart> {
public:
    explicit THostPart(TPartData Data) : FData(std::move(Data)) {}
    HRESULT GetManufacturerName(BSTR* Name) override { return OutText(Name, FData.Manufacturer); }
    HRESULT GetManufacturerPartNumber(BSTR* PartNumber) override {
        return OutText(PartNumber, FData.ManufacturerPartNumber);
    }
    HRESULT GetRoHS(BSTR* RoHS) override { return OutText(RoHS, FData.RoHS); }
    HRESULT GetDescription(BSTR* Description) override { return OutText(Description, FData.Description); }

private:
    TPartData FData;
};

// Holds the name and no data, so an object handed out earlier answers from whatever file is loaded
// now. If that file lacks the supplier, it reports itself as not available and finds no parts.
class THostSupplier : public TImplements<TInterfacedObject, ISupplier> {
public:
    explicit THostSupplier(std::string Name) : FName(std::move(Name)) {}
    HRESULT IsAvailable(bool* Available) override {
        if (!Available) return E_POINTER;
        const TSupplierData* data = Data();
        *Available = data && data->Available;
        return S_OK;
    }
    // A part that is not found is no error: the result is S_OK with a null Part. The options are
    // logged and do not change the search. A part that is found comes with one reference, which
    // the caller releases.
    HRESULT FindPart(BSTR PartNumber, uint8_t Options, ISupplierPart** Part) override {
        if (!Part) return E_POINTER;
        *Part = nullptr;
        HostLog().Write("supplier FindPart " + Quoted(FName) + " " + Quoted(Text(PartNumber)) + " " +
                        std::to_string(Options));
        const TSupplierData* data = Data();
        if (!data) return S_OK;
        const auto part = data->Parts.find(UpperCase(Text(PartNumber)));
        if (part != data->Parts.end()) *Part = ComPtr<ISupplierPart>(MakeInterfaced<THostPart>(part->second)).Detach();
        return S_OK;
    }
    HRESULT RequestQuotes(BSTR PartNumber, uint8_t Options, HWND Window) override {
        const std::string partNumber = Text(PartNumber);
        HostLog().Write("supplier RequestQuotes " + Quoted(FName) + " " + Quoted(partNumber) + " " +
                        std::to_string(Options));
        State().LastWindow = Window;
        // Without a window the system chooses the timer id and returns it, and ReplyDue finds the
        // reply by that id. The callback runs only when this thread dispatches messages, so even
        // with a delay of 0 it cannot come before the entry below is stored.
        const UINT_PTR timer = SetTimer(nullptr, 0, State().ReplyDelayMs, ReplyDue);
        // The reply is made now rather than when the timer fires, so it shows the prices loaded at
        // the time of the request.
        if (timer) State().Waiting[timer] = {Window, MakeReply(FName, partNumber)};
        return S_OK;
    }

private:
    // Null when the current table has no such supplier. The pointer leads into the shared map, so
    // it must not be kept beyond a load or a reset.
    const TSupplierData* Data() const {
        const auto it = State().Suppliers.find(UpperCase(FName));
        return it == State().Suppliers.end() ? nullptr : &it->second;
    }
    std::string FName;
};

class THostSupplierManager : public TImplements<TInterfacedObject, ISupplierManager> {
public:
    HRESULT GetSupplier(BSTR Name, ISupplier** Supplier) override {
        if (!Supplier) return E_POINTER;
        *Supplier = nullptr;
        // The lookup ignores case and the object gets the file's spelling of the name. An unknown
        // name gives S_OK with a null Supplier.
        const auto it = State().Suppliers.find(UpperCase(Text(Name)));
        if (it != State().Suppliers.end())
            *Supplier = ComPtr<ISupplier>(MakeInterfaced<THostSupplier>(it->second.Name)).Detach();
        return S_OK;
    }
};

const TPresenterCommandRegistrar SupplierFileCommand(
    "supplier-file", "FILE", "the suppliers, parts and price breaks of the host's supplier manager (an INI file)",
    [](const std::vector<std::string>& a, std::string& e) {
        if (a.size() != 1) {
            e = "usage: supplier-file FILE";
            return false;
        }
        return LoadHostSupplierFile(a[0], e);
    });
const TPresenterCommandRegistrar SupplierDelayCommand(
    "supplier-delay", "MILLISECONDS", "how long the supplier manager takes to answer a quote request",
    [](const std::vector<std::string>& a, std::string& e) {
        // A wrong number of arguments and a text that is no number both become -1, so they end in
        // the usage message just as negative delays do; 0 is accepted.
        const int delay = a.size() == 1 ? StrToIntDef(a[0], -1) : -1;
        if (delay < 0) {
            e = "usage: supplier-delay MILLISECONDS";
            return false;
        }
        SetHostSupplierReplyDelay(unsigned(delay));
        return true;
    });
const TPresenterCommandRegistrar SupplierReplyCommand(
    "supplier-reply", "SUPPLIER PART | nil",
    "posts a live-quote reply of the supplier's part now to the window that asked last (nil: without an object)",
    [](const std::vector<std::string>& a, std::string& e) {
        // The single word nil, in lower case, becomes an empty supplier name, which
        // PostHostSupplierReply takes as a message without an object.
        if (a.size() == 1 && a[0] == "nil") return PostHostSupplierReply("", "", e);
        if (a.size() != 2) {
            e = "usage: supplier-reply SUPPLIER PART | nil";
            return false;
        }
        return PostHostSupplierReply(a[0], a[1], e);
    });
const TPresenterCommandRegistrar SupplierMessageCommand(
    "supplier-message", "402", "posts the supplier's second message to the window that asked last",
    [](const std::vector<std::string>& a, std::string& e) {
        if (a.size() != 1 || a[0] != "402") {
            e = "usage: supplier-message 402";
            return false;
        }
        return PostHostSupplierSecondMessage(e);
    });

}  // namespace

// Each call makes a new manager, but they all answer from the same shared state. The caller owns
// the reference it gets.
void HostGetSupplierManager(ISupplierManager** Manager) {
    if (!Manager) return;
    velmora::RegisterSupplierMessages();
    *Manager = ComPtr<ISupplierManager>(MakeInterfaced<THostSupplierManager>()).Detach();
}

// Fills a separate map and moves it into the state at the end, so a failed load leaves the earlier
// suppliers in force. It goes over the sections twice because a part's section may stand before
// that of its supplier.
bool LoadHostSupplierFile(const std::string& FileName, std::string& Error) {
    std::string text;
    if (!ReadHostInputFile(FileName, MaxHostTableFileSize, "supplier file", text, Error)) return false;
    std::map<std::string, TSupplierData> suppliers;
    try {
        // Decoded as an INI file reads its file.
        TStringList lines;
        TStringStream stream(text);
        lines.LoadFromStream(stream);
        TMemIniFile ini("");
        ini.SetStrings(lines);
        TStringList sections;
        ini.ReadSections(sections);
        for (int i = 0; i < sections.Count(); ++i) {
            const std::string section = sections[i];
            // The prefix is 9 characters long with its blank, so "Supplier Digi-Key" leaves the
            // name "Digi-Key".
            if (SameText(section.substr(0, 9), "Supplier ")) {
                TSupplierData& data = suppliers[UpperCase(section.substr(9))];
                data.Name = section.substr(9);
                data.Available = ini.ReadBool(section, "Available", true);
                data.Currency = ini.ReadString(section, "Currency", "");
                data.Page = ini.ReadString(section, "Page", "");
            }
        }
        for (int i = 0; i < sections.Count(); ++i) {
            const std::string section = sections[i];
            if (!SameText(section.substr(0, 5), "Part ")) continue;
            const size_t bar = section.find('|');
            // In "Part Digi-Key|296-1395-5-ND" the bar is at 13, so the supplier is the 8
            // characters from 5 and the part number starts at 14. The first bar separates them; a
            // later one would belong to the part number.
            const std::string supplier = section.substr(5, bar == std::string::npos ? std::string::npos : bar - 5);
            const auto owner = suppliers.find(UpperCase(supplier));
            // One part section without a bar, or with a supplier the file does not define, fails
            // the whole load.
            if (bar == std::string::npos || owner == suppliers.end()) {
                Error = "the part section [" + section + "] names no supplier of the file";
                return false;
            }
            TPartData& part = owner->second.Parts[UpperCase(section.substr(bar + 1))];
            part.Manufacturer = ini.ReadString(section, "Manufacturer", "");
            part.ManufacturerPartNumber = ini.ReadString(section, "ManufacturerPartNumber", "");
            part.RoHS = ini.ReadString(section, "RoHS", "");
            part.Description = ini.ReadString(section, "Description", "");
            part.Breaks = ParseBreaks(ini.ReadString(section, "Breaks", ""));
        }
    } catch (const std::exception& e) {
        Error = "cannot read the supplier file " + FileName + ": " + e.what();
        return false;
    }
    // Only the suppliers are replaced; the delay, the last window and the waiting replies stay as
    // they are.
    State().Suppliers = std::move(suppliers);
    HostLog().Write("supplier file " + Quoted(FileName) + " " + std::to_string(State().Suppliers.size()) + " suppliers");
    return true;
}

// Counts for later requests; timers already running keep the delay they were started with.
void SetHostSupplierReplyDelay(unsigned Milliseconds) { State().ReplyDelayMs = Milliseconds; }

// Posts at once, whatever the delay, and leaves the waiting replies alone. The supplier and part
// need not be in the file, since MakeReply answers for unknown ones too.
bool PostHostSupplierReply(const std::string& Supplier, const std::string& PartNumber, std::string& Error) {
    if (!State().LastWindow) {
        Error = "no window has asked the supplier manager for quotes";
        return false;
    }
    velmora::RegisterSupplierMessages();
    ComPtr<ISupplierQuoteReply> reply = Supplier.empty() ? nullptr : MakeReply(Supplier, PartNumber);
    HostLog().Write("supplier reply " + (reply ? Quoted(Supplier) + " " + Quoted(PartNumber) : std::string("nil")));
    if (!Post(State().LastWindow, SupplierQuoteReplyMessage, reply.Get())) {
        Error = "the window that asked is gone";
        return false;
    }
    return true;
}

// Needs an earlier RequestQuotes for its target window, as the reply does. The local pointer gives
// up its reference on return, and the queued message keeps the one Post took.
bool PostHostSupplierSecondMessage(std::string& Error) {
    if (!State().LastWindow) {
        Error = "no window has asked the supplier manager for quotes";
        return false;
    }
    velmora::RegisterSupplierMessages();
    // An object of the supplier's own that the module only releases.
    ComPtr<ISupplierPart> note = MakeInterfaced<THostPart>(TPartData{});
    HostLog().Write("supplier message 402");
    if (!Post(State().LastWindow, SupplierSecondMessage, note.Get())) {
        Error = "the window that asked is gone";
        return false;
    }
    return true;
}

void ResetHostSuppliers() {
    // The map is the only record of the timer ids, so the timers are killed before the state is
    // replaced. This has to happen on the thread that set them. The new state releases the waiting
    // replies and brings the delay back to 1000.
    for (auto& [timer, waiting] : State().Waiting) KillTimer(nullptr, timer);
    State() = TSupplierState{};
}
