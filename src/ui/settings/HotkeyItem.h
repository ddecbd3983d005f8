#pragma once
// One row of the Hotkeys tab: the function's or ratio's symbol, its name with the shortcut and a
// button to clear it, and the record button. Rows are known by their storage key (the function id,
// or "ratio_" + the ratio's id). While a row records, the application's key presses come to it:
// a letter, a digit or a keypad digit (by the key's position) is stored under the row's key
// through the state, which saves it and tells the hotkey manager; Escape ends without a change;
// every other key goes on to the window. One row records at a time. A key that another row has
// too is stored all the same and both rows say so; a key the manager could not register (another
// program holds the chord) says that instead. Main thread.
#include "platform/foundation/NotificationCenter.h"

#include <QColor>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QAbstractButton;
class QLabel;

namespace orvessa {

class AppState;
class HotkeyRecorder;
class PaintedButton;

class HotkeyItem final : public QWidget {
public:
    // Whether the hotkey manager holds a registration for a storage key now.
    using RegistrationCheck = std::function<bool(const std::string&)>;

    // `isRegistered` may be empty: then a key is never shown as unavailable.
    HotkeyItem(AppState& appState, std::string storageKey, std::string iconName, QColor iconColor,
               RegistrationCheck isRegistered, QWidget* parent = nullptr);
    ~HotkeyItem() override;

    // The name shown (already in the interface language), the shortcut line with the state's
    // modifiers and the appearance's colours.
    void refresh(const QString& description, bool dark);

    const std::string& storageKey() const { return storageKey_; }
    QString description() const;
    const std::string& currentKey() const { return currentKey_; }
    bool isRecording() const { return isRecording_; }
    bool showsDuplicateWarning() const { return showDuplicateWarning_; }
    bool showsUnavailable() const { return unavailable_; }
    // The text under the record button; empty while it shows nothing.
    QString warningText() const;
    // The shortcut line ("Ctrl + Shift + K"); empty while the row has no key.
    QString hotkeyDisplay() const;
    PaintedButton* recordButton() const { return button_; }
    QAbstractButton* deleteButton() const { return delete_; }

    // The storage key of the row that records now, if any.
    static std::optional<std::string> currentlyRecording();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    class IconView;

    void startAction();
    void setRecording(bool recording);
    void startRecording();
    void stopRecording();
    void leaveRecording();
    bool handleKey(bool escape, const std::optional<std::string>& text);
    void finishRecordingSoon();
    void deleteHotkey();
    void setCurrentKey(const std::string& key);
    void checkForDuplicateHotkey();
    void checkAvailabilitySoon();
    void updateLook();

    AppState& appState_;
    std::string storageKey_;
    RegistrationCheck isRegistered_;
    std::string currentKey_;
    bool isRecording_ = false;
    bool finishing_ = false;
    bool showDuplicateWarning_ = false;
    bool unavailable_ = false;
    bool dark_ = false;
    std::unique_ptr<HotkeyRecorder> recorder_;

    IconView* icon_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* shortcutLine_ = nullptr;
    QLabel* shortcut_ = nullptr;
    QAbstractButton* delete_ = nullptr;
    PaintedButton* button_ = nullptr;
    QLabel* warning_ = nullptr;

    ObserverToken updateHotkeyObserver_;
    ObserverToken updateHotkeysObserver_;
    ObserverToken cancelObserver_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
