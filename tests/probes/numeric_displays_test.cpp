// The numeric displays through the headless device context: what is drawn
// where for known values, their labels and stored forms, the editor writing
// into the network, and numbers that no locale changes.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <locale>
#include <string>

#include "components/activation/axons.h"
#include "platform/device_context.h"
#include "probes/matrix_window.h"
#include "probes/numeric_displays.h"
#include "support/test_support.h"

namespace velmora {
namespace {

using test::Doc;
using test::Place;
using test::TestAxon;

// The area kArea and the positions expected below follow from this size, so they have to change
// together with it.
constexpr Size kClient{300, 300};

// Keeps the filled and outlined rectangles and the texts, in drawing order.
class ShapeContext final : public DeviceContext {
public:
    // Calls with an empty body leave no trace, so a test can tell a filled shape from an outlined
    // one but not which pen or text colour was set.
    void SetPen(Colour, int, PenStyle) override {}
    void SetBrush(Colour) override {}
    void SetNoBrush() override {}
    void SetTextColour(Colour) override {}
    void Line(Point, Point) override {}
    void Polyline(std::span<const Point>) override {}
    void Polygon(std::span<const Point>) override {}
    void Rectangle(const Rect& r) override { outlines.push_back(r); }
    void Ellipse(const Rect&) override {}
    void FillRect(const Rect& r, Colour c) override { fills.push_back({r, c}); }
    void Text(Point p, std::string_view t) override { texts.push_back({p, std::string(t)}); }
    void DrawIcon(std::uint16_t, const Rect&) override {}

