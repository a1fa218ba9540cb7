/*
 * Exercises uploads, revision-to-revision copies and downloads against a test S3 server, along
 * with the list of downloads kept on disk. A test puts bytes in a local folder or straight into
 * the store, calls the manager, then compares the stored object, the workspace's cache record and
 * the file on disk, which have to agree. Download times follow a clock the tests move by hand, so
 * they can be compared exactly, while an upload is dated by the server's real clock. The file
 * provider and the file cache manager are reached through global getters and keep state between
 * calls, so feedback hooks and changed account keys have to be cleared in the right order.
 */
#include "src/documents/UploadDownloadManager.h"

#include "platform/rtl/FileUtils.h"
#include "rtl/RT_Scrambler.h"
#include "rtl/Rt_Portal_CacheLists.h"
#include "rtl/RT_ClientServerInterface.h"
#include "rtl/RT_HostServers.h"
#include "src/documents/AmazonS3FileProvider.h"
#include "src/documents/AmazonS3Files.h"
#include "src/documents/FileCacheManager.h"
#include "tests/support/DocumentStorageTesting.h"
#include "tests/support/ReadOnlyFolder.h"
#include "tests/support/TestClient.h"
#include "tests/support/TestOptions.h"
#include "tests/support/UploadFileChanges.h"
#include "tests/support/WatchingS3Feedback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>
#include <set>
#include <vector>

namespace velmora {
namespace {

using test::TTempFolder;

// The host's PCB server as its stand-in keeps libraries: INI text, one section per component.
// Renaming a component renames its section in the file.
class TIniLibraryServer : public TImplements<TInterfacedObject, IServerModule, IPCB_ServerInterface> {
public:
    // Holds names and no file content: the library is read afresh in SaveToLibraryFile, so SetName
    // changes nothing on disk until the save. Saving without a prior SetName would leave the
    // section named "[]".
    class TComponent : public TImplements<TInterfacedObject, IPCB_LibComponent> {
    public:
        explicit TComponent(std::string Name) : FName(std::move(Name)) {}
        HRESULT SetName(BSTR Name) override {
            FNewName = WideString::FromBSTR(Name).ToUtf8();
            return S_OK;
        }
        HRESULT SaveToLibraryFile(BSTR FileName) override {
            const std::string file = WideString::FromBSTR(FileName).ToUtf8();
            std::string text = TTempFolder::Read(file);
            // The brackets belong to the search, so a name that has brackets of its own still
            // matches whole. For "SOIC8 [A]" the text sought is "[SOIC8 [A]]", and the replacement
            // covers 9 + 2 = 11 characters.
            const size_t at = text.find("[" + FName + "]");
            // A section that is not there fails before the write, leaving the library file as it
            // was.
            if (at == std::string::npos) return E_FAIL;
            text.replace(at, FName.size() + 2, "[" + FNewName + "]");
            TTempFolder::Write(file, text);
            return S_OK;
        }

    private:
        // FName stays the old name after a save, so a second save through the same component finds
        // no section to rename, unless the new name equals the old.
        std::string FName, FNewName;
    };

    // A component that is not in the library is not an error here: the answer is S_OK with a null
    // pointer, so callers have to test the pointer and not just the result.
    HRESULT GetLibComponent(BSTR Name, BSTR FileName, IPCB_LibComponent** Component) override {
        *Component = nullptr;
        const std::string name = WideString::FromBSTR(Name).ToUtf8();
        if (TTempFolder::Read(WideString::FromBSTR(FileName).ToUtf8()).find("[" + name + "]") == std::string::npos)
            return S_OK;
        *Component = ComPtr<IPCB_LibComponent>(MakeInterfaced<TComponent>(name).Get()).Detach();
        return S_OK;
    }
    // Gives back the reference GetLibComponent detached for the caller. The pointer is nulled
    // afterwards, so releasing the same variable again does nothing.
    HRESULT ReleaseLibComponent(IPCB_LibComponent** Component) override {
        if (*Component) (*Component)->Release();
        *Component = nullptr;
        return S_OK;
    }

