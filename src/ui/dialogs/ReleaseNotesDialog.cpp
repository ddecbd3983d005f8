#include "ReleaseNotesDialog.h"

#include "models/LocalizedText.h"

#include "models/Localization.h"
#include "platform/foundation/DefaultsStore.h"
#include "platform/ui/SymbolPainter.h"
#include "state/AppState.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/DialogLabel.h"
#include "ui/components/DialogStyle.h"
#include "ui/components/FeatureRow.h"
#include "ui/components/ModernDialog.h"
#include "ui/components/ModernDialogManager.h"
#include "ui/components/OutputOptionCard.h"
#include "ui/components/RoundedPicture.h"

#include <QBuffer>
#include <QDesktopServices>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>

namespace orvessa {
namespace {


ModernDialogManager& releaseNotesDialogManager() {
    static ModernDialogManager manager;
    return manager;
}

ModernDialogManager& cameraAccessDialogManager() {
    static ModernDialogManager manager;
    return manager;
}

DialogLabel* heading(const QString& title) {
    return new DialogLabel(title, 15, QFont::DemiBold, DialogLabel::Tone::primary, Qt::AlignLeading, true);
}

// The symbol as a small picture for rich text, drawn at twice its size for sharp edges.
QString symbolImage(const std::string& name, int size, const QColor& color) {
    QImage image(2 * size, 2 * size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        SymbolPainter::draw(name, painter, QRectF(0, 0, 2 * size, 2 * size), color, false);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return QStringLiteral("<img src=\"data:image/png;base64,%1\" width=\"%2\" height=\"%2\" style=\"vertical-align: middle\">")
        .arg(QString::fromLatin1(png.toBase64()))
        .arg(size);
}

// The review line: one centred paragraph that wraps, with the link as its only markup. A click on
// the link opens the project page, whatever the link's text.
class ReviewLine final : public QLabel {
public:
    ReviewLine(QString before, QString link, QString after, std::function<void()> onLink)
        : before_(std::move(before)), link_(std::move(link)), after_(std::move(after)) {
        setObjectName(QStringLiteral("review_line"));
        setTextFormat(Qt::RichText);
        setWordWrap(true);
        setAlignment(Qt::AlignCenter);
        setFont(DialogStyle::font(13));
        setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        setOpenExternalLinks(false);
        setFocusPolicy(Qt::NoFocus);
        QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
        connect(this, &QLabel::linkActivated, this, [onLink = std::move(onLink)](const QString&) { onLink(); });
        refresh();
    }

protected:
    void changeEvent(QEvent* event) override {
        if (event->type() == QEvent::PaletteChange) refresh();
        QLabel::changeEvent(event);
    }

private:
    void refresh() {
        const QColor secondary = DialogStyle::secondaryLabel(DialogStyle::isDark(*this));
        DialogStyle::setTextColor(*this, secondary);
        setText(ReleaseNotesDialogView::reviewLineHtml(before_, link_, after_) + symbolImage("smiley", 13, secondary));
    }

    QString before_, link_, after_;
};

// The camera-access dialog's content: the approval card without its header, then Done. Its height
// is the card's natural one, but never more than the screen holds: the picture gives up height.
class CameraAccessDialogView final : public QWidget {
public:
    CameraAccessDialogView(std::function<void()> onDismiss, const VirtualCameraAccessView::Services& services) {
        setObjectName(QStringLiteral("camera_access_dialog"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        card_ = new VirtualCameraAccessView(false, services);
        column->addWidget(card_, 1);
        column->addSpacing(20);
        auto* done = new PrimaryDialogButton(localizedText("done", "Done"), DialogButtonWidth::flexible(), false, std::move(onDismiss));
        done->setObjectName(QStringLiteral("done"));
        column->addWidget(done);
    }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override {
        // The layout counts the picture as nothing: it takes what room is left.
        const int natural = layout()->heightForWidth(width) + card_->picture()->heightForWidth(width - 60);
        const QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) return natural;
        const int room = screen->availableGeometry().height() - kScreenMargin - ModernDialog::kHeaderHeightWithSubtitle - 40;
        return std::max(layout()->heightForWidth(width), std::min(natural, room));
    }
    QSize sizeHint() const override { return QSize(492, heightForWidth(492)); }
    VirtualCameraAccessView* card() const { return card_; }

private:
    static constexpr int kScreenMargin = 16;
    VirtualCameraAccessView* card_;
};

} // namespace

ReleaseNotesDialog::Services ReleaseNotesDialog::Services::shared() {
    return Services{VirtualCameraAccessView::Services::shared(),
                    [](const std::string& url) { QDesktopServices::openUrl(QUrl(QString::fromStdString(url))); },
                    [](const std::string& key) { return LocalizationManager::systemLocalizedString(key, key); }};
}

void ReleaseNotesDialog::showIfNeeded(AppState& appState, const Services& services) {
    const std::optional<std::string> shown = appState.defaults().stringForKey(kShownVersionKey);
    // Only an earlier release wrote the key: a fresh store never sees these notes.
    if (!shown || *shown == kVersion) return;
    show(appState, services);
}

void ReleaseNotesDialog::show(AppState& appState, const Services& services) {
    DefaultsStore& store = appState.defaults();
    auto storeVersion = [&store] { store.setString(kShownVersionKey, kVersion); };
    releaseNotesDialogManager().showCard("ReleaseNotesDialog", "sparkles", localizedText("whats_new", "What's New"), QStringLiteral("v3.0.0"), 420,
                   new ReleaseNotesDialogView(
                       appState,
                       [storeVersion] {
                           close();
                           storeVersion();
                       },
                       services));
    releaseNotesDialogManager().setDelegate(std::make_unique<ModernDialogWindowDelegate>(storeVersion));
}

void ReleaseNotesDialog::close() { releaseNotesDialogManager().close(); }

void ReleaseNotesDialog::showCameraAccess(const Services& services) {
    ModernDialogManager& manager = cameraAccessDialogManager();
    manager.showCard("CameraAccessDialog", "camera.badge.ellipsis", localizedText("virtual_camera_access", "Virtual Camera Access"),
                   QStringLiteral("v3.0.0"), 540, new CameraAccessDialogView([&manager] { manager.close(); }, services.card));
}

std::string ReleaseNotesDialog::projectURL() { return ORVESSA_PROJECT_URL; }

ModernDialogWindow* ReleaseNotesDialog::window() { return releaseNotesDialogManager().window(); }
ModernDialogWindow* ReleaseNotesDialog::cameraAccessWindow() { return cameraAccessDialogManager().window(); }

ReleaseNotesDialogView* ReleaseNotesDialog::view() { return dynamic_cast<ReleaseNotesDialogView*>(releaseNotesDialogManager().cardContent()); }

VirtualCameraAccessView* ReleaseNotesDialog::cameraAccessView() {
    auto* content = dynamic_cast<CameraAccessDialogView*>(cameraAccessDialogManager().cardContent());
    return content ? content->card() : nullptr;
}

ReleaseNotesDialogView::ReleaseNotesDialogView(AppState& appState, std::function<void()> onDismiss,
                                               const ReleaseNotesDialog::Services& services, QWidget* parent)
    : QWidget(parent), appState_(appState), onDismiss_(std::move(onDismiss)), services_(services) {
    setObjectName(QStringLiteral("release_notes"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);
    auto* features = heading(localizedText("release_notes_section_features", "Features"));
    features->setContentsMargins(0, 4, 0, 0);
    column->addWidget(features);
    column->addWidget(new FeatureRow("camera.fill", DialogStyle::hex("#7C4DFF"),
                                     localizedText("release_notes_virtual_camera",
                                          "Virtual Camera — use Orvessa as a regular webcam in Meet, Zoom, Teams or "
                                          "Discord, without a preview window.")));
    column->addWidget(heading(localizedText("preview_or_camera_title", "How do you want to share?")));
    column->addWidget(new DialogLabel(localizedText("change_anytime_in_settings", "You can switch anytime under Settings > General."), 12,
                                      QFont::Normal, DialogLabel::Tone::secondary, Qt::AlignCenter, true));
    auto* cards = new QVBoxLayout();
    cards->setSpacing(8);
    cameraCard_ = new OutputOptionCard(
        "camera.fill", DialogStyle::hex("#7C4DFF"), localizedText("output_virtual_camera", "Virtual Camera"),
        localizedText("output_virtual_camera_desc",
             "Orvessa appears as a webcam called \"Orvessa Camera\" — no window needed, works like a normal camera."),
        false, [this] { select(true); });
    cameraCard_->setObjectName(QStringLiteral("virtual_camera_card"));
    previewCard_ = new OutputOptionCard(
        "macwindow", DialogStyle::hex(DialogStyle::kButtonBlue), localizedText("output_preview_window", "Preview Window"),
        localizedText("output_preview_window_desc", "Share the \"Orvessa\" window in your meeting app. The content is always visible "
                                           "on your screen — this is how Orvessa worked until now."),
        true, [this] { select(false); });
    previewCard_->setObjectName(QStringLiteral("preview_window_card"));
    cards->addWidget(cameraCard_);
    cards->addWidget(previewCard_);
    column->addLayout(cards);
    next_ = new PrimaryDialogButton(localizedText("next", "Next"), DialogButtonWidth::flexible(), false, [this] { next(); });
    next_->setObjectName(QStringLiteral("next"));
    column->addWidget(next_);
    const auto systemText = [this](const char* key) {
        return QString::fromStdString(services_.systemText ? services_.systemText(key) : std::string(key));
    };
    review_ = new ReviewLine(systemText("Like using Orvessa? A"), systemText(" review"), systemText(" would mean a lot "), [this] {
        if (services_.openURL) services_.openURL(ReleaseNotesDialog::projectURL());
    });
    column->addWidget(review_);
}

QString ReleaseNotesDialogView::reviewLineHtml(const QString& before, const QString& link, const QString& after) {
    return QStringLiteral("%1<a href=\"review\" style=\"color: %2; text-decoration: none\">%3</a>%4")
        .arg(before.toHtmlEscaped(), QString::fromLatin1(DialogStyle::kButtonBlue.data(), qsizetype(DialogStyle::kButtonBlue.size())),
             link.toHtmlEscaped(), after.toHtmlEscaped());
}

void ReleaseNotesDialogView::select(bool usesVirtualCamera) {
    usesVirtualCamera_ = usesVirtualCamera;
    cameraCard_->setSelected(usesVirtualCamera);
    previewCard_->setSelected(!usesVirtualCamera);
}

void ReleaseNotesDialogView::next() {
    // What runs below may close this view's window: keep what is needed.
    const bool camera = usesVirtualCamera_;
    const ReleaseNotesDialog::Services services = services_;
    std::function<void()> onDismiss = onDismiss_;
    appState_.setVirtualCameraEnabled(camera);
    if (camera) ReleaseNotesDialog::showCameraAccess(services);
    if (onDismiss) onDismiss();
}

} // namespace orvessa
