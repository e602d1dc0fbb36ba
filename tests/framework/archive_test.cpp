/*
 * Checks the stored form of a breadboard, from single strings up to whole documents. The lower
 * tests drive an Archive directly and compare bytes, while the document tests open or save through
 * Doc and then examine the tree, its references and its identities. References are stored as
 * identities and become pointers only in a pass after reading, which is why several tests save,
 * open into a second Doc and compare objects by position. The last test records the order of those
 * passes, for a file and for a copy.
 */
#include <gtest/gtest.h>

#include <set>

#include "framework/archive.h"
#include "framework/noblist.h"
#include "framework/nview.h"
#include "support/bytes.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Doc;
using test::Fixture;

// The fixture holds one string of each length below, in this order. Writing each back and
// comparing all the bytes also checks that the writer picks the same length form as the file.
TEST(Strings, EachLengthBoundaryReadsAndWritesLikeTheReferenceEncoder) {
    const std::vector<std::uint8_t> bytes = Fixture("strings.bin");
    Archive in(bytes);
    Archive out;
    // 254 is the last length held in one byte, since 0xFF announces a word. 65533 is the last held
    // in the word, since 0xFFFE is no length and 0xFFFF announces a dword, so 65534 already takes
    // the dword.
    for (std::size_t length : {0u, 1u, 254u, 255u, 256u, 65533u, 65534u}) {
        const std::string s = in.ReadString();
        EXPECT_EQ(s, std::string(length, 'x'));
        out.WriteString(s);
    }
    EXPECT_TRUE(in.AtEnd());
    EXPECT_EQ(out.Bytes(), bytes);
}

TEST(Strings, BadLengthsAreFormatErrors) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> bytes;
        ArchiveError::Kind kind;
    };
    // Each case is cut or spoiled at a different stage of reading the length. The 4 GB one says
    // 0xFFFFFFF0 and must be refused by comparing with the data left: a failed allocation would
    // not arrive as an ArchiveError.
    const Case cases[] = {
        {"byte length beyond the data", {5, 'a', 'b'}, ArchiveError::Kind::EndOfFile},
        {"word length beyond the data", {0xFF, 0x00, 0x01, 'a'}, ArchiveError::Kind::EndOfFile},
        {"dword length of 4 GB",
         {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0xFF},
         ArchiveError::Kind::EndOfFile},
        {"0xFFFE is no length", {0xFF, 0xFE, 0xFF, 'a'}, ArchiveError::Kind::BadFormat},
        {"no length at all", {0xFF, 0x01}, ArchiveError::Kind::EndOfFile},
    };
    for (const Case& c : cases) {
        Archive in(c.bytes);
        try {
            in.ReadString();
            // Reached only if the read did not throw.
            ADD_FAILURE() << c.what;
        } catch (const ArchiveError& e) {
            EXPECT_EQ(e.kind(), c.kind) << c.what;
        }
    }
}

TEST(ObjectTags, ASecondObjectOfAClassNamesTheClassByIndex) {
    NObList first;
    NObList second;
    NImageView icon;
    Archive out;
    out.WriteObject(&first);
    out.WriteObject(&second);
    out.WriteObject(&icon);
    out.WriteObject(&first);  // once written, an object is its index
    out.WriteObject(nullptr);
    // Classes and objects share one numbering from 1, with 0 kept for null. The high bit marks a
    // class index, so 0x8001 means a new object of class 1, while 0x0002 refers back to object 2,
    // the first list.
    const std::vector<std::uint8_t> expected = test::Bytes{}
                                                   .newClass("NObList")
                                                   .u16(0)  // class 1, object 2, empty list
                                                   .u16(0x8001)
                                                   .u16(0)  // object 3
                                                   .newClass("NImageView")
                                                   .object(1001, 0, 0, 0)
                                                   .rect(0, 0, 0, 0)  // class 4, object 5
                                                   .u16(0x0002)
                                                   .u16(0x0000)
                                                   .b;
    EXPECT_EQ(out.Bytes(), expected);
}

TEST(ObjectTags, MoreThan32766ClassesAndObjectsAreRefused) {
    NObject o;
    // Keeps every list alive until the end. The archive knows an object it has written by its
    // address, and a freed address used again would pass for one already written.
    std::vector<std::unique_ptr<NObList>> lists;
    Archive out;
    out.WriteObject(&o);  // class and object: 2 indices
    // The first list takes a class and an object index, the others one each: 2 + 32763 + 1 =
    // 32766, which uses up the range. The next object is the first to be refused.
    for (int i = 0; i < 32763; ++i) {
        lists.push_back(std::make_unique<NObList>());
        out.WriteObject(lists.back().get());  // the first also takes a class index
    }
    NObList one_too_many;
    EXPECT_THROW(out.WriteObject(&one_too_many), ArchiveError);
}

