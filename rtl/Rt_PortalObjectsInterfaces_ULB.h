/*
 * Builds a family of interfaces from macro lists: the definitions emit nothing themselves, and the
 * closing macro calls turn them into declarations. A list macro takes a callback and one context
 * argument, then calls the callback for each row with that context in front. The table list feeds
 * the container, whole-library and deletion lists through small row adapters, so a new table row
 * reaches each of them that its Query column allows. Positions follow row order, so moving a row
 * moves its place everywhere. The preprocessor does not expand a macro again inside its own
 * expansion, so a callback run by the table list cannot walk that list itself.
 */
#pragma once
// ULB, the portal service of a workspace's shared library: 31 record kinds, their query results,
// the class-info container, the whole-library and deletion results and the class GUID lists.
#include "rtl/Rt_PortalObjectsInterfaces_Generic.h"

// The family's one table: the 31 ULB tables in their fixed order, the order of the container's
// lists and blocks, of the whole-library members and of every list of the tables.
//   X(..., List, Record, RecordIid, Query, QueryIid)
// Query says what the table has besides its record: WHOLE a query result that is also a member
// of Result_ULB_Records, QUERY a query result only, NONE neither.
#define VELMORA_ULB_TABLES(X, ...)                                                                      \
    X(__VA_ARGS__, Workspaces, ULB_Workspace, "{54071941-0891-4FE9-831B-AA8D14EDC4F6}", WHOLE,           \
      "{9D72635A-5F30-44C6-8D41-C131CAEE96A5}")                                                          \
    X(__VA_ARGS__, Categories, ULB_Category, "{154F6715-C397-4DE3-9744-BA878C2B86B4}", WHOLE,            \
      "{A682C105-639B-4A6D-B2F0-CA254B5890DA}")                                                          \
    X(__VA_ARGS__, CategoryParameters, ULB_CategoryParameter, "{B2F1BFE5-2762-490E-9D0B-C606686ADDA2}",  \
      WHOLE, "{020C553D-2446-4EE8-B70F-3F7DC6F26FFC}")                                                   \
    X(__VA_ARGS__, ParameterKinds, ULB_ParameterKind, "{148E5198-32E8-4704-BC72-7B379777E995}", WHOLE,   \
      "{62250012-BD42-422E-98AB-99C781E5001E}")                                                          \
    X(__VA_ARGS__, DItemParameters, ULB_DItemParameter, "{4995CB93-4CFD-46EE-9F3A-3CA49394780C}", WHOLE, \
      "{E0D493E2-5692-495E-A08D-15378D7ABEDC}")                                                          \
    X(__VA_ARGS__, BomItems, ULB_BomItem, "{5C0C5CF2-B734-4AFE-AF06-832D9F36982C}", WHOLE,               \
      "{6AD4B6D8-78FB-4EBC-8124-C4935B3317A1}")                                                          \
    X(__VA_ARGS__, SourceItems, ULB_SourceItem, "{B2D47410-75B9-422E-B752-EAE7679A367D}", WHOLE,         \
      "{C2DE08B5-0E19-4614-85BC-C785C43ABBE1}")                                                          \
    X(__VA_ARGS__, Locations, ULB_Location, "{0F8E0727-7CD4-4BB2-B6EB-3C769C16179D}", WHOLE,             \
      "{2334D9E8-C2E6-4205-A4C6-1E18A6299EED}")                                                          \
    X(__VA_ARGS__, InventoryItems, ULB_InventoryItem, "{F48A5706-F4B9-4803-9BC6-A37F79CF3C9B}", WHOLE,   \
      "{148ABA94-741E-41D0-B182-B21055DA3919}")                                                          \
    X(__VA_ARGS__, Quotes, ULB_Quote, "{A42ABD5D-4741-4867-B45F-C45C59AE7DD6}", WHOLE,                   \
      "{D9895C4D-3E93-40D3-95E4-BC6D84954B8B}")                                                          \
    X(__VA_ARGS__, QuoteItems, ULB_QuoteItem, "{BED11E2B-4013-4C72-AC2D-176C9DDE4244}", WHOLE,           \
      "{3697FA36-8116-4C30-B2BD-6D250A801016}")                                                          \
    X(__VA_ARGS__, PurchaseOrders, ULB_PurchaseOrder, "{461BF9F8-C90B-4BE6-8B1B-6DC796F7CE76}", WHOLE,   \
      "{82C39CBD-F31A-4E78-8C66-484612C81E11}")                                                          \
    X(__VA_ARGS__, PurchaseOrderItems, ULB_PurchaseOrderItem, "{93FCBC42-DDEB-4F48-B485-4A872DE200FB}",  \
      WHOLE, "{8D04FECF-ABB2-4824-870C-8D49A1DA30C0}")                                                   \
    X(__VA_ARGS__, DItems, ULB_DItem, "{D473C2B0-0902-4F91-B366-3B9219FD90A3}", WHOLE,                   \
      "{469F2025-F843-48E0-B53D-3918E0B8A4B6}")                                                          \
    X(__VA_ARGS__, DItemRevisions, ULB_DItemRevision, "{337B1881-B906-4746-A8EA-CA2CA66EDD16}", WHOLE,   \
      "{EAA98C30-FAB7-4636-9E2D-B3B3C3642599}")                                                          \
    X(__VA_ARGS__, DItemDocuments, ULB_DItemDocument, "{D6AF85BE-6411-4908-BB29-D813EBF1EA01}", WHOLE,   \
      "{A782763D-6539-4E4A-A2C9-179F51F09535}")                                                          \
    X(__VA_ARGS__, Documents, ULB_Document, "{58992D2C-31F3-4174-8C34-5AF434E5ADEF}", WHOLE,             \
      "{5C565B6D-39B4-4BE9-9075-2F73FC66C4DF}")                                                          \
    X(__VA_ARGS__, LifeCycleStages, ULB_LifeCycleStage, "{319301E6-334D-432B-B8BB-B4CCAD8AD77A}", QUERY, \
      "{CEF48688-9052-4B3D-AD41-F14C837A3A03}")                                                          \
    X(__VA_ARGS__, LifeCyclePhases, ULB_LifeCyclePhase, "{050503DD-4415-44AC-BECD-018882A86CC3}", QUERY, \
      "{EDBC0C6D-562B-406E-8CE4-EB49531C693F}")                                                          \
    X(__VA_ARGS__, LifeCycleActions, ULB_LifeCycleAction, "{33EF703C-5D49-47EB-967E-881E760BC5BC}",      \
      QUERY, "{6E29B3AD-8D94-4551-9AEF-6623E2FF7572}")                                                   \
    X(__VA_ARGS__, PhaseChanges, ULB_PhaseChange, "{E8518E89-65CC-488A-B97C-6F82FA77F1E3}", WHOLE,       \
      "{384D3B6E-7733-49FA-B8A3-1D53B333C928}")                                                          \
    X(__VA_ARGS__, ActionCheckItems, ULB_ActionCheckItem, "{D7BFE330-C674-4552-9030-A3800088B155}",      \
      NONE, "")                                                                                          \
    X(__VA_ARGS__, PhaseChangeCheckItems, ULB_PhaseChangeCheckItem,                                      \
      "{D3790906-0ADE-498D-8D82-45C76ABCF12B}", NONE, "")                                                \
    X(__VA_ARGS__, Suppliers, ULB_Supplier, "{D05E2D78-9D40-4E20-B990-FC0E9D9EA012}", WHOLE,             \
      "{F6F2C43E-C276-4C1A-8356-46D7339BC961}")                                                          \
    X(__VA_ARGS__, SupplierItems, ULB_SupplierItem, "{807CAB4F-C8F8-482E-AA30-377313FE7997}", WHOLE,     \
      "{B150EDA8-D57F-46E8-9FCA-1368CF85D718}")                                                          \
    X(__VA_ARGS__, DocumentRevisions, ULB_DocumentRevision, "{8FB0FA7D-93BE-4948-AA93-BFB368D17E47}",    \
      WHOLE, "{38389A6D-F244-4B5F-891B-BB2F03CF8085}")                                                   \
    X(__VA_ARGS__, SupplierItemDocuments, ULB_SupplierItemDocument,                                      \
      "{2553CF76-1A4B-43AB-A54C-8C8931D8B089}", WHOLE, "{76A36D08-5503-46BA-BAF7-5379A1BDDE95}")         \
    X(__VA_ARGS__, SourceRelationships, ULB_SourceRelationship, "{9052493C-4D2F-4340-9C67-E9F69CA70C6B}", \
      WHOLE, "{07237E2C-B96B-4025-84AE-49461418DA9B}")                                                   \
    X(__VA_ARGS__, DocumentFolders, ULB_DocumentFolder, "{166F0966-C903-4EE5-B51C-1D2C562AD617}", WHOLE, \
      "{F8AE2C3C-9CB4-48DC-9B97-BA0153BAFF97}")                                                          \
    X(__VA_ARGS__, DocumentEditRecords, ULB_DocumentEditRecord, "{91DA694D-E2EB-4CA2-9681-4A176C22BB10}", \
      WHOLE, "{97280719-26F9-46CC-84D2-AA980143C502}")                                                   \
    X(__VA_ARGS__, Permissions, ULB_PermissionData, "{8BEEDEC8-2E4D-422F-B8ED-E2EB7F47FD49}", WHOLE,     \
      "{C7E0F292-E4CD-4B0D-9D12-90E642C5C91F}")

