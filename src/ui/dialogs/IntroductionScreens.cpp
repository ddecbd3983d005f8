// The introduction's five steps, each ending in its row of buttons.
#include "IntroductionScreens.h"

#include "models/LocalizedText.h"

#include "models/ColorQt.h"
#include "models/Localization.h"
#include "platform/system/PermissionProbe.h"
#include "ui/components/AnimatedCheckmark.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/DialogLabel.h"
#include "ui/components/DialogStyle.h"
#include "ui/components/Motion.h"
#include "ui/components/OutputOptionCard.h"
#include "ui/components/PulsingSymbolDisc.h"
#include "ui/components/RoundedPanel.h"
#include "ui/components/RoundedPicture.h"
#include "ui/components/SoftBlur.h"
#include "ui/components/StatusBadge.h"
#include "ui/components/SymbolDisc.h"
#include "ui/components/Typography.h"
#include "ui/components/WrappedText.h"

#include <QHBoxLayout>
#include <QLinearGradient>
#include <QPainter>
#include <QVBoxLayout>

#include <cmath>
#include <functional>
#include <tuple>

namespace orvessa {
namespace {


QVBoxLayout* column(QWidget* widget, int spacing, QMargins margins = {}) {
    auto* layout = new QVBoxLayout(widget);
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

QVBoxLayout* column(int spacing, QMargins margins = {}) {
    auto* layout = new QVBoxLayout();
    layout->setSpacing(spacing);
    layout->setContentsMargins(margins);
    return layout;
}

DialogLabel* stepTitle(const QString& title) {
    auto* label = new DialogLabel(title, 28, QFont::DemiBold, DialogLabel::Tone::primary, Qt::AlignCenter, true);
    label->setObjectName(QStringLiteral("step_title"));
    return label;
}

// The welcome title: large, filled with a diagonal gradient of accent, purple and accent, with a
// glow of the accent colour that swells (radius 10 to 20, 30 % to 80 %) and shrinks every 2 s. Its
// lines are centred and wrap.
class GlowingTitle final : public QWidget {
public:
    GlowingTitle(QString title, std::function<QColor()> accent, std::function<double()> seconds)
        : title_(std::move(title)), accent_(std::move(accent)), seconds_(std::move(seconds)) {
        setObjectName(QStringLiteral("welcome_title"));
        setFont(DialogStyle::font(48, QFont::Bold));
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    WrappedText wrapped(int width) const { return WrappedText{title_, font(), qreal(width), Qt::AlignHCenter}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return int(std::ceil(wrapped(width).height())) + 2 * kGlowRoom; }
    QSize sizeHint() const override { return QSize(400, heightForWidth(400)); }
    QSize minimumSizeHint() const override { return QSize(0, heightForWidth(width() > 0 ? width() : 400)); }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor accent = accent_();
        const bool dark = DialogStyle::isDark(*this);
        const qreal ratio = devicePixelRatioF();
        if (text_.isNull() || key_ != std::make_tuple(size(), accent.rgba(), dark, ratio)) {
            // The text in white, then filled with the gradient; its glows from one shape, blurred twice.
            key_ = std::make_tuple(size(), accent.rgba(), dark, ratio);
            text_ = QImage(size() * ratio, QImage::Format_ARGB32_Premultiplied);
            text_.setDevicePixelRatio(ratio);
            text_.fill(Qt::transparent);
            {
                QPainter painter(&text_);
                painter.setRenderHint(QPainter::TextAntialiasing);
                wrapped(width()).draw(painter, QPointF(0, kGlowRoom), Qt::white);
            }
            QImage shape = text_;
            {
                QPainter tint(&shape);
                tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
                tint.fillRect(shape.rect(), accent);
            }
            shape.setDevicePixelRatio(1);
            quiet_ = SoftBlur::blurred(shape, 10 * ratio);
            strong_ = SoftBlur::blurred(shape, 20 * ratio);
            QPainter painter(&text_);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            QLinearGradient fill(QPointF(0, 0), QPointF(width(), height()));
            fill.setColorAt(0, accent);
            fill.setColorAt(0.5, DialogStyle::named(SystemColor::purple, dark));
            fill.setColorAt(1, accent);
            painter.fillRect(rect(), fill);
        }
        const qreal glow = Motion::swing(seconds_(), 2.0);
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        auto drawGlow = [&](const SoftBlur::Blurred& blurred, qreal opacity) {
            painter.setOpacity(opacity);
            painter.drawImage(QRectF(QPointF(-blurred.margin, -blurred.margin) / ratio, QSizeF(blurred.image.size()) / ratio),
                              blurred.image);
        };
        drawGlow(quiet_, 0.3 * (1 - glow));
        drawGlow(strong_, 0.8 * glow);
        painter.setOpacity(1);
        painter.drawImage(QPointF(0, 0), text_);
    }

private:
    static constexpr int kGlowRoom = 10;
    QString title_;
    std::function<QColor()> accent_;
    std::function<double()> seconds_;
    QImage text_;
    SoftBlur::Blurred quiet_, strong_;
    std::tuple<QSize, QRgb, bool, qreal> key_;
};

// A numbered row of the how-to list: a round badge in the accent colour, a title and a wrapping
// description.
class HowToStep final : public QWidget {
public:
    HowToStep(const QString& number, const QString& title, const QString& description, std::function<QColor()> accent) {
        setObjectName(QStringLiteral("how_to_step"));
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 8, 0, 8);
        row->setSpacing(12);
        badge_ = new SymbolDisc(32, "", 0);
        digit_ = new QLabel(number, badge_);
        digit_->setTextFormat(Qt::PlainText);
        digit_->setFont(DialogStyle::font(16, QFont::Bold));
        digit_->setAlignment(Qt::AlignCenter);
        digit_->setGeometry(0, 0, 32, 32);
        accent_ = std::move(accent);
        row->addWidget(badge_, 0, Qt::AlignTop);
        auto* texts = column(4);
        texts->addWidget(new DialogLabel(title, 16, QFont::DemiBold, DialogLabel::Tone::primary, Qt::AlignLeading, true));
        texts->addWidget(new DialogLabel(description, 14, QFont::Normal, DialogLabel::Tone::secondary, Qt::AlignLeading, true));
        row->addLayout(texts, 1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const QColor accent = accent_();
        badge_->setColors(accent, Qt::white);
        const QColor ink = readableColorOn(accent);
        if (digit_->palette().color(QPalette::WindowText) != ink) DialogStyle::setTextColor(*digit_, ink);
    }

private:
    SymbolDisc* badge_;
    QLabel* digit_;
    std::function<QColor()> accent_;
};

void enableForward(PrimaryDialogButton* forward, bool enabled) {
    if (!forward) return;
    forward->setDisabledState(!enabled);
    forward->setDrawnOpacity(enabled ? 1.0 : 0.6);
}

// Back at the left (none when `back` is empty), the forward button at the right.
QHBoxLayout* stepButtons(IntroductionScreen& screen, const IntroductionScreenContext& context, const QString& back, int backWidth,
                         const QString& forward, int forwardWidth, std::function<void()> forwardAction, int sideMargin) {
    auto* row = new QHBoxLayout();
    row->setSpacing(16);
    row->setContentsMargins(sideMargin, 0, sideMargin, 30);
    if (!back.isEmpty()) {
        screen.back = new SecondaryDialogButton(back, DialogButtonWidth::fixed(backWidth), context.goBack);
        screen.back->setObjectName(QStringLiteral("back"));
        row->addWidget(screen.back);
    }
    row->addStretch(1);
    screen.forward = new PrimaryDialogButton(forward, DialogButtonWidth::fixed(forwardWidth), false, std::move(forwardAction));
    screen.forward->setObjectName(QStringLiteral("forward"));
    row->addWidget(screen.forward);
    return row;
}

IntroductionScreen welcomeScreen(const IntroductionScreenContext& context) {
    IntroductionScreen screen;
    auto* step = screen.widget = new QWidget();
    step->setObjectName(QStringLiteral("welcome_step"));
    auto* layout = column(step, 30, QMargins(40, 0, 40, 0));
    layout->addStretch(1);
    auto* block = column(15);
    const QImage icon = RoundedPicture::resource(QStringLiteral("AppIcon"));
    if (!icon.isNull()) {
        auto* picture = new RoundedPicture(icon, RoundedPicture::Fit::room, 20, RoundedPicture::Shadow{0, 0, {}});
        picture->setFixedSize(96, 96);
        block->addWidget(picture, 0, Qt::AlignHCenter);
    }
    block->addWidget(new GlowingTitle(localizedText("welcome_to_orvessa", "Welcome to Orvessa"), context.accent, context.glowSeconds));
    auto* subtitle = new DialogLabel(localizedText("share_part_of_screen", "The smarter way to share your screen."),
                                     Typography::title2, QFont::Normal, DialogLabel::Tone::secondary, Qt::AlignCenter, true);
    subtitle->setObjectName(QStringLiteral("welcome_subtitle"));
    block->addWidget(subtitle);
    layout->addLayout(block);
    layout->addStretch(1);
    layout->addLayout(stepButtons(screen, context, QString(), 0, localizedText("next", "Next"), 140, context.advance, 0));
    return screen;
}

IntroductionScreen permissionScreen(const IntroductionScreenContext& context) {
    IntroductionScreen screen;
    auto* step = screen.widget = new QWidget();
    step->setObjectName(QStringLiteral("permission_step"));
    auto* layout = column(step, 0);
    auto* header = column(20, QMargins(0, 30, 0, 40));
    header->addWidget(new PulsingSymbolDisc("lock.shield", 45, context.accent), 0, Qt::AlignHCenter);
    auto* titles = column(12);
    titles->addWidget(stepTitle(localizedText("screen_capture_permission", "Screen Capture Permission")));
    auto* description = new DialogLabel(
        localizedText("screen_capture_permission_intro_description",
             "Orvessa needs permission to capture your screen content. This allows the app to mirror the selected area "
             "of your display."),
        16, QFont::Normal, DialogLabel::Tone::secondary, Qt::AlignCenter, true);
    description->setContentsMargins(20, 0, 20, 0);
    titles->addWidget(description);
    header->addLayout(titles);
    layout->addLayout(header);

    auto* status = column(25, QMargins(30, 0, 30, 0));
    auto* card = new RoundedPanel();
    card->setObjectName(QStringLiteral("permission_card"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(20, 20, 20, 22);
    cardRow->setSpacing(20);
    IntroductionPermissionParts parts{};
    parts.badge = new StatusBadge();
    parts.checkmark = new AnimatedCheckmark(1.5);
    parts.warning = new SymbolDisc(24, "exclamationmark.triangle.fill", 24);
    parts.badge->addMark(parts.checkmark);
    parts.badge->addMark(parts.warning);
    cardRow->addWidget(parts.badge, 0, Qt::AlignVCenter);
    auto* texts = column(6);
    parts.title = new DialogLabel(QString(), 20, QFont::DemiBold, DialogLabel::Tone::primary, Qt::AlignLeading, true);
    parts.title->setObjectName(QStringLiteral("permission_title"));
    parts.detail = new DialogLabel(QString(), 14, QFont::Normal, DialogLabel::Tone::secondary, Qt::AlignLeading, true);
    parts.detail->setObjectName(QStringLiteral("permission_detail"));
    texts->addWidget(parts.title);
    texts->addWidget(parts.detail);
    cardRow->addLayout(texts, 1);
    status->addWidget(card);
    parts.request = new PrimaryDialogButton(localizedText("next", "Next"), DialogButtonWidth::fixed(220), false, context.requestPermission);
    parts.request->setObjectName(QStringLiteral("request_permission"));
    status->addWidget(parts.request, 0, Qt::AlignHCenter);
    layout->addLayout(status);
    layout->addStretch(1);
    layout->addLayout(stepButtons(screen, context, localizedText("back", "Back"), 140, localizedText("continue", "Continue"), 160,
                                  context.advance, 40));
    screen.permission = parts;
    showScreenCapturePermission(screen, context.screenCaptureGranted, context.dark());
    return screen;
}

IntroductionScreen outputChoiceScreen(const IntroductionScreenContext& context) {
    IntroductionScreen screen;
    auto* step = screen.widget = new QWidget();
    step->setObjectName(QStringLiteral("output_choice_step"));
    auto* layout = column(step, 20);
    layout->addSpacing(10);
    auto* header = column(15);
    header->addWidget(new PulsingSymbolDisc("video.badge.waveform", 42, context.accent), 0, Qt::AlignHCenter);
    auto* titles = column(8);
    titles->addWidget(stepTitle(localizedText("preview_or_camera_title", "How do you want to share?")));
    titles->addWidget(new DialogLabel(localizedText("output_choice_subtitle", "You can change this anytime in Settings > General."), 14,
                                      QFont::Normal, DialogLabel::Tone::secondary, Qt::AlignCenter, true));
    header->addLayout(titles);
    layout->addLayout(header);
    auto* cards = column(12, QMargins(40, 0, 40, 0));
    const auto select = context.selectOutput;
    auto* camera = new OutputOptionCard(
        "camera.fill", DialogStyle::hex("#7C4DFF"), localizedText("output_virtual_camera", "Virtual Camera"),
        localizedText("output_virtual_camera_desc",
             "Orvessa appears as a webcam called \"Orvessa Camera\" — no window needed, works like a normal camera."),
        context.usesVirtualCamera, [select] { select(true); });
    camera->setObjectName(QStringLiteral("virtual_camera_card"));
    auto* preview = new OutputOptionCard(
        "macwindow", DialogStyle::hex(DialogStyle::kButtonBlue), localizedText("output_preview_window", "Preview Window"),
        localizedText("output_preview_window_desc",
             "Share the \"Orvessa\" window in your meeting app. The content is always visible on your screen."),
        !context.usesVirtualCamera, [select] { select(false); });
    preview->setObjectName(QStringLiteral("preview_window_card"));
    cards->addWidget(camera);
    cards->addWidget(preview);
    screen.outputCards = {camera, preview};
    layout->addLayout(cards);
    layout->addStretch(1);
    layout->addLayout(stepButtons(screen, context, localizedText("back", "Back"), 140, localizedText("next", "Next"), 160,
                                  context.applyOutputChoice, 40));
    return screen;
}

IntroductionScreen cameraAccessScreen(const IntroductionScreenContext& context) {
    IntroductionScreen screen;
    auto* step = screen.widget = new QWidget();
    step->setObjectName(QStringLiteral("camera_access_step"));
    auto* layout = column(step, 0);
    auto* card = new VirtualCameraAccessView(true, context.camera);
    // The card's picture takes the height the buttons leave.
    layout->addWidget(card, 1);
    layout->addLayout(stepButtons(screen, context, localizedText("back", "Back"), 140, localizedText("next", "Next"), 160,
                                  context.advance, 40));
    context.camera.camera.status
        .subscribe([forward = screen.forward](const VirtualCameraManager::Status& status) {
            enableForward(forward, status.kind() == VirtualCameraManager::Status::Kind::active);
        })
        .store(screen.subscriptions);
    return screen;
}

IntroductionScreen setupCompleteScreen(const IntroductionScreenContext& context) {
    IntroductionScreen screen;
    auto* step = screen.widget = new QWidget();
    step->setObjectName(QStringLiteral("setup_complete_step"));
    auto* layout = column(step, 20, QMargins(40, 0, 40, 0));
    layout->addSpacing(20);
    auto* header = column(15);
    const auto dark = context.dark;
    header->addWidget(new PulsingSymbolDisc("checkmark.circle", 45, [dark] { return DialogStyle::named(SystemColor::green, dark()); }), 0,
                      Qt::AlignHCenter);
    header->addWidget(stepTitle(localizedText("setup_successful", "Setup Successful!")));
    // Without a tray the menu has no icon to be found at: the text says how it opens instead.
    const QString ready =
        context.systemTray
            ? localizedText("orvessa_ready_menu_bar", "Orvessa is ready to use. You can find it in your menu bar.")
            : localizedText("orvessa_ready_no_tray",
                            "Orvessa is ready to use. As this desktop has no system tray, the menu opens by itself at the end of "
                            "this introduction. To open it later, start Orvessa again or press the \"Open Menu\" hotkey once you "
                            "have recorded one in Settings > Hotkeys.");
    auto* subtitle =
        new DialogLabel(ready, Typography::title3, QFont::Normal, DialogLabel::Tone::secondary, Qt::AlignCenter, true);
    subtitle->setObjectName(QStringLiteral("ready_text"));
    subtitle->setContentsMargins(20, 0, 20, 0);
    header->addWidget(subtitle);
    layout->addLayout(header);

    auto* panelRoom = new QHBoxLayout();
    panelRoom->setContentsMargins(30, 0, 30, 0);
    auto* panel = new RoundedPanel();
    panel->setObjectName(QStringLiteral("how_to_panel"));
    auto* panelColumn = column(panel, 20, QMargins(0, 20, 0, 22));
    auto* heading = new DialogLabel(localizedText("how_to_use", "How to Use"), 24, QFont::DemiBold, DialogLabel::Tone::primary,
                                    Qt::AlignCenter, true);
    panelColumn->addWidget(heading);
    auto* rows = column(16, QMargins(20, 0, 20, 0));
    const bool camera = context.usesVirtualCamera;
    rows->addWidget(new HowToStep(QStringLiteral("1"), localizedText("start_mirroring", "Start mirroring"),
                                  camera ? localizedText("start_mirroring_camera_description",
                                                "Orvessa now appears as a webcam called \"Orvessa Camera\" in your meeting apps.")
                                         : localizedText("start_mirroring_description",
                                                "A window titled \"Orvessa\", showing the mirrored content of the selected "
                                                "region, will appear."),
                                  context.accent));
    rows->addWidget(new HowToStep(QStringLiteral("2"), localizedText("customize_view", "Customize View"),
                                  localizedText("customize_view_description", "Choose your preferred aspect ratio as needed."),
                                  context.accent));
    rows->addWidget(new HowToStep(QStringLiteral("3"), localizedText("share_window", "Share Window"),
                                  camera ? localizedText("share_window_camera_description",
                                                "In your conferencing app, select \"Orvessa Camera\" as your camera.")
                                         : localizedText("share_window_description",
                                                "In your conferencing app, share the window titled Orvessa instead of your "
                                                "entire screen."),
                                  context.accent));
    panelColumn->addLayout(rows);
    panelRoom->addWidget(panel);
    layout->addLayout(panelRoom);
    layout->addStretch(1);
    auto* buttons = stepButtons(screen, context, localizedText("back", "Back"), 140, localizedText("get_started", "Get Started"), 170,
                                context.complete, 0);
    buttons->setSpacing(8);
    screen.forward->setObjectName(QStringLiteral("get_started"));
    layout->addLayout(buttons);

    // Longer languages need more lines than the window has room for: the gaps give way first, then
    // the panel's side margins, so that every line shows.
    const std::function<void()> compactions[] = {
        [&] { layout->itemAt(0)->spacerItem()->changeSize(0, 0); },
        [&] { panelRoom->setContentsMargins(0, 0, 0, 0); },
        [&] {
            layout->setSpacing(12);
            panelColumn->setSpacing(12);
            rows->setSpacing(8);
        },
        [&] { rows->setContentsMargins(8, 0, 8, 0); },
    };
    for (const auto& compact : compactions) {
        layout->invalidate();
        if (layout->totalHeightForWidth(context.room.width()) <= context.room.height()) break;
        compact();
    }
    return screen;
}

} // namespace

IntroductionScreen buildIntroductionScreen(IntroductionStep step, const IntroductionScreenContext& context) {
    switch (step) {
    case IntroductionStep::welcome: return welcomeScreen(context);
    case IntroductionStep::permission: return permissionScreen(context);
    case IntroductionStep::outputChoice: return outputChoiceScreen(context);
    case IntroductionStep::cameraAccess: return cameraAccessScreen(context);
    case IntroductionStep::setupComplete: break;
    }
    return setupCompleteScreen(context);
}

void showScreenCapturePermission(const IntroductionScreen& screen, bool granted, bool dark) {
    if (!screen.permission) return;
    const IntroductionPermissionParts& parts = *screen.permission;
    const QColor tone = DialogStyle::named(granted ? SystemColor::green : SystemColor::orange, dark);
    parts.badge->setColor(DialogStyle::faded(tone, 0.15));
    parts.checkmark->setVisible(granted);
    parts.warning->setVisible(!granted);
    parts.warning->setColors(Qt::transparent, tone);
    parts.title->setText(granted ? localizedText("permission_granted", "Permission Granted") : localizedText("permission_required", "Permission Required"));
    parts.title->setColorSource([granted](bool dark) { return DialogStyle::named(granted ? SystemColor::green : SystemColor::orange, dark); });
    // Under Wayland no grant helps: the step says what does.
    parts.detail->setText(granted             ? localizedText("screen_capture_enabled", "Screen capture is now enabled")
                          : isWaylandSession() ? localizedText("screen_capture_needs_x11",
                                                      "Orvessa needs an X11 session: under Wayland the screen cannot be "
                                                      "captured. Log out and choose an X11 (Xorg) session on the login "
                                                      "screen.")
                                               : localizedText("click_below_grant_access", "Click below to grant access"));
    parts.request->setVisible(!granted);
    enableForward(screen.forward, granted);
}

} // namespace orvessa
