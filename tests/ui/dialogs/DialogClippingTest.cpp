// Every step of the introduction on both paths, and a dialog card with feature rows, in the twelve
// languages, light and dark: one-line texts fit (after shrinking), wrapping texts get their height
// for their width, and every widget lies inside its parent.
#include "IntroductionHarness.h"

#include "services/appearance/Theme.h"
#include "ui/components/DialogButtons.h"
#include "ui/components/FeatureRow.h"
#include "ui/components/ModernDialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;

namespace {

// What does not fit in `root`, one line per widget.
std::vector<std::string> clipped(QWidget* root) {
    std::vector<std::string> problems;
    auto name = [](const QWidget* widget) {
        const QString text = qobject_cast<const QLabel*>(widget) ? qobject_cast<const QLabel*>(widget)->text()
                             : qobject_cast<const QAbstractButton*>(widget) ? qobject_cast<const QAbstractButton*>(widget)->text()
                                                                            : QString();
        return (widget->metaObject()->className() + (" " + widget->objectName() + " \"" + text.left(40) + "\"")).toStdString();
    };
    for (QWidget* widget : root->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(root) || widget->isWindow()) continue;
        QWidget* parent = widget->parentWidget();
        if (!parent->rect().contains(widget->geometry()))
            problems.push_back(name(widget) + " lies outside " + parent->metaObject()->className());
        if (auto* label = qobject_cast<QLabel*>(widget)) {
            if (label->text().isEmpty()) continue;
            if (label->wordWrap()) {
                if (label->height() < label->heightForWidth(label->width())) problems.push_back(name(label) + " lacks lines");
            } else if (QFontMetrics(label->font()).horizontalAdvance(label->text()) > label->contentsRect().width()) {
                problems.push_back(name(label) + " is cut");
            }
        } else if (auto* button = dynamic_cast<DialogButton*>(widget)) {
            if (button->paintedText() != button->text()) problems.push_back(name(button) + " is elided");
        } else if (widget->hasHeightForWidth() && widget->height() < widget->heightForWidth(widget->width())) {
            problems.push_back(name(widget) + " lacks height");
        }
    }
    return problems;
}

std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += "\n  " + line;
    return text;
}

class Clipping : public testing::TestWithParam<SupportedLanguage> {
protected:
    void SetUp() override {
        qtApplication();
        LocalizationManager::shared().setCurrentLanguage(GetParam());
    }
    void TearDown() override {
        LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
        QApplication::setPalette(Theme::palette(false));
    }
};

TEST_P(Clipping, EveryStepOfTheIntroduction) {
    for (const bool dark : {false, true}) {
        for (const bool camera : {true, false}) {
            IntroductionHarness t(true, false);
            QApplication::setPalette(Theme::palette(dark));
            IntroductionView& v = *t.view;
            auto check = [&](const char* what) {
                t.settle();
                const auto problems = clipped(&v);
                EXPECT_TRUE(problems.empty()) << what << (dark ? " dark" : " light") << joined(problems);
            };
            check("welcome");
            t.h.granted->second = false;
            t.h.scheduler.advance(1.0);
            v.advance();
            check("permission missing");
            t.h.granted->second = true;
            t.h.scheduler.advance(1.0);
            check("permission granted");
            v.advance();
            v.selectOutput(camera);
            check("output choice");
            v.applyOutputChoice();
            if (camera) {
                check("camera installing");
                t.h.camera.status = VirtualCameraManager::Status::active();
                check("camera active");
                t.h.camera.status = VirtualCameraManager::Status::error("failed");
                check("camera failed");
                t.h.camera.status = VirtualCameraManager::Status::active();
                v.advance();
            }
            check("setup complete");
        }
    }
}

TEST_P(Clipping, ADialogCardWithFeatureRows) {
    IntroductionHarness t(false);
    for (const bool dark : {false, true}) {
        QApplication::setPalette(Theme::palette(dark));
        auto text = [](const char* key, const char* value) { return QString::fromStdString(localizedString(key, value)); };
        auto* content = new QWidget();
        auto* rows = new QVBoxLayout(content);
        rows->setContentsMargins(0, 0, 0, 0);
        rows->setSpacing(16);
        rows->addWidget(new FeatureRow("camera.fill", Qt::blue, text("output_virtual_camera_desc", "Orvessa appears as a webcam.")));
        rows->addWidget(new FeatureRow("macwindow", Qt::red, text("screen_capture_permission_intro_description", "Permission.")));
        auto* buttons = new QHBoxLayout();
        buttons->addWidget(new SecondaryDialogButton(text("back", "Back"), DialogButtonWidth::flexible(), {}));
        buttons->addWidget(new PrimaryDialogButton(text("continue", "Continue"), DialogButtonWidth::flexible(), false, {}));
        rows->addLayout(buttons);
        ModernDialog card("lightbulb", text("virtual_camera_access", "Virtual Camera Access"),
                          text("output_choice_subtitle", "You can change this anytime."), 370, content, &t.accent);
        card.resize(card.sizeHint());
        card.show();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        EXPECT_TRUE(card.titleFits());
        const auto problems = clipped(&card);
        EXPECT_TRUE(problems.empty()) << (dark ? "dark" : "light") << joined(problems);
    }
}

INSTANTIATE_TEST_SUITE_P(Languages, Clipping,
                         testing::Values(SupportedLanguage::english, SupportedLanguage::german, SupportedLanguage::spanish,
                                         SupportedLanguage::french, SupportedLanguage::italian, SupportedLanguage::portuguese,
                                         SupportedLanguage::dutch, SupportedLanguage::russian, SupportedLanguage::japanese,
                                         SupportedLanguage::korean, SupportedLanguage::chinese, SupportedLanguage::arabic),
                         [](const auto& info) { return std::string(rawValue(info.param)); });

} // namespace