// Selects rows by their Query column.
#define VELMORA_ULB_IF_QUERY_WHOLE(...) __VA_ARGS__
// QUERY rows also pass their arguments through, so LifeCycleStages still gets its
// Result_GetULB_LifeCycleStages interface although it is no member of the whole-library result.
#define VELMORA_ULB_IF_QUERY_QUERY(...) __VA_ARGS__
// Swallows its arguments, so ActionCheckItems and PhaseChangeCheckItems produce no query interface
// and their QueryIid column is never used.
#define VELMORA_ULB_IF_QUERY_NONE(...)
// This second set of selectors answers the narrower question. The macro name is pasted together
// from the Query column, so a new Query word needs a definition in both sets, or the pasted name
// stays in the output as an unknown identifier.
#define VELMORA_ULB_IF_WHOLE_WHOLE(...) __VA_ARGS__
// Drops the three life cycle tables (stages, phases, actions), which the other set of selectors
// keeps. This is the one word on which the two sets differ.
#define VELMORA_ULB_IF_WHOLE_QUERY(...)
// With this and the QUERY case dropped, 26 of the 31 rows are left: 31 less three QUERY rows less
// two NONE rows.
#define VELMORA_ULB_IF_WHOLE_NONE(...)

// The other classes of the family.
#define VELMORA_ULB_ClassInfo_IID "{9886B2FB-672D-45FA-9296-3ADF6F7B2053}"
// The classes in this group have no table row to carry their ids, so the closing declarations take
// them from these names. An id identifies an interface to its callers; with a changed value, code
// built against the old one no longer finds it.
#define VELMORA_Result_ULB_Records_IID "{D8BF4E25-6669-4E2A-ADFA-5FCDEEAA054D}"
// Belongs to the class whose members cover all 31 tables, unlike the whole-library result above
// with its 26.
#define VELMORA_Result_ULB_DeleteRecords_IID "{A9BD27A1-2228-4DD7-84FE-CEEC3AB05E70}"
// This class is declared like a record but is not in the table, so its list of GUID texts is kept
// by hand: a new table needs an entry there too. It has 32 entries for 31 tables, because
// AttachmentGUIDs has no row. Positions therefore part after the 28th: DocumentFolders is table
// 29, but DocumentFolderGUIDs is entry 30.
#define VELMORA_ULB_ClassGUIDs_IID "{A7A22BCE-D18E-4241-B24B-4062D874F0CE}"

