#include "shell/file_rendering.h"

#include <QCoreApplication>
#include <QProgressDialog>
#include <algorithm>
#include <limits>

#include "input/file_input.h"

namespace velmora {

bool RenderFileInputs(const std::vector<NFile*>& inputs, QWidget* parent) {
    for (NFile* input : inputs) {
        // As a run would render it: a stream on a point of its own size (one
        // that must be rebuilt first is left to the run).
        const std::int64_t elements = std::int64_t{input->rows} * input->columns;
        if (input->valid || !input->enabled || input->accessName.empty() || elements == 0 ||
            elements != input->channels)
            continue;
        QProgressDialog dialog("Reading file data...", "Cancel", 0, 100, parent);
        dialog.setObjectName("readingProgress");
        dialog.setWindowTitle("File Input");
        dialog.setWindowModality(Qt::WindowModal);
        dialog.setAutoReset(false);
        dialog.setAutoClose(false);
        dialog.setMinimumDuration(std::numeric_limits<int>::max());  // shown by the reading below
        const NFile::Progress before = input->progress;
        input->progress = [&dialog](std::uint64_t samples, std::uint64_t estimate) {
            // Told every few thousand samples, and once at the end: a file still
            // being read at the first telling is worth a dialog.
            if (!dialog.isVisible()) {
                if (samples >= estimate) return true;
                dialog.show();
            }
            constexpr std::uint64_t kMost = std::numeric_limits<int>::max();
            const std::uint64_t most = std::max<std::uint64_t>(std::min(estimate, kMost), 1);
            dialog.setMaximum(static_cast<int>(most));
            dialog.setValue(static_cast<int>(std::min(samples, most)));
            dialog.setLabelText(QString("Reading file data: %1 samples").arg(samples));
            QCoreApplication::processEvents();
            return !dialog.wasCanceled();
        };
        input->Generate();
        input->progress = before;
        if (input->Failed() || !input->valid) return false;
    }
    return true;
}

bool RenderFileInputs(NObject& root, QWidget* parent) {
    std::vector<NFile*> inputs;
    root.ForEach([&](NObject& o) {
        if (auto* f = DynamicCast<NFile>(&o)) inputs.push_back(f);
    });
    return RenderFileInputs(inputs, parent);
}

}  // namespace velmora
