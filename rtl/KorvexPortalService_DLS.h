#pragma once
// The DLS service's records, query results and containers, generated from the family's table.
#include "rtl/KorvexPortalService_Shapes.h"
#include "rtl/Rt_PortalObjectsInterfaces_DLS.h"

namespace velmora {

#define VELMORA_DLS_FIELDS_CLASS(P, Name, Base, Iid) VELMORA_PORTAL_FIELDS_CLASS(Name, Base)
#define VELMORA_DLS_QUERY_CLASS(P, Name, Iid, Record) VELMORA_PORTAL_QUERY_CLASS(Name, Record)
#define VELMORA_DLS_LIST_CLASS(P, Name, Iid, List, Item) VELMORA_PORTAL_LIST_CLASS(Name, List, Item)
#define VELMORA_DLS_CONTAINER_CLASS(P, Name, Iid) VELMORA_PORTAL_CONTAINER_CLASS(Name)

VELMORA_DLS_CLASSES(VELMORA_DLS_FIELDS_CLASS, VELMORA_DLS_QUERY_CLASS, VELMORA_DLS_LIST_CLASS,
                    VELMORA_DLS_CONTAINER_CLASS, _)

// The family's classes in their order of registration.
TPortalClassRegistrations DLSPortalClasses();

}  // namespace velmora
