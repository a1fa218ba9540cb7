#include "host/HostWorkspace.h"

#include "host/HostDialogs.h"
#include "host/HostLog.h"
#include "platform/com/WideString.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class HostFileChooser : public ::testing::Test {
protected:
    void SetUp() override { HostLog().Clear(); }
    void TearDown() override { ClearFileChoices(); }

    // Runs the chooser as the module does; answers the name it leaves and whether one was chosen.
    std::pair<std::string, int32_t> Choose(const std::string& Initial) {
        BSTR name = WideString(Initial).Detach();
        int32_t chosen = -1;
        EXPECT_EQ(S_OK, HostWorkspace().ChooseFile(WideString("Choose Document To Open").c_bstr(), &name, 0, 0, 1,
                                                   &chosen));
        return {WideString::Adopt(name).ToUtf8(), chosen};
    }
};

TEST_F(HostFileChooser, AnswersComeFromTheScriptInOrder) {
    QueueFileChoice("/data/chosen.pdf");
    QueueFileChoice({});
    const int unanswered = UnansweredDialogs();
    EXPECT_EQ(std::make_pair(std::string("/data/chosen.pdf"), int32_t(1)), Choose("/data/start.pdf"));
    EXPECT_EQ(std::make_pair(std::string("/data/start.pdf"), int32_t(0)), Choose("/data/start.pdf"));
    EXPECT_EQ(unanswered, UnansweredDialogs());
    const std::vector<std::string> expected = {
        "workspace ChooseFile \"Choose Document To Open\" \"/data/start.pdf\" 0 0 1 -> \"/data/chosen.pdf\"",
        "workspace ChooseFile \"Choose Document To Open\" \"/data/start.pdf\" 0 0 1 -> cancel",
    };
    EXPECT_EQ(expected, HostLog().Lines());
}

// A chooser the script did not answer would wait for a user: it is cancelled and counted, so the
// script fails as it does for a message dialog.
TEST_F(HostFileChooser, AnUnansweredChooserIsCancelledAndCounted) {
    const int unanswered = UnansweredDialogs();
    EXPECT_EQ(std::make_pair(std::string("/x.pdf"), int32_t(0)), Choose("/x.pdf"));
    EXPECT_EQ(unanswered + 1, UnansweredDialogs());
    ASSERT_EQ(1u, HostLog().Lines().size());
    EXPECT_EQ("workspace ChooseFile \"Choose Document To Open\" \"/x.pdf\" 0 0 1 -> cancel (unanswered)",
              HostLog().Lines()[0]);
}

TEST_F(HostFileChooser, NilArgumentsAreRefused) {
    int32_t chosen = 0;
    BSTR name = nullptr;
    EXPECT_EQ(E_POINTER, HostWorkspace().ChooseFile(nullptr, nullptr, 0, 0, 1, &chosen));
    EXPECT_EQ(E_POINTER, HostWorkspace().ChooseFile(nullptr, &name, 0, 0, 1, nullptr));
}

}  // namespace
