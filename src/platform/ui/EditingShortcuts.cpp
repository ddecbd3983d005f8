#include "EditingShortcuts.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <map>

namespace orvessa {
namespace {

class Filter final : public QObject {
public:
    static Filter& shared() {
        static Filter* const filter = [] {
            auto* made = new Filter();
            qApp->installEventFilter(made);
            return made;
        }();
        return *filter;
    }

    std::uint64_t add(QWidget* window) {
        const std::uint64_t id = ++next_;
        windows_[id] = window;
        QObject::connect(window, &QObject::destroyed, this, [this, id] { windows_.erase(id); });
        return id;
    }
    void remove(std::uint64_t id) { windows_.erase(id); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::KeyPress || !watched->isWidgetType()) return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        for (const auto& [id, registered] : windows_)
            if (registered == window) return EditingShortcuts::handle(window, static_cast<QKeyEvent&>(*event));
        return false;
    }

private:
    std::map<std::uint64_t, QPointer<QWidget>> windows_;
    std::uint64_t next_ = 0;
};

enum class Edit { copy, paste, cut, selectAll, undo };

template <class Text>
void perform(Text* text, Edit edit) {
    switch (edit) {
    case Edit::copy: text->copy(); break;
    case Edit::paste: text->paste(); break;
    case Edit::cut: text->cut(); break;
    case Edit::selectAll: text->selectAll(); break;
    case Edit::undo: text->undo(); break;
    }
}

} // namespace

Cancellable EditingShortcuts::install(QWidget* window) {
    const std::uint64_t id = Filter::shared().add(window);
    return Cancellable([id] { Filter::shared().remove(id); });
}

void EditingShortcuts::keep(QWidget* window) { Filter::shared().add(window); }

bool EditingShortcuts::handle(QWidget* window, const QKeyEvent& event) {
    if (QApplication::activeWindow() != window) return false;
    // Exactly Command: with Shift, Alt, Super or from the keypad the key goes on unchanged.
    if (event.modifiers() != Qt::ControlModifier) return false;
    Edit edit;
    switch (event.key()) {
    case Qt::Key_C: edit = Edit::copy; break;
    case Qt::Key_V: edit = Edit::paste; break;
    case Qt::Key_X: edit = Edit::cut; break;
    case Qt::Key_A: edit = Edit::selectAll; break;
    case Qt::Key_Z: edit = Edit::undo; break;
    default: return false;
    }
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window) return false;
    if (auto* line = qobject_cast<QLineEdit*>(focus)) perform(line, edit);
    else if (auto* text = qobject_cast<QTextEdit*>(focus)) perform(text, edit);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(focus)) perform(plain, edit);
    else return false;
    return true;
}

} // namespace orvessa
