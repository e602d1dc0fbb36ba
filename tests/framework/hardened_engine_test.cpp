// Engine, access point and connector fields read from a damaged file: each is
// either refused as a whole or repaired so that nothing dangles or overruns.
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Bytes;
using test::Doc;
using test::ReplaceOnce;

// Identities and magic numbers of network.bb (see make_fixtures.py).
constexpr std::uint32_t A = 0x20000, FA = 0x20100, MA = 0x20200, B = 0x20300, FB = 0x20400,
                        MB = 0x20500, P = 0x20600, A_ACT = 0x2F000, A_WTS = 0x2F100,
                        B_WTS = 0x2F300;

std::vector<std::uint8_t> Network() {
    return test::Fixture("network.bb");
}

NSoma* SomaA(Doc& d) {
    return DynamicCast<NSoma>(d.root().Children()[0]);
}
NSoma* SomaB(Doc& d) {
    return DynamicCast<NSoma>(d.root().Children()[1]);
}

TEST(HardenedEngine, BadCountsAreRefused) {
    struct Case {
        const char* what;
        Bytes from, to;
    };
    const Case cases[] = {
        {"17 ports", Bytes{}.u32(1).ref(MA, 1).u32(0), Bytes{}.u32(1).ref(MA, 1).u32(17)},
        {"-1 ports", Bytes{}.u32(1).ref(MA, 1).u32(0), Bytes{}.u32(1).ref(MA, 1).u32(0xFFFFFFFF)},
        {"connector list of a billion", Bytes{}.u32(1).ref(FA, 1),
         Bytes{}.u32(0x40000000).ref(FA, 1)},
        {"weight count beyond the data", Bytes{}.ref(A_WTS, 1).u16(0).u16(1).u32(0x3F000000).u32(0),
         Bytes{}.ref(A_WTS, 1).u16(0).u16(1).u32(0x3F000000).u32(0x3FFFFFFF)},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = Network();
        ASSERT_TRUE(ReplaceOnce(bytes, c.from, c.to)) << c.what;
        Doc d;
        EXPECT_EQ(d.doc.OpenBytes(bytes), "Unexpected file format.") << c.what;
        EXPECT_TRUE(d.root().Children().empty()) << c.what;
    }

    // An access point list that holds something else.
    Bytes wrong =
        Bytes::Document(1).newClass("NEngine").object(6000, 5000, 1, 0).rect(0, 0, 32, 32);
    wrong.rect(0, 0, 0, 0)
        .u16(0)
        .u16(1)
        .newClass("NObList")
        .u16(1)
        .newClass("NObject")
        .object(6001, 0, 0, 0);
    Doc d;
    EXPECT_EQ(d.doc.OpenBytes(wrong.b), "Unexpected file format.");
}

// An access point record, announcing its class, without children.
Bytes PointRecord(std::uint32_t id, std::uint32_t owner, const std::string& name) {
    Bytes b;
    b.newClass("NSpatialAccess").object(id, 0, 0, 0).ref(owner, 0).ref(0, 0);
    b.u32(0).u32(1).u32(1).u16(0).u16(0).u32(0xFFFFFFFF).u32(0).u32(0).u32(0);
    for (std::size_t i = 0; i < NSpatialAccess::kNameBytes; ++i)
        b.u16(i < name.size() ? static_cast<std::uint8_t>(name[i]) : 0);
    return b;
}

Bytes Concat(Bytes a, const Bytes& b) {
    a.b.insert(a.b.end(), b.b.begin(), b.b.end());
    return a;
}