// The container's lists: every table.
#define VELMORA_ULB_LIST_ROW(X, P, List, Record, RecordIid, Query, QueryIid) X(P, List, Record)
// The caller's macro and its context travel together as the table's variadic arguments and come
// back as the first two parameters of the row adapter. With callback M and context C, the first
// row becomes M(C, Workspaces, ULB_Workspace). The context must be exactly one argument, since a
// second one would give the seven-parameter adapter eight.
#define VELMORA_ULB_ClassInfo_LISTS(X, ...) VELMORA_ULB_TABLES(VELMORA_ULB_LIST_ROW, X, __VA_ARGS__)

// The whole-library members: the query result of every WHOLE table.
#define VELMORA_ULB_RECORDS_MEMBER_ROW(X, P, List, Record, RecordIid, Query, QueryIid) \
    VELMORA_ULB_IF_WHOLE_##Query(X(P, List, Result_GetULB_##List))
// Positions here are not table positions once rows are dropped. Documents is 17th in both, but
// PhaseChanges is table 21 and member 18, Suppliers is table 24 and member 19, and Permissions is
// table 31 and member 26. For a dropped row the Result_GetULB_ name is formed and then discarded,
// so no such class has to exist.
#define VELMORA_Result_ULB_Records_MEMBERS(X, ...) VELMORA_ULB_TABLES(VELMORA_ULB_RECORDS_MEMBER_ROW, X, __VA_ARGS__)