// Files written by the reference encoder come back byte for byte.
TEST(Fixtures, ReadAndWrittenBackAreByteIdentical) {
    for (const char* name : {"empty.bb", "stack.bb", "size3000x500.bb", "links.bb", "network.bb"}) {
        Doc d;
        const std::vector<std::uint8_t> original = Fixture(name);
        // An open or save yields nullopt on success, otherwise an error.
        ASSERT_EQ(d.doc.OpenBytes(original), std::nullopt) << name;
        EXPECT_EQ(d.doc.SaveBytes(), original) << name;
    }
}

TEST(Fixtures, ReferencesResolveByIdentityAndStringsSurvive) {
    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(Fixture("links.bb")), std::nullopt);
    const NObList& top = d.root().Children();
    ASSERT_EQ(top.size(), 2u);
    auto* a = DynamicCast<test::TestLink>(top[0]);
    auto* c = DynamicCast<test::TestLink>(top[1]);
    ASSERT_TRUE(a && c);
    auto* b = DynamicCast<test::TestLink>(a->Children()[0]);
    ASSERT_NE(b, nullptr);
    // The two labels lie on either side of the change from a byte length to a word length.
    EXPECT_EQ(a->label.size(), 254u);
    EXPECT_EQ(b->label.size(), 255u);
    // The partner comes later in the file than the object naming it, so it can be looked up only
    // once the whole tree has been read.
    EXPECT_EQ(a->partner, c) << "forward reference";
    EXPECT_EQ(b->partner, a) << "backward reference";
    EXPECT_EQ(c->partner, b) << "into another stack";
    EXPECT_EQ(b->Parent(), a);
    // Three objects hold the numbers 1 to 3, so 4 is next.
    EXPECT_EQ(d.root().NextMagicNumber(), 4);

    Doc e;
    const std::vector<std::uint8_t> dangling = Fixture("dangling.bb");
    ASSERT_EQ(e.doc.OpenBytes(dangling), std::nullopt);
    EXPECT_EQ(DynamicCast<test::TestLink>(e.root().Children()[0])->partner, nullptr);
    std::vector<std::uint8_t> expected = dangling;
    const std::size_t partnerAt = expected.size() - 8;  // the last field is the partner REF
    // A reference whose identity belongs to no object is read as null and written back as 0. The
    // rest of the file, including the four bytes after the reference, must stay the same.
    std::fill_n(expected.begin() + static_cast<std::ptrdiff_t>(partnerAt), 4, 0);
    EXPECT_EQ(e.doc.SaveBytes(), expected);
}

TEST(Identities, UniqueAboveOneThousandAndStableOnceWritten) {
    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(Fixture("links.bb")), std::nullopt);
    auto* a = DynamicCast<test::TestLink>(d.root().Children()[0]);
    // A pasted copy carries the identities of what it was copied from.
    NObject* copy = a->Duplicate();
    d.root().AddChild(copy);
    auto* fresh = new test::TestLink;
    // The original and its copy share one identity at this point, so saving has to tell them apart
    // before it can store this reference.
    fresh->partner = a;
    d.root().AddChild(fresh);

    const std::vector<std::uint8_t> once = d.doc.SaveBytes();
    std::set<std::uint32_t> ids;
    std::size_t count = 0;
    d.root().ForEach([&](NObject& o) {
        ++count;
        EXPECT_GE(o.storedId, 1001u);
        // A set drops repeats, so its size equals the object count only if no two objects share an
        // identity.
        ids.insert(o.storedId);
    });
    EXPECT_EQ(ids.size(), count) << "every object has its own identity";
    // Of the two that shared an identity, the original keeps it and the copy is given a new one.
    EXPECT_EQ(a->storedId, 0x10000u) << "identities read from the file are kept";

    Doc again;
    ASSERT_EQ(again.doc.OpenBytes(once), std::nullopt);
    const NObList& top = again.root().Children();
    ASSERT_EQ(top.size(), 4u);
    auto* copyBack = DynamicCast<test::TestLink>(top[2]);
    auto* freshBack = DynamicCast<test::TestLink>(top[3]);
    ASSERT_TRUE(copyBack && freshBack);
    EXPECT_EQ(freshBack->partner, top[0]) << "points at the original, not at its copy";
    EXPECT_EQ(copyBack->partner, nullptr) << "its partner was outside the copy";
    // The child pointed at the original's top object, which was copied along with it, so its
    // reference now leads to the copy.
    EXPECT_EQ(DynamicCast<test::TestLink>(copyBack->Children()[0])->partner, copyBack);
    // Saving what was just read changes nothing, so the identities given out by the first save are
    // final.
    EXPECT_EQ(again.doc.SaveBytes(), once);
}

