#include "rtl/Rt_Currency.h"

#include "tests/support/PortalCacheFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

void IgnoreAdd(void*, BSTR, IResult_AddUpdateList*, IInterfaceList*) {}

// The stand-in's seed rates, in its order: USD 1.0, EUR 0.92, GBP 0.79, JPY 151.5, CHF 0.88.
class ExchangeRates : public velmora::test::TPortalCacheFixture {
public:
    void SetUp() override {
        TPortalCacheFixture::SetUp();
        FreeExchangeRateTable();
    }
    void TearDown() override {
        FreeExchangeRateTable();
        TPortalCacheFixture::TearDown();
    }

    ComPtr<IFIN_ExchangeRate> Rate(const char* code, double rate) {
        ComPtr<IFIN_ExchangeRate> record;
        EXPECT_EQ(S_OK, velmora::portal::BoundFINCache()->NewExchangeRate(record.Put()));
        record->SetCurrencyCode(WideString(code).c_bstr());
        record->SetAutoName(WideString(code).c_bstr());
        record->SetRate(rate);
        return record;
    }
    // Rates added through the cache, after those there are.
    void AddRates(std::initializer_list<std::pair<const char*, double>> rates) {
        ComPtr<IInterfaceList> records = NewInterfaceList();
        for (const auto& [code, rate] : rates) records->Add(Rate(code, rate).Get());
        ASSERT_EQ(S_OK, velmora::portal::BoundFINCache()->AddExchangeRates(1, records.Get(), nullptr, &IgnoreAdd, this));
    }
    // A rate another process writes: the cache sees it only once it refreshes.
    void AddElsewhere(const char* code, double rate) {
        WideString guid;
        ASSERT_EQ(S_OK, Hooks->ExternalAdd(WideString("FIN_ExchangeRate").c_bstr(), Rate(code, rate).Get(), guid.Put()));
    }
};

TEST_F(ExchangeRates, ConvertsThroughTheRatesOfBothCodes) {
    struct {
        const char* From;
        const char* To;
        long double Amount;
        long double Expected;  // NaN: unknown
    } const cases[] = {
        {"USD", "EUR", 100, 92},
        {"EUR", "USD", 92, 100},
        {"usd", "Jpy", 2, 303},
        {"GBP", "GBP", 12.5, 12.5},
        {"USD", "XXX", 100, NAN},
        {"XXX", "USD", 100, NAN},
        {"", "USD", 1, NAN},
    };
    for (const auto& c : cases) {
        const long double got = ConvertCurrency(c.From, c.To, c.Amount);
        if (std::isnan(c.Expected))
            EXPECT_TRUE(std::isnan(got)) << c.From << " " << c.To;
        else
            EXPECT_NEAR(double(c.Expected), double(got), 1e-9) << c.From << " " << c.To;
    }
}

TEST_F(ExchangeRates, RepeatedCodesAndRatesThatCannotConvert) {
    AddRates({{"AAA", 2.0}, {"AAA", 4.0}, {"ZZZ", 8.0}, {"ZER", 0.0}, {"NEG", -1.0}, {"INF", INFINITY},
              {"DUP", 2.0}, {"DUP", 0.0}, {"END", 1.0}});
    // The later of two rates seen before the other code, the earlier when the other comes between.
    EXPECT_NEAR(20.0, double(ConvertCurrency("AAA", "ZZZ", 10)), 1e-12);
    EXPECT_NEAR(10 * 2 / 0.92, double(ConvertCurrency("EUR", "AAA", 10)), 1e-9);
    // The rate that counts is 0, so the earlier good one does not stand in for it.
    EXPECT_TRUE(std::isnan(ConvertCurrency("DUP", "END", 10)));
    EXPECT_TRUE(std::isnan(ConvertCurrency("END", "DUP", 10)));
    for (const char* unknown : {"ZER", "NEG", "INF"}) {
        EXPECT_TRUE(std::isnan(ConvertCurrency(unknown, "USD", 10))) << unknown;
        EXPECT_TRUE(std::isnan(ConvertCurrency("USD", unknown, 10))) << unknown;
    }

    TStringList codes;
    codes.Add("first");
    GetCurrencyCodes(codes);
    EXPECT_EQ("first,USD,EUR,GBP,JPY,CHF,AAA,AAA,ZZZ,ZER,NEG,INF,DUP,DUP,END", codes.CommaText());
}

