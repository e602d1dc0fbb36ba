/*
 * Checks the object tree that everything on a breadboard hangs in: hit testing, bounds, moving,
 * numbering, notices, teardown, copying and archiving. The tests put icons under the root of a
 * fresh Doc and then read its document and view, which record the modified flag, the invalidated
 * rectangles and the deselected objects. Coordinates grow downwards, and a component's rectangle
 * spans its own icon and what is stacked up and to the right of it. AddChild numbers each newcomer
 * from a counter in the root, so the order of the AddChild calls decides the numbers that later
 * lines expect. An object taken out of the tree is deleted by the test that took it out.
 */
#include <gtest/gtest.h>

#include <memory>

#include "framework/npalette_view.h"
#include "framework/nview.h"
#include "platform/device_context.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Doc;
using test::MakeIcon;

// An icon of 32 x 32 at (100, 500) with a child stacked up and to the right.
struct Stack : Doc {
    // MakeIcon takes the left and bottom edge, so the two icons cover (100,468,132,500) and
    // (132,436,164,468) and touch at one corner. RecalcBounds then stretches the base's rectangle
    // over both. The base joins the root first, so it gets number 1 and the top number 2.
    Stack() {
        base = MakeIcon(100, 500);
        root().AddChild(base);
        top = MakeIcon(132, 468);
        base->AddChild(top);
        base->RecalcBounds();
    }
    // Both pointers only borrow: the objects hang in the tree below the root.
    NImageView* base;
    NImageView* top;
};

TEST(HitTest, StackedIconsAnswerByIconNotByBounds) {
    Stack s;
    // Left and bottom are the base icon's own, while top and right come from the child.
    EXPECT_EQ(s.base->rect, (Rect{100, 436, 164, 500}));

    struct Case {
        const char* what;
        Point p;
        const NObject* exclude;
        const char* expected;  // "base", "top" or "none"
    };
    // The base's bounds enclose (110,450), but neither icon does, so a test by bounds would answer
    // wrongly there. The right edge 164 is already outside. Excluding an object excludes its whole
    // subtree, as the last case shows.
    const Case cases[] = {
        {"base icon", {110, 490}, nullptr, "base"},
        {"child icon", {140, 450}, nullptr, "top"},
        {"inside bounds, on no icon", {110, 450}, nullptr, "none"},
        {"right edge is outside", {164, 450}, nullptr, "none"},
        {"child excluded: the component under it answers", {140, 450}, nullptr, "top"},
        {"excluded child gives nothing where only it lies", {140, 450}, s.top, "none"},
        {"excluded base", {110, 490}, s.base, "none"},
        {"excluded base takes what stands on it along", {140, 450}, s.base, "none"},
    };
    for (const Case& c : cases) {
        NObject* hit = s.root().HitTest(c.p, c.exclude);
        // Turns the pointer into a name so that a failure prints something readable; "other"
        // catches an answer such as the root itself.
        const char* got = hit == s.base ? "base" : hit == s.top ? "top" : hit ? "other" : "none";
        EXPECT_STREQ(got, c.expected) << c.what;
    }
}

TEST(HitTest, ExcludedDraggedIconRevealsTheComponentUnderIt) {
    Doc d;
    // The icons cover (100,468,132,500) and (110,458,142,490), so the point (115,480) lies on
    // both.
    NImageView* under = MakeIcon(100, 500);
    NImageView* dragged = MakeIcon(110, 490);
    d.root().AddChild(under);
    d.root().AddChild(dragged);
    EXPECT_EQ(d.root().HitTest({115, 480}, nullptr), dragged);  // tail of the list first
    EXPECT_EQ(d.root().HitTest({115, 480}, dragged), under);
}

TEST(RecalcBounds, IgnoresChildrenLeftOfOrBelowTheIcon) {
    Stack s;
    // These icons reach left to 60 and down to 540. Had they counted, the base's left and bottom
    // edges, from which its own icon is placed, would have shifted.
    NImageView* left = MakeIcon(60, 480);
    NImageView* below = MakeIcon(120, 540);
    s.base->AddChild(left);
    s.base->AddChild(below);
    s.base->RecalcBounds();
    EXPECT_EQ(s.base->rect, (Rect{100, 436, 164, 500}));
}

