/*
 * Models S3 accounts, buckets and objects in memory and reports transfer progress to the host; the
 * requests themselves go through S3GetObject, S3PutObject and S3ListBucket. An object makes its
 * connection on first use and keeps the last error there. HTTP events drive the progress in order:
 * begin sets the total and the step size, work turns byte positions into step increments, end
 * closes the display. Free functions build and split keys and prepare objects over a stream or a
 * local file.
 */
#include "src/documents/AmazonS3Classes.h"

#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "src/documents/AmazonS3Rest.h"
#include "src/documents/AmazonS3Soap.h"

#include <cerrno>
#include <climits>
#include <filesystem>

namespace velmora {

namespace {

class TSilentFeedback final : public IAmazonS3Feedback {
public:
    void BeginRequest() override {}
    void EndRequest() override {}
    void ShowStatus(const std::string&) override {}
    void ShowWork(int64_t, int64_t) override {}
    void BeginProgress(int32_t) override {}
    void StepProgressBy(int32_t) override {}
    void EndProgress() override {}
    void ProcessPaintMessages() override {}
    void ShowError(const std::string&) override {}
};

bool IsKeySeparator(char c) { return c == '/' || c == '\\' || c == ':'; }

const std::string FolderSuffix = "_$folder$";

}  // namespace

// One shared instance, built on first use, stands in for a missing feedback, so a connection's
// FFeedback is never null and its methods call it untested.
IAmazonS3Feedback& SilentAmazonS3Feedback() {
    static TSilentFeedback silent;
    return silent;
}

// ---- TAmazonConnection ---------------------------------------------------------------------

TAmazonConnection::TAmazonConnection(IAmazonS3Feedback* feedback)
    : FFeedback(feedback ? feedback : &SilentAmazonS3Feedback()) {}

void TAmazonConnection::SetFeedback(IAmazonS3Feedback* feedback) {
    FFeedback = feedback ? feedback : &SilentAmazonS3Feedback();
}

void TAmazonConnection::SetLastError(const std::string& text) {
    FLastError = text.size() > 255 ? text.substr(0, 255) : text;
}

void TAmazonConnection::ShowStatus(const std::string& text) {
    FFeedback->ShowStatus(text);
    FFeedback->ProcessPaintMessages();
}

// The cap matters for a position beyond the announced total, which the shift chosen by BeginWork
// does not cover.
int32_t TAmazonConnection::ProgressSteps(int64_t bytes) const {
    return int32_t(std::min<int64_t>(bytes >> FProgressShift, INT32_MAX));
}

// Halves the count until it fits: 5 GiB is 5368709120 bytes, one shift gives 2684354560, still
// above 2147483647, and two give 1342177280, so each step stands for 4 bytes. A progress display
// left open by an earlier transfer is closed first, which keeps begin and end calls paired.
void TAmazonConnection::BeginWork(int64_t count) {
    if (FProgressOpen) FFeedback->EndProgress();
    // The host counts progress steps in 32 bits: larger transfers move in steps of 2^n bytes.
    FProgressShift = 0;
    while ((count >> FProgressShift) > INT32_MAX) ++FProgressShift;
    FFeedback->BeginProgress(ProgressSteps(count));
    FProgressOpen = true;
    FFeedback->ProcessPaintMessages();
    WorkTotal = count;
    WorkPosition = 0;
    if (WorkTotal > 0) ShowStatus("Transfering: " + std::to_string(WorkTotal));
}

// With a total of 2147483649 the shift is 1 and the full count 1073741824. Position 2147483648
// already gives that number, so 1073741823 is answered until the last byte arrives. With shift 0
// the correction never applies, since equal steps then mean equal bytes.
int32_t TAmazonConnection::StepsMoved(int64_t position) const {
    const int32_t steps = ProgressSteps(position);
    // Counted in steps of 2^n bytes, the last step is whole only with the last byte.
    if (position < WorkTotal && steps > 0 && steps == ProgressSteps(WorkTotal)) return steps - 1;
    return steps;
}

// The feedback takes increments, so the steps already reached at WorkPosition are subtracted; a
// move within one step, or backwards, sends none.
void TAmazonConnection::SetWorkPosition(int64_t position) {
    const int32_t steps = StepsMoved(position) - StepsMoved(WorkPosition);
    if (steps > 0) FFeedback->StepProgressBy(steps);
    FFeedback->ProcessPaintMessages();
    WorkPosition = position;
}

void TAmazonConnection::EndWork() {
    ShowStatus("");
    if (FProgressOpen) FFeedback->EndProgress();
    FProgressOpen = false;
    WorkPosition = 0;
}

void TAmazonConnection::HttpStatus(THttpStatus state, const std::string& text) {
    ShowStatus(std::string(HttpStatusNames[state]) + " " + text);
}

void TAmazonConnection::HttpWorkBegin(int64_t count) { BeginWork(count); }

void TAmazonConnection::HttpWork(int64_t position) {
    FFeedback->ShowWork(position, WorkTotal);
    FFeedback->ProcessPaintMessages();
    SetWorkPosition(position);
}

void TAmazonConnection::HttpWorkEnd() { EndWork(); }

// ---- TAmazonAbstract -------------------------------------------------------------------------

TAmazonConnection& TAmazonAbstract::GetConnection() {
    // A connection that already exists keeps its own feedback; a later change of FFeedback does
    // not reach it.
    if (!FConnection) FConnection = std::make_unique<TAmazonConnection>(FFeedback);
    return *FConnection;
}

std::string TAmazonAbstract::GetLastError() const { return FConnection ? FConnection->LastError() : std::string(); }

// ---- TAmazonStoredObject ---------------------------------------------------------------------

TAmazonStoredObject::~TAmazonStoredObject() = default;

bool TAmazonStoredObject::Get(const TAmazonAccount& account, TDateTime& date) {
    if (!Stream) {
        GetConnection().SetLastError("The object has no stream to download into.");
        return false;
    }
    return S3GetObject(GetConnection(), account, BucketName, Key, *Stream, date) / 100 == 2;
}

bool TAmazonStoredObject::Put(const TAmazonAccount& account, TDateTime& date) {
    if (!Stream) {
        GetConnection().SetLastError("The object has no stream to upload.");
        return false;
    }
    // Works on a copy so that a failed upload leaves the caller's date as it was.
    TDateTime d = date;
    const bool ok = S3PutObject(GetConnection(), account, BucketName, Key, account.Settings.CannedAccess, *Stream, d);
    if (ok) {
        LastModified = d;
        date = d;
    }
    return ok;
}

// ---- TAmazonBucket ---------------------------------------------------------------------------

bool TAmazonKeyLess::operator()(const std::string& a, const std::string& b) const {
    // Keys the locale calls equal but whose bytes differ need the second comparison: the map would
    // otherwise take them for duplicates and keep just one.
    const int order = AnsiCompareStr(a, b);
    return order != 0 ? order < 0 : a < b;
}

bool TAmazonBucket::List(const TAmazonAccount& account, const std::string& delimiter) {
    // Earlier entries are dropped even when the request then fails, and pointers got from
    // GetObject or FindObject die with them.
    Clear();
    TAmazonConnection& connection = GetConnection();
    if (S3ListBucket(connection, account, Objects, Name, account.KeyPrefix, delimiter)) return true;
    connection.Feedback().ShowError("Amazon S3: " + connection.LastError());
    return false;
}

TAmazonStoredObject* TAmazonBucket::GetObject(int index) const {
    if (index < 0 || index >= Count()) return nullptr;
    auto it = Objects.begin();
    // Map iterators move one node at a time, so the cost grows with the index.
    std::advance(it, index);
    return it->second.get();
}

TAmazonStoredObject* TAmazonBucket::FindObject(const std::string& key) const {
    const auto it = Objects.find(key);
    return it == Objects.end() ? nullptr : it->second.get();
}

// ---- Keys ------------------------------------------------------------------------------------

std::string JoinKeyPrefix(const std::string& prefix, const std::string& name) {
    if (prefix.empty()) return name;
    return prefix.back() == '/' ? prefix + name : prefix + "/" + name;
}

std::string KeyNamePart(const std::string& key) {
    // Counts down to 1 and reads i - 1, because an unsigned index cannot go below zero. "a/b:c"
    // gives "c", and a key ending in a separator gives an empty text.
    for (size_t i = key.size(); i > 0; --i) {
        if (IsKeySeparator(key[i - 1])) return key.substr(i);
    }
    return key;
}

bool IsFolderKey(const std::string& key) {
    return key.size() >= FolderSuffix.size() && SameText(key.substr(key.size() - FolderSuffix.size()), FolderSuffix);
}

std::string FolderNameFromKey(const std::string& key) {
    // Cuts the suffix's nine characters without checking what they are, so the key must have
    // passed IsFolderKey: "docs/parts_$folder$" becomes "docs/parts" and then "parts".
    const std::string stem = key.size() >= FolderSuffix.size() ? key.substr(0, key.size() - FolderSuffix.size()) : std::string();
    return KeyNamePart(stem);
}

std::unique_ptr<TAmazonStoredObject> NewStoredObject(const TAmazonAccount* account, const std::string& bucket,
                                                     const std::string& name, std::unique_ptr<TStream> stream,
                                                     const std::string& key) {
    if (!account) return nullptr;
    auto object = std::make_unique<TAmazonStoredObject>();
    object->BucketName = bucket;
    object->Key = JoinKeyPrefix(account->KeyPrefix, key);
    object->Kind = okFile;
    object->LastModified = Now();
    object->Name = name;
    object->Stream = std::move(stream);
    return object;
}

std::unique_ptr<TAmazonStoredObject> OpenStoredObject(const TAmazonAccount* account, const std::string& bucket,
                                                      const std::string& localPath, uint16_t mode,
                                                      const std::string& key) {
    const std::filesystem::path path(localPath);
    std::error_code ec;
    if (path.has_parent_path()) {
        std::filesystem::create_directories(path.parent_path(), ec);
        if (ec) return nullptr;
    }
    auto stream = std::make_unique<TFileStream>(localPath, mode);
    // The object's name loses the folder and the last extension: "out/report.pdf" gives "report".
    return NewStoredObject(account, bucket, path.stem().string(), std::move(stream), key);
}

}  // namespace velmora
