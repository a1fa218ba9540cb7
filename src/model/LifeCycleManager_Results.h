#pragma once
// How the model's chains judge the results of their writes: a write succeeded only when every
// record of it did, and the records a partly failed write did make are known, so a chain that
// fails can delete them again.
#include "rtl/Rt_PortalObjectsInterfaces.h"

#include <string>
#include <vector>

namespace velmora {

// The result succeeded, holds exactly Expected records (any number when Expected is -1), and
// every record succeeded with a GUID. A nil result fails.
bool AllRecordsSucceeded(IResult_AddUpdateList* Result, int Expected = -1);
bool AllRecordsSucceeded(IResult_DeleteRecords* Result, int Expected = -1);
// The result succeeded and its first record succeeded with a GUID; later records are not looked
// at (a folder delete answers each record it took along). A nil or empty result fails.
bool FirstRecordSucceeded(IResult_AddUpdateList* Result);
bool FirstRecordSucceeded(IResult_DeleteRecords* Result);
// The GUIDs of the records of Result that succeeded, in record order.
std::vector<std::string> SucceededGUIDs(IResult_AddUpdateList* Result);
// The portal's message for a failed result: its first failed record's message, else its own.
std::string ResultErrorText(IPRT_Result* Result, bool Succeeded);
std::string ResultErrorText(IResult_AddUpdateList* Result);
std::string ResultErrorText(IResult_DeleteRecords* Result);

// Entries joined by "," / a comma text split at ","; empty entries dropped.
std::string JoinGUIDs(const std::vector<std::string>& GUIDs);
std::vector<std::string> SplitGUIDs(const std::string& Text);

}  // namespace velmora
