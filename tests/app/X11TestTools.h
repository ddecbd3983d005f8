#pragma once
// What the in-process tests on the test X server share: waiting on the manual clock in step with
// real time, xdotool clicks at a widget, and pictures of what the server shows, kept under the
// build folder.
#include "support/Process.h"
#include "support/QtApplication.h"
#include "support/XReadBack.h"

#include "platform/foundation/ManualScheduler.h"
#include "platform/ui/X11Windows.h"

#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvessa::test {

// Runs Qt's events with the manual clock following real time roughly, until `done` (at most 20 s).
inline bool until(ManualScheduler& scheduler, const std::function<bool()>& done) {
    return processEventsUntil(
        [&] {
            scheduler.advance(0.01);
            return done();
        },
        std::chrono::seconds(20));
}

// A click at the middle of `widget` (or at `at` in it), through the X server.
inline void click(QWidget* widget, std::optional<QPoint> at = std::nullopt) {
    ASSERT_TRUE(widget);
    const QPoint global = widget->mapToGlobal(at.value_or(widget->rect().center()));
    ASSERT_EQ(xdotool({"mousemove", std::to_string(global.x()), std::to_string(global.y())}), 0);
    ASSERT_EQ(xdotool({"click", "1"}), 0);
}

// What the server shows of `area` (root pixels).
inline QImage shown(const QRect& area) {
    PixelBufferRef pixels = grab(x11::connection(), x11::root(), PixelRect{area.x(), area.y(), area.width(), area.height()});
    if (!pixels) return {};
    QImage image(pixels->baseAddress(), pixels->width(), pixels->height(), pixels->bytesPerRow(), QImage::Format_RGB32);
    return image.copy();
}

// Keeps a picture of `area` (what of it lies on the screens) as screenshots/`folder`/`name`.png
// under the build folder.
inline void keep(const QRect& area, const std::string& folder, const std::string& name) {
    const char* build = std::getenv("ORVESSA_BUILD_DIR");
    if (!build) return;
    const QRect onScreen = area.intersected(QGuiApplication::primaryScreen()->virtualGeometry());
    const QString path = QString::fromLocal8Bit(build) + QStringLiteral("/screenshots/") + QString::fromStdString(folder);
    QDir().mkpath(path);
    shown(onScreen).save(path + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png"));
}

} // namespace orvessa::test
