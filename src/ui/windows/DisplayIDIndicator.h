#pragma once
// The "Display N" badge: a small dark rounded window that fades in 20 px in from the top-right
// corner of a display, stays 3 s and fades out, so the user can tell which screen carries that
// number. Clicks go through it. Without a compositor it is cut to its rounded shape and comes and
// goes at once. One indicator for the run; a new badge replaces the one shown.
// Main thread.
#include "platform/display/DisplayList.h"

#include <QPointer>
#include <QRect>
#include <QString>
#include <QWidget>

#include <memory>

namespace orvessa {

class OverrideRedirectWindow;
class Timer;

class DisplayIDIndicator {
public:
    static constexpr int kWidth = 120;
    static constexpr int kHeight = 40;
    static constexpr int kInset = 20;

    DisplayIDIndicator();
    ~DisplayIDIndicator();
    DisplayIDIndicator(const DisplayIDIndicator&) = delete;
    DisplayIDIndicator& operator=(const DisplayIDIndicator&) = delete;

    // Shows the badge of `display` on the screen whose full rectangle (Qt's global coordinates) is
    // `screen`.
    void show(DisplayID display, const QRect& screen);

    // The badge window on screen (fading or not); none when there is none.
    QWidget* window() const;
    // The badge's text for a display number.
    static QString text(DisplayID display);
    static QPoint origin(const QRect& screen);

private:
    void hide();

    QPointer<OverrideRedirectWindow> window_;
    std::shared_ptr<Timer> timer_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
