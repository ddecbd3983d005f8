#include "GenericAppPickerView.h"

#include "models/LocalizedText.h"

#include "models/Localization.h"
#include "platform/ui/IconCache.h"
#include "platform/ui/SymbolPainter.h"
#include "ui/components/PaintedButton.h"
#include "ui/components/SettingsColors.h"
#include "SettingsPageParts.h"
#include "ui/components/Typography.h"

#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QVBoxLayout>

namespace orvessa {
namespace {



void setTransparentSymbolColors(PaintedButton* button, const QColor& color) {
    PaintedButton::Colors colors;
    colors.background = colors.hoverBackground = Qt::transparent;
    colors.text = color;
    button->setColors(colors);
}

// As typed: no trimming, so a single space is a filter of its own; the name alone is searched.
bool matchesSearch(const AppInfo& app, const QString& searchText) {
    return searchText.isEmpty() || QString::fromStdString(app.displayName).contains(searchText, Qt::CaseInsensitive);
}

// Row geometry: padding 12, a 32 px icon, 12 between the parts, a 20 px tick.
constexpr qreal kPadding = 12, kIcon = 32, kRowGap = 12, kTick = 20;

} // namespace

// The heading's and the buttons' bars, in their own colour.
class GenericAppPickerView::Bar final : public QWidget {
public:
    using QWidget::QWidget;
    void setColor(const QColor& color) {
        color_ = color;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

SearchField::SearchField(QWidget* parent)
    : QWidget(parent), magnifier_(new SymbolView("magnifyingglass", 14, this)), field_(new QLineEdit(this)),
      clear_(new PaintedButton(this)) {
    setObjectName(QStringLiteral("search_field"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 8, 10, 8);
    row->setSpacing(8);
    magnifier_->setFixedSize(16, 16);
    magnifier_->setColor(SettingsColors::gray());
    row->addWidget(magnifier_);
    field_->setObjectName(QStringLiteral("search_text"));
    field_->setFrame(false);
    field_->setFont(Typography::font(13));
    // Only a click gives it the focus: opening the picker does not.
    field_->setFocusPolicy(Qt::ClickFocus);
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Base, Qt::transparent);
    field_->setPalette(palette);
    row->addWidget(field_, 1);
    clear_->setObjectName(QStringLiteral("search_clear"));
    clear_->setSymbol("xmark.circle.fill", 14);
    clear_->setHoverScale(1.0);
    clear_->setHorizontalPadding(0);
    clear_->setMinimumContentHeight(16);
    clear_->setFixedSize(16, 16);
    setTransparentSymbolColors(clear_, SettingsColors::gray());
    clear_->hide();
    row->addWidget(clear_);
    connect(clear_, &QAbstractButton::clicked, field_, &QLineEdit::clear);
    connect(field_, &QLineEdit::textChanged, this, [this](const QString& text) {
        clear_->setVisible(!text.isEmpty());
        if (onTextChanged) onTextChanged(text);
    });
}

void SearchField::setPlaceholder(const QString& placeholder) { field_->setPlaceholderText(placeholder); }

void SearchField::setDark(bool dark) {
    dark_ = dark;
    QPalette palette = field_->palette();
    palette.setColor(QPalette::Text, SettingsColors::primaryText(dark));
    palette.setColor(QPalette::PlaceholderText, SettingsColors::gray());
    field_->setPalette(palette);
    update();
}

void SearchField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 8, 8);
    painter.fillPath(shape, dark_ ? QColor(255, 255, 255, 26) : QColor(0xEE, 0xEE, 0xEE));
}

GenericAppSelectionRow::GenericAppSelectionRow(AppInfo app, IconCache& icons, QWidget* parent)
    : QAbstractButton(parent), app_(std::move(app)), icons_(icons) {
    setObjectName(QStringLiteral("app_row"));
    setFocusPolicy(Qt::NoFocus);
    setFont(Typography::font(13, QFont::Medium));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void GenericAppSelectionRow::setSelected(bool selected) {
    if (selected == selected_) return;
    selected_ = selected;
    update();
}

void GenericAppSelectionRow::setColors(bool dark, const QColor& accent) {
    dark_ = dark;
    accent_ = accent;
    update();
}

QSize GenericAppSelectionRow::sizeHint() const {
    return QSize(200, int(kPadding * 2 + std::max(kIcon, QFontMetricsF(font()).height())));
}

QSize GenericAppSelectionRow::minimumSizeHint() const { return QSize(int(2 * kPadding + kIcon + kTick + 2 * kRowGap), sizeHint().height()); }

QRectF GenericAppSelectionRow::nameRect() const {
    const qreal left = kPadding + kIcon + kRowGap;
    const qreal right = width() - kPadding - kTick - kRowGap;
    return QRectF(left, 0, std::max<qreal>(0, right - left), height());
}

QString GenericAppSelectionRow::paintedName() const {
    return QFontMetricsF(font()).elidedText(QString::fromStdString(app_.displayName), Qt::ElideRight, nameRect().width());
}

void GenericAppSelectionRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), dark_ ? QColor(0x2A, 0x2A, 0x2A) : QColor(Qt::white));
    // The icon is resolved when the row is first painted: rows scrolled out of sight cost nothing.
    icons_.icon(app_.iconName).paint(&painter, QRect(int(kPadding), (height() - int(kIcon)) / 2, int(kIcon), int(kIcon)));
    painter.setFont(font());
    painter.setPen(SettingsColors::primaryText(dark_));
    painter.drawText(nameRect(), Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, paintedName());
    const QRectF tick(width() - kPadding - kTick, (height() - kTick) / 2, kTick, kTick);
    if (selected_) SymbolPainter::draw("checkmark.circle.fill", painter, tick, accent_, false);
    else SymbolPainter::draw("circle", painter, tick.adjusted(1, 1, -1, -1), SettingsColors::gray(), false);
}

