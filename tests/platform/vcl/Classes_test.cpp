/*
 * Tests the component and collection base classes: class information and the class registry,
 * ownership and naming, free notifications, collections, assignment and sets. Two small classes
 * give the tests something to observe: TRecorder writes down the notifications it gets and counts
 * its destruction through an outside counter, and TItem carries one value that an assignment can
 * copy. Components made on the heap are either freed by their owner's destructor or deleted in the
 * test itself.
 */
#include "platform/vcl/Classes.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Records the notifications it receives as "insert:Name" / "remove:Name".
class TRecorder : public TComponent {
public:
    using TComponent::TComponent;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    std::vector<std::string> Heard;
    // The counter lives outside the object, so it can still be read once the object is freed; null
    // counts nothing.
    int* DestroyedCount = nullptr;
    ~TRecorder() override {
        if (DestroyedCount) ++*DestroyedCount;
    }

protected:
    // The inherited handling runs first; the entry then takes the name the component has at that
    // moment, which is empty until SetName has been called.
    void Notification(TComponent* component, TOperation operation) override {
        TComponent::Notification(component, operation);
        Heard.push_back(std::string(operation == opInsert ? "insert:" : "remove:") + component->Name());
    }
};
const TClassInfo TRecorder::Class = ClassInfoOf<TRecorder>("TRecorder", &TComponent::Class);

// The pure virtual method rules out any instance, so the class information built from this type
// must come without a creating function.
class TAbstractThing : public TComponent {
public:
    using TComponent::TComponent;
    virtual void Abstract() = 0;
};

class TItem : public TCollectionItem {
public:
    using TCollectionItem::TCollectionItem;
    static const TClassInfo Class;
    const TClassInfo& ClassType() const override { return Class; }
    int Value = 0;
    // dynamic_cast yields null for a source of another class and for a null source, so both go to
    // the inherited method.
    void Assign(const TPersistent* source) override {
        if (auto* other = dynamic_cast<const TItem*>(source)) Value = other->Value;
        else TCollectionItem::Assign(source);
    }
};
const TClassInfo TItem::Class = ClassInfoOf<TItem>("TItem", &TCollectionItem::Class);

TEST(ClassesTest, ClassInfoKnowsAncestorsByIdentityAndNameAndCreatesOnlyConcreteComponents) {
    TRecorder r(nullptr);
    EXPECT_EQ("TRecorder", r.ClassName());
    EXPECT_TRUE(r.InheritsFrom(TComponent::Class));
    EXPECT_TRUE(r.InheritsFrom("tpersistent"));
    EXPECT_FALSE(r.InheritsFrom(TCollection::Class));
    EXPECT_TRUE(r.ClassNameIs("TRECORDER"));

    ASSERT_NE(nullptr, TRecorder::Class.CreateComponent);
    TComponent owner(nullptr);
    // The new component belongs to the local owner, which frees it at the end of the test.
    TComponent* made = TRecorder::Class.CreateComponent(&owner);
    EXPECT_EQ(&owner, made->Owner());
    EXPECT_EQ(&TRecorder::Class, &made->ClassType());
    EXPECT_EQ(nullptr, TRecorder::Class.CreateItem);
    EXPECT_NE(nullptr, TItem::Class.CreateItem);
    constexpr TClassInfo abstractInfo = ClassInfoOf<TAbstractThing>("TAbstractThing", &TComponent::Class);
    EXPECT_EQ(nullptr, abstractInfo.CreateComponent);
}

TEST(ClassesTest, RegisteredClassesAreFoundByNameIgnoringCaseAndUnknownOnesRaise) {
    RegisterClass(TRecorder::Class);
    EXPECT_EQ(&TRecorder::Class, GetClass("trecorder"));
    EXPECT_EQ(&TRecorder::Class, &FindClass("TRecorder"));
    // Registration outlasts the test body, so the class is taken out again; after that GetClass
    // answers null where FindClass raises.
    UnRegisterClass(TRecorder::Class);
    EXPECT_EQ(nullptr, GetClass("TRecorder"));
    try {
        FindClass("TNowhere");
        FAIL() << "no exception";
    } catch (const EClassNotFound& e) {
        EXPECT_EQ("Class TNowhere not found", e.Message());
    }
}

TEST(ClassesTest, OwnerFindsComponentsByNameAndRefusesInvalidOrDuplicateNames) {
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    a->SetName("Button_OK");
    auto* b = new TComponent(&owner);
    EXPECT_EQ(a, owner.FindComponent("button_ok"));
    EXPECT_EQ(nullptr, owner.FindComponent("Missing"));
    // b has no name yet, and even so the empty text must not find it.
    EXPECT_EQ(nullptr, owner.FindComponent(""));
    EXPECT_EQ(2, owner.ComponentCount());
    EXPECT_EQ(1, b->ComponentIndex());

    struct {
        const char* Name;
        const char* Message;
    } const bad[] = {
        {"1abc", "Component name \"1abc\" is not valid"},
        {"a b", "Component name \"a b\" is not valid"},
        {"BUTTON_OK", "A component named BUTTON_OK already exists"},
    };
    for (const auto& c : bad) {
        try {
            b->SetName(c.Name);
            ADD_FAILURE() << c.Name;
        } catch (const EComponentError& e) {
            EXPECT_EQ(c.Message, e.Message());
        }
        // A refused name leaves the old one in place, here the empty name b started with, so each
        // case begins from the same state.
        EXPECT_EQ("", b->Name());
    }
    // Renaming a component to another case of its own name is allowed.
    a->SetName("BUTTON_ok");
    EXPECT_EQ("BUTTON_ok", a->Name());
}

