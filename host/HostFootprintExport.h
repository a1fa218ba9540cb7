#pragma once
// The PCB editor's export of a footprint into a painter (IPcbFootprintPainter of
// RT_HostPreviews.h): the footprint PatternName of the PCB library at LibraryPath, read as
// HostPreviewDrawings.h says, goes to the painter as one whole drawing. An empty name or path, or
// a footprint the library lacks, gives an empty drawing. Answers 0, or 1 when Painter is not nil
// and no footprint painter.
#include "platform/com/Unknown.h"

#include <cstdint>
#include <string>

int32_t ExportHostFootprint(IUnknown* Painter, const std::string& PatternName, const std::string& LibraryPath);
