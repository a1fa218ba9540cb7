/*
 * Converts amounts between currencies by way of one process-wide table, which refreshes the FIN
 * cache when that is due and then reads the rates from it. A conversion first gets the table,
 * which refreshes on the way, and then walks the cache's rates until both codes are found. While a
 * hold is active the walk goes over a copy taken when the outermost hold began, so one batch of
 * prices uses one set of rates.
 */
#include "rtl/Rt_Currency.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/SysUtils.h"
#include "platform/win/Clock.h"
#include "rtl/ModuleLifetime.h"
#include "rtl/Rt_GetCacheInterfaces.h"

#include <cmath>
#include <limits>
#include <memory>

using velmora::portal::BoundFINCache;
using velmora::portal::BoundPortal;

namespace {

// Made when the library loads, before the library's lifetime object whose end runs FreeTable:
// a slot made on first use would go before that and be freed twice.
std::unique_ptr<TExchangeRateTable> Table;

std::unique_ptr<TExchangeRateTable>& TableSlot() { return Table; }

void FreeTable() { TableSlot().reset(); }

velmora::TUnitStartupRegistrar freeOnUnload(velmora::TStartupStep::PortalCacheClient, "Rt_Currency", nullptr,
                                            &FreeTable);

// The refresh call takes a callback, but its result isn't needed here: the rates are read from the
// cache afterwards.
void IgnoreRefresh(void*, BSTR, IResult_GetFIN_ExchangeRates*, IInterfaceList*) {}

// Calls Visit(code, rate) for every exchange rate of the FIN cache, in its order.
template <class TVisit>
void ForEachRate(TVisit&& Visit) {
    ComPtr<IAutoCache_FIN> cache = BoundFINCache();
    if (!cache) return;
    ComPtr<IFIN_ClassInfo> info;
    OleCheck(cache->GetClassInfo(info.Put()));
    if (!info) return;
    int32_t count = 0;
    OleCheck(info->GetExchangeRatesCount(&count));
    for (int32_t i = 0; i < count; ++i) {
        ComPtr<IFIN_ExchangeRate> rate;
        OleCheck(info->GetExchangeRatesItem(i, rate.Put()));
        if (!rate) continue;
        WideString code;
        double value = 0;
        OleCheck(rate->GetCurrencyCode(code.Put()));
        OleCheck(rate->GetRate(&value));
        // Visit ends the walk by returning false, which spares the calls for the remaining rates.
        if (!Visit(code.ToUtf8(), value)) return;
    }
}

}  // namespace

void TExchangeRateTable::Refresh() {
    const uint64_t now = velmora::win::TickCountMs();
    // The difference is unsigned milliseconds: 299999 after the last refresh returns here, 300000
    // goes on. FRefreshedAt means something only while FRefreshed is set.
    if (FRefreshed && now - FRefreshedAt < ExchangeRateRefreshPeriodMs) return;
    ComPtr<IPortal> portal = BoundPortal();
    int32_t signedIn = 0;
    if (portal) OleCheck(portal->IsSignedIn(&signedIn));
    ComPtr<IAutoCache_FIN> cache = BoundFINCache();
    // Returns without marking a refresh, so the first call after sign-in asks the cache at once
    // instead of waiting out a period.
    if (!signedIn || !cache) return;
    OleCheck(cache->RefreshExchangeRates(1, &IgnoreRefresh, this, nullptr, 3));
    // Reached only when the cache accepted the request; a raised failure leaves both fields as
    // they were, and the next call tries again.
    FRefreshed = true;
    FRefreshedAt = now;
}

long double TExchangeRateTable::Convert(const std::string& FromCode, const std::string& ToCode,
                                        long double Amount) const {
    long double result = std::numeric_limits<long double>::quiet_NaN();
    double from = 0, to = 0;
    bool haveFrom = false, haveTo = false;
    auto visit = [&](const std::string& code, double rate) {
        // No early exit on a match: with USD 1.0, USD 1.1, EUR 0.9 in that order, USD to EUR uses
        // 1.1 for USD. When both codes are equal, one record fills both sides.
        if (SameText(code, FromCode)) from = rate, haveFrom = true;
        if (SameText(code, ToCode)) to = rate, haveTo = true;
        return !haveFrom || !haveTo;
    };
    // Decided by the hold count, not by FHeld having entries: an empty copy still counts, and
    // gives NaN.
    if (FHolds > 0) {
        for (const auto& [code, rate] : FHeld)
            if (!visit(code, rate)) break;
    } else {
        ForEachRate(visit);
    }
    // A rate of 0 or less (or not a finite number) is not known: no infinity, no zero price.
    auto known = [](double rate) { return rate > 0 && std::isfinite(rate); };
    // Rates are units per common base: 10 at from 0.5 and to 2 gives 10 * 2 / 0.5 = 40.
    if (haveFrom && haveTo && known(from) && known(to)) result = Amount * to / from;
    return result;
}

void TExchangeRateTable::Hold() {
    // A nested hold only raises the count, so the copy the outer hold works with doesn't change
    // under it.
    if (FHolds++ > 0) return;
    FHeld.clear();
    ForEachRate([&](const std::string& code, double rate) {
        FHeld.emplace_back(code, rate);
        return true;
    });
}

void TExchangeRateTable::Release() {
    // A Release without a matching Hold is ignored, so the count can't go below zero.
    if (FHolds > 0 && --FHolds == 0) FHeld.clear();
}

// Getting the table refreshes it when due, before the copy is taken.
TExchangeRateHold::TExchangeRateHold() { EnsureExchangeRateTable().Hold(); }

TExchangeRateHold::~TExchangeRateHold() {
    // Looks at the slot directly, since EnsureExchangeRateTable would make a new table and refresh
    // it during destruction.
    if (auto& table = TableSlot()) table->Release();
}

void TExchangeRateTable::AppendCurrencyCodes(TStrings& Strings) const {
    ForEachRate([&](const std::string& code, double) {
        Strings.Add(code);
        return true;
    });
}

TExchangeRateTable& EnsureExchangeRateTable() {
    auto& table = TableSlot();
    if (!table) table = std::make_unique<TExchangeRateTable>();
    try {
        table->Refresh();
    } catch (const std::exception&) {
        // The conversions go on with the rates the cache has.
    }
    return *table;
}

long double ConvertCurrency(const std::string& FromCode, const std::string& ToCode, long double Amount) {
    return EnsureExchangeRateTable().Convert(FromCode, ToCode, Amount);
}

void GetCurrencyCodes(TStrings& Strings) { EnsureExchangeRateTable().AppendCurrencyCodes(Strings); }

void InvalidateExchangeRates() {
    // Without a table there is nothing to mark: a new one starts unrefreshed.
    if (auto& table = TableSlot()) table->Invalidate();
}

void FreeExchangeRateTable() { FreeTable(); }
