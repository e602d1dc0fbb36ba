// Rendering File Inputs in the desktop: the data files are read into their
// streams on the desktop's thread before a run, with a progress dialog whose
// Cancel stops the reading and the run.
#pragma once

#include <vector>

class QWidget;

namespace velmora {

class NFile;
class NObject;

// Renders each File Input that is switched on and not rendered yet; the
// dialog shows over parent once a file takes more than a few thousand
// samples. False when one was refused or cancelled: its message has been
// shown, its stream stays unrendered, and no run should start.
bool RenderFileInputs(const std::vector<NFile*>& inputs, QWidget* parent);
// Every File Input under root.
bool RenderFileInputs(NObject& root, QWidget* parent);

}  // namespace velmora
