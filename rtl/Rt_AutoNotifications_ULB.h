/*
 * Builds the typed notifications of the ULB requests from one table, in which a row holds a record
 * kind's names, its factory mark and its three interface identifiers. The table is expanded twice
 * here, first into notification interfaces and then into the classes, and the manager expands it
 * again for its factories, requests and completion routines. Small payload macros tell the
 * generators which result a family carries. The names must agree across these expansions:
 * OnAddQuotes, for instance, delivers the class generated here for AddULB_Quotes. Changing a row
 * therefore changes the manager's methods as well as the notifications.
 */
#pragma once
// The notifications of the ULB cache's record requests: an Add, an Update and a Delete class for
// each of the 25 record kinds the module writes, and one for the list of all workspaces. Each
// carries the one result of its request; receivers tell them apart by their interfaces.
#include "rtl/Rt_PortalCaller.h"
#include "rtl/Rt_PortalObjectsInterfaces.h"

// The record kinds of the ULB requests, in the order of the cache's add, update and delete
// operations (kind i at 38 + i, 64 + i and 90 + i), with the record interface (IULB_<Kind>),
// whether the cache has a factory for it, and the identifiers of the kind's Add, Update and
// Delete notification interfaces.
//   X(..., Kinds, Kind, Factory, AddIid, UpdateIid, DeleteIid)    Factory: FACTORY or NONE
#define VELMORA_ULB_REQUEST_KINDS(X, ...) \
    X(__VA_ARGS__, PhaseChanges, PhaseChange, FACTORY, "{1A0AA941-FB02-4C6C-A7B9-2FF3F10FF393}",     \
      "{E795B86E-15E2-4EA5-AFB4-9B6B742E2BEB}", "{A8BD1460-1D81-42F1-AF71-A8BFB03ACF7A}")            \
    X(__VA_ARGS__, Workspaces, Workspace, FACTORY, "{AF9C2816-8D38-4873-9C9E-38728E7DA115}",         \
      "{13CD8DCD-C3BC-42E6-AD9F-F96C71A29739}", "{EFA39975-B122-4E32-9400-CEA98FD7502A}")            \
    X(__VA_ARGS__, Categories, Category, FACTORY, "{81958822-31CD-420A-B2E8-203BD304C531}",          \
      "{CFBA4226-1209-4668-86C4-71E59D3ED550}", "{DFCCB3E6-F6A8-4A36-A3F2-4A23F2D38093}")            \
    X(__VA_ARGS__, DItems, DItem, FACTORY, "{BE8C3E88-C0CB-4AD7-9CA3-6A2770707701}",                 \
      "{BE305772-AE73-47E4-961A-9EA90A1F97D9}", "{4CECFFC9-D812-42A8-9683-AC6043CB6F40}")            \
    X(__VA_ARGS__, DItemRevisions, DItemRevision, FACTORY, "{6339DDCD-8F31-40DC-A310-1323E5E78197}", \
      "{A674F9A2-52F2-4F72-887D-7EE99085F8C8}", "{5F33980F-8997-44AD-8174-7F7CA9BF39D7}")            \
    X(__VA_ARGS__, Documents, Document, FACTORY, "{D22CD226-39AA-4851-B5E4-A6F946D5A062}",           \
      "{6B400629-A005-48C2-8CD0-D6552B63493D}", "{D7CEFE45-53FC-4A7C-926A-F327BB7B7CC4}")            \
    X(__VA_ARGS__, DItemParameters, DItemParameter, FACTORY, "{D2600399-C22F-42FC-AE56-1B028078076B}", \
      "{E74D496C-254D-46D4-B877-DF9FB3E4617F}", "{7DDDA37C-4C26-4C69-AEC6-E3FE17231860}")            \
    X(__VA_ARGS__, CategoryParameters, CategoryParameter, FACTORY, "{4DB50C60-A337-4065-8911-9173A2D8A8D4}", \
      "{41CB6FA2-F739-48D6-8652-576E3C063BEA}", "{2DDBDC7B-08E8-4EFB-A9B1-BA64D93358D0}")            \
    X(__VA_ARGS__, ParameterKinds, ParameterKind, FACTORY, "{BDCFE64C-7FB3-49D1-A611-2023FC7D9F5E}", \
      "{AB5CC5B9-D379-4554-AA3D-59BE57812875}", "{9B2DAD52-910F-42A3-9E82-6BBF0EBAB740}")            \
    X(__VA_ARGS__, DocumentRevisions, DocumentRevision, FACTORY, "{63CE7B9C-D3AB-4F8F-A2E9-D3D562BFBB54}", \
      "{29F08069-B78E-45BC-BA60-B95AA500FD54}", "{03AC9EA4-F3F8-4905-AA0D-F53DA7AAD80D}")            \
    X(__VA_ARGS__, DItemDocuments, DItemDocument, FACTORY, "{65DF194F-90AB-49C2-A54B-CCBF96E680D5}", \
      "{2A4DDD10-F6C3-45B1-962D-35618FD375B1}", "{52986F12-32ED-42BA-985D-094AA268F657}")            \
    X(__VA_ARGS__, BomItems, BomItem, FACTORY, "{7A07BB95-A6AA-4618-9772-330B8D08BDF4}",             \
      "{118211C4-E20A-43FA-941F-76646A42EC48}", "{A6E53146-BD55-42E4-8A10-BCA9E7BD61BA}")            \
    X(__VA_ARGS__, SourceItems, SourceItem, FACTORY, "{69A95A04-6154-4DCD-9513-B6DCF7F8D05C}",       \
      "{DBE83AAA-B87B-4FFC-816A-75C3859DF162}", "{152F5AB1-8665-4582-8EA6-776DE918275A}")            \
    X(__VA_ARGS__, Locations, Location, FACTORY, "{A254CFEC-B561-4F98-BF45-97D411CFCFDC}",           \
      "{9739A420-1FDA-4C93-9266-58CFC41A6420}", "{D933E6FA-410F-42B6-B2F6-9DEA489E603D}")            \
    X(__VA_ARGS__, InventoryItems, InventoryItem, FACTORY, "{990442E8-8B5C-4EA5-B743-3B38CBAA1DBC}", \
      "{DBDEB2B2-8704-4DC4-AC01-B61DA8E412D6}", "{8EB51947-4263-4D25-BD84-D19B247494E3}")            \
    X(__VA_ARGS__, Suppliers, Supplier, FACTORY, "{8378E9E6-A105-40E7-BF18-4610824D9BF1}",           \
      "{76982A7E-1AAA-403D-A496-8EA9CC91A823}", "{0B8C934C-7B68-4C0B-8166-B6684A2969B3}")            \
    X(__VA_ARGS__, SupplierItems, SupplierItem, FACTORY, "{8E695C4E-1D45-40A5-9885-AF49BF567D1F}",   \
      "{CCAF710B-A825-4EB2-B53C-07AC44446649}", "{5994E307-D0CD-403E-8815-ECD269B75476}")            \
    X(__VA_ARGS__, SupplierItemDocuments, SupplierItemDocument, FACTORY, "{CA0587F1-12E5-4F45-84B8-F4F2EF15892E}", \
      "{6DEC9D74-54F2-4F6A-8588-43F7173701FD}", "{ACCC73C9-63EB-4C01-9E5B-DAA254C550BD}")            \
    X(__VA_ARGS__, SourceRelationships, SourceRelationship, FACTORY, "{C880402B-B5C7-4AD0-A673-FA439F8348B4}", \
      "{BF01642E-BD89-4F68-917A-EDF72F49E2ED}", "{D2F7ADDD-F8D9-406C-AD3A-C0E2D1CC3401}")            \
    X(__VA_ARGS__, Quotes, Quote, FACTORY, "{8351902C-F76E-40C8-8F94-2ECF04C733B9}",                 \
      "{767FB2D0-82B3-4AD0-98A8-2B878B46D1AE}", "{403DD6A6-A872-49B5-B769-C58A4C4D9935}")            \
    X(__VA_ARGS__, QuoteItems, QuoteItem, FACTORY, "{5CBECE23-2DA2-4D30-8C82-4D4AFB4D6B01}",         \
      "{1F4B2260-86D4-4B41-82AF-B08ECFBCA78E}", "{68B41F0A-55A6-4DDC-B6E9-EE3DDA34AC78}")            \
    X(__VA_ARGS__, PurchaseOrders, PurchaseOrder, NONE, "{426925EB-BFC2-44B6-816C-2CABE3535A8C}",    \
      "{E5EBBD15-0956-4217-AE82-44971BEC438E}", "{3A56C53B-A645-4B06-A74E-1233007FB95D}")            \
    X(__VA_ARGS__, PurchaseOrderItems, PurchaseOrderItem, NONE, "{4EBB407C-77FE-49D1-AA36-8D59CCB891CC}", \
      "{965FF381-C3C2-47F3-BB0F-B21BD2B09E45}", "{30CD0C03-9FC8-48BC-96EB-B4CB4EBE1983}")            \
    X(__VA_ARGS__, DocumentFolders, DocumentFolder, FACTORY, "{3471CEBD-8490-4E28-9C51-E525C79D3F5E}", \
      "{28E5A24C-702B-4B41-BB39-D2B73F1E0F1C}", "{4E7B1B0E-B9A6-417C-AB1E-A99C9E02AD44}")            \
    X(__VA_ARGS__, DocumentEditRecords, DocumentEditRecord, FACTORY, "{1C2EA5AC-0A96-44B6-A33F-936D8DED71DC}", \
      "{8376D1F3-C790-4D80-9411-D4484F3AE47D}", "{8559C133-7A64-4FEF-BE59-6BB59B7E3A20}")           

