#pragma once
// The host's part list: the parts a script puts on it are what the host drags over the docked
// view and drops (IHostPartList on the drag feedback and on the data object). While it is empty
// the host drags a data object without parts.
#include "rtl/RT_HostPartList.h"

#include <string>

// The list as one object (one reference for the caller); nil while it is empty.
ComPtr<IHostPartList> HostPartList();
// Adds a part; empties the list.
void AddHostPart(const std::string& PartNumber, const std::string& RoHS, const std::string& Description);
void ClearHostParts();