// The deletion members: a deletion result for every table.
#define VELMORA_ULB_DELETE_MEMBER_ROW(X, P, List, Record, RecordIid, Query, QueryIid) \
    X(P, Deleted##List, Result_DeleteRecords)
// No selector is applied, so tables without a query result have a deletion member too. The members
// share one type and differ only in name: the first row gives DeletedWorkspaces, the last
// DeletedPermissions. Member positions equal table positions.
#define VELMORA_Result_ULB_DeleteRecords_MEMBERS(X, ...) \
    VELMORA_ULB_TABLES(VELMORA_ULB_DELETE_MEMBER_ROW, X, __VA_ARGS__)

// Fields of the records, in their one order (setters, getters, XML elements, copies).
#define VELMORA_ULB_Workspace_FIELDS(F, ...)   \
    F(__VA_ARGS__, String, WorkspaceName)       \
    F(__VA_ARGS__, String, Description)         \
    F(__VA_ARGS__, String, OwnedByGUID)         \
    F(__VA_ARGS__, Boolean, IsPublic)           \
    F(__VA_ARGS__, String, AmazonS3AccountName) \
    F(__VA_ARGS__, String, AmazonS3BucketName)  \
    F(__VA_ARGS__, String, AmazonS3KeyPrefix)   \
    F(__VA_ARGS__, String, AmazonS3PrivateKey)  \
    F(__VA_ARGS__, String, AmazonS3PublicKey)

// Each of the 31 records has OwnedByGUID and exactly one of OwnerWorkspaceGUID and IsPublic. Here
// it is OwnerWorkspaceGUID, and WorkspaceGUID is a separate field beside it, a pair found
// otherwise only in the document folder. ParentCategoryGUID lets categories form a tree.
#define VELMORA_ULB_Category_FIELDS(F, ...)   \
    F(__VA_ARGS__, String, CategoryName)       \
    F(__VA_ARGS__, String, OwnedByGUID)        \
    F(__VA_ARGS__, String, ParentCategoryGUID) \
    F(__VA_ARGS__, String, Prefix)             \
    F(__VA_ARGS__, String, WorkspaceGUID)      \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// The field lists need not follow the table order: this one stands before the category parameters,
// while the table has them the other way round. A list has no effect until something expands it,
// so it only has to be defined before that point.
#define VELMORA_ULB_ParameterKind_FIELDS(F, ...) \
    F(__VA_ARGS__, String, ParameterId)           \
    F(__VA_ARGS__, String, Description)           \
    F(__VA_ARGS__, String, Values)                \
    F(__VA_ARGS__, String, OwnedByGUID)           \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// Joins a category to a parameter by two GUIDs and adds a default. The field is called
// ParameterTypeGUID although the table and record say ParameterKind; the spelling must be kept,
// because the field name is also the XML element name.
#define VELMORA_ULB_CategoryParameter_FIELDS(F, ...) \
    F(__VA_ARGS__, String, AutoName)                  \
    F(__VA_ARGS__, String, CategoryGUID)              \
    F(__VA_ARGS__, String, ParameterTypeGUID)         \
    F(__VA_ARGS__, String, DefaultValue)              \
    F(__VA_ARGS__, String, OwnedByGUID)               \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// Has the same shape as the category parameter, but hangs on an item revision instead of a
// category, and carries Value in place of DefaultValue. Two revisions of one item thus have
// separate parameter rows.
#define VELMORA_ULB_DItemParameter_FIELDS(F, ...) \
    F(__VA_ARGS__, String, ParameterName)          \
    F(__VA_ARGS__, String, DItemRevisionGUID)      \
    F(__VA_ARGS__, String, ParameterTypeGUID)      \
    F(__VA_ARGS__, String, Value)                  \
    F(__VA_ARGS__, String, OwnedByGUID)            \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// The levels follow the table names compared by character code; the workspace's comes last.
#define VELMORA_ULB_PermissionData_FIELDS(F, ...)               \
    F(__VA_ARGS__, String, AutoName)                             \
    F(__VA_ARGS__, String, ContactGUID)                          \
    F(__VA_ARGS__, String, OwnedByGUID)                          \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)                   \
    F(__VA_ARGS__, Double, SecurityLevel_ActionCheckItems)       \
    F(__VA_ARGS__, Double, SecurityLevel_BomItems)               \
    F(__VA_ARGS__, Double, SecurityLevel_Categories)             \
    F(__VA_ARGS__, Double, SecurityLevel_CategoryParameters)     \
    F(__VA_ARGS__, Double, SecurityLevel_DItemDocuments)         \
    F(__VA_ARGS__, Double, SecurityLevel_DItemParameters)        \
    F(__VA_ARGS__, Double, SecurityLevel_DItemRevisions)         \
    F(__VA_ARGS__, Double, SecurityLevel_DItems)                 \
    F(__VA_ARGS__, Double, SecurityLevel_DocumentEditRecords)    \
    F(__VA_ARGS__, Double, SecurityLevel_DocumentFolders)        \
    F(__VA_ARGS__, Double, SecurityLevel_DocumentRevisions)      \
    F(__VA_ARGS__, Double, SecurityLevel_Documents)              \
    F(__VA_ARGS__, Double, SecurityLevel_InventoryItems)         \
    F(__VA_ARGS__, Double, SecurityLevel_ParameterKinds)         \
    F(__VA_ARGS__, Double, SecurityLevel_Permissions)            \
    F(__VA_ARGS__, Double, SecurityLevel_PhaseChangeCheckItems)  \
    F(__VA_ARGS__, Double, SecurityLevel_PhaseChanges)           \
    F(__VA_ARGS__, Double, SecurityLevel_PurchaseOrderItems)     \
    F(__VA_ARGS__, Double, SecurityLevel_PurchaseOrders)         \
    F(__VA_ARGS__, Double, SecurityLevel_QuoteItems)             \
    F(__VA_ARGS__, Double, SecurityLevel_Quotes)                 \
    F(__VA_ARGS__, Double, SecurityLevel_SourceItems)            \
    F(__VA_ARGS__, Double, SecurityLevel_SourceRelationships)    \
    F(__VA_ARGS__, Double, SecurityLevel_SupplierItemDocuments)  \
    F(__VA_ARGS__, Double, SecurityLevel_SupplierItems)          \
    F(__VA_ARGS__, Double, SecurityLevel_Workspace)