// Chosen by pasting a row's Factory column onto the macro name, and gives its code back unchanged.
// It takes variable arguments because a comma outside parentheses in that code would otherwise
// split it into several. The column must be exactly FACTORY or NONE, since any other word pastes
// into a macro that does not exist and the build fails.
#define VELMORA_ULB_IF_FACTORY_FACTORY(...) __VA_ARGS__
// Swallows the code it is given. The rows PurchaseOrders and PurchaseOrderItems use it, so the
// manager has no NewPurchaseOrder at all, and a call to it does not compile instead of failing at
// run time. Their add, update and delete requests are still generated, because those macros ignore
// the column.
#define VELMORA_ULB_IF_FACTORY_NONE(...)

// Written by hand and not derived from the table, so it must change whenever a row is added or
// removed. With 25 kinds there are 75 notifications of changes, and the list of all workspaces
// makes 76.
inline constexpr int ULBRequestKindCount = 25;

// The payload of each family.
#define VELMORA_ULB_ADDUPDATE_PAYLOAD(G, N, ...) G(__VA_ARGS__, Result, Result_AddUpdateList)
#define VELMORA_ULB_DELETE_PAYLOAD(G, N, ...) G(__VA_ARGS__, Result, Result_DeleteRecords)
// Used by one notification only, outside the table. Its type has to match the
// IResult_GetULB_Workspaces that OnGetAllWorkspaces passes to DeliverCompletion.
#define VELMORA_ULB_GETALL_WORKSPACES_PAYLOAD(G, N, ...) G(__VA_ARGS__, Result, Result_GetULB_Workspaces)

