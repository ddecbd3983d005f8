#include "PresenterPointers.h"

#include "services/pointers/PointerMath.h"

#include "models/ColorQt.h"
#include "platform/display/CoordinateSpaces.h"
#include "platform/foundation/Log.h"
#include "platform/foundation/Scheduler.h"
#include "platform/input/InputMonitor.h"
#include "platform/input/KeystrokeSource.h"
#include "platform/input/ScreenLockWatch.h"
#include "platform/ui/X11Windows.h"
#include "platform/video/LanczosScaler.h"
#include "services/appearance/Theme.h"
#include "services/toolbar/ToolbarTimer.h"
#include "ui/views/FramePainting.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdlib>
#include <cstring>

namespace orvessa {
namespace {

QColor withAlpha(const Color& c, double alpha) { return toQColor(Color{c.red, c.green, c.blue, alpha}); }

QRectF circleRect(PointD center, double radius, double displayHeight) {
    return toWidget(RectL(center.x - radius, center.y - radius, 2 * radius, 2 * radius), displayHeight);
}

} // namespace

// Laser and spotlight.

void PaintedLaserPointer::drawLaserPointer(FrameCanvas& canvas, const RectL& frame) {
    if (!frame.contains(mouseLocation)) return;
    QPainter& painter = canvas.painter;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QPointF center = toWidget(mouseLocation, canvas.displayHeight);
    const auto circles = laserCircles(laserSize);
    // The glow: the dot's colour fading out half a laser size beyond its largest circle.
    const double halo = laserHaloRadius(laserSize);
    if (halo > 0 && !circles.empty()) {
        QRadialGradient glow(center, halo);
        const double outer = circles.front().diameter / 2 / halo;
        glow.setColorAt(0, withAlpha(laserColor, 0.3));
        glow.setColorAt(outer, withAlpha(laserColor, 0.15));
        glow.setColorAt(1, withAlpha(laserColor, 0));
        painter.setBrush(glow);
        painter.drawEllipse(center, halo, halo);
    }
    for (const LaserCircle& circle : circles) {
        painter.setBrush(withAlpha(laserColor, circle.alpha));
        painter.drawEllipse(center, circle.diameter / 2, circle.diameter / 2);
    }
    painter.restore();
}

void PaintedSpotlightPointer::drawSpotlightOverlay(FrameCanvas& canvas, const RectL& frame) {
    const auto gradient = spotlightGradient(mouseLocation, spotlightRadius, frame);
    if (!gradient) return;
    QPainter& painter = canvas.painter;
    painter.save();
    const QRectF area = toWidget(frame, canvas.displayHeight);
    painter.setClipRect(area, Qt::IntersectClip);
    const QPointF center = toWidget(mouseLocation, canvas.displayHeight);
    if (!canvas.blended) {
        // A window that cannot blend would cover the frame with opaque black: the edge of the clear
        // circle is shown instead, white with a dark rim to stand out on any content.
        const double radius = (gradient->startRadius + gradient->endRadius) / 2;
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.6), 4));
        painter.drawEllipse(center, radius, radius);
        painter.setPen(QPen(Qt::white, 2));
        painter.drawEllipse(center, radius, radius);
        painter.restore();
        return;
    }
    // Clear inside the start circle, black α 0.55 beyond the end circle.
    QRadialGradient shade(center, gradient->endRadius, center, gradient->startRadius);
    shade.setSpread(QGradient::PadSpread);
    shade.setColorAt(0, QColor(0, 0, 0, 0));
    shade.setColorAt(0.5, QColor(0, 0, 0, 0));
    shade.setColorAt(1, QColor::fromRgbF(0, 0, 0, spotlightShade));
    painter.fillRect(area, shade);
    painter.restore();
}

// Where the pointer is.

std::optional<PointD> DisplayPointer::toLocal(PointD rootPoint) const {
    const DisplaySnapshot snapshot = displays_.snapshot();
    const Display* display = snapshot.find(display_);
    if (!display) return std::nullopt;
    const CoordinateSpaces spaces(snapshot);
    const PointD g = spaces.rootPointToG(rootPoint);
    const RectL local = CoordinateSpaces::toL(RectG(g.x, g.y, 0, 0), display->bounds);
    return PointD{local.x, local.y};
}

double DisplayPointer::height() const {
    const DisplaySnapshot snapshot = displays_.snapshot();
    const Display* display = snapshot.find(display_);
    return display ? display->bounds.height : 0;
}

