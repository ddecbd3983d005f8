// The session's alert as a desktop message box: plain text, the buttons in their order, the answer.
#include "app/MessageBoxPresenter.h"
#include "platform/ui/PlainMessageBox.h"
#include "support/QtApplication.h"

#include <gtest/gtest.h>

#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QPointer>
#include <QTimer>

#include <algorithm>

using namespace orvessa;

namespace {
// Once the box runs: checks it with `check`, then answers with `answer`.
void whenShown(const std::function<void(QMessageBox&)>& check, const std::function<void(QMessageBox&)>& answer) {
    QTimer::singleShot(0, [check, answer] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_TRUE(box);
        check(*box);
        answer(*box);
    });
}
} // namespace

TEST(MessageBoxPresenter, AWarningInPlainTextWhoseButtonsAnswerByTheirIndex) {
    test::qtApplication();
    MessageBoxPresenter presenter;
    const AlertContent alert{"Virtual <i>Camera</i>", "<b>v4l2loopback</b> & co", {"Show Setup Instructions", "Set Up", "Cancel"}};
    whenShown(
        [&](QMessageBox& box) {
            EXPECT_EQ(box.icon(), QMessageBox::Warning);
            EXPECT_EQ(box.text().toStdString(), alert.messageText);
            EXPECT_EQ(box.informativeText().toStdString(), alert.informativeText);
            for (auto* label : box.findChildren<QLabel*>()) {
                if (label->text().isEmpty()) continue;
                EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
            }
            std::vector<std::string> texts;
            for (auto* button : box.buttons()) texts.push_back(button->text().toStdString());
            std::sort(texts.begin(), texts.end());
            EXPECT_EQ(texts, (std::vector<std::string>{"Cancel", "Set Up", "Show Setup Instructions"}));
            EXPECT_EQ(box.defaultButton()->text().toStdString(), "Show Setup Instructions");
        },
        [](QMessageBox& box) {
            for (auto* button : box.buttons()) {
                if (button->text() == "Set Up") button->click();
            }
        });
    EXPECT_EQ(presenter.runModal(alert), 1);

    // Escape is the last button, Cancel.
    whenShown([](QMessageBox&) {},
              [](QMessageBox& box) {
                  QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                  QCoreApplication::sendEvent(&box, &escape);
              });
    EXPECT_EQ(presenter.runModal(alert), 2);
}

TEST(MessageBoxPresenter, AnAlertThatOnlyInformsReturnsAtOnceAndGoesWithThePresenter) {
    test::qtApplication();
    auto shownBoxes = [] {
        std::vector<QPointer<QMessageBox>> boxes;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) boxes.emplace_back(box);
        return boxes;
    };
    std::vector<QPointer<QMessageBox>> boxes;
    {
        MessageBoxPresenter presenter;
        presenter.show({"Import Failed", "The file \"<b>a.json</b>\" is not valid JSON.", {"OK"}});
        presenter.show({"Export Failed", "second", {"OK"}});
        boxes = shownBoxes();
        ASSERT_EQ(boxes.size(), 2u);
        for (const auto& box : boxes) {
            EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
            EXPECT_EQ(box->icon(), QMessageBox::Warning);
            for (auto* label : box->findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
        }
        // The user closes one: it is gone.
        QPointer<QMessageBox> first = boxes[0]->text() == "Import Failed" ? boxes[0] : boxes[1];
        first->buttons().front()->click();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(first);
    }
    for (const auto& box : boxes) EXPECT_FALSE(box) << "the presenter closes what is left";
}

// Qt's own setting reaches only the main text: an informative text with markup would show as rich
// text with a link. Every box of ours goes through this.
TEST(MessageBoxPresenter, PlainTextReachesTheInformativeText) {
    test::qtApplication();
    QMessageBox box;
    box.setText(QStringLiteral("Update <b>Complete</b>"));
    box.setInformativeText(QStringLiteral("<a href=\"https://example.org\">restart</a> & <i>go</i>"));
    usePlainText(box);
    int labels = 0;
    for (auto* label : box.findChildren<QLabel*>()) {
        if (label->text().isEmpty()) continue;
        ++labels;
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
    }
    EXPECT_EQ(labels, 2);
}
