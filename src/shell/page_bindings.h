// Declarative Inspector bindings: a page lays out its controls and binds each
// to the component, a text field to a getter and a setter, a check box to a
// flag, a button to an action. A binding fills its control whenever the page
// is refreshed; an edit takes a field only when its text was changed, parses
// it, applies it to every component it reaches that does not hold the value
// already (or shows the current value again when the text is refused), and
// refreshes the page once.
#pragma once

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "shell/inspector.h"

namespace velmora {

class KWdoc;

// Every edit a page makes to a component goes through here: edit changes
// target and says whether it did; a change marks the breadboard modified and
// is one undo step, named name, unless an InspectorEdit brackets it.
void ApplyEdit(NObject& target, const std::function<bool()>& edit,
               std::string_view name = "Inspector Change");

// One change made with a control of the page, however many components it
// reaches: one undo step named after the control ("Undo Rows").
class InspectorEdit {
public:
    InspectorEdit(NInspector& page, const QWidget& control);
    ~InspectorEdit();
    InspectorEdit(const InspectorEdit&) = delete;
    InspectorEdit& operator=(const InspectorEdit&) = delete;

private:
    KWdoc* doc_ = nullptr;
    std::string name_;
};

// A whole number in [low, high], or nothing for any other text.
std::optional<std::int64_t> ParseInteger(const QString& text, std::int64_t low, std::int64_t high);
// A finite number that fits a float, or nothing.
std::optional<float> ParseFloat(const QString& text);

// What a page's control is called on the page: a button's own text, else the
// label beside it (its buddy, or the label before it in its layout), else its
// tool tip or object name.
QString ControlCaption(const QWidget& control);
// The What's This text of a control: its caption in bold and what it does.
QString ExplainControl(const QWidget& control, const QString& sentence);

// Whom an edit reaches.
enum class Reach {
    Inspected,  // the inspected component alone
    Selection,  // and the other selected components of the class (see NInspector::Targets)
};

// Which components an edit is applied to.
enum class Apply {
    WhenDifferent,  // only those that do not hold the value already
    Always,         // every one, even those that hold it (the setter redoes its work)
};

// The range a count field takes; a count below raiseTo is taken as raiseTo.
struct CountLimits {
    std::int64_t low = std::numeric_limits<std::int64_t>::min();
    std::int64_t high = std::numeric_limits<std::int64_t>::max();
    std::int64_t raiseTo = std::numeric_limits<std::int64_t>::min();
};

// A setter as the bindings call it: one that returns nothing always changes
// the component; one that returns a flag says whether it took the value.
template <class T, class V, class S>
std::function<bool(T&, V)> Setter(S set) {
    if constexpr (std::is_void_v<std::invoke_result_t<S&, T&, V>>)
        return [set](T& t, V v) {
            set(t, v);
            return true;
        };
    else
        return set;
}

class PageBindings {
public:
    explicit PageBindings(NInspector& page) : page_(page) {}

    // A text field holding a float.
    template <class T, class S>
    void Float(QLineEdit* field, std::function<float(const T&)> get, S set,
               Reach reach = Reach::Selection, Apply apply = Apply::WhenDifferent) {
        Explain(field, "A number. " + TakenWhen(reach));
        Field<T, float>(
            field, get, Setter<T, float>(set), [](const QString& text) { return ParseFloat(text); },
            [](float v) { return QString::number(static_cast<double>(v)); }, reach, apply);
    }

    // A text field holding a whole number within limits.
    template <class T, class S>
    void Count(QLineEdit* field, std::function<std::int64_t(const T&)> get, S set,
               CountLimits limits, Reach reach = Reach::Selection,
               Apply apply = Apply::WhenDifferent) {
        Explain(field, CountSentence(limits) + TakenWhen(reach));
        Field<T, std::int64_t>(
            field, get, Setter<T, std::int64_t>(set),
            [limits](const QString& text) -> std::optional<std::int64_t> {
                const auto n = ParseInteger(text, limits.low, limits.high);
                if (!n) return std::nullopt;
                return std::max(*n, limits.raiseTo);
            },
            [](std::int64_t v) { return QString::number(v); }, reach, apply);
    }

    // A check box (or a radio button) that is checked while get(c) == value;
    // a click sets value. A check box binds with value true and its clicked
    // state: Flag.
    template <class T, class V, class S>
    void Choice(QAbstractButton* button, V value, std::function<V(const T&)> get, S setter,
                Reach reach = Reach::Selection, Apply apply = Apply::WhenDifferent) {
        const std::function<bool(T&, V)> set = Setter<T, V>(setter);
        Explain(button, "Click to choose this; it applies at once" + Whom(reach));
        fills_.push_back([this, button, value, get] {
            if (const T* c = Inspected<T>()) button->setChecked(get(*c) == value);
        });
        QObject::connect(button, &QAbstractButton::clicked, &page_,
                         [this, button, value, get, set, reach, apply] {
                             Commit<T, V>(*button, value, get, set, reach, apply);
                         });
    }

    template <class T, class S>
    void Flag(QAbstractButton* box, std::function<bool(const T&)> get, S setter,
              Reach reach = Reach::Selection) {
        const std::function<bool(T&, bool)> set = Setter<T, bool>(setter);
        Explain(box, "Check or clear it; it applies at once" + Whom(reach));
        fills_.push_back([this, box, get] {
            if (const T* c = Inspected<T>()) box->setChecked(get(*c));
        });
        QObject::connect(box, &QAbstractButton::clicked, &page_,
                         [this, box, get, set, reach](bool on) {
                             Commit<T, bool>(*box, on, get, set, reach, Apply::WhenDifferent);
                         });
    }

