#pragma once
// Every portal interface of the module: the bases and the generic, FIN and ULB families.
#include "rtl/Rt_PortalObjectsInterfaces_Base.h"
#include "rtl/Rt_PortalObjectsInterfaces_FIN.h"
#include "rtl/Rt_PortalObjectsInterfaces_Generic.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
