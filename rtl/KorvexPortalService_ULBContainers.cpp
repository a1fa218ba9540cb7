/*
 * Expands the definitions of the four ULB classes that the header declares outside its record and
 * query tables.
 */
#include "rtl/KorvexPortalService_ULB.h"

namespace velmora {

VELMORA_DEFINE_PORTAL_CONTAINER_CLASS(ULB_ClassInfo)
VELMORA_DEFINE_PORTAL_MEMBERS_CLASS(Result_ULB_Records)
VELMORA_DEFINE_PORTAL_MEMBERS_CLASS(Result_ULB_DeleteRecords)
VELMORA_DEFINE_PORTAL_FIELDS_CLASS(ULB_ClassGUIDs, PRT_Result)

}  // namespace velmora
