/*
 * Edits two archive and engine flags of an NEngine together with the component's magic number. The
 * constructor builds the three controls, then binds the flags straight to data members and the
 * number through a setter that can refuse it.
 */
#include <QCheckBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <limits>

#include "framework/nengine.h"
#include "shell/page_bindings.h"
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

    Bind().Flag(openWindow_, &NEngine::openWindowAfterArchive);
    Bind().Flag(fix_, &NEngine::fixToSuperEngine);
    // A number another component has is refused without a word: the old one shows again.
    Bind().Count<NObject>(
        magic_, [](const NObject& c) { return c.magicNumber; },
        [](NObject& c, std::int64_t n) {
            // The limits below are exactly those of std::int32_t, so the cast keeps the typed
            // number; without them 4294967301 would wrap round to 5. The result tells the binding
            // whether the number was taken.
            return c.TrySetMagicNumber(static_cast<std::int32_t>(n));
        },
        CountLimits{std::numeric_limits<std::int32_t>::min(),
                    std::numeric_limits<std::int32_t>::max()},
        Reach::Inspected);
}

}  // namespace velmora
