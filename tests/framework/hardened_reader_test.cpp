// A breadboard file is outside input: whatever its bytes, reading ends either
// in a breadboard or in "Unexpected file format." with an empty document.
#include <gtest/gtest.h>

#include "support/bytes.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Bytes;
using test::Doc;

// Sets the modified flag first, so that a refusal has to clear it visibly. The expected state is
// that of an empty document: no children, the number counter back at 1, the size back at 2000 by
// 1000. Where the ASSERT fails, only this helper returns, and the caller's loop goes on to its
// next input.
void ExpectRefused(Doc& d, const std::vector<std::uint8_t>& bytes, const std::string& what) {
    d.doc.SetModifiedFlag(true);
    const std::optional<std::string> failure = d.doc.OpenBytes(bytes);
    ASSERT_TRUE(failure.has_value()) << what;
    EXPECT_EQ(*failure, "Unexpected file format.") << what;
    EXPECT_TRUE(d.root().Children().empty()) << what;
    EXPECT_FALSE(d.doc.IsModified()) << what;
    EXPECT_EQ(d.root().NextMagicNumber(), 1) << what;
    EXPECT_EQ(d.doc.width, 2000) << what;
    EXPECT_EQ(d.doc.height, 1000) << what;
    EXPECT_TRUE(d.doc.readyToDraw) << what;
}

TEST(HardenedReader, EveryTruncationIsRefused) {
    for (const char* name : {"stack.bb", "links.bb", "network.bb"}) {
        const std::vector<std::uint8_t> whole = test::Fixture(name);
        // One document takes all the cuts of a fixture, so each attempt also starts from what the
        // last refusal left behind.
        Doc d;
        // Runs from 0, the empty input, to one byte short of the whole; the complete file itself
        // is never tried here.
        for (std::size_t length = 0; length < whole.size(); ++length)
            ExpectRefused(d, {whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length)},
                          std::string(name) + " cut at " + std::to_string(length));
    }
}

// The arguments of object are the component's own id, its parent's id, its number and its child
// count. Here that is a childless component numbered 1 under the parent id 5000.
Bytes PlainObject(Bytes b, std::uint32_t id) {
    return b.object(id, 5000, 1, 0);
}

TEST(HardenedReader, CorruptedInputsAreRefused) {
    Bytes deep = Bytes::Document(1);
    for (int level = 0; level < 300; ++level) {
        // Only the first level spells the class name out. That takes class index 1, and 0x8001
        // (the class bit plus index 1) refers back to it on the 299 levels below. Each level
        // announces one child, so the next object lies inside it.
        level == 0 ? deep.newClass("NObject") : deep.u16(0x8001);
        deep.object(6000 + static_cast<std::uint32_t>(level), 0, 1, 1);
    }
    deep.u16(0);

    struct Case {
        const char* what;
        Bytes bytes;
    };
    // Document(n) begins a file whose root announces n children, and what follows stands where the
    // first child is read. A new class is the tag 0xFFFF, a schema, a name length and the name, so
    // the third case promises 40 characters and supplies 4. Classes and objects share one index
    // count: after one class and one object, 1 is the class and 2 the object, which is why 0x8002
    // is no class.
    const Case cases[] = {
        {"unknown class", Bytes::Document(1).newClass("NoSuchThing").object(6000, 5000, 1, 0)},
        {"class name of 64 bytes", Bytes::Document(1).newClass(std::string(64, 'N'))},
        {"class name longer than the data",
         Bytes::Document(1).u16(0xFFFF).u16(0).u16(40).text("NObj")},
        {"wrong schema", Bytes::Document(1).newClass("NObject", 1).object(6000, 5000, 1, 0)},
        {"null inside a child list", Bytes::Document(1).u16(0)},
        {"back-reference inside a child list",
         PlainObject(Bytes::Document(2).newClass("NObject"), 6000).u16(0x0002)},
        {"class tag that names an object",
         PlainObject(Bytes::Document(2).newClass("NObject"), 6000).u16(0x8002)},
        {"class index never read", Bytes::Document(1).u16(0x8005)},
        {"class index zero", Bytes::Document(1).u16(0x8000)},
        {"big-object tag", Bytes::Document(1).u16(0x7FFF)},
        {"a list where a component must stand", Bytes::Document(1).newClass("NObList").u16(0)},
        {"child count far beyond the data", Bytes::Document(0xFFFF).newClass("NObject")},
        {"root child count beyond the data", Bytes::Document(3)},
        {"objects nested 300 deep", deep},
        {"string length beyond the data", Bytes::Document(1)
                                              .newClass("TestLink")
                                              .object(6000, 5000, 1, 0)
                                              .rect(0, 0, 32, 32)
                                              .u8(0xFF)
                                              .u16(0xFFFF)
                                              .u32(0xFFFFFFF0)},
        {"reference list longer than the data",
         Bytes::Document(1).newClass("TestHub").object(6000, 5000, 1, 0).u32(0x10000000)},
        {"size record only", Bytes{}.u32(2000).u32(1000)},
        {"nothing at all", Bytes{}},
    };
    Doc d;
    for (const Case& c : cases) ExpectRefused(d, c.bytes.b, c.what);
}

