/*
 * Exercises the XML tree from outside: each test builds a small tree of TXMLElement nodes, writes
 * values, objects or lists into it, then checks the nodes or reads the data back into fresh
 * objects. Look-ups by name run on both small and large child lists, so the plain search and the
 * index must give the same answers. Some tests share global state: the live-item count, the
 * installed node counter and the class registry. Those tests set or fill that state first, and the
 * counter tests put the earlier counter back before their own goes out of scope.
 */
#include "rtl/SystemXML.h"

#include "rtl/ModuleLifetime.h"
#include "src/documents/FileCacheRecords.h"
#include "tests/support/SerializableTestItems.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace velmora {
namespace {

using test::RegisterTestItems;
using TItem = test::TTestItem;
using TOtherItem = test::TTestItemOther;

TEST(SystemXML, ChildLookupByLocalOrWholeName) {
    // Below and above the size at which look-ups use an index.
    for (int filler : {0, 100}) {
        SCOPED_TRACE(filler);
        auto root = MakeSerializable<TXMLElement>("root");
        for (int i = 0; i < filler; ++i) root->AddChild("Filler" + std::to_string(i));
        // The prefixed child goes in before the plain one, so a look-up by the local name Foo has
        // two matches in a known order: ns1:Foo at position 0 and Foo at position 1. The comment
        // node whose text is Foo must not become a third.
        root->AddChild("ns1:Foo", "prefixed");
        root->AddChild("Foo", "plain");
        root->AddComment("Foo");
        root->AddChild("GUID", "g");
        EXPECT_EQ("prefixed", root->FindChild("Foo")->GetText());
        EXPECT_EQ("plain", root->FindChildN("Foo", 1)->GetText());
        EXPECT_EQ(nullptr, root->FindChildN("Foo", 2));
        EXPECT_EQ(2, root->CountChildren("Foo"));
        // A name with a prefix is compared whole, so only one of the two children counts here,
        // while the bare name above matches both.
        EXPECT_EQ(1, root->CountChildren("ns1:Foo"));
        EXPECT_EQ("prefixed", root->FindChild("ns1:Foo")->GetText());
        EXPECT_EQ(nullptr, root->FindChildN("ns1:Foo", 1));
        // A look-up accepts the same descriptor that writing does: only the part before the first
        // space is the name, and the attributes after it play no role, since this GUID child has
        // none.
        EXPECT_EQ("g", root->FindChild("GUID xsi:type=\"xsd:string\"")->GetText());
        EXPECT_EQ(nullptr, root->FindChild(""));
        // Names are compared with case, so foo does not match Foo.
        EXPECT_EQ(nullptr, root->FindChild("foo"));
        // An element added after a look-up is found too.
        root->AddChild("Late", "l");
        EXPECT_EQ("l", root->GetChildText("Late"));
    }
}

// The names of some children: enough that every bit of a quick test of names is taken many
// times over, names of one length differing only inside, and prefixed names.
std::vector<std::string> ManyNames(int count) {
    // Every third name gets a prefix: the list starts ns1:P0, F1x, F2x, ns1:P3. The local names
    // are all different, so each look-up has exactly one right answer. None ends in y, which lets
    // the test append a y to get a name that is surely absent.
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i)
        names.push_back(i % 3 == 0 ? "ns1:P" + std::to_string(i) : "F" + std::to_string(i) + "x");
    return names;
}