GenericAppPickerView::GenericAppPickerView(QWidget* parent, QString title, std::vector<AppInfo> availableApps,
                                           Binding binding, std::function<void()> onSelectionChanged, IconCache& icons)
    : QDialog(parent ? parent->window() : nullptr), availableApps_(std::move(availableApps)), binding_(std::move(binding)),
      onSelectionChanged_(std::move(onSelectionChanged)) {
    setObjectName(QStringLiteral("app_picker"));
    setWindowModality(Qt::WindowModal);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(kWidth, kHeight);
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    headingBar_ = new Bar(this);
    auto* heading = new QHBoxLayout(headingBar_);
    heading->setContentsMargins(16, 16, 16, 16);
    title_ = new QLabel(title, headingBar_);
    title_->setObjectName(QStringLiteral("picker_title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setWordWrap(true);
    title_->setFont(Typography::font(Typography::headline, QFont::DemiBold));
    heading->addWidget(title_, 1);
    close_ = new PaintedButton(headingBar_);
    close_->setObjectName(QStringLiteral("picker_close"));
    close_->setSymbol("xmark", 14);
    close_->setHoverScale(1.0);
    close_->setHorizontalPadding(0);
    close_->setMinimumContentHeight(18);
    close_->setFixedSize(18, 18);
    setTransparentSymbolColors(close_, SettingsColors::gray());
    connect(close_, &QAbstractButton::clicked, this, &QWidget::close);
    heading->addWidget(close_, 0, Qt::AlignTop);
    column->addWidget(headingBar_);

    auto* searchBox = new QWidget(this);
    auto* searchMargins = new QVBoxLayout(searchBox);
    searchMargins->setContentsMargins(12, 12, 12, 12);
    search_ = new SearchField(searchBox);
    search_->onTextChanged = [this](const QString&) { applyFilter(); };
    searchMargins->addWidget(search_);
    column->addWidget(searchBox);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("picker_list"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setFocusPolicy(Qt::NoFocus);
    auto* list = new QWidget();
    list->setAutoFillBackground(false);
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    for (const AppInfo& app : availableApps_) {
        auto* row = new GenericAppSelectionRow(app, icons, list);
        connect(row, &QAbstractButton::clicked, this, [this, row] { toggle(row); });
        rows->addWidget(row);
        rows_.push_back(row);
    }
    rows->addStretch(1);
    scroll_->setWidget(list);
    scroll_->viewport()->setAutoFillBackground(false);
    column->addWidget(scroll_, 1);

    buttonBar_ = new Bar(this);
    auto* buttons = new QHBoxLayout(buttonBar_);
    buttons->setContentsMargins(12, 12, 12, 12);
    buttons->setSpacing(12);
    done_ = new PaintedButton(buttonBar_);
    done_->setObjectName(QStringLiteral("picker_done"));
    done_->setFont(Typography::font(Typography::body));
    done_->setHoverScale(1.0);
    done_->setHorizontalPadding(16);
    done_->setCornerRadius(6);
    done_->setMinimumContentHeight(int(QFontMetricsF(done_->font()).height()) + 16);
    connect(done_, &QAbstractButton::clicked, this, &QWidget::close);
    buttons->addWidget(done_);
    buttons->addStretch(1);
    column->addWidget(buttonBar_);
}

std::vector<AppInfo> GenericAppPickerView::filteredApps() const {
    const QString searchText = search_->lineEdit()->text();
    std::vector<AppInfo> shown;
    for (const AppInfo& app : availableApps_)
        if (matchesSearch(app, searchText)) shown.push_back(app);
    return shown;
}

void GenericAppPickerView::applyFilter() {
    const QString searchText = search_->lineEdit()->text();
    for (GenericAppSelectionRow* row : rows_) row->setVisible(matchesSearch(row->app(), searchText));
}

void GenericAppPickerView::toggle(GenericAppSelectionRow* row) {
    binding_.toggle(row->app().bundleIdentifier);
    row->setSelected(binding_.isSelected(row->app().bundleIdentifier));
    if (onSelectionChanged_) onSelectionChanged_();
}

void GenericAppPickerView::refresh(bool dark, const QColor& accent) {
    dark_ = dark;
    accent_ = accent;
    const QColor bars = dark ? QColor(0x1E, 0x1E, 0x1E) : QColor(0xF5, 0xF5, 0xF5);
    headingBar_->setColor(bars);
    buttonBar_->setColor(bars);
    setTextColor(title_, SettingsColors::primaryText(dark));
    search_->setPlaceholder(localizedText("search_apps", "Search apps..."));
    search_->setDark(dark);
    for (GenericAppSelectionRow* row : rows_) {
        row->setColors(dark, accent);
        row->setSelected(binding_.isSelected(row->app().bundleIdentifier));
    }
    done_->setLabel(localizedText("done", "Done"));
    done_->setColors(PaintedButton::Colors::filled(accent));
    update();
}

void GenericAppPickerView::paintEvent(QPaintEvent*) { QPainter(this).fillRect(rect(), SettingsColors::background(dark_)); }

} // namespace orvessa
