// The Inspector pages of the controllers and the input streams, driven
// through their widgets in the real main window: "Activation", "Stream" with
// its Save As, "Function" and "Noise".
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTest>
#include <QToolBar>
#include <cmath>
#include <fstream>
#include <iterator>

#include "components/activation/axons.h"
#include "control/ncontrol.h"
#include "editing_fixture.h"
#include "input/sources.h"
#include "shell/qt_message_sink.h"
#include "stream_files.h"

namespace velmora::test {
namespace {

// The window as it looks, for a person to check the layout.
void SaveShot(QWidget& window, const char* file) {
    // Pending layout and paint events are handled first, so that the picture shows the finished
    // page. The ASSERT below leaves this function only: a picture that cannot be saved is recorded
    // as a failure, but the calling test goes on.
    QApplication::processEvents();
    const QString path = QString(VELMORA_TEST_OUT) + "/" + file;
    ASSERT_TRUE(window.grab().toImage().save(path)) << file;
}

// Adds to the editing fixture the steps these pages start from: components made with palette
// clicks, and an input attached to an axon with the Inspector showing it. The helpers build on
// each other, from the button press through the placement to the finished input. The last two hand
// back a null pointer when nothing was placed, so a test has to check the result before using it.
class RunPages : public EditingTest {
protected:
    // Buttons are told apart by their object name, which is the class name of the component they
    // place. ASSERT and FAIL return from this helper alone, so after a missing button the caller
    // still clicks the breadboard.
    void PressPaletteButton(const QString& palette, const char* className) {
        QToolBar* bar = Frame().Palette(palette);
        ASSERT_NE(bar, nullptr) << palette.toStdString();
        for (QAction* a : bar->actions())
            if (a->objectName() == className) {
                ASSERT_TRUE(a->isEnabled()) << className;
                QTest::mouseClick(bar->widgetForAction(a), Qt::LeftButton);
                return;
            }
        FAIL() << "no button for " << className;
    }

    // A component of the class from its palette button, placed with a click on
    // the breadboard at p (or on the component there); the palette put down after.
    template <class T>
    T* PlaceFromPalette(const QString& palette, Point p) {
        PressPaletteButton(palette, T::classRecord.name);
        Click(p);
        Key(Qt::Key_Escape);
        T* found = nullptr;
        // The click returns no pointer, so the new component is searched for by class. The last
        // match wins: when there are two of one class, the newer one is returned only because
        // ForEach comes to it later.
        Root().ForEach([&](NObject& o) {
            if (T* t = DynamicCast<T>(&o)) found = t;
        });
        EXPECT_NE(found, nullptr) << T::classRecord.name;
        return found;
    }