TEST(References, AReferenceListRoundTripsWithNullsAndStrangers) {
    Doc d;
    auto* a = new test::TestLink;
    auto* b = new test::TestLink;
    auto* hub = new test::TestHub;
    d.root().AddChild(a);
    d.root().AddChild(b);
    d.root().AddChild(hub);
    // The null and the repeated target must keep their places, so the list is compared by order
    // and length as well as content.
    hub->links = {b, nullptr, a, b};

    const std::vector<std::uint8_t> bytes = d.doc.SaveBytes();
    Doc e;
    ASSERT_EQ(e.doc.OpenBytes(bytes), std::nullopt);
    const NObList& top = e.root().Children();
    auto* hub2 = DynamicCast<test::TestHub>(top[2]);
    ASSERT_NE(hub2, nullptr);
    auto* a2 = DynamicCast<test::TestLink>(top[0]);
    auto* b2 = DynamicCast<test::TestLink>(top[1]);
    EXPECT_EQ(hub2->links, (std::vector<test::TestLink*>{b2, nullptr, a2, b2}));

    // Copied alone, the hub keeps the length of its list but none of its targets.
    std::unique_ptr<NObject> copy(hub2->Duplicate());
    // None of the targets were inside the copy, so all four entries become null, but the list is
    // not shortened.
    EXPECT_EQ(DynamicCast<test::TestHub>(copy.get())->links,
              (std::vector<test::TestLink*>(4, nullptr)));
}

// Records the passes run after reading, in the order they reach it.
class PassLog : public NObject {
    VELMORA_DECLARE_CLASS()
public:
    // Shared by every instance, because the objects that log are created while reading and the
    // test holds no pointer to them. It has to be cleared before each part that is compared.
    static inline std::vector<std::string> log;
    void ResolveReferences(const IdentityIndex& index) override {
        Note("resolve");
        NObject::ResolveReferences(index);
    }
    void ReloadIcon() override { Note("icon"); }
    void OnLoaded() override { Note("loaded"); }
    void ReconnectAfterLoad() override { Note("reconnect"); }
    void Link() override {
        Note("link");
        NObject::Link();
    }
    void ApplyLoadedWeights() override { Note("weights"); }
    void OpenWindowAfterLoad() override { Note("window"); }

private:
    void Note(const char* pass) {
        // The magic number tells the objects apart: the outer one is 1 and the inner one 2.
        log.push_back(std::string(pass) + " " + std::to_string(magicNumber));
    }
};
VELMORA_IMPLEMENT_CLASS(PassLog, NObject, 0);

TEST(LoadPasses, EachPassVisitsTheWholeTreeBeforeTheNextStarts) {
    // Reading creates objects by class name, so the class must be registered before the file is
    // opened.
    RegisterClass(PassLog::classRecord);
    Doc d;
    auto* outer = new PassLog;
    d.root().AddChild(outer);
    outer->AddChild(new PassLog);
    const std::vector<std::uint8_t> bytes = d.doc.SaveBytes();

    PassLog::log.clear();
    Doc e;
    ASSERT_EQ(e.doc.OpenBytes(bytes), std::nullopt);
    // Within a pass the parent comes before its child. No pass reaches an object before the
    // previous pass has finished with the whole tree, so linking, for example, can count on every
    // reference being resolved.
    EXPECT_EQ(PassLog::log, (std::vector<std::string>{
                                "resolve 1", "resolve 2", "icon 1", "icon 2", "loaded 1",
                                "loaded 2", "reconnect 1", "reconnect 2", "link 1", "link 2",
                                "weights 1", "weights 2", "window 1", "window 2"}));

    PassLog::log.clear();
    std::unique_ptr<NObject> copy(e.root().Children()[0]->Duplicate());
    EXPECT_EQ(PassLog::log, (std::vector<std::string>{"resolve 1", "resolve 2", "icon 1", "icon 2",
                                                      "loaded 1", "loaded 2"}))
        << "a copy runs only the first three";
}

}  // namespace
}  // namespace velmora
