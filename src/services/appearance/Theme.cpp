#include "Theme.h"

#include <QApplication>
#include <QPalette>
#include <QStyle>
#include <QStyleFactory>
#include <QToolTip>

namespace orvessa {

Theme& Theme::shared() {
    // The platform palette is read before the first apply() replaces it with ours. Never released:
    // its bus connection must not outlive the application object's end.
    static Theme* const theme = new Theme(portalColorScheme(), applicationPaletteIsDark());
    return *theme;
}

Theme::Theme(std::unique_ptr<ColorSchemeSource> source, std::optional<bool> platformDark)
    : source_(std::move(source)), platformDark_(platformDark) {
    if (source_) source_->changed = [this] { update(); };
    update();
}

Theme::~Theme() {
    if (source_) source_->changed = nullptr;
}

std::optional<bool> Theme::applicationPaletteIsDark() {
    if (!qGuiApp) return std::nullopt;
    return QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

void Theme::apply(DarkModePreference preference) {
    preference_ = preference;
    applied_ = true;
    update();
}

Color Theme::labelColor() const { return dark_ ? Color{1, 1, 1, 0.85} : Color{0, 0, 0, 0.85}; }

Cancellable Theme::onChange(std::function<void()> block) { return changed_.add(std::move(block)); }

void Theme::update() {
    bool dark = false;
    switch (preference_) {
    case DarkModePreference::light: dark = false; break;
    case DarkModePreference::dark: dark = true; break;
    case DarkModePreference::system: {
        const std::optional<bool> desktop = source_ ? source_->prefersDark() : std::nullopt;
        dark = desktop.value_or(platformDark_.value_or(false));
        break;
    }
    }
    const bool changed = dark != dark_;
    dark_ = dark;
    // Until the state applies its preference the application keeps Qt's own look.
    if (applied_ && qobject_cast<QApplication*>(QCoreApplication::instance())) {
        if (QApplication::style()->name().compare(QStringLiteral("fusion"), Qt::CaseInsensitive) != 0)
            QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        QApplication::setPalette(palette(dark_));
        // Tooltips keep the palette they were first shown with unless told.
        QToolTip::setPalette(palette(dark_));
    }
    if (changed) changed_.send();
}

QPalette Theme::palette(bool dark) {
    if (!dark) {
        QPalette light(QColor(0xF6, 0xF6, 0xF6), QColor(0xEC, 0xEC, 0xEC));
        light.setColor(QPalette::Base, Qt::white);
        light.setColor(QPalette::AlternateBase, QColor(0xF5, 0xF5, 0xF5));
        light.setColor(QPalette::Text, QColor(0x1D, 0x1D, 0x1F));
        light.setColor(QPalette::WindowText, QColor(0x1D, 0x1D, 0x1F));
        light.setColor(QPalette::ButtonText, QColor(0x1D, 0x1D, 0x1F));
        light.setColor(QPalette::Highlight, QColor(0x00, 0x7A, 0xFF));
        light.setColor(QPalette::HighlightedText, Qt::white);
        light.setColor(QPalette::Link, QColor(0x00, 0x7A, 0xFF));
        light.setColor(QPalette::ToolTipBase, QColor(0xFF, 0xFF, 0xF0));
        light.setColor(QPalette::ToolTipText, Qt::black);
        light.setColor(QPalette::PlaceholderText, QColor(0, 0, 0, 0x60));
        // Disabled controls and menu items in grey, as in the dark palette.
        for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            light.setColor(QPalette::Disabled, role, QColor(0xA1, 0xA1, 0xA6));
        return light;
    }
    const QColor window(0x2B, 0x2B, 0x2D), text(0xF2, 0xF2, 0xF7), disabled(0x7C, 0x7C, 0x80);
    QPalette palette(QColor(0x3A, 0x3A, 0x3C), window);
    palette.setColor(QPalette::Base, QColor(0x1E, 0x1E, 0x1E));
    palette.setColor(QPalette::AlternateBase, QColor(0x26, 0x26, 0x28));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::BrightText, Qt::white);
    palette.setColor(QPalette::Highlight, QColor(0x0A, 0x84, 0xFF));
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::Link, QColor(0x0A, 0x84, 0xFF));
    palette.setColor(QPalette::ToolTipBase, QColor(0x3A, 0x3A, 0x3C));
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, QColor(0xFF, 0xFF, 0xFF, 0x60));
    for (auto role : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, disabled);
    return palette;
}

} // namespace orvessa