// Every way a child comes into an element: it is then found under its name, local or whole, and
// names no child has are not; below and above the size at which look-ups use an index.
TEST(SystemXML, EveryWayAChildComesInIsFoundByItsName) {
    using TFill = std::function<void(TXMLElement& root, const std::vector<std::string>& names)>;
    // Each way must leave exactly the given names as children of root, each with its own name as
    // its text. The shared loop below relies on that text to tell that a look-up returned the
    // right child and not just some child.
    const std::pair<const char*, TFill> ways[] = {
        {"added with a descriptor",
         [](TXMLElement& root, const auto& names) {
             for (const auto& n : names) root.AddChild(n + " xsi:type=\"xsd:string\"", n);
         }},
        {"made with its name, then adopted",
         [](TXMLElement& root, const auto& names) {
             for (const auto& n : names) root.AdoptChild(CreateSerializable<TXMLElement>(n, nullptr, n));
         }},
        {"adopted, then named (as a reader does)",
         [](TXMLElement& root, const auto& names) {
             for (const auto& n : names) {
                 // The child is already in its parent while it still has no name, so SetName has
                 // to make it known to the parent's look-up. Nothing else is called afterwards
                 // that could do so.
                 TXMLElement* child = root.AdoptChild(CreateSerializable<TXMLElement>());
                 child->SetText(n);
                 child->SetName(n);
             }
         }},
        {"moved from another element",
         [](TXMLElement& root, const auto& names) {
             auto other = MakeSerializable<TXMLElement>("other");
             for (const auto& n : names) other->AddChild(n, n);
             other->MoveChildrenTo(root);
             // Moving must also empty the source's look-up, or it would still lead to children
             // that now belong to root.
             EXPECT_EQ(nullptr, other->FindChild(names[0]));
         }},
        {"copied from another element",
         [](TXMLElement& root, const auto& names) {
             auto other = MakeSerializable<TXMLElement>("other");
             for (const auto& n : names) other->AddChild(n, n);
             // This child is there before the copy to show that AssignContent drops the children
             // the target had, rather than adding to them.
             root.AddChild("Replaced");
             root.AssignContent(*other);
             EXPECT_EQ(nullptr, root.FindChild("Replaced"));
         }},
        {"written as fields",
         [](TXMLElement& root, const auto& names) {
             for (const auto& n : names) root.WriteString(n + " xsi:type=\"xsd:string\"", n);
         }},
        {"read from text",
         [](TXMLElement& root, const auto& names) {
             auto written = MakeSerializable<TXMLElement>("root");
             for (const auto& n : names) written->AddChild(n, n);
             auto in = MakeSerializable<TXMLStringSerializer>(written->GetXMLText());
             root.ReadFrom(*in);
         }},
        {"left after others are taken out",
         [](TXMLElement& root, const auto& names) {
             for (const auto& n : names) {
                 // For a prefixed name this makes, for example, Gonens1:P3, whose local name is
                 // P3, the same as that of the child to keep. The unwanted child comes first, so
                 // an entry left over after its removal would change what a look-up of P3 finds.
                 root.AddChild("Gone" + n);
                 root.AddChild(n, n);
             }
             // Unwanted children sit at the even positions. With 40 names there are 80 children,
             // so the loop takes 78, 76 and so on down to 0. Going downwards keeps the positions
             // still to visit from shifting. TakeChild hands the child to the caller, and the
             // temporary pointer frees it at once.
             for (int i = root.ChildCount() - 2; i >= 0; i -= 2) TSerializablePtr<TXMLElement>(root.TakeChild(i));
         }},
        {"added again after a reset",
         [](TXMLElement& root, const auto& names) {
             for (const auto& n : names) root.AddChild("Gone" + n);
             // The same element is filled again after the reset, so entries from its first filling
             // must be gone from the look-up as well as from the child list.
             root.Reset();
             for (const auto& n : names) root.AddChild(n, n);
         }},
    };
    for (int count : {40, 150}) {
        const std::vector<std::string> names = ManyNames(count);
        for (const auto& [way, fill] : ways) {
            SCOPED_TRACE(testing::Message() << way << ", " << count << " children");
            auto root = MakeSerializable<TXMLElement>("root");
            fill(*root, names);
            // Stops this way early when the number of children is wrong, because the checks by
            // name would then fail many times over for a single cause.
            ASSERT_EQ(count, root->ChildCount());
            for (const auto& n : names) {
                SCOPED_TRACE(n);
                // For ns1:P3 the colon is at 3, so the view starts at 4 and holds P3. Without a
                // colon, find returns npos, and adding 1 wraps it to 0, which leaves the whole
                // name.
                const std::string_view local = std::string_view(n).substr(n.find(':') + 1);
                const TXMLElement* child = root->FindChild(n);
                ASSERT_NE(nullptr, child);
                EXPECT_EQ(n, child->GetText());
                // The same node must come back by local and by whole name, so the pointers are
                // compared, not the texts.
                EXPECT_EQ(child, root->FindChild(local));
                EXPECT_EQ(1, root->CountChildren(n));
                EXPECT_EQ(nullptr, root->FindChildN(n, 1));
                // Names no child has: another prefix, a prefix the child lacks, a near miss.
                EXPECT_EQ(nullptr, root->FindChild("ns2:" + std::string(local)));
                // Only a name without a prefix is tried here: a look-up that asks for a prefix
                // must not settle for a child that has none.
                if (n.find(':') == std::string::npos) {
                    EXPECT_EQ(nullptr, root->FindChild("ns1:" + n));
                }
                EXPECT_EQ(nullptr, root->FindChild(std::string(local) + "y"));
                EXPECT_EQ(0, root->CountChildren("Gone" + n));
            }
        }
    }
}