// Click rings.

X11MouseClickPointer::X11MouseClickPointer(std::function<void()> needsDisplay, InputMonitor* monitor, DisplayPointer where,
                                           Published<bool>* captureMouseClicks)
    : needsDisplay_(std::move(needsDisplay)), monitor_(monitor), where_(where) {
    if (captureMouseClicks) setting_ = captureMouseClicks->subscribe([this](const bool& on) { setMonitoring(on); });
}

X11MouseClickPointer::~X11MouseClickPointer() {
    setting_.cancel();
    setMonitoring(false);
    if (releaseTimer_) releaseTimer_->invalidate();
    stopLocationTracking();
}

void X11MouseClickPointer::setMonitoring(bool on) {
    if (on == presses_.isActive()) return;
    if (!on) {
        presses_.cancel();
        releases_.cancel();
        endPress();
        return;
    }
    if (!monitor_ || !monitor_->isAvailable()) return;
    presses_ = monitor_->onButtonPress([this](const RawButtonPress& press) {
        recordMouseDown(PointD{double(press.rootX), double(press.rootY)}, press.rootChild);
    });
    releases_ = monitor_->onButtonRelease([this](const RawButtonPress&) { recordMouseUp(); });
    // A button already held when the rings come on: the state is read once, here.
    if (xcb_connection_t* c = monitor_->xcbConnection()) {
        if (auto* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, monitor_->rootWindow()), nullptr)) {
            const bool held = pointer->mask & (XCB_BUTTON_MASK_1 | XCB_BUTTON_MASK_3);
            const PointD root{double(pointer->root_x), double(pointer->root_y)};
            const std::uint32_t child = pointer->child;
            std::free(pointer);
            if (held) recordMouseDown(root, child);
        }
    }
}

void X11MouseClickPointer::recordMouseDown(PointD rootPoint, std::uint32_t rootChild) {
    // Presses that our own windows receive are not shown.
    if (x11::isOwnRootChild(rootChild)) return;
    if (releaseTimer_) releaseTimer_->invalidate();
    releaseTimer_.reset();
    isMousePressed = true;
    pressedAt_ = Clock::now();
    updateMouseLocationFromScreen(rootPoint, false);
    if (isEnabled()) startLocationTracking();
    if (needsDisplay_) needsDisplay_();
}

void X11MouseClickPointer::recordMouseUp() {
    stopLocationTracking();
    const double shown = std::chrono::duration<double>(Clock::now() - pressedAt_).count();
    if (!isMousePressed || shown >= minimumRingTime) {
        endPress();
        return;
    }
    if (!releaseTimer_) releaseTimer_ = Timer::scheduled(minimumRingTime - shown, false, [this](Timer&) { endPress(); });
}

void X11MouseClickPointer::endPress() {
    if (releaseTimer_) releaseTimer_->invalidate();
    releaseTimer_.reset();
    const bool was = isMousePressed;
    isMousePressed = false;
    stopLocationTracking();
    if (was && needsDisplay_) needsDisplay_();
}

void X11MouseClickPointer::updateMouseLocationFromScreen(PointD rootPoint, bool redraw) {
    const auto local = where_.toLocal(rootPoint);
    if (!local || *local == mouseLocation) return;
    mouseLocation = *local;
    if (redraw && isMousePressed && needsDisplay_) needsDisplay_();
}

std::optional<PointD> X11MouseClickPointer::pointerNow() const {
    xcb_connection_t* c = monitor_ ? monitor_->xcbConnection() : nullptr;
    if (!c) return std::nullopt;
    auto* pointer = xcb_query_pointer_reply(c, xcb_query_pointer(c, monitor_->rootWindow()), nullptr);
    if (!pointer) return std::nullopt;
    const PointD root{double(pointer->root_x), double(pointer->root_y)};
    std::free(pointer);
    return root;
}

void X11MouseClickPointer::startLocationTracking() {
    stopLocationTracking();
    locationTimer_ = Timer::scheduled(1.0 / 60, true, [this](Timer&) {
        if (!isMousePressed) return;
        if (auto root = pointerNow()) updateMouseLocationFromScreen(*root, true);
    });
}

void X11MouseClickPointer::stopLocationTracking() {
    if (locationTimer_) locationTimer_->invalidate();
    locationTimer_.reset();
}

