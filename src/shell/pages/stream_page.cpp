/*
 * Builds the Inspector page of a multi-channel stream and registers the factories of the input
 * pages. The constructor lays out the controls and binds them: counts are shown read-only, while
 * the switches and normalisation bounds edit fields of the stream. Edits that alter what the
 * stream file holds also call InvalidateStream. SaveAs runs apart from the bindings: it works out
 * a suggested name and folder, asks through the Inspector's dialog provider, stores the chosen
 * name in the component and then writes the stream, reporting a failure through the component's
 * host.
 */
#include <QCheckBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "platform/host.h"
#include "platform/messages.h"
#include "shell/dialog_provider.h"
#include "shell/main_frame.h"
#include "shell/page_bindings.h"
#include "shell/pages/file_page.h"
#include "shell/pages/input_pages.h"

namespace velmora {

namespace {

QLineEdit* ReadOnly(QWidget* parent, const char* name) {
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setReadOnly(true);
    return field;
}

}  // namespace

// Each entry pairs a page name with a factory, so a page is built when its factory runs and not at
// registration.
void RegisterInputPages() {
    RegisterInspectorPage(StreamPage::kName, [] { return std::make_unique<StreamPage>(); });
    RegisterInspectorPage(FunctionPage::kName, [] { return std::make_unique<FunctionPage>(); });
    RegisterInspectorPage(NoisePage::kName, [] { return std::make_unique<NoisePage>(); });
    RegisterInspectorPage(FilePage::kName, [] { return std::make_unique<FilePage>(); });
}

StreamPage::StreamPage(QWidget* parent) : NInspector(kName, parent) {
    auto* stream = new QGroupBox("Stream", this);
    samples_ = ReadOnly(stream, "samples");
    channels_ = ReadOnly(stream, "channels");
    currentSample_ = ReadOnly(stream, "currentSample");
    streamLength_ = ReadOnly(stream, "streamLength");
    reset_ = new QPushButton("Reset", stream);
    reset_->setObjectName("reset");
    auto* streamLayout = new QFormLayout(stream);
    streamLayout->addRow("Samples:", samples_);
    streamLayout->addRow("Channels:", channels_);
    streamLayout->addRow("Current Sample:", currentSample_);
    streamLayout->addRow("Stream Length:", streamLength_);
    streamLayout->addRow(reset_);

    // On/Off and Overwrite/Accumulate are two pairs: each pair in a box of its own.
    auto* power = new QWidget(this);
    // Qt makes sibling radio buttons exclude one another. Had the two pairs one parent, choosing
    // Off would clear Overwrite or Accumulate.
    on_ = new QRadioButton("On", power);
    on_->setObjectName("on");
    off_ = new QRadioButton("Off", power);
    off_->setObjectName("off");
    auto* powerLayout = new QHBoxLayout(power);
    powerLayout->setContentsMargins(0, 0, 0, 0);
    powerLayout->addWidget(on_);
    powerLayout->addWidget(off_);

    auto* injection = new QGroupBox("Data Injection", this);
    overwrite_ = new QRadioButton("Overwrite", injection);
    overwrite_->setObjectName("overwrite");
    accumulate_ = new QRadioButton("Accumulate", injection);
    accumulate_->setObjectName("accumulate");
    auto* injectionLayout = new QVBoxLayout(injection);
    injectionLayout->addWidget(overwrite_);
    injectionLayout->addWidget(accumulate_);

    auto* disk = new QGroupBox("Save to Disk", this);
    saveAs_ = new QPushButton("Save As...", disk);
    saveAs_->setObjectName("saveAs");
    fileName_ = ReadOnly(disk, "fileName");
    auto* diskLayout = new QFormLayout(disk);
    diskLayout->addRow(saveAs_);
    diskLayout->addRow("File name:", fileName_);

    auto* normalization = new QGroupBox("Data Normalization", this);
    normalize_ = new QCheckBox("Normalize", normalization);
    normalize_->setObjectName("normalize");
    lower_ = new QLineEdit(normalization);
    lower_->setObjectName("lower");
    upper_ = new QLineEdit(normalization);
    upper_->setObjectName("upper");
    auto* normalizationLayout = new QFormLayout(normalization);
    normalizationLayout->addRow(normalize_);
    normalizationLayout->addRow("Lower:", lower_);
    normalizationLayout->addRow("Upper:", upper_);

    auto* left = new QVBoxLayout;
    left->addWidget(stream);
    left->addWidget(power);
    left->addStretch();
    auto* right = new QVBoxLayout;
    right->addWidget(injection);
    right->addWidget(disk);
    right->addWidget(normalization);
    right->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addLayout(left);
    layout->addLayout(right);

    using S = NMultiChannelStream;
    Bind().Show<S>(samples_, [](const S& s) { return QString::number(s.length); });
    Bind().Show<S>(channels_, [](const S& s) { return QString::number(s.channels); });
    Bind().Show<S>(currentSample_, [](const S& s) { return QString::number(s.currentSample); });
    Bind().Show<S>(streamLength_, [](const S& s) {
        // Widened to 64 bits before multiplying: 65536 channels of 65536 samples would wrap to 0
        // in 32 bits.
        return QString::number(std::uint64_t{s.channels} * s.length);
    });
    // Shows the name that SaveAs stores, without its folder.
    Bind().Show<S>(fileName_, [](const S& s) { return QString::fromStdString(s.shownFileName); });
    // Rewinding moves no stored value: the breadboard is not changed by it.
    Bind().Action<S>(
        reset_,
        [](S& s) {
            s.ResetStream();
            return false;
        },
        Reach::Selection);
    // Each pair of buttons shares one bool field, and each button stands for one of its values.
    for (auto [button, on] : {std::pair{on_, true}, std::pair{off_, false}})
        Bind().Choice<S, bool>(
            button, on, [](const S& s) { return s.enabled; }, [](S& s, bool v) { s.enabled = v; });
    for (auto [button, add] : {std::pair{overwrite_, false}, std::pair{accumulate_, true}})
        Bind().Choice<S, bool>(
            button, add, [](const S& s) { return s.accumulate; },
            [](S& s, bool v) { s.accumulate = v; });
    // The normalisation is rendered into the stream file: a change renders it anew.
    Bind().Flag<S>(
        normalize_, [](const S& s) { return s.normalize; },
        [](S& s, bool on) {
            s.normalize = on;
            // Called after the new value is in place, so that a stream rendered from here on sees
            // it. The two bounds below keep the same order.
            s.InvalidateStream();
        });
    Bind().Float<S>(
        lower_, [](const S& s) { return s.lower; },
        [](S& s, float v) {
            s.lower = v;
            s.InvalidateStream();
        });
    Bind().Float<S>(
        upper_, [](const S& s) { return s.upper; },
        [](S& s, float v) {
            s.upper = v;
            s.InvalidateStream();
        });
    connect(saveAs_, &QPushButton::clicked, this, &StreamPage::SaveAs);
    saveAs_->setWhatsThis(
        ExplainControl(*saveAs_,
                       "Writes the inspected component's stream to a file of your choice, "
                       "rendering it first when it is not rendered yet."));
}

void StreamPage::SaveAs() {
    // The bindings work on NMultiChannelStream, but saving needs NStreamInput; for any other
    // component, or without an Inspector or its dialogs, the click does nothing.
    auto* stream = DynamicCast<NStreamInput>(GetComponent());
    DialogProvider* dialogs = inspector ? inspector->Dialogs() : nullptr;
    if (!stream || !dialogs) return;
    // The frame supplies the document path and remembers the last folder. It is null when the
    // Inspector has another kind of parent, so each use below is guarded.
    auto* frame = qobject_cast<CMainFrame*>(inspector->parentWidget());
    const QString documentPath = frame ? frame->DocumentPath() : QString();
    // The name chosen last, else the breadboard's own with ".bin", in the
    // folder the data-file dialogs remember.
    QString name = QString::fromStdString(stream->shownFileName);
    // fileName drops the folder part, since the folder is chosen separately below.
    if (name.isEmpty())
        name = QFileInfo(QString::fromStdString(DefaultStreamFileName(documentPath.toStdString())))
                   .fileName();
    QString folder = frame ? frame->GetLastOpenDirectory() : QString();
    // Without a remembered folder the dialog opens beside the document or, for a document with no
    // path, in the home folder.
    if (folder.isEmpty())
        folder = documentPath.isEmpty() ? QDir::homePath() : QFileInfo(documentPath).absolutePath();
    const QString chosen = dialogs->SaveStreamFileName(this, QDir(folder).filePath(name));
    // An empty answer means no file was chosen; nothing has been changed up to here.
    if (chosen.isEmpty()) return;
    const QFileInfo target(chosen);
    // The component keeps the bare name and the frame the folder: choosing /data/run1.bin stores
    // run1.bin here and /data there.
    stream->shownFileName = target.fileName().toStdString();
    if (frame) frame->SetLastOpenDirectory(target.absolutePath());
    // The write gets the absolute path, as the stored name has no folder. A returned failure goes
    // to the host's messages when the component has a host.
    if (const auto failure = stream->SaveStreamAs(target.absoluteFilePath().toStdString()))
        if (DocumentHost* host = stream->Host()) host->Messages().Report(*failure);
    Refresh();
}

}  // namespace velmora
