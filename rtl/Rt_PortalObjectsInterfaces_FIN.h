#pragma once
// FIN, the portal's service of currency exchange rates.
#include "rtl/Rt_PortalObjectsInterfaces_Base.h"

// The family's one table, in declaration order:
//   F(..., Name, Base, Iid)      a record of fields, VELMORA_<Name>_FIELDS
//   Q(..., Name, Iid, Record)    a query result over T<Record>
//   C(..., Name, Iid)            a container over VELMORA_<Name>_LISTS
#define VELMORA_FIN_CLASSES(F, Q, C, ...)                                                              \
    F(__VA_ARGS__, FIN_ExchangeRate, PRT_Object, "{2C586BC7-F3BC-4278-B28E-2B8AA707E2AE}")             \
    Q(__VA_ARGS__, Result_GetFIN_ExchangeRates, "{C4E5DBA9-C9EE-43A7-A527-28F077B08FA4}", FIN_ExchangeRate) \
    C(__VA_ARGS__, FIN_ClassInfo, "{D8CFF4EC-9489-4EB5-8B2B-50524C8F8918}")

#define VELMORA_FIN_ExchangeRate_FIELDS(F, ...) \
    F(__VA_ARGS__, String, AutoName)            \
    F(__VA_ARGS__, String, CurrencyCode)        \
    F(__VA_ARGS__, Double, Rate)

#define VELMORA_FIN_ClassInfo_LISTS(X, ...) X(__VA_ARGS__, ExchangeRates, FIN_ExchangeRate)

#define VELMORA_FIN_FIELDS_INTERFACE(P, Name, Base, Iid) VELMORA_PORTAL_RECORD_INTERFACE(Name, Base, Iid)
#define VELMORA_FIN_QUERY_INTERFACE(P, Name, Iid, Record) VELMORA_PORTAL_QUERY_INTERFACE(Name, Record, Iid)
#define VELMORA_FIN_CONTAINER_INTERFACE(P, Name, Iid) VELMORA_PORTAL_CONTAINER_INTERFACE(Name, Iid)

VELMORA_FIN_CLASSES(VELMORA_FIN_FIELDS_INTERFACE, VELMORA_FIN_QUERY_INTERFACE, VELMORA_FIN_CONTAINER_INTERFACE, _)
