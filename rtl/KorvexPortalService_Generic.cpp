/*
 * Expands the table of generic results into their definitions and lists the classes for
 * registration.
 */
#include "rtl/KorvexPortalService_Generic.h"

namespace velmora {

#define VELMORA_GENERIC_DEFINE_FIELDS(P, Name, Base, Iid) VELMORA_DEFINE_PORTAL_FIELDS_CLASS(Name, Base)
// List and item go unused: the header's class already carries both as template arguments, so only
// the class reference remains to be defined here.
#define VELMORA_GENERIC_DEFINE_LIST(P, Name, Iid, List, Item) VELMORA_DEFINE_PORTAL_RESULT_CLASS(Name)

VELMORA_GENERIC_RESULTS(VELMORA_GENERIC_DEFINE_FIELDS, VELMORA_GENERIC_DEFINE_LIST, _)

TPortalClassRegistrations GenericPortalClasses() {
    static constexpr TPortalClassRegistration classes[] = {
        VELMORA_PORTAL_REGISTRATION(Result_AddUpdateList)
        VELMORA_PORTAL_REGISTRATION(Result_AddUpdate)
        VELMORA_PORTAL_REGISTRATION(Result_DeleteRecords)
        VELMORA_PORTAL_REGISTRATION(Result_ModifiedObjects)
        VELMORA_PORTAL_REGISTRATION(Result_ObjectList)
        VELMORA_PORTAL_REGISTRATION(Result_DeleteRecord)
    };
    return classes;
}

}  // namespace velmora
