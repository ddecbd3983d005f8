#pragma once
// The update panel: where a version check or an update stands, with the next action (update now,
// cancel, retry, download manually) and a close button. A rounded card tinted blue, red or orange
// by the state, as wide as its host makes it, its texts wrapping. It has no window of its own: the
// popup and the settings window show it while the update manager asks for it. It keeps no state:
// it shows the manager's and updates in place when that, the language or the appearance changes.
// Main thread.
#include "platform/foundation/Cancellable.h"

#include <QWidget>

#include <memory>
#include <vector>

class QLabel;

namespace orvessa {

class ActivityIndicator;
class AutoUpdateManager;
class LocalizationManager;
class PaintedButton;
class Theme;

class UpdateDialogView : public QWidget {
public:
    struct Services {
        AutoUpdateManager& updateManager;
        Theme& theme;
        LocalizationManager& localization;
    };

    explicit UpdateDialogView(Services services, QWidget* parent = nullptr);
    ~UpdateDialogView() override;

    // Brings every part up to date now (it also happens on the main queue after each change).
    void refresh();

    QColor dialogBackgroundColor() const;
    QColor dialogBorderColor() const;

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    static constexpr int kPadding = 12;
    static constexpr int kCornerRadius = 12;
    static constexpr double kBorderWidth = 1.5;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    class StatusIcon;

    void scheduleRefresh();
    QColor color(int systemColor) const;
    QColor secondaryColor() const;
    void act();

    Services services_;
    std::vector<Cancellable> cancellables_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    bool refreshPending_ = false;

    StatusIcon* icon_ = nullptr;
    ActivityIndicator* spinner_ = nullptr;
    QWidget* spinnerFrame_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* message_ = nullptr;
    PaintedButton* close_ = nullptr;
    PaintedButton* action_ = nullptr;
};

} // namespace orvessa