// Holds only what is common to all revisions of an item; description, category and phase sit in
// the revision. The price is a Double that means nothing without CurrencyCode, so the two should
// be set together. The permission levels above cover the workspace and the 25 tables whose records
// have OwnerWorkspaceGUID, this one among them; the five other tables with IsPublic have no level.
#define VELMORA_ULB_DItem_FIELDS(F, ...)              \
    F(__VA_ARGS__, String, DItemId)                    \
    F(__VA_ARGS__, String, OwnedByGUID)                \
    F(__VA_ARGS__, Double, EstimatedPrice_Production)  \
    F(__VA_ARGS__, String, CurrencyCode)               \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// DItemGUID ties the revision to its item, and most other records refer to the revision rather
// than to the item. Parameters is one text inside the record, separate from the rows of the
// DItemParameters table, so changing one does not by itself change the other.
#define VELMORA_ULB_DItemRevision_FIELDS(F, ...) \
    F(__VA_ARGS__, String, FullItemId)            \
    F(__VA_ARGS__, String, RevisionId)            \
    F(__VA_ARGS__, String, DItemGUID)             \
    F(__VA_ARGS__, String, CategoryGUID)          \
    F(__VA_ARGS__, String, PhaseGUID)             \
    F(__VA_ARGS__, String, Comment)               \
    F(__VA_ARGS__, String, Description)           \
    F(__VA_ARGS__, String, Parameters)            \
    F(__VA_ARGS__, String, OwnedByGUID)           \
    F(__VA_ARGS__, DateTime, CreatedDate)         \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// One parent and child link of a bill of materials. The child comes before the parent and both are
// strings, so swapped values compile without a complaint and turn the tree upside down.
#define VELMORA_ULB_BomItem_FIELDS(F, ...) \
    F(__VA_ARGS__, String, Designator)      \
    F(__VA_ARGS__, String, Note)            \
    F(__VA_ARGS__, String, ChildItemGUID)   \
    F(__VA_ARGS__, String, ParentItemGUID)  \
    F(__VA_ARGS__, String, OwnedByGUID)     \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// Index is a String here and in the phases and actions. Sorting it as text puts "10" before "2",
// so numeric order needs a conversion first. The record has IsPublic and no OwnerWorkspaceGUID, so
// it names no owning workspace.
#define VELMORA_ULB_LifeCycleStage_FIELDS(F, ...) \
    F(__VA_ARGS__, String, StageName)              \
    F(__VA_ARGS__, String, Index)                  \
    F(__VA_ARGS__, String, OwnedByGUID)            \
    F(__VA_ARGS__, Boolean, IsPublic)

// StageGUID places the phase under a stage, so Index can only be compared usefully among phases of
// the same stage.
#define VELMORA_ULB_LifeCyclePhase_FIELDS(F, ...) \
    F(__VA_ARGS__, String, PhaseName)              \
    F(__VA_ARGS__, String, StageGUID)              \
    F(__VA_ARGS__, String, Description)            \
    F(__VA_ARGS__, String, Index)                  \
    F(__VA_ARGS__, String, OwnedByGUID)            \
    F(__VA_ARGS__, Boolean, IsPublic)

// An action is a step from one phase to another. PhaseAfterGUID precedes PhaseBeforeGUID, against
// the order in time, so code that fills fields by position must not assume before comes first.
#define VELMORA_ULB_LifeCycleAction_FIELDS(F, ...) \
    F(__VA_ARGS__, String, ActionName)              \
    F(__VA_ARGS__, String, Index)                   \
    F(__VA_ARGS__, String, OwnedByGUID)             \
    F(__VA_ARGS__, String, PhaseAfterGUID)          \
    F(__VA_ARGS__, String, PhaseBeforeGUID)         \
    F(__VA_ARGS__, Boolean, IsPublic)

// Records an action applied to an item, with the revisions on either side of it. As in the action,
// the after field precedes the before field. Unlike the three life cycle tables, this one is in
// the whole-library result. Its first field is named StageName, although the record holds an
// ActionGUID and no stage GUID.
#define VELMORA_ULB_PhaseChange_FIELDS(F, ...) \
    F(__VA_ARGS__, String, StageName)           \
    F(__VA_ARGS__, String, ChangedByGUID)       \
    F(__VA_ARGS__, String, OwnedByGUID)         \
    F(__VA_ARGS__, String, ActionGUID)          \
    F(__VA_ARGS__, String, DItemGUID)           \
    F(__VA_ARGS__, String, RevisionAfterGUID)   \
    F(__VA_ARGS__, String, RevisionBeforeGUID)  \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// A check that belongs to an action. This record and the next have no query result, so their rows
