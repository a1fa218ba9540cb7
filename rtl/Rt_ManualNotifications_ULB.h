/*
 * Describes the notifications as tables and generates their interfaces and classes from them. A
 * payload table takes two macros, G and N, and applies one of them to each payload; the query
 * table takes one macro, X, and applies it to each query. The manager expands the same tables for
 * its completion routines, so one edited row changes getters, stored payloads and routine
 * signatures together. The Suffix column joins the two kinds of table, since it is pasted onto
 * VELMORA_ULB_PAYLOADS_ to find the payloads of a query.
 */
#pragma once
// The notifications of the ULB cache's queries: one class for each of the 19 queries of one view
// each, and one for the refresh of a whole workspace. Other host modules recognise these by their
// interface identifiers and read them by the order of the getters, so both are fixed.
#include "rtl/Rt_PortalCaller.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

// The payloads of each class, in the order the completion hands them over. N marks a payload the
// class keeps without offering a getter for it.
#define VELMORA_ULB_PAYLOADS_GetULB_DItemRevisionBriefDataForCategory(G, N, ...) \
    G(__VA_ARGS__, DItemRevisions, Result_GetULB_DItemRevisions) \
    G(__VA_ARGS__, DItems, Result_GetULB_DItems) \
    G(__VA_ARGS__, DItemDocuments, Result_GetULB_DItemDocuments) \
    G(__VA_ARGS__, DocumentRevisions, Result_GetULB_DocumentRevisions) \
    G(__VA_ARGS__, InventoryItems, Result_GetULB_InventoryItems)
// The same first four payloads as the category query above, in the same order, but without
// InventoryItems.
#define VELMORA_ULB_PAYLOADS_GetULB_DItemRevisionsAndDocumentRevisionsForWorkspace(G, N, ...) \
    G(__VA_ARGS__, DItemRevisions, Result_GetULB_DItemRevisions) \
    G(__VA_ARGS__, DItems, Result_GetULB_DItems) \
    G(__VA_ARGS__, DItemDocuments, Result_GetULB_DItemDocuments) \
    G(__VA_ARGS__, DocumentRevisions, Result_GetULB_DocumentRevisions)
// The smallest form, a single row. Its completion routine has the parameters Owner, Text,
// DItemRevisions and CallData.
#define VELMORA_ULB_PAYLOADS_GetULB_DItemRevisionsForDItem(G, N, ...) \
    G(__VA_ARGS__, DItemRevisions, Result_GetULB_DItemRevisions)
// Five payloads but four getters: Documents is an N row. Turning it into a G row would add a
// getter to an interface that other modules read by position.
#define VELMORA_ULB_PAYLOADS_GetULB_ParametersAndDocumentRevisionsForDItemRevision(G, N, ...) \
    G(__VA_ARGS__, DItemParameters, Result_GetULB_DItemParameters) \
    G(__VA_ARGS__, ParameterKinds, Result_GetULB_ParameterKinds) \
    G(__VA_ARGS__, DItemDocuments, Result_GetULB_DItemDocuments) \
    G(__VA_ARGS__, DocumentRevisions, Result_GetULB_DocumentRevisions) \
    N(__VA_ARGS__, Documents, Result_GetULB_Documents)
#define VELMORA_ULB_PAYLOADS_GetULB_BomParentsAndChildrenForDItemRevision(G, N, ...) \
    G(__VA_ARGS__, BomItems, Result_GetULB_BomItems) \
    G(__VA_ARGS__, DItemRevisions, Result_GetULB_DItemRevisions)
// Six G rows, so six getters. The link tables, SourceRelationships and SupplierItemDocuments,
// stand among the records they connect, and receivers match them up themselves.
#define VELMORA_ULB_PAYLOADS_GetULB_SourcingForDItemRevision(G, N, ...) \
    G(__VA_ARGS__, SourceRelationships, Result_GetULB_SourceRelationships) \
    G(__VA_ARGS__, SupplierItems, Result_GetULB_SupplierItems) \
    G(__VA_ARGS__, Suppliers, Result_GetULB_Suppliers) \
    G(__VA_ARGS__, SupplierItemDocuments, Result_GetULB_SupplierItemDocuments) \
    G(__VA_ARGS__, DocumentRevisions, Result_GetULB_DocumentRevisions) \
    G(__VA_ARGS__, Documents, Result_GetULB_Documents)
