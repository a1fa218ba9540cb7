#pragma once
// The document dialogs over the document-storage fixture ("Main WS", "Parts" > "Opamps",
// "LM358" with revisions B and Working), driven as a user would: a script runs the runner under
// test ("test-run") and then drives the modal dialog in front.
#include "platform/backend/HeadlessPresenter.h"
#include "platform/backend/Presenter.h"
#include "platform/backend/ScriptDriver.h"
#include "platform/vcl/MessageDialogs.h"
#include "tests/support/DocumentManagerTesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace velmora::test {

class TDocumentDialogTest : public TDocumentManagerTest {
public:
    void SetUp() override {
        TDocumentManagerTest::SetUp();
        vcl::HeadlessMessageDialogs().ClearAnswers();
        backend::RegisterPresenterCommand("test-run", "", "runs what the test hands the script",
                                          [this](const std::vector<std::string>&, std::string&) {
                                              if (Action) Action();
                                              return true;
                                          });
    }
    void TearDown() override {
        backend::UnregisterPresenterCommand("test-run");
        vcl::HeadlessMessageDialogs().ClearAnswers();
        TDocumentManagerTest::TearDown();
    }
    void RunScript(const std::string& Lines) {
        std::istringstream lines(Lines);
        backend::TPresenterScript script(lines, "test");
        std::string errors;
        EXPECT_EQ(0, script.Run(errors)) << errors;
    }
    // The texts of the message boxes shown so far, and their captions.
    std::vector<std::string> Messages() const {
        std::vector<std::string> texts;
        for (const auto& dialog : User.Shown) texts.push_back(dialog.Message);
        return texts;
    }
    std::vector<std::string> Captions() const {
        std::vector<std::string> texts;
        for (const auto& dialog : User.Shown) texts.push_back(dialog.Caption);
        return texts;
    }

    std::function<void()> Action;
};

}  // namespace velmora::test
