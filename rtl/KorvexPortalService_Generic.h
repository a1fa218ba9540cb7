#pragma once
// The generic portal results: added or updated and deleted record GUIDs, modified objects and
// a plain record list, generated from the family's table.
#include "rtl/KorvexPortalService_Shapes.h"
#include "rtl/Rt_PortalObjectsInterfaces_Generic.h"

namespace velmora {

#define VELMORA_GENERIC_FIELDS_CLASS(P, Name, Base, Iid) VELMORA_PORTAL_FIELDS_CLASS(Name, Base)
#define VELMORA_GENERIC_LIST_CLASS(P, Name, Iid, List, Item) VELMORA_PORTAL_LIST_CLASS(Name, List, Item)

VELMORA_GENERIC_RESULTS(VELMORA_GENERIC_FIELDS_CLASS, VELMORA_GENERIC_LIST_CLASS, _)

// The family's classes in their order of registration.
TPortalClassRegistrations GenericPortalClasses();

}  // namespace velmora