TEST(MoveTo, RelativeToParentCountsUpFromItsBottomLeft) {
    Stack s;
    // From the parent's left edge 100 and bottom edge 500, the offset {10, 20} gives a left edge
    // of 110 and a bottom edge of 480.
    s.top->MoveTo({10, 20});
    EXPECT_EQ(s.top->rect, (Rect{110, 448, 142, 480}));
    s.base->MoveTo({0, 0});  // on the root: the new top-left corner
    EXPECT_EQ(s.base->rect.left, 0);
    EXPECT_EQ(s.base->rect.top, 0);
    // The base's top was still 436, because moving the child did not shrink its bounds. The shift
    // is therefore (-100, -436), which takes 110 to 10 and 448 to 12.
    EXPECT_EQ(s.top->rect, (Rect{10, 12, 42, 44})) << "descendants move with it";
}

TEST(PlaceAt, CentresTheIconOnThePointAndGrowsTheParent) {
    Stack s;
    // The point is 100 + 16 = 116 across and 500 - 80 = 420 down. Going back half of 32 on each
    // axis puts the icon at (100, 404).
    s.top->PlaceAt(16, 80, -0.5f, -0.5f);
    EXPECT_EQ(s.top->rect, (Rect{100, 404, 132, 436}));
    // The parent's bounds are worked out afresh: the top rises to 404 and the right edge falls
    // back from 164 to 132.
    EXPECT_EQ(s.base->rect, (Rect{100, 404, 132, 500}));
}

// Follows the counter step by step: a takes 1 and b takes 2, then b is set to 5 by hand, c takes
// 3, e takes 4, and f skips 5 and takes 6.
TEST(MagicNumbers, NewObjectsTakeTheLowestFreeNumberAtOrAboveTheCounter) {
    Doc d;
    NImageView* a = MakeIcon(0, 100);
    d.root().AddChild(a);
    EXPECT_EQ(a->magicNumber, 1) << "first component after New";

    NImageView* b = MakeIcon(0, 200);
    ASSERT_TRUE(b->TrySetMagicNumber(7));  // not in a tree yet: nothing to clash with
    d.root().AddChild(b);
    EXPECT_EQ(b->magicNumber, 2) << "a pasted number is replaced by the counter's";

    // Setting a number by hand leaves the counter where it is, so c still gets 3 afterwards. A
    // number already used in the tree is refused and the old one stays.
    ASSERT_TRUE(b->TrySetMagicNumber(5));
    EXPECT_FALSE(b->TrySetMagicNumber(1)) << "used by a";
    EXPECT_EQ(b->magicNumber, 5);

    NImageView* c = MakeIcon(0, 300);
    d.root().AddChild(c);
    EXPECT_EQ(c->magicNumber, 3);
    NImageView* e = MakeIcon(0, 400);
    c->AddChild(e);
    EXPECT_EQ(e->magicNumber, 4) << "stacked objects are numbered by the root too";
    NImageView* f = MakeIcon(0, 500);
    d.root().AddChild(f);
    EXPECT_EQ(f->magicNumber, 6) << "5 is taken by b";
    EXPECT_EQ(d.root().NextMagicNumber(), 7);
}

TEST(Tree, AddChildAndDetachNotifyMarkAndRedraw) {
    struct Watcher : NObject {
        std::vector<std::string> seen;
        void OnObjectAdded(NObject& o) override {
            seen.push_back("added " + std::to_string(o.magicNumber));
        }
        void OnObjectRemoved(NObject& o) override {
            seen.push_back("removed " + std::to_string(o.magicNumber));
        }
    };
    Doc d;
    auto* watcher = new Watcher;
    d.root().AddChild(watcher);
    // Adding the watcher has marked the document too, so both records are cleared to leave only
    // what the icon causes.
    d.doc.SetModifiedFlag(false);
    d.view.invalidated.clear();

    NImageView* icon = MakeIcon(10, 50);
    d.root().AddChild(icon);
    EXPECT_TRUE(d.doc.IsModified());
    ASSERT_FALSE(d.view.invalidated.empty());
    EXPECT_EQ(d.view.invalidated.back(), icon->rect);

    // Detach hands the icon back to the caller, hence the delete at the end.
    icon->Detach();
    EXPECT_EQ(icon->Parent(), nullptr);
    EXPECT_EQ(d.root().Children().size(), 1u);
    // The watcher hears of its own arrival as well, and each notice comes when the number is
    // already assigned.
    EXPECT_EQ(watcher->seen, (std::vector<std::string>{"added 1", "added 2", "removed 2"}));
    delete icon;
}