void X11MouseClickPointer::drawClickIndicator(FrameCanvas& canvas, const RectL& frame) {
    if (!isMousePressed || !frame.contains(mouseLocation)) return;
    QPainter& painter = canvas.painter;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    for (const ClickRing& ring : clickRings(clickRadius)) {
        const QRectF box = circleRect(mouseLocation, ring.radius, canvas.displayHeight);
        if (ring.lineWidth > 0) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(withAlpha(clickColor, ring.alpha), ring.lineWidth));
        } else {
            painter.setPen(Qt::NoPen);
            painter.setBrush(withAlpha(clickColor, ring.alpha));
        }
        painter.drawEllipse(box);
    }
    painter.restore();
}

// Magnifier.

X11ZoomPointer::X11ZoomPointer(std::function<void()> needsDisplay, DisplayList& displays, DisplayID display,
                               std::function<std::optional<WindowID>()> overlayWindow)
    : needsDisplay_(std::move(needsDisplay)), displays_(displays), display_(display), overlayWindow_(std::move(overlayWindow)) {}

X11ZoomPointer::~X11ZoomPointer() {
    *alive_ = false;
    stopScreenshotCapture();
}

void X11ZoomPointer::setMouseLocation(PointD point) {
    if (point == mouseLocation) return;
    mouseLocation = point;
    needsScreenshotUpdate = true;
}

void X11ZoomPointer::startScreenshotCapture() {
    if (isCapturing) return;
    isCapturing = true;
    needsScreenshotUpdate = true;
    screenshotTimer_ = Timer::scheduled(0.1, true, [weak = std::weak_ptr<bool>(alive_), this](Timer&) {
        if (weak.lock()) checkAndCaptureIfNeeded();
    });
    captureDisplayScreenshot();
}

void X11ZoomPointer::stopScreenshotCapture() {
    if (screenshotTimer_) screenshotTimer_->invalidate();
    screenshotTimer_.reset();
    cachedScreenshot.reset();
    enlarged_ = {};
    isCapturing = false;
    isCapturingInProgress = false;
    ++generation_;
}

void X11ZoomPointer::checkAndCaptureIfNeeded() {
    if (needsScreenshotUpdate && !isCapturingInProgress) captureDisplayScreenshot();
}

void X11ZoomPointer::captureDisplayScreenshot() {
    if (isCapturingInProgress) return;
    const DisplaySnapshot snapshot = displays_.snapshot();
    const Display* display = snapshot.find(display_);
    if (!display) return;
    needsScreenshotUpdate = false;
    isCapturingInProgress = true;
    // The square of the circle's radius around the pointer, inside the display.
    const double W = display->bounds.width, H = display->bounds.height, R = circleRadius;
    const double cx = mouseLocation.x, cy = H - mouseLocation.y; // top-left origin
    const double left = std::clamp(std::round(cx - R), 0.0, std::max(0.0, W - 2 * R));
    const double top = std::clamp(std::round(cy - R), 0.0, std::max(0.0, H - 2 * R));
    const RectT region(left, top, std::min(2 * R, W), std::min(2 * R, H));
    std::vector<WindowID> leftOut;
    if (overlayWindow_)
        if (auto window = overlayWindow_()) leftOut.push_back(*window);
    if (!grabber_) grabber_ = std::make_unique<DisplayGrabber>();
    grabber_->grabDisplay(display_, std::move(leftOut), region, [this, generation = generation_](DisplayGrabber::Result result) {
        if (generation != generation_) return;
        isCapturingInProgress = false;
        if (!result.picture) return; // the previous picture stays; the next move tries again
        if (result.degraded) {
            // The overlay could not be left out: its own drawing would be magnified.
            if (!degradedLogged_) {
                degradedLogged_ = true;
                defaultLog().error("magnifier: the overlay cannot be left out of its pictures; the picture is kept");
            }
            return;
        }
        // Without a compositing manager the first picture of a run turns on the redirection of
        // every window, which their clients answer by painting them again: a second picture shows
        // them as they are.
        if (!cachedScreenshot) needsScreenshotUpdate = true;
        cachedScreenshot = std::move(result);
        if (needsDisplay_) needsDisplay_();
    });
}

