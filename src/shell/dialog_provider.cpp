/*
 * Puts the program's questions to the user through Qt's modal dialogs and turns the results into
 * plain values. The provider keeps no state between calls, and the calls that show a dialog block
 * until it closes. A cancelled file dialog comes back as an empty string, which callers must test
 * before using the name.
 */
#include "shell/dialog_provider.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <vector>

namespace velmora {

// Breadboards have no fixed extension: the dialogs offer no filter.
QString QtDialogProvider::OpenFileName(QWidget* parent, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, "Open", folder);
}

QString QtDialogProvider::SaveFileName(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, "Save As", suggested);
}

QString QtDialogProvider::SaveStreamFileName(QWidget* parent, const QString& suggested) {
    QFileDialog dialog(parent, "Save As", suggested, "Stream files (*.bin);;All files (*)");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // Added only when the typed name has no ending: "run" becomes "run.bin", while "run.dat"
    // stays.
    dialog.setDefaultSuffix("bin");
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return {};
    return dialog.selectedFiles().front();
}

QString QtDialogProvider::ExportImageFileName(QWidget* parent, const QString& suggested) {
    const QString png = "PNG image (*.png)";
    const QString svg = "SVG drawing (*.svg)";
    // Goes in as the preselected type and comes back as the one the user picked, so "net.SVG"
    // opens with SVG chosen.
    QString filter = suggested.endsWith(".svg", Qt::CaseInsensitive) ? svg : png;
    QString name =
        QFileDialog::getSaveFileName(parent, "Export Image", suggested, png + ";;" + svg, &filter);
    if (name.isEmpty()) return name;
    // A name typed without the type's ending gets the one of the chosen type.
    const QString ending = filter == svg ? ".svg" : ".png";
    // Either known ending wins over the chosen type: "a.svg" stays even under PNG, while "net.v2"
    // under SVG becomes "net.v2.svg".
    if (!name.endsWith(".png", Qt::CaseInsensitive) && !name.endsWith(".svg", Qt::CaseInsensitive))
        name += ending;
    return name;
}

DialogProvider::SaveAnswer QtDialogProvider::AskToSave(QWidget* parent,
                                                       const QString& documentName) {
    const auto answer = QMessageBox::question(
        parent, "Velmora", QString("Save changes to %1?").arg(documentName),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) return SaveAnswer::Save;
    if (answer == QMessageBox::Discard) return SaveAnswer::Discard;
    // Everything but an explicit Save or Discard counts as Cancel, so dismissing the box never
    // discards changes.
    return SaveAnswer::Cancel;
}

bool QtDialogProvider::SetUpPrinter(QWidget* parent, QPrinter& printer) {
    // The dialog writes the user's settings straight into the caller's printer.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogProvider::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

int QtDialogProvider::Ask(QWidget* parent, const QString& title, const QString& text,
                          const QStringList& answers) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::NoButton, parent);
    std::vector<QAbstractButton*> buttons;
    for (const QString& answer : answers)
        buttons.push_back(box.addButton(answer, QMessageBox::AcceptRole));
    box.exec();
    // With custom buttons the result of exec does not identify the answer, so the clicked button
    // is matched by pointer. The box owns the buttons and must outlive this loop. Choosing the
    // second of three answers returns 1.
    for (std::size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i]) return static_cast<int>(i);
    return -1;
}

}  // namespace velmora
