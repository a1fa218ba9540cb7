#pragma once
// A user of the test's own: special folders (application data, the file cache, downloads) and
// the registry under a fresh folder, and the message dialogs shown meanwhile recorded.
#include "platform/vcl/MessageDialogs.h"
#include "platform/win/Registry.h"
#include "platform/win/SpecialFolders.h"
#include "tests/support/TempFolder.h"

#include <string>
#include <vector>

namespace velmora::test {

class TIsolatedUser {
public:
    TIsolatedUser() {
        win::SetSpecialFolderRoot(FRoot.File("home"));
        win::DiscardRegistryCache();
        FPrevious = vcl::HeadlessMessageDialogs().SetObserver(
            [this](const vcl::TMessageDialog& d, TModalResult, vcl::TDialogAnswer) { Shown.push_back(d); });
    }
    ~TIsolatedUser() {
        vcl::HeadlessMessageDialogs().SetObserver(FPrevious);
        win::SetSpecialFolderRoot("");
        win::DiscardRegistryCache();
    }
    TIsolatedUser(const TIsolatedUser&) = delete;
    TIsolatedUser& operator=(const TIsolatedUser&) = delete;

    // A folder of the test's own beside the user's home.
    std::string File(const std::string& Name) const { return FRoot.File(Name); }

    std::vector<vcl::TMessageDialog> Shown;

private:
    TTempFolder FRoot;
    vcl::THeadlessMessageDialogs::TObserver FPrevious;
};

}  // namespace velmora::test
