// Any bytes imported as a BOM file under a parent: batches of at most 100 items, every item one
// of a line's designators, never the parent or a revision whose BOM uses it as the child, and as
// many added as the store took.
#include "fuzz/FuzzTarget.h"
#include "platform/rtl/Streams.h"
#include "src/panel/ditems/DItemsBomImport.h"

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

VELMORA_FUZZ_TARGET(ImportBomLines) {
    TStringList lines;
    TStringStream stream(std::string(reinterpret_cast<const char*>(data), size));
    lines.LoadFromStream(stream);
    // Children named by their first letter: P is the parent, C uses it through D, N has no
    // revision, X does not exist; any other is a child of its own.
    const std::map<std::string, std::vector<std::string>> boms = {{"P", {"A"}}, {"C", {"D"}}, {"D", {"P"}}};
    velmora::TBomImportSource source;
    source.ParentRevisionGUID = "P";
    source.FindChild = [](const std::string& Id) {
        velmora::TBomImportSource::TChild child;
        if (Id.empty() || Id[0] == 'X') return child;
        child.Found = true;
        if (Id[0] != 'N') child.RevisionGUID = std::string(1, Id[0]);
        return child;
    };
    source.ChildrenOf = [&boms](const std::string& GUID) {
        const auto it = boms.find(GUID);
        return it == boms.end() ? std::vector<std::string>{} : it->second;
    };
    size_t sent = 0, calls = 0, answered = 0;
    source.SendBatch = [&](const std::vector<velmora::TBomImportItem>& Batch) {
        if (Batch.empty() || Batch.size() > velmora::BomImportBatchSize) std::abort();
        for (const velmora::TBomImportItem& item : Batch)
            if (item.ChildRevisionGUID == "P" || item.ChildRevisionGUID == "C" || item.ChildRevisionGUID == "D")
                std::abort();
        sent += Batch.size();
        ++calls;
        // The store takes all but one of every third batch.
        return calls % 3 == 0 ? Batch.size() - 1 : Batch.size();
    };
    source.BatchSent = [&] { ++answered; };
    const velmora::TBomImportResult result = velmora::ImportBomLines(lines, true, source);
    size_t batched = 0;
    for (size_t batch : result.Batches) batched += batch;
    if (batched != sent || result.Batches.size() != calls || answered != calls) std::abort();
    if (result.Added != sent - calls / 3) std::abort();
    return 0;
}