// cannot be fetched through a Result_GetULB_ class, but both still have container lists and
// deletion members.
#define VELMORA_ULB_ActionCheckItem_FIELDS(F, ...) \
    F(__VA_ARGS__, String, CheckItemName)           \
    F(__VA_ARGS__, String, ActionGUID)              \
    F(__VA_ARGS__, String, CompletionText)          \
    F(__VA_ARGS__, String, Instructions)            \
    F(__VA_ARGS__, String, OwnedByGUID)             \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// Ties a check item of an action to one actual phase change: ActionCheckItemGUID names the check,
// PhaseChangeGUID the occasion.
#define VELMORA_ULB_PhaseChangeCheckItem_FIELDS(F, ...) \
    F(__VA_ARGS__, String, CheckItemName)                \
    F(__VA_ARGS__, String, ActionCheckItemGUID)          \
    F(__VA_ARGS__, String, OwnedByGUID)                  \
    F(__VA_ARGS__, String, PhaseChangeGUID)              \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// Carries little more than an identifier; title, file name and folder are in the revisions, so
// showing a document means reading its revisions too.
#define VELMORA_ULB_Document_FIELDS(F, ...) \
    F(__VA_ARGS__, String, DocumentID)       \
    F(__VA_ARGS__, String, OwnedByGUID)      \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// DocumentFolderGUID is stored here and not in the document, so two revisions of one document can
// name different folders. CreatedDate is a DateTime and the remaining fields are strings.
#define VELMORA_ULB_DocumentRevision_FIELDS(F, ...) \
    F(__VA_ARGS__, String, Title)                    \
    F(__VA_ARGS__, String, DocumentGUID)             \
    F(__VA_ARGS__, String, RevisionId)               \
    F(__VA_ARGS__, String, Filename)                 \
    F(__VA_ARGS__, String, Description)              \
    F(__VA_ARGS__, String, Bookmark)                 \
    F(__VA_ARGS__, String, OwnedByGUID)              \
    F(__VA_ARGS__, DateTime, CreatedDate)            \
    F(__VA_ARGS__, String, DocumentFolderGUID)       \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// ParentDocumentFolderGUID nests folders as ParentCategoryGUID nests categories. Active follows
// OwnerWorkspaceGUID, which closes the field list in the other records that have it except the
// permission data, so do not take the last field for the owner.
#define VELMORA_ULB_DocumentFolder_FIELDS(F, ...)     \
    F(__VA_ARGS__, String, DocumentFolderName)         \
    F(__VA_ARGS__, String, OwnedByGUID)                \
    F(__VA_ARGS__, String, ParentDocumentFolderGUID)   \
    F(__VA_ARGS__, String, WorkspaceGUID)              \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)         \
    F(__VA_ARGS__, Boolean, Active)

// Refers to a revision, not to a document. TimeUpdated comes before TimeRetrieved and both are
// DateTime, so exchanging them raises no type error.
#define VELMORA_ULB_DocumentEditRecord_FIELDS(F, ...)    \
    F(__VA_ARGS__, String, AutoName)                      \
    F(__VA_ARGS__, String, OwnedByGUID)                   \
    F(__VA_ARGS__, String, DocumentWorkingRevisionGUID)   \
    F(__VA_ARGS__, Boolean, Active)                       \
    F(__VA_ARGS__, DateTime, TimeUpdated)                 \
    F(__VA_ARGS__, DateTime, TimeRetrieved)               \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// Links a revision to a revision: both GUIDs name revisions, so the link stays with that exact
// pair and does not move on when either side gets a newer one.
#define VELMORA_ULB_DItemDocument_FIELDS(F, ...) \
    F(__VA_ARGS__, String, AutoName)              \
    F(__VA_ARGS__, String, DItemRevisionGUID)     \
    F(__VA_ARGS__, String, DocumentRevisionGUID)  \
    F(__VA_ARGS__, String, OwnedByGUID)           \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// Same shape as the item document link with a supplier item on the left side. Supplier items have
// no revision records, so only the document side is tied to a revision.
#define VELMORA_ULB_SupplierItemDocument_FIELDS(F, ...) \
    F(__VA_ARGS__, String, AutoName)                     \
    F(__VA_ARGS__, String, SupplierItemGUID)             \
    F(__VA_ARGS__, String, DocumentRevisionGUID)         \
    F(__VA_ARGS__, String, OwnedByGUID)                  \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// One of the six records with IsPublic in place of OwnerWorkspaceGUID, while the supplier's items
// below do have an owning workspace.
#define VELMORA_ULB_Supplier_FIELDS(F, ...) \
    F(__VA_ARGS__, String, SupplierName)     \
    F(__VA_ARGS__, String, SupplierURL)      \
    F(__VA_ARGS__, String, OwnedByGUID)      \
    F(__VA_ARGS__, Boolean, IsPublic)

