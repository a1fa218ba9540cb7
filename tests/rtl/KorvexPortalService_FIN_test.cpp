/*
 * Calls the exchange rate classes by slot number, so a method that moves in its interface fails
 * here even if callers by name still work. Objects come from a class name and an interface id, are
 * filled through setter slots, and are then read back through getters, a recording serializer or
 * an XML tree. The tests go from one rate, to the container that lists rates, to a query result
 * whose clone must own separate rates.
 */
#include "rtl/KorvexPortalService_FIN.h"

#include "tests/support/PortalTesting.h"
#include "tests/support/RecordingSerializer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::CallSlot;
using test::ObjectOf;
using test::TArg;
using test::WideText;


constexpr const char* RateIid = "{2C586BC7-F3BC-4278-B28E-2B8AA707E2AE}";

// Makes a rate with code and value filled in and AutoName left unset. The BSTR made from the
// temporary TArg lives until the end of the call statement, so it is valid for the whole call.
ComPtr<IUnknown> Rate(const char16_t* code, double rate) {
    ComPtr<IUnknown> record = test::CreatePortal("FIN_ExchangeRate", RateIid);
    // Own operations after IPRT_Object's: SetAutoName, SetCurrencyCode, SetRate, then the getters.
    CallSlot(record.Get(), 16, BSTR(TArg(code)));
    CallSlot(record.Get(), 17, rate);
    return record;
}

TEST(KorvexPortalService_FIN, ExchangeRateFieldsThroughTheirSlots) {
    ComPtr<IUnknown> rate = test::CreatePortal("FIN_ExchangeRate", RateIid);
    ASSERT_TRUE(rate);
    ASSERT_EQ(S_OK, CallSlot(rate.Get(), 15, BSTR(TArg(u"Euro rate"))));
    ASSERT_EQ(S_OK, CallSlot(rate.Get(), 16, BSTR(TArg(u"EUR"))));
    // 0.8125 is 13/16, which a double holds exactly, so the comparison with EXPECT_EQ below needs
    // no tolerance.
    ASSERT_EQ(S_OK, CallSlot(rate.Get(), 17, 0.8125));
    BSTR name = nullptr, code = nullptr;
    double value = 0;
    ASSERT_EQ(S_OK, CallSlot(rate.Get(), 18, &name));
    ASSERT_EQ(S_OK, CallSlot(rate.Get(), 19, &code));
    ASSERT_EQ(S_OK, CallSlot(rate.Get(), 20, &value));
    // Adopt takes over the string that the getter handed out, so it is freed once the comparison
    // is done.
    EXPECT_EQ(u"Euro rate", WideString::Adopt(name).View());
    EXPECT_EQ(u"EUR", WideString::Adopt(code).View());
    EXPECT_EQ(0.8125, value);
    auto serializer = MakeSerializable<test::TRecordingSerializer>();
    ObjectOf(rate.As<IPortalObject>().Get())->WriteTo(*serializer);
    EXPECT_EQ((std::vector<std::string>{"LastModifiedDate xsi:type=\"xsd:dateTime\"",
                                        "LastRefreshed xsi:type=\"xsd:dateTime\"", "GUID xsi:type=\"xsd:string\"",
                                        "OwnerGUID xsi:type=\"xsd:string\"", "AutoName xsi:type=\"xsd:string\"",
                                        "CurrencyCode xsi:type=\"xsd:string\"", "Rate xsi:type=\"xsd:double\""}),
              serializer->Written);
}

// Zero is a real rate and must reach the XML as "0". The value -1.17e38 stands for a rate that was
// not set, and its element is left out altogether, so a reader can tell the two apart.
TEST(KorvexPortalService_FIN, ARateOfZeroIsWrittenAndTheUnsetRateIsNot) {
    ComPtr<IUnknown> zero = Rate(u"XXX", 0);
    auto tree = test::WriteToTree(zero.As<IPortalObject>().Get());
    ASSERT_NE(nullptr, tree->FindChild("Rate"));
    EXPECT_EQ("0", tree->GetChildText("Rate"));
    ComPtr<IUnknown> unset = Rate(u"XXX", -1.17e38);
    tree = test::WriteToTree(unset.As<IPortalObject>().Get());
    EXPECT_EQ(nullptr, tree->FindChild("Rate"));
}