// A child named after it is added (as a reader does) or renamed later is found under its new name
// only, the last child and an earlier one alike, below and above the size at which look-ups use
// an index; the index is asked before each change, so a stale one would show.
TEST(SystemXML, RenamedChildrenAreFoundUnderTheirNewNamesOnly) {
    for (int filler : {0, 100}) {
        SCOPED_TRACE(filler);
        auto root = MakeSerializable<TXMLElement>("root");
        // Added ahead of the fillers so that it is an earlier child, while the one adopted below
        // is the last. Renaming is tested in both positions.
        TXMLElement* first = root->AddChild("A", "first");
        for (int i = 0; i < filler; ++i) root->AddChild("Filler" + std::to_string(i));
        EXPECT_EQ(nullptr, root->FindChild("A2"));
        TXMLElement* unnamed = root->AdoptChild(CreateSerializable<TXMLElement>());
        EXPECT_EQ(nullptr, root->FindChildN("A", 1));  // a look-up that may build the index first
        unnamed->SetName("ns1:A");
        EXPECT_EQ(first, root->FindChild("A"));
        // The local name of ns1:A is A, so the newly named child becomes the second match for A,
        // behind the first child.
        EXPECT_EQ(unnamed, root->FindChildN("A", 1));
        EXPECT_EQ(unnamed, root->FindChild("ns1:A"));
        // The last child renamed again: its old names go, the first child keeps its own.
        unnamed->SetName("B");
        // Only the renamed child's entry may go. The first child shares the local name A and must
        // still be counted.
        EXPECT_EQ(1, root->CountChildren("A"));
        EXPECT_EQ(nullptr, root->FindChild("ns1:A"));
        EXPECT_EQ(unnamed, root->FindChild("B"));
        // The only child of a name, renamed while last.
        unnamed->SetName("C");
        EXPECT_EQ(nullptr, root->FindChild("B"));
        EXPECT_EQ(unnamed, root->FindChild("C"));
        // An earlier child renamed, then one added after it.
        first->SetName("C");
        EXPECT_EQ(nullptr, root->FindChild("A"));
        EXPECT_EQ(2, root->CountChildren("C"));
        // Matches come in child order, not in the order in which they got the name: the other
        // child was called C earlier but stands later, so it is the second match.
        EXPECT_EQ(first, root->FindChild("C"));
        // The name A has no child at this point. Adding one must bring the name back without
        // disturbing the two children called C.
        root->AddChild("A", "late");
        EXPECT_EQ("late", root->GetChildText("A"));
        EXPECT_EQ(unnamed, root->FindChildN("C", 1));
    }
}

