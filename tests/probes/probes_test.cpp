/*
 * Checks the sample buffers, the scope that draws them, the scroll arithmetic and the CSV and NPY
 * export. Samples go in through OnDataPointer, land in the storage's circular buffer and come out
 * as a BufferSnapshot, which DrawScreen and the exporters read. A Bench builds that chain, and a
 * TraceContext records the drawing calls so that tests compare pixels and colours as numbers. The
 * storage must exist before its scope, because the scope is placed on it and takes over its
 * buffer. A selection on one scope feeds a second scope stacked on it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <numeric>

#include "platform/device_context.h"
#include "probes/buffer_export.h"
#include "probes/megascope.h"
#include "probes/scope_window.h"
#include "probes/scroll_axis.h"
#include "support/budget.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Doc;
using test::Place;
using test::TestAxon;

// Keeps what the scope draws as data: the traces with their pens, the lines and fills.
class TraceContext final : public DeviceContext {
public:
    struct Trace {
        Colour pen;
        std::vector<Point> points;
    };
    // Only the colour is kept; width and style are dropped. Polyline stamps the current colour on
    // each trace, so the pen has to be set before the trace it belongs to.
    void SetPen(Colour c, int, PenStyle) override { pen = c; }
    void SetBrush(Colour) override {}
    void SetNoBrush() override {}
    void SetTextColour(Colour) override {}
    void Line(Point a, Point b) override { lines.push_back({a, b}); }
    void Polyline(std::span<const Point> p) override { traces.push_back({pen, {p.begin(), p.end()}}); }
    void Polygon(std::span<const Point>) override {}
    void Rectangle(const Rect&) override {}
    void Ellipse(const Rect&) override {}
    void FillRect(const Rect& r, Colour c) override { fills.push_back({r, c}); }
    void Text(Point, std::string_view) override {}
    void DrawIcon(std::uint16_t, const Rect&) override {}

    Colour pen;
    std::vector<Trace> traces;
    std::vector<std::pair<Point, Point>> lines;
    std::vector<std::pair<Rect, Colour>> fills;
};

// A storage of `length` samples of `channels` channels on an axon (or, when
// its shape must outlive a load, on its own), with a MegaScope on its
// "Buffered Activity" and an open window.
struct Bench {
    // The storage gets its shape and length before the scope is placed on it, so the scope finds
    // the buffer at its final size.
    explicit Bench(std::int32_t channels = 1, std::int32_t length = 100, bool onAxon = true) {
        axon = Place<TestAxon>(d.root(), 100, 500);
        storage = Place<NDataStorage>(onAxon ? static_cast<NObject&>(*axon) : d.root(), 100, 500);
        storage->SetRows(1).SetCols(channels);
        storage->SetBufferLength(length);
        scope = Place<NMegaScope>(*storage, 100, 500);
        scope->ShowWindow(nullptr);
    }
    // Records samples value(k, c) for k = 0 .. n - 1.
    template <class F>
    void Feed(std::int32_t n, F&& value) {
        // Sized from the buffer's present channel count, so a test can reshape the storage and
        // feed again. k starts at 0 on each call, so a second Feed repeats the values rather than
        // continuing them.
        std::vector<float> frame(static_cast<std::size_t>(storage->Buffer().ChannelCount()));
        for (std::int32_t k = 0; k < n; ++k) {
            for (std::size_t c = 0; c < frame.size(); ++c)
                frame[c] = value(k, static_cast<std::int32_t>(c));
            storage->OnDataPointer(frame.data());
        }
    }
    BufferSnapshot Snapshot(const NTemporalProbe& p) const {
        BufferSnapshot s;
        p.TakeSnapshot(s);
        return s;
    }
    Doc d;
    TestAxon* axon;
    NDataStorage* storage;
    NMegaScope* scope;
};

// The drawing area of a 285 x 285 client: 275 x 275 from (5, 5).
const Rect kArea = ScopeWindowContent::DrawingArea({285, 285});

// Encodes both indices in one value: sample 59 of channel 1 is 1059. While k stays below 1000, a
// wrong sample and a wrong channel give different numbers.
float Ramp(std::int32_t k, std::int32_t c) {
    return static_cast<float>(k + 1000 * c);
}

// An index is added to the write position and wrapped: element = (position + index) mod length.
// With position 3 and length 5, index -1 is element 2, the newest, and -7 gives -4, which wraps to
// 1.
TEST(CircularBuffer, IndicesCountFromTheOldestSample) {
    NCircularBuffer b;
    b.SetLength(5);
    const float values[] = {0, 1, 2, 3, 4, 5, 6, 7};
    for (int k = 0; k < 3; ++k) b.Record(&values[k], 1);  // position 3
    ASSERT_EQ(b.Position(), 3);
    // Index 0 lies at element 3, so stepping back 3 gives the start of the channel's row and the
    // cases can name plain elements.
    float* row = b.SampleAddress(0, 0) - 3;
    struct Case {
        std::int32_t index, element;
    };
    for (const Case c : {Case{-1, 2}, {0, 3}, {-7, 1}, {1, 4}, {2, 0}, {7, 0}, {-5, 3}})
        EXPECT_EQ(b.SampleAddress(c.index, 0), row + c.element) << c.index;
    EXPECT_EQ(b.SampleAddress(0, 1), nullptr) << "no such channel";
    EXPECT_EQ(b.SampleAddress(0, -1), nullptr);
}

// A child index wraps at the child's own length before the offset is added. With length 4 and
// offset 3, index 4 wraps to 0 and reads parent index 3, while -1 wraps to 3 and reads 6.
TEST(CircularBuffer, AChainedBufferReadsItsWindowOfTheParentFromIndexZero) {
    NCircularBuffer parent, child;
    parent.SetLength(10);
    child.SetLength(4);
    child.AttachToParent(&parent, 3);
    struct Case {
        std::int32_t childIndex, parentIndex;
    };
    // Index 0 is the chain's oldest sample: the parent's at the offset.
    for (const Case c : {Case{0, 3}, {1, 4}, {3, 6}, {4, 3}, {-1, 6}, {-4, 3}, {-5, 6}})
        EXPECT_EQ(child.SampleAddress(c.childIndex, 0), parent.SampleAddress(c.parentIndex, 0))
            << c.childIndex;
    EXPECT_EQ(child.Length(), 4);
    NCircularBuffer longer;
    longer.SetLength(50);
    longer.AttachToParent(&child, 0);
    EXPECT_EQ(longer.Length(), 4) << "a chained buffer is never longer than its parent";
    // The chain already runs from longer through child to parent, so this link would close a ring
    // and a walk up the chain would not end. The call leaves parent unlinked.
    parent.AttachToParent(&longer, 0);
    EXPECT_EQ(parent.parent, nullptr) << "a chain never loops";
}

TEST(CircularBuffer, WithoutStorageOrSamplesItReadsEmpty) {
    NCircularBuffer unallocated;  // never reallocated: no storage yet
    BufferWindow w;
    unallocated.GetChannelWindow(w, 0);
    EXPECT_EQ(w.rowStart, nullptr);
    EXPECT_EQ(unallocated.SampleAddress(0, 0), nullptr);
    BufferSnapshot s;
    unallocated.TakeSnapshot(s);
    EXPECT_EQ(s.length, 0);
    EXPECT_TRUE(s.samples.empty());

    NCircularBuffer empty;
    // A negative length counts as 0. Recording must then leave the position alone, because there
    // is no length to wrap it by.
    empty.SetLength(-4);
    EXPECT_EQ(empty.Length(), 0);
    const float v = 1.0f;
    empty.Record(&v, 1);
    EXPECT_EQ(empty.Position(), 0) << "nothing is recorded";
    EXPECT_EQ(empty.SampleAddress(-3, 0), nullptr);

    NTemporalProbe lone;
    EXPECT_EQ(lone.SampleAddress(0, 0), nullptr);
    lone.TakeSnapshot(s);
    EXPECT_EQ(s.length, 0);
}

TEST(DataStorage, ABufferBeyondTheBudgetIsRefusedAndRecordsNothing) {
    Bench b(2);
    b.Feed(10, Ramp);
    {
        const test::BudgetLimit limit(MemoryBudget::InUse() + 4096);
        b.storage->SetBufferLength(NDataStorage::kMaxLength);
        EXPECT_FALSE(b.storage->Buffer().HasStorage());
        ASSERT_FALSE(b.d.sink.shown.empty());
        EXPECT_EQ(b.d.sink.shown.back().text, NCircularBuffer::kNoMemory);
        b.Feed(10, Ramp);  // nothing is recorded, nothing breaks
        EXPECT_EQ(b.Snapshot(*b.scope).length, 0);
        TraceContext dc;
        b.scope->DrawScreen(dc, kArea, b.Snapshot(*b.scope));
        EXPECT_TRUE(dc.traces.empty());
    }
    b.storage->SetBufferLength(50);  // a later size that fits records again
    b.Feed(60, Ramp);
    EXPECT_EQ(b.Snapshot(*b.scope).At(49, 1), Ramp(59, 1));
}

TEST(DataStorage, RecordsEveryChannelAndAdvancesOncePerDelivery) {
    Bench b(6, 4);
    b.storage->SetRows(2).SetCols(3);
    ASSERT_EQ(b.storage->Buffer().ChannelCount(), 6);
    b.Feed(6, Ramp);
    const BufferSnapshot s = b.Snapshot(*b.scope);
    ASSERT_EQ(s.length, 4);
    ASSERT_EQ(s.channels, 6);
    // written counts the samples ever recorded, 6, while length stops at the 4 that are held. The
    // survivors are k = 2 to 5, hence the k + 2 below.
    EXPECT_EQ(s.written, 6u);
    for (std::int32_t c = 0; c < 6; ++c)
        for (std::int32_t k = 0; k < 4; ++k) EXPECT_EQ(s.At(k, c), Ramp(k + 2, c)) << k << "," << c;
}

TEST(DataStorage, NotifiesItsDisplayEveryIntervalAndOnceWhenTheIntervalIsSet) {
    Bench b;
    b.storage->SetMessageEvery(0);
    EXPECT_EQ(b.storage->Buffer().MessageEvery(), 1);
    b.storage->SetMessageEvery(25);
    // Read after the interval is set, so a notice sent by the setter is not counted. The 99
    // samples then pass 25, 50 and 75, which gives three.
    const std::uint64_t before = b.scope->Generation();
    b.Feed(99, Ramp);
    EXPECT_EQ(b.scope->Generation() - before, 3u);
    b.scope->SetAccessDuringTesting(true);  // the network trains: the scope is not told
    b.Feed(50, Ramp);
    EXPECT_EQ(b.scope->Generation() - before, 3u);
}

// Placing the scope in the Bench links the storage's display, the buffer's owner and the scope's
// buffer. Detach has to clear all three, and while they stand a second temporal probe is turned
// away.
TEST(DataStorage, OffersBufferedActivityToOneTemporalProbeOnly) {
    Bench b;
    EXPECT_EQ(b.scope->accessName, NDataStorage::kBufferedActivity);
    EXPECT_EQ(b.storage->attachedDisplay, b.scope);
    EXPECT_EQ(b.storage->Buffer().owner, b.scope);
    EXPECT_EQ(b.scope->rows, 100);
    EXPECT_EQ(b.scope->columns, 1);

    NMegaScope second;
    EXPECT_FALSE(second.CanDropOn(b.storage)) << "the storage has its display";
    EXPECT_FALSE(second.CanDropOn(b.axon)) << "a temporal probe reads buffers only";
    NDataStorage other;
    EXPECT_TRUE(other.CanDropOn(b.axon));

    b.scope->Detach();
    EXPECT_EQ(b.storage->attachedDisplay, nullptr);
    EXPECT_EQ(b.storage->Buffer().owner, nullptr);
    EXPECT_EQ(b.scope->buffer, nullptr);
    EXPECT_TRUE(second.CanDropOn(b.storage)) << "offered again";
    b.scope->Destroy();
    delete b.scope;
}

TEST(TemporalProbe, ChannelSettingsSurviveGrowingAndNewOnesCopyTheLastVisibility) {
    Bench b(2);
    b.scope->autosetOnNewChannels = false;
    b.scope->SetCurrentChannel(1);
    b.scope->SetChannelColour(0x123456);
    // The setters act on the current channel, so this hides channel 1, the last one, whose
    // visibility the new channels take over. Colours are not inherited: channel 3 gets the default
    // of its own index.
    b.scope->ToggleChannelVisible();
    b.scope->SetCurrentChannel(0);
    b.scope->SetVerticalScale(0.5f);
    b.storage->SetCols(4);
    ASSERT_EQ(b.scope->channelSettings.size(), 4u);
    EXPECT_EQ(b.scope->channelSettings[0].colour, NTemporalProbe::kDefaultColours[0]);
    EXPECT_EQ(b.scope->channelSettings[1].colour, 0x123456u) << "kept when the buffer grew";
    EXPECT_EQ(b.scope->channelSettings[1].visible, 0);
    EXPECT_EQ(b.scope->channelSettings[2].visible, 0) << "as the last channel kept";
    EXPECT_EQ(b.scope->channelSettings[3].colour, NTemporalProbe::kDefaultColours[3]);
    ASSERT_EQ(b.scope->channels.size(), 4u);
    EXPECT_FLOAT_EQ(b.scope->channels[0].scaleMantissa, 5.0f);
    EXPECT_EQ(b.scope->channels[0].scaleExponent, -1);
}

TEST(MegaScope, DecadesSplitScalesAndTimeBases) {
    struct Case {
        float v;
        std::int32_t e;
    };
    // e is the decade with 10^e < v <= 10^(e + 1), so a full ten stays in the lower one: 10 gives
    // 0 and 10.5 gives 1. Results are held to -4..3, as 1e-7 and 1e9 show. Zero and NaN give 0,
    // and -5 gives the same as 5.
    for (const Case c : {Case{0, 0}, {1, -1}, {5, 0}, {10, 0}, {10.5f, 1}, {1000, 2}, {20000, 3},
                         {1e9f, 3}, {0.5f, -1}, {0.05f, -2}, {1e-7f, -4}, {-5, 0},
                         {std::numeric_limits<float>::quiet_NaN(), 0}})
        EXPECT_EQ(DecadeExponent(c.v), c.e) << c.v;

    Bench b;
    struct Scale {
        float set, mantissa;
        std::int32_t exponent;
    };
    // The sign is dropped, so -0.3 becomes 3 x 10^-1. At the top the exponent stops at 3 and the
    // mantissa takes up the rest as far as 1e6, so 2e9 comes out as 1e9.
    for (const Scale s : {Scale{-0.3f, 3.0f, -1}, {2.0e9f, 1.0e6f, 3}, {25.0f, 2.5f, 1}}) {
        b.scope->SetVerticalScale(s.set);
        EXPECT_FLOAT_EQ(b.scope->channels[0].scaleMantissa, s.mantissa) << s.set;
        EXPECT_EQ(b.scope->channels[0].scaleExponent, s.exponent) << s.set;
    }
    for (const float v : {0.0f, -3.0f, 0.01f}) {
        b.scope->SetSamplesPerDivision(v);
        EXPECT_GE(b.scope->sweepMantissa, 1.0f) << v;
        EXPECT_GT(b.scope->SamplesPerDivision(), 0.0) << v;
    }
    b.scope->SetSamplesPerDivision(5000);
    EXPECT_DOUBLE_EQ(b.scope->SamplesPerDivision(), 1000.0);
}

TEST(MegaScope, SelectionsAreOrderedAndKeptInsideTheBuffer) {
    struct Case {
        const char* name;
        std::int32_t a, b, start, end;
        bool shown;
    };
    // The buffer has 100 samples. The ends are put in order and cut to 0..100, so -40 and -10 both
    // become 0 and leave an empty selection. A cut end, unlike a cut start, also leaves the
    // selection unshown.
    const Case cases[] = {
        {"dragged backwards", 70, 20, 20, 70, true},
        {"past the end", 30, 250, 30, 100, false},
        {"a negative start", -40, 10, 0, 10, true},
        {"both negative", -40, -10, 0, 0, false},
        {"empty", 12, 12, 0, 0, false},
    };
    for (const Case& c : cases) {
        Bench b;
        b.scope->SetSelection(c.a, c.b);
        EXPECT_EQ(b.scope->selectionStart, c.start) << c.name;
        EXPECT_EQ(b.scope->selectionEnd, c.end) << c.name;
        EXPECT_EQ(b.scope->selectionShown, c.shown) << c.name;
    }
}

TEST(MegaScope, TheSelectionDisplayReadsTheSelectedSamplesAndStaysInsideWhenTheBufferShrinks) {
    Bench b;
    b.Feed(100, Ramp);
    // The ends are swapped to 20..70 with the end excluded, so the second scope gets 50 samples,
    // 20 to 69. The buffer is exactly full, so sample k still holds the value k.
    b.scope->SelectionChanged(70, 20);
    auto* shown = Place<NMegaScope>(*b.scope, 100, 500);
    ASSERT_EQ(shown->accessName, NMegaScope::kSelection);
    ASSERT_EQ(b.scope->selectionDisplay, shown);
    BufferSnapshot s = b.Snapshot(*shown);
    ASSERT_EQ(s.length, 50);
    EXPECT_EQ(s.At(0, 0), 20.0f) << "the first selected sample";
    EXPECT_EQ(s.At(49, 0), 69.0f);

    // The selection of 20..70 now reaches past the 40 samples left. The selection buffer must
    // follow its parent, otherwise its offset plus its length would point beyond the parent's end.
    b.storage->SetBufferLength(40);
    EXPECT_LE(b.scope->selectionEnd, 40);
    s = b.Snapshot(*shown);
    EXPECT_LE(s.length, 40 - b.scope->selectionStart);
    EXPECT_EQ(b.scope->SelectionBuffer().parent, &b.storage->Buffer());
    EXPECT_LE(b.storage->Buffer().ChildOffset() + b.scope->SelectionBuffer().Length(), 40);
}

TEST(MegaScope, DrawsEverySampleUpToTheNewestAcrossTheScreen) {
    Bench b;  // one channel of 100 samples, 10 samples per division
    b.Feed(100, [](std::int32_t k, std::int32_t) { return k < 50 ? 1.0f : -1.0f; });
    TraceContext dc;
    BufferSnapshot s = b.Snapshot(*b.scope);
    b.scope->DrawScreen(dc, kArea, s);
    ASSERT_EQ(dc.traces.size(), 1u);
    const auto& t = dc.traces[0];
    EXPECT_EQ(t.pen, (Colour{0, 0, 0})) << "channel 0 is black";
    ASSERT_EQ(t.points.size(), 100u) << "the newest sample is drawn too";
    // x = j * W / 100 from the left edge; y: 1 unit per division, zero at mid-height.
    EXPECT_EQ(t.points[0], (Point{5, 280 - 165}));  // 137.5 + 27.5 = 165
    EXPECT_EQ(t.points[99], (Point{5 + 272, 280 - 110}));  // 137.5 - 27.5 = 110
    EXPECT_EQ(dc.fills.front().first, kArea) << "the area is cleared first";

    // Offsets and the pan move every point; a NaN sample breaks the trace.
    b.scope->SetVerticalOffsetPixels(10);
    b.scope->panPosition = 1010;  // down by a tenth of the height
    // The NaN goes into the snapshot and not into the buffer. Samples 0 to 29 make the first trace
    // and 31 to 99 the second, so 30 and 69 points; the NaN itself gets no point.
    s.samples[30] = std::numeric_limits<float>::quiet_NaN();
    TraceContext moved;
    b.scope->DrawScreen(moved, kArea, s);
    ASSERT_EQ(moved.traces.size(), 2u);
    EXPECT_EQ(moved.traces[0].points.size(), 30u);
    EXPECT_EQ(moved.traces[1].points.size(), 69u);
    // The height of 165 rises by the offset of 10 to 175, and the pan takes 27.5 pixels back, cut
    // to 27, which gives y = 132.
    EXPECT_EQ(moved.traces[0].points[0], (Point{5, 280 - 175 + 27}));
}

TEST(MegaScope, ScrollsThroughALongBufferWithoutReadingBeyondIt) {
    Bench b(1, 1000);
    b.Feed(1000, Ramp);
    const BufferSnapshot s = b.Snapshot(*b.scope);
    struct Case {
        float sweep, hOffsetSamples;
        float firstValue, lastValue;
    };
    // 100 samples on screen; sweep 1 shows the last 100; an offset to the right
    // starts the trace later, never at a negative index.
    for (const Case c : {Case{0, 0, 0, 100}, {1, 0, 900, 999}, {0, 25, 0, 75}, {1, -25, 925, 999}}) {
        b.scope->SetSweepPosition(c.sweep);
        b.scope->SetHorizontalOffset(c.hOffsetSamples);
        TraceContext dc;
        b.scope->DrawScreen(dc, kArea, s);
        ASSERT_EQ(dc.traces.size(), 1u);
        const auto& pts = dc.traces[0].points;
        // At sweep 0 sample 100 falls exactly on the right edge and is drawn as well, which makes
        // 101 points. At sweep 1 an offset of -25 would want samples up to 1024, so the trace
        // stops at 999 with 75 points.
        EXPECT_EQ(static_cast<float>(pts.size()), c.lastValue - c.firstValue + 1) << c.sweep << " " << c.hOffsetSamples;
        EXPECT_LE(pts.back().x, kArea.right);
        EXPECT_GE(pts.front().x, kArea.left);
    }
}

TEST(MegaScope, GridStylesDrawNothingTicksOrTheFullGrid) {
    struct Case {
        std::int32_t style;
        std::size_t lines;
        std::int32_t longest;
    };
    for (const Case c : {Case{0, 0, 0}, {1, 40, 5}, {2, 20, 275}}) {
        Bench b;
        b.scope->SetGridStyle(c.style);
        TraceContext dc;
        b.scope->DrawScreen(dc, kArea, {});
        EXPECT_EQ(dc.lines.size(), c.lines) << c.style;
        std::int32_t longest = 0;
        for (const auto& [a, z] : dc.lines)
            longest = std::max(longest, std::abs(a.x - z.x) + std::abs(a.y - z.y));
        EXPECT_EQ(longest, c.longest) << c.style;
    }
}

TEST(MegaScope, AutosetGivesEachVisibleChannelItsBand) {
    Bench b(3);
    b.Feed(100, [](std::int32_t k, std::int32_t c) {
        return c == 2 ? 7.0f : static_cast<float>(std::sin(k * 0.2) * (c + 1) * 3);
    });
    // Set to the same 275 x 200 that is drawn below, so that the scales autoset chooses and the
    // pixels checked belong to one area.
    b.scope->drawingArea = {275, 200};
    b.scope->AutosetChannels();
    const Rect area{5, 5, 280, 205};
    TraceContext dc;
    b.scope->DrawScreen(dc, area, b.Snapshot(*b.scope));
    ASSERT_EQ(dc.traces.size(), 3u);
    const double band = 200.0 / 3;
    for (std::size_t i = 0; i < 2; ++i) {
        std::int32_t top = area.bottom, bottom = area.top;
        for (Point p : dc.traces[i].points) {
            top = std::min(top, p.y);
            bottom = std::max(bottom, p.y);
        }
        // The maximum at 0.9 and the minimum at 0.1 of the band, counted from the bottom.
        EXPECT_NEAR(area.bottom - top, (i + 0.9) * band, 1.5) << i;
        // For channel 1 the band starts at 66.7, so its minimum lies near 73.3 pixels from the
        // bottom and its maximum near 126.7. The tolerance of 1.5 allows for rounding to whole
        // pixels.
        EXPECT_NEAR(area.bottom - bottom, (i + 0.1) * band, 1.5) << i;
    }
    // A flat channel has no range to scale by, so it gets one unit per division and is centred by
    // its offset: 2.5 * 66.7 = 166.7 pixels up.
    EXPECT_FLOAT_EQ(b.scope->channels[2].scaleMantissa * std::pow(10.0f, b.scope->channels[2].scaleExponent), 1.0f)
        << "a constant channel: one unit per division";
    EXPECT_NEAR(area.bottom - dc.traces[2].points[0].y, 2.5 * band, 1.5)
        << "in the middle of its band";
    EXPECT_EQ(dc.traces[1].pen, (Colour{255, 0, 0}));
}

TEST(MegaScope, AStoredScopeComesBackWithItsSettingsAndSaneValuesWhateverTheFileSays) {
    Bench b(2, 100, false);  // on an axon, the axon's point would give it its own shape
    b.scope->SetCurrentChannel(1);
    b.scope->SetChannelColour(0x00FF00);
    b.scope->SetGridStyle(2);
    b.scope->SetVerticalScale(250.0f);
    b.scope->SetSelection(10, 30);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Written straight into the fields, past the setters, so that the saved document holds these
    // values and the load has to repair them.
    b.scope->channels[0].verticalOffset = nan;
    b.scope->channels[0].scaleExponent = 99;
    b.scope->sweepMantissa = 0.0f;
    b.scope->sweepExponent = -40;
    b.scope->sweepPosition = nan;
    b.Feed(100, Ramp);
    const std::vector<std::uint8_t> bytes = b.d.doc.SaveBytes();

    Doc again;
    ASSERT_FALSE(again.doc.OpenBytes(bytes));
    NMegaScope* scope = nullptr;
    NDataStorage* storage = nullptr;
    // Loading makes new objects, so they are found by type; the pointers in b still belong to the
    // first document.
    again.root().ForEach([&](NObject& o) {
        if (auto* s = DynamicCast<NMegaScope>(&o)) scope = s;
        if (auto* s = DynamicCast<NDataStorage>(&o)) storage = s;
    });
    ASSERT_TRUE(scope && storage);
    EXPECT_EQ(storage->attachedDisplay, scope);
    EXPECT_EQ(scope->buffer, &storage->Buffer());
    EXPECT_EQ(storage->Buffer().Length(), 100);
    EXPECT_EQ(storage->Buffer().ChannelCount(), 2);
    EXPECT_EQ(scope->channelSettings[1].colour, 0x00FF00u);
    EXPECT_EQ(scope->gridStyle, 2);
    EXPECT_EQ(scope->selectionStart, 10);
    EXPECT_EQ(scope->selectionEnd, 30);
    EXPECT_FLOAT_EQ(scope->channels[1].scaleMantissa, 2.5f);
    EXPECT_EQ(scope->channels[1].scaleExponent, 2);
    EXPECT_EQ(scope->channels[0].verticalOffset, 0.0f);
    // Exponents out of range go to the nearest bound, 99 to 3 and -40 to -4, while NaN has no
    // nearest bound and becomes 0.
    EXPECT_EQ(scope->channels[0].scaleExponent, 3);
    EXPECT_EQ(scope->sweepMantissa, 1.0f);
    EXPECT_EQ(scope->sweepExponent, -4);
    EXPECT_EQ(scope->sweepPosition, 0.0f);
    const BufferSnapshot s = b.Snapshot(*scope);
    ASSERT_EQ(s.length, 100);
    EXPECT_EQ(s.At(99, 1), 0.0f) << "samples are never stored";
    TraceContext dc;
    scope->DrawScreen(dc, kArea, s);  // draws without a fault
}

// Read and written again, a breadboard of probes is the same file, byte for byte.
TEST(MegaScope, ProbesReadAndWrittenAgainGiveTheSameBytes) {
    // build adds to the bench's own document, which already holds a storage, its scope and a
    // second scope on that one. The stacked case therefore needs to add nothing.
    struct Case {
        const char* name;
        std::function<void(Doc&)> build;
    };
    const Case cases[] = {
        {"alone", [](Doc& d) {
             Place<NDataStorage>(d.root(), 100, 500);
             Place<NMegaScope>(d.root(), 200, 500);
         }},
        {"stacked with a selection display", [](Doc&) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bench b(2, 100, false);  // on an axon, the axon's point would give it its own shape
        b.scope->SelectionChanged(10, 40);
        Place<NMegaScope>(*b.scope, 100, 500);
        c.build(b.d);
        const std::vector<std::uint8_t> saved = b.d.doc.SaveBytes();
        Doc again;
        ASSERT_FALSE(again.doc.OpenBytes(saved));
        const std::vector<std::uint8_t> resaved = again.doc.SaveBytes();
        EXPECT_EQ(saved, resaved);
        EXPECT_EQ(again.windows.opened.size(), 1u) << "only the window that was shown opens again";
    }
}

TEST(MegaScope, TheMouseSelectsARangeAndBrowsesPastTheEdges) {
    Bench b;
    b.Feed(100, Ramp);
    auto* shown = Place<NMegaScope>(*b.scope, 100, 500);
    const double perSample = kArea.Width() / 100.0;
    // The extra pixel keeps the point inside the sample's span. Sample 70 starts at 192.5, cut to
    // 192, and 192 / 2.75 is 69.8, which would read back as 69; 193 gives 70.2.
    auto xOf = [&](int sample) { return kArea.left + static_cast<int>(sample * perSample) + 1; };
    EXPECT_FALSE(b.scope->PressAt({2, 50}, kArea)) << "outside the drawing area nothing starts";
    ASSERT_TRUE(b.scope->PressAt({xOf(70), 50}, kArea));
    // Dragging already updates the selection, with the pressed sample 70 as its fixed end. The
    // release moves the other end to 20, and the stacked scope then reads samples 20 to 69.
    b.scope->DragTo({xOf(40), 60}, kArea);
    EXPECT_TRUE(b.scope->selectionShown);
    EXPECT_EQ(b.scope->selectionStart, 40);
    b.scope->ReleaseAt({xOf(20), 60}, kArea);
    EXPECT_EQ(b.scope->selectionStart, 20);
    EXPECT_EQ(b.scope->selectionEnd, 70);
    const BufferSnapshot s = b.Snapshot(*shown);
    EXPECT_EQ(s.length, 50);
    EXPECT_EQ(s.At(0, 0), 20.0f);

    TraceContext dc;
    b.scope->DrawScreen(dc, kArea, b.Snapshot(*b.scope));
    ASSERT_EQ(dc.fills.size(), 2u) << "the selection band";
    EXPECT_EQ(dc.fills[1].first.left, kArea.left + static_cast<int>(20 * perSample));
    EXPECT_EQ(dc.fills[1].first.right, kArea.left + static_cast<int>(70 * perSample));

    // A longer buffer is needed here: the screen shows 100 of the 1000 samples, so there is
    // something left to sweep to.
    Bench wide(1, 1000);
    ASSERT_TRUE(wide.scope->PressAt({100, 50}, kArea));
    wide.scope->DragTo({kArea.right + 3, 50}, kArea);
    EXPECT_FLOAT_EQ(wide.scope->sweepPosition, 0.05f) << "right of the area it sweeps on";
}

TEST(ScrollAxis, StepsThroughHiddenItemsAndNeverDividesByNone) {
    struct Case {
        const char* name;
        std::int32_t items;
        std::int64_t area, content;
        std::int32_t visible, step;
        bool shown;
    };
    // visible is items * area / content, such as 100 * 100 / 400 = 25. step is 1024 shared among
    // the hidden items and rounded down: 1024 / 75 = 13. With nothing hidden or no content there
    // is nothing to divide by, and step is 0.
    const Case cases[] = {
        {"everything fits", 10, 300, 200, 10, 0, false},
        {"a quarter fits", 100, 100, 400, 25, 13, true},
        {"no items", 0, 100, 400, 0, 0, false},
        {"no content", 5, 100, 0, 5, 0, false},
        {"one hidden", 4, 300, 400, 3, 1024, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScrollAxis a;
        a.Layout(c.items, c.area, c.content);
        EXPECT_EQ(a.visible, c.visible);
        EXPECT_EQ(a.step, c.step);
        EXPECT_EQ(a.Shown(), c.shown);
        for (auto move : {ScrollAxis::Move::PageDown, ScrollAxis::Move::LineDown,
                          ScrollAxis::Move::LineUp, ScrollAxis::Move::PageUp}) {
            a.Scroll(move);
            EXPECT_GE(a.position, 0);
            EXPECT_LE(a.position, ScrollAxis::kRange);
            EXPECT_LE(a.FirstVisible() + a.visible, std::max(a.items, a.visible));
        }
    }
    ScrollAxis a;
    a.Layout(100, 100, 400);
    for (int i = 0; i < 3; ++i) a.Scroll(ScrollAxis::Move::PageDown);
    EXPECT_EQ(a.FirstVisible(), 75) << "three pages reach the last screen";
    a.Scroll(ScrollAxis::Move::LineUp);
    EXPECT_EQ(a.FirstVisible(), 74);
}

TEST(BufferExport, WritesCsvWithAHeaderAndNpyOfExactlyTheBuffer) {
    Bench b(2, 3);
    // The buffer holds three samples, so k = 0 is overwritten and k = 1 to 3 remain. The export
    // numbers them from 0 again, and its first row shows 0.5 and 0.5 - 1 = -0.5.
    b.Feed(4, [](std::int32_t k, std::int32_t c) { return k * 0.5f - c; });
    const BufferSnapshot s = b.Snapshot(*b.scope);
    const std::vector<std::uint8_t> csv = BufferCsv(s);
    EXPECT_EQ(std::string(csv.begin(), csv.end()),
              "sample,channel 0,channel 1\n0,0.5,-0.5\n1,1,0\n2,1.5,0.5\n");
    const std::vector<std::uint8_t> npy = BufferNpy(s);
    ASSERT_EQ(npy.size() % 4, 0u);
    // The NPY format keeps the header length in bytes 8 and 9, low byte first. Those first ten
    // bytes and the header together fill a multiple of 64, so the data starts on an aligned
    // offset.
    const std::size_t header = npy[8] | (npy[9] << 8);
    EXPECT_EQ((10 + header) % 64, 0u);
    const std::string text(npy.begin() + 10, npy.begin() + 10 + static_cast<long>(header));
    EXPECT_NE(text.find("'descr': '<f4'"), std::string::npos);
    EXPECT_NE(text.find("'shape': (3, 2)"), std::string::npos);
    ASSERT_EQ(npy.size(), 10 + header + 6 * 4);
    float values[6];
    // Values go sample by sample: index 1 is sample 0 of channel 1, and index 4 is sample 2 of
    // channel 0, recorded as 3 * 0.5 = 1.5.
    std::memcpy(values, npy.data() + 10 + header, sizeof values);
    EXPECT_EQ(values[1], -0.5f);
    EXPECT_EQ(values[4], 1.5f);
}

}  // namespace
}  // namespace velmora
