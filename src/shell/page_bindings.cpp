/*
 * Turns edits made with Inspector controls into undo steps of the breadboard, and field text into
 * values. An InspectorEdit stays open while ApplyEdit runs for the components a control reaches,
 * and names the step after the control's caption. That caption is looked up in the control's own
 * text, then in labels and layouts around it, and What's This texts use it too. A component whose
 * host is not a KWdoc is still edited, but without an undo step.
 */
#include "shell/page_bindings.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <cmath>

#include "breadboard/kwdoc.h"

namespace velmora {

namespace {

KWdoc* DocumentOf(NObject* component) {
    return component ? dynamic_cast<KWdoc*>(component->Host()) : nullptr;
}

}  // namespace

void ApplyEdit(NObject& target, const std::function<bool()>& edit, std::string_view name) {
    // Stays empty without a document; otherwise it lives to the end of the function, so
    // MarkModified runs before the step is destroyed.
    std::optional<DocumentEdit> step;
    if (KWdoc* doc = DocumentOf(&target)) step.emplace(*doc, name);
    if (edit()) target.MarkModified();
}

InspectorEdit::InspectorEdit(NInspector& page, const QWidget& control)
    : doc_(DocumentOf(page.GetComponent())) {
    if (!doc_) return;
    const QString caption = ControlCaption(control);
    // ControlCaption falls back to the object name, which the user does not see on the page, so
    // the step then gets the general name.
    name_ = caption.isEmpty() || caption == control.objectName() ? "Inspector Change"
                                                                 : caption.toStdString();
    doc_->BeginEdit();
}

InspectorEdit::~InspectorEdit() {
    if (doc_) doc_->EndEdit(name_);
}

std::optional<std::int64_t> ParseInteger(const QString& text, std::int64_t low, std::int64_t high) {
    bool ok = false;
    const qlonglong n = text.trimmed().toLongLong(&ok);
    // Empty text, "1.5" and numbers beyond 64 bits leave ok false; both bounds belong to the
    // range.
    if (!ok || n < low || n > high) return std::nullopt;
    return n;
}

std::optional<float> ParseFloat(const QString& text) {
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
        return std::nullopt;
    return static_cast<float>(v);
}

namespace {

QString Plain(QString text) {
    text.remove('&');
    while (text.endsWith(':') || text.endsWith('.')) text.chop(1);
    return text.trimmed();
}

// The label that stands before control in layout or one of its inner layouts.
const QLabel* LabelBefore(const QLayout& layout, const QWidget& control) {
    if (const auto* form = qobject_cast<const QFormLayout*>(&layout))
        if (const auto* label = qobject_cast<const QLabel*>(
                form->labelForField(const_cast<QWidget*>(&control))))
            return label;
    const auto* grid = qobject_cast<const QGridLayout*>(&layout);
    for (int i = 0; i < layout.count(); ++i) {
        QLayoutItem* item = layout.itemAt(i);
        if (item->widget() == &control) {
            // Grid items are indexed in the order they were added, so the label is found by cell:
            // for a control at row 2, column 1, it is the one at row 2, column 0.
            if (grid) {
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(i, &row, &column, &rows, &columns);
                if (column == 0) return nullptr;
                QLayoutItem* left = grid->itemAtPosition(row, column - 1);
                return left ? qobject_cast<const QLabel*>(left->widget()) : nullptr;
            }
            return i > 0 ? qobject_cast<const QLabel*>(layout.itemAt(i - 1)->widget()) : nullptr;
        }
        if (const QLayout* inner = item->layout())
            if (const QLabel* label = LabelBefore(*inner, control)) return label;
    }
    return nullptr;
}

}  // namespace

QString ControlCaption(const QWidget& control) {
    if (const auto* button = qobject_cast<const QAbstractButton*>(&control))
        if (!button->text().isEmpty()) return Plain(button->text());
    for (const QWidget* w = control.parentWidget(); w; w = w->parentWidget()) {
        for (const QLabel* label : w->findChildren<const QLabel*>())
            if (label->buddy() == &control && !label->text().isEmpty()) return Plain(label->text());
        if (const QLayout* layout = w->layout())
            if (const QLabel* label = LabelBefore(*layout, control); label && !label->text().isEmpty())
                return Plain(label->text());
        // Tested after the search, so the page or window itself is still searched but nothing
        // outside it.
        if (w->isWindow() || qobject_cast<const NInspector*>(w)) break;
    }
    if (!control.toolTip().isEmpty()) return Plain(control.toolTip());
    return control.objectName();
}

QString ExplainControl(const QWidget& control, const QString& sentence) {
    const QString caption = ControlCaption(control);
    return (caption.isEmpty() ? QString() : "<b>" + caption.toHtmlEscaped() + "</b><p>") +
           sentence.toHtmlEscaped() + "</p>";
}

}  // namespace velmora
