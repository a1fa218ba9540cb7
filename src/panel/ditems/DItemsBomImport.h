#pragma once
// The rules of "Import CSV..." on the Bill of Material page, apart from the frame: reading the
// lines of a comma-separated file into BOM lines (child design item, quantity, designators),
// logging the lines it cannot use, and sending the new BOM items in batches of 100.
//
// A line whose child revision is the parent itself, or uses the parent anywhere in its own bill
// of materials, is refused and logged, as "Add BOM Item" refuses such a child: either would close
// a cycle that every walk down the BOM would follow for ever. A line with a designator that the
// BOM item dialog refuses (empty, or holding a comma) is refused and logged too: the BOM tree
// and a later import read designators as comma text.
//
// When the user is no longer signed in, no further batch is sent (each would only fail): the
// lines are still checked and logged, and the result counts the BOM items that were not added.
//
// The frame supplies the look-ups and the sending (TBomImportSource); the engine decides what is
// made, what is logged and when a batch goes out, so the rules can be tested on small files.
#include "platform/rtl/StringList.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace velmora {

inline constexpr size_t BomImportBatchSize = 100;
inline constexpr const char* BomImportLogName = "ImportBOM_Errors.Txt";
inline constexpr const char* BomImportPrompt = "Choose BOM File to Import";
// The file type the host's dialog offers. The host's parameter text cannot carry "|", so the type
// goes as the description that names its pattern.
inline constexpr const char* BomImportFileType = "CSV Files (*.csv)";
// No BOM file comes near this; a larger one (or a folder, FIFO or device) is refused unread.
inline constexpr int64_t BomImportMaxFileSize = int64_t(16) << 20;

// The fields of one line: separated by commas; blanks and control characters before a field and
// around a separator skipped; a field starting with a double quote runs to the closing one (a
// doubled quote inside is one) and may hold commas and blanks; an unquoted field ends at a
// comma, a blank or a control character; two commas give an empty field, as does a final comma.
std::vector<std::string> SplitBomFields(std::string_view Line);
// A decimal integer (an optional sign, digits only); -1 for anything else.
int ParseBomQuantity(std::string_view Text);

// One BOM item to make: the child revision's GUID and one trimmed designator.
struct TBomImportItem {
    std::string ChildRevisionGUID;
    std::string Designator;
};

// What the engine asks of the frame.
struct TBomImportSource {
    // The child design item's revision to use, by design item ID: Found false when there is no
    // such item, RevisionGUID empty when it has no revision.
    struct TChild {
        bool Found = false;
        std::string RevisionGUID;
    };
    std::function<TChild(const std::string& ItemId)> FindChild;
    // Sends one batch and answers how many records the store added (the records of the result
    // that carry a GUID); the batch has been delivered when it returns.
    std::function<size_t(const std::vector<TBomImportItem>& Batch)> SendBatch;
    // The parent revision and the child revisions of a revision's bill of materials, for the
    // cycle check; without ChildrenOf only the parent itself is refused as a child.
    std::string ParentRevisionGUID;
    std::function<std::vector<std::string>(const std::string& RevisionGUID)> ChildrenOf;
    // Called after each batch, so the window answers while a long file is imported.
    std::function<void()> BatchSent;
    // Whether the user is still signed in, asked before each batch; always, when absent.
    std::function<bool()> SignedIn;
};

struct TBomImportResult {
    std::vector<std::string> Log;
    size_t Added = 0;
    // The BOM items made from the file's lines, added or not.
    size_t Made = 0;
    // The sizes of the batches sent, in order.
    std::vector<size_t> Batches;
    // The user was found signed out before a batch: it and every later one were not sent.
    bool SignedOut = false;
};

// Imports the lines (the file's lines, as read) under a parent that was found; ParentFound false
// logs "Failed To Find Parent Revision" and makes nothing.
TBomImportResult ImportBomLines(const TStrings& Lines, bool ParentFound, const TBomImportSource& Source);

// The lines of the file the user chose: a regular file of at most BomImportMaxFileSize bytes,
// decoded as the string lists decode files. Raises EFOpenError (with the reason) otherwise.
void LoadBomImportLines(const std::string& FileName, TStringList& Lines);

// The log as written: every line followed by CR LF; empty for no line.
std::string BomImportLogText(const std::vector<std::string>& Log);
// The log's path: "ImportBOM_Errors.Txt" in the input file's folder. It is written without
// following a link at that path: the link is replaced, its target left alone.
std::string BomImportLogPath(const std::string& InputFile);
// "Added: N BOM-Items Added To FULLID (DESCRIPTION)".
std::string BomImportAddedText(size_t Added, const std::string& ParentFullItemId, const std::string& ParentDescription);
// The closing box's text: BomImportAddedText, and when the user was signed out during the import
// a second line with the number of BOM items that were not added.
std::string BomImportClosingText(const TBomImportResult& Result, const std::string& ParentFullItemId,
                                 const std::string& ParentDescription);

}  // namespace velmora
