#pragma once
// The ULB family: the 31 records, the 29 query results, the class-info container, the
// whole-library and deletion results and the class GUID lists, generated from the family's table.
#include "rtl/KorvexPortalService_Generic.h"
#include "rtl/KorvexPortalService_Shapes.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"

namespace velmora {

#define VELMORA_ULB_RECORD_CLASS(P, List, Record, RecordIid, Query, QueryIid) \
    VELMORA_PORTAL_FIELDS_CLASS(Record, PRT_Object)
#define VELMORA_ULB_QUERY_CLASS(P, List, Record, RecordIid, Query, QueryIid) \
    VELMORA_ULB_IF_QUERY_##Query(VELMORA_PORTAL_QUERY_CLASS(Result_GetULB_##List, Record))

VELMORA_ULB_TABLES(VELMORA_ULB_RECORD_CLASS, _)
VELMORA_ULB_TABLES(VELMORA_ULB_QUERY_CLASS, _)
VELMORA_PORTAL_CONTAINER_CLASS(ULB_ClassInfo)
VELMORA_PORTAL_MEMBERS_CLASS(Result_ULB_Records)
VELMORA_PORTAL_MEMBERS_CLASS(Result_ULB_DeleteRecords)
VELMORA_PORTAL_FIELDS_CLASS(ULB_ClassGUIDs, PRT_Result)

// The family's classes in their order of registration.
TPortalClassRegistrations ULBPortalClasses();

}  // namespace velmora
