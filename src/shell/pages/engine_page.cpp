#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "framework/nengine.h"
#include "shell/pages/framework_pages.h"

namespace velmora {

EnginePage::EnginePage(QWidget* parent) : NInspector(kName, parent) {
    openWindow_ = new QCheckBox("Open window after archive.", this);
    openWindow_->setObjectName("openWindowAfterArchive");
    fix_ = new QCheckBox("Fix to superengine.", this);
    fix_->setObjectName("fixToSuperEngine");
    magic_ = new QLineEdit(this);
    magic_->setObjectName("magicNumber");

    auto* magicRow = new QFormLayout;
    magicRow->addRow(new QLabel("Magic Number:", this), magic_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(openWindow_);
    layout->addWidget(fix_);
    layout->addLayout(magicRow);
    layout->addStretch();

    connect(openWindow_, &QCheckBox::clicked, this, &EnginePage::SetOpenWindowAfterArchive);
    connect(fix_, &QCheckBox::clicked, this, &EnginePage::SetFixToSuperEngine);
    connect(magic_, &QLineEdit::editingFinished, this, &EnginePage::CommitMagicNumber);
}

void EnginePage::ReadComponent() {
    NObject* c = GetComponent();
    magicNumber = c->magicNumber;
    if (const auto* engine = DynamicCast<NEngine>(c)) {
        openWindowAfterArchive = engine->openWindowAfterArchive;
        fixToSuperEngine = engine->fixToSuperEngine;
    }
}

void EnginePage::FillControls() {
    openWindow_->setChecked(openWindowAfterArchive);
    fix_->setChecked(fixToSuperEngine);
    magic_->setText(QString::number(magicNumber));
}

void EnginePage::SetOpenWindowAfterArchive(bool on) {
    for (NEngine* e : Targets<NEngine>())
        if (e->openWindowAfterArchive != on) {
            e->openWindowAfterArchive = on;
            e->MarkModified();
        }
    Refresh();
}

void EnginePage::SetFixToSuperEngine(bool on) {
    for (NEngine* e : Targets<NEngine>())
        if (e->fixToSuperEngine != on) {
            e->fixToSuperEngine = on;
            e->MarkModified();
        }
    Refresh();
}

void EnginePage::CommitMagicNumber() {
    NObject* c = GetComponent();
    if (!c) return;
    const QString text = magic_->text().trimmed();
    bool ok = false;
    const int n = text.toInt(&ok);
    // A number another component has is refused without a word: the old one shows again.
    if (ok && n != c->magicNumber && c->TrySetMagicNumber(n)) c->MarkModified();
    Refresh();
}

}  // namespace velmora
