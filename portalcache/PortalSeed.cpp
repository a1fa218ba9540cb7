/*
 * Writes a store's starting records within one Write call and counts those that were new.
 * SeedStore makes a TSeeder around the writer and passes it to four functions, which turn constant
 * values into calls of Put; Put builds a full row and inserts it under a fixed GUID. Records refer
 * to each other by GUIDs worked out from a group and a number, so no function looks up a row
 * another one wrote. A number once used must therefore keep its meaning, or references and
 * repeated seeding no longer match.
 */
#include "portalcache/PortalSeed.h"

#include "portalcache/PortalKinds.h"
#include "portalcache/PortalLibrary.h"

#include <cstdio>
#include <initializer_list>
#include <stdexcept>

namespace velmora::portalcache {

namespace {

// The field is looked up by name when Put runs, so a misspelt name compiles and shows only as an
// exception during seeding.
struct TSeedValue {
    const char* Field;
    TStoreValue Value;
};

class TSeeder {
public:
    // The time is read once, so the records of one seeding share the same LastModifiedDate.
    explicit TSeeder(TPortalStore::TWriter& writer) : FWriter(writer), FNow(TPortalLibrary::NowUTC()) {}

    // Starts from a row of empty values and lays the given ones over it, so callers name just the
    // fields that matter. An unknown kind is skipped quietly, while an unknown field throws before
    // the row reaches the writer.
    void Put(std::string_view kindName, std::string_view guid, std::initializer_list<TSeedValue> values) {
        const int kind = KindIndex(kindName);
        // A kind this build keeps no table for has nothing to seed.
        if (kind < 0) return;
        const TRecordKind& k = RecordKind(kind);
        TStoreRow row;
        row.GUID = guid;
        row.Values.resize(k.Fields.size());
        // A row's values are matched to the kind's fields by index, so each place is filled, with
        // a value of its field's type.
        for (size_t i = 0; i < k.Fields.size(); ++i) row.Values[i] = Empty(k.Fields[i].Type);
        // Each seeded kind must have this field. It is set before the caller's values, which could
        // therefore replace it.
        row.Values[size_t(k.FieldIndex("LastModifiedDate"))] = FNow;
        for (const TSeedValue& value : values) {
            const int field = k.FieldIndex(value.Field);
            if (field < 0) throw std::logic_error("seed: " + k.Name + " has no field " + value.Field);
            row.Values[size_t(field)] = value.Value;
        }
        // A GUID the store already holds leaves the count as it is.
        if (FWriter.InsertWithGUID(kind, row)) ++FAdded;
    }
    int Added() const { return FAdded; }

private:
    // Integers and booleans share int64_t, and doubles and dates share double. Seed values follow
    // the same types, hence int64_t(1) for a true flag.
    static TStoreValue Empty(TFieldType type) {
        switch (type) {
            case TFieldType::String: return std::string();
            case TFieldType::Integer:
            case TFieldType::Boolean: return int64_t(0);
            case TFieldType::Double:
            case TFieldType::DateTime: return 0.0;
        }
        return {};
    }
    // Borrowed from the Write callback, so a seeder must not outlive that callback.
    TPortalStore::TWriter& FWriter;
    double FNow;
    int FAdded = 0;
};

std::string SeedText(std::string_view text) { return std::string(text); }

// GUID of the seed record `number` of a group: 5EED<group>-0000-4000-8000-<number, 12 digits>.
std::string SeedGUID(int group, int number) {
    // The 36 characters and the closing null fit in 40. Group 3 with number 140 gives
    // 5EED0300-0000-4000-8000-000000000140; the layout holds for groups up to 99.
    char text[40];
    std::snprintf(text, sizeof text, "5EED%02d00-0000-4000-8000-%012d", group, number);
    return text;
}

// Group 8, the workspace, has its GUID in SeedWorkspaceGUID, which others refer to.
constexpr int Stages = 1, Phases = 2, Actions = 3, Accounts = 4, Contacts = 5, Currencies = 6, Rates = 7;

// Index is both a stored value and the number in the phase's GUID. Stage must be 10, 20 or 30, the
// numbers SeedLifecycle gives the stages.
struct TPhaseSeed {
    const char* Name;
    int Index;
    int Stage;
    const char* Description;
};
// The portal's phases with their Index codes; the stage is its Index.
constexpr TPhaseSeed PhaseSeeds[] = {
    {"Unreleased", 10, 10, "Created, not released yet."},
    {"In Design", 20, 20, "Released for design work."},
    {"Abandoned", 30, 20, "Design work stopped."},
    {"In Production", 40, 30, "Released for production."},
    {"Deprecated", 50, 30, "Not for new designs."},
    {"Obsolete", 60, 30, "No longer made."},
    {"Deleted Unreleased", 70, 10, "Deleted before release."},
    {"Deleted In-Design", 80, 10, "Deleted during design."},
};

// From and To must be Index values out of PhaseSeeds: they are turned into GUIDs unchecked, so
// another number would refer to no seeded phase. Equal values mean the action leaves the phase as
// it is.
struct TActionSeed {
    const char* Name;
    int Index;
    int From;
    int To;
};
// The portal's actions with their Index codes and the Index of the phase before and after.
// "No action" is not a record: nothing on the portal leads from Unreleased to Unreleased.
constexpr TActionSeed ActionSeeds[] = {
    {"Release To Design", 10, 10, 20},
    {"Delete Unreleased", 20, 10, 70},
    {"Delete In-Design", 140, 20, 80},
    {"Release To Production", 110, 20, 40},
    {"Abandon", 120, 20, 30},
    {"Recover", 130, 30, 20},
    {"Delete Abandoned", 160, 30, 80},
    {"Make Effective Design", 150, 20, 20},
    {"Deprecate", 210, 40, 50},
    {"Obsolete Deprecated Item", 220, 50, 60},
    {"Re-Activate Deprecated Item", 230, 50, 40},
    {"Obsolete Production Item", 240, 40, 60},
    {"Re-Activate Obsolete Item", 250, 60, 40},
    {"Make Effective Production", 260, 40, 40},
};

struct TCurrencySeed {
    const char* Code;
    double Rate;  // units per US dollar
    int DecimalPlaces;
};
// The order counts, because SeedMoney numbers the GUIDs by position. A new currency belongs at the
// end; placed before EUR it would take over EUR's number 2 and shift those after it.
constexpr TCurrencySeed CurrencySeeds[] = {
    {"USD", 1.0, 2}, {"EUR", 0.92, 2}, {"GBP", 0.79, 2}, {"JPY", 151.5, 0}, {"CHF", 0.88, 2},
};

void SeedLifecycle(TSeeder& seed) {
    const char* stageNames[] = {"Preliminary", "Design", "Production"};
    for (int i = 0; i < 3; ++i)
        seed.Put("ULB_LifeCycleStage", SeedGUID(Stages, (i + 1) * 10),
                 {{"StageName", SeedText(stageNames[i])}, {"Index", std::to_string((i + 1) * 10)}, {"IsPublic", int64_t(1)}});
    // For "In Design", stage 20 gives 5EED0100-0000-4000-8000-000000000020, the GUID under which
    // the loop above put "Design".
    for (const TPhaseSeed& phase : PhaseSeeds)
        seed.Put("ULB_LifeCyclePhase", SeedGUID(Phases, phase.Index),
                 {{"PhaseName", SeedText(phase.Name)},
                  {"StageGUID", SeedGUID(Stages, phase.Stage)},
                  {"Description", SeedText(phase.Description)},
                  {"Index", std::to_string(phase.Index)},
                  {"IsPublic", int64_t(1)}});
    for (const TActionSeed& action : ActionSeeds)
        seed.Put("ULB_LifeCycleAction", SeedGUID(Actions, action.Index),
                 {{"ActionName", SeedText(action.Name)},
                  {"Index", std::to_string(action.Index)},
                  {"PhaseBeforeGUID", SeedGUID(Phases, action.From)},
                  {"PhaseAfterGUID", SeedGUID(Phases, action.To)},
                  {"IsPublic", int64_t(1)}});
}

void SeedPeople(TSeeder& seed) {
    seed.Put("PRT_Account", SeedGUID(Accounts, 1), {{"AccountNumber", SeedText("LOCAL-1")}, {"AccountName", SeedText("Velmora Local")}});
    seed.Put("PRT_Account", SeedGUID(Accounts, 2),
             {{"AccountNumber", SeedText("PARTNER-1")}, {"AccountName", SeedText("Partner Works")}});
    struct TContactSeed {
        int Number;
        int Account;
        const char* First;
        const char* Last;
        std::string_view Email;
    };
    // Contact 1 must stay the first user: group 5 with number 1 yields exactly SeedUserGUID, which
    // SeedWorkspace stores as the owner.
    const TContactSeed contacts[] = {
        {1, 1, "Local", "User", SeedUserEmail},
        {2, 1, "Second", "User", "second.user@velmora.invalid"},
        {3, 2, "Partner", "User", "partner.user@velmora.invalid"},
    };
    for (const TContactSeed& contact : contacts)
        seed.Put("PRT_Contact", SeedGUID(Contacts, contact.Number),
                 {{"ContactName", SeedText(contact.First) + " " + contact.Last},
                  {"AccountGUID", SeedGUID(Accounts, contact.Account)},
                  {"Active", int64_t(1)},
                  {"FirstName", SeedText(contact.First)},
                  {"LastName", SeedText(contact.Last)},
                  {"Email", SeedText(contact.Email)}});
}

void SeedMoney(TSeeder& seed) {
    int number = 0;
    for (const TCurrencySeed& currency : CurrencySeeds) {
        ++number;
        seed.Put("PRT_Currency", SeedGUID(Currencies, number),
                 {{"IsoCode", SeedText(currency.Code)},
                  {"ExchangeRate", currency.Rate},
                  {"DecimalPlaces", int64_t(currency.DecimalPlaces)}});
        // The rate is stored in both records from the same table entry, so they start out equal.
        seed.Put("FIN_ExchangeRate", SeedGUID(Rates, number),
                 {{"AutoName", SeedText(currency.Code)}, {"CurrencyCode", SeedText(currency.Code)}, {"Rate", currency.Rate}});
    }
}

void SeedWorkspace(TSeeder& seed) {
    seed.Put("ULB_Workspace", std::string(SeedWorkspaceGUID),
             {{"WorkspaceName", SeedText("Local Workspace")},
              {"Description", SeedText("The first workspace of this portal.")},
              {"OwnedByGUID", std::string(SeedUserGUID)}});
}

}  // namespace

int SeedStore(TPortalStore& store) {
    int added = 0;
    store.Write([&](TPortalStore::TWriter& writer) {
        TSeeder seed(writer);
        SeedLifecycle(seed);
        SeedPeople(seed);
        SeedMoney(seed);
        SeedWorkspace(seed);
        // The count is copied out here because the seeder ends with the callback.
        added = seed.Added();
    });
    return added;
}

}  // namespace velmora::portalcache