#define VELMORA_ULB_PAYLOADS_GetULB_InventoryForDItemRevision(G, N, ...) \
    G(__VA_ARGS__, InventoryItems, Result_GetULB_InventoryItems) \
    G(__VA_ARGS__, Locations, Result_GetULB_Locations)
// DItems comes before DItemRevisions here, the reverse of the first two tables. Bringing them into
// line would swap two getters for modules already built against this order.
#define VELMORA_ULB_PAYLOADS_GetULB_DItemRevisionsForDItemRevision(G, N, ...) \
    G(__VA_ARGS__, DItems, Result_GetULB_DItems) \
    G(__VA_ARGS__, DItemRevisions, Result_GetULB_DItemRevisions)
#define VELMORA_ULB_PAYLOADS_GetULB_AllCategoriesAndDocumentFolders(G, N, ...) \
    G(__VA_ARGS__, Categories, Result_GetULB_Categories) \
    G(__VA_ARGS__, DocumentFolders, Result_GetULB_DocumentFolders)
// The second Get in the suffix must stay in step with the row in VELMORA_ULB_QUERIES, because the
// table is found by pasting that exact text.
#define VELMORA_ULB_PAYLOADS_GetULB_GetDocumentRevisionDataForDocumentFolder(G, N, ...) \
    G(__VA_ARGS__, Documents, Result_GetULB_Documents) \
    G(__VA_ARGS__, DocumentRevisions, Result_GetULB_DocumentRevisions)
#define VELMORA_ULB_PAYLOADS_GetULB_DocumentFoldersForWorkspaceOrParentFolder(G, N, ...) \
    G(__VA_ARGS__, DocumentFolders, Result_GetULB_DocumentFolders)
#define VELMORA_ULB_PAYLOADS_GetULB_DocumentRevisionsForDocument(G, N, ...) \
    G(__VA_ARGS__, DocumentRevisions, Result_GetULB_DocumentRevisions) \
    G(__VA_ARGS__, DocumentEditRecords, Result_GetULB_DocumentEditRecords)
// The N rows stand in the middle and at the end, so parameter and getter positions differ:
// SupplierItems is the fourth payload handed over but the third getter. Of six payloads, four can
// be read through the interface.
#define VELMORA_ULB_PAYLOADS_GetULB_DocumentRevisionUsage(G, N, ...) \
    G(__VA_ARGS__, DItemRevisions, Result_GetULB_DItemRevisions) \
    G(__VA_ARGS__, DItemDocuments, Result_GetULB_DItemDocuments) \
    N(__VA_ARGS__, DItems, Result_GetULB_DItems) \
    G(__VA_ARGS__, SupplierItems, Result_GetULB_SupplierItems) \
    G(__VA_ARGS__, SupplierItemDocuments, Result_GetULB_SupplierItemDocuments) \
    N(__VA_ARGS__, Suppliers, Result_GetULB_Suppliers)
#define VELMORA_ULB_PAYLOADS_GetULB_CategoryParametersForCategory(G, N, ...) \
    G(__VA_ARGS__, CategoryParameters, Result_GetULB_CategoryParameters) \
    G(__VA_ARGS__, ParameterKinds, Result_GetULB_ParameterKinds)
// The lock's completion reuses Result_GetULB_DocumentEditRecords, the type that the revisions of a
// document also bring, so receivers can handle both with the same code.
#define VELMORA_ULB_PAYLOADS_LockULB_DocumentRevisions(G, N, ...) \
    G(__VA_ARGS__, DocumentEditRecords, Result_GetULB_DocumentEditRecords)
