#include "shell/dialog_provider.h"

#include <QDesktopServices>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace velmora {

// Breadboards have no fixed extension: the dialogs offer no filter.
QString QtDialogProvider::OpenFileName(QWidget* parent, const QString& folder) {
    return QFileDialog::getOpenFileName(parent, "Open", folder);
}

QString QtDialogProvider::SaveFileName(QWidget* parent, const QString& suggested) {
    return QFileDialog::getSaveFileName(parent, "Save As", suggested);
}

DialogProvider::SaveAnswer QtDialogProvider::AskToSave(QWidget* parent,
                                                       const QString& documentName) {
    const auto answer = QMessageBox::question(
        parent, "Velmora", QString("Save changes to %1?").arg(documentName),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save) return SaveAnswer::Save;
    if (answer == QMessageBox::Discard) return SaveAnswer::Discard;
    return SaveAnswer::Cancel;
}

bool QtDialogProvider::SetUpPrinter(QWidget* parent, QPrinter& printer) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

bool QtDialogProvider::OpenUrl(const QUrl& url) {
    return QDesktopServices::openUrl(url);
}

}  // namespace velmora
