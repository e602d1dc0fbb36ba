// Small pictures for the commands of the System and Alignment toolbars, so
// that both fit beside the palettes.
#pragma once

#include <QIcon>

namespace velmora {

enum class CommandArt {
    Cut,
    Copy,
    Paste,
    Print,
    About,
    SelectionCursor,
    AlignLeft,
    AlignRight,
    AlignTop,
    AlignBottom,
    Undo,
    Redo
};

// Drawn afresh at each size asked for.
QIcon CommandIcon(CommandArt art);

// The program's own icon: three layers of units joined by connections.
QIcon ProgramIcon();

}  // namespace velmora