    // A check box bound to a plain member of the component.
    template <class T>
    void Flag(QAbstractButton* box, bool T::*member, Reach reach = Reach::Selection) {
        Flag<T>(
            box, [member](const T& t) { return t.*member; },
            [member](T& t, bool on) { t.*member = on; }, reach);
    }

    // A button that does something to the component; an act that returns a
    // flag says whether it changed it.
    template <class T, class A>
    void Action(QAbstractButton* button, A act, Reach reach = Reach::Inspected) {
        Explain(button, "Click to do this to the inspected component" +
                            QString(reach == Reach::Selection
                                        ? " and the other selected ones of its kind."
                                        : "."));
        QObject::connect(button, &QAbstractButton::clicked, &page_, [this, button, act, reach] {
            {
                const InspectorEdit edit(page_, *button);
                for (T* t : Reached<T>(reach))
                    ApplyEdit(*t, [&] {
                        if constexpr (std::is_void_v<std::invoke_result_t<const A&, T&>>) {
                            std::invoke(act, *t);
                            return true;
                        } else {
                            return std::invoke(act, *t);
                        }
                    });
            }
            page_.Refresh();
        });
    }

    // A read-only field or label.
    template <class T>
    void Show(QLineEdit* field, std::function<QString(const T&)> text) {
        Explain(field, "Shows this value of the inspected component.");
        fills_.push_back([this, field, text] {
            if (const T* c = Inspected<T>()) field->setText(text(*c));
        });
    }
    template <class T>
    void Show(QLabel* label, std::function<QString(const T&)> text) {
        Explain(label, "Shows this value of the inspected component.");
        fills_.push_back([this, label, text] {
            if (const T* c = Inspected<T>()) label->setText(text(*c));
        });
    }

    // Shows the inspected component in every bound control.
    void Fill() {
        for (const auto& fill : fills_) fill();
    }

    // Gives every bound control that has none a What's This text, from its
    // caption and what its binding does; once the page is laid out.
    void DescribeControls() {
        for (const auto& [control, sentence] : sentences_)
            if (control->whatsThis().isEmpty())
                control->setWhatsThis(ExplainControl(*control, sentence));
    }

private:
    void Explain(QWidget* control, const QString& sentence) {
        sentences_.emplace_back(control, sentence);
    }
    static QString Whom(Reach reach) {
        return reach == Reach::Selection
                   ? " to the inspected component and, when it is selected, to the other "
                     "selected components of its kind."
                   : " to the inspected component.";
    }
    static QString TakenWhen(Reach reach) {
        return "Type it and press Enter or leave the field: a changed value applies at once" +
               Whom(reach) + " A text that is refused brings the present value back.";
    }
    static QString CountSentence(const CountLimits& limits) {
        const bool bounded = limits.low > std::numeric_limits<std::int32_t>::min() &&
                             limits.high < std::numeric_limits<std::int32_t>::max();
        QString text = bounded ? QString("A whole number from %1 to %2. ")
                                     .arg(std::max(limits.low, limits.raiseTo))
                                     .arg(limits.high)
                               : QString("A whole number. ");
        return text;
    }

    template <class T>
    T* Inspected() const {
        return DynamicCast<T>(page_.GetComponent());
    }

    template <class T>
    std::vector<T*> Reached(Reach reach) const {
        if (reach == Reach::Selection) return page_.Targets<T>();
        if (T* t = Inspected<T>()) return {t};
        return {};
    }

    template <class T, class V>
    void Commit(const QWidget& control, V value, const std::function<V(const T&)>& get,
                const std::function<bool(T&, V)>& set, Reach reach, Apply apply) {
        {
            const InspectorEdit edit(page_, control);
            for (T* t : Reached<T>(reach))
                if (apply == Apply::Always || get(*t) != value)
                    ApplyEdit(*t, [&] { return set(*t, value); });
        }
        page_.Refresh();
    }

    template <class T, class V>
    void Field(QLineEdit* field, std::function<V(const T&)> get, std::function<bool(T&, V)> set,
               std::function<std::optional<V>(const QString&)> parse,
               std::function<QString(V)> format, Reach reach, Apply apply) {
        // What the field showed when last filled: only a changed text is taken.
        auto shown = std::make_shared<QString>();
        fills_.push_back([this, field, get, format, shown] {
            if (const T* c = Inspected<T>()) {
                *shown = format(get(*c));
                field->setText(*shown);
            }
        });
        QObject::connect(field, &QLineEdit::editingFinished, &page_,
                         [this, field, get, set, parse, reach, apply, shown] {
                             if (!page_.GetComponent()) return;
                             // Passing through the field sets nobody's value.
                             if (field->text() == *shown) return;
                             if (const std::optional<V> v = parse(field->text()))
                                 Commit<T, V>(*field, *v, get, set, reach, apply);
                             else
                                 page_.Refresh();
                         });
    }

    NInspector& page_;
    std::vector<std::function<void()>> fills_;
    std::vector<std::pair<QWidget*, QString>> sentences_;
};

}  // namespace velmora