    // An input of class T from the Input palette on a fresh 2-PE axon, fed
    // into its "Activity"; the Inspector shows it.
    template <class T>
    T* InputOnAxon() {
        auto* axon = Place<NAxon>(Root(), 300, 300);
        // The rows are set before the input is attached, because the input's channel count is
        // expected to match them: 2 rows, 2 channels.
        axon->SetRows(2);
        T* input = PlaceFromPalette<T>("Input", Centre(*axon));
        if (!input) return nullptr;
        EXPECT_EQ(input->accessName, "Activity");
        EXPECT_EQ(input->channels, 2u);
        // This is a toggle, so the helper counts on the Inspector being hidden when it is called,
        // and is meant to be used once in a test.
        ToggleInspector();
        Click(Grip(*input));
        return input;
    }
};

// Both controllers from their palette buttons: the counts clamp to 1 and go to
// every selected controller; the dynamic one's mode follows its samples per exemplar.
TEST_F(RunPages, ActivationPageSetsCountsOfEverySelectedControllerAndTheDynamicMode) {
    auto* still = PlaceFromPalette<NStaticControl>("Controls", {200, 300});
    auto* moving = PlaceFromPalette<NDynamicControl>("Controls", {400, 300});
    ASSERT_TRUE(still && moving);
    ToggleInspector();
    Click(Grip(*still));
    EXPECT_EQ(Tabs(), (QStringList{"Activation", "Engine"}));
    EXPECT_FALSE(
        Control<QLineEdit>("samplesPerExemplar")->isVisibleTo(Inspector().Sheet().currentWidget()))
        << "a static controller has no samples per exemplar";
    // The dynamic controller is clicked first and the static one added with Shift. The first stays
    // the Inspector's component, so the page shows the dynamic controls while its edits go to
    // both.
    Click(Grip(*moving));
    Click(Grip(*still), Qt::ShiftModifier);
    EXPECT_EQ(Tabs(), (QStringList{"Activation", "Engine"})) << "its own page only";
    ASSERT_EQ(Inspector().Component(), moving);
    SaveShot(Inspector(), "inspector-activation.png");
    EXPECT_TRUE(
        Control<QLineEdit>("samplesPerExemplar")->isVisibleTo(Inspector().Sheet().currentWidget()));

    struct Case {
        const char* field;
        const char* typed;
        std::int32_t want;
    };
    const auto epochs = [](const NStaticControl& c) { return c.epochsPerExperiment; };
    const auto exemplars = [](const NStaticControl& c) { return c.exemplarsPerEpoch; };
    // 3 and 12 are taken as typed, while 0 and -7 both become 1. The corrected number also has to
    // appear in the field, so typing 0 leaves the text "1" there.
    for (const Case& c :
         {Case{"epochsPerExperiment", "3", 3}, Case{"epochsPerExperiment", "0", 1},
          Case{"exemplarsPerEpoch", "-7", 1}, Case{"exemplarsPerEpoch", "12", 12}}) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        Type(Control<QLineEdit>(c.field), c.typed);
        // The unary plus turns each lambda into a plain function pointer, which gives both
        // branches of the conditional the same type. The getters take an NStaticControl, and the
        // dynamic controller can be passed to them as well.
        const auto get = std::string(c.field) == "epochsPerExperiment" ? +epochs : +exemplars;
        EXPECT_EQ(get(*moving), c.want);
        EXPECT_EQ(get(*still), c.want) << "the other selected controller too";
        EXPECT_EQ(Control<QLineEdit>(c.field)->text(), QString::number(c.want));
    }
    EXPECT_TRUE(Doc().IsModified());

    auto* samples = Control<QLineEdit>("samplesPerExemplar");
    auto* staticMode = Control<QRadioButton>("static");
    EXPECT_TRUE(staticMode->isChecked());
    // Mode and sample count depend on each other. Leaving Static lifts the count from 1 to 2,
    // typing 1 ticks Static again, and choosing fixedPoint lifts it to 2 once more. The
    // fixed-point choice then outlasts a count of 1: after 0, stored as 1, and then 5, its button
    // is ticked again.
    Tick(Control<QRadioButton>("trajectory"));
    EXPECT_EQ(moving->samplesPerExemplar, 2) << "raised to 2";
    EXPECT_FALSE(moving->fixedPoint);
    EXPECT_EQ(samples->text(), "2");
    Type(samples, "1");
    EXPECT_TRUE(staticMode->isChecked()) << "one sample per exemplar is Static";
    Tick(Control<QRadioButton>("fixedPoint"));
    EXPECT_TRUE(moving->fixedPoint);
    EXPECT_EQ(moving->samplesPerExemplar, 2);
    Type(samples, "0");
    EXPECT_EQ(moving->samplesPerExemplar, 1);
    Type(samples, "5");
    EXPECT_EQ(moving->samplesPerExemplar, 5);
    EXPECT_TRUE(Control<QRadioButton>("fixedPoint")->isChecked());