    // From here on the interface methods answer E_NOTIMPL, so a rename that came to depend on
    // another server call would get a failure and not a false success.
    HRESULT Idle() override { return E_NOTIMPL; }
    HRESULT ReceiveNotification(IUnknown*) override { return E_NOTIMPL; }
    HRESULT OpenDocument(BSTR, BSTR, IServerDocument**) override { return E_NOTIMPL; }
    HRESULT DestroyDocument(IServerDocument*) override { return E_NOTIMPL; }
    HRESULT GetClient(IClient**) override { return E_NOTIMPL; }
    HRESULT GetCommandLauncher(ICommandLauncher**) override { return E_NOTIMPL; }
    HRESULT GetDocumentCount(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetDocument(int32_t, IServerDocument**) override { return E_NOTIMPL; }
    HRESULT GetModuleHandle(HINSTANCE*) override { return E_NOTIMPL; }
    HRESULT GetModuleName(BSTR*) override { return E_NOTIMPL; }
    HRESULT GetProcessControl(IProcessControl**) override { return E_NOTIMPL; }
    HRESULT GetViewCount(int32_t*) override { return E_NOTIMPL; }
    HRESULT GetView(int32_t, IServerView**) override { return E_NOTIMPL; }
    HRESULT CreateDocumentOptionsView(BSTR, IDocumentOptionsView**) override { return E_NOTIMPL; }
    HRESULT ReservedCreateA(int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT ReservedCreateB(int32_t, int32_t, IUnknown**) override { return E_NOTIMPL; }
    HRESULT RemoveView(IServerView*) override { return E_NOTIMPL; }
    HRESULT AddView(IServerView*) override { return E_NOTIMPL; }
    HRESULT CreateDocument(BSTR, BSTR, bool, IServerDocument**) override { return E_NOTIMPL; }
};

// The host client that footprint renaming goes through: it hands out the INI server under the
// exact name "PCB". Another name gets S_OK with a null module.
class TPcbClient : public test::TTestClient {
public:
    // The client keeps its own reference for its whole life, and a lookup detaches a further one
    // that the caller has to release.
    ComPtr<TIniLibraryServer> Pcb = MakeInterfaced<TIniLibraryServer>();
    HRESULT GetServerModuleByName(BSTR Name, IServerModule** Module) override {
        *Module = nullptr;
        if (WideString::FromBSTR(Name).ToUtf8() == "PCB") *Module = ComPtr<IServerModule>(Pcb.Get()).Detach();
        return S_OK;
    }
};

class UploadDownloadTest : public test::TDocumentStorageTest {
protected:
    // The cache manager outlives a test body, so it is freed here, ahead of the base class's
    // teardown, to keep one test's records from reaching the next.
    void TearDown() override {
        FreeFileCacheManager();
        test::TDocumentStorageTest::TearDown();
    }
    // The full object key, as FetchObject wants it. StoreObject is given the bare revision
    // instead.
    std::string Key(const std::string& revision) const { return std::string(KeyPrefix) + "/" + revision; }
    // The folder comes back with its trailing separator, which is why the tests append
    // "Downloads.xml" to it directly.
    std::string DownloadsFolder() const {
        std::string folder;
        GetDownloadsFolder(folder);
        return folder;
    }
    // Converts to whole milliseconds, so Advance(0.5) moves the clock by 500 and a smaller
    // fraction than a millisecond is dropped. The argument must not be negative, because the
    // conversion to an unsigned type would be undefined.
    void Advance(double seconds) { Clock.Advance(uint64_t(seconds * 1000)); }

    // Plays the user's own files, apart from the cache and downloads folders. GoogleTest builds a
    // new fixture for each test, so nothing in it carries over.
    TTempFolder Local;
};

TEST_F(UploadDownloadTest, AnUploadStoresTheBytesAndCachesThemWithThePutsDate) {
    const std::string source = Local.File("mine.SymLib");
    TTempFolder::Write(source, "uploaded bytes");
    TUploadDownloadManager manager;
    // Preset to show that a successful upload does not write to the error text at all.
    std::string error = "untouched";
    ASSERT_TRUE(manager.UploadFile(Workspace().Get(), RevisionB, source, error)) << error;
    EXPECT_EQ("untouched", error);
    EXPECT_EQ("uploaded bytes", FetchObject(Key(RevisionB)));
    const TFileCacheRecord* record = GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->FindRecord(RevisionB);
    ASSERT_NE(nullptr, record);
    // An upload counts as a download made at the same instant: both dates get one value, so exact
    // equality is expected.
    EXPECT_EQ(record->LastModifiedLocal, record->LastDownloadLocal);
    // The PUT's Date: the server's clock, which is real.
    TDateTime real = UniversalTimeToLocal(UnixMsToDateTime(win::TRealClock().UtcNowMs()));
    // A TDateTime counts days, so 60 / SecsPerDay is one minute of tolerance between the server's
    // answer and this check.
    EXPECT_LT(std::fabs(record->LastModifiedLocal - real), 60.0 / SecsPerDay);
    // The cached name carries the revision before its extension: revision B of LM358.SymLib is
    // stored as "LM358 [B].SymLib".
    EXPECT_EQ(GetFileCacheFolder() + "Main WS/Parts/Opamps/LM358 [B].SymLib", record->FilePath);
    EXPECT_EQ("uploaded bytes", TTempFolder::Read(record->FilePath));
    // Nothing went to the downloads list.
    EXPECT_EQ(0, manager.Downloads().Count());
}

// The store holds the version an upload sent, and so must whatever the cache gives as the
// revision's file: a file left as it was is cached as exactly the bytes sent, dated as the upload;
// one saved again right after the upload read it leaves no copy of the later version, and the
// revision's next use downloads the stored one. Reached from a file of the user's, from the
// cached file itself, and through a copy of one revision's file to another (as a release does).
TEST_F(UploadDownloadTest, AFileSavedAgainRightAfterItsUploadReadItIsNotCachedAsTheStoredVersion) {
    // Two revisions of one document, so that the copy case has a source and a target. The upload
    // cases use the target alone.
    const std::string source = AddDocumentRevision("spec.pdf", "A", Opamps);
    const std::string target = AddDocumentRevision("spec.pdf", "B", Opamps);
    std::string cachePath;
    // The cache path is worked out before anything is cached, because two of the three ways change
    // the file at that very place.
    GetFileCacheManager()->GetLocalPath(Revision(target).Get(), Workspace().Get(), cachePath);
    ASSERT_FALSE(cachePath.empty());
    // OwnFile uploads from outside the cache, CachedFile uploads the file already at the cache
    // path, and Copy lets the manager write the target's cached file itself before sending it.
    enum class TWay { OwnFile, CachedFile, Copy };
    const struct {
        const char* Name;
        TWay Way;
    } ways[] = {
        {"a file of the user's", TWay::OwnFile},
        {"the cached file itself", TWay::CachedFile},
        {"a copy from another revision", TWay::Copy},
    };
    // Raised for each case that runs, so bytes left in the store or the cache by an earlier case
    // cannot pass for this one's.
    unsigned seed = 0;
    for (const auto& way : ways) {
        for (const auto& c : test::UploadFileChanges) {
            // The copy writes its file just before the upload, possibly within the file system's
            // time granularity: a change seen by the times alone may not show there.
            if (way.Way == TWay::Copy && c.SeenByTimesAlone) continue;
            SCOPED_TRACE(std::string(way.Name) + ", " + c.What);
            const std::string bytes = test::UploadFileBytes(256 * 1024 + 5, ++seed);
            // The file that will be changed during the upload. For a copy it does not have to
            // exist yet: the manager fetches the source object and writes it there.
            const std::string path = way.Way == TWay::OwnFile ? Local.File("spec.pdf") : cachePath;
            if (way.Way == TWay::Copy)
                StoreObject(source, bytes);
            else
                test::WriteUploadFile(path, bytes);
            // Once the upload has handed over its last byte and before its answer is read, as
            // another program saving the file right then would: at the first work event of the
            // upload's request that reaches its total (the copy's second request, after its GET).
            const int upload = way.Way == TWay::Copy ? 2 : 1;
            bool changedThen = false;
            std::string later;
            // Runs inside the manager's call. Events without a known total are ignored, and
            // changedThen stops a repeated event at the full position from changing the file
            // twice.
            test::TWatchingS3Feedback feedback([&](int64_t Position, int64_t Total, int Request) {
                if (Request != upload || changedThen || Total <= 0 || Position != Total) return;
                changedThen = true;
                c.Change(path);
                // Read back because a change may leave the content as it was. Such a case counts
                // as unchanged below, and the cache must then hold a current copy.
                later = TTempFolder::Read(path);
            });
            // The provider is given the address of a local object, so the hook has to be cleared
            // before the loop body ends. That is done ahead of the assertions, since a failing
            // ASSERT returns from the test at once.
            GetAmazonFileProvider()->SetOperationFeedback(&feedback);
            TUploadDownloadManager manager;
            std::string error = "untouched";
            testing::internal::CaptureStderr();
            const bool stored = way.Way == TWay::Copy
                                    ? manager.CopyRevisionFile(Revision(source).Get(), Revision(target).Get())
                                    : manager.UploadFile(Workspace().Get(), target, path, error);
            const std::string said = testing::internal::GetCapturedStderr();
            GetAmazonFileProvider()->SetOperationFeedback(nullptr);
            ASSERT_TRUE(stored) << error;
            EXPECT_EQ("untouched", error);
            ASSERT_TRUE(changedThen);
            // Compared inside EXPECT_TRUE so that a mismatch does not print two strings of 256 KiB
            // each.
            EXPECT_TRUE(FetchObject(Key(target)) == bytes);

            const bool changed = !(later == bytes);
            TWorkspaceFileCacheRecords* records = GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID);
            const TFileCacheRecord* record = records->FindRecord(target);
            // A record that calls a copy current; one that no longer does keeps only its place.
            const bool current = record && !records->NeedsDownload(target, record->FilePath);
            // The rule runs one way. An unchanged file must be cached, but a changed one may be
            // cached too, as long as the copy holds the bytes that were sent, which is checked
            // below.
            if (!changed) {
                ASSERT_TRUE(current);
            }
            // A later version saved at the cache path itself is the person's own work: it is kept
            // beside the cached file, not overwritten by the revision's next download.
            const std::string ext = ExtractFileExt(cachePath);
            // The note goes between name and extension, so "spec.pdf" would be kept as "spec
            // (saved after upload).pdf" and still open as the same kind of file.
            const std::string keptAs = cachePath.substr(0, cachePath.size() - ext.size()) + " (saved after upload)" + ext;
            if (current) {
                EXPECT_EQ(cachePath, record->FilePath);
                EXPECT_EQ(record->LastModifiedLocal, record->LastDownloadLocal);
                EXPECT_TRUE(TTempFolder::Read(cachePath) == bytes) << "the cache holds a version the store does not";
                EXPECT_FALSE(FileExists(keptAs));
            } else {
                EXPECT_NE(std::string::npos, said.find("\"" + path + "\" changed after it was uploaded")) << said;
                // A file of the user's stays where it is with its later content, so there is
                // nothing to move aside. In the other two ways the cached file itself changed, and
                // the next download would overwrite it.
                if (way.Way != TWay::OwnFile) {
                    EXPECT_NE(std::string::npos, said.find("kept as \"" + keptAs + "\"")) << said;
                    EXPECT_TRUE(TTempFolder::Read(keptAs) == later) << "the later version was lost";
                    // Frees the name for the next case, which may check that no such file exists.
                    std::remove(keptAs.c_str());
                }
            }
            // The revision's next use gives the stored version, from the cache when it holds it.
            const size_t gets = Requests("GET");
            std::string given, why;
            ASSERT_TRUE(GetFileCacheManager()->GetCachedFile(false, Revision(target).Get(), Workspace().Get(), why, given))
                << why;
            EXPECT_EQ(cachePath, given);
            EXPECT_TRUE(TTempFolder::Read(given) == bytes) << "the cache gives a version the store does not hold";
            // A current copy is served without a request, and a stale one costs exactly one GET.
            // Either way the cache path ends up with the stored bytes.
            EXPECT_EQ(gets + (current ? 0 : 1), Requests("GET"));
        }
    }
}

// The cached file itself uploaded and then changed: its later version is moved aside, or standard
// error says why it could not be (here a read-only folder). One no longer at its name by then
// (removed, or moved away by the person) has nothing to keep: nothing is kept and nothing is said
// of keeping it, and the next use downloads the stored version.
TEST_F(UploadDownloadTest, TheCachedFileChangedAfterItsUploadIsKeptAsideOrSaysWhyUnlessItIsGone) {
    std::string cachePath;
    GetFileCacheManager()->GetLocalPath(Revision(RevisionB).Get(), Workspace().Get(), cachePath);
    ASSERT_FALSE(cachePath.empty());
    const std::string ext = ExtractFileExt(cachePath);
    const std::string keptAs = cachePath.substr(0, cachePath.size() - ext.size()) + " (saved after upload)" + ext;
    // Each case changes the cached file once the upload has sent its last byte. The rewritten
    // bytes have the same length as the uploaded ones but come from seed 7, while the uploads use
    // seeds 1 to 3, so the content differs and the size does not.
    const struct {
        const char* What;
        void (*Change)(const std::string& Path);
        // Makes the folder read-only while the upload runs. An existing file can still be
        // overwritten in such a folder but not renamed, which is why this case writes in place and
        // why moving the file aside then fails.
        bool ReadOnly;
        // Tells whether the change leaves no file at the cache path, in which case there is no
        // later version to keep.
        bool Gone;
    } cases[] = {
        {"removed", [](const std::string& Path) { std::remove(Path.c_str()); }, false, true},
        {"moved away", [](const std::string& Path) { std::rename(Path.c_str(), (Path + ".moved").c_str()); }, false, true},
        {"rewritten in a read-only folder",
         [](const std::string& Path) { test::OverwriteInPlace(Path, test::UploadFileBytes(size_t(std::filesystem::file_size(Path)), 7)); },
         true, false},
    };
    unsigned seed = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        const std::string bytes = test::UploadFileBytes(256 * 1024 + 3, ++seed);
        test::WriteUploadFile(cachePath, bytes);
        bool changedThen = false;
        test::TWatchingS3Feedback feedback([&](int64_t Position, int64_t Total, int) {
            if (changedThen || Total <= 0 || Position != Total) return;
            changedThen = true;
            c.Change(cachePath);
        });
        GetAmazonFileProvider()->SetOperationFeedback(&feedback);
        TUploadDownloadManager manager;
        std::string error;
        testing::internal::CaptureStderr();
        bool stored = false;
        {
            // The guard lives for the upload alone. It is destroyed at the end of this block,
            // before the checks and the clean-up that follow.
            std::unique_ptr<test::TReadOnlyFolder> readOnly;
            if (c.ReadOnly) readOnly = std::make_unique<test::TReadOnlyFolder>(ExtractFileDir(cachePath));
            stored = manager.UploadFile(Workspace().Get(), RevisionB, cachePath, error);
        }
        const std::string said = testing::internal::GetCapturedStderr();
        GetAmazonFileProvider()->SetOperationFeedback(nullptr);
        ASSERT_TRUE(stored) << error;
        ASSERT_TRUE(changedThen);
        EXPECT_TRUE(FetchObject(Key(RevisionB)) == bytes);
        EXPECT_TRUE(GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->NeedsDownload(RevisionB, cachePath));
        // A records object created apart from the manager's must give the same answer, so the
        // stale state is not just something the live object remembers.
        EXPECT_TRUE(TWorkspaceFileCacheRecords::Create(WorkspaceGUID)->NeedsDownload(RevisionB, cachePath));
        EXPECT_NE(std::string::npos, said.find("\"" + cachePath + "\" changed after it was uploaded")) << said;
        // Holds for all three cases: two have nothing to keep, and in the third the move is
        // refused.
        EXPECT_FALSE(FileExists(keptAs));
        if (c.Gone) {
            // Searches for the bare word, so neither the message about the change nor the cache
            // path quoted in it may contain "kept".
            EXPECT_EQ(std::string::npos, said.find("kept")) << said;
            const size_t gets = Requests("GET");
            std::string given, why;
            ASSERT_TRUE(GetFileCacheManager()->GetCachedFile(false, Revision(RevisionB).Get(), Workspace().Get(), why, given))
                << why;
            EXPECT_EQ(gets + 1, Requests("GET"));
            EXPECT_TRUE(TTempFolder::Read(given) == bytes);
        } else {
            // The whole line is compared, with the system's reason and the line end, since this
            // message is how the person learns that the later version is still at the cache path.
            EXPECT_NE(std::string::npos,
                      said.find("Velmora: \"" + cachePath + "\" could not be kept aside: Permission denied\n"))
                << said;
            EXPECT_FALSE(TTempFolder::Read(cachePath) == bytes) << "the later version is still where it was";
        }
        // Clears what the "moved away" case left behind. In the other cases the file is not there
        // and the call simply fails.
        std::remove((cachePath + ".moved").c_str());
    }
}

// Three ways to fail before a request is made: a source file that does not exist, no workspace,
// and an empty revision. The last one uses a file that does exist, so the revision alone is at
// fault. The checks then find no PUT, no record and no cached file.
TEST_F(UploadDownloadTest, AFailedUploadRecordsNothing) {
    TUploadDownloadManager manager;
    std::string error;
    EXPECT_FALSE(manager.UploadFile(Workspace().Get(), RevisionB, Local.File("removed.SymLib"), error));
    EXPECT_FALSE(manager.UploadFile(nullptr, RevisionB, Local.File("removed.SymLib"), error));
    const std::string source = Local.File("there.SymLib");
    TTempFolder::Write(source, "x");
    EXPECT_FALSE(manager.UploadFile(Workspace().Get(), "", source, error));
    EXPECT_EQ(0u, Requests("PUT"));
    EXPECT_EQ(nullptr, GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->FindRecord(RevisionB));
    EXPECT_FALSE(FileExists(GetFileCacheFolder() + "Main WS/Parts/Opamps/LM358 [B].SymLib"));
}

// An upload the server refuses leaves the cached file, its record and the cache folder as they
// were.
TEST_F(UploadDownloadTest, AnUploadTheServerRefusesLeavesTheCachedFileAsItWas) {
    const std::string source = Local.File("mine.SymLib");
    TTempFolder::Write(source, "first bytes");
    TUploadDownloadManager manager;
    std::string error;
    ASSERT_TRUE(manager.UploadFile(Workspace().Get(), RevisionB, source, error)) << error;
    const TFileCacheRecord* record = GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->FindRecord(RevisionB);
    ASSERT_NE(nullptr, record);
    // The path and the date are copied out because the next upload may touch the records. The
    // record is looked up again afterwards instead of relying on the old pointer.
    const std::string cached = record->FilePath;
    const TDateTime recorded = record->LastModifiedLocal;

    ComPtr<IULB_Workspace> workspace = Workspace();
    // Gives the workspace a key the server does not accept. The property holds scrambled text, so
    // even the wrong key is scrambled first, and the refusal then comes from the signature and not
    // from a malformed value.
    Set(workspace, &IULB_Workspace::SetAmazonS3PrivateKey,
        ScrambleText("not-the-secret-key-of-this-account-0000", WorkspaceCredentialsKey));
    // The first upload has already used this account through the provider. Removing it makes the
    // next upload take its credentials from the changed workspace.
    GetAmazonFileProvider()->RemoveAccount(WorkspaceGUID);
    TTempFolder::Write(source, "second bytes, refused");
    EXPECT_FALSE(manager.UploadFile(workspace.Get(), RevisionB, source, error));
    // Shows that the request reached the server and was refused there, not stopped earlier on this
    // side.
    EXPECT_NE(std::string::npos, error.find("SignatureDoesNotMatch")) << error;

    EXPECT_EQ("first bytes", TTempFolder::Read(cached));
    EXPECT_EQ("first bytes", FetchObject(Key(RevisionB)));
    record = GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->FindRecord(RevisionB);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(recorded, record->LastModifiedLocal);
    // Lists the whole folder, so a temporary or half-written file left beside the cached one would
    // fail the comparison as well.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(ExtractFileDir(cached)))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(std::vector<std::string>{"LM358 [B].SymLib"}, names);
}

// The cache's copy is made on the uploading (user-interface) thread once the object is stored:
// an upload the server refuses makes no copy on any thread, a stored one is copied by the caller
// before it is told.
TEST_F(UploadDownloadTest, TheCacheCopyIsWrittenByTheCallerOnlyOnceTheUploadIsStored) {
    const std::string source = Local.File("mine.SymLib");
    // One mebibyte, 1048576 bytes, is large enough for a copy of the file to stand out from the
    // small writes a request makes.
    const int64_t size = 1024 * 1024;
    TTempFolder::Write(source, std::string(size_t(size), 'u'));
    TUploadDownloadManager manager;
    std::string error;
    ComPtr<IULB_Workspace> workspace = Workspace();
    Set(workspace, &IULB_Workspace::SetAmazonS3PrivateKey,
        ScrambleText("not-the-secret-key-of-this-account-0000", WorkspaceCredentialsKey));
    GetAmazonFileProvider()->RemoveAccount(WorkspaceGUID);
    // On Linux /proc/self/io counts for the whole process, all threads together, while
    // /proc/thread-self/io counts for the calling thread. Comparing the two tells who wrote the
    // copy.
    int64_t process = test::WrittenBytes("/proc/self/io");
    ASSERT_GE(process, 0);
    EXPECT_FALSE(manager.UploadFile(workspace.Get(), RevisionB, source, error));
    // A copy made by some thread before the refusal would have added at least the file's size to
    // the process's count.
    EXPECT_LT(test::WrittenBytes("/proc/self/io") - process, size);

    // Puts the server's real key back. The account has to be removed again here, or the provider
    // could go on with the refused credentials.
    Set(workspace, &IULB_Workspace::SetAmazonS3PrivateKey,
        ScrambleText(test::TS3TestServer::SecretKey, WorkspaceCredentialsKey));
    GetAmazonFileProvider()->RemoveAccount(WorkspaceGUID);
    const int64_t thread = test::WrittenBytes("/proc/thread-self/io");
    process = test::WrittenBytes("/proc/self/io");
    ASSERT_TRUE(manager.UploadFile(workspace.Get(), RevisionB, source, error)) << error;
    const int64_t byThread = test::WrittenBytes("/proc/thread-self/io") - thread;
    // The caller wrote at least one full copy of the file during the upload.
    EXPECT_GE(byThread, size);
    // Takes the caller's share from the process's total. Had another thread written a copy too,
    // the remainder would be 1048576 or more.
    EXPECT_LT(test::WrittenBytes("/proc/self/io") - process - byThread, size);
    const TFileCacheRecord* record = GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->FindRecord(RevisionB);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(std::string(size_t(size), 'u'), TTempFolder::Read(record->FilePath));
}

TEST_F(UploadDownloadTest, ACopiedFootprintLibraryIsRenamedForTheTargetBeforeItIsStored) {
    const std::string source = AddDocumentRevision("SOIC8.FpLib", "A", Opamps);
    const std::string target = AddDocumentRevision("SOIC8.FpLib", "B", Opamps);
    // The section is named after the document and its revision, "SOIC8 [A]", which is the
    // component name the manager has to look up and change to "SOIC8 [B]".
    StoreObject(source, "[SOIC8 [A]]\nPads=8\n");
    ComPtr<TPcbClient> client = MakeInterfaced<TPcbClient>();
    // Installs the client for this test, since the copy finds the "PCB" module through it. It is
    // declared after the client, so it is destroyed first.
    test::TClientScope scope(client.Get());
    TUploadDownloadManager manager;
    ASSERT_TRUE(manager.CopyRevisionFile(Revision(source).Get(), Revision(target).Get()));
    EXPECT_EQ("[SOIC8 [B]]\nPads=8\n", FetchObject(Key(target)));
    // The renaming works on the target's file, so the source object has to keep its old section
    // name.
    EXPECT_EQ("[SOIC8 [A]]\nPads=8\n", FetchObject(Key(source)));
    const TFileCacheRecord* record = GetFileCacheManager()->GetWorkspaceRecords(WorkspaceGUID)->FindRecord(target);
    ASSERT_NE(nullptr, record);
    EXPECT_EQ(GetFileCacheFolder() + "Main WS/Parts/Opamps/SOIC8 [B].FpLib", record->FilePath);
    // The cached file has to be the renamed one, the same text as was stored, and not the bytes
    // that the GET brought.
    EXPECT_EQ("[SOIC8 [B]]\nPads=8\n", TTempFolder::Read(record->FilePath));
}

TEST_F(UploadDownloadTest, ACopyWhoseGetFailsAnswersFalseAndPutsNothing) {
    // The target revision exists, so the failures below can be laid to the source: first one
    // without an object, then a null one.
    const std::string target = AddDocumentRevision("LM358.SymLib", "C", Opamps);
    TUploadDownloadManager manager;
    EXPECT_FALSE(manager.CopyRevisionFile(Revision(RevisionB).Get(), Revision(target).Get()));  // no object
    EXPECT_FALSE(manager.CopyRevisionFile(nullptr, Revision(target).Get()));
    EXPECT_EQ(0u, Requests("PUT"));
    // FetchObject answers "<missing>" for a key that has no object.
    EXPECT_EQ("<missing>", FetchObject(Key(target)));
}

TEST_F(UploadDownloadTest, ARevisionDownloadedTwiceToOnePathKeepsOneRecordWithTheNewTime) {
    StoreObject(RevisionB, "bytes");
    TUploadDownloadManager manager;
    const std::string path = Local.File("chosen/LM358.SymLib");
    std::string error;
    ASSERT_TRUE(manager.DownloadRevision(RevisionB, path, error, false)) << error;
    // The test clock stands still between calls to Advance, so Now() here equals the time the
    // download was given.
    const TDateTime first = Now();
    Advance(60);
    ASSERT_TRUE(manager.DownloadRevision(RevisionB, path, error, false)) << error;
    ASSERT_EQ(1, manager.Downloads().Count());
    const TDownloadRecord* record = manager.Downloads().GetRecord(0);
    // The second download to the same path updates the existing record by the 60 seconds advanced
    // and adds no other.
    EXPECT_EQ(Now(), record->DownloadTime);
    EXPECT_GT(record->DownloadTime, first);
    // The file carries its download's time.
    TDateTime age = 0;
    ASSERT_TRUE(FileAge(path, age));
    // Allows two milliseconds, since a file's time and a TDateTime do not round alike.
    EXPECT_LT(std::fabs(age - record->DownloadTime), 0.002 / SecsPerDay);
    // What the list wrote.
    auto stored = MakeSerializable<TDownloadList>();
    ASSERT_TRUE(LoadCacheList(DownloadsFolder() + "Downloads.xml", *stored));
    ASSERT_EQ(1, stored->Count());
    EXPECT_EQ(path, stored->GetRecord(0)->DownloadPath);
    EXPECT_EQ(RevisionB, stored->GetRecord(0)->DocumentRevisionGUID);
    EXPECT_EQ(record->DownloadTime, stored->GetRecord(0)->DownloadTime);

    // To a second path: a second record.
    const std::string other = Local.File("elsewhere/LM358.SymLib");
    ASSERT_TRUE(manager.DownloadRevision(RevisionB, other, error, false));
    ASSERT_EQ(2, manager.Downloads().Count());
    EXPECT_EQ(manager.Downloads().GetRecord(1), manager.Downloads().FindRecord(RevisionB, other));
    EXPECT_EQ(manager.Downloads().GetRecord(0), manager.Downloads().FindRecord(RevisionB, path));
    // A lookup by revision alone gives the first of its records, here the one for the older path.
    EXPECT_EQ(manager.Downloads().GetRecord(0), manager.Downloads().FindByGUID(RevisionB));
    // Paths are compared with regard to case, so "CHOSEN" does not find the record for "chosen".
    EXPECT_EQ(nullptr, manager.Downloads().FindRecord(RevisionB, Local.File("CHOSEN/LM358.SymLib")));
}

TEST_F(UploadDownloadTest, AFailedDownloadLeavesTheTargetAndTheListAlone) {
    TUploadDownloadManager manager;
    const std::string path = Local.File("kept.SymLib");
    TTempFolder::Write(path, "mine");
    std::string error = "untouched";
    // An unknown revision fails without a word in the error text, whereas the missing object below
    // sets one.
    EXPECT_FALSE(manager.DownloadRevision("no-such-revision", path, error, false));
    EXPECT_EQ("untouched", error);
    EXPECT_FALSE(manager.DownloadRevision(RevisionB, path, error, true));  // no object
    // rfind with position 0 can match at the start of the text alone, so this asks whether the
    // message begins with the phrase.
    EXPECT_EQ(0u, error.rfind("Get from AmazonS3 failed", 0)) << error;
    EXPECT_EQ("mine", TTempFolder::Read(path));
    EXPECT_EQ(0, manager.Downloads().Count());
    // With nothing recorded, the list is not written to disk either.
    EXPECT_FALSE(FileExists(DownloadsFolder() + "Downloads.xml"));
}

TEST_F(UploadDownloadTest, ShowListShowsTheDownloadsWithTheNewRecord) {
    StoreObject(RevisionB, "bytes");
    TUploadDownloadManager manager;
    std::vector<TDownloadRecord*> shown;
    // The callback gets the manager and the new record. The pointer is the list's own record and
    // not a copy, as the last check of this test shows.
    manager.SetShowDownloads([&](TUploadDownloadManager& m, TDownloadRecord* r) {
        EXPECT_EQ(&manager, &m);
        shown.push_back(r);
    });
    std::string error;
    ASSERT_TRUE(manager.DownloadRevision(RevisionB, Local.File("a.SymLib"), error, false));
    EXPECT_TRUE(shown.empty());
    // The last argument decides whether the list is shown. The first download passed false and
    // still got its record, so this one is at index 1.
    ASSERT_TRUE(manager.DownloadRevision(RevisionB, Local.File("b.SymLib"), error, true));
    ASSERT_EQ(1u, shown.size());
    EXPECT_EQ(manager.Downloads().GetRecord(1), shown[0]);
}

TEST_F(UploadDownloadTest, TheDefaultFolderIsFilesUntilADownloadIsOnRecord) {
    TUploadDownloadManager manager;
    std::string folder;
    manager.GetDefaultDownloadFolder(folder);
    EXPECT_EQ(DownloadsFolder() + "Files/", folder);
    // Asking for the folder also creates it.
    EXPECT_TRUE(DirectoryExists(folder));

    StoreObject(RevisionB, "bytes");
    std::string error;
    ASSERT_TRUE(manager.DownloadRevision(RevisionB, Local.File("first/a.SymLib"), error, false));
    ASSERT_TRUE(manager.DownloadRevision(RevisionB, Local.File("second/a.SymLib"), error, false));  // the same time
    manager.GetDefaultDownloadFolder(folder);
    // Both downloads have the same time, and the first keeps its place: a later record has to be
    // strictly newer to win.
    EXPECT_EQ(Local.File("first/"), folder);
    Advance(1);
    ASSERT_TRUE(manager.DownloadRevision(RevisionB, Local.File("third/a.SymLib"), error, false));
    // A record of time 0 (or before) never wins.
    manager.Downloads().AddRecord(RevisionB, Local.File("zero/a.SymLib"))->DownloadTime = 0;
    manager.GetDefaultDownloadFolder(folder);
    // The third download is one second newer than the first two, and the record of time 0 added
    // after it does not displace it.
    EXPECT_EQ(Local.File("third/"), folder);
}

TEST_F(UploadDownloadTest, ALoadedListDropsTheRecordsOfMissingFilesAndIsRewritten) {
    const std::string there = Local.File("there.SymLib");
    TTempFolder::Write(there, "x");
    {
        // Saved and released before the manager is made, because the manager reads the list when
        // it is constructed. Of the three records one names a missing file and one an empty path,
        // so "{R2}" alone survives.
        auto list = MakeSerializable<TDownloadList>();
        list->AddRecord("{R1}", Local.File("gone.SymLib"));
        list->AddRecord("{R2}", there);
        list->AddRecord("{R3}", "");
        ASSERT_TRUE(SaveCacheList(list->GetFileName(), *list));
    }
    TUploadDownloadManager manager;
    ASSERT_EQ(1, manager.Downloads().Count());
    EXPECT_EQ("{R2}", manager.Downloads().GetRecord(0)->DocumentRevisionGUID);
    // The file is read again to show that the shortened list was saved at load time, without
    // waiting for a download.
    auto stored = MakeSerializable<TDownloadList>();
    ASSERT_TRUE(LoadCacheList(DownloadsFolder() + "Downloads.xml", *stored));
    ASSERT_EQ(1, stored->Count());
    EXPECT_EQ(there, stored->GetRecord(0)->DownloadPath);
}

TEST_F(UploadDownloadTest, AnUnreadableListIsReportedOnceAndTheManagerStartsEmpty) {
    // XML cut off in the middle of a tag, in place before the manager's constructor loads it.
    TTempFolder::Write(DownloadsFolder() + "Downloads.xml", "<Cache_TDownloadList><TDownloadList><Rec");
    TUploadDownloadManager manager;
    EXPECT_EQ(0, manager.Downloads().Count());
    // One message, which names the ".bad" file so that the user can find the unreadable list.
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_NE(std::string::npos, User.Shown[0].Message.find(DownloadsFolder() + "Downloads.xml.bad"))
        << User.Shown[0].Message;
    EXPECT_TRUE(FileExists(DownloadsFolder() + "Downloads.xml.bad"));
}

TEST_F(UploadDownloadTest, RevisionsOfOneDocumentShareTheDefaultPathWhoseNameIsMadeSafe) {
    StoreObject(RevisionB, "rev B");
    StoreObject(Working, "working");
    TUploadDownloadManager manager;
    std::string pathB, pathW;
    manager.DownloadToDefaultFolder(RevisionB, pathB);
    // Unlike the cached name, the default path has no revision in it, so two revisions of LM358
    // meet at one file.
    EXPECT_EQ(DownloadsFolder() + "Files/Main WS/LM358.SymLib", pathB);
    EXPECT_EQ("rev B", TTempFolder::Read(pathB));
    Advance(5);
    manager.DownloadToDefaultFolder(Working, pathW);  // unchanged since its download: no question
    EXPECT_EQ(pathB, pathW);
    EXPECT_EQ("working", TTempFolder::Read(pathW));
    EXPECT_TRUE(User.Shown.empty());
    // Records are kept per revision and path, so one path can stand in the list twice.
    EXPECT_EQ(2, manager.Downloads().Count());

    // A document name with a folder step in it. Its slash becomes an underscore, so the file stays
    // inside the workspace's folder and is not written one level up.
    const std::string sneaky = AddDocumentRevision("../x", "A", Opamps);
    StoreObject(sneaky, "sneaky");
    std::string path;
    manager.DownloadToDefaultFolder(sneaky, path);
    EXPECT_EQ(DownloadsFolder() + "Files/Main WS/.._x", path);
    EXPECT_EQ("sneaky", TTempFolder::Read(path));

    // On failure the path is emptied, so the one left from the previous call cannot be taken for
    // an answer.
    manager.DownloadToDefaultFolder("no-such-revision", path);
    EXPECT_EQ("", path);
}

TEST_F(UploadDownloadTest, AWorkingCopyChangedAfterItsDownloadIsReplacedOnlyWhenTheUserAgrees) {
    StoreObject(RevisionB, "rev B");
    StoreObject(Working, "working");
    TUploadDownloadManager manager;
    std::string path;
    manager.DownloadToDefaultFolder(Working, path);
    ASSERT_FALSE(path.empty());
    // The user edits the file two minutes later.
    Advance(120);
    TTempFolder::Write(path, "my edits");
    // Writing stamps the file with the real clock, while the download was recorded by the test
    // clock. Setting the date puts the edit exactly 120 seconds after the download.
    ASSERT_TRUE(FileSetDate(path, Now()));

    // The answer has to be queued before the call, since the question is asked and answered inside
    // it.
    vcl::HeadlessMessageDialogs().QueueAnswer(mrNo);
    std::string answered = "stale";
    // Asks for a revision that was not downloaded before. The question still comes, because it
    // depends on the file at the shared path and not on which revision put it there.
    manager.DownloadToDefaultFolder(RevisionB, answered);
    // A refusal answers with an empty path, clearing the preset "stale", and the edited file stays
    // as it was.
    EXPECT_EQ("", answered);
    EXPECT_EQ("my edits", TTempFolder::Read(path));
    ASSERT_EQ(1u, User.Shown.size());
    EXPECT_EQ(ChangedDownloadQuestion(path), User.Shown[0].Message);
    EXPECT_EQ(mtConfirmation, User.Shown[0].DialogType);
    // The literal text pins the wording, which the comparison with ChangedDownloadQuestion cannot
    // do, since both sides there would change together.
    EXPECT_EQ("The file \"" + path + "\" was changed after it was downloaded. Replace it?", User.Shown[0].Message);

    vcl::HeadlessMessageDialogs().QueueAnswer(mrYes);
    manager.DownloadToDefaultFolder(RevisionB, answered);
    EXPECT_EQ(path, answered);
    EXPECT_EQ("rev B", TTempFolder::Read(path));
    EXPECT_EQ(2u, User.Shown.size());
}

TEST_F(UploadDownloadTest, AFileAtTheDefaultPathThatNoDownloadMadeIsAskedAbout) {
    StoreObject(RevisionB, "rev B");
    std::string folder;
    GetDownloadsFolder(folder);
    const std::string path = folder + "Files/Main WS/LM358.SymLib";
    ASSERT_TRUE(ForceDirectories(ExtractFileDir(path)));
    // There is no download record for this path and so no date to compare, and the file's presence
    // alone has to raise the question.
    TTempFolder::Write(path, "someone else's");
    TUploadDownloadManager manager;
    vcl::HeadlessMessageDialogs().QueueAnswer(mrNo);
    std::string answered = "stale";
    manager.DownloadToDefaultFolder(RevisionB, answered);
    EXPECT_EQ("", answered);
    EXPECT_EQ("someone else's", TTempFolder::Read(path));
    EXPECT_EQ(1u, User.Shown.size());
}

// Needs neither the server nor the cache, so it runs without the fixture. The wanted end state is
// that no file is there, so a second deletion succeeds like the first.
TEST(DownloadedFiles, DeletingAFileThatIsGoneSucceeds) {
    TTempFolder folder;
    auto record = MakeSerializable<TDownloadRecord>();
    record->DownloadPath = folder.File("a.pdf");
    TTempFolder::Write(record->DownloadPath, "x");
    EXPECT_TRUE(DeleteDownloadedFile(record.get()));
    EXPECT_FALSE(FileExists(record->DownloadPath));
    EXPECT_TRUE(DeleteDownloadedFile(record.get()));
    // A path that names a folder holds no file to delete.
    record->DownloadPath = folder.Path().string();
    EXPECT_TRUE(DeleteDownloadedFile(record.get()));
    // Success for a folder must not come from removing it, so the folder has to be there still.
    EXPECT_TRUE(DirectoryExists(record->DownloadPath));
}

}  // namespace
}  // namespace velmora