std::optional<QImage> X11ZoomPointer::magnifiedImage() {
    if (!cachedScreenshot || !cachedScreenshot->picture) return std::nullopt;
    const DisplayGrabber::Result& shot = *cachedScreenshot;
    const PixelBuffer& picture = *shot.picture;
    const double H = DisplayPointer(displays_, display_).height();
    if (H <= 0 || shot.region.width <= 0) return std::nullopt;
    // The pointer in the picture's pixels (1 point = 1 pixel on X11, scaled otherwise).
    const double scale = picture.width() / shot.region.width;
    const PointD point{(mouseLocation.x - shot.region.x) * scale, (H - mouseLocation.y - shot.region.y) * scale};
    const auto crop = zoomCrop(point, circleRadius / zoomLevel * scale, picture.width(), picture.height());
    if (!crop) return std::nullopt;
    const int side = std::max(1, static_cast<int>(std::lround(2 * circleRadius * scale)));
    if (enlarged_.picture == shot.picture && enlarged_.crop == *crop && enlarged_.side == side) return enlarged_.image;
    const int x0 = static_cast<int>(std::floor(crop->x)), y0 = static_cast<int>(std::floor(crop->y));
    const int cw = std::max(1, std::min(picture.width() - x0, static_cast<int>(std::lround(crop->width))));
    const int ch = std::max(1, std::min(picture.height() - y0, static_cast<int>(std::lround(crop->height))));
    PixelBufferRef piece = PixelBuffer::create(cw, ch, PixelFormat::bgra);
    PixelBufferRef large = PixelBuffer::create(side, side, PixelFormat::bgra);
    if (!piece || !large) return std::nullopt;
    for (int y = 0; y < ch; ++y)
        std::memcpy(piece->baseAddress() + static_cast<std::size_t>(y) * piece->bytesPerRow(),
                    picture.baseAddress() + static_cast<std::size_t>(y + y0) * picture.bytesPerRow() + std::size_t(x0) * 4,
                    static_cast<std::size_t>(cw) * 4);
    if (!scaler_) scaler_ = std::make_unique<LanczosScaler>();
    QImage image;
    if (scaler_->scale(*piece, *large, PictureArea{0, 0, side, side})) {
        image = QImage(large->baseAddress(), side, side, large->bytesPerRow(), QImage::Format_RGB32).copy();
    } else {
        image = QImage(piece->baseAddress(), cw, ch, piece->bytesPerRow(), QImage::Format_RGB32)
                    .scaled(side, side, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    enlarged_ = {shot.picture, *crop, side, image};
    return image;
}

void X11ZoomPointer::drawZoomPointer(FrameCanvas& canvas, const RectL& frame) {
    if (!frame.contains(mouseLocation)) return;
    QPainter& painter = canvas.painter;
    const double R = circleRadius, Hd = canvas.displayHeight;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF square = circleRect(mouseLocation, R, Hd);
    painter.save();
    QPainterPath circle;
    circle.addEllipse(square);
    painter.setClipPath(circle, Qt::IntersectClip);
    if (auto image = magnifiedImage()) {
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(square, *image);
    }
    painter.restore();
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.9), 3));
    painter.drawEllipse(square);
    painter.setPen(QPen(QColor::fromRgbF(0, 0, 0, 0.4), 2));
    painter.drawEllipse(square.adjusted(-2, -2, 2, 2));
    TextAttributes attributes;
    attributes.fontSize = 12;
    attributes.weight = TextAttributes::Weight::medium;
    attributes.color = Color{1, 1, 1, 0.9};
    const QString label = QString::fromStdString(zoomLabel(zoomLevel));
    const SizeD size = QtTextMeasurer::shared().size(label.toStdString(), attributes);
    const RectL box(mouseLocation.x - size.width / 2, mouseLocation.y - R + 10, size.width, size.height);
    // On a dark plate: the white label alone would be lost over a light picture.
    const QRectF place = toWidget(box, Hd);
    QPainterPath plate;
    plate.addRoundedRect(place.adjusted(-5, -1, 5, 1), 4, 4);
    painter.fillPath(plate, QColor::fromRgbF(0, 0, 0, 0.6));
    drawTextLine(painter, place.topLeft(), label, attributes);
    painter.restore();
}

// Keystrokes.

