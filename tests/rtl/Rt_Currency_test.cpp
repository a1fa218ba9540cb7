#include "rtl/Rt_Currency.h"

#include "rtl/Rt_GetCacheInterfaces.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(ExchangeRatesWithoutLibrary, ThereAreNoRates) {
    velmora::test::TTempFolder folder;
    velmora::portal::SetPortalCacheLibrary(velmora::portal::TLibrarySearch::LoadByPath, folder.File("missing.so"));
    FreeExchangeRateTable();
    EXPECT_TRUE(std::isnan(ConvertCurrency("USD", "USD", 1)));
    TStringList codes;
    GetCurrencyCodes(codes);
    EXPECT_EQ(0, codes.Count());
    FreeExchangeRateTable();
    velmora::portal::ResetPortalCacheLibrary();
}

}  // namespace
