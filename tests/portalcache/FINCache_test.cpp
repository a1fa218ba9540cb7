// The FIN cache: the exchange rates of the seed, their refresh and changes made elsewhere.
#include "tests/portalcache/PortalCacheTesting.h"

#include <map>

namespace velmora::test {
namespace {

// Checks the exchange-rate cache against a freshly seeded store, looking at the same rates from
// two sides. Rates reads what the current snapshot holds, while ChangeEuroElsewhere changes a rate
// behind the snapshot's back through the test hooks. Refresh joins the two, and its option decides
// whether the outside change comes in. The two refresh tests therefore depend on their order:
// change, refresh, then read again.
class FINCache : public TPortalCacheTest {
public:
    // Keyed by currency code, so a comparison does not depend on the snapshot's order; two rates
    // of one code would show as one, the later winning.
    std::map<std::string, double> Rates() {
        ComPtr<IFIN_ClassInfo> info;
        EXPECT_EQ(FIN->GetClassInfo(info.Put()), S_OK);
        std::map<std::string, double> rates;
        int32_t count = 0;
        EXPECT_EQ(info->GetExchangeRatesCount(&count), S_OK);
        for (int32_t i = 0; i < count; ++i) {
            ComPtr<IFIN_ExchangeRate> rate;
            EXPECT_EQ(info->GetExchangeRatesItem(i, rate.Put()), S_OK);
            rates[Text(rate.Get(), &IFIN_ExchangeRate::GetCurrencyCode)] = Value(rate.Get(), &IFIN_ExchangeRate::GetRate);
        }
        return rates;
    }
    // Passes 1 for Wait, so the answers reach the local recorder before it is returned; a
    // completion after that would write through a pointer to an object that is gone.
    TRecorder Refresh(uint8_t option) {
        TRecorder recorder;
        EXPECT_EQ(FIN->RefreshExchangeRates(1, TRecorder::Callback<IResult_GetFIN_ExchangeRates>(), &recorder, nullptr, option),
                  S_OK);
        return recorder;
    }
    // Sets the rate on a clone, because the looked-up record may be the very object the snapshot
    // hands out, and the change must not show there before a refresh.
    std::string ChangeEuroElsewhere(double rate) {
        ComPtr<IFIN_ExchangeRate> euro;
        EXPECT_EQ(FIN->GetExchangeRateByCurrencyCode(WideString("eur").c_bstr(), euro.Put()), S_OK);
        ComPtr<IPortalObject> copy;
        EXPECT_EQ(euro->Clone(copy.Put()), S_OK);
        copy.As<IFIN_ExchangeRate>()->SetRate(rate);
        EXPECT_EQ(Hooks->ExternalUpdate(WideString("FIN_ExchangeRate").c_bstr(), copy.Get()), S_OK);
        return GUIDOf(euro.Get());
    }
};

TEST_F(FINCache, TheSeedHoldsRatesOfFiveCurrencies) {
    EXPECT_EQ(Rates(), (std::map<std::string, double>{{"CHF", 0.88}, {"EUR", 0.92}, {"GBP", 0.79}, {"JPY", 151.5}, {"USD", 1.0}}));
}

TEST_F(FINCache, ARefreshWithTheSystemsOptionBringsInChangesInsideTheCall) {
    ChangeEuroElsewhere(0.95);
    EXPECT_EQ(Rates().at("EUR"), 0.92);
    TRecorder recorder = Refresh(3);
    ASSERT_EQ(recorder.Count(), 2u) << "with Wait both answers have come when the call returns";
    EXPECT_EQ(recorder.Deliveries[1].Lists.at(0).size(), 5u);
    EXPECT_EQ(Rates().at("EUR"), 0.95);
}

TEST_F(FINCache, OptionZeroAnswersWhatTheSnapshotHolds) {
    ChangeEuroElsewhere(0.95);
    TRecorder recorder = Refresh(0);
    EXPECT_EQ(recorder.Count(), 2u);
    // Both answers have come by now, yet the euro is still 0.92; it takes the refresh with option
    // 1 below to bring in 0.95.
    EXPECT_EQ(Rates().at("EUR"), 0.92);
    Refresh(1);
    EXPECT_EQ(Rates().at("EUR"), 0.95);
}

TEST_F(FINCache, LookUpsByGUIDAndCurrencyCode) {
    ComPtr<IFIN_ExchangeRate> byCode;
    ASSERT_EQ(FIN->GetExchangeRateByCurrencyCode(WideString("gbp").c_bstr(), byCode.Put()), S_OK);
    ASSERT_TRUE(byCode);
    ComPtr<IFIN_ExchangeRate> byGUID;
    ASSERT_EQ(FIN->GetExchangeRate(WideString(GUIDOf(byCode.Get())).c_bstr(), byGUID.Put()), S_OK);
    // Both look-ups must hand out the same object, not merely equal ones.
    EXPECT_EQ(byGUID.Get(), byCode.Get());
    ComPtr<IFIN_ExchangeRate> none;
    // An unknown code is no error: the call succeeds and leaves the pointer empty.
    ASSERT_EQ(FIN->GetExchangeRateByCurrencyCode(WideString("XXX").c_bstr(), none.Put()), S_OK);
    EXPECT_FALSE(none);
}

TEST_F(FINCache, RatesAreWrittenLikeAnyRecord) {
    ComPtr<IFIN_ExchangeRate> rate;
    ASSERT_EQ(FIN->NewExchangeRate(rate.Put()), S_OK);
    rate->SetCurrencyCode(WideString("SEK").c_bstr());
    rate->SetRate(10.5);
    TRecorder recorder;
    ASSERT_EQ(FIN->AddExchangeRates(1, ListOf({rate.Get()}).Get(), nullptr, TRecorder::Callback<IResult_AddUpdateList>(),
                                    &recorder),
              S_OK);
    ASSERT_EQ(recorder.Count(), 1u);
    EXPECT_TRUE(SuccessOf(recorder.Last().Payload<IResult_AddUpdateList>()));
    EXPECT_EQ(Rates().at("SEK"), 10.5);
    int64_t version = 0;
    ASSERT_EQ(FIN->GetSnapshotVersion(&version), S_OK);
    EXPECT_GT(version, 0);
}

}  // namespace
}  // namespace velmora::test