#define VELMORA_ULB_PAYLOADS_GetULB_CategoriesForWorkspace(G, N, ...) \
    G(__VA_ARGS__, Categories, Result_GetULB_Categories)
// Subcategories arrive under the name Categories; nothing in the payload's name or type sets them
// apart from the categories of the workspace query.
#define VELMORA_ULB_PAYLOADS_GetULB_SubcategoriesAndDItemRevisionsForCategory(G, N, ...) \
    G(__VA_ARGS__, Categories, Result_GetULB_Categories) \
    G(__VA_ARGS__, DItemRevisions, Result_GetULB_DItemRevisions)
#define VELMORA_ULB_PAYLOADS_GetULB_SupplierItemsForSupplier(G, N, ...) \
    G(__VA_ARGS__, SupplierItems, Result_GetULB_SupplierItems)
// The same three payload types that end the sourcing table, here on their own for one supplier
// item.
#define VELMORA_ULB_PAYLOADS_GetULB_DocumentRevisionsForSupplierItem(G, N, ...) \
    G(__VA_ARGS__, SupplierItemDocuments, Result_GetULB_SupplierItemDocuments) \
    G(__VA_ARGS__, DocumentRevisions, Result_GetULB_DocumentRevisions) \
    G(__VA_ARGS__, Documents, Result_GetULB_Documents)
// Kept out of VELMORA_ULB_QUERIES, so the query macros make no completion routine for it, and its
// interface and class are requested separately below. Changed and deleted records are separate
// payloads, of types that no query table uses.
#define VELMORA_ULB_PAYLOADS_RefreshULB_Universe(G, N, ...) \
    G(__VA_ARGS__, Records, Result_ULB_Records) \
    G(__VA_ARGS__, DeletedRecords, Result_ULB_DeleteRecords)

// The queries, in the order of the cache's own operations (205 + i) and of IManualManager_ULB
// (3 + i), with the notification class each completes with.
//   X(..., Suffix, Query, Iid)
#define VELMORA_ULB_QUERIES(X, ...) \
    X(__VA_ARGS__, GetULB_DItemRevisionBriefDataForCategory, GetDItemRevisionBriefDataForCategory, "{5854C6D1-6F76-48D5-8D1B-5C2C52080080}") \
    X(__VA_ARGS__, GetULB_DItemRevisionsAndDocumentRevisionsForWorkspace, GetDItemRevisionsAndDocumentRevisionsForWorkspace, "{E0B1A4AC-1DD3-45B9-882A-455A700BF19E}") \
    X(__VA_ARGS__, GetULB_DItemRevisionsForDItem, GetDItemRevisionsForDItem, "{019C1CFB-ADFD-4887-B2F8-7ABE2FA23B3C}") \
    X(__VA_ARGS__, GetULB_ParametersAndDocumentRevisionsForDItemRevision, GetParametersAndDocumentRevisionsForDItemRevision, "{FC7467BF-CA1E-41E5-8B3F-A28CEEEEF537}") \
    X(__VA_ARGS__, GetULB_BomParentsAndChildrenForDItemRevision, GetBomParentsAndChildrenForDItemRevision, "{393FFA3F-8E8F-43FD-A239-93BF5AF137ED}") \
    X(__VA_ARGS__, GetULB_SourcingForDItemRevision, GetSourcingForDItemRevision, "{DAEF1457-0592-48FD-B232-DB13EB2C1BB6}") \
    X(__VA_ARGS__, GetULB_InventoryForDItemRevision, GetInventoryForDItemRevision, "{B4BED04F-FBCB-4A84-821A-E81A01BFB62B}") \
    X(__VA_ARGS__, GetULB_DItemRevisionsForDItemRevision, GetDItemRevisionsForDItemRevision, "{63008817-3F58-498E-92CB-0EAF40BACE1D}") \
    X(__VA_ARGS__, GetULB_AllCategoriesAndDocumentFolders, GetAllCategoriesAndDocumentFolders, "{CE387454-47BB-4B58-923B-F388FE1A8BC4}") \
    X(__VA_ARGS__, GetULB_GetDocumentRevisionDataForDocumentFolder, GetDocumentRevisionDataForDocumentFolder, "{919DADAA-9FBB-4696-A483-0D19D25A04DF}") \
    X(__VA_ARGS__, GetULB_DocumentFoldersForWorkspaceOrParentFolder, GetDocumentFoldersForWorkspaceOrParentFolder, "{725D0A8B-099F-4440-9C2B-AFD57B0C7BCD}") \
    X(__VA_ARGS__, GetULB_DocumentRevisionsForDocument, GetDocumentRevisionsForDocument, "{F1B21B7A-1816-4B72-9E89-407598F0E659}") \
    X(__VA_ARGS__, GetULB_DocumentRevisionUsage, GetDocumentRevisionUsage, "{B2DA5F3D-50A5-45CB-9347-D0AAB66F9418}") \
    X(__VA_ARGS__, GetULB_CategoryParametersForCategory, GetCategoryParametersForCategory, "{A1E4CDF4-20F4-4A7D-86ED-6E06CD283ECF}") \
    X(__VA_ARGS__, LockULB_DocumentRevisions, LockDocumentRevisions, "{80B48EF3-E00F-4EF5-A1BC-D71EBB7DB2EF}") \
    X(__VA_ARGS__, GetULB_CategoriesForWorkspace, GetCategoriesForWorkspace, "{3222DD82-00CF-4CD4-BFA3-075B41FC2B8F}") \
    X(__VA_ARGS__, GetULB_SubcategoriesAndDItemRevisionsForCategory, GetSubcategoriesAndDItemRevisionsForCategory, "{053818F0-5215-426D-AF09-A8848025E329}") \
    X(__VA_ARGS__, GetULB_SupplierItemsForSupplier, GetSupplierItemsForSupplier, "{F7AE7F4D-8728-4DC6-BE39-23327A5388D3}") \
    X(__VA_ARGS__, GetULB_DocumentRevisionsForSupplierItem, GetDocumentRevisionsForSupplierItem, "{CAF9DE0E-3D1D-4F3F-9ED2-F24B2818830F}")

