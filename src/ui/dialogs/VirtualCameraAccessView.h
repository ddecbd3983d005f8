#pragma once
// The card that guides the user through setting up the virtual camera and shows how far that has
// got, from the camera manager's status: an optional header (a breathing camera symbol and a title),
// the explanation, a status card (a spinner, a warning, the success mark or a red cross, with its
// title, explanation and, while the setup waits or after it failed, a button to our setup
// instructions; a failure's explanation names its cause and what to do), and the
// picture of the setup, which enlarges on a click. While it is shown it keeps the manager's device
// checks running (the claim of the cards, held while any card is shown). Main thread.
#include "platform/foundation/Cancellable.h"
#include "services/camera/VirtualCameraManager.h"

#include <QWidget>

#include <functional>
#include <string>
#include <vector>

class QLabel;

namespace orvessa {

class AccentColorManager;
class ActivityIndicator;
class AnimatedCheckmark;
class DialogLabel;
class RoundedPicture;
class StatusBadge;
class SymbolDisc;
class WindowManager;

class VirtualCameraAccessView : public QWidget {
public:
    struct Services {
        VirtualCameraManager& camera;
        AccentColorManager& accent;
        WindowManager& windows;
        // Opens our help page at a section.
        std::function<void(const std::string& section)> openHelp;
        // The shared ones, opening the real help page.
        static Services shared();
    };

    // What the status card shows for a status.
    struct StatusLook {
        enum class Mark { spinner, warning, checkmark, cross };
        enum class Tone { orange, green, red };
        Mark mark = Mark::spinner;
        Tone tone = Tone::orange;
        std::string titleKey, titleDefault;
        std::string descriptionKey, descriptionDefault; // empty: no explanation row
        bool offersInstructions = true; // the button to our setup instructions
    };
    static StatusLook look(const VirtualCameraManager::Status& status);

    explicit VirtualCameraAccessView(bool showsHeader = true, Services services = Services::shared(),
                                     QWidget* parent = nullptr);
    ~VirtualCameraAccessView() override;

    // What is shown now.
    const StatusLook& shownLook() const { return shown_; }
    QWidget* settingsButton() const { return settingsButton_; }
    RoundedPicture* picture() const { return picture_; }
    AnimatedCheckmark* checkmark() const { return checkmark_; }
    ActivityIndicator* spinner() const { return spinner_; }
    QLabel* statusTitle() const;
    // How many cards hold the manager's device checks now.
    static int shownCards(const VirtualCameraManager& camera);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply(const VirtualCameraManager::Status& status);
    void applyColors();
    QColor toneColor(StatusLook::Tone tone) const;

    Services services_;
    StatusLook shown_;
    bool claimsPolling_ = false;
    std::vector<Cancellable> cancellables_;
    StatusBadge* statusMark_ = nullptr;
    ActivityIndicator* spinner_ = nullptr;
    SymbolDisc* symbol_ = nullptr;
    AnimatedCheckmark* checkmark_ = nullptr;
    DialogLabel* statusTitle_ = nullptr;
    DialogLabel* statusDescription_ = nullptr;
    QWidget* settingsButton_ = nullptr;
    RoundedPicture* picture_ = nullptr;
};

} // namespace orvessa