    // Undo rebuilds the breadboard from its snapshot: the controller is found again by its number.
    const std::int32_t number = moving->magicNumber;
    // One undo takes back the 5 alone and returns to the 1 that typing 0 had left. The number is
    // read before this step because the old pointer must not be used once the breadboard has been
    // rebuilt.
    ChooseMenuItem("Edit", "Undo Samples / Exemplar");
    NDynamicControl* restored = nullptr;
    Root().ForEach([&](NObject& o) {
        if (o.magicNumber == number) restored = DynamicCast<NDynamicControl>(&o);
    });
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(restored->samplesPerExemplar, 1) << "each change is a step of its own";
}

TEST_F(RunPages, StreamPageSwitchesEverySelectedStreamAndSavesItThroughTheDialog) {
    NFunction* function = InputOnAxon<NFunction>();
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(Tabs(), (QStringList{"Function", "Stream", "Access", "Engine"}));
    ChooseTab("Stream");
    // The length counts values over all channels: 8 samples on 2 channels make 16.
    EXPECT_EQ(Control<QLineEdit>("samples")->text(), "8");
    EXPECT_EQ(Control<QLineEdit>("channels")->text(), "2");
    EXPECT_EQ(Control<QLineEdit>("streamLength")->text(), "16");
    SaveShot(Inspector(), "inspector-stream.png");

    // A run moves the stream on; Reset rewinds it and changes nothing stored.
    auto* control = Place<NStaticControl>(Root(), 100, 600);
    // Three exemplars take one sample each, so a stream that starts at 0 stands at 3 after the
    // run.
    control->SetExemplarsPerEpoch(3);
    ASSERT_TRUE(control->Run());
    // The run moved the stream without going through the page; leaving the tab and coming back
    // makes the fields show the new position.
    ChooseTab("Access");
    ChooseTab("Stream");
    EXPECT_EQ(Control<QLineEdit>("currentSample")->text(), "3");
    // Cleared here so that the check after the click tells whether Reset alone marks the document
    // as modified.
    Doc().SetModifiedFlag(false);
    QTest::mouseClick(Control<QPushButton>("reset"), Qt::LeftButton);
    EXPECT_EQ(function->currentSample, 0u);
    EXPECT_EQ(Control<QLineEdit>("currentSample")->text(), "0");
    EXPECT_FALSE(Doc().IsModified());

    // Save As: the breadboard's name with ".bin" is offered, beside it; the
    // stream is rendered and written, one sine period per channel.
    dialogs.saveAnswer = QString::fromStdString((root / "run.2024.bb").string());
    // The File menu belongs to the main window and the saveAs button to the Inspector, so each
    // window is made the active one before its turn.
    QApplication::setActiveWindow(&Frame());
    ChooseMenuItem("File", "Save As...");
    QApplication::setActiveWindow(&Inspector());
    const fs::path saved = root / "wave.bin";
    dialogs.streamAnswer = QString::fromStdString(saved.string());
    QTest::mouseClick(Control<QPushButton>("saveAs"), Qt::LeftButton);
    ASSERT_EQ(dialogs.streamSuggestions.size(), 1u);
    // Only the last extension is exchanged: "run.2024.bb" gives "run.2024.bin" and not "run.bin".
    EXPECT_EQ(dialogs.streamSuggestions[0].toStdString(), (root / "run.2024.bin").string());
    EXPECT_EQ(Control<QLineEdit>("fileName")->text(), "wave.bin");
    // The file holds raw floats with the channels interleaved: sample i of channel c is value 2 *
    // i + c. At i = 2 both channels should hold sin(pi / 2) = 1, found at values 4 and 5.
    const std::vector<float> values = ReadFloats(saved);
    ASSERT_EQ(values.size(), 16u);
    for (int i = 0; i < 8; ++i)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(values[2 * i + c], std::sin(2 * M_PI * i / 8), 1e-6) << i << "," << c;
    EXPECT_EQ(dialogs.streamSuggestions.size(), 1u);

    // Saved onto the very file it reads from, the stream stays whole.
    function->UseSavedStream(saved.string());
    ASSERT_TRUE(function->valid);
    // The stream now reads from wave.bin, so this save has the same file as source and target.
    // Emptying the file before its values had been read would lose them, which the comparison
    // below would show.
    QTest::mouseClick(Control<QPushButton>("saveAs"), Qt::LeftButton);
    EXPECT_TRUE(dialogs.streamSuggestions.back().endsWith("/wave.bin")) << "the name chosen last";
    EXPECT_EQ(ReadFloats(saved), values);

    // A folder that is not there: the stream's own message, and nothing else changes.
    dialogs.streamAnswer = QString::fromStdString((root / "missing" / "x.bin").string());
    QTest::mouseClick(Control<QPushButton>("saveAs"), Qt::LeftButton);
    // The sink opens its box only when events are dispatched, so without this the list of open
    // boxes would still be empty.
    Settle();
    QStringList texts;
    for (QMessageBox* box : app->Sink().OpenBoxes()) texts << box->text();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(texts[0].startsWith("An unexpected error occurred while writing"))
        << texts[0].toStdString();
    for (QMessageBox* box : app->Sink().OpenBoxes()) box->close();
    // An empty answer is how the test's dialog says that the user cancelled. The folder must still
    // be absent afterwards, which also shows that the failed save before it did not create one.
    dialogs.streamAnswer.clear();
    QTest::mouseClick(Control<QPushButton>("saveAs"), Qt::LeftButton);
    EXPECT_FALSE(fs::exists(root / "missing")) << "a cancelled dialog writes nothing";
    QApplication::setActiveWindow(&Inspector());

    // A second input, selected with it: the switches reach both.
    auto* other = Place<NAxon>(Root(), 600, 300);
    auto* second = PlaceFromPalette<NFunction>("Input", Centre(*other));
    ASSERT_NE(second, nullptr);
    Click(Grip(*function));
    Click(Grip(*second), Qt::ShiftModifier);
    ChooseTab("Stream");
    // The function clicked first is the one on the page, so the edits below can reach the second
    // only through the selection.
    ASSERT_EQ(Inspector().Component(), function);
    Tick(Control<QRadioButton>("accumulate"));
    Tick(Control<QRadioButton>("off"));
    Tick(Control<QCheckBox>("normalize"));
    Type(Control<QLineEdit>("lower"), "-1");
    Type(Control<QLineEdit>("upper"), "0.5");
    for (NFunction* f : {function, second}) {
        EXPECT_TRUE(f->accumulate);
        EXPECT_FALSE(f->enabled);
        EXPECT_TRUE(f->normalize);
        EXPECT_EQ(f->lower, -1.0f);
        EXPECT_EQ(f->upper, 0.5f);
        EXPECT_FALSE(f->valid) << "to be rendered anew";
    }
    EXPECT_TRUE(function->temporary) << "a changed stream is no longer the saved file";
    EXPECT_TRUE(fs::exists(saved)) << "and the user's file stays";
}

TEST_F(RunPages, FunctionPageChoosesChannelsWaveformsAndRefusesAFrequencyOfNoSamples) {
    NFunction* function = InputOnAxon<NFunction>();
    ASSERT_NE(function, nullptr);
    ChooseTab("Function");
    const auto& sources = function->ChannelSources();
    // The source is looked up at each call because choosing another waveform puts an object of a
    // different class in its place; a pointer kept from before the click must not be used after
    // it.
    const auto source = [&](std::size_t i) { return DynamicCast<NFunctionSource>(sources[i]); };
    EXPECT_FALSE(Control<QPushButton>("sine")->isEnabled()) << "the current channel's waveform";
    SaveShot(Inspector(), "inspector-function.png");

    // Channel 0 alone becomes a square wave that keeps its sine's parameters.
    Tick(Control<QRadioButton>("single"));
    EXPECT_FALSE(function->rangeMode);
    // In single mode the range ends at the current channel, so the amplitude and the new waveform
    // reach channel 0 alone. The square source takes over the 2 typed for the sine, and channel 1
    // stays at 1.
    EXPECT_EQ(function->thruChannel, 0u);
    Type(Control<QLineEdit>("amplitude"), "2");
    QTest::mouseClick(Control<QPushButton>("square"), Qt::LeftButton);
    EXPECT_EQ(sources[0]->GetRuntimeClass().name, std::string("NSquareWaveFunction"));
    EXPECT_EQ(sources[1]->GetRuntimeClass().name, std::string("NSinWaveFunction"));
    EXPECT_EQ(source(0)->amplitude, 2.0f);
    EXPECT_EQ(source(1)->amplitude, 1.0f);
    EXPECT_FALSE(Control<QPushButton>("square")->isEnabled());
    EXPECT_TRUE(Control<QPushButton>("sine")->isEnabled());

    // Both channels, whatever the current one holds already.
    Tick(Control<QRadioButton>("range"));
    // Channels count from 0, so with two of them 9 is cut to 1 and the range covers both. The
    // edits below then reach a square and a sine source alike.
    Type(Control<QLineEdit>("thruChannel"), "9");
    EXPECT_EQ(function->thruChannel, 1u) << "the last channel there is";
    Type(Control<QLineEdit>("amplitude"), "3");
    Type(Control<QLineEdit>("phaseShift"), "90");
    EXPECT_EQ(source(0)->amplitude, 3.0f);
    EXPECT_EQ(source(1)->amplitude, 3.0f);
    EXPECT_EQ(source(0)->phaseShift, 90);
    EXPECT_EQ(source(1)->phaseShift, 90);

    // The current channel's scroll bar, with the keyboard: channel 1 shows.
    auto* bar = Control<QScrollBar>("currentChannelBar");
    EXPECT_EQ(bar->maximum(), 1);
    // The click falls 4 pixels from the right end of the bar, on the side that increases the
    // value. With a maximum of 1, a step up cannot go past channel 1.
    QTest::mouseClick(bar, Qt::LeftButton, {}, {bar->width() - 4, bar->height() / 2});
    EXPECT_EQ(function->currentChannel, 1u);
    EXPECT_EQ(Control<QLineEdit>("currentChannel")->text(), "1");
    // The button follows the current channel: channel 1 still holds its sine, although channel 0
    // became a square wave.
    EXPECT_FALSE(Control<QPushButton>("sine")->isEnabled());

    // Samples per cycle and frequency: never a stream of no samples.
    struct Case {
        const char* field;
        const char* typed;
        std::uint32_t length;
    };
    // With the rate fixed at 100, a frequency of 25 gives 100 / 25 = 4 samples per cycle. The
    // cases run in order on one function, so the later ones expect the 4 left by that entry. A
    // frequency of 1000 would give a tenth of a sample and is refused, as are 0, -2, "nan" and a
    // cycle of 2000000 samples. Samples per cycle of 0 or -3 are raised to 1 instead.
    Type(Control<QLineEdit>("samplingRate"), "100");
    for (const Case& c :
         {Case{"samplesPerCycle", "16", 16}, Case{"samplesPerCycle", "0", 1},
          Case{"samplesPerCycle", "-3", 1}, Case{"frequency", "25", 4}, Case{"frequency", "0", 4},
          Case{"frequency", "-2", 4}, Case{"frequency", "1000", 4}, Case{"frequency", "nan", 4},
          Case{"samplesPerCycle", "2000000", 4}}) {
        SCOPED_TRACE(std::string(c.field) + " " + c.typed);
        Type(Control<QLineEdit>(c.field), c.typed);
        EXPECT_EQ(function->length, c.length);
        EXPECT_EQ(source(0)->samplesPerCycle, c.length);
        EXPECT_EQ(Control<QLineEdit>("samplesPerCycle")->text(), QString::number(c.length));
        // The frequency shown is worked back from the length: 16 samples read as 6.25, and after a
        // refused entry the field returns to 25.
        EXPECT_EQ(Control<QLineEdit>("frequency")->text(), QString::number(100.0 / c.length));
    }
}

TEST_F(RunPages, NoisePageSetsDistributionsParametersAndLength) {
    NNoise* noise = InputOnAxon<NNoise>();
    ASSERT_NE(noise, nullptr);
    EXPECT_EQ(Tabs(), (QStringList{"Noise", "Stream", "Access", "Engine"}));
    ChooseTab("Noise");
    const auto& sources = noise->ChannelSources();
    const auto source = [&](std::size_t i) { return DynamicCast<NNoiseSource>(sources[i]); };
    EXPECT_EQ(Control<QLineEdit>("variance")->text(), "0.1");
    EXPECT_FALSE(Control<QPushButton>("uniform")->isEnabled());
    SaveShot(Inspector(), "inspector-noise.png");

    // The mean is typed before the change to Gaussian and the variance after it. The loop can then
    // tell that new sources inherit a value and that later edits reach them, on both channels,
    // without a range being chosen first.
    Type(Control<QLineEdit>("mean"), "0.5");
    QTest::mouseClick(Control<QPushButton>("gaussian"), Qt::LeftButton);
    Type(Control<QLineEdit>("variance"), "0.2");
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(sources[i]->GetRuntimeClass().name, std::string("NGaussianNoise"));
        EXPECT_EQ(source(i)->mean, 0.5f) << "kept from the uniform source";
        EXPECT_EQ(source(i)->variance, 0.2f);
    }
    Tick(Control<QCheckBox>("regenerate"));
    EXPECT_TRUE(noise->regenerate);
    // A stream keeps at least one sample, so 0 is stored as 1, while 50 is taken as typed.
    Type(Control<QLineEdit>("samplesPerChannel"), "0");
    EXPECT_EQ(noise->length, 1u);
    Type(Control<QLineEdit>("samplesPerChannel"), "50");
    EXPECT_EQ(noise->length, 50u);
    EXPECT_FALSE(noise->valid);
}

}  // namespace
}  // namespace velmora::test