// Copying an element's content sets the source's attributes one by one as SetAttribute would:
// a name the element has takes the new value in its place, a new one goes to the end, a name the
// source repeats keeps its last value; also with more attributes than are looked up in the list.
TEST(SystemXML, AssignContentSetsTheSourcesAttributesAsSetDoes) {
    using TPairs = std::vector<std::pair<std::string, std::string>>;
    auto many = [](const char* prefix, int count, int step) {
        TPairs pairs;
        // The step spreads the numbers: a count of 500 and a step of 2 give n0, n2 up to n998,
        // with the values 0 to 499. Lists with steps 2 and 3 therefore share just the multiples of
        // 6.
        for (int i = 0; i < count; ++i) pairs.emplace_back(prefix + std::to_string(i * step), std::to_string(i));
        return pairs;
    };
    auto join = [](TPairs a, const TPairs& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    // In the case of a few merged, the target a=0, c=3 takes c=4, b=2, c=5 and ends as a=0, c=5,
    // b=2: c keeps its place with the last value, and b goes to the end. In the large merge, n2
    // stands twice in the target but not in the source, so both entries stay.
    const struct Case {
        const char* What;
        TPairs Target, Source;
    } cases[] = {
        {"a few into none", {}, {{"a", "1"}, {"b", "2"}}},
        {"a few merged", {{"a", "0"}, {"c", "3"}}, {{"c", "4"}, {"b", "2"}, {"c", "5"}}},
        {"many into none", {}, many("n", 3000, 1)},
        {"many merged, some repeated", join(many("n", 500, 2), {{"x", "old"}, {"n2", "again"}}),
         join(many("n", 800, 3), {{"x", "new"}, {"n3", "last"}, {"y", "1"}})},
        {"one into many", many("n", 40, 1), {{"n7", "seven"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.What);
        // The source's list may hold a name twice: added, not set.
        auto source = MakeSerializable<TXMLElement>("source");
        for (const auto& [name, value] : c.Source) source->AddAttribute(name, value);
        auto target = MakeSerializable<TXMLElement>("target");
        for (const auto& [name, value] : c.Target) target->AddAttribute(name, value);
        // The expected list is built by the slow but plain route: the target's pairs are added as
        // they are, then the source's pairs are set one at a time. The copy has to match it in
        // order, names and values.
        auto expected = MakeSerializable<TXMLAttributes>();
        for (const auto& [name, value] : c.Target) expected->Add(name, value);
        for (const auto& [name, value] : c.Source) expected->Set(name, value);
        // Attributes already on the target survive this call, unlike its children, which
        // AssignContent replaces.
        target->AssignContent(*source);
        const TXMLAttributes* got = target->Attributes();
        // Attributes() can be null when an element has none, so that counts as zero. Being an
        // assertion, it also keeps the loop below from using a null or shorter list.
        ASSERT_EQ(expected->Count(), got ? got->Count() : 0);
        for (int i = 0; i < expected->Count(); ++i) {
            EXPECT_EQ(expected->Get(i).Name, got->Get(i).Name) << i;
            EXPECT_EQ(expected->Get(i).Value, got->Get(i).Value) << i;
        }
    }
}

TEST(SystemXML, DescriptorAttributesAndTreeOperations) {
    auto root = MakeSerializable<TXMLElement>("root");
    // The descriptor is split at the first space: GUID is the name, the rest is read as
    // attributes. A bare word such as extra becomes an attribute with an empty value.
    TXMLElement* child = root->AddChild("GUID xsi:type=\"xsd:string\" extra", "x");
    EXPECT_EQ("GUID", child->Name());
    EXPECT_EQ(root.get(), child->Parent());
    EXPECT_EQ("xsd:string", child->GetAttribute("xsi:type"));
    ASSERT_NE(nullptr, child->FindAttribute("extra"));
    EXPECT_EQ("", child->GetAttribute("extra"));
    child->SetAttribute("xsi:type", "xsd:int");
    // Setting an attribute that is already there changes its value in place, so the count stays at
    // 2.
    EXPECT_EQ(2, child->Attributes()->Count());
    EXPECT_EQ("xsd:int", child->GetAttribute("xsi:type"));
    EXPECT_EQ("ns1:Foo", root->AddChild("ns1:Foo")->Name());
    EXPECT_EQ("Foo", root->FindChild("Foo")->LocalName());
    // GUID exists and gets a new text, while New does not and is created. With ns1:Foo from above
    // that makes three children, so the valid positions are 0 to 2 and GetChild(3) throws.
    root->SetChildText("GUID", "y");
    root->SetChildText("New", "z");
    EXPECT_EQ("y", child->GetText());
    EXPECT_EQ("z", root->GetChildText("New"));
    EXPECT_EQ(3, root->ChildCount());
    EXPECT_THROW(root->GetChild(3), EListError);
    // Clear empties the element but leaves its name.
    root->Clear();
    EXPECT_EQ(0, root->ChildCount());
    EXPECT_EQ("root", root->Name());
}

TEST(SystemXML, NullValuesLeaveNoElementAndReadBackUnchanged) {
    auto root = MakeSerializable<TXMLElement>("item");
    // A null integer writes no element at all, whereas an empty string does write one, so the two
    // can be told apart on reading.
    root->WriteInteger("Number", NullInteger);
    root->WriteString("Name", "");
    EXPECT_EQ(nullptr, root->FindChild("Number"));
    ASSERT_NE(nullptr, root->FindChild("Name"));
    EXPECT_EQ("", root->GetChildText("Name"));
    // Starts at a recognisable value to show that reading an absent field leaves the variable as
    // it was, not zero or null.
    int32_t number = 17;
    root->ReadInteger("Number", number);
    EXPECT_EQ(17, number);
    EXPECT_FALSE(root->HasValue("Number"));
    EXPECT_TRUE(root->HasValue("Name"));
}

TEST(SystemXML, WritingAnObjectTwiceUpdatesItsElementsInPlace) {
    auto root = MakeSerializable<TXMLElement>("root");
    auto item = MakeSerializable<TItem>();
    item->Number = 5;
    item->Name = "first";
    root->WriteObject("Item", item.get());
    // On the second write the null number writes nothing and does not remove the element from the
    // first write, so 5 remains next to the new name. Code that writes into an element already
    // filled has to reckon with such older values.
    item->Number = NullInteger;
    item->Name = "second";
    root->WriteObject("Item", item.get());
    TXMLElement* element = root->FindChild("Item");
    ASSERT_EQ(2, element->ChildCount());
    EXPECT_EQ("5", element->GetChildText("Number"));
    EXPECT_EQ("second", element->GetChildText("Name"));
    EXPECT_EQ(1, root->ChildCount());
}

TEST(SystemXML, ListsWriteItemsAndReadThemBackInOrder) {
    auto root = MakeSerializable<TXMLElement>("root");
    auto empty = MakeSerializable<TWorkspaceFileCacheRecords>();
    // An empty list still writes its element, so a reader can tell an empty list from one that was
    // never written.
    root->WriteList("Records", empty.get());
    ASSERT_NE(nullptr, root->FindChild("Records"));
    EXPECT_EQ(0, root->FindChild("Records")->ChildCount());
    auto readBack = MakeSerializable<TWorkspaceFileCacheRecords>();
    // Puts a record in first, to prove that reading an empty list empties the target and does not
    // leave it alone.
    readBack->AddNew();
    root->ReadList("Records", readBack.get());
    EXPECT_EQ(0, readBack->Count());

    TXMLElement* records = root->AddChild("Three");
    for (const char* guid : {"a", "b", "c"}) records->AddChild("item")->AddChild("DocumentRevisionGUID", guid);
    // Comments and CDATA between the items are no items.
    records->AddComment("not an item");
    records->AddCData("nor this");
    root->ReadList("Three", readBack.get());
    ASSERT_EQ(3, readBack->Count());
    EXPECT_EQ("a", readBack->GetRecord(0)->DocumentRevisionGUID);
    EXPECT_EQ("b", readBack->GetRecord(1)->DocumentRevisionGUID);
    EXPECT_EQ("c", readBack->GetRecord(2)->DocumentRevisionGUID);
}

TEST(SystemXML, WriteListRebuildsTheListElement) {
    auto root = MakeSerializable<TXMLElement>("root");
    auto list = MakeSerializable<TSerializableList>(&TItem::StaticClass(), true);
    list->AddNew();
    list->AddNew();
    // The type in the descriptor does not last: WriteList clears the element before it writes the
    // items, and that takes the attributes too.
    root->WriteList("Items xsi:type=\"ItemList\"", list.get());
    TXMLElement* element = root->FindChild("Items");
    EXPECT_EQ(2, element->ChildCount());
    EXPECT_EQ(nullptr, element->Attributes());  // cleared with the children
    // This pointer frees the item when the test ends, so Delete(0) must only take the item out of
    // the list.
    TSerializablePtr<TSerializable> removed(list->GetItem(0));
    list->Delete(0);
    root->WriteList("Items", list.get());
    // The second write reuses the same element, so the pointer fetched earlier is still good, and
    // it holds one item rather than three.
    EXPECT_EQ(1, element->ChildCount());
    EXPECT_EQ("item", element->GetChild(0)->Name());
}

TEST(SystemXML, RepeatedListsFreeEarlierItemsWhateverOwnsItemsSays) {
    // The count is shared by all users of the item class, so it is set to zero here to make the
    // figures below exact.
    TItem::Live = 0;
    auto root = MakeSerializable<TXMLElement>("root");
    for (int i = 0; i < 3; ++i) root->AddChild("Entry")->AddChild("Number", std::to_string(i));
    {
        auto list = MakeSerializable<TSerializableList>(&TItem::StaticClass(), false);
        list->Add(CreateSerializable<TItem>());
        // The list holds one item and does not own it. Reading three entries still frees that
        // item, which leaves 3 alive and not 4.
        root->ReadRepeatedList("Entry", list.get());
        ASSERT_EQ(3, list->Count());
        EXPECT_EQ(3, TItem::Live);  // the earlier item is gone
        EXPECT_EQ(2, static_cast<TItem*>(list->GetItem(2))->Number);
        // Since the list does not own its items, it would not free them itself. Without this call
        // the last check of the live count would see them.
        list->ClearOwned();
    }
    {
        TItem* kept = CreateSerializable<TItem>();
        auto list = MakeSerializable<TSerializableList>(&TItem::StaticClass(), false);
        list->Add(kept);
        root->WriteList("List", list.get());
        // The kept item is written and read back as a new object. The list drops its pointer to
        // the old one without freeing it, so two are alive: the new one, freed by ClearOwned, and
        // the kept one, destroyed by hand.
        root->ReadList("List", list.get());
        EXPECT_EQ(2, TItem::Live);  // ReadList does not free what it does not own
        list->ClearOwned();
        kept->Destroy();
    }
    EXPECT_EQ(0, TItem::Live);
}

TEST(SystemXML, WriteRepeatedListReusesElementsAndAddsTheRest) {
    auto root = MakeSerializable<TXMLElement>("root");
    // One entry exists beforehand. The first item, 10, overwrites its old number, and 11 and 12
    // get new elements, so there are three entries and not four.
    root->AddChild("Entry")->AddChild("Number", "old");
    auto list = MakeSerializable<TSerializableList>(&TItem::StaticClass(), true);
    for (int i = 0; i < 3; ++i) {
        list->AddNew();
        static_cast<TItem*>(list->GetItem(i))->Number = 10 + i;
    }
    root->WriteRepeatedList("Entry", list.get());
    ASSERT_EQ(3, root->CountChildren("Entry"));
    EXPECT_EQ("10", root->FindChildN("Entry", 0)->GetChildText("Number"));
    EXPECT_EQ("12", root->FindChildN("Entry", 2)->GetChildText("Number"));
}

TEST(SystemXML, TypedListsCreateTheRegisteredClasses) {
    RegisterTestItems();
    auto root = MakeSerializable<TXMLElement>("root");
    root->AddChild("Rec xsi:type=\"ns1:TestItem_Other\"")->AddChild("Number", "1");
    root->AddChild("Rec xsi:type=\"ns1:TestItem\"")->AddChild("Number", "2");
    // No class is registered under this name. The item is still created and its fields are read,
    // so an unknown type costs the exact class but not the data.
    root->AddChild("Rec xsi:type=\"ns1:Unknown\"")->AddChild("Number", "3");
    auto list = MakeSerializable<TSerializableList>(&TItem::StaticClass(), true);
    root->ReadTypedList("Rec", list.get());
    ASSERT_EQ(3, list->Count());
    EXPECT_EQ("TTestItemOther", list->GetItem(0)->ClassName());
    EXPECT_EQ("TTestItem", list->GetItem(1)->ClassName());
    EXPECT_EQ("TTestItem", list->GetItem(2)->ClassName());  // unknown names fall back to the item class
    EXPECT_EQ(3, static_cast<TItem*>(list->GetItem(2))->Number);

    auto copy = MakeSerializable<TXMLElement>("copy");
    // Writing puts the registered name, with the ns1 prefix, into xsi:type. This is the same form
    // the read above resolved to a class.
    copy->WriteTypedList("Rec", list.get());
    EXPECT_EQ("ns1:TestItem_Other", copy->GetChild(0)->GetAttribute("xsi:type"));
    EXPECT_EQ("ns1:TestItem", copy->GetChild(1)->GetAttribute("xsi:type"));
    EXPECT_TRUE(copy->GetChild(0)->Typed());
}

TEST(SystemXML, TypedObjects) {
    RegisterTestItems();
    auto root = MakeSerializable<TXMLElement>("root");
    auto other = MakeSerializable<TOtherItem>();
    other->Number = 4;
    root->WriteTypedObject("Obj", other.get());
    TXMLElement* element = root->FindChild("Obj");
    EXPECT_TRUE(element->Typed());
    EXPECT_EQ("ns1:TestItem_Other", element->GetAttribute("xsi:type"));

    // The caller owns the object that ReadNewObject returns, hence the holder. TItem is only the
    // class to fall back on; the type attribute selects the derived one.
    TSerializablePtr<TSerializable> back(root->ReadNewObject("Obj", TItem::StaticClass()));
    ASSERT_NE(nullptr, back);
    EXPECT_EQ("TTestItemOther", back->ClassName());
    EXPECT_EQ(4, static_cast<TItem*>(back.get())->Number);

    // Written again as another class, the element takes the new type.
    auto item = MakeSerializable<TItem>();
    root->WriteTypedObject("Obj", item.get());
    EXPECT_EQ("ns1:TestItem", element->GetAttribute("xsi:type"));
    // An unregistered class writes under the descriptor unchanged, into a typed element.
    auto plain = MakeSerializable<TSerializableList>();
    // The element still carries the type of the item written before. That must be removed, or a
    // later read would create an item from what is now a list.
    root->WriteTypedObject("Obj", plain.get());
    EXPECT_EQ(nullptr, element->FindAttribute("xsi:type"));
    root->WriteTypedObject("Other kind=\"x\"", plain.get());
    EXPECT_TRUE(root->FindChild("Other")->Typed());
    EXPECT_EQ("x", root->FindChild("Other")->GetAttribute("kind"));

    // Without the element: the expected class, new and empty.
    TSerializablePtr<TSerializable> missing(root->ReadNewObject("Missing", TItem::StaticClass()));
    ASSERT_NE(nullptr, missing);
    EXPECT_EQ("TTestItem", missing->ClassName());
}

TEST(SystemXML, StringLists) {
    auto root = MakeSerializable<TXMLElement>("root");
    TStringList strings;
    strings.Add("a");
    strings.Add("b & c");
    root->WriteStringList("Names", &strings);
    root->WriteRepeatedStrings("Tag", &strings);
    EXPECT_EQ(2, root->FindChild("Names")->ChildCount());
    EXPECT_EQ("item", root->FindChild("Names")->GetChild(1)->Name());
    EXPECT_EQ(2, root->CountChildren("Tag"));
    TStringList back;
    // Reading must replace what the list held, so the stale entry may not show up in the count.
    back.Add("stale");
    root->ReadStringList("Names", &back);
    EXPECT_EQ("a\nb & c", back.Get(0) + "\n" + back.Get(1));
    EXPECT_EQ(2, back.Count());
    // The list already holds the two names just read. A count of 2 instead of 4 shows that this
    // call replaces them as well.
    root->ReadRepeatedStrings("Tag", &back);
    EXPECT_EQ(2, back.Count());
    EXPECT_EQ("b & c", back.Get(1));
}

TEST(SystemXML, ListItemNameStandsForTheOwnText) {
    auto element = MakeSerializable<TXMLElement>("item");
    EXPECT_EQ("_listitem_", XMLListItemName);
    // Under this special name the value becomes the element's own text and no child is made, which
    // is how an item holding a single plain value is stored.
    element->WriteString("_listitem_", "own");
    EXPECT_EQ("own", element->GetText());
    EXPECT_EQ(0, element->ChildCount());
    std::string value;
    element->ReadString("_listitem_", value);
    EXPECT_EQ("own", value);
}

// Elements, sections and documents count while a counter is installed, each once, until freed.
TEST(SystemXML, TheNodeCounterCountsWhatIsHeldAndTheMostAtOnce) {
    TXMLNodeCounter counter;
    // Installing a counter returns the one before it, which is put back at the end. The counter is
    // a local variable, so it must not stay installed after the test.
    TXMLNodeCounter* const before = SetXMLNodeCounter(&counter);
    {
        auto root = MakeSerializable<TXMLElement>("root");
        root->AddChild("a");
        root->AddComment("c");
        root->AddCData("d");
        root->AddChild("b")->AddChild("x y=\"1\"");
        // Six nodes: root, a, the comment, the CDATA section, b and x. The attribute y is not
        // counted as a node.
        EXPECT_EQ(6, counter.Held);
        root->TakeChild(3)->Destroy();  // b and the x in it
        EXPECT_EQ(4, counter.Held);
        auto document = MakeSerializable<TXMLDocument>("doc");
        EXPECT_EQ(5, counter.Held);
        // Held dropped to 4 and rose to 5 with the document, but the peak keeps the highest value
        // reached, 6.
        EXPECT_EQ(6, counter.Peak);
    }
    EXPECT_EQ(0, counter.Held);
    EXPECT_EQ(&counter, SetXMLNodeCounter(before));
    // Made after the counter was replaced, so neither the held number nor the peak may move.
    MakeSerializable<TXMLElement>("uncounted")->AddChild("child");
    EXPECT_EQ(0, counter.Held);
    EXPECT_EQ(6, counter.Peak);
}

// Attributes count while a counter is installed, as they are added, removed and freed with their
// lists; a value set again is no new attribute.
TEST(SystemXML, TheNodeCounterCountsTheAttributesHeld) {
    TXMLNodeCounter counter;
    TXMLNodeCounter* const before = SetXMLNodeCounter(&counter);
    {
        auto root = MakeSerializable<TXMLElement>("root");
        root->SetAttribute("a", "1");
        root->SetAttribute("a", "2");
        root->AddAttribute("b", "3");
        TXMLElement* child = root->AddChild("x");
        child->SetAttributesText("p=\"1\" q=\"2\" r=\"3\"");
        // Two on the root, as the second set of a only changed its value, and three on the child.
        EXPECT_EQ(5, counter.AttributesHeld);
        child->RemoveAttribute("q");
        EXPECT_EQ(4, counter.AttributesHeld);
        auto copy = MakeSerializable<TXMLElement>("copy");
        copy->AssignContent(*child);
        // The copy gets its own p and r, so the 4 attributes held become 6, which is also the
        // peak.
        EXPECT_EQ(6, counter.AttributesHeld);
        root->TakeChild(0)->Destroy();
        EXPECT_EQ(4, counter.AttributesHeld);
        root->Reset();
        // Freeing the child took its two attributes, and the reset takes a and b from the root.
        // Only the two on the copy remain.
        EXPECT_EQ(2, counter.AttributesHeld);
        EXPECT_EQ(6, counter.AttributesPeak);
    }
    EXPECT_EQ(0, counter.AttributesHeld);
    EXPECT_EQ(&counter, SetXMLNodeCounter(before));
    MakeSerializable<TXMLElement>("uncounted")->SetAttribute("a", "1");
    EXPECT_EQ(0, counter.AttributesHeld);
}

TEST(SystemXML, NewDocumentHasTheTwoNamespaceAttributes) {
    auto document = MakeSerializable<TXMLDocument>("Cache_TDownloadList");
    // Both namespace attributes are there from construction, in this order. Clear removes them
    // too, so a document that is cleared and filled again no longer has them.
    ASSERT_EQ(2, document->Attributes()->Count());
    EXPECT_EQ("xmlns:xsd", document->Attributes()->Get(0).Name);
    EXPECT_EQ("http://www.w3.org/2001/XMLSchema", document->Attributes()->Get(0).Value);
    EXPECT_EQ("xmlns:xsi", document->Attributes()->Get(1).Name);
    EXPECT_EQ("http://www.w3.org/2001/XMLSchema-instance", document->Attributes()->Get(1).Value);
    EXPECT_EQ("windows-1252", document->Encoding());
    document->Clear();
    EXPECT_EQ(nullptr, document->Attributes());
}

TEST(SystemXML, VariantSchemaParsesItsTextOnFirstUse) {
    auto schema = MakeSerializable<TXMLVariantSchema>();
    schema->SetText("<Part kind=\"a\">\r\n    <Pin>1</Pin>\r\n    <Pin>2</Pin>\r\n</Part>\r\n");
    TXMLElement* element = schema->Element();
    ASSERT_NE(nullptr, element);
    EXPECT_EQ("Part", element->Name());
    EXPECT_EQ("a", element->GetAttribute("kind"));
    EXPECT_EQ(2, element->CountChildren("Pin"));
    // The second call returns the same node, so the text is parsed once and the result kept until
    // SetText is called again.
    EXPECT_EQ(element, schema->Element());
    schema->SetText("<Other />");
    EXPECT_EQ("Other", schema->Element()->Name());
    // Setting malformed text does not throw. The error appears only when the element is asked for,
    // so that is the call a user has to guard.
    schema->SetText("<Broken>");
    EXPECT_THROW(schema->Element(), EPortalServiceError);
}

TEST(SystemXML, VariantSchemaKeepsItsContentThroughATree) {
    RunUnitStartups();  // "schema" is registered by the XML unit's start-up
    auto schema = MakeSerializable<TXMLVariantSchema>();
    schema->SetText("<Fragment lang=\"en\">\r\n    <!--\r\n    note\r\n    -->\r\n    <Value>3</Value>\r\n</Fragment>\r\n");
    auto root = MakeSerializable<TXMLDocument>("Root");
    // The fragment's own root is not nested inside the new element: its attributes and children go
    // straight into it, next to the added type.
    root->WriteTypedObject("Fragment", schema.get());
    TXMLElement* element = root->FindChild("Fragment");
    EXPECT_EQ("ns1:schema", element->GetAttribute("xsi:type"));
    EXPECT_EQ("en", element->GetAttribute("lang"));
    // The comment inside the fragment counts as a child, so there are two children although only
    // one is an element.
    ASSERT_EQ(2, element->ChildCount());
    EXPECT_EQ(TXMLNodeKind::Comment, element->GetChild(0)->Kind());
    EXPECT_EQ("3", element->GetChildText("Value"));

    // The expected class is just the base class, so getting a TXMLVariantSchema back shows that
    // the type attribute led to the registered class.
    TSerializablePtr<TSerializable> back(root->ReadNewObject("Fragment", TSerializable::StaticClass()));
    ASSERT_EQ("TXMLVariantSchema", back->ClassName());
    auto* readSchema = static_cast<TXMLVariantSchema*>(back.get());
    EXPECT_EQ("en", readSchema->Element()->GetAttribute("lang"));
    EXPECT_EQ("3", readSchema->Element()->GetChildText("Value"));
}

TEST(SystemXML, TheXMLUnitRegistersSchema) {
    RunUnitStartups();
    EXPECT_EQ(&TXMLVariantSchema::StaticClass(), &FindSerializableClass("schema", TSerializable::StaticClass()));
    // Registered names are matched with case. Schema is unknown, so the class passed as the second
    // argument comes back.
    EXPECT_EQ(&TSerializable::StaticClass(), &FindSerializableClass("Schema", TSerializable::StaticClass()));
    // Registering a name again does not replace its class: the first registration stays in force.
    RegisterSerializableClass("schema", TXMLElement::StaticClass());
    EXPECT_EQ(&TXMLVariantSchema::StaticClass(), &FindSerializableClass("schema", TSerializable::StaticClass()));
}

TEST(SystemXML, TheRegistryGoesWithTheXMLUnit) {
    RunUnitStartups();
    RunUnitFinalizations();
    EXPECT_TRUE(SerializableRegistrations().empty());
    // Start-up has to work again after finalization and put schema first in the registry. It also
    // leaves the registry filled rather than empty when the test ends.
    RunUnitStartups();
    ASSERT_FALSE(SerializableRegistrations().empty());
    EXPECT_EQ("schema", SerializableRegistrations().front().Name);
}

}  // namespace
}  // namespace velmora
