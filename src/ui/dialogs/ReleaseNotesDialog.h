#pragma once
// The one-time "What's New" of release 3.0.0: the virtual camera in one feature row, the choice
// between the camera and the preview window (the preview window selected at first, whatever the
// setting), Next, and a line asking for a review. Next applies the choice; with the camera it
// opens the camera-access dialog, whose card follows the camera's setup until Done. Shown only when
// "ReleaseNotesDialogShownVersion" holds another release's version (a fresh store holds none); any
// close of it stores "3.0.0". Main thread.
#include "VirtualCameraAccessView.h"

#include <QWidget>

#include <functional>
#include <optional>
#include <string>

class QLabel;

namespace orvessa {

class AppState;
class ModernDialogWindow;
class OutputOptionCard;
class PrimaryDialogButton;
class ReleaseNotesDialogView;

class ReleaseNotesDialog {
public:
    static constexpr const char* kShownVersionKey = "ReleaseNotesDialogShownVersion";
    static constexpr const char* kVersion = "3.0.0";

    struct Services {
        VirtualCameraAccessView::Services card;
        // Opens a web address in the user's browser.
        std::function<void(const std::string& url)> openURL;
        // A text of the review line in the system's language (not the interface's).
        std::function<std::string(const std::string& key)> systemText;
        // Over the shared services, the browser and the system language's table.
        static Services shared();
    };

    // Shows the notes when the stored version is another release's; nothing when it is "3.0.0" or
    // absent (and nothing is written then).
    static void showIfNeeded(AppState& appState, const Services& services = Services::shared());
    // The project's web page (https), where the review line leads, as the build names it.
    static std::string projectURL();
    // Opens the camera-access dialog (or brings it forward).
    static void showCameraAccess(const Services& services = Services::shared());

    // The windows while they are held, and what they show.
    static ModernDialogWindow* window();
    static ModernDialogWindow* cameraAccessWindow();
    static ReleaseNotesDialogView* view();
    static VirtualCameraAccessView* cameraAccessView();

private:
    static void show(AppState& appState, const Services& services);
    static void close();
};

// The release notes' content: the card with the feature, the choice, Next and the review line.
class ReleaseNotesDialogView : public QWidget {
public:
    ReleaseNotesDialogView(AppState& appState, std::function<void()> onDismiss, const ReleaseNotesDialog::Services& services,
                           QWidget* parent = nullptr);

    bool usesVirtualCamera() const { return usesVirtualCamera_; }
    OutputOptionCard* cameraCard() const { return cameraCard_; }
    OutputOptionCard* previewCard() const { return previewCard_; }
    PrimaryDialogButton* nextButton() const { return next_; }
    QLabel* reviewLine() const { return review_; }

    // The review line's rich text for its three texts: the texts escaped, the middle one the link.
    static QString reviewLineHtml(const QString& before, const QString& link, const QString& after);

private:
    void select(bool usesVirtualCamera);
    void next();

    AppState& appState_;
    std::function<void()> onDismiss_;
    ReleaseNotesDialog::Services services_;
    bool usesVirtualCamera_ = false;
    OutputOptionCard* cameraCard_ = nullptr;
    OutputOptionCard* previewCard_ = nullptr;
    PrimaryDialogButton* next_ = nullptr;
    QLabel* review_ = nullptr;
};

} // namespace orvessa
