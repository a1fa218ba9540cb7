#pragma once
// The library's one state: the store, the snapshot of it that the caches hand out, the
// session of the signed-in user, the queue that delivers completions and the test hooks.
//
// The snapshot is read from the store when the store opens, except the lifecycle definitions
// (stages, phases, actions), which come in with RefreshTypes or their fetches, as they do from
// a portal. Fetches, queries and refreshes bring in what other processes wrote meanwhile.
#include "platform/com/ComPtr.h"
#include "portalcache/PortalCacheControl.h"
#include "portalcache/PortalRequestQueue.h"
#include "portalcache/PortalSnapshot.h"
#include "portalcache/PortalStore.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::portalcache {

inline constexpr std::u16string_view CacheResultsText = u"Cache results";
inline constexpr std::u16string_view PortalResultsText = u"Portal results";
inline constexpr std::string_view EntityDeletedMessage = "entity is deleted";
inline constexpr std::string_view SignedOutMessage = "Not signed in to the portal.";

// A failure the tests ask for: the next `Times` requests of an operation fail, wholly
// (RecordIndex -1) or in the one record at RecordIndex.
struct TInjectedFailure {
    int RecordIndex = -1;
    std::string Message;
    int Times = 1;  // -1: every request
};

class TPortalHooks {
public:
    void SetFailure(const std::string& operation, TInjectedFailure failure);
    // The failure for this request of the operation, counting it.
    std::optional<TInjectedFailure> TakeFailure(const std::string& operation);
    void Clear();
    // The next request of the operation answers only its first Records result records.
    void SetShortAnswer(const std::string& operation, int records);
    // How many result records this request of the operation may answer; -1: all of them.
    int TakeShortAnswer(const std::string& operation);

    // Adds whose references name missing records, and deletes of records still referred to,
    // are refused.
    bool Strict = false;

private:
    std::vector<std::pair<std::string, TInjectedFailure>> FFailures;
    std::vector<std::pair<std::string, int>> FShortAnswers;
};

enum class TStoreOpenFlags : int32_t { None = 0, Create = 1, Seed = 2 };

class TPortalLibrary {
public:
    static TPortalLibrary& Instance();

    // Makes the file the store of every cache: the session ends, queued requests are dropped,
    // the hooks are reset and the snapshot is read anew. Raises EPortalStoreError (then no
    // store is open). Seeding adds the seed records the store lacks.
    void OpenStore(const std::string& path, TStoreOpen mode, bool seed);
    void CloseStore();
    // The store, opening the default one on first use; nil when it cannot be opened.
    TPortalStore* Store();
    // What the last failed opening said.
    const std::string& LastError() const { return FLastError; }
    // $VELMORA_PORTAL_STORE, else "Velmora/Portal/portal.db" under the common application data folder.
    static std::string DefaultStorePath();
    // How the default store is made when missing: the folders of the library's own place are
    // made, those of a path from the environment must be there.
    static TStoreOpen DefaultStoreCreation();

    TSnapshot& Snapshot() { return *FSnapshot; }
    TPortalRequestQueue& Queue() { return *FQueue; }
    TPortalHooks& Hooks() { return FHooks; }
    // Adds the seed records the store lacks and takes them into the snapshot.
    int Seed();
    // A second connection to the store, as another process has; made on first use.
    TPortalStore& ExternalStore();
    // Who is told of every request taken; it stays when a store opens.
    void SetRequestObserver(IPortalRequestObserver* observer) { FObserver = observer; }
    void TellRequest(const TPortalRequest& request);

    // The session. Signing in looks the user up among the PRT contacts by e-mail address or
    // contact name (the letters a to z in either case).
    bool SignIn(std::u16string_view userName);
    void SignOut();
    bool IsSignedIn() const { return !FContactGUID.empty(); }
    const std::u16string& ContactGUID() const { return FContactGUID; }
    const std::u16string& UserName() const { return FUserName; }
    // A cache is ready while a user is signed in and the store is open.
    bool IsCacheReady();

    // Brings the kinds up to date with the store: through the change log, or read whole when
    // full (or not read yet). Records removed are listed per kind in `deleted` when given.
    void Sync(const std::vector<int>& kinds, bool full, std::vector<std::vector<std::u16string>>* deleted = nullptr);
    // The current time as the portal stamps records.
    static double NowUTC();

private:
    TPortalLibrary();
    void LoadSnapshot();
    void Reset();

    std::unique_ptr<TPortalStore> FStore;
    std::unique_ptr<TPortalStore> FExternal;
    std::unique_ptr<TSnapshot> FSnapshot;
    std::unique_ptr<TPortalRequestQueue> FQueue;
    TPortalHooks FHooks;
    // The last change of the log each kind has taken in.
    std::vector<int64_t> FSeen;
    std::string FLastError;
    bool FDefaultTried = false;
    std::u16string FContactGUID;
    std::u16string FUserName;
    ComPtr<IPortalRequestObserver> FObserver;
};

}  // namespace velmora::portalcache