// Must equal the number of rows above; nothing derives it from the list, so a new row needs a
// change here too. With 19 rows, i runs from 0 to 18, which gives the cache operations 205 to 223
// and the interface slots 3 to 21.
inline constexpr int ULBQueryCount = 19;

// Adapts a query row to the interface generator. P takes the placeholder and Query is dropped. The
// payload table is passed by name, without arguments, so that the generator can apply it with
// macros of its own.
#define VELMORA_ULB_QUERY_NOTIFICATION_INTERFACE(P, Suffix, Query, Iid) \
    VELMORA_NOTIFICATION_INTERFACE(Suffix, Iid, VELMORA_ULB_PAYLOADS_##Suffix)
// The counterpart for the class. It needs no identifier of its own, since Iid has already gone to
// the interface.
#define VELMORA_ULB_QUERY_NOTIFICATION_CLASS(P, Suffix, Query, Iid) \
    VELMORA_NOTIFICATION_CLASS(Suffix, VELMORA_ULB_PAYLOADS_##Suffix)

// Expands the interfaces of the queries first and the classes in a second pass further down, so
// every interface is declared before the first class is generated.
VELMORA_ULB_QUERIES(VELMORA_ULB_QUERY_NOTIFICATION_INTERFACE, _)
// The refresh of a whole workspace, which the lifecycle manager sends and broadcasts itself.
VELMORA_NOTIFICATION_INTERFACE(RefreshULB_Universe, "{30773721-4045-4A40-9537-4D95A6287CC2}",
                               VELMORA_ULB_PAYLOADS_RefreshULB_Universe)

VELMORA_ULB_QUERIES(VELMORA_ULB_QUERY_NOTIFICATION_CLASS, _)
VELMORA_NOTIFICATION_CLASS(RefreshULB_Universe, VELMORA_ULB_PAYLOADS_RefreshULB_Universe)
