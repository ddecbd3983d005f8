// The camera setup card offscreen: what it shows for each status of the camera manager, each way
// the setup fails told by its cause and next step in the interface language, the device checks it
// holds while shown beside other holders, the setup instructions, the success mark drawn anew
// whenever the status turns active, and the picture enlarged on a click.
#include "CameraCardHarness.h"
#include "support/CameraSetupFailures.h"
#include "support/Children.h"

#include "ui/components/ActivityIndicator.h"
#include "ui/components/AnimatedCheckmark.h"
#include "ui/components/FrameTicker.h"
#include "ui/components/RoundedPicture.h"
#include "ui/components/SymbolDisc.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

using namespace orvessa;
using namespace orvessa::test;
using namespace std::chrono_literals;

namespace {

using Status = VirtualCameraManager::Status;
using Owner = VirtualCameraManager::PollingOwner;

struct CardTest : testing::Test, CameraCardHarness {};

TEST_F(CardTest, EachStatusAsTheCardShowsIt) {
    VirtualCameraAccessView view(true, card());
    view.resize(540, 900);
    view.show();
    enum class Mark { spinner, warning, check, cross };
    struct Case {
        Status status;
        Mark mark;
        const char* title;
        const char* description; // empty: no row
        bool settingsButton;
    };
    const Case cases[] = {
        {Status::unknown(), Mark::spinner, "Approval Required", "", true},
        {Status::installing(), Mark::spinner, "Approval Required", "", true},
        {Status::waitingForApproval(), Mark::warning, "Approval Required", "", true},
        {Status::active(), Mark::check, "Access Granted", "The virtual camera is ready to use.", false},
        {Status::frameServerFailed(), Mark::cross, "Access Could Not Be Granted",
         cameraMessage(CameraProblem::frameServerFailed).english, true},
        {Status::error(CameraProblem::moduleMissing), Mark::cross, "Access Could Not Be Granted",
         cameraMessage(CameraProblem::moduleMissing).english, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title + std::string(" ") + std::to_string(int(c.status.kind())));
        h.camera.status = c.status;
        EXPECT_EQ(view.spinner()->isVisible(), c.mark == Mark::spinner);
        EXPECT_EQ(view.checkmark()->isVisible(), c.mark == Mark::check);
        auto* symbol = childOf<SymbolDisc>(&view);
        ASSERT_TRUE(symbol);
        const bool symbolShown = c.mark == Mark::warning || c.mark == Mark::cross;
        EXPECT_EQ(symbol->isVisible(), symbolShown);
        if (symbolShown) {
            EXPECT_EQ(symbol->symbol(), c.mark == Mark::warning ? "exclamationmark.triangle.fill" : "xmark.circle.fill");
            EXPECT_EQ(symbol->symbolColor(), view.statusTitle()->palette().color(QPalette::WindowText)) << "the title's tone";
        }
        EXPECT_EQ(view.statusTitle()->text().toStdString(), c.title);
        auto* description = view.findChild<QLabel*>(QStringLiteral("status_description"));
        EXPECT_EQ(description->isVisible(), *c.description != 0);
        if (*c.description) {
            EXPECT_EQ(description->text().toStdString(), c.description);
        }
        EXPECT_EQ(view.settingsButton()->isVisible(), c.settingsButton);
    }
    // The header and its title only with `showsHeader`.
    EXPECT_TRUE(view.findChild<QLabel*>(QStringLiteral("access_title")));
    VirtualCameraAccessView bare(false, card());
    EXPECT_FALSE(bare.findChild<QLabel*>(QStringLiteral("access_title")));
    EXPECT_TRUE(bare.findChild<QLabel*>(QStringLiteral("access_description")));
}

TEST_F(CardTest, TheCardsHoldTheChecksTogetherAndLetGoOnlyOfTheirOwn) {
    auto first = std::make_unique<VirtualCameraAccessView>(false, card());
    auto second = std::make_unique<VirtualCameraAccessView>(false, card());
    h.camera.startPolling(Owner::settingsTab);
    first->show();
    second->show();
    EXPECT_EQ(VirtualCameraAccessView::shownCards(h.camera), 2);
    first->hide();
    EXPECT_EQ(VirtualCameraAccessView::shownCards(h.camera), 1);
    h.camera.stopPolling(Owner::settingsTab);
    EXPECT_TRUE(h.camera.isPollingEnabled()) << "the second card still holds them";
    h.camera.startPolling(Owner::settingsTab);
    second.reset(); // dropped while shown, with its window
    EXPECT_EQ(VirtualCameraAccessView::shownCards(h.camera), 0);
    EXPECT_TRUE(h.camera.isPollingEnabled()) << "the settings tab's hold stays";
    h.camera.stopPolling(Owner::settingsTab);
    EXPECT_FALSE(h.camera.isPollingEnabled());

    // Hidden while the session polls (the camera output is on): its checks go on, so a later
    // approval is still noticed.
    h.camera.startPolling(Owner::session);
    first->show();
    first->hide();
    EXPECT_TRUE(h.camera.isPollingEnabled());
}

TEST_F(CardTest, SetupInstructionsSuccessMarkAndPicture) {
    VirtualCameraAccessView view(true, card());
    view.resize(540, 900);
    view.show();
    h.camera.status = Status::waitingForApproval();
    QTest::mouseClick(view.settingsButton(), Qt::LeftButton);
    EXPECT_EQ(opened, std::vector<std::string>{"virtual-camera"});
    EXPECT_EQ(h.camera.status.get(), Status::waitingForApproval()) << "the button changes nothing else";

    // Each turn to active draws the mark from its start.
    h.camera.status = Status::active();
    processEventsUntil([&] { return view.checkmark()->elapsed() >= 0.1; }, 10s);
    ASSERT_GE(view.checkmark()->elapsed(), 0.1);
    const double turned = FrameTicker::now();
    h.camera.status = Status::error(CameraProblem::setupFailed);
    h.camera.status = Status::active();
    const double elapsed = view.checkmark()->elapsed();
    EXPECT_LE(elapsed, FrameTicker::now() - turned) << "not drawn from its start";

    // A click on the picture enlarges it.
    RoundedPicture* picture = view.picture();
    ASSERT_FALSE(picture->image().isNull()) << "the picture is built in";
    QTest::mouseClick(picture, Qt::LeftButton, {}, picture->pictureRect().center().toPoint());
    ASSERT_TRUE(windows.activeIntroImagePreviewPopover());
    EXPECT_TRUE(windows.activeIntroImagePreviewPopover()->isVisible());
}

// Each way the setup fails, as the card of the introduction's camera step shows it: its sentence in
// the interface language, and the setup instructions at hand.
TEST_F(CardTest, EachSetupFailureSaysItsCauseAndOffersTheInstructions) {
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::german);
    for (const CameraSetupFailureCase& failure : cameraSetupFailures()) {
        SCOPED_TRACE(failure.name);
        FailingCameraSetup camera(failure);
        VirtualCameraAccessView view(true, {*camera.manager, accent, windows, [this](const std::string& s) { opened.push_back(s); }});
        view.resize(540, 900);
        view.show();
        camera.manager->install();
        h.scheduler.advance(10);
        const CameraMessage message = cameraMessage(failure.problem);
        EXPECT_EQ(view.shownLook().descriptionKey, message.key);
        auto* description = view.findChild<QLabel*>(QStringLiteral("status_description"));
        EXPECT_TRUE(description->isVisible());
        EXPECT_EQ(description->text().toStdString(), localizedString(message.key, "")) << "in German, from its table";
        EXPECT_TRUE(view.settingsButton()->isVisible());
    }
    LocalizationManager::shared().setCurrentLanguage(SupportedLanguage::english);
}

} // namespace