TEST(Tree, TakingTheWholeBreadboardApartTellsEachObjectOnce) {
    // Counts every removal notice any of them receives.
    static std::size_t notices = 0;
    struct Counter : NObject {
        void OnObjectRemoved(NObject& o) override {
            ++notices;
            // Passes the notice on, so the base class still does its own part.
            NObject::OnObjectRemoved(o);
        }
    };
    constexpr std::size_t n = 2000;
    Doc d;
    for (std::size_t i = 0; i < n; ++i) d.root().AddChild(new Counter);

    // One component that goes while the rest stay: every object hears of it.
    notices = 0;
    NObject* one = d.root().Children()[0];
    one->Destroy();
    delete one;
    // The count is n, not n - 1: the departing object gets the notice along with the 1999 that
    // stay.
    EXPECT_EQ(notices, n);

    // The whole breadboard: only what leaves is told, so the work grows with
    // the number of objects, not with its square.
    notices = 0;
    d.doc.New();
    EXPECT_TRUE(d.root().Children().empty());
    // Each of the 1999 remaining objects is told once. Telling all of them about each removal
    // would take millions of calls.
    EXPECT_EQ(notices, n - 1);
}

TEST(Tree, DestroyTakesTheWholeSubtreeDownAndDeselectsIt) {
    Stack s;
    // Stands on the upper right corner of the top icon, which makes a chain of three.
    NImageView* third = MakeIcon(164, 436);
    s.top->AddChild(third);
    s.base->Destroy();
    // Destroy takes the object out of the tree but does not free it.
    delete s.base;
    EXPECT_TRUE(s.root().Children().empty());
    // One deselection each for the base, the top and the third icon, so that no view keeps a
    // pointer to an object that is gone.
    EXPECT_EQ(s.view.deselected.size(), 3u);
}

TEST(Tree, ContainsAndTopComponentAndCanDropOn) {
    Stack s;
    EXPECT_TRUE(s.base->Contains(s.top));
    EXPECT_FALSE(s.top->Contains(s.base));
    EXPECT_EQ(s.top->GetTopComponent(), s.base);
    EXPECT_EQ(s.base->GetTopComponent(), s.base);
    EXPECT_FALSE(s.base->CanDropOn(s.top)) << "not onto its own stack";
    EXPECT_FALSE(s.base->CanDropOn(s.base));
    // Dropping onto the present parent is allowed; only the object itself and its own descendants
    // are ruled out.
    EXPECT_TRUE(s.top->CanDropOn(s.base));
    EXPECT_EQ(s.top->FindRoot(), &s.root());

    // With a cycle, a walk up through the parents would never reach an end.
    s.base->AddChild(&s.root());  // a cycle is refused
    EXPECT_EQ(s.root().Parent(), nullptr);
}

TEST(Tree, TraversalsArePreOrder) {
    Stack s;
    NImageView* second = MakeIcon(300, 500);
    s.root().AddChild(second);
    std::vector<std::int32_t> order;
    s.root().ForEach([&](NObject& o) { order.push_back(o.magicNumber); });
    // The root comes first and shows 4, the next number to give out after 1, 2 and 3.
    EXPECT_EQ(order, (std::vector<std::int32_t>{4, 1, 2, 3}));  // root holds the counter

    std::vector<NObject*> views;
    s.root().Collect(views, [](NObject& o) { return o.IsKindOf(NImageView::classRecord); });
    EXPECT_EQ(views, (std::vector<NObject*>{s.base, s.top, second}));
    // The callback returns a pointer, and the first one that is not null ends the search and
    // becomes the result.
    EXPECT_EQ(s.root().FindFirst([](NObject& o) { return o.magicNumber == 2 ? &o : nullptr; }),
              s.top);
    EXPECT_FALSE(s.root().All([](NObject& o) { return o.magicNumber != 2; }));
}

TEST(Actions, ListedByCategory) {
    NObject o;
    o.AddAction("Stop network", "Sender Control");
    o.AddAction("Reset network", "Sender Control");
    o.AddAction("Attach To Buffer", "Data Storage");

    std::vector<std::string> names;
    const ActionReceiver collect = [&](const std::string& n) { names.push_back(n); };
    // Returns the object itself when it has an action in the category and null when it has none,
    // so the result alone answers whether there is something to list.
    EXPECT_EQ(o.ListActions(&collect, "Sender Control"), &o);
    EXPECT_EQ(names, (std::vector<std::string>{"Stop network", "Reset network"}));

    names.clear();
    EXPECT_EQ(o.ListActions(&collect, "Nothing"), nullptr);
    EXPECT_TRUE(names.empty());
    // Without a receiver the call is a plain question and nothing is listed.
    EXPECT_EQ(o.ListActions(nullptr, "Data Storage"), &o);
}