// Adds and updates share a payload, while deletes have their own result type. The three
// identifiers are all plain strings, so exchanging two of them in a row still compiles, but
// receivers would then take one kind of notification for another. Kind and Factory are not used
// here; they are parameters because the table passes every column to whatever macro it is given.
#define VELMORA_ULB_AUTO_NOTIFICATION_INTERFACES(P, Kinds, Kind, Factory, AddIid, UpdateIid, DeleteIid) \
    VELMORA_NOTIFICATION_INTERFACE(AddULB_##Kinds, AddIid, VELMORA_ULB_ADDUPDATE_PAYLOAD)                \
    VELMORA_NOTIFICATION_INTERFACE(UpdateULB_##Kinds, UpdateIid, VELMORA_ULB_ADDUPDATE_PAYLOAD)          \
    VELMORA_NOTIFICATION_INTERFACE(DeleteULB_##Kinds, DeleteIid, VELMORA_ULB_DELETE_PAYLOAD)
// Repeats the names and payloads of the interface macro above, and the two must be kept in step.
// The identifiers are not needed again, as they were given with the interfaces.
#define VELMORA_ULB_AUTO_NOTIFICATION_CLASSES(P, Kinds, Kind, Factory, AddIid, UpdateIid, DeleteIid) \
    VELMORA_NOTIFICATION_CLASS(AddULB_##Kinds, VELMORA_ULB_ADDUPDATE_PAYLOAD)                         \
    VELMORA_NOTIFICATION_CLASS(UpdateULB_##Kinds, VELMORA_ULB_ADDUPDATE_PAYLOAD)                      \
    VELMORA_NOTIFICATION_CLASS(DeleteULB_##Kinds, VELMORA_ULB_DELETE_PAYLOAD)

// The first pass declares the interfaces for all rows, and the classes follow in a second pass
// below. The underscore only fills P, the leading argument that the table puts before each row's
// columns and that these macros ignore. The first row, for example, yields AddULB_PhaseChanges,
// UpdateULB_PhaseChanges and DeleteULB_PhaseChanges, which take the row's identifiers in that
// order. The workspace list is declared separately because it has one identifier and no add,
// update or delete variants.
VELMORA_ULB_REQUEST_KINDS(VELMORA_ULB_AUTO_NOTIFICATION_INTERFACES, _)
VELMORA_NOTIFICATION_INTERFACE(GetAllULB_Workspaces, "{4137BDD3-0DCC-42EF-A509-D19B33992509}",
                               VELMORA_ULB_GETALL_WORKSPACES_PAYLOAD)

VELMORA_ULB_REQUEST_KINDS(VELMORA_ULB_AUTO_NOTIFICATION_CLASSES, _)
VELMORA_NOTIFICATION_CLASS(GetAllULB_Workspaces, VELMORA_ULB_GETALL_WORKSPACES_PAYLOAD)
