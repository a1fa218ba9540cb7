/*
 * Expands the FIN table into the definitions of its classes and lists them for registration, the
 * query result ahead of its record.
 */
#include "rtl/KorvexPortalService_FIN.h"

namespace velmora {

#define VELMORA_FIN_DEFINE_FIELDS(P, Name, Base, Iid) VELMORA_DEFINE_PORTAL_FIELDS_CLASS(Name, Base)
// The record goes unused here, as the header's class declaration has already fixed it.
#define VELMORA_FIN_DEFINE_QUERY(P, Name, Iid, Record) VELMORA_DEFINE_PORTAL_RESULT_CLASS(Name)
#define VELMORA_FIN_DEFINE_CONTAINER(P, Name, Iid) VELMORA_DEFINE_PORTAL_CONTAINER_CLASS(Name)

VELMORA_FIN_CLASSES(VELMORA_FIN_DEFINE_FIELDS, VELMORA_FIN_DEFINE_QUERY, VELMORA_FIN_DEFINE_CONTAINER, _)

TPortalClassRegistrations FINPortalClasses() {
    static constexpr TPortalClassRegistration classes[] = {
        VELMORA_PORTAL_REGISTRATION(FIN_ClassInfo)
        VELMORA_PORTAL_REGISTRATION(Result_GetFIN_ExchangeRates)
        VELMORA_PORTAL_REGISTRATION(FIN_ExchangeRate)
    };
    return classes;
}

}  // namespace velmora