TEST_F(ExchangeRates, TheRatesAreRefreshedOncePerPeriodNotPerConversion) {
    EXPECT_FALSE(std::isnan(ConvertCurrency("USD", "EUR", 1)));
    AddElsewhere("EXT", 2.0);
    EXPECT_TRUE(std::isnan(ConvertCurrency("USD", "EXT", 1)));
    Clock.Advance(ExchangeRateRefreshPeriodMs - 1);
    EXPECT_TRUE(std::isnan(ConvertCurrency("USD", "EXT", 1)));
    Clock.Advance(1);
    EXPECT_NEAR(2.0, double(ConvertCurrency("USD", "EXT", 1)), 1e-12);

    // The panel's refresh brings the rates in at its next conversion.
    AddElsewhere("NXT", 3.0);
    EXPECT_TRUE(std::isnan(ConvertCurrency("USD", "NXT", 1)));
    InvalidateExchangeRates();
    EXPECT_NEAR(3.0, double(ConvertCurrency("USD", "NXT", 1)), 1e-12);
}

TEST_F(ExchangeRates, SignedOutTheCacheIsUsedAsItIs) {
    SignOut();
    AddElsewhere("EXT", 2.0);
    EXPECT_NEAR(92.0, double(ConvertCurrency("USD", "EUR", 100)), 1e-9);
    EXPECT_TRUE(std::isnan(ConvertCurrency("USD", "EXT", 1)));
    // Signed in again, the next conversion refreshes: nothing was counted while signed out.
    SignIn();
    EXPECT_NEAR(2.0, double(ConvertCurrency("USD", "EXT", 1)), 1e-12);
}

TEST_F(ExchangeRates, WithoutTheLibraryThereAreNoRates) {
    velmora::portal::SetPortalCacheLibrary(velmora::portal::TLibrarySearch::LoadByPath, Folder.File("missing.so"));
    EXPECT_TRUE(std::isnan(ConvertCurrency("USD", "USD", 1)));
    TStringList codes;
    GetCurrencyCodes(codes);
    EXPECT_EQ(0, codes.Count());
}

TEST_F(ExchangeRates, AHoldConvertsWithTheRatesItTookUntilTheLastHoldEnds) {
    AddRates({{"AAA", 2.0}, {"AAA", 4.0}, {"ZZZ", 8.0}, {"DUP", 2.0}, {"DUP", 0.0}, {"END", 1.0}});
    {
        TExchangeRateHold outer;
        AddRates({{"NEW", 5.0}});
        // The copy answers as the cache did, repeated codes and unusable rates included.
        EXPECT_NEAR(20.0, double(ConvertCurrency("AAA", "ZZZ", 10)), 1e-12);
        EXPECT_NEAR(92.0, double(ConvertCurrency("USD", "EUR", 100)), 1e-9);
        EXPECT_TRUE(std::isnan(ConvertCurrency("DUP", "END", 10)));
        EXPECT_TRUE(std::isnan(ConvertCurrency("USD", "NEW", 1))) << "added after the hold";
        {
            TExchangeRateHold inner;
            EXPECT_TRUE(std::isnan(ConvertCurrency("USD", "NEW", 1))) << "a nested hold shares the copy";
        }
        EXPECT_TRUE(std::isnan(ConvertCurrency("USD", "NEW", 1))) << "the outer hold still stands";
    }
    EXPECT_NEAR(5.0, double(ConvertCurrency("USD", "NEW", 1)), 1e-12);
}

}  // namespace
