/*
 * Exercises COM error information: an object is filled through ICreateErrorInfo and read through
 * IErrorInfo, and a per-thread slot carries it from callee to caller. SetErrorInfo and
 * SetThreadErrorInfo put an object into the slot; GetErrorInfo takes it out and leaves the slot
 * empty.
 */
#include "platform/com/ErrorInfo.h"

#include <gtest/gtest.h>

namespace {

TEST(ErrorInfo, CreatedInformationAnswersWhatWasSet) {
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(S_OK, CreateErrorInfo(create.Put()));
    const GUID guid = velmora::com::MakeGuid("{0A1B2C3D-4E5F-6071-8293-A4B5C6D7E8F9}");
    create->SetGUID(guid);
    create->SetSource(u"libvelmora.so");
    // The last character lies outside the 16-bit range and takes two UTF-16 units, so 7 characters
    // fill 8 units and the pair must survive the round trip.
    create->SetDescription(u"Grüße \U0001D11E");
    create->SetHelpFile(u"help.chm");
    create->SetHelpContext(17);

    ComPtr<IErrorInfo> info = create.As<IErrorInfo>();
    ASSERT_TRUE(info);
    GUID got;
    DWORD context = 0;
    WideString source, description, helpFile;
    EXPECT_EQ(S_OK, info->GetGUID(&got));
    EXPECT_EQ(S_OK, info->GetSource(source.Put()));
    EXPECT_EQ(S_OK, info->GetDescription(description.Put()));
    EXPECT_EQ(S_OK, info->GetHelpFile(helpFile.Put()));
    EXPECT_EQ(S_OK, info->GetHelpContext(&context));
    EXPECT_EQ(guid, got);
    EXPECT_EQ(u"libvelmora.so", source.View());
    EXPECT_EQ(u"Grüße \U0001D11E", description.View());
    EXPECT_EQ(u"help.chm", helpFile.View());
    EXPECT_EQ(17u, context);
    EXPECT_EQ(E_POINTER, info->GetSource(nullptr));
}

TEST(ErrorInfo, GettingTakesTheThreadsInformation) {
    velmora::com::SetThreadErrorInfo("module.so", "it broke");
    ComPtr<IErrorInfo> first, second;
    ASSERT_EQ(S_OK, GetErrorInfo(0, first.Put()));
    WideString description;
    first->GetDescription(description.Put());
    EXPECT_EQ("it broke", description.ToUtf8());
    EXPECT_EQ(S_FALSE, GetErrorInfo(0, second.Put()));
    EXPECT_FALSE(second);
}

TEST(ErrorInfo, SettingNilClearsAndReplacingDropsTheOld) {
    ComPtr<ICreateErrorInfo> create;
    ASSERT_EQ(S_OK, CreateErrorInfo(create.Put()));
    ComPtr<IErrorInfo> info = create.As<IErrorInfo>();
    ASSERT_EQ(S_OK, SetErrorInfo(0, info.Get()));
    // Held by create, info and the thread.
    EXPECT_EQ(4u, info->AddRef());
    // Undoes the AddRef above, whose result already counts itself: 3 holders plus 1 gives 4.
    info->Release();
    ASSERT_EQ(S_OK, SetErrorInfo(0, nullptr));
    // The thread has dropped its reference, so 2 holders plus this AddRef give 3.
    EXPECT_EQ(3u, info->AddRef());
    info->Release();
    ComPtr<IErrorInfo> none;
    EXPECT_EQ(S_FALSE, GetErrorInfo(0, none.Put()));
    // The first argument is reserved and must be 0.
    EXPECT_EQ(E_INVALIDARG, SetErrorInfo(1, info.Get()));
    EXPECT_EQ(E_POINTER, GetErrorInfo(0, nullptr));
}

}  // namespace
