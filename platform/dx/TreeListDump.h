#pragma once
// A tree list in text, one line per thing, for scripts and tests:
//   bands: "Items" | "Pricing"              (visible bands, when the tree has bands)
//   header: "Name" | "Done"                 (visible columns in display order)
//   row 0 level 0 - image 3: "a" | [x]      (rows shown in display order)
//   footer: "" | "TOTAL"                    (when the footer is shown)
//   focus: row 0 column "Name"              (or "focus: none")
//   selection: 0 2                          (visible indexes, or "selection: none")
// A row's expansion is "+" (collapsed), "-" (expanded) or "." (no children), followed by
// "image N" when it has an image. Cells: text columns a quoted text, check columns [x], [ ] or [?] (another
// text), image columns "<N>" before the text when the cell shows image N.
#include "platform/dx/TreeList.h"

#include <string>
#include <vector>

namespace velmora::dx {
std::vector<std::string> DumpTreeList(TdxTreeList& tree);
}
