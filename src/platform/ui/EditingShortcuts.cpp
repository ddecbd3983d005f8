#include "EditingShortcuts.h"

#include "platform/input/LiveKeymap.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTextEdit>

#include <map>
#include <memory>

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
        if (!watched->isWidgetType()) return false;
        // The keyboard may have changed while another program had the focus: its keymap is read
        // again at the first key pressed after one of our windows became active.
        if (event->type() == QEvent::WindowActivate && static_cast<QWidget*>(watched)->isWindow()) keymap_.reset();
        if (event->type() != QEvent::KeyPress) return false;
        QWidget* window = static_cast<QWidget*>(watched)->window();
        for (const auto& [id, registered] : windows_) {
            if (registered != window) continue;
            if (!keymap_) keymap_ = std::make_unique<LiveKeymap>();
            return EditingShortcuts::handle(window, static_cast<QKeyEvent&>(*event), *keymap_);
        }
        return false;
    }

private:
    std::map<std::uint64_t, QPointer<QWidget>> windows_;
    std::unique_ptr<LiveKeymap> keymap_;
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

bool EditingShortcuts::handle(QWidget* window, const QKeyEvent& event, const LiveKeymap& keymap) {
    if (QApplication::activeWindow() != window) return false;
    // Exactly Command: with Shift, Alt, Super or from the keypad the key goes on unchanged.
    if (event.modifiers() != Qt::ControlModifier) return false;
    // The letter as the drawing keys take it: on a Russian layout Ctrl and the key at C's place copy.
    const std::optional<char> letter = keymap.shortcutLetter(event);
    if (!letter) return false;
    Edit edit;
    switch (*letter) {
    case 'c': edit = Edit::copy; break;
    case 'v': edit = Edit::paste; break;
    case 'x': edit = Edit::cut; break;
    case 'a': edit = Edit::selectAll; break;
    case 'z': edit = Edit::undo; break;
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
