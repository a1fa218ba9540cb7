/*
 * Checks how exceptions cross an interface boundary and come back. SafeCallBoundary runs a method
 * body, turns a throw into E_UNEXPECTED, clears the out parameter and leaves the message and
 * module name in the thread's error information. OleCheck does the reverse on the calling side,
 * raising an exception from a failed result and consuming that information. TThing produces the
 * failures on request, and TakeErrorInfo reads and empties the thread's slot, so a second read
 * finds nothing. A hook can watch the exceptions; it is process state and has to be put back.
 */
#include "platform/com/SafeCall.h"
#include "platform/com/InterfacedObject.h"
#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

std::string ThisProgramName() {
    char path[4096];
    // readlink writes no terminator, so the string is built from the returned length.
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string p(path, size_t(n));
    // Keeps what follows the last slash: "/opt/bin/tests" gives "tests". With no slash, npos + 1
    // wraps to 0 and the whole text stays.
    return p.substr(p.find_last_of('/') + 1);
}

struct IThing : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{6D1E3A10-0030-4C0B-9A51-3F0C2E7B1A01}");
    virtual HRESULT GetName(BSTR* name) = 0;
    virtual HRESULT GetChild(IThing** child) = 0;
    virtual HRESULT GetSize(int* size) = 0;
};

// Fails the way the test asks: nothing, our exception, a standard one, or something else.
enum class TFailure { None, Ours, Standard, Other };

// The three methods differ in the point of failure: before the out parameter is written, while a
// local object is held, and after the out parameter is written.
class TThing : public TImplements<TInterfacedObject, IThing> {
public:
    explicit TThing(TFailure failure) : FFailure(failure) {}
    HRESULT GetName(BSTR* name) override {
        return SafeCallBoundary(
            [&] {
                // Throws before name is assigned, so the caller's old value is still there and the
                // boundary has to clear it.
                Fail();
                *name = WideString("thing").Copy();
            },
            name);
    }
    HRESULT GetChild(IThing** child) override {
        return SafeCallBoundary(
            [&] {
                // The local pointer owns the child until Detach. A throw in between unwinds it and
                // releases the child, and on success its reference passes to the caller.
                ComPtr<IThing> made = MakeInterfaced<TThing>(TFailure::None);
                Fail();
                *child = made.Detach();
            },
            child);
    }
    HRESULT GetSize(int* size) override {
        return SafeCallBoundary(
            [&] {
                *size = 5;
                // Throws after 5 was stored, so clearing the result only on entry would not be
                // enough: the caller must see 0.
                Fail();
            },
            size);
    }

private:
    void Fail() {
        switch (FFailure) {
            case TFailure::None: return;
            case TFailure::Ours: throw EConvertError("'x' is not a valid integer value");
            case TFailure::Standard: throw std::runtime_error("standard failure");
            // An int has no common base with the other exceptions, so it reaches only a catch-all
            // handler and has no message of its own.
            case TFailure::Other: throw 42;
        }
    }
    TFailure FFailure;
};

struct TErrorTexts {
    std::string Source, Description;
};

TErrorTexts TakeErrorInfo() {
    ComPtr<IErrorInfo> info;
    if (GetErrorInfo(0, info.Put()) != S_OK) return {"<none>", "<none>"};
    WideString source, description;
    info->GetSource(source.Put());
    info->GetDescription(description.Put());
    return {source.ToUtf8(), description.ToUtf8()};
}