TEST(ClassesTest, DestroyingTheOwnerFreesOwnedComponentsAndTellsFreeNotificationPartners) {
    int destroyed = 0;
    TRecorder watcher(nullptr);
    {
        auto* owner = new TRecorder(nullptr);
        auto* child = new TRecorder(owner);
        child->SetName("Child");
        child->DestroyedCount = &destroyed;
        watcher.FreeNotification(child);
        // The child announces itself to its owner while it is constructed, before SetName, so
        // nothing follows the colon. This has to be checked before the owner is deleted.
        EXPECT_EQ((std::vector<std::string>{"insert:"}), owner->Heard);
        delete owner;
    }
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ((std::vector<std::string>{"remove:Child"}), watcher.Heard);
}

TEST(ClassesTest, RemovedFreeNotificationIsNotHeardAndUnownedComponentLeavesItsOwnersList) {
    TRecorder watcher(nullptr);
    TComponent owner(nullptr);
    auto* a = new TComponent(&owner);
    a->SetName("A");
    watcher.FreeNotification(a);
    watcher.RemoveFreeNotification(a);
    // Deleted directly and not through its owner, so it must take itself off the owner's list;
    // otherwise the owner's destructor would free it a second time.
    delete a;
    EXPECT_TRUE(watcher.Heard.empty());
    EXPECT_EQ(0, owner.ComponentCount());
}

// Here the caller of FreeNotification goes first, while in the tests above its argument does: one
// call links both sides.
TEST(ClassesTest, BothSidesOfAFreeNotificationHearWhicheverGoesFirst) {
    auto* a = new TRecorder(nullptr);
    a->SetName("A");
    auto* b = new TRecorder(nullptr);
    b->SetName("B");
    a->FreeNotification(b);
    delete a;
    EXPECT_EQ((std::vector<std::string>{"remove:A"}), b->Heard);
    delete b;  // must not call back into the freed A
}

TEST(ClassesTest, IdentifierRule) {
    const struct {
        const char* Text;
        bool Valid;
    } cases[] = {{"A", true}, {"_x1", true}, {"Form_Edit2", true}, {"", false}, {"9a", false}, {"a-b", false}, {"ä", false}};
    for (const auto& c : cases) EXPECT_EQ(c.Valid, IsValidIdent(c.Text)) << c.Text;
}

TEST(ClassesTest, CollectionCreatesItemsOfItsClassKeepsIdsAndNotifiesOncePerUpdate) {
    TCollection items(TItem::Class);
    int changes = 0;
    items.OnChange = [&](TObject*) { ++changes; };
    auto* first = static_cast<TItem*>(items.Add());
    auto* second = static_cast<TItem*>(items.Add());
    EXPECT_EQ(2, changes);
    EXPECT_EQ(0, first->ID());
    EXPECT_EQ(1, second->ID());
    // The order is now ids 1, 0: moving an item changes its index but not its id.
    second->SetIndex(0);
    EXPECT_EQ(0, second->Index());
    EXPECT_EQ(second, items.FindItemID(1));

    changes = 0;
    items.BeginUpdate();
    items.Add();
    // With the item just added the ids are 1, 0, 2; deleting index 0 removes second and leaves 0,
    // 2, so first stands at index 0 for the copy below.
    items.Delete(0);
    items.EndUpdate();
    EXPECT_EQ(1, changes);
    EXPECT_EQ(2, items.Count());
    EXPECT_EQ(2, items.Items(1)->ID());  // ids are never reused

    first->Value = 7;
    TCollection copy(TItem::Class);
    copy.Assign(&items);
    ASSERT_EQ(2, copy.Count());
    EXPECT_EQ(7, static_cast<TItem*>(copy.Items(0))->Value);
    EXPECT_THROW(items.Items(5), EListError);
}

TEST(ClassesTest, AssigningUnrelatedPersistentsRaisesWithBothClassNames) {
    TCollection items(TItem::Class);
    TComponent c(nullptr);
    try {
        c.Assign(&items);
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ("Cannot assign a TCollection to a TComponent", e.Message());
    }
    EXPECT_THROW(c.Assign(nullptr), EConvertError);
}

TEST(ClassesTest, SetsIncludeExcludeAndCombine) {
    TShiftState s{ssShift, ssCtrl};
    EXPECT_TRUE(s.Contains(ssCtrl));
    EXPECT_FALSE(s.Contains(ssAlt));
    s.Exclude(ssShift).Include(ssAlt);
    EXPECT_EQ((TShiftState{ssCtrl, ssAlt}), s);
    // s holds ssCtrl and ssAlt here. The product keeps what both sets share, ssCtrl, and the
    // difference drops ssCtrl and keeps ssAlt; neither changes s, which the checks below rely on.
    EXPECT_EQ((TShiftState{ssCtrl}), (s * TShiftState{ssCtrl, ssLeft}));
    EXPECT_EQ((TShiftState{ssAlt}), s - TShiftState{ssCtrl});
    EXPECT_TRUE(s.ContainsAll({ssAlt}));
    EXPECT_FALSE(s.ContainsAll({ssAlt, ssLeft}));
}

}  // namespace
