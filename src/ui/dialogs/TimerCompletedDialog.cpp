#include "TimerCompletedDialog.h"

#include "models/LocalizedText.h"

#include "models/Localization.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/DialogLabel.h"
#include "ui/components/DialogStyle.h"
#include "ui/components/ModernDialogManager.h"
#include "ui/components/Typography.h"

#include <QVBoxLayout>

namespace orvessa {
namespace {


} // namespace

TimerCompletedView::TimerCompletedView(std::function<void()> onDismiss, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("timer_completed"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);
    auto* message = new DialogLabel(localizedText("timer_completed_message", "Time is up!"), Typography::body, QFont::Normal,
                                    DialogLabel::Tone::primary, Qt::AlignCenter, true);
    message->setObjectName(QStringLiteral("timer_completed_message"));
    message->setColorSource([](bool dark) { return dark ? DialogStyle::faded(Qt::white, 0.8) : DialogStyle::hex("#555555"); });
    column->addWidget(message);
    column->addStretch(1);
    ok_ = new PrimaryDialogButton(localizedText("ok", "OK"), DialogButtonWidth::fixed(200), false, std::move(onDismiss));
    ok_->setObjectName(QStringLiteral("ok"));
    column->addWidget(ok_, 0, Qt::AlignHCenter);
}

TimerCompletedDialog& TimerCompletedDialog::shared() {
    static TimerCompletedDialog dialog;
    return dialog;
}

TimerCompletedDialog::TimerCompletedDialog() : dialogManager_(std::make_unique<ModernDialogManager>()) {}
TimerCompletedDialog::~TimerCompletedDialog() = default;

void TimerCompletedDialog::show(std::function<void()> onDismiss) {
    auto* view = new TimerCompletedView([this, onDismiss = std::move(onDismiss)] {
        close();
        if (onDismiss) onDismiss();
    });
    dialogManager_->showCard("TimerCompletedDialog", "bell.fill", localizedText("timer_completed_title", "Timer Completed"),
                   std::nullopt, 400, view);
}

void TimerCompletedDialog::close() { dialogManager_->close(); }

ModernDialogWindow* TimerCompletedDialog::window() const { return dialogManager_->window(); }

TimerCompletedView* TimerCompletedDialog::view() const { return dynamic_cast<TimerCompletedView*>(dialogManager_->cardContent()); }

} // namespace orvessa