TEST(HardenedEngine, AccessPointsOutsideAnAccessPointListAreRefused) {
    // Each point below is named by A, and names A as its owner: kept, it would
    // be destroyed on its own while A's kernel still writes through it.
    constexpr std::uint32_t STRAY = 0x2F800;
    struct Case {
        const char* what;
        std::vector<std::pair<Bytes, Bytes>> edits;
        Bytes appended;  // after the last component of the root
    };
    const Case cases[] = {
        {"on the root, as A's Weights",
         {{Bytes{}.u32(0x1FF00).ref(0, 10).u16(3), Bytes{}.u32(0x1FF00).ref(0, 10).u16(4)},
          {Bytes{}.ref(A_ACT, 1).ref(A_WTS, 1), Bytes{}.ref(A_ACT, 1).ref(STRAY, 1)}},
         PointRecord(STRAY, A, "Weights")},
        {"under A's input connector, as A's Activity",
         {{Bytes{}.u32(FA).ref(A, 2).u16(0),
           Concat(Bytes{}.u32(FA).ref(A, 2).u16(1), PointRecord(STRAY, A, "Activity"))},
          {Bytes{}.ref(A_ACT, 1).ref(A_WTS, 1), Bytes{}.ref(STRAY, 1).ref(A_WTS, 1)}},
         {}},
        {"a listed point with a component standing on it",
         {{Bytes{}.u32(A_WTS).ref(0, 0).u16(0),
           Bytes{}.u32(A_WTS).ref(0, 0).u16(1).newClass("NObject").object(STRAY, 0, 0, 0)}},
         {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = Network();
        for (const auto& [from, to] : c.edits) ASSERT_TRUE(ReplaceOnce(bytes, from, to)) << c.what;
        bytes.insert(bytes.end(), c.appended.b.begin(), c.appended.b.end());
        Doc d;
        EXPECT_EQ(d.doc.OpenBytes(bytes), "Unexpected file format.") << c.what;
        EXPECT_TRUE(d.root().Children().empty()) << c.what;
    }
}

TEST(HardenedEngine, ASomaKeepsOnlyAccessPointsOfItsOwnList) {
    // B's "Weights" names A as its owner, and A uses it as its own "Weights";
    // the list a point is read into names its owner, so A gets no "Weights".
    std::vector<std::uint8_t> bytes = Network();
    ASSERT_TRUE(ReplaceOnce(bytes, Bytes{}.u32(B_WTS).ref(0, 0).u16(0).ref(B, 0),
                            Bytes{}.u32(B_WTS).ref(0, 0).u16(0).ref(A, 0)));
    ASSERT_TRUE(ReplaceOnce(bytes, Bytes{}.ref(A_ACT, 1).ref(A_WTS, 1),
                            Bytes{}.ref(A_ACT, 1).ref(B_WTS, 1)));
    auto d = std::make_unique<Doc>();
    ASSERT_EQ(d->doc.OpenBytes(bytes), std::nullopt);
    NSoma* a = SomaA(*d);
    NSoma* b = SomaB(*d);
    EXPECT_EQ(a->weightsAccess, nullptr);
    EXPECT_EQ(b->FindAccessPoint("Weights")->owner, b);

    // B goes on its own; jogging, resetting and firing A touch nothing of B's.
    b->Destroy();
    delete b;
    d->root().ForEach([](NObject& o) { o.Jog(); });
    d->root().ForEach([](NObject& o) { o.ResetState(); });
    a->kernel->fire();
    d.reset();
}

TEST(HardenedEngine, AMillionIdentitiesInOneInputListOpen) {
    // 8 MB of references to one connector: each costs the same, so the file
    // opens at once (pending fix-ups were once searched for every one).
    constexpr std::uint32_t n = 1'000'000;
    Bytes list;
    list.u32(n);
    list.b.reserve(4 + 8 * std::size_t{n});
    for (std::uint32_t i = 0; i < n; ++i) list.ref(i % 2 ? FA : 0x7000000 + i, 1);
    std::vector<std::uint8_t> bytes = Network();
    ASSERT_TRUE(ReplaceOnce(bytes, Bytes{}.u32(1).ref(FA, 1), list));
    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(bytes), std::nullopt);
    ASSERT_EQ(SomaA(d)->inputConnectors.size(), 1u) << "kept once";
    EXPECT_EQ(SomaA(d)->inputConnectors[0]->owner, SomaA(d));
}

TEST(HardenedEngine, AnUnterminatedNameAndAnOddAnchorCodeAreReadSafely) {
    // A's "Weights": owner A, nobody attached, 0 x 1, code 1, no filters, anchor
    // not computed, then its name buffer.
    auto record = [](std::uint32_t code, const std::string& name, int zeros) {
        Bytes b;
        b.ref(A, 0).ref(0, 0).u32(0).u32(1).u32(code).u16(0).u16(0);
        b.u32(0xFFFFFFFF).u32(0).u32(0).u32(0);
        for (char ch : name) b.u16(static_cast<std::uint8_t>(ch));
        for (int i = 0; i < zeros; ++i) b.u16(0);
        return b;
    };
    std::vector<std::uint8_t> bytes = Network();
    ASSERT_TRUE(
        ReplaceOnce(bytes, record(1, "Weights", 121), record(99, std::string(128, 'W'), 0)));

    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(bytes), std::nullopt);
    NSoma* a = SomaA(d);
    NSpatialAccess* point = a->FindAccessPoint(std::string(128, 'W'));
    ASSERT_NE(point, nullptr);
    EXPECT_EQ(point->AnchorCode(), 0);
    EXPECT_EQ(d.doc.SaveBytes(), bytes) << "what was read is written back as it was";

    // Attaching to it computes the anchor of code 0 without reading past anything.
    auto* injector = new test::TestInjector;
    injector->OnCreate();
    a->AddChild(injector);
    injector->SelectAccessName(point->Name());
    EXPECT_EQ(point->attached, injector);
    EXPECT_EQ(injector->rect.left, a->rect.left);
}

