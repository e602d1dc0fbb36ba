// The questions the main window asks the user. Tests answer them instead of
// modal dialogs.
#pragma once

#include <QString>
#include <QStringList>
#include <QUrl>

class QPrinter;
class QWidget;

namespace velmora {

class DialogProvider {
public:
    enum class SaveAnswer { Save, Discard, Cancel };

    virtual ~DialogProvider() = default;
    // An empty answer means the user cancelled.
    virtual QString OpenFileName(QWidget* parent, const QString& folder) = 0;
    virtual QString SaveFileName(QWidget* parent, const QString& suggested) = 0;
    // Where a stream is saved: a ".bin" name unless the user typed another ending.
    virtual QString SaveStreamFileName(QWidget* parent, const QString& suggested) = 0;
    // A name ending in ".png" or ".svg", the type the user chose.
    virtual QString ExportImageFileName(QWidget* parent, const QString& suggested) = 0;
    // Asked before unsaved changes would be lost.
    virtual SaveAnswer AskToSave(QWidget* parent, const QString& documentName) = 0;
    // The print dialog; false when the user cancelled.
    virtual bool SetUpPrinter(QWidget* parent, QPrinter& printer) = 0;
    // Opens a web address, or a file with the program the desktop gives its type.
    virtual bool OpenUrl(const QUrl& url) = 0;
    // A question with a button per answer; the index of the one chosen, -1
    // when the user closed the box.
    virtual int Ask(QWidget* parent, const QString& title, const QString& text,
                    const QStringList& answers) = 0;
};

// The real dialogs.
class QtDialogProvider final : public DialogProvider {
public:
    QString OpenFileName(QWidget* parent, const QString& folder) override;
    QString SaveFileName(QWidget* parent, const QString& suggested) override;
    QString SaveStreamFileName(QWidget* parent, const QString& suggested) override;
    QString ExportImageFileName(QWidget* parent, const QString& suggested) override;
    SaveAnswer AskToSave(QWidget* parent, const QString& documentName) override;
    bool SetUpPrinter(QWidget* parent, QPrinter& printer) override;
    bool OpenUrl(const QUrl& url) override;
    int Ask(QWidget* parent, const QString& title, const QString& text,
            const QStringList& answers) override;
};

}  // namespace velmora
