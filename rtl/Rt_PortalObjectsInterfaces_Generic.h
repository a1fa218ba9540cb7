#pragma once
// The results the portal gives for writes of any service: the GUID of each record added or
// updated, of each record deleted, the objects changed since a date, and a plain record list.
#include "rtl/Rt_PortalObjectsInterfaces_Base.h"

// The family's one table, in declaration order (an item interface before its list):
//   F(..., Name, Base, Iid)                  a result of fields, VELMORA_<Name>_FIELDS
//   L(..., Name, Iid, List, Item)            a list result, element List, items of class T<Item>
#define VELMORA_GENERIC_RESULTS(F, L, ...)                                                                  \
    F(__VA_ARGS__, Result_AddUpdate, PRT_Result, "{E4A989F8-6117-4C48-8534-34692988B30A}")                  \
    L(__VA_ARGS__, Result_AddUpdateList, "{077609A0-F5F1-4539-9339-699B7601F833}", Records, Result_AddUpdate) \
    F(__VA_ARGS__, Result_DeleteRecord, PRT_Result, "{2D523883-3888-4978-978A-157099719480}")               \
    L(__VA_ARGS__, Result_DeleteRecords, "{2CEDE57F-32DB-49F4-A7ED-D605B490F189}", Records,                 \
      Result_DeleteRecord)                                                                                  \
    F(__VA_ARGS__, Result_ModifiedObjects, PRT_Result, "{13345C7A-C7A9-47E9-995C-2AE487D4C819}")            \
    L(__VA_ARGS__, Result_ObjectList, "{089F6385-1B39-407E-9D62-6047C72115B6}", Objects, PRT_Object)

#define VELMORA_Result_AddUpdate_FIELDS(F, ...) F(__VA_ARGS__, String, GUID)
#define VELMORA_Result_DeleteRecord_FIELDS(F, ...) F(__VA_ARGS__, String, GUID)
#define VELMORA_Result_ModifiedObjects_FIELDS(F, ...) \
    F(__VA_ARGS__, String, GUIDs)                     \
    F(__VA_ARGS__, DateTime, LatestDateCovered)

#define VELMORA_GENERIC_FIELDS_INTERFACE(P, Name, Base, Iid) VELMORA_PORTAL_RECORD_INTERFACE(Name, Base, Iid)
#define VELMORA_GENERIC_LIST_INTERFACE(P, Name, Iid, List, Item) VELMORA_PORTAL_LIST_INTERFACE(Name, Item, Iid)

VELMORA_GENERIC_RESULTS(VELMORA_GENERIC_FIELDS_INTERFACE, VELMORA_GENERIC_LIST_INTERFACE, _)
