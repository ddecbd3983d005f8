#include "TimerDialogs.h"

#include "models/Localization.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

#include <algorithm>

namespace orvessa {
namespace {

QString text(const char* key, const char* english) { return QString::fromStdString(localizedString(key, english)); }

void bringToFront(QDialog* dialog) {
    dialog->show();
    dialog->raise();
    dialog->activateWindow();
}

QLabel* plainLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QtTimerDialogs::~QtTimerDialogs() {
    delete interval_.data();
    delete completed_.data();
}

void QtTimerDialogs::showIntervalDialog(int initialSeconds, std::function<void(int seconds)> onStart) {
    if (interval_) {
        bringToFront(interval_);
        return;
    }
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(text("timer_interval_title", "Set Timer Duration"));
    dialog->setMinimumWidth(400);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(plainLabel(text("timer_duration", "Duration"), dialog));
    auto* grid = new QGridLayout;
    const int start = std::clamp(initialSeconds, 0, 86399);
    const std::pair<const char*, const char*> names[] = {{"hours", "Hours"}, {"minutes", "Minutes"}, {"seconds", "Seconds"}};
    const int values[] = {start / 3600, (start % 3600) / 60, start % 60};
    const int maxima[] = {23, 59, 59};
    QSpinBox* boxes[3] = {};
    for (int i = 0; i < 3; ++i) {
        grid->addWidget(plainLabel(text(names[i].first, names[i].second), dialog), 0, i);
        boxes[i] = new QSpinBox(dialog);
        boxes[i]->setRange(0, maxima[i]);
        boxes[i]->setValue(values[i]);
        boxes[i]->setObjectName(QString::fromLatin1(names[i].first));
        grid->addWidget(boxes[i], 1, i);
    }
    layout->addLayout(grid);
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* startButton = buttons->addButton(text("start", "Start"), QDialogButtonBox::AcceptRole);
    startButton->setObjectName("start");
    buttons->addButton(text("cancel", "Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    auto total = [boxes] { return boxes[0]->value() * 3600 + boxes[1]->value() * 60 + boxes[2]->value(); };
    auto update = [startButton, total] { startButton->setEnabled(total() >= 1); };
    for (QSpinBox* box : boxes) QObject::connect(box, &QSpinBox::valueChanged, dialog, update);
    update();
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, [dialog, total, onStart = std::move(onStart)] {
        const int seconds = total();
        if (seconds < 1) return;
        dialog->accept();
        if (onStart) onStart(seconds);
    });
    interval_ = dialog;
    bringToFront(dialog);
}

void QtTimerDialogs::showCompletedDialog() {
    if (completed_) {
        bringToFront(completed_);
        return;
    }
    auto* dialog = new QDialog;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(text("timer_completed_title", "Timer Completed"));
    dialog->setMinimumWidth(400);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = plainLabel(text("timer_completed_title", "Timer Completed"), dialog);
    QFont bold = title->font();
    bold.setBold(true);
    title->setFont(bold);
    layout->addWidget(title);
    layout->addWidget(plainLabel(text("timer_completed_message", "Time is up!"), dialog));
    auto* buttons = new QDialogButtonBox(dialog);
    buttons->addButton(text("ok", "OK"), QDialogButtonBox::AcceptRole)->setObjectName("ok");
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    layout->addWidget(buttons);
    completed_ = dialog;
    bringToFront(dialog);
}

} // namespace orvessa
