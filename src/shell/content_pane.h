// The inside of a component's tool window that shows a WindowContent: the
// content drawn through our device context, the mouse handed back to it, its
// scroll bars, a tip with what the pointer is over, and a menu to export what
// it shows. It repaints when the content's generation moves, polled at the
// screen's rate, so a run on its own thread never waits for the desktop.
#pragma once

#include <QScrollBar>
#include <QString>
#include <QTimer>
#include <QWidget>
#include <cstdint>
#include <functional>

#include "platform/display_window.h"

class QMenu;

namespace velmora {

class ContentCanvas;

class ContentPane final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPollMilliseconds = 16;  // about 60 a second

    // Asked for a file name to export to; image: "Export Image..." (.png or
    // .svg), else "Export Data..." (.csv or .npy). Empty: cancelled.
    using FileAsker = std::function<QString(QWidget* parent, bool image)>;
    // An empty asker brings the file dialogs back.
    static void SetFileAsker(FileAsker asker);

    ContentPane(WindowContent& content, QWidget* parent);

    // Where the content is drawn and takes the mouse.
    QWidget* Canvas() const;
    QScrollBar* HorizontalBar() const { return horizontal_; }
    QScrollBar* VerticalBar() const { return vertical_; }
    // What the pointer was last over ("sample 12: 0.25").
    QString HoverText() const { return hover_; }
    int Repaints() const;
    // Writes an image of the content (PNG, or SVG by the name's end); false when it could not.
    bool ExportImage(const QString& path);
    // Polls at once, as the timer would.
    void Poll();
    // The menu a right click opens: "Export Image..." and "Export Data...".
    QMenu* Menu() const { return menu_; }

private:
    friend class ContentCanvas;
    void SyncBars();
    void AskAndExport(bool image);

    WindowContent& content_;
    ContentCanvas* canvas_;
    QScrollBar* horizontal_;
    QScrollBar* vertical_;
    QTimer poll_;
    QMenu* menu_;
    QString hover_;
    std::uint64_t shown_ = 0;
    bool syncing_ = false;
};

}  // namespace velmora
