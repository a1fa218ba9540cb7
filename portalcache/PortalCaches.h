#pragma once
// The objects the library's exports hand out: one each, living as long as the library.
#include "rtl/PortalCacheInterfaces.h"

#include <string>

namespace velmora::portalcache {

// An object living as long as the library, handed out as its interface I; it also answers the
// interfaces I extends, listed as TBases. Counting does nothing: the object never goes.
template <class I, class... TBases>
class TLibraryObject : public I {
public:
    HRESULT QueryInterface(const GUID& iid, void** obj) override {
        if (!obj) return E_POINTER;
        const bool answers = iid == IUnknown::IID || iid == I::IID || ((iid == TBases::IID) || ...);
        *obj = answers ? static_cast<I*>(this) : nullptr;
        return answers ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

IPortal* PortalObject();
IManualCache_ULB* ULBCache();
IAutoCache_FIN* FINCache();
IManualCache_PRT* PRTCache();

// The fetches of the ULB cache's queries (PortalQueries.cpp).
struct TFetch;
TFetch QueryBriefDataForCategory(std::u16string category);
TFetch QueryRevisionsAndDocumentsForWorkspace(std::u16string workspace, double since);
TFetch QueryRevisionsForDItem(std::u16string item);
TFetch QueryParametersAndDocumentsForRevision(std::u16string revision);
TFetch QueryBomForRevision(std::u16string revision);
TFetch QuerySourcingForRevision(std::u16string revision);
TFetch QueryInventoryForRevision(std::u16string revision);
TFetch QueryRevisionsForRevision(std::u16string revision);
TFetch QueryCategoriesAndFolders();
TFetch QueryDocumentsForFolder(std::u16string folder);
TFetch QueryFoldersForWorkspaceOrParent(std::u16string workspace, std::u16string parent);
TFetch QueryRevisionsForDocument(std::u16string document);
TFetch QueryDocumentRevisionUsage(std::u16string revision);
TFetch QueryCategoryParameters(std::u16string category);
TFetch QueryLockDocumentRevision(bool lock, int32_t value, std::u16string revision, double time);
TFetch QueryCategoriesForWorkspace(std::u16string workspace);
TFetch QuerySubcategoriesAndRevisions(std::u16string category);
TFetch QuerySupplierItemsForSupplier(std::u16string supplier);
TFetch QueryDocumentsForSupplierItem(std::u16string supplierItem);
TFetch QueryUniverse(std::u16string workspace, bool full);
TFetch QueryContacts(std::u16string condition);

}  // namespace velmora::portalcache
