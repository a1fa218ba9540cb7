#pragma once
// The PRJ service's records, query results and containers, generated from the family's table.
#include "rtl/KorvexPortalService_Shapes.h"
#include "rtl/Rt_PortalObjectsInterfaces_PRJ.h"

namespace velmora {

#define VELMORA_PRJ_FIELDS_CLASS(P, Name, Base, Iid) VELMORA_PORTAL_FIELDS_CLASS(Name, Base)
#define VELMORA_PRJ_QUERY_CLASS(P, Name, Iid, Record) VELMORA_PORTAL_QUERY_CLASS(Name, Record)
#define VELMORA_PRJ_LIST_CLASS(P, Name, Iid, List, Item) VELMORA_PORTAL_LIST_CLASS(Name, List, Item)
#define VELMORA_PRJ_CONTAINER_CLASS(P, Name, Iid) VELMORA_PORTAL_CONTAINER_CLASS(Name)

VELMORA_PRJ_CLASSES(VELMORA_PRJ_FIELDS_CLASS, VELMORA_PRJ_QUERY_CLASS, VELMORA_PRJ_LIST_CLASS,
                    VELMORA_PRJ_CONTAINER_CLASS, _)

// The family's classes in their order of registration.
TPortalClassRegistrations PRJPortalClasses();

}  // namespace velmora
