/*
 * Checks what a module tells its host: progress sent as status codes, the report made for an
 * exception that leaves an interface call, and the handling of an exception that reaches the
 * message loop. The fixtures install a recording client, recording host exports or a dialog
 * observer, make the calls, and compare the recorded codes, texts and boxes. Those recorders sit
 * in state shared by the whole process, so SetUp installs them and TearDown takes them out again.
 * Order matters when binding: the symbol lookup has to be set before BindClientAPI, and an earlier
 * binding reset before that.
 */
#include "rtl/Rt_forms.h"

#include "platform/com/SafeCall.h"
#include "platform/rtl/Exceptions.h"
#include "rtl/RT_ClientAPI.h"
#include "platform/vcl/MessageDialogs.h"
#include "tests/support/FakeHostExports.h"
#include "tests/support/TestClient.h"

#include <gtest/gtest.h>

#include <new>

#include <algorithm>
#include <string>
#include <cstdint>
#include <vector>

namespace {

using velmora::test::TTestClient;

// StepsBy and CodesPerCall run in parallel. Run reads CodesPerCall at each index of StepsBy, so a
// case needs an expected count for each step.
struct TProgressCase {
    int32_t Total;
    std::vector<int32_t> StepsBy;     // each StepHostProgressBy(n)
    std::vector<int> CodesPerCall;    // -7 codes each call sends
};

// The current client and the running progress outlive a single test, so the fixture clears both on
// the way in and on the way out.
class HostProgress : public ::testing::Test {
protected:
    void SetUp() override {
        Client = MakeInterfaced<TTestClient>();
        SetClient(Client.Get());
        // Ends a progress that may still be open. The codes this could send are dropped by the
        // next line, so a test starts with an empty record.
        EndHostProgress();
        Client->Statuses.clear();
    }
    void TearDown() override {
        // The progress is ended while the client is still set; after SetClient(nullptr) the
        // closing codes would have nowhere to go.
        EndHostProgress();
        SetClient(nullptr);
    }
    // The -7 codes sent since the last call.
    int TakeSteps() {
        const std::vector<int32_t> codes = Client->StatusCodes();
        int steps = int(std::count(codes.begin(), codes.end(), -7));
        // Emptying the record is what makes the next count cover just the calls made in between.
        // It also drops codes other than -7.
        Client->Statuses.clear();
        return steps;
    }
    // A progress of the case's total stepped by each of its counts, each call sending its codes.
    void Run(const TProgressCase& c) {
        // The progress is left open on return, so that the caller can still look at its state; the
        // caller ends it.
        BeginHostProgress("x", c.Total);
        // Throws away the opening codes -3 and -5, so the first count belongs to the first step.
        TakeSteps();
        for (size_t i = 0; i < c.StepsBy.size(); ++i) {
            StepHostProgressBy(c.StepsBy[i]);
            EXPECT_EQ(c.CodesPerCall[i], TakeSteps()) << "total " << c.Total << " call " << i;
        }
    }
    // The fixture keeps its own reference, so a test can still read Statuses after
    // SetClient(nullptr).
    ComPtr<TTestClient> Client;
};

// The opening pair is -3 and then -5, which carries the caption. The closing pair mirrors it in
// order, -6 and then -4.
TEST_F(HostProgress, BeginsWithATemporaryStatusAndTheCaption) {
    BeginHostProgress("Uploading", 10);
    ASSERT_EQ(2u, Client->Statuses.size());
    EXPECT_EQ(-3, Client->Statuses[0].first);
    EXPECT_EQ(-5, Client->Statuses[1].first);
    EXPECT_EQ("Uploading", Client->Statuses[1].second);
    Client->Statuses.clear();
    EndHostProgress();
    EXPECT_EQ((std::vector<int32_t>{-6, -4}), Client->StatusCodes());
    Client->Statuses.clear();
    EndHostProgress();  // no progress any more: nothing
    StepHostProgress();
    EXPECT_TRUE(Client->Statuses.empty());
}

// A step sends one -7 for each percent gained, not one per step. With a total of 3 the rounded
// percentages are 33, 67 and 100, so the differences are 33, 34 and 33 and add up to exactly 100.
TEST_F(HostProgress, ThreeStepsSendThirtyThreeThirtyFourThirtyThree) {
    BeginHostProgress("x", 3);
    TakeSteps();
    StepHostProgress();
    EXPECT_EQ(33, TakeSteps());
    StepHostProgress();
    EXPECT_EQ(34, TakeSteps());
    StepHostProgress();
    EXPECT_EQ(33, TakeSteps());
    StepHostProgress();  // beyond the total: still 100
    EXPECT_EQ(0, TakeSteps());
    EXPECT_EQ(100, GetHostProgressState().Percent);
}

TEST_F(HostProgress, PercentagesRoundHalfToEvenAndNeverPassOneHundred) {
    // Each expected count is the new rounded percentage less the previous one. For a total of 8,
    // one step is 12.5 %, which goes to the even 12, and two steps are 25 %, leaving 13. A total
    // of 0 is complete at the first step. Stepping 5 past a position of 2 in 4 stops at 100, so 50
    // codes remain. In the last case the percentage falls from 67 to 33 without a code, and the
    // way back to 67 sends 34.
    const TProgressCase cases[] = {
        {0, {1}, {100}},
        {8, {1, 1}, {12, 13}},        // 12.5 rounds to 12, 25 is exact
        {8, {3}, {38}},               // 37.5 rounds to 38
        {200, {1, 0, 1}, {0, 0, 1}},  // 0.5 rounds to 0, then 1
        {4, {0, 2, 5}, {0, 50, 50}},
        {3, {2, -1, 1}, {67, 0, 34}},  // going back sends nothing; the percents are sent again on the way up
    };
    for (const auto& c : cases) {
        Run(c);
        EndHostProgress();
    }
}

// A progress shows 100 % only once every step is done, however near its end it stops.
TEST_F(HostProgress, AHundredPercentOnlyOnceEveryStepIsDone) {
    // Plain rounding would turn 99.93 % into 100 one step early, so an unfinished progress is held
    // at 99 and the last step sends the final code. The INT32_MAX case also needs the percentage
    // worked out in more than 32 bits, since the position times 100 does not fit.
    const TProgressCase cases[] = {
        {1526, {1525, 1}, {99, 1}},               // 99.93 % stays at 99
        {10000, {9996, 3, 1}, {99, 0, 1}},        // 99.96 %, 99.99 %, then whole
        {INT32_MAX, {INT32_MAX - 1, 1}, {99, 1}},
    };
    for (const auto& c : cases) {
        Run(c);
        // Read before EndHostProgress, while the finished progress is still the current one.
        EXPECT_EQ(100, GetHostProgressState().Percent);
        EndHostProgress();
    }
}

// The fixture's client is still alive but no longer set. Had any of these calls kept using it, its
// record would show them.
TEST_F(HostProgress, WithoutAClientNothingIsSent) {
    SetClient(nullptr);
    BeginHostProgress("x", 2);
    StepHostProgress();
    SendHostStatus(2, WideString("text"));
    EndHostProgress();
    EXPECT_TRUE(Client->Statuses.empty());
}

// The failure code the client returns from SendStatus is not swallowed: SendHostStatus turns it
// into an exception.
TEST_F(HostProgress, AFailingServiceRaises) {
    Client->Failing["SendStatus"] = E_FAIL;
    EXPECT_THROW(SendHostStatus(2, WideString("x")), EOleSysError);
}

struct TCodeCase {
    DWORD Code;
    const char* Name;
};

TEST(ExceptionCodeName, NamesTheKnownCodesAndShowsOthersInHexadecimal) {
    // A code without a name is shown as eight upper-case hexadecimal digits with leading zeros, so
    // 0 becomes 00000000. 0xC0000097 lies close to named codes and still gets no name, so codes
    // are matched one by one and not by range.
    const TCodeCase cases[] = {
        {0xC0000005, "Access Violation"},     {0xC0000094, "Integer Divide By Zero"},
        {0xC00000FD, "Stack Overflow"},       {0xC000008E, "Float Divide By Zero"},
        {0xC0000017, "No Memory"},            {0x0EEDFADE, "Error (0EEDFADE)"},
        {0x00000000, "Error (00000000)"},     {0xC0000097, "Error (C0000097)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.Name, GetExceptionCodeName(TExceptionRecord{c.Code, nullptr})) << c.Code;
}

// The host's error-information exports, as a host provides them.
struct THostErrorInfo {
    // Static because the host calls a plain function pointer that carries no object. The values
    // therefore last from test to test until SetUp clears them.
    static inline std::string Message, Report;
    static void Set(BSTR message, BSTR report, void*) {
        Message = WideString::FromBSTR(message).ToUtf8();
        Report = WideString::FromBSTR(report).ToUtf8();
    }
    // Answers for a single export and gives null for other names, so binding finds just that one.
    // The static_cast makes the compiler check Set against the expected function type before
    // reinterpret_cast drops the type.
    static void* Lookup(const char* name) {
        if (std::string(name) == "ClientAPI_SetErrorInfo")
            return reinterpret_cast<void*>(static_cast<TClientAPI_SetErrorInfo>(&Set));
        return nullptr;
    }
};

// Binds the client API to THostErrorInfo, so a report made by the module ends up in its two
// strings.
class ExceptionReport : public ::testing::Test {
protected:
    void SetUp() override {
        THostErrorInfo::Message.clear();
        THostErrorInfo::Report.clear();
        // Drops what an earlier binding resolved. The lookup is then set before BindClientAPI,
        // which resolves the exports through it.
        ResetClientAPIBinding();
        SetHostSymbolLookup(&THostErrorInfo::Lookup);
        BindClientAPI();
    }
    void TearDown() override {
        SetHostSymbolLookup(nullptr);
        // Clearing the lookup alone would leave the function already resolved in place, so the
        // binding is reset as well.
        ResetClientAPIBinding();
    }
};

// The host gets two texts: the bare message, and a report with one labelled entry per fact. The
// labels are matched with their padding, so a change to the column layout fails here.
TEST_F(ExceptionReport, AnExceptionOfTheModuleReachesTheHostWithItsReport) {
    ReportInterfaceException(std::make_exception_ptr(EConvertError("'x' is not a valid integer value")));
    EXPECT_EQ("'x' is not a valid integer value", THostErrorInfo::Message);
    EXPECT_NE(std::string::npos, THostErrorInfo::Report.find("exception class   : EConvertError"));
    EXPECT_NE(std::string::npos, THostErrorInfo::Report.find("exception message : 'x' is not a valid integer value"));
    // Just the label is checked, because the thread shown depends on the run.
    EXPECT_NE(std::string::npos, THostErrorInfo::Report.find("thread            : "));
}

// A TExceptionRecord carries a code and an address but no exception object. The message is then
// the name of the code, the class is given as (none), and the address 0x401000 is padded to eight
// digits.
TEST_F(ExceptionReport, ASystemExceptionWithoutAnObjectIsNamedByItsCode) {
    void* address = reinterpret_cast<void*>(uintptr_t(0x401000));
    ReportInterfaceException(std::make_exception_ptr(TExceptionRecord{0xC0000094, address}));
    EXPECT_EQ("Integer Divide By Zero", THostErrorInfo::Message);
    EXPECT_NE(std::string::npos, THostErrorInfo::Report.find("exception class   : (none)"));
    EXPECT_NE(std::string::npos, THostErrorInfo::Report.find("exception address : 00401000"));

    // A code without a name takes the same path and reaches the host in its hexadecimal form.
    ReportInterfaceException(std::make_exception_ptr(TExceptionRecord{0x12345678, address}));
    EXPECT_EQ("Error (12345678)", THostErrorInfo::Message);
}

// An exception from outside the module's own class family is reported with the text of its what().
TEST_F(ExceptionReport, OtherExceptionsKeepTheirText) {
    ReportInterfaceException(std::make_exception_ptr(std::runtime_error("plain failure")));
    EXPECT_EQ("plain failure", THostErrorInfo::Message);
}

TEST_F(ExceptionReport, WithoutTheHostExportTheReportIsDropped) {
    // Binding again with no lookup leaves the export unresolved. SetUp has emptied Message, so an
    // empty text at the end means Set was not called.
    SetHostSymbolLookup(nullptr);
    ResetClientAPIBinding();
    BindClientAPI();
    ReportInterfaceException(std::make_exception_ptr(EConvertError("dropped")));
    EXPECT_EQ("", THostErrorInfo::Message);
}

// ---- Exceptions of the message loop and the end of exception handling ----

// A class whose name differs from the runtime's only in letter case, and a descendant of it.
class TLowerCaseStgException : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const override { return "eptstgexception"; }
    // Each override answers for its own name and passes other names to its base, so a question
    // about an ancestor climbs the whole chain.
    bool InheritsFrom(std::string_view className) const override {
        return ClassNameIs(className, "eptstgexception") || Exception::InheritsFrom(className);
    }
};
// Its own name matches nothing reportable; it can be recognised only through the ancestor's name.
class TStgChild : public TLowerCaseStgException {
public:
    using TLowerCaseStgException::TLowerCaseStgException;
    const char* ClassName() const override { return "TStgChild"; }
    bool InheritsFrom(std::string_view className) const override {
        return ClassNameIs(className, "TStgChild") || TLowerCaseStgException::InheritsFrom(className);
    }
};

TEST(ReportableException, FaultsOfTheSystemAndTheRuntimeAreReportable) {
    struct Case {
        std::exception_ptr E;
        bool Reportable;
    };
    // The reportable entries are matched by their own class or by an ancestor, as EDivByZero is
    // through EExternal. A conversion error, an abort, a plain Exception and a foreign exception
    // stay out.
    const Case cases[] = {
        {std::make_exception_ptr(EAccessViolation("av")), true},
        {std::make_exception_ptr(EDivByZero("div")), true},        // an EExternal
        {std::make_exception_ptr(EOutOfMemory("memory")), true},   // an EHeapException
        {std::make_exception_ptr(EOSError("os")), true},
        {std::make_exception_ptr(EResNotFound("res")), true},
        {std::make_exception_ptr(EListError("list")), true},
        {std::make_exception_ptr(EStringListError("strings")), true},
        {std::make_exception_ptr(EInvalidOperation("op")), true},
        {std::make_exception_ptr(EThread("thread")), true},
        {std::make_exception_ptr(EOleSysError("ole", -1)), true},  // its ancestor is named "EOleError"
        {std::make_exception_ptr(TLowerCaseStgException("stg")), true},
        {std::make_exception_ptr(TStgChild("stg child")), true},
        {std::make_exception_ptr(EConvertError("convert")), false},
        {std::make_exception_ptr(EAbort("abort")), false},
        {std::make_exception_ptr(Exception("plain")), false},
        {std::make_exception_ptr(std::runtime_error("foreign")), false},
    };
    for (const Case& c : cases) {
        try {
            // Rethrowing is the way to reach the object inside an exception_ptr. It arrives as
            // std::exception, so the check has to find the real class by itself.
            std::rethrow_exception(c.E);
        } catch (const std::exception& e) {
            EXPECT_EQ(c.Reportable, IsReportableException(&e)) << e.what();
        }
    }
    EXPECT_FALSE(IsReportableException(nullptr));
}

// Records both ways an exception can be shown: calls to the host's exports in Calls(), and message
// boxes in Boxes.
class ApplicationExceptions : public ::testing::Test {
protected:
    void SetUp() override {
        velmora::test::TFakeHostExports::Install();
        // SetObserver hands back the observer it replaces. The new one captures this fixture, so
        // TearDown has to put the old one back before the fixture is destroyed.
        FPrevious = velmora::vcl::HeadlessMessageDialogs().SetObserver(
            [this](const velmora::vcl::TMessageDialog& d, TModalResult, velmora::vcl::TDialogAnswer) {
                Boxes.push_back(d.Caption + ": " + d.Message);
            });
    }
    void TearDown() override {
        // Done here as well as in the test, so that a test that stops early leaves no hooks
        // behind.
        RemoveExceptionHooks();
        velmora::vcl::HeadlessMessageDialogs().SetObserver(FPrevious);
        velmora::test::TFakeHostExports::Uninstall();
    }
    std::vector<std::string>& Calls() { return velmora::test::TFakeHostExports::Calls; }
    std::vector<std::string> Boxes;
    velmora::vcl::THeadlessMessageDialogs::TObserver FPrevious;
};

TEST_F(ApplicationExceptions, AFaultGoesToTheHostWithAReportAndOthersShowAnErrorBox) {
    const EAccessViolation fault("Access violation at address 0040A1B2");
    ReportApplicationException(nullptr, &fault);
    // The error information has to arrive before HandleException, so the order of the two calls is
    // part of the check.
    EXPECT_EQ((std::vector<std::string>{"SetErrorInfo Access violation at address 0040A1B2", "HandleException 0"}),
              Calls());
    EXPECT_NE(std::string::npos, velmora::test::TFakeHostExports::LastReport.find("exception class   : EAccessViolation"));
    EXPECT_TRUE(Boxes.empty());
    // Emptied so that the later check for no host calls covers just the exceptions that follow.
    Calls().clear();
    const EConvertError convert("'abc' is not a valid integer value");
    ReportApplicationException(nullptr, &convert);
    const std::runtime_error foreign("foreign failure");
    ReportApplicationException(nullptr, &foreign);
    // A null exception gives neither a host call nor a box: four calls follow the fault, and three
    // boxes are expected.
    ReportApplicationException(nullptr, nullptr);
    // Memory exhaustion is shown with a sentence of its own in place of the text of what().
    const std::bad_alloc memory;
    ReportApplicationException(nullptr, &memory);
    EXPECT_TRUE(Calls().empty());
    EXPECT_EQ((std::vector<std::string>{"Error: 'abc' is not a valid integer value", "Error: foreign failure",
                                        "Error: There is not enough memory to finish this operation."}),
              Boxes);
}

TEST_F(ApplicationExceptions, TheHostKeepsAnInterfaceExceptionUntilAnExceptionIsHandledInsideTheModuleWhichClearsIt) {
    InstallExceptionHooks();
    {
        std::exception_ptr escaping = std::make_exception_ptr(EConvertError("bad number"));
        // Cleared only after the exception has been made, because make_exception_ptr may throw and
        // catch internally, and the hooks could record that.
        Calls().clear();
        ReportInterfaceException(escaping);
    }
    // The escaping exception is gone; its report stays with the host.
    EXPECT_EQ((std::vector<std::string>{"SetErrorInfo bad number"}), Calls());
    // The clearing belongs to the end of handling: once the catch block is left, the hook calls
    // ClearErrorInfo.
    try {
        throw EListError("List index out of bounds (3)");
    } catch (const Exception&) {
    }
    EXPECT_EQ((std::vector<std::string>{"SetErrorInfo bad number", "ClearErrorInfo"}), Calls());
    // Every handled exception clears, whoever left the information there.
    try {
        throw EConvertError("again");
    } catch (const Exception&) {
    }
    EXPECT_EQ((std::vector<std::string>{"SetErrorInfo bad number", "ClearErrorInfo", "ClearErrorInfo"}), Calls());
    // Without the hooks nothing is cleared.
    const std::exception_ptr kept = std::make_exception_ptr(EConvertError("kept"));
    // Reported while the hooks are still in place and removed just after, so the handled exception
    // below must leave this entry as the last call.
    ReportInterfaceException(kept);
    RemoveExceptionHooks();
    try {
        throw EConvertError("handled");
    } catch (const Exception&) {
    }
    EXPECT_EQ("SetErrorInfo kept", Calls().back());
}

}  // namespace
