#pragma once
// Conversion of amounts between currencies with the exchange rates of the FIN cache, and the list
// of the currency codes the cache knows. The rates stay in the cache; the table only keeps them
// fresh: it asks the cache for a refresh (synchronously) when none was made yet, when the last one
// is older than the panel's refresh period, or after InvalidateExchangeRates, rather than before
// every conversion. Without the portal-cache library, or while the user is not signed in, nothing
// is refreshed and the conversions use what the cache holds.
#include "platform/rtl/StringList.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// The period of the panel's automatic refresh, which is how fresh the rates are kept.
inline constexpr uint64_t ExchangeRateRefreshPeriodMs = 300000;

class TExchangeRateTable {
public:
    // Refreshes the rates when they are due (see above).
    void Refresh();
    // Makes the next Refresh ask the cache again.
    void Invalidate() { FRefreshed = false; }
    // Amount in FromCode converted to ToCode (codes compared with the letters A to Z folded);
    // NaN when either code has no rate. Of a code listed twice, the later record seen before both
    // codes were found counts; when its rate is 0 or less, or not a finite number, the result is NaN.
    long double Convert(const std::string& FromCode, const std::string& ToCode, long double Amount) const;
    // Appends every rate's currency code, in the cache's order and with repetitions, to Strings.
    void AppendCurrencyCodes(TStrings& Strings) const;
    // Between Hold and Release (nested holds share one copy) the conversions read a copy of the
    // rates taken at the first Hold, so that recomputing many prices reads the cache once.
    void Hold();
    void Release();

private:
    bool FRefreshed = false;
    uint64_t FRefreshedAt = 0;
    int FHolds = 0;
    std::vector<std::pair<std::string, double>> FHeld;
};

// The process-wide table's rates held for the life of the object (see TExchangeRateTable::Hold).
class TExchangeRateHold {
public:
    TExchangeRateHold();
    ~TExchangeRateHold();
    TExchangeRateHold(const TExchangeRateHold&) = delete;
    TExchangeRateHold& operator=(const TExchangeRateHold&) = delete;
};

// The process-wide table, made on first use; a failing refresh is swallowed.
TExchangeRateTable& EnsureExchangeRateTable();
long double ConvertCurrency(const std::string& FromCode, const std::string& ToCode, long double Amount);
void GetCurrencyCodes(TStrings& Strings);
// The panel's refresh tick: the next conversion brings the rates in anew.
void InvalidateExchangeRates();
// Frees the table (the module's unloading).
void FreeExchangeRateTable();
