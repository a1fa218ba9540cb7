#pragma once
// Transactions against the portal-cache stand-in: the lifecycle manager over a fresh store in
// strict mode, a user of the test's own (its error boxes recorded), new records with temporary
// IDs, and an engine run with labels and a progress bar whose texts the test reads, each status
// the engine shows seen as it is set.
#include "platform/vcl/StdCtrls.h"
#include "platform/win/MessageQueue.h"
#include "rtl/xp/WinXPButtons.h"
#include "rtl/xp/XPProgress.h"
#include "src/model/ULB_Transactions.h"
#include "src/model/ULB_Transactions_Engine.h"
#include "src/model/ULB_Transactions_Kinds.h"
#include "tests/support/IsolatedUser.h"
#include "tests/support/LifeCycleTesting.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace velmora::test {

// A label that tells each text it is given.
class TWatchedLabel : public TLabel {
public:
    using TLabel::TLabel;
    std::function<void(const std::string&)> OnText;

protected:
    void TextChanged(const std::string& Value) override {
        TLabel::TextChanged(Value);
        if (OnText) OnText(Value);
    }
};

// Runs Action once from the message loop, Delay virtual milliseconds from now (while a transaction
// or its dialog runs the loop).
inline std::function<void()>& LoopActionLater() {
    static std::function<void()> action;
    return action;
}
inline void RunFromLoopLater(UINT Delay, std::function<void()> Action) {
    LoopActionLater() = std::move(Action);
    ::SetTimer(nullptr, 0x7A11, Delay, [](HWND, UINT, UINT_PTR Id, DWORD) {
        ::KillTimer(nullptr, Id);
        auto action = std::move(LoopActionLater());
        LoopActionLater() = nullptr;
        if (action) action();
    });
}

class TTransactionTest : public TLifeCycleCacheTest {
public:
    void SetUp() override {
        TLifeCycleCacheTest::SetUp();
        Hooks->SetStrict(1);
        Errors = std::make_unique<TLabel>(nullptr);
        Status = std::make_unique<TWatchedLabel>(nullptr);
        Progress = std::make_unique<TXPProgressBar>(nullptr);
        Status->OnText = [this](const std::string& Text) {
            Statuses.push_back(Text);
            if (OnStatus) OnStatus(Text);
        };
    }
    void TearDown() override {
        TearDownEngine();
        SetPortalRequestTimeoutMs(120000);
        Status->OnText = nullptr;
        TLifeCycleCacheTest::TearDown();
    }

    TTransactionControls Controls() {
        TTransactionControls controls;
        controls.ErrorLabel = Errors.get();
        controls.ProgressBar = Progress.get();
        controls.StatusLabel = Status.get();
        return controls;
    }
    // Runs a transaction to its end; the engine stays for the test to look at.
    bool Run(IInterfaceList* WriteList, IInterfaceList* DeleteList, const std::string& LocalFolder = {},
             TTransactionControls* Given = nullptr) {
        TTransactionControls controls = Given ? *Given : Controls();
        Engine = MakeInterfaced<TTransactionEngine>(WriteList, LocalFolder, DeleteList, controls);
        bool success = false;
        EXPECT_EQ(S_OK, Engine->Execute(&success));
        return success;
    }
    void TearDownEngine() {
        if (Engine) Engine->Disconnect();
        Engine = nullptr;
    }

    // The error label's lines.
    std::vector<std::string> ErrorLines() const {
        std::vector<std::string> lines;
        std::string text = Errors->Caption();
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find("\r\n", start);
            if (end == std::string::npos) end = text.size();
            lines.push_back(text.substr(start, end - start));
            start = end + 2;
        }
        return lines;
    }
    // The statuses that announced a request of the word ("Creating", "Updating").
    std::vector<std::string> Announced(const std::string& Word) const {
        std::vector<std::string> found;
        for (const std::string& status : Statuses)
            if (status.rfind(Word + " ", 0) == 0) found.push_back(status);
        return found;
    }

    ComPtr<IULB_Category> NewCategoryRecord(const std::string& Name, const std::string& GUID,
                                            const std::string& Parent = {}) {
        ComPtr<IULB_Category> category;
        Manager->NewCategory(category);
        Set(category, &IULB_Category::SetCategoryName, Name);
        Set(category, &IULB_Category::SetParentCategoryGUID, Parent);
        Set(category, &IULB_Category::SetWorkspaceGUID, SeedWorkspaceGUID);
        Set(category, &IULB_Category::SetOwnerWorkspaceGUID, SeedWorkspaceGUID);
        category->SetGUID(WideString(GUID).c_bstr());
        return category;
    }
    // A category the store holds, as the snapshot has it.
    ComPtr<IULB_Category> StoredCategory(const std::string& Name, const std::string& Parent = {}) {
        ComPtr<IULB_Category> category = NewCategoryRecord(Name, "", Parent);
        const std::string guid = Add(&IManualCache_ULB::AddCategories, category);
        EXPECT_FALSE(guid.empty());
        TLifeCycleIndexPtr index = Manager->Index();
        return ComPtr<IULB_Category>(index->Find<IULB_Category>(WideString(guid)));
    }
    int Stored(const std::string& Kind) {
        int32_t count = -1;
        EXPECT_EQ(S_OK, Control->GetStoredCount(WideString(Kind).c_bstr(), &count));
        return count;
    }
    static std::string GUIDText(IUnknown* Record) { return RecordGUID(Record).ToUtf8(); }

    TIsolatedUser User;
    std::unique_ptr<TLabel> Errors;
    std::unique_ptr<TWatchedLabel> Status;
    std::unique_ptr<TXPProgressBar> Progress;
    std::vector<std::string> Statuses;
    std::function<void(const std::string&)> OnStatus;
    ComPtr<TTransactionEngine> Engine;
};

}  // namespace velmora::test
