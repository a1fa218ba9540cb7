#pragma once
// The FIN service's exchange rate, its query result and its container, generated from the
// family's table.
#include "rtl/KorvexPortalService_Shapes.h"
#include "rtl/Rt_PortalObjectsInterfaces_FIN.h"

namespace velmora {

#define VELMORA_FIN_FIELDS_CLASS(P, Name, Base, Iid) VELMORA_PORTAL_FIELDS_CLASS(Name, Base)
#define VELMORA_FIN_QUERY_CLASS(P, Name, Iid, Record) VELMORA_PORTAL_QUERY_CLASS(Name, Record)
#define VELMORA_FIN_CONTAINER_CLASS(P, Name, Iid) VELMORA_PORTAL_CONTAINER_CLASS(Name)

VELMORA_FIN_CLASSES(VELMORA_FIN_FIELDS_CLASS, VELMORA_FIN_QUERY_CLASS, VELMORA_FIN_CONTAINER_CLASS, _)

// The family's classes in their order of registration.
TPortalClassRegistrations FINPortalClasses();

}  // namespace velmora
