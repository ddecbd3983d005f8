#include "OneTimeNotice.h"

#include "platform/foundation/DefaultsStore.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/DialogLabel.h"
#include "ui/components/DialogStyle.h"
#include "ui/components/FeatureRow.h"
#include "ui/components/ModernDialogManager.h"

#include <QVBoxLayout>

namespace orvessa {

bool oneTimeNoticeNeedsToShow(DefaultsStore& store, const char* shownKey) { return !store.boolForKey(shownKey); }

QWidget* makeOneTimeNoticeView(const OneTimeNotice& notice, std::function<void()> onDismiss) {
    auto* content = new QWidget();
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    for (const OneTimeNotice::Row& row : notice.rows)
        column->addWidget(new FeatureRow(row.symbol, DialogStyle::hex(row.color), row.text));
    if (notice.rows.empty()) {
        auto* message = new DialogLabel(notice.message, 15, QFont::Normal, DialogLabel::Tone::primary, Qt::AlignLeading, true);
        message->setObjectName(QStringLiteral("notice_message"));
        message->setColorSource([](bool dark) { return dark ? QColor(Qt::white) : DialogStyle::hex(DialogStyle::kCharcoal); });
        column->addWidget(message);
    }
    column->addStretch(1);
    column->addWidget(new PrimaryDialogButton(notice.button, DialogButtonWidth::flexible(), false, std::move(onDismiss)));
    return content;
}

void showOneTimeNotice(ModernDialogManager& manager, DefaultsStore& store, const OneTimeNotice& notice) {
    // Set as it opens: a notice open at quit is not shown again.
    store.setBool(notice.shownKey, true);
    manager.showCard(notice.name, notice.icon, notice.title, std::nullopt, 370,
                   makeOneTimeNoticeView(notice, [&manager] { manager.close(); }));
    const char* key = notice.shownKey;
    manager.setDelegate(std::make_unique<ModernDialogWindowDelegate>([&store, key] { store.setBool(key, true); }));
}

} // namespace orvessa