X11KeystrokeOverlay::X11KeystrokeOverlay(std::function<void()> needsDisplay, InputMonitor* monitor,
                                         Published<bool>* showKeystrokes, const Theme* theme)
    : engine_(std::move(needsDisplay)), monitor_(monitor), theme_(theme) {
    if (showKeystrokes)
        setting_ = showKeystrokes->subscribe([this](const bool& on) {
            if (on) return;
            // Off: no key is selected a moment longer, and nothing typed stays on screen.
            removeMonitors();
            engine_.clear();
        });
}

X11KeystrokeOverlay::~X11KeystrokeOverlay() {
    setting_.cancel();
    removeMonitors();
}

void X11KeystrokeOverlay::setIsEnabled(std::function<bool()> enabled) { engine_.isEnabled = std::move(enabled); }

void X11KeystrokeOverlay::ensureMonitorsInstalled() {
    if (source_ || !monitor_ || !monitor_->isAvailable() || !engine_.isEnabled()) return;
    KeystrokeSource::Handlers handlers;
    // While the screen is locked nothing typed is shown: the password goes into the locker.
    handlers.keyDown = [this](const std::string& label, bool repeat) {
        if (!isLocked()) engine_.handleKeyDown(label, repeat);
    };
    handlers.flagsChanged = [this](const std::vector<std::string>& modifiers) {
        if (!isLocked()) engine_.handleFlagsChanged(modifiers);
    };
    handlers.keyHeld = [this](bool held) { engine_.setKeyHeld(held); };
    handlers.screenSaver = [this](bool on) {
        if (on) engine_.clear();
    };
    source_ = std::make_unique<KeystrokeSource>(*monitor_, std::move(handlers));
    lockWatch_ = std::make_unique<ScreenLockWatch>([this](bool locked) {
        if (locked) engine_.clear();
    });
    if (isLocked()) engine_.clear();
}

void X11KeystrokeOverlay::removeMonitors() {
    source_.reset();
    lockWatch_.reset();
}

bool X11KeystrokeOverlay::isLocked() const {
    return (source_ && source_->isScreenSaverOn()) || (lockWatch_ && lockWatch_->isLocked());
}

void X11KeystrokeOverlay::drawKeystrokes(FrameCanvas& canvas, const RectL& frame) {
    ensureMonitorsInstalled();
    const auto rows = engine_.layout(frame, QtTextMeasurer::shared(), reduceMotion());
    if (rows.empty()) return;
    const bool dark = theme_ && theme_->isDark();
    QPainter& painter = canvas.painter;
    for (const auto& row : rows) {
        const double level = row.heldModifiers ? (dark ? 0.45 : 0.55) : (dark ? 0.12 : 0.2);
        const TextAttributes attributes = KeystrokeEngine::textAttributes(row.fontScale);
        for (const auto& keycap : row.keycaps) {
            painter.save();
            painter.setRenderHint(QPainter::Antialiasing);
            painter.setOpacity(row.alpha);
            const QRectF box = toWidget(keycap.rect, canvas.displayHeight);
            QPainterPath cap;
            cap.addRoundedRect(box, KeystrokeEngine::keycapCornerRadius, KeystrokeEngine::keycapCornerRadius);
            painter.fillPath(cap, QColor::fromRgbF(level, level, level, 1));
            painter.strokePath(cap, QPen(QColor::fromRgbF(1, 1, 1, 0.3), 0.5));
            const SizeD size = QtTextMeasurer::shared().size(keycap.label, attributes);
            const QPointF topLeft(box.center().x() - size.width / 2, box.center().y() - size.height / 2);
            drawTextLine(painter, topLeft, QString::fromStdString(keycap.label), attributes);
            painter.restore();
        }
    }
}

