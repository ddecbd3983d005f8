// The X11 permission probe against a real X server, and the manager over it.
#include "platform/foundation/DefaultsStore.h"
#include "platform/foundation/ManualScheduler.h"
#include "platform/system/PermissionProbe.h"
#include "services/permissions/PermissionManager.h"
#include "support/ScopedEnv.h"
#include "support/TempDir.h"

#include <gtest/gtest.h>

using namespace orvessa;
using orvessa::test::ScopedEnv;

TEST(PermissionProbeX11, GrantedWhileConnectedToAnX11Session) {
    ScopedEnv session("XDG_SESSION_TYPE", "x11");
    ScopedEnv wayland("WAYLAND_DISPLAY", "");
    auto probe = PermissionProbe::x11();
    EXPECT_TRUE(probe->accessibilityGranted());
    EXPECT_TRUE(probe->screenCaptureGranted());
}

TEST(PermissionProbeX11, AWaylandSessionRefusesScreenCapture) {
    ScopedEnv wayland("WAYLAND_DISPLAY", "wayland-0");
    auto probe = PermissionProbe::x11();
    EXPECT_TRUE(probe->accessibilityGranted()); // XWayland still connects
    EXPECT_FALSE(probe->screenCaptureGranted());
}

TEST(PermissionProbeX11, NoXServerRefusesBoth) {
    ScopedEnv display("DISPLAY", ":65000");
    auto probe = PermissionProbe::x11();
    EXPECT_FALSE(probe->accessibilityGranted());
    EXPECT_FALSE(probe->screenCaptureGranted());
}

TEST(PermissionProbeX11, TheManagerAnnouncesBothOnceAtStart) {
    ScopedEnv session("XDG_SESSION_TYPE", "x11");
    ScopedEnv wayland("WAYLAND_DISPLAY", "");
    ManualScheduler scheduler;
    test::TempDir dir;
    DefaultsStore store(dir / "defaults.json");
    NotificationCenter center;
    int posts = 0;
    ObserverToken observer = center.addObserver("", nullptr, [&](const Notification&) { ++posts; });
    PermissionManager manager(PermissionProbe::x11(), store, center, {});
    scheduler.advance(2.0);
    EXPECT_TRUE(manager.hasAccessibilityPermission.get());
    EXPECT_TRUE(manager.hasScreenCapturePermission.get());
    EXPECT_EQ(posts, 2);
}