TEST(SafeCall, ThrowingMethodAnswersUnexpectedWithClearedOutAndErrorInfo) {
    struct Case {
        TFailure failure;
        const char* message;
    } cases[] = {
        {TFailure::Ours, "'x' is not a valid integer value"},
        {TFailure::Standard, "standard failure"},
        {TFailure::Other, "Exception of unknown type"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        ComPtr<IThing> thing = MakeInterfaced<TThing>(c.failure);

        BSTR name = reinterpret_cast<BSTR>(0x1234);  // garbage a caller might pass in
        EXPECT_EQ(E_UNEXPECTED, thing->GetName(&name));
        EXPECT_EQ(nullptr, name);
        // Both texts come from a single take, because a second one would find the slot empty.
        TErrorTexts texts = TakeErrorInfo();
        EXPECT_EQ(c.message, texts.Description);
        EXPECT_EQ(ThisProgramName(), texts.Source);

        IThing* child = reinterpret_cast<IThing*>(0x1234);
        EXPECT_EQ(E_UNEXPECTED, thing->GetChild(&child));
        EXPECT_EQ(nullptr, child);
        EXPECT_EQ(c.message, TakeErrorInfo().Description);

        // Goes from 99 to 5 inside the method and to 0 at the boundary.
        int size = 99;
        EXPECT_EQ(E_UNEXPECTED, thing->GetSize(&size));
        EXPECT_EQ(0, size);
        // Taken, as a caller takes it: the thread's error information outlives the call.
        EXPECT_EQ(c.message, TakeErrorInfo().Description);
    }
}

TEST(SafeCall, SuccessfulMethodFillsOutAndLeavesNoErrorInfo) {
    velmora::com::SetThreadErrorInfo("stale", "left from an earlier failure");
    ComPtr<IThing> thing = MakeInterfaced<TThing>(TFailure::None);
    WideString name;
    EXPECT_EQ(S_OK, thing->GetName(name.Put()));
    EXPECT_EQ("thing", name.ToUtf8());
    EXPECT_EQ("<none>", TakeErrorInfo().Description);
    ComPtr<IThing> child;
    EXPECT_EQ(S_OK, thing->GetChild(child.Put()));
    EXPECT_TRUE(child);
    // The method body writes through size at once, so the boundary has to reject null before
    // running it.
    EXPECT_EQ(E_POINTER, thing->GetSize(nullptr));
}

std::string HookedMessage, HookedModule;
void RecordingHook(const velmora::com::TSafeCallException& failure) {
    HookedMessage = failure.Message;
    HookedModule = failure.ModuleName;
    // The exception itself is there to look at.
    try {
        // Rethrowing is the way to get at the type behind an exception_ptr. The handler matches
        // Exception, which suits the EConvertError this test raises.
        std::rethrow_exception(failure.Exception);
    } catch (const Exception& e) {
        HookedMessage += std::string(" / ") + e.ClassName();
    }
}
void RaisingHook(const velmora::com::TSafeCallException&) { throw std::runtime_error("hook failed"); }

TEST(SafeCall, HookSeesTheExceptionFirstAndCannotSpoilTheResult) {
    ComPtr<IThing> thing = MakeInterfaced<TThing>(TFailure::Ours);
    // The setter returns the hook it replaces. Keeping it allows the old one to be restored at the
    // end, or later tests in this process would run with RaisingHook.
    auto previous = velmora::com::SetSafeCallExceptionHook(RecordingHook);
    int size;
    EXPECT_EQ(E_UNEXPECTED, thing->GetSize(&size));
    EXPECT_EQ("'x' is not a valid integer value / EConvertError", HookedMessage);
    EXPECT_EQ(ThisProgramName(), HookedModule);

    EXPECT_EQ(RecordingHook, velmora::com::SetSafeCallExceptionHook(RaisingHook));
    // The hook's own exception must stay inside the boundary, and the error text must still be
    // that of the method, not "hook failed".
    EXPECT_EQ(E_UNEXPECTED, thing->GetSize(&size));
    EXPECT_EQ("'x' is not a valid integer value", TakeErrorInfo().Description);
    velmora::com::SetSafeCallExceptionHook(previous);
}

TEST(SafeCall, OleCheckRaisesWithTheCalleesMessage) {
    ComPtr<IThing> thing = MakeInterfaced<TThing>(TFailure::Standard);
    int size;
    try {
        // GetSize leaves its message in the thread's slot and returns the code; OleCheck joins the
        // two in an EOleException. The source is this program, since the method runs in the test
        // executable.
        OleCheck(thing->GetSize(&size));
        ADD_FAILURE() << "no exception";
    } catch (const EOleException& e) {
        EXPECT_EQ("standard failure", e.Message());
        EXPECT_EQ(E_UNEXPECTED, e.ErrorCode());
        EXPECT_EQ(ThisProgramName(), e.Source());
        // EOleException sits below EOleSysError, which matters for the order of handlers in the
        // next test. The lower-case name in the next check shows that letter case is ignored.
        EXPECT_TRUE(e.InheritsFrom("EOleSysError"));
        EXPECT_TRUE(e.InheritsFrom("eoleerror"));
    }
    // The information was taken with the exception.
    EXPECT_EQ("<none>", TakeErrorInfo().Description);
}

TEST(SafeCall, OleCheckWithoutErrorInfoUsesTheSystemText) {
    // Expects an empty error slot, as the text then comes from the code alone. The last code has
    // no known text, so the message falls back to its eight hex digits.
    struct Case {
        HRESULT code;
        const char* message;
    } cases[] = {
        {E_UNEXPECTED, "Catastrophic failure"},
        {E_FAIL, "Unspecified error"},
        {E_NOINTERFACE, "No such interface supported"},
        {HRESULT(0x80041234u), "OLE error 80041234"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            CheckHostResult(c.code);
            ADD_FAILURE() << "no exception";
        } catch (const EOleException&) {
            // This handler comes first because EOleException derives from EOleSysError; in the
            // other order the base handler would catch both.
            ADD_FAILURE() << "no error information was left";
        } catch (const EOleSysError& e) {
            EXPECT_EQ(c.message, e.Message());
            EXPECT_EQ(c.code, e.ErrorCode());
            EXPECT_STREQ("EOleSysError", e.ClassName());
        }
    }
    // S_FALSE is a success code, since failures have the top bit set. It must come back unchanged,
    // so a caller can tell it from S_OK.
    EXPECT_EQ(S_FALSE, OleCheck(S_FALSE));
    EXPECT_EQ(S_OK, OleCheck(S_OK));
}

}  // namespace