namespace {

// Gtk/EnableAnimations from the XSETTINGS manager of screen 0; none when nobody publishes it.
std::optional<bool> readEnableAnimations() {
    xcb_connection_t* c = x11::connection();
    if (!c) return std::nullopt;
    auto atom = [&](const char* name) -> xcb_atom_t {
        auto* reply = xcb_intern_atom_reply(c, xcb_intern_atom(c, 1, static_cast<std::uint16_t>(std::strlen(name)), name), nullptr);
        const xcb_atom_t result = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        std::free(reply);
        return result;
    };
    const xcb_atom_t selection = atom("_XSETTINGS_S0"), settings = atom("_XSETTINGS_SETTINGS");
    if (selection == XCB_ATOM_NONE || settings == XCB_ATOM_NONE) return std::nullopt;
    auto* owner = xcb_get_selection_owner_reply(c, xcb_get_selection_owner(c, selection), nullptr);
    const xcb_window_t window = owner ? owner->owner : xcb_window_t(XCB_WINDOW_NONE);
    std::free(owner);
    if (window == XCB_WINDOW_NONE) return std::nullopt;
    auto* property = xcb_get_property_reply(c, xcb_get_property(c, 0, window, settings, settings, 0, 16384), nullptr);
    if (!property) return std::nullopt;
    const auto* data = static_cast<const std::uint8_t*>(xcb_get_property_value(property));
    const std::size_t size = static_cast<std::size_t>(xcb_get_property_value_length(property));
    std::optional<bool> result;
    const bool big = size > 0 && data[0] == 1;
    auto card16 = [&](std::size_t at) { return big ? std::uint32_t(data[at] << 8 | data[at + 1]) : std::uint32_t(data[at + 1] << 8 | data[at]); };
    auto card32 = [&](std::size_t at) {
        return big ? std::uint32_t(data[at]) << 24 | std::uint32_t(data[at + 1]) << 16 | std::uint32_t(data[at + 2]) << 8 | data[at + 3]
                   : std::uint32_t(data[at + 3]) << 24 | std::uint32_t(data[at + 2]) << 16 | std::uint32_t(data[at + 1]) << 8 | data[at];
    };
    auto pad4 = [](std::size_t n) { return (n + 3) & ~std::size_t(3); };
    std::size_t at = 12;
    const std::uint32_t count = size >= 12 ? card32(8) : 0;
    for (std::uint32_t i = 0; i < count && at + 4 <= size; ++i) {
        const std::uint8_t type = data[at];
        const std::size_t nameLength = card16(at + 2);
        const std::size_t nameAt = at + 4;
        at = nameAt + pad4(nameLength) + 4;
        if (at > size) break;
        const std::string name(reinterpret_cast<const char*>(data + nameAt), nameLength);
        if (type == 0) { // integer
            if (at + 4 > size) break;
            if (name == "Gtk/EnableAnimations") result = card32(at) != 0;
            at += 4;
        } else if (type == 1) { // string
            if (at + 4 > size) break;
            at += 4 + pad4(card32(at));
        } else if (type == 2) { // colour
            at += 8;
        } else {
            break;
        }
    }
    std::free(property);
    return result;
}

} // namespace

bool X11KeystrokeOverlay::reduceMotion() {
    // Read at most once a second: every redraw during a fade asks.
    static std::optional<std::chrono::steady_clock::time_point> readAt;
    static bool reduce = false;
    const auto now = std::chrono::steady_clock::now();
    if (!readAt || now - *readAt > std::chrono::seconds(1)) {
        readAt = now;
        const auto animations = readEnableAnimations();
        reduce = animations && !*animations;
    }
    return reduce;
}

// Countdown.

void drawCountdownBadge(FrameCanvas& canvas, const RectL& frame, double remaining, double interval, const Color& accent) {
    const CountdownDisplay display = countdownDisplay(remaining, interval);
    QPainter& painter = canvas.painter;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPixelSize(24);
    font.setBold(true);
    const QString text = QString::fromStdString(display.text);
    const QFontMetricsF metrics(font);
    const double w = metrics.horizontalAdvance(text), h = metrics.height();
    const double D = std::max(w, h) + 60;
    const RectL disc(frame.maxX() - D - 15, frame.maxY() - D - 15, D, D);
    const QRectF box = toWidget(disc, canvas.displayHeight);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgbF(0, 0, 0, 0.7));
    painter.drawEllipse(box);
    if (display.spanDegrees > 0) {
        QColor ring = display.ringColor == CountdownDisplay::RingColor::red     ? QColor(255, 0, 0)
                      : display.ringColor == CountdownDisplay::RingColor::amber ? QColor::fromRgbF(1, 0.8, 0)
                                                                                : toQColor(accent);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(ring, 6, Qt::SolidLine, Qt::RoundCap));
        const QRectF arc = box.adjusted(5, 5, -5, -5);
        painter.drawArc(arc, 270 * 16, static_cast<int>(std::lround(display.spanDegrees * 16)));
    }
    painter.setFont(font);
    painter.setPen(display.redText ? QColor(255, 0, 0) : QColor(Qt::white));
    painter.drawText(box, Qt::AlignCenter, text);
    painter.restore();
}

} // namespace orvessa