    // The fills after the background, the area's white and the label backgrounds.
    std::vector<std::pair<Rect, Colour>> Marks() const {
        std::vector<std::pair<Rect, Colour>> out;
        // The choice goes by colour alone: a mark drawn in this grey, in white or in the label
        // background would be left out too.
        for (const auto& f : fills)
            if (f.second != Colour{192, 192, 192} && f.second != Colour{255, 255, 255} &&
                f.second != MatrixWindowContent::kLabelBackground)
                out.push_back(f);
        return out;
    }
    std::vector<std::pair<Rect, Colour>> fills;
    std::vector<Rect> outlines;
    std::vector<std::pair<Point, std::string>> texts;
};

// A display of class T of rows x columns values, on no access point (so
// that its shape is the test's), its window open, fed with the given values.
template <class T>
struct Shown {
    explicit Shown(std::int32_t r, std::int32_t c = 1) {
        probe = Place<T>(d.root(), 100, 500);
        probe->SetRows(r).SetCols(c);
        probe->ShowWindow(nullptr);
    }
    void Feed(std::vector<float> v) {
        // The probe is handed a bare pointer, so the values are kept in the member, where they
        // stay alive until the next Feed replaces them.
        values = std::move(v);
        probe->OnDataPointer(values.data());
    }
    ShapeContext Paint(bool labels = false) {
        // Each paint sets the flag anew, so labels are off unless the call asks for them, whatever
        // the probe had before.
        probe->showLabels = labels;
        ShapeContext dc;
        probe->Content().Paint(dc, kClient);
        return dc;
    }
    Doc d;
    T* probe;
    std::vector<float> values;
};

// The drawing area of a 300 x 300 client without labels.
constexpr Rect kArea{5, 5, 280, 280};

TEST(NumericDisplays, NumbersArePrintedAndReadAlikeInEveryLocale) {
    struct Printed {
        double v;
        int width;
        const char* text;
    };
    // The width is a minimum, filled with blanks on the left: 1.5 has 8 characters and gets two,
    // while 123456789.000000 has 16 and is not cut to 10. A negative value that rounds to zero
    // keeps its sign.
    const Printed printed[] = {
        {1.5, 10, "  1.500000"},         {-2.25, 10, " -2.250000"}, {0.0, 16, "        0.000000"},
        {123456789.0, 10, "123456789.000000"}, {-0.0000004, 0, "-0.000000"},
    };
    struct Read {
        const char* text;
        std::optional<double> v;
    };
    // Reading stops at the first character that cannot continue the number, so 1,5 gives 1.
    // Without any digits there is no value; inf and nan are refused as words, whereas 1e999 is a
    // number that overflows to HUGE_VAL.
    const Read read[] = {
        {"2.5", 2.5},    {"  -0", -0.0},  {"+1", 1.0},     {"1e-3", 1e-3}, {".5", 0.5},
        {"2.5abc", 2.5}, {"1,5", 1.0},    {"abc", {}},     {"", {}},       {"-", {}},
        {"inf", {}},     {"nan", {}},     {"1e999", HUGE_VAL},
    };
    auto check = [&] {
        for (const Printed& p : printed) EXPECT_EQ(FormatFixed(p.v, p.width, 6), p.text) << p.v;
        for (const Read& r : read) EXPECT_EQ(ParseLeadingNumber(r.text), r.v) << '"' << r.text << '"';
    };
    // The first pass runs in the locale the program has; the same tables are checked again once a
    // comma locale is active.
    check();
    // A decimal comma locale must change nothing of what is shown or read.
    const std::string before = std::setlocale(LC_ALL, nullptr);
    const char* comma = nullptr;
    // setlocale returns null for a name the system lacks and changes nothing then, so the loop
    // tries the usual spellings until one is accepted.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "de_DE@euro"})
        if (std::setlocale(LC_ALL, name)) {
            comma = name;
            break;
        }
    if (!comma) {
        // None installed: one made from the system's locale sources, if it has them.
        static const test::TempDir made;
        const std::string target = (made.path / "de_DE.UTF-8").string();
        const std::string command = "localedef -i de_DE -f UTF-8 '" + target + "' >/dev/null 2>&1";
        // Just an exit status of 0 counts as success; otherwise comma stays null and the test is
        // skipped below.
        if (std::system(command.c_str()) == 0) {
            ::setenv("LOCPATH", made.path.c_str(), 1);
            // The C library looks for locales under LOCPATH, which now points to the directory
            // holding the one just built.
            if (std::setlocale(LC_ALL, "de_DE.UTF-8")) comma = "de_DE.UTF-8 (made here)";
        }
    }
    if (!comma) GTEST_SKIP() << "no decimal comma locale is installed or can be made (locale -a, localedef)";
    // Without a real decimal comma the second pass would prove nothing, whatever the locale is
    // called.
    ASSERT_EQ(*std::localeconv()->decimal_point, ',') << comma;
    check();
    // This takes the numbers through a whole paint, so formatting done by the display itself is
    // covered too.
    Shown<NMatrixViewer> m(1, 2);
    m.probe->SetFontSize(8);
    m.Feed({1.5f, -0.25f});
    const ShapeContext dc = m.Paint();
    // The locale belongs to the whole process. It is restored before the next ASSERT, which would
    // leave the function on failure, and from a copied name, since setlocale may overwrite the
    // string it returned.
    std::setlocale(LC_ALL, before.c_str());
    ASSERT_EQ(dc.texts.size(), 1u);
    // Each number fills a width of 10 and one blank separates them.
    EXPECT_EQ(dc.texts[0].second, "  1.500000  -0.250000");
}

TEST(NumericDisplays, TheViewerPrintsOneLinePerRowFromTheAreaCorner) {
    Shown<NMatrixViewer> m(2, 3);
    m.probe->SetFontSize(8);  // three cells of 17 x 5 pixels fit
    m.Feed({1, 2, 3, -4, 5.5f, 6});
    const ShapeContext dc = m.Paint();
    ASSERT_EQ(dc.texts.size(), 2u);
    EXPECT_EQ(dc.texts[0].first, (Point{kArea.left, kArea.top}));
    EXPECT_EQ(dc.texts[0].second, "  1.000000   2.000000   3.000000");
    // The line distance is asked from the probe, so the test does not depend on the height of a
    // font.
    EXPECT_EQ(dc.texts[1].first, (Point{kArea.left, kArea.top + m.probe->CellSize().height}));
    EXPECT_EQ(dc.texts[1].second, " -4.000000   5.500000   6.000000");
}

TEST(NumericDisplays, BarsWithTheDefaultsSpanHalfNoneAndAllOfTheWidth) {
    Shown<NBarChart> b(5);
    b.Feed({0.0f, -1.0f, 1.0f, 7.0f, -0.5f});
    const auto marks = b.Paint().Marks();
    const std::int32_t w = static_cast<std::int32_t>(kArea.Width());
    // Bar i starts 4 pixels into its step of 19, so bar 2 covers 47 to 62. The colours go by the
    // index of the value, and a value that draws nothing still uses up its place and colour.
    auto bar = [&](int i, std::int32_t length) {
        const std::int32_t top = kArea.top + i * (15 + 4) + 4;
        return std::pair{Rect{kArea.left, top, kArea.left + length, top + 15},
                         std::vector<Colour>{{0, 0, 0}, {255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}}[i]};
    };
    // -1 draws nothing; 7 is clipped to the area.
    const std::vector<std::pair<Rect, Colour>> expected{bar(0, w / 2), bar(2, w), bar(3, w), bar(4, w / 4)};
    EXPECT_EQ(marks, expected);
}

TEST(NumericDisplays, HintonSquaresGrowWithMagnitudeForBothSigns) {
    Shown<NHinton> h(1, 3);
    h.Feed({0.5f, -0.5f, 0.0f});
    const ShapeContext dc = h.Paint();
    // Automatic: the range stays -1 .. 1, mapped onto -1 .. 1: side = trunc(0.5 x 15).
    const Rect first{kArea.left + 4, kArea.top + 4, kArea.left + 4 + 7, kArea.top + 4 + 7};
    // The next cell begins 19 pixels further on: 15 for the largest square and 4 for the gap.
    const Rect second{first.left + 19, first.top, first.right + 19, first.bottom};
    // Only the positive value is filled; the negative one shows up among the outlines.
    ASSERT_EQ(dc.Marks().size(), 1u);
    EXPECT_EQ(dc.Marks()[0], (std::pair{first, Colour{0, 0, 0}}));
    // The outline's frame, then the negative square with the same sides; 0 draws nothing.
    ASSERT_EQ(dc.outlines.size(), 2u);
    EXPECT_EQ(dc.outlines[1], second);

    // An automatic range grows to take in new values, and -1 stays its lower end. With 4 units
    // mapped onto -1 to 1 the gain is 0.5 and the offset -0.5, so 3 gives 1, a full side of 15.
    h.Feed({3.0f, -1.0f, 0.0f});  // widens the range to -1 .. 3
    const Normalization n = h.probe->TakeNormalization();
    EXPECT_EQ(n.minimum, -1.0f);
    EXPECT_EQ(n.maximum, 3.0f);
    const ShapeContext wide = h.Paint();
    ASSERT_EQ(wide.Marks().size(), 1u);
    EXPECT_EQ(wide.Marks()[0].first.right - wide.Marks()[0].first.left, 15) << "3 fills its cell";
    // |-1| x 0.5 - 0.5 = 0: nothing, never a square of negative side.
    EXPECT_EQ(wide.outlines.size(), 1u);
}

TEST(NumericDisplays, DisplayEveryRedrawsOnEveryNthDeliveryAndAtOnceAfterReset) {
    Shown<NBarChart> b(1);
    b.probe->SetDisplayEvery(5);
    std::vector<std::uint64_t> redrawn;
    for (int k = 1; k <= 10; ++k) {
        b.Feed({0.1f * k});
        // The length of the list doubles as the last count seen, so k is noted just when the count
        // has risen since the previous delivery.
        if (b.probe->Redraws() > redrawn.size()) redrawn.push_back(k);
    }
    EXPECT_EQ(redrawn, (std::vector<std::uint64_t>{5, 10}));
    // This delivery is the first of a new group of five and does not redraw. The reset makes the
    // next one redraw at once, although it would have been only the second of the group.
    b.Feed({0.0f});
    b.probe->Reset();
    b.Feed({0.0f});
    EXPECT_EQ(b.probe->Redraws(), 3u);
}

TEST(NumericDisplays, NormalisationBoundsAreTakenOnlyInOrder) {
    Normalization n;
    // The range starts as -1 to 1, and a bound equal to the other one is refused as well.
    EXPECT_FALSE(n.SetMaximum(-1.0f)) << "a maximum not above the minimum";
    EXPECT_FALSE(n.SetMinimum(1.0f));
    EXPECT_TRUE(n.SetMaximum(3.0f));
    EXPECT_EQ(n.gain, 0.25f);
    EXPECT_EQ(n.offset, 0.25f);  // 1 - 0.25 x 3: [-1, 3] onto [0, 1]
    // Values that are no numbers leave the range alone, also the first after a restart.
    const float values[] = {NAN, -2.0f, INFINITY, 6.0f};
    // With true the old range is dropped before the values are looked at. The last argument is the
    // span to map onto: the range -2 to 6 is 8 wide, so the gain is 2 / 8.
    n.AutoNormalize(values, 4, true, 2.0f);
    EXPECT_EQ(n.minimum, -2.0f);
    EXPECT_EQ(n.maximum, 6.0f);
    EXPECT_EQ(n.gain, 0.25f);
    const float same[] = {1.5f, 1.5f};
    // Both bounds become 1.5, and the gain falls back to 1; the offset is then 1 - 1 x 1.5.
    n.AutoNormalize(same, 2, true, 1.0f);
    EXPECT_EQ(n.gain, 1.0f) << "an empty range never divides by zero";
    EXPECT_EQ(n.offset, -0.5f);
}

TEST(NumericDisplays, LabelEditingFillsTheListsAndTheActiveIndexStaysInThem) {
    Shown<NMatrixViewer> m(2, 3);
    m.probe->SetLabelEditing(true);
    EXPECT_EQ(m.probe->rowLabels, (std::vector<std::string>{"Row 0", "Row 1"}));
    EXPECT_EQ(m.probe->columnLabels, (std::vector<std::string>{"Col 0", "Col 1", "Col 2"}));
    m.probe->SetRows(1);
    EXPECT_EQ(m.probe->rowLabels.size(), 2u) << "lists never shrink";

    Shown<NBarChart> b(2, 3);
    b.probe->SetLabelEditing(true);
    // A bar chart has one row label for each value, here 2 x 3, and a single column label.
    EXPECT_EQ(b.probe->rowLabels.size(), 6u);
    EXPECT_EQ(b.probe->rowLabels.back(), "Row 5");
    EXPECT_EQ(b.probe->columnLabels, (std::vector<std::string>{"Col 0"}));

    struct Case {
        bool row;
        std::int32_t index;
        std::int32_t kept;
    };
    // A 1 x 3 viewer keeps two row labels from before: rows count, not the list.
    for (const Case c : {Case{true, 0, 0}, Case{true, 1, 0}, Case{true, -1, 0}, Case{false, 2, 2},
                         Case{false, 3, 0}}) {
        // The kind has to be chosen first, because the index is checked against the number of rows
        // or of columns depending on it.
        m.probe->SetActiveIsRow(c.row);
        m.probe->SetActiveLabel(c.index);
        EXPECT_EQ(m.probe->activeLabel, c.kept) << c.row << " " << c.index;
    }
    // This relies on the last case above, which left the columns chosen and the index at 0.
    m.probe->SetActiveLabelText("bias");
    EXPECT_EQ(m.probe->columnLabels[0], "bias");
}

TEST(NumericDisplays, LabelsStandLeftAndAboveTheCells) {
    Shown<NMatrixViewer> m(2, 2);
    m.probe->SetFontSize(10);  // both columns fit
    m.probe->SetLabelEditing(true);
    // The text goes to whichever label is active, so kind and index are set before it.
    m.probe->SetActiveIsRow(true);
    m.probe->SetActiveLabel(1);
    m.probe->SetActiveLabelText("out");
    m.Feed({1, 2, 3, 4});
    const ShapeContext dc = m.Paint(true);
    // With labels the cells start at 65, 17 instead of 5, 5: row labels stay at the left margin
    // and column labels sit 2 pixels from the top.
    const std::int32_t left = 60 + 5, top = 10 + 7, labelTop = 2;
    const Size cell = m.probe->CellSize();
    // The slice of four labels and the read of the fifth text, the first line of numbers, need at
    // least this many entries.
    ASSERT_GE(dc.texts.size(), 5u);
    const std::vector<std::pair<Point, std::string>> labels(dc.texts.begin(), dc.texts.begin() + 4);
    EXPECT_EQ(labels, (std::vector<std::pair<Point, std::string>>{{{5, top}, "Row 0"},
                                                                  {{5, top + cell.height}, "out"},
                                                                  {{left, labelTop}, "Col 0"},
                                                                  {{left + cell.width, labelTop}, "Col 1"}}));
    EXPECT_EQ(dc.texts[4].first, (Point{left, top}));
}

TEST(NumericDisplays, AutosizingKeepsTheContentBetween20And400Pixels) {
    // The limits apply to cells and labels together, before the border is added: one cell of 19 is
    // raised to 20, and 100 cells plus labels are cut to 400, not to 400 plus 60. Three rows of
    // two give 38 + 60 + 25 = 123 across and 57 + 22 + 25 = 104 down.
    struct Case {
        std::int32_t rows, columns;
        bool labels;
        Size client;
    };
    // Hinton cells are 19 pixels; labels take 60 across and 15 + 7 down; borders 25.
    for (const Case c : {Case{1, 1, false, {20 + 25, 20 + 25}}, Case{100, 100, true, {425, 425}},
                         Case{3, 2, true, {2 * 19 + 60 + 25, 3 * 19 + 22 + 25}}}) {
        Shown<NHinton> h(c.rows, c.columns);
        h.probe->showLabels = c.labels;
        const Size s = h.probe->AutosizedClient();
        EXPECT_EQ(s.width, c.client.width) << c.rows << "x" << c.columns;
        EXPECT_EQ(s.height, c.client.height) << c.rows << "x" << c.columns;
    }
}

TEST(NumericDisplays, TheEditorWritesIntoTheComponentFoundAgainAfterAResize) {
    Doc d;
    auto* axon = Place<NTanhAxon>(d.root(), 100, 500);
    ASSERT_TRUE(axon->SetRows(2));
    auto* editor = Place<NMatrixEditor>(*axon, 100, 500);
    editor->SelectAccessName("Weights");
    ASSERT_EQ(editor->rows * editor->columns, 2);
    // Values are numbered row by row, so dividing by the column count gives the row and the
    // remainder gives the column, whatever shape the editor chose.
    const std::int32_t r1 = 1 / editor->columns, c1 = 1 % editor->columns;  // value 1
    EXPECT_TRUE(editor->EnterText(r1, c1, " 2.5"));
    EXPECT_EQ(axon->kernel->parameters()[1], 2.5f);
    EXPECT_TRUE(editor->Edited(r1, c1));

    // The value 1e32 would fit into a float, so its refusal comes from a limit of the editor and
    // not from overflow.
    for (const char* refused : {"abc", "1e32", "-1e40", "nan", ""}) {
        EXPECT_FALSE(editor->EnterText(0, 0, refused)) << refused;
        ASSERT_FALSE(d.sink.shown.empty());
        EXPECT_EQ(d.sink.shown.back().text, NMatrixEditor::kRefusal);
        d.clock.Advance(10);  // the reporter says it again
    }
    // A write that landed on the wrong value would have left its 2.5 here.
    EXPECT_NE(axon->kernel->parameters()[0], 2.5f);

    // The weights move to a larger block: the write lands in the new one.
    ASSERT_TRUE(axon->SetRows(50));
    // The shape is read again here because the editor has followed the axon from 2 values to 50
    // without a new selection.
    const std::int32_t last = editor->rows * editor->columns - 1;
    ASSERT_EQ(last, 49);
    const std::int32_t row = last / editor->columns, column = last % editor->columns;
    EXPECT_TRUE(editor->WriteValue(row, column, -7.0f));
    EXPECT_EQ(axon->kernel->parameters()[49], -7.0f);
    EXPECT_FALSE(editor->WriteValue(row + 1, column, 1.0f)) << "beyond the point";
    EXPECT_FALSE(editor->WriteValue(-1, 0, 1.0f));
}

// A display whose shape says more than its point's block holds (set by hand
// here) takes only what the block holds when its window opens.
TEST(NumericDisplays, AnOpeningWindowReadsNoMoreThanTheBlockHolds) {
    Doc d;
    auto* axon = Place<NTanhAxon>(d.root(), 100, 500);
    ASSERT_TRUE(axon->SetRows(2));
    auto* hinton = Place<NHinton>(*axon, 100, 500);
    hinton->SelectAccessName("Activity");
    ASSERT_EQ(hinton->rows * hinton->columns, 2);
    hinton->SetRows(40);
    hinton->ShowWindow(nullptr);
    std::vector<float> shown;
    // The length follows the shape set by hand, 40, and not the 2 values of the point; the test
    // does not look at what the other entries hold.
    hinton->TakeValues(shown);
    EXPECT_EQ(shown.size(), 40u);
}

template <class T>
T* OnlyOne(NObject& root) {
    T* found = nullptr;
    root.ForEach([&](NObject& o) {
        // The class records are compared as well, since the cast alone would also accept an object
        // of a derived class. With several matches the last one visited is returned, with none a
        // null pointer.
        if (auto* t = DynamicCast<T>(&o); t && &t->GetRuntimeClass() == &T::classRecord) found = t;
    });
    return found;
}

TEST(NumericDisplays, StoredFormsComeBackAndWriteTheSameBytes) {
    Doc d;
    auto* axon = Place<NTanhAxon>(d.root(), 100, 500);
    ASSERT_TRUE(axon->SetRows(2));
    auto* viewer = Place<NMatrixViewer>(*axon, 100, 500);
    viewer->SelectAccessName("Activity");
    // Editing fills the label lists, so it has to be on before the second label is chosen and
    // renamed.
    viewer->SetLabelEditing(true);
    viewer->SetActiveLabel(1);
    viewer->SetActiveLabelText("second");
    viewer->SetFontSize(11);
    viewer->SetLabelSize(44);
    auto* chart = Place<NBarChart>(d.root(), 300, 500);
    chart->SetMaximum(4.0f);
    chart->SetDisplayEvery(3);
    chart->SetCellSize(9);
    auto* hinton = Place<NHinton>(d.root(), 400, 500);
    hinton->SetMinimum(-2.0f);
    hinton->SetShowLabels(false);
    Place<NMatrixEditor>(d.root(), 500, 500)->SetAutosizing(false);
    const std::vector<std::uint8_t> saved = d.doc.SaveBytes();

    Doc again;
    // OpenBytes returns something that tests false on success.
    ASSERT_FALSE(again.doc.OpenBytes(saved));
    // Saving comes before any look at the loaded objects, so the bytes show what loading alone
    // produced.
    const std::vector<std::uint8_t> resaved = again.doc.SaveBytes();
    if (resaved != saved) {
        std::size_t k = 0;
        while (k < std::min(saved.size(), resaved.size()) && saved[k] == resaved[k]) ++k;
        // The message shows up to 40 bytes before the first difference. For a k below 40 the
        // unsigned subtraction wraps and becomes negative in the signed type, so max turns it into
        // 0.
        ADD_FAILURE() << "differ at " << k << " of " << saved.size() << "/" << resaved.size() << ": "
                      << std::string(saved.begin() + std::max<std::ptrdiff_t>(0, k - 40), saved.begin() + k);
    }
    auto* v = OnlyOne<NMatrixViewer>(again.root());
    auto* b = OnlyOne<NBarChart>(again.root());
    auto* h = OnlyOne<NHinton>(again.root());
    auto* e = OnlyOne<NMatrixEditor>(again.root());
    ASSERT_TRUE(v && b && h && e);
    EXPECT_EQ(v->rowLabels, (std::vector<std::string>{"Row 0", "second"}));
    EXPECT_EQ(v->columnLabels, (std::vector<std::string>{"Col 0"}));
    EXPECT_EQ(v->activeLabel, 1);
    EXPECT_EQ(v->fontSize, 11);
    EXPECT_EQ(v->labelSize, 44);
    EXPECT_TRUE(v->labelEditing);
    EXPECT_TRUE(b->perValueLabels);
    EXPECT_EQ(b->TakeNormalization().maximum, 4.0f);
    // Setting a bound by hand switched the automatic range off, and that has to be stored along
    // with the bound.
    EXPECT_FALSE(b->TakeNormalization().automatic);
    EXPECT_EQ(b->displayEvery, 3);
    EXPECT_EQ(b->cellSize, 9);
    EXPECT_EQ(b->counter, 0);
    EXPECT_EQ(h->TakeNormalization().minimum, -2.0f);
    EXPECT_FALSE(h->showLabels);
    EXPECT_FALSE(e->autosizing);
}

}  // namespace
}  // namespace velmora
