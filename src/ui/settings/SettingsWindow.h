#pragma once
// The settings window: an ordinary titled window, closable and minimisable but not resizable,
// holding the settings view. Its title is set once, in the language of the moment. Its content is
// 900 x 850, no taller than the available area of its screen leaves room for (the window manager's
// frame included), and it is centred there when it is made. Closing it only hides it: the place,
// the selected tab and the view stay for the next showing. Main thread.
#include "SettingsServices.h"

#include <QMargins>
#include <QRect>
#include <QWidget>

namespace orvessa {

class SettingsView;

class SettingsWindow : public QWidget {
public:
    SettingsWindow(AppState& appState, SettingsServices services, QWidget* parent = nullptr);

    SettingsView* view() const { return view_; }

    // The window's client rectangle on a screen with the available area `available`, for a frame
    // of `frame` around it: the content's height capped so that the frame fits, the whole centred.
    static QRect fittedGeometry(const QRect& available, const QMargins& frame);
    // Sizes and centres the window on its screen with the frame known now.
    void fitToScreen();

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    SettingsView* view_;
    QMargins fittedFrame_;
    bool shownBefore_ = false;
    bool awaitingExpose_ = false;
};

} // namespace orvessa
