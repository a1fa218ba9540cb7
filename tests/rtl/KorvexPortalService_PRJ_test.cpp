/*
 * Tests the project classes mostly from tables: each row names a class, its interface id and its
 * fields or record kind, and shared helpers do the checking. The tests after the tables use typed
 * objects to settle what the tables leave open, namely how unset and missing values behave, what
 * assigning between different kinds does, and whether a container's lists are replaced or extended
 * when it is copied.
 */
#include "rtl/KorvexPortalService_PRJ.h"

#include "tests/support/PortalRecordRows.h"
#include "tests/support/PortalTesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace velmora {
namespace {

using test::ObjectOf;
using test::TArg;
using test::WideText;
using test::TRecordRow;
using test::TRowBase;

// The last string lists fields as pairs of name and type letter: s for text, d for a double, t for
// a date. A row and its count in OwnMethods have to change together. PRJ_Project has 20 pairs and
// so a count of 40; one more field would make it 42.
const TRecordRow Records[] = {
    {"PRJ_Milestone", "{0E7F8AF5-8F3A-4D30-85AE-BC896A005AD9}", TRowBase::Record,
     "MilestoneName s ProjectGUID s Deliverables s TargetDate t"},
    {"PRJ_Portfolio", "{8BFADA95-6C65-4375-A79B-709145C526CF}", TRowBase::Record, "PortfolioName s"},
    {"PRJ_Program", "{A6ED075B-8083-41B6-86CC-C9E77AB00E8A}", TRowBase::Record, "ProgramName s PortfolioGUID s"},
    {"PRJ_Project", "{64F2D77B-D8D7-4660-88BD-C04478931913}", TRowBase::Record,
     "ProjectName s AccountGUID s Background s ContactGUID s FeatureGUID s InitiativeGUID s Objectives s "
     "OpportunityGUID s PartnershipGUID s Priority d ProgramGUID s ProjectNumber s ReleaseGUID s Days_Remaining d "
     "Project_Duration d Project_End_Date t Project_Stage s Project_Start_Date t Project_Status s "
     "Status_Description s"},
    {"PRJ_ProjectTask", "{FF3A53E3-6AC4-4DE3-9CEA-348B8DAE47F7}", TRowBase::Record,
     "ProjectTaskName s CampaignGUID s Description s ExpectedCompletionDate t ParentTaskGUID s Progress d "
     "Release_Note_Scope s Release_Notes_Area s Release_Notes s Release s ProjectGUID s StartDate t TaskStatus s "
     "TaskID s"},
    {"PRJ_Release", "{214CC422-8E8E-4F63-80E2-32E061B28C9B}", TRowBase::Record,
     "ReleaseName s PlannedReleaseDate t ReleaseProgramGUID s"},
    {"PRJ_ReleaseProgram", "{08A078D4-8C95-4471-A57A-4396556E8F22}", TRowBase::Record, "ReleaseProgramName s"},
};

// Own method counts of the catalogue, two per field.
const std::pair<const char*, int> OwnMethods[] = {
    {"PRJ_Milestone", 8}, {"PRJ_Portfolio", 2}, {"PRJ_Program", 4}, {"PRJ_Project", 40},
    {"PRJ_ProjectTask", 28}, {"PRJ_Release", 6}, {"PRJ_ReleaseProgram", 2},
};

TEST(KorvexPortalService_PRJ, EveryRecordThroughItsSlotsElementsCloneAndTypedXML) {
    test::CheckRecordRows(Records, OwnMethods, 2);
}

TEST(KorvexPortalService_PRJ, QueryResultsHoldRecordsOfTheirKind) {
    // Each row ties a query result class to the one record class its list is meant to hold.
    const test::TQueryRow queries[] = {
        {"Result_GetPRJ_Milestones", "{3B3A7693-A309-4C0F-9BB3-FBABF7E36B90}", "PRJ_Milestone"},
        {"Result_GetPRJ_Portfolios", "{F4EA611E-EA14-4F1E-B622-A7C3E70C44EE}", "PRJ_Portfolio"},
        {"Result_GetPRJ_Programs", "{F5BA3598-E63C-4CFF-85AE-0FCD85AE2662}", "PRJ_Program"},
        {"Result_GetPRJ_Projects", "{BF3A8855-CE76-409C-83AF-FFF383DB326D}", "PRJ_Project"},
        {"Result_GetPRJ_ProjectTasks", "{0B5DEBEE-5734-4A2B-B74D-5EBE003FC8F5}", "PRJ_ProjectTask"},
        {"Result_GetPRJ_ReleasePrograms", "{8F92F4F5-3EDF-4E43-B509-355625C7A6DC}", "PRJ_ReleaseProgram"},
        {"Result_GetPRJ_Releases", "{26D99249-D359-4CB5-925A-4D3035E5F094}", "PRJ_Release"},
    };
    for (const auto& row : queries) test::CheckQueryRow(row);
}

TEST(KorvexPortalService_PRJ, TheContainersHoldTheirListsInBlocks) {
    ComPtr<IUnknown> info = test::CreateByName("PRJ_ClassInfo", "{D7C13782-3BA9-4D1A-99AB-8A357F7E5C4D}");
    ASSERT_TRUE(info);
    // The lists begin at slot 11, after the base result's methods at 7 to 10. The string pairs
    // each list name with its record class, in the same order in which the container writes its
    // elements. The two descriptors are the base fields written ahead of the lists.
    test::CheckListBlocks(info.Get(), 11,
                          "Portfolios PRJ_Portfolio Programs PRJ_Program ReleasePrograms PRJ_ReleaseProgram "
                          "Releases PRJ_Release Projects PRJ_Project ProjectTasks PRJ_ProjectTask Milestones "
                          "PRJ_Milestone",
                          {"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\""});
    ComPtr<IUnknown> details = test::CreateByName("PRJ_ProjectDetails", "{8090AC9D-A5EC-40F6-B671-170EEC8528E3}");
    ASSERT_TRUE(details);
    test::CheckListBlocks(details.Get(), 11, "ProjectTasks PRJ_ProjectTask",
                          {"Message xsi:type=\"xsd:string\"", "Success xsi:type=\"xsd:boolean\""});
}

// Unset texts and unset dates are treated differently: a text is written as an empty element,
// while TargetDate and the two base dates have no element at all.
TEST(KorvexPortalService_PRJ, ANewMilestoneWritesItsTextsButNoDates) {
    const ComPtr<IPRJ_Milestone> milestone = NewPortalObject<TPRJ_Milestone>();
    auto tree = test::WriteToTree(milestone.Get());
    EXPECT_EQ((std::vector<std::string>{"GUID", "OwnerGUID", "MilestoneName", "ProjectGUID", "Deliverables"}),
              test::ChildNames(*tree));
    EXPECT_EQ("", tree->GetChildText("Deliverables"));
}

// Reading into an object that is already filled does not reset it evenly. The tree holds
// ProjectNumber alone, so Priority stays at 2.5 while ProjectName goes from "Library migration" to
// empty. A clean result needs a new object.
TEST(KorvexPortalService_PRJ, AMissingNumberKeepsItsValueAndAMissingTextBecomesEmpty) {
    ComPtr<IPRJ_Project> project = NewPortalObject<TPRJ_Project>();
    project->SetPriority(2.5);
    project->SetProjectName(TArg(u"Library migration"));
    auto tree = MakeSerializable<TXMLElement>("Project");
    tree->SetChildText("ProjectNumber", "P-2021-014");
    ObjectOf(project.Get())->ReadFrom(*tree);
    double priority = 0;
    project->GetPriority(&priority);
    EXPECT_EQ(2.5, priority);
    EXPECT_EQ(u"", WideText(project.Get(), &IPRJ_Project::GetProjectName));
    EXPECT_EQ(u"P-2021-014", WideText(project.Get(), &IPRJ_Project::GetProjectNumber));
}

// Assigning to an object of another class reports S_OK and copies nothing, so the result code
// cannot tell a caller whether data was moved.
TEST(KorvexPortalService_PRJ, CopyingIntoAnotherKindChangesNothing) {
    ComPtr<IPRJ_Portfolio> portfolio = NewPortalObject<TPRJ_Portfolio>();
    portfolio->SetPortfolioName(TArg(u"Tools"));
    portfolio->SetGUID(TArg(u"{portfolio}"));
    ComPtr<IPRJ_ReleaseProgram> program = NewPortalObject<TPRJ_ReleaseProgram>();
    EXPECT_EQ(S_OK, portfolio->AssignTo(program.Get()));
    EXPECT_EQ(u"", WideText(program.Get(), &IPRJ_ReleaseProgram::GetReleaseProgramName));
    // Even the GUID, which both classes have, is not carried over: there is no partial copy of the
    // shared base fields.
    EXPECT_EQ(u"", WideText(program.Get(), &IPRJ_ReleaseProgram::GetGUID));

    ComPtr<IPRJ_ProjectDetails> details = NewPortalObject<TPRJ_ProjectDetails>();
    // The temporary ComPtr gives up its reference at the end of the statement, so the task lives
    // on through the one the list holds.
    details->AddProjectTasksItem(NewPortalObject<TPRJ_ProjectTask>().Get());
    ComPtr<IResult_GetPRJ_ProjectTasks> tasks = NewPortalObject<TResult_GetPRJ_ProjectTasks>();
    // Both objects hold project tasks, yet a container and a query result are different kinds, so
    // the list is not copied either.
    EXPECT_EQ(S_OK, details->AssignTo(tasks.Get()));
    // Starting at -1 makes sure that the 0 compared below was written by the call.
    int32_t count = -1;
    tasks->GetCount(&count);
    EXPECT_EQ(0, count);
    // Two tasks here against one in details make the outcomes distinct: a replaced list would
    // count 2, an extended one 3, and an untouched one stays at 1.
    tasks->Add(NewPortalObject<TPRJ_ProjectTask>().Get());
    tasks->Add(NewPortalObject<TPRJ_ProjectTask>().Get());
    EXPECT_EQ(S_OK, tasks->AssignTo(details.Get()));
    details->GetProjectTasksCount(&count);
    EXPECT_EQ(1, count);
}

// A copy makes the target's lists equal to the source's, including those that are empty in the
// source.
TEST(KorvexPortalService_PRJ, TheContainerWritesEveryListAndCopiesByReplacingThem) {
    ComPtr<IPRJ_ClassInfo> source = NewPortalObject<TPRJ_ClassInfo>();
    ComPtr<IPRJ_Project> project = NewPortalObject<TPRJ_Project>();
    project->SetProjectName(TArg(u"Library migration"));
    source->AddProjectsItem(project.Get());
    source->AddProjectsItem(NewPortalObject<TPRJ_Project>().Get());
    source->AddMilestonesItem(NewPortalObject<TPRJ_Milestone>().Get());
    auto tree = test::WriteToTree(source.Get());
    EXPECT_EQ((std::vector<std::string>{"Message", "Success", "Portfolios", "Programs", "ReleasePrograms", "Releases",
                                        "Projects", "ProjectTasks", "Milestones"}),
              test::ChildNames(*tree));
    EXPECT_EQ(2, tree->FindChild("Projects")->ChildCount());
    // Releases has no entries but its element is still written, so an empty list appears as an
    // element without children.
    EXPECT_EQ(0, tree->FindChild("Releases")->ChildCount());

    ComPtr<IPRJ_ClassInfo> dest = NewPortalObject<TPRJ_ClassInfo>();
    // The target starts with three releases and the source has none. A count of 0 afterwards shows
    // that old entries are dropped and not kept or merged.
    for (int i = 0; i < 3; ++i) dest->AddReleasesItem(NewPortalObject<TPRJ_Release>().Get());
    ASSERT_EQ(S_OK, source->AssignTo(dest.Get()));
    int32_t projects = -1, releases = -1;
    dest->GetProjectsCount(&projects);
    dest->GetReleasesCount(&releases);
    EXPECT_EQ(2, projects);
    EXPECT_EQ(0, releases);
    ComPtr<IPRJ_Project> copied;
    ASSERT_EQ(S_OK, dest->GetProjectsItem(0, copied.Put()));
    // The copied project is a separate object with the same name, so changing it later leaves the
    // source's project as it was.
    EXPECT_NE(project.Get(), copied.Get());
    EXPECT_EQ(u"Library migration", WideText(copied.Get(), &IPRJ_Project::GetProjectName));
}

}  // namespace
}  // namespace velmora
