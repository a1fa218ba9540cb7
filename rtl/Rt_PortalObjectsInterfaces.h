#pragma once
// Every portal interface of the module: the bases and the generic, FIN, ULB, PRT, DLS, EPM and
// PRJ families.
#include "rtl/Rt_PortalObjectsInterfaces_Base.h"
#include "rtl/Rt_PortalObjectsInterfaces_DLS.h"
#include "rtl/Rt_PortalObjectsInterfaces_EPM.h"
#include "rtl/Rt_PortalObjectsInterfaces_FIN.h"
#include "rtl/Rt_PortalObjectsInterfaces_Generic.h"
#include "rtl/Rt_PortalObjectsInterfaces_PRJ.h"
#include "rtl/Rt_PortalObjectsInterfaces_PRT.h"
#include "rtl/Rt_PortalObjectsInterfaces_ULB.h"
