#pragma once
// Sheet documents of the host's schematic server "SCH". A sheet file of the stand-in is text, one
// object per line in sheet order:
//
//   <object kind>|<reference kind>|<first reference text>|<second reference text>
//
// for instance "39|2|RES-0001-A|Main", an item reference (object kind 39) that names the
// design-item revision RES-0001-A of the workspace Main (reference kind 2). Blank lines and lines
// starting with ";" are skipped, and so is a line whose two kinds are not whole numbers or that
// has fewer than four fields (the log says which). The texts keep their blanks; a "|" cannot be
// part of them. The file is read as UTF-8 when the server is asked for the sheet.
//
// A line "Key=Value" without a "|" fills the sheet's title block, which the sheet preview draws;
// the keys are Title, Number, Revision, Date, DrawnBy and Size (others are skipped), the value
// is trimmed, and a key given twice keeps its last value.
#include "platform/com/ComPtr.h"
#include "rtl/RT_HostSheets.h"

#include <string>
#include <utility>
#include <vector>

struct THostSheetObject {
    int32_t Kind = 0;
    int32_t ReferenceKind = 0;
    std::string Reference1, Reference2;
};

struct THostSheetContent {
    std::vector<THostSheetObject> Objects;
    // The title block's keys in their fixed order, with the values the sheet gives.
    std::vector<std::pair<std::string, std::string>> TitleBlock;
};

// The title block keys in the order the block lists them.
inline constexpr const char* HostSheetTitleKeys[] = {"Title", "Number", "Revision", "Date", "DrawnBy", "Size"};

// The host's own view of a sheet document of its server.
struct IHostSheetContent : IUnknown {
    static constexpr GUID IID = velmora::com::MakeGuid("{6F0C7A52-3B1D-4E8A-9C27-5D41B8E2F913}");
    // Valid while the sheet lives.
    virtual HRESULT GetContent(const THostSheetContent** Content) = 0;  // 3
};

// The objects and title block of a sheet file's text; Skipped gets the numbers (from 1) of the
// lines left out.
THostSheetContent ParseHostSheetContent(const std::string& Text, std::vector<int>* Skipped = nullptr);
std::vector<THostSheetObject> ParseHostSheet(const std::string& Text, std::vector<int>* Skipped = nullptr);
// True when the file is a sheet: readable, and when it holds any line other than blanks and
// comments, at least one of them is an object or title block line. The editor ("SCH") opens
// nothing else.
bool IsHostSheetFile(const std::string& Path);
// The sheet document of a file; nil when the file cannot be read. It also answers
// ISchSheetDocument: UpdateFromDItems logs its flags and appends a comment line saying so to the
// file.
ComPtr<ISch_Document> ReadHostSheet(const std::string& Path);
