/*
 * Generates the COM interfaces of the portal's product-planning objects from one class table and a
 * set of field and list tables. Seven records, a query result for each and two containers are
 * declared by the single expansion at the end, which sends each row through an adapter to a shared
 * interface macro. One pass is enough because no record here holds a list or another record: the
 * links between them are text fields, mostly GUIDs. The field and list tables therefore carry the
 * real structure, and they have to be defined before that expansion.
 */
#pragma once
// PRJ, the portal's service of product planning: portfolios hold programs, projects belong to
// programs and releases, releases to release programs, and projects have tasks and milestones.
#include "rtl/Rt_PortalObjectsInterfaces_Base.h"

// The family's one table, in declaration order (an item interface before its list):
//   F(..., Name, Base, Iid)            a record of fields, VELMORA_<Name>_FIELDS
//   Q(..., Name, Iid, Record)          a query result over T<Record>
//   L(..., Name, Iid, List, Item)      a list result (none in this service)
//   C(..., Name, Iid)                  a container over VELMORA_<Name>_LISTS
#define VELMORA_PRJ_CLASSES(F, Q, L, C, ...)                                                                   \
    F(__VA_ARGS__, PRJ_Milestone, PRT_Object, "{0E7F8AF5-8F3A-4D30-85AE-BC896A005AD9}")                        \
    F(__VA_ARGS__, PRJ_Portfolio, PRT_Object, "{8BFADA95-6C65-4375-A79B-709145C526CF}")                        \
    F(__VA_ARGS__, PRJ_Program, PRT_Object, "{A6ED075B-8083-41B6-86CC-C9E77AB00E8A}")                          \
    F(__VA_ARGS__, PRJ_Project, PRT_Object, "{64F2D77B-D8D7-4660-88BD-C04478931913}")                          \
    F(__VA_ARGS__, PRJ_ProjectTask, PRT_Object, "{FF3A53E3-6AC4-4DE3-9CEA-348B8DAE47F7}")                      \
    F(__VA_ARGS__, PRJ_Release, PRT_Object, "{214CC422-8E8E-4F63-80E2-32E061B28C9B}")                          \
    F(__VA_ARGS__, PRJ_ReleaseProgram, PRT_Object, "{08A078D4-8C95-4471-A57A-4396556E8F22}")                   \
    Q(__VA_ARGS__, Result_GetPRJ_Milestones, "{3B3A7693-A309-4C0F-9BB3-FBABF7E36B90}", PRJ_Milestone)          \
    Q(__VA_ARGS__, Result_GetPRJ_Portfolios, "{F4EA611E-EA14-4F1E-B622-A7C3E70C44EE}", PRJ_Portfolio)          \
    Q(__VA_ARGS__, Result_GetPRJ_Programs, "{F5BA3598-E63C-4CFF-85AE-0FCD85AE2662}", PRJ_Program)              \
    Q(__VA_ARGS__, Result_GetPRJ_Projects, "{BF3A8855-CE76-409C-83AF-FFF383DB326D}", PRJ_Project)              \
    Q(__VA_ARGS__, Result_GetPRJ_ProjectTasks, "{0B5DEBEE-5734-4A2B-B74D-5EBE003FC8F5}", PRJ_ProjectTask)      \
    Q(__VA_ARGS__, Result_GetPRJ_ReleasePrograms, "{8F92F4F5-3EDF-4E43-B509-355625C7A6DC}", PRJ_ReleaseProgram) \
    Q(__VA_ARGS__, Result_GetPRJ_Releases, "{26D99249-D359-4CB5-925A-4D3035E5F094}", PRJ_Release)              \
    C(__VA_ARGS__, PRJ_ClassInfo, "{D7C13782-3BA9-4D1A-99AB-8A357F7E5C4D}")                                    \
    C(__VA_ARGS__, PRJ_ProjectDetails, "{8090AC9D-A5EC-40F6-B671-170EEC8528E3}")

// A milestone belongs to a project through ProjectGUID and is not listed by PRJ_ProjectDetails; it
// comes through Result_GetPRJ_Milestones or PRJ_ClassInfo.
#define VELMORA_PRJ_Milestone_FIELDS(F, ...) \
    F(__VA_ARGS__, String, MilestoneName)    \
    F(__VA_ARGS__, String, ProjectGUID)      \
    F(__VA_ARGS__, String, Deliverables)     \
    F(__VA_ARGS__, DateTime, TargetDate)

// The top of one branch of the plan. It does not list its programs; they point up to it through
// PortfolioGUID.
#define VELMORA_PRJ_Portfolio_FIELDS(F, ...) F(__VA_ARGS__, String, PortfolioName)

// The middle link: a project's ProgramGUID leads here, and PortfolioGUID leads on to the
// portfolio. A project has no portfolio field, so finding its portfolio takes both steps.
#define VELMORA_PRJ_Program_FIELDS(F, ...) \
    F(__VA_ARGS__, String, ProgramName)    \
    F(__VA_ARGS__, String, PortfolioGUID)