// Checks both sides of the limit: 32766 components need 1 + 32766 = 32767 indices and are refused,
// while 32765 need 32766 and are read.
TEST(HardenedReader, TheIndexCounterStopsAt32766) {
    // One class index and n object indices.
    auto flat = [](std::uint16_t n) {
        // The first component carries the class declaration, so the loop starts at 1 and adds n -
        // 1 more by back-reference, with ids from 6001 on.
        Bytes b = Bytes::Document(n).newClass("NObject").object(6000, 5000, 1, 0);
        for (std::uint16_t i = 1; i < n; ++i) b.u16(0x8001).object(6000u + i, 5000, 1, 0);
        return b;
    };
    Doc d;
    ExpectRefused(d, flat(32766).b, "32767 indices");
    ASSERT_EQ(d.doc.OpenBytes(flat(32765).b), std::nullopt);
    EXPECT_EQ(d.root().Children().size(), 32765u);

    // One more component makes the breadboard too large to write.
    d.root().AddChild(new NObject);
    // With 32766 children the writer would need the same 32767 indices that the reader refused
    // above. Save returns a message on failure, and nothing on success.
    const std::optional<std::string> failure = d.doc.Save("/tmp/velmora-never-written.bb");
    ASSERT_TRUE(failure.has_value());
    EXPECT_EQ(*failure,
              "An unexpected error occurred while writing /tmp/velmora-never-written.bb.");
}

TEST(HardenedReader, LinksThatContradictTheTreeAreIgnored) {
    // The root names a child as its parent, and the child names a stranger.
    Bytes b;
    // The root has the id 5000, the parent id 6000, the number 3 and one child.
    b.u32(2000).u32(1000).object(5000, 6000, 3, 1);
    b.newClass("NObject").object(6000, 7777, 1, 0);
    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(b.b), std::nullopt);
    EXPECT_EQ(d.root().Parent(), nullptr);
    ASSERT_EQ(d.root().Children().size(), 1u);
    // The parent follows from the list in which the child was read, not from the stored id 7777.
    EXPECT_EQ(d.root().Children()[0]->Parent(), &d.root());
    // The root's own stored number becomes the counter for new components.
    EXPECT_EQ(d.root().NextMagicNumber(), 3);
}

TEST(HardenedReader, TypedReferencesToTheWrongClassReadAsNull) {
    // A partner REF that names the root, which is no TestLink.
    Bytes b = Bytes::Document(1).newClass("TestLink").object(6000, 5000, 1, 0).rect(0, 0, 32, 32);
    // The zero byte is the length of an empty label, and 5000 is the id under which the root is
    // stored. The file still opens, since only the reference is dropped.
    b.u8(0).u32(5000).u32(1);
    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(b.b), std::nullopt);
    EXPECT_EQ(DynamicCast<test::TestLink>(d.root().Children()[0])->partner, nullptr);
}

TEST(HardenedReader, CoordinatesBeyondTheLimitAreRefusedAndMovesStayWithinIt) {
    constexpr std::int32_t kMax = Archive::kMaxCoordinate;
    // Builds a whole file with one NImageView that has exactly this rectangle, so that each case
    // varies nothing but coordinates.
    auto view = [](std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
        Bytes bytes = Bytes::Document(1).newClass("NImageView").object(6000, 5000, 1, 0);
        bytes.rect(l, t, r, b);
        return bytes.b;
    };
    // Takes the first value beyond each side of the limit and both ends of the 32-bit range. The
    // lowest int is written as a difference because 2147483648 does not fit an int before the
    // minus sign applies.
    for (std::int32_t bad : {kMax + 1, -kMax - 1, 2147483647, -2147483647 - 1}) {
        Doc d;
        EXPECT_EQ(d.doc.OpenBytes(view(0, 0, bad, 32)), "Unexpected file format.") << bad;
        EXPECT_EQ(d.doc.OpenBytes(view(bad, 0, 32, 32)), "Unexpected file format.") << bad;
    }

    // Moving and placing at the edge keep the size and the limit; the result reads back.
    Doc d;
    ASSERT_EQ(d.doc.OpenBytes(view(kMax - 40, -kMax, kMax - 8, -kMax + 32)), std::nullopt);
    auto* v = DynamicCast<NImageView>(d.root().Children()[0]);
    // A full step would put the right edge at kMax + 992. It is cut to the 8 units left before the
    // limit, and the vertical step to 0 because the top is already at -kMax. Cutting the step
    // rather than single edges keeps the icon 32 wide.
    v->MoveBy(1000, -1000);
    EXPECT_EQ(v->rect, (Rect{kMax - 32, -kMax, kMax, -kMax + 32}));
    // The largest int as a position would overflow if offsets were simply added to it in 32 bits.
    v->PlaceAt(2147483647, 2147483647, 0.5f, 0.5f);
    EXPECT_EQ(v->rect.Width(), 32);
    EXPECT_EQ(v->rect.bottom, kMax);
    const std::vector<std::uint8_t> once = d.doc.SaveBytes();
    ASSERT_EQ(d.doc.OpenBytes(once), std::nullopt);
    EXPECT_EQ(d.doc.SaveBytes(), once);

    // An icon laid out from a bottom at the limit reaches beyond it (found by
    // fuzzing): it is written at the limit, so that the file reads again.
    ASSERT_EQ(d.doc.OpenBytes(view(300, 468, 332, -kMax)), std::nullopt);
    // Fetched again because OpenBytes builds a new tree, to which v does not belong. This
    // rectangle was accepted although its bottom lies above its top: only the range of each
    // coordinate counts.
    auto* low = DynamicCast<NImageView>(d.root().Children()[0]);
    low->RecalcBounds();
    // The icon is laid out 32 units upwards from the bottom at -kMax, which puts its top at -kMax
    // - 32.
    ASSERT_LT(low->rect.top, -kMax);
    const std::vector<std::uint8_t> clamped = d.doc.SaveBytes();
    ASSERT_EQ(d.doc.OpenBytes(clamped), std::nullopt);
    EXPECT_EQ(DynamicCast<NImageView>(d.root().Children()[0])->rect,
              (Rect{300, -kMax, 332, -kMax}));
}

}  // namespace
}  // namespace velmora