// UnitsPerItem is the one number and ROHS the one Boolean; ProcurementKind and ItemKind are free
// strings, so the field types do not restrict their values. SupplierGUID leads back to the
// supplier.
#define VELMORA_ULB_SupplierItem_FIELDS(F, ...) \
    F(__VA_ARGS__, String, SupplierPartID)       \
    F(__VA_ARGS__, String, SupplierPartNo)       \
    F(__VA_ARGS__, String, MItemID)              \
    F(__VA_ARGS__, String, Description)          \
    F(__VA_ARGS__, String, SupplierGUID)         \
    F(__VA_ARGS__, String, ProcurementKind)      \
    F(__VA_ARGS__, String, ItemKind)             \
    F(__VA_ARGS__, String, ItemURL)              \
    F(__VA_ARGS__, Integer, UnitsPerItem)        \
    F(__VA_ARGS__, Boolean, ROHS)                \
    F(__VA_ARGS__, String, OwnedByGUID)          \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// AutoName is fourth here, behind the three GUIDs, whereas in the other records that have it, it
// comes first. Code must look it up by name and not take the first field as a label.
#define VELMORA_ULB_SourceRelationship_FIELDS(F, ...) \
    F(__VA_ARGS__, String, DItemRevisionGUID)          \
    F(__VA_ARGS__, String, MItemGUID)                  \
    F(__VA_ARGS__, String, VItemGUID)                  \
    F(__VA_ARGS__, String, AutoName)                   \
    F(__VA_ARGS__, String, RelationshipStatus)         \
    F(__VA_ARGS__, String, OwnedByGUID)                \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// Has the child and parent pair of the bill of materials, in the same child-first order, but no
// designator or note.
#define VELMORA_ULB_SourceItem_FIELDS(F, ...) \
    F(__VA_ARGS__, String, AutoName)           \
    F(__VA_ARGS__, String, ChildItemGUID)      \
    F(__VA_ARGS__, String, ParentItemGUID)     \
    F(__VA_ARGS__, String, OwnedByGUID)        \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// The header of a quote: vendor, expiry and the Live flag. Prices are in the quote items, so the
// header alone gives no amount. Live and ExpiryDate are separate fields, and nothing in this list
// ties one to the other.
#define VELMORA_ULB_Quote_FIELDS(F, ...)  \
    F(__VA_ARGS__, String, AutoName)       \
    F(__VA_ARGS__, String, VendorGUID)     \
    F(__VA_ARGS__, DateTime, ExpiryDate)   \
    F(__VA_ARGS__, Boolean, Live)          \
    F(__VA_ARGS__, String, OwnedByGUID)    \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// Begins with a GUID and has no name field. Price is a Double with its own CurrencyCode, so items
// of one quote can differ in currency and must not be summed without comparing the codes.
#define VELMORA_ULB_QuoteItem_FIELDS(F, ...) \
    F(__VA_ARGS__, String, QuoteGUID)         \
    F(__VA_ARGS__, String, SupplierItemGUID)  \
    F(__VA_ARGS__, Double, Price)             \
    F(__VA_ARGS__, String, CurrencyCode)      \
    F(__VA_ARGS__, Integer, MinimumQuantity)  \
    F(__VA_ARGS__, Integer, LeadTime)         \
    F(__VA_ARGS__, String, OwnedByGUID)       \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// A quote header without the expiry date and the Live flag.
#define VELMORA_ULB_PurchaseOrder_FIELDS(F, ...) \
    F(__VA_ARGS__, String, AutoName)              \
    F(__VA_ARGS__, String, VendorGUID)            \
    F(__VA_ARGS__, String, OwnedByGUID)           \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// Has no price or currency of its own; it names its goods through QItemGUID and adds a Quantity,
// which is an Integer, so fractional amounts cannot be stored.
#define VELMORA_ULB_PurchaseOrderItem_FIELDS(F, ...) \
    F(__VA_ARGS__, String, PurchaseOrderGUID)         \
    F(__VA_ARGS__, String, QItemGUID)                 \
    F(__VA_ARGS__, Integer, Quantity)                 \
    F(__VA_ARGS__, String, OwnedByGUID)               \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// Another record with IsPublic and no owning workspace; the inventory items refer to it twice,
// through their Now and Next fields.
#define VELMORA_ULB_Location_FIELDS(F, ...) \
    F(__VA_ARGS__, String, LocationName)     \
    F(__VA_ARGS__, String, Description)      \
    F(__VA_ARGS__, String, OwnedByGUID)      \
    F(__VA_ARGS__, Boolean, IsPublic)

// Describes stock at one location and a possible move to another. LocationGUID_Next stands before
// LocationGUID_Now, and both are strings, so a swap goes unnoticed by the compiler. ExpectedAtNext
// belongs to the Next location although it follows Now.
#define VELMORA_ULB_InventoryItem_FIELDS(F, ...) \
    F(__VA_ARGS__, String, AutoName)              \
    F(__VA_ARGS__, String, DItemRevisionGUID)     \
    F(__VA_ARGS__, String, MItemGUID)             \
    F(__VA_ARGS__, String, LocationGUID_Next)     \
    F(__VA_ARGS__, String, LocationGUID_Now)      \
    F(__VA_ARGS__, DateTime, ExpectedAtNext)      \
    F(__VA_ARGS__, Integer, Quantity)             \
    F(__VA_ARGS__, String, Note)                  \
    F(__VA_ARGS__, String, OwnedByGUID)           \
    F(__VA_ARGS__, String, OwnerWorkspaceGUID)

