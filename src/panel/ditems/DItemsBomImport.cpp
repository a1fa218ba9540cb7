/*
 * Turns the lines of a BOM file into items for the store. After the header is accepted, each line
 * passes its checks in a fixed order, from field count to cycle check, and the first failure logs
 * it and drops the whole line, so nothing of a refused line is queued. Accepted lines queue one
 * item per designator in the batcher, which sends full batches as they fill and the rest at the
 * end. Batcher and cycle check hold references to the caller's source, which must outlive the
 * import.
 */
#include "src/panel/ditems/DItemsBomImport.h"

#include "platform/rtl/Streams.h"
#include "platform/rtl/SysUtils.h"
#include "rtl/RT_ClientProcs.h"
#include "src/panel/ditems/DItemsCommandRules.h"

#include <charconv>
#include <filesystem>
#include <unordered_map>

namespace velmora {

namespace {

bool IsHeaderName(const std::string& Field) { return IsSameText(Field, "D-Item") || IsSameText(Field, "DesignItemId"); }

// The index counts from the header as 0 and includes blank lines, so the line just below the
// header is logged as "Line:1".
std::string LinePrefix(int Index) { return "Line:" + std::to_string(Index) + " "; }

// The pending items and the batch step of one import.
class TBatcher {
public:
    TBatcher(const TBomImportSource& Source, TBomImportResult& Result) : FSource(Source), FResult(Result) {}
    void Add(TBomImportItem Item) {
        // Counted before any sending, so items dropped after a sign-out are still in the total
        // that the closing text subtracts from.
        ++FResult.Made;
        FPending.push_back(std::move(Item));
        // Flushing after every item keeps these batches at exactly 100: 250 items go out as 100
        // and 100 here, and the last 50 through the final flush.
        Flush(BomImportBatchSize);
    }
    // Sends what is pending when it holds at least Threshold items; the list is emptied whatever
    // the store answered. Signed out, nothing more is sent.
    void Flush(size_t Threshold) {
        if (FPending.empty() || FPending.size() < Threshold) return;
        std::vector<TBomImportItem> batch;
        // The pending list is emptied before any callback runs, so a batch whose sending raises is
        // not sent a second time by a later flush.
        batch.swap(FPending);
        // Once SignedOut is set the question is not asked again, so the log gets this message once
        // and a later sign-in does not resume the sending.
        if (!FResult.SignedOut && FSource.SignedIn && !FSource.SignedIn()) {
            FResult.SignedOut = true;
            FResult.Log.push_back("Signed Out - No Further Bom Items Sent");
        }
        if (FResult.SignedOut) return;
        // Without a SendBatch function the batch counts as sent with nothing added, and is logged
        // as a failure below.
        const size_t added = FSource.SendBatch ? FSource.SendBatch(batch) : 0;
        FResult.Added += added;
        FResult.Batches.push_back(batch.size());
        if (added != batch.size())
            FResult.Log.push_back("Failed To Add Bom Items - Added " + std::to_string(added) + " of " +
                                  std::to_string(batch.size()));
        if (FSource.BatchSent) FSource.BatchSent();
    }

private:
    const TBomImportSource& FSource;
    TBomImportResult& FResult;
    std::vector<TBomImportItem> FPending;
};

// Whether a child revision would close a cycle under the parent. The import adds only BOM items
// of the parent, so a child's verdict cannot change during one import and is asked once.
class TCycleCheck {
public:
    explicit TCycleCheck(const TBomImportSource& Source) : FSource(Source) {}
    bool IsParent(const std::string& Child) const {
        return !FSource.ParentRevisionGUID.empty() && Child == FSource.ParentRevisionGUID;
    }
    // Walking a child's BOM may be long and a file may name the same child on many lines, so the
    // answer is kept by revision GUID. Without ChildrenOf or a parent GUID there is nothing to
    // compare, and the child passes.
    bool UsesParent(const std::string& Child) {
        if (!FSource.ChildrenOf || FSource.ParentRevisionGUID.empty()) return false;
        const auto known = FVerdicts.find(Child);
        if (known != FVerdicts.end()) return known->second;
        const bool uses = BomUsesRevision(Child, FSource.ParentRevisionGUID, FSource.ChildrenOf);
        FVerdicts.emplace(Child, uses);
        return uses;
    }

private:
    const TBomImportSource& FSource;
    std::unordered_map<std::string, bool> FVerdicts;
};

// "[DESIGNATOR] WHY" of the first designator the BOM item dialog would refuse; empty when none.
std::string RefusedDesignator(const std::vector<std::string>& TrimmedDesignators) {
    for (const std::string& designator : TrimmedDesignators)
        if (const std::string why = CheckDesignator(designator); !why.empty()) return "[" + designator + "] " + why;
    return {};
}

}  // namespace

std::vector<std::string> SplitBomFields(std::string_view Line) {
    TStringList list;
    list.SetCommaText(Line);
    std::vector<std::string> fields;
    fields.reserve(size_t(list.Count()));
    for (int i = 0; i < list.Count(); ++i) fields.push_back(list[i]);
    return fields;
}

int ParseBomQuantity(std::string_view Text) {
    if (Text.empty()) return -1;
    size_t start = (Text[0] == '-' || Text[0] == '+') ? 1 : 0;
    if (start == Text.size()) return -1;
    // Checking the digits first rules out blanks, a second sign and trailing text before the
    // conversion.
    for (size_t i = start; i < Text.size(); ++i)
        if (Text[i] < '0' || Text[i] > '9') return -1;
    int value = 0;
    const char* first = Text.data() + start;
    // The sign is skipped because from_chars does not take a "+". A number too large for int, such
    // as 2147483648, comes back as an error and so as -1.
    const auto [end, error] = std::from_chars(first, Text.data() + Text.size(), value);
    if (error != std::errc() || end != Text.data() + Text.size()) return -1;
    return Text[0] == '-' ? -value : value;
}

TBomImportResult ImportBomLines(const TStrings& Lines, bool ParentFound, const TBomImportSource& Source) {
    TBomImportResult result;
    if (!ParentFound) {
        result.Log.push_back("Failed To Find Parent Revision");
        return result;
    }
    if (Lines.Count() == 0) {
        result.Log.push_back("Empty File");
        return result;
    }
    const std::string header = Lines[0];
    const std::vector<std::string> headerFields = SplitBomFields(header);
    // Only the first column's name is checked; the other two need only be present.
    if (headerFields.size() < 3 || !IsHeaderName(headerFields[0])) {
        result.Log.push_back("Line: 1  - Invalid File Format [" + header + "]");
        return result;
    }
    TBatcher batcher(Source, result);
    TCycleCheck cycles(Source);
    for (int index = 1; index < Lines.Count(); ++index) {
        const std::string line = Lines[index];
        if (Trim(line).empty()) continue;
        const std::vector<std::string> fields = SplitBomFields(line);
        if (fields.size() < 3) {
            result.Log.push_back(LinePrefix(index) + "Invalid File Format [" + line + "]");
            continue;
        }
        const std::string& childId = fields[0];
        const int quantity = ParseBomQuantity(fields[1]);
        // The third field is comma text in its own right, so it is split again: X1,2,"R1,R2" has
        // three fields, and the last gives the two designators that quantity 2 asks for. Fields
        // after the third are ignored.
        std::vector<std::string> designators = SplitBomFields(fields[2]);
        // A quoted designator can keep blanks at its ends, so it is trimmed before it is checked
        // and sent.
        for (std::string& designator : designators) designator = Trim(designator);
        // An unreadable quantity is -1, which no count equals, so it is refused here too and shows
        // as QTY=-1.
        if (int(designators.size()) != quantity) {
            result.Log.push_back(LinePrefix(index) + "Quantity Mismatch on " + childId + " -  QTY=" +
                                 std::to_string(quantity) + " Count=" + std::to_string(designators.size()));
            continue;
        }
        const std::string refused = RefusedDesignator(designators);
        if (!refused.empty()) {
            result.Log.push_back(LinePrefix(index) + "Invalid Designator on " + childId + " - " + refused);
            continue;
        }
        const TBomImportSource::TChild child = Source.FindChild ? Source.FindChild(childId) : TBomImportSource::TChild{};
        if (!child.Found) {
            result.Log.push_back(LinePrefix(index) + "Failed To Find Child D-Item: " + childId);
            continue;
        }
        if (child.RevisionGUID.empty()) {
            result.Log.push_back(LinePrefix(index) + "Child D-Item has no Revisions: " + childId);
            continue;
        }
        // Asked apart from the BOM walk because it needs only the parent's GUID and so works
        // without ChildrenOf.
        if (cycles.IsParent(child.RevisionGUID)) {
            result.Log.push_back(LinePrefix(index) + "Child D-Item is the Parent Revision: " + childId);
            continue;
        }
        if (cycles.UsesParent(child.RevisionGUID)) {
            result.Log.push_back(LinePrefix(index) + "Child D-Item uses the Parent Revision in its BOM: " + childId);
            continue;
        }
        // Designators are moved out here, so nothing after this may read them. A line's items may
        // be spread over two or more batches.
        for (std::string& designator : designators) batcher.Add({child.RevisionGUID, std::move(designator)});
    }
    // A threshold of 1 sends whatever is left, and nothing when the last batch was just filled.
    batcher.Flush(1);
    return result;
}

void LoadBomImportLines(const std::string& FileName, TStringList& Lines) {
    // The file is read before Lines is touched, so a refused file leaves the caller's list as it
    // was.
    TStringStream stream(LoadRegularFile(FileName, BomImportMaxFileSize));
    Lines.LoadFromStream(stream);
}

std::string BomImportLogText(const std::vector<std::string>& Log) {
    std::string text;
    for (const std::string& line : Log) text += line + "\r\n";
    return text;
}

std::string BomImportLogPath(const std::string& InputFile) {
    // A bare file name has an empty parent path, so the log then goes to the current directory.
    const std::filesystem::path folder = std::filesystem::path(InputFile).parent_path();
    return (folder / BomImportLogName).string();
}

std::string BomImportAddedText(size_t Added, const std::string& ParentFullItemId, const std::string& ParentDescription) {
    return "Added: " + std::to_string(Added) + " BOM-Items Added To " + ParentFullItemId + " (" + ParentDescription + ")";
}

std::string BomImportClosingText(const TBomImportResult& Result, const std::string& ParentFullItemId,
                                 const std::string& ParentDescription) {
    std::string text = BomImportAddedText(Result.Added, ParentFullItemId, ParentDescription);
    if (!Result.SignedOut) return text;
    // With 250 made and 100 added this gives 150, including items the store did not add from
    // batches that were sent. The comparison keeps the unsigned subtraction from wrapping if the
    // store reports more than were made.
    const size_t notAdded = Result.Made > Result.Added ? Result.Made - Result.Added : 0;
    return text + "\r\nSigned out of the portal during the import: " + std::to_string(notAdded) +
           " BOM-Items were not added.";
}

}  // namespace velmora
