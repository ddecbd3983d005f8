#include "HotkeyRecorder.h"

#include "LiveKeymap.h"

#include <QCoreApplication>
#include <QKeyEvent>

namespace orvessa {

class HotkeyRecorder::Filter final : public QObject {
public:
    explicit Filter(Handler handler) : handler_(std::move(handler)) {}
    ~Filter() override { stop(); }

    void start() {
        stop();
        keymap_ = std::make_unique<LiveKeymap>();
        if (QCoreApplication::instance()) QCoreApplication::instance()->installEventFilter(this);
        listening_ = true;
    }
    void stop() {
        if (!listening_) return;
        listening_ = false;
        if (QCoreApplication::instance()) QCoreApplication::instance()->removeEventFilter(this);
        keymap_.reset();
    }
    bool listening() const { return listening_; }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!listening_ || event->type() != QEvent::KeyPress) return false;
        // A press that goes on may come by again on its way up to the focus widget's parents; the
        // handler passes it on again.
        return handler_(keyOf(*static_cast<QKeyEvent*>(event), *keymap_));
    }

private:
    Handler handler_;
    std::unique_ptr<LiveKeymap> keymap_;
    bool listening_ = false;
};

HotkeyRecorder::HotkeyRecorder(Handler handler) : filter_(std::make_unique<Filter>(std::move(handler))) {}

HotkeyRecorder::~HotkeyRecorder() = default;

void HotkeyRecorder::start() { filter_->start(); }

void HotkeyRecorder::stop() { filter_->stop(); }

bool HotkeyRecorder::isListening() const { return filter_->listening(); }

HotkeyRecorder::Key HotkeyRecorder::keyOf(const QKeyEvent& event, const LiveKeymap& keymap) {
    Key key;
    key.escape = event.key() == Qt::Key_Escape;
    if (!key.escape) key.text = keymap.hotkeyText(event);
    return key;
}

} // namespace orvessa