TEST(KorvexPortalService_FIN, TheContainerListsRatesThroughItsSlots) {
    ComPtr<IUnknown> info = test::CreatePortal("FIN_ClassInfo", "{D8CFF4EC-9489-4EB5-8B2B-50524C8F8918}");
    ASSERT_TRUE(info);
    ComPtr<IUnknown> rate = Rate(u"USD", 1);
    // Slots 11 to 15: GetExchangeRatesCount, GetExchangeRatesItem, ClearExchangeRates,
    // AddExchangeRatesItem, DeleteExchangeRatesItem.
    ASSERT_EQ(S_OK, CallSlot(info.Get(), 14, rate.Get()));
    int32_t count = 0;
    ASSERT_EQ(S_OK, CallSlot(info.Get(), 11, &count));
    EXPECT_EQ(1, count);
    // The pointer starts non-null so that the null check after the failing call proves that the
    // getter cleared it.
    IUnknown* got = rate.Get();
    // With one rate in the list, count is 1, the first index past the end: valid indexes run from
    // 0 to count - 1.
    EXPECT_EQ(E_UNEXPECTED, CallSlot(info.Get(), 12, count, &got));
    EXPECT_EQ(nullptr, got);
    ASSERT_EQ(S_OK, CallSlot(info.Get(), 12, int32_t(0), &got));
    EXPECT_EQ(rate.Get(), ComPtr<IUnknown>::Adopt(got).Get());

    auto serializer = MakeSerializable<test::TRecordingSerializer>();
    ObjectOf(info.As<IPortalObject>().Get())->WriteTo(*serializer);
    EXPECT_EQ((std::vector<std::string>{"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\"",
                                        "ExchangeRates xsi:type=\"FIN_ExchangeRate\" list of TFIN_ExchangeRate (1)"}),
              serializer->Written);
    // A negative index is refused as well, and the next call still finds the rate at index 0.
    EXPECT_EQ(E_UNEXPECTED, CallSlot(info.Get(), 15, int32_t(-1)));
    ASSERT_EQ(S_OK, CallSlot(info.Get(), 15, int32_t(0)));
    CallSlot(info.Get(), 11, &count);
    EXPECT_EQ(0, count);
    // The deletion emptied the list, so the rate goes back in to give the clear call something to
    // remove.
    CallSlot(info.Get(), 14, rate.Get());
    ASSERT_EQ(S_OK, CallSlot(info.Get(), 13));
    CallSlot(info.Get(), 11, &count);
    EXPECT_EQ(0, count);
}

TEST(KorvexPortalService_FIN, ACloneOfTheQueryResultHoldsClonesOfTheRates) {
    ComPtr<IUnknown> result = test::CreatePortal("Result_GetFIN_ExchangeRates", "{C4E5DBA9-C9EE-43A7-A527-28F077B08FA4}");
    ASSERT_TRUE(result);
    CallSlot(result.Get(), 11, 40200.25);  // SetExecutionDate
    ComPtr<IUnknown> usd = Rate(u"USD", 1), chf = Rate(u"CHF", 0.9375);
    CallSlot(result.Get(), 16, usd.Get());  // Add
    CallSlot(result.Get(), 16, chf.Get());

    ComPtr<IPortalObject> copy;
    ASSERT_EQ(S_OK, result.As<IPortalObject>()->Clone(copy.Put()));
    ComPtr<IResult_GetFIN_ExchangeRates> clone = copy.As<IResult_GetFIN_ExchangeRates>();
    ASSERT_TRUE(clone);
    TPortalDateTime date = 0;
    clone->GetExecutionDate(&date);
    EXPECT_EQ(40200.25, date);
    ComPtr<IFIN_ExchangeRate> second;
    // Index 1 must be the second rate added, so the clone keeps the order. The pointer differs
    // from the source's rate while code and value agree, which shows a deep copy and not a shared
    // reference.
    ASSERT_EQ(S_OK, clone->GetRecord(1, second.Put()));
    EXPECT_NE(chf.Get(), static_cast<IUnknown*>(second.Get()));
    EXPECT_EQ(u"CHF", WideText(second.Get(), &IFIN_ExchangeRate::GetCurrencyCode));
    double rate = 0;
    second->GetRate(&rate);
    EXPECT_EQ(0.9375, rate);
}

}  // namespace
}  // namespace velmora
