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
#include "platform/com/ComPtr.h"
#include "rtl/RT_HostSheets.h"

#include <string>
#include <vector>

struct THostSheetObject {
    int32_t Kind = 0;
    int32_t ReferenceKind = 0;
    std::string Reference1, Reference2;
};

// The objects of a sheet file's text; Skipped gets the numbers (from 1) of the lines left out.
std::vector<THostSheetObject> ParseHostSheet(const std::string& Text, std::vector<int>* Skipped = nullptr);
// The sheet document of a file; nil when the file cannot be read.
ComPtr<ISch_Document> ReadHostSheet(const std::string& Path);