// The element names keep the portal's spelling, underscores and letter case included.
#define VELMORA_PRJ_Project_FIELDS(F, ...)        \
    F(__VA_ARGS__, String, ProjectName)           \
    F(__VA_ARGS__, String, AccountGUID)           \
    F(__VA_ARGS__, String, Background)            \
    F(__VA_ARGS__, String, ContactGUID)           \
    F(__VA_ARGS__, String, FeatureGUID)           \
    F(__VA_ARGS__, String, InitiativeGUID)        \
    F(__VA_ARGS__, String, Objectives)            \
    F(__VA_ARGS__, String, OpportunityGUID)       \
    F(__VA_ARGS__, String, PartnershipGUID)       \
    F(__VA_ARGS__, Double, Priority)              \
    F(__VA_ARGS__, String, ProgramGUID)           \
    F(__VA_ARGS__, String, ProjectNumber)         \
    F(__VA_ARGS__, String, ReleaseGUID)           \
    F(__VA_ARGS__, Double, Days_Remaining)        \
    F(__VA_ARGS__, Double, Project_Duration)      \
    F(__VA_ARGS__, DateTime, Project_End_Date)    \
    F(__VA_ARGS__, String, Project_Stage)         \
    F(__VA_ARGS__, DateTime, Project_Start_Date)  \
    F(__VA_ARGS__, String, Project_Status)        \
    F(__VA_ARGS__, String, Status_Description)

// A task names its release by name, not by GUID.
#define VELMORA_PRJ_ProjectTask_FIELDS(F, ...)        \
    F(__VA_ARGS__, String, ProjectTaskName)           \
    F(__VA_ARGS__, String, CampaignGUID)              \
    F(__VA_ARGS__, String, Description)               \
    F(__VA_ARGS__, DateTime, ExpectedCompletionDate)  \
    F(__VA_ARGS__, String, ParentTaskGUID)            \
    F(__VA_ARGS__, Double, Progress)                  \
    F(__VA_ARGS__, String, Release_Note_Scope)        \
    F(__VA_ARGS__, String, Release_Notes_Area)        \
    F(__VA_ARGS__, String, Release_Notes)             \
    F(__VA_ARGS__, String, Release)                   \
    F(__VA_ARGS__, String, ProjectGUID)               \
    F(__VA_ARGS__, DateTime, StartDate)               \
    F(__VA_ARGS__, String, TaskStatus)                \
    F(__VA_ARGS__, String, TaskID)

// The second branch: a project's ReleaseGUID leads here and ReleaseProgramGUID leads on to the
// release program. A task's Release text is to be compared with ReleaseName, not with a GUID.
#define VELMORA_PRJ_Release_FIELDS(F, ...)        \
    F(__VA_ARGS__, String, ReleaseName)           \
    F(__VA_ARGS__, DateTime, PlannedReleaseDate)  \
    F(__VA_ARGS__, String, ReleaseProgramGUID)

// Like a portfolio, a name alone, with its releases pointing up to it. PRJ_ReleaseProgram and
// PRJ_Program are separate classes, and their GUIDs are not interchangeable.
#define VELMORA_PRJ_ReleaseProgram_FIELDS(F, ...) F(__VA_ARGS__, String, ReleaseProgramName)

// Owners come before the records that refer to them: portfolios before programs, release programs
// before releases, both branches before projects, and projects before tasks and milestones. Code
// that takes the lists in this order has met the target of a link by the time it needs it. The
// exception is ParentTaskGUID, which points within the same list, so a task may come before its
// parent.
#define VELMORA_PRJ_ClassInfo_LISTS(X, ...)             \
    X(__VA_ARGS__, Portfolios, PRJ_Portfolio)           \
    X(__VA_ARGS__, Programs, PRJ_Program)               \
    X(__VA_ARGS__, ReleasePrograms, PRJ_ReleaseProgram) \
    X(__VA_ARGS__, Releases, PRJ_Release)               \
    X(__VA_ARGS__, Projects, PRJ_Project)               \
    X(__VA_ARGS__, ProjectTasks, PRJ_ProjectTask)       \
    X(__VA_ARGS__, Milestones, PRJ_Milestone)

// Holds tasks only, neither the project itself nor its milestones. The list is flat: subtasks
// stand beside their parents, and the tree has to be rebuilt from ParentTaskGUID.
#define VELMORA_PRJ_ProjectDetails_LISTS(X, ...) X(__VA_ARGS__, ProjectTasks, PRJ_ProjectTask)

// P swallows the leading context argument of a row, which the expansion below fills with an
// underscore.
#define VELMORA_PRJ_FIELDS_INTERFACE(P, Name, Base, Iid) VELMORA_PORTAL_RECORD_INTERFACE(Name, Base, Iid)
// Puts Record ahead of Iid, the order that the shared macro takes, while the rows have them the
// other way round.
#define VELMORA_PRJ_QUERY_INTERFACE(P, Name, Iid, Record) VELMORA_PORTAL_QUERY_INTERFACE(Name, Record, Iid)
// Without a row to serve, this still holds the third place, so that the container adapter lands in
// C and not in L.
#define VELMORA_PRJ_LIST_INTERFACE(P, Name, Iid, List, Item) VELMORA_PORTAL_LIST_INTERFACE(Name, Item, Iid)
// Passes on the class name and GUID; the contents of a container are kept in its _LISTS table.
#define VELMORA_PRJ_CONTAINER_INTERFACE(P, Name, Iid) VELMORA_PORTAL_CONTAINER_INTERFACE(Name, Iid)

// Rows expand from top to bottom, so a record's interface is declared before the query result that
// names it. A new record therefore goes above its query row.
VELMORA_PRJ_CLASSES(VELMORA_PRJ_FIELDS_INTERFACE, VELMORA_PRJ_QUERY_INTERFACE, VELMORA_PRJ_LIST_INTERFACE,
                    VELMORA_PRJ_CONTAINER_INTERFACE, _)