TEST(HardenedEngine, LinksTheFileStatesOneWayOnlyAreDropped) {
    struct Case {
        const char* what;
        Bytes from, to;
        void (*check)(Doc&);
    };
    const Case cases[] = {
        // B's "Activity" (owner B, nobody attached, code 2) names probe P, which stands on A.
        {"a point claims a probe that stands on another engine",
         Bytes{}.ref(B, 0).ref(0, 0).u32(1).u32(1).u32(2),
         Bytes{}.ref(B, 0).ref(P, 0).u32(1).u32(1).u32(2),
         [](Doc& d) { EXPECT_EQ(SomaB(d)->FindAccessPoint("Activity")->attached, nullptr); }},
        {"a male names a female that does not name it back", Bytes{}.ref(B, 8).ref(0, 8).ref(0, 8),
         Bytes{}.ref(B, 8).ref(FA, 8).ref(0, 8),
         [](Doc& d) {
             EXPECT_EQ(SomaB(d)->outputConnectors[0]->mate, nullptr);
             EXPECT_EQ(SomaB(d)->kernel->linkedOutputs().size(), 0u);
             EXPECT_EQ(SomaA(d)->kernel->fanIn(), 0);
         }},
        {"an input is mated to a male that belongs to nobody",
         Bytes{}.ref(A, 7).ref(FB, 7).ref(0, 7), Bytes{}.ref(0, 7).ref(FB, 7).ref(0, 7),
         [](Doc& d) {
             EXPECT_TRUE(SomaB(d)->inputConnectors.empty()) << "removed, with its mate";
             EXPECT_TRUE(SomaA(d)->outputConnectors.empty());
             EXPECT_EQ(SomaB(d)->kernel->fanIn(), 0);
             std::size_t connectors = 0;
             d.root().ForEach(
                 [&](NObject& o) { connectors += o.IsKindOf(NConnector::classRecord); });
             EXPECT_EQ(connectors, 2u);
         }},
        {"a stacked probe that chose another name", Bytes{}.u8(14).text("Stacked Access"),
         Bytes{}.u8(14).text("Stacked Ac$ess"),
         [](Doc& d) {
             auto* probe = DynamicCast<NAccess>(SomaA(d)->Children()[1]);
             ASSERT_NE(probe, nullptr);
             EXPECT_EQ(probe->stackedAccess, nullptr);
         }},
        {"a soma's Activity and Weights name the same point", Bytes{}.ref(A_ACT, 1).ref(A_WTS, 1),
         Bytes{}.ref(A_ACT, 1).ref(A_ACT, 1),
         [](Doc& d) {
             EXPECT_EQ(SomaA(d)->weightsAccess, nullptr);
             EXPECT_EQ(SomaA(d)->FindAccessPoint("Activity")->rows, 1) << "shows the activity";
         }},
        {"an engine lists another engine's connector", Bytes{}.u32(1).ref(MB, 5),
         Bytes{}.u32(1).ref(MA, 5),
         [](Doc& d) {
             EXPECT_TRUE(SomaB(d)->outputConnectors.empty());
             EXPECT_EQ(SomaA(d)->outputConnectors.size(), 1u);
         }},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> bytes = Network();
        ASSERT_TRUE(ReplaceOnce(bytes, c.from, c.to)) << c.what;
        auto d = std::make_unique<Doc>();
        ASSERT_EQ(d->doc.OpenBytes(bytes), std::nullopt) << c.what;
        c.check(*d);
        d.reset();  // tearing down must not touch anything twice (sanitizers)
    }
}