TEST(Draw, IconsHeadFirstAndAnimatedIconsAloneAndStretched) {
    Stack s;
    RecordingDeviceContext dc;
    s.root().Draw(dc);
    // Drawing goes from the head of the list and hit testing from its tail, so among siblings the
    // icon drawn last, on top, is also the one that answers a click.
    EXPECT_EQ(dc.calls, (std::vector<std::string>{"icon 32008 (100,468,132,500)",
                                                  "icon 32008 (132,436,164,468)"}));
    dc.calls.clear();
    // At half scale the icon is 16 wide and high. Its left and bottom edges stay at 100 and 500,
    // and the child is not drawn.
    s.base->scale = 0.5f;
    s.root().Draw(dc);
    EXPECT_EQ(dc.calls, (std::vector<std::string>{"icon 32008 (100,484,116,500)"}));
}

TEST(Duplicate, ReferencesInsideFollowTheCopyAndThoseOutsideBecomeNull) {
    test::RegisterToyClasses();
    Doc d;
    auto* outside = new test::TestLink;
    auto* a = new test::TestLink;
    auto* b = new test::TestLink;
    d.root().AddChild(outside);
    d.root().AddChild(a);
    a->AddChild(b);
    a->partner = b;
    b->partner = outside;
    a->label = "the copied one";

    // The copy belongs to no tree, so the unique_ptr owns it until it is pasted.
    std::unique_ptr<NObject> copy(a->Duplicate());
    auto* a2 = DynamicCast<test::TestLink>(copy.get());
    ASSERT_NE(a2, nullptr);
    EXPECT_EQ(a2->Parent(), nullptr);
    EXPECT_EQ(a2->label, "the copied one");
    // The number is copied unchanged; it can clash with nothing while the copy has no root.
    EXPECT_EQ(a2->magicNumber, a->magicNumber);
    ASSERT_EQ(a2->Children().size(), 1u);
    auto* b2 = DynamicCast<test::TestLink>(a2->Children()[0]);
    ASSERT_NE(b2, nullptr);
    EXPECT_EQ(b2->Parent(), a2);
    EXPECT_EQ(a2->partner, b2) << "inside the copy";
    EXPECT_EQ(b2->partner, nullptr) << "outside the copy";
    EXPECT_EQ(a->partner, b) << "the original is untouched";

    // Pasting the copy gives it a fresh number.
    d.root().AddChild(copy.release());
    // Three objects have taken 1 to 3, so the copy trades its 2 for the next free number. Its
    // pointer a2 stays usable, as release gave up ownership without deleting.
    EXPECT_NE(a2->magicNumber, a->magicNumber);
}

// Every archived class can be created by name, written and read back as itself.
TEST(Registry, EveryClassRoundTripsThroughAnArchive) {
    for (const ClassRecord* cls : AllClasses()) {
        ASSERT_NE(cls->create, nullptr) << cls->name;
        EXPECT_EQ(FindClass(cls->name), cls);
        std::unique_ptr<Persistent> object = cls->create();
        // Compares addresses, since each class has a single record. A class that inherited its
        // parent's record would fail here.
        ASSERT_EQ(&object->GetRuntimeClass(), cls) << cls->name;

        Archive out;
        out.WriteObject(object.get());
        Archive in(out.Bytes());
        std::unique_ptr<Persistent> back = in.ReadObject(*cls, false);
        EXPECT_EQ(&back->GetRuntimeClass(), cls) << cls->name;
        // Reading must use up exactly the bytes that writing produced, or the next object in a
        // real file would start in the wrong place.
        EXPECT_TRUE(in.AtEnd()) << cls->name;
        Archive again;
        again.WriteObject(back.get());
        // Writing the object again and comparing bytes covers the stored fields without a
        // comparison for each class.
        EXPECT_EQ(again.Bytes(), out.Bytes()) << cls->name;
    }
    EXPECT_EQ(FindClass("NoSuchClass"), nullptr);
    // The loop above sees only what is registered, so a class missing from the registry would pass
    // unnoticed without this fixed list.
    for (const char* name :
         {"NObject", "NObList", "NView", "NImageView", "NPaletteView", "NEngine", "NLevelEngine",
          "NLatticeEngine", "NSoma", "NSpatialAccess", "NAccess", "NConnector", "NFemaleConnector",
          "NMaleConnector", "NCable", "NControl", "NStaticControl"})
        EXPECT_NE(FindClass(name), nullptr) << name;
}

}  // namespace
}  // namespace velmora