// One text of GUIDs per table, named after the record kind, with the attachments' between the
// source relationships and the document folders.
#define VELMORA_ULB_ClassGUIDs_FIELDS(F, ...)           \
    F(__VA_ARGS__, String, WorkspaceGUIDs)               \
    F(__VA_ARGS__, String, CategoryGUIDs)                \
    F(__VA_ARGS__, String, CategoryParameterGUIDs)       \
    F(__VA_ARGS__, String, ParameterKindGUIDs)           \
    F(__VA_ARGS__, String, DItemParameterGUIDs)          \
    F(__VA_ARGS__, String, BomItemGUIDs)                 \
    F(__VA_ARGS__, String, SourceItemGUIDs)              \
    F(__VA_ARGS__, String, LocationGUIDs)                \
    F(__VA_ARGS__, String, InventoryItemGUIDs)           \
    F(__VA_ARGS__, String, QuoteGUIDs)                   \
    F(__VA_ARGS__, String, QuoteItemGUIDs)               \
    F(__VA_ARGS__, String, PurchaseOrderGUIDs)           \
    F(__VA_ARGS__, String, PurchaseOrderItemGUIDs)       \
    F(__VA_ARGS__, String, DItemGUIDs)                   \
    F(__VA_ARGS__, String, DItemRevisionGUIDs)           \
    F(__VA_ARGS__, String, DItemDocumentGUIDs)           \
    F(__VA_ARGS__, String, DocumentGUIDs)                \
    F(__VA_ARGS__, String, LifeCycleStageGUIDs)          \
    F(__VA_ARGS__, String, LifeCyclePhaseGUIDs)          \
    F(__VA_ARGS__, String, LifeCycleActionGUIDs)         \
    F(__VA_ARGS__, String, PhaseChangeGUIDs)             \
    F(__VA_ARGS__, String, ActionCheckItemGUIDs)         \
    F(__VA_ARGS__, String, PhaseChangeCheckItemGUIDs)    \
    F(__VA_ARGS__, String, SupplierGUIDs)                \
    F(__VA_ARGS__, String, SupplierItemGUIDs)            \
    F(__VA_ARGS__, String, DocumentRevisionGUIDs)        \
    F(__VA_ARGS__, String, SupplierItemDocumentGUIDs)    \
    F(__VA_ARGS__, String, SourceRelationshipGUIDs)      \
    F(__VA_ARGS__, String, AttachmentGUIDs)              \
    F(__VA_ARGS__, String, DocumentFolderGUIDs)          \
    F(__VA_ARGS__, String, DocumentEditRecordGUIDs)      \
    F(__VA_ARGS__, String, PermissionDataGUIDs)

// P is accepted only because the table puts its context argument first; it is not used. Table
// records pass PRT_Object as the second argument, while the GUID lists at the end pass PRT_Result.
// By the naming pattern, each Record has a field list called VELMORA_, the record name, then
// _FIELDS, so a new row needs one too.
#define VELMORA_ULB_RECORD_INTERFACE(P, List, Record, RecordIid, Query, QueryIid) \
    VELMORA_PORTAL_RECORD_INTERFACE(Record, PRT_Object, RecordIid)
// For the Workspaces row this becomes VELMORA_PORTAL_QUERY_INTERFACE(Result_GetULB_Workspaces,
// ULB_Workspace, and the row's second id). The class is named after the plural List and holds the
// singular Record, so renaming a List entry renames its query class as well.
#define VELMORA_ULB_QUERY_INTERFACE(P, List, Record, RecordIid, Query, QueryIid) \
    VELMORA_ULB_IF_QUERY_##Query(VELMORA_PORTAL_QUERY_INTERFACE(Result_GetULB_##List, Record, QueryIid))

// The underscore only fills the unused P. The order goes from parts to wholes: 31 records, then 29
// query results built on them, then the container and the results that gather them. Keep new
// declarations in that order, so that a class is declared before another names it.
VELMORA_ULB_TABLES(VELMORA_ULB_RECORD_INTERFACE, _)
VELMORA_ULB_TABLES(VELMORA_ULB_QUERY_INTERFACE, _)
VELMORA_PORTAL_CONTAINER_INTERFACE(ULB_ClassInfo, VELMORA_ULB_ClassInfo_IID)
VELMORA_PORTAL_MEMBERS_INTERFACE(Result_ULB_Records, VELMORA_Result_ULB_Records_IID)
VELMORA_PORTAL_MEMBERS_INTERFACE(Result_ULB_DeleteRecords, VELMORA_Result_ULB_DeleteRecords_IID)
VELMORA_PORTAL_RECORD_INTERFACE(ULB_ClassGUIDs, PRT_Result, VELMORA_ULB_ClassGUIDs_IID)