TEST(HardenedEngine, AConnectorRemovedOnReadingLeavesNobodyPointingAtIt) {
    // MA belongs to nobody, so B drops FB and MA; FA claims MA as well.
    std::vector<std::uint8_t> bytes = Network();
    ASSERT_TRUE(ReplaceOnce(bytes, Bytes{}.ref(A, 7).ref(FB, 7).ref(0, 7),
                            Bytes{}.ref(0, 7).ref(FB, 7).ref(0, 7)));
    ASSERT_TRUE(ReplaceOnce(bytes, Bytes{}.ref(A, 2).ref(0, 2), Bytes{}.ref(A, 2).ref(MA, 2)));
    auto d = std::make_unique<Doc>();
    ASSERT_EQ(d->doc.OpenBytes(bytes), std::nullopt);
    EXPECT_EQ(SomaA(*d)->inputConnectors[0]->mate, nullptr);
    EXPECT_TRUE(SomaB(*d)->inputConnectors.empty());
    d.reset();
}

TEST(HardenedEngine, AnInputListedByAnEngineItDoesNotStandOnBelongsToNobody) {
    // FA stands on A but names B as owner, and B lists FA instead of FB.
    std::vector<std::uint8_t> bytes = Network();
    ASSERT_TRUE(ReplaceOnce(bytes, Bytes{}.ref(A, 2).ref(0, 2), Bytes{}.ref(B, 2).ref(0, 2)));
    ASSERT_TRUE(ReplaceOnce(bytes, Bytes{}.u32(1).ref(FB, 5), Bytes{}.u32(1).ref(FA, 5)));
    auto d = std::make_unique<Doc>();
    ASSERT_EQ(d->doc.OpenBytes(bytes), std::nullopt);
    EXPECT_TRUE(SomaA(*d)->inputConnectors.empty());
    EXPECT_TRUE(SomaB(*d)->inputConnectors.empty());
    EXPECT_EQ(DynamicCast<NConnector>(SomaA(*d)->Children()[0])->owner, nullptr);
    d.reset();  // every connector is destroyed once
}

TEST(HardenedEngine, ALoopReadFromAFileIsBrokenWithItsMessage) {
    // B's free male now mates A's free female: A -> B -> A.
    std::vector<std::uint8_t> bytes = Network();
    ASSERT_TRUE(ReplaceOnce(bytes, Bytes{}.ref(B, 8).ref(0, 8).ref(0, 8),
                            Bytes{}.ref(B, 8).ref(FA, 8).ref(0, 8)));
    ASSERT_TRUE(ReplaceOnce(bytes, Bytes{}.ref(A, 2).ref(0, 2), Bytes{}.ref(A, 2).ref(MB, 2)));
    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(bytes), std::nullopt);
    ASSERT_FALSE(d.sink.shown.empty());
    EXPECT_EQ(d.sink.shown[0].text, "NSoma 5 has detected an infinite loop in the data flow.");
    NSoma* a = SomaA(d);
    NSoma* b = SomaB(d);
    EXPECT_EQ(a->kernel->fanIn() + b->kernel->fanIn(), 1) << "one direction stands";
}

}  // namespace
}  // namespace velmora
