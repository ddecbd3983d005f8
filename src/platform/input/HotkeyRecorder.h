#pragma once
// Takes the application's own key presses while a hotkey is being recorded: each press, before any
// widget sees it, goes to the handler, which says whether it is consumed. A key is told by its
// position, as the grabs take it (LiveKeymap::hotkeyText). Main thread.
#include <functional>
#include <memory>
#include <optional>
#include <string>

class QKeyEvent;

namespace orvessa {

class LiveKeymap;

class HotkeyRecorder {
public:
    struct Key {
        bool escape = false;
        // "A"–"Z", "0"–"9" or "numpad0"–"numpad9"; none for any other key.
        std::optional<std::string> text;
    };
    // True: the press is consumed; false: it goes on to the window as usual.
    using Handler = std::function<bool(const Key&)>;

    explicit HotkeyRecorder(Handler handler);
    ~HotkeyRecorder();
    HotkeyRecorder(const HotkeyRecorder&) = delete;
    HotkeyRecorder& operator=(const HotkeyRecorder&) = delete;

    // Starts and stops taking presses; the keymap is read at each start.
    void start();
    void stop();
    bool isListening() const;

    // A press as the handler gets it, on `keymap`.
    static Key keyOf(const QKeyEvent& event, const LiveKeymap& keymap);

private:
    class Filter;
    std::unique_ptr<Filter> filter_;
};

} // namespace orvessa
