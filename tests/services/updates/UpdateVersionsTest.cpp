// The version texts: the running version's base, whether the offered one is newer, and the strict
// form of an offered version.
#include "services/updates/AutoUpdateManager.h"

#include <gtest/gtest.h>

using namespace orvessa;

TEST(UpdateVersions, BaseVersionKeepsTheLeadingNumbersOfThreeParts) {
    const std::pair<std::string, std::optional<std::string>> cases[] = {
        {"1.4.0", "1.4.0"},
        {"1.4.0-beta2", "1.4.0"},
        {"1.4.0 (123)", "1.4.0"},
        {"1.4.0.2", "1.4.0"}, // the third part holds "0.2"
        {"v1.4.0", ".4.0"},   // a letter first leaves the first part empty
        {"1.4.x", "1.4."},
        {"١.٢.٣", "١.٢.٣"},  // digits of other scripts are numeric too
        {"1.4", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [version, base] : cases) EXPECT_EQ(AutoUpdateManager::extractBaseVersion(version), base) << version;
}

TEST(UpdateVersions, RemoteIsNewerByTheFirstDifferingNumberOrASuffixOfTheRunningVersion) {
    struct Case {
        std::optional<std::string> local, remote;
        bool newer;
    };
    const Case cases[] = {
        {"1.4.0", "1.4.1", true},
        {"1.4.0", "1.4.0", false},
        {"1.4.0", "1.3.9", false},
        {"1.9.9", "2.0.0", true},
        {"1.4.0-beta2", "1.4.0", true}, // a pre-release is older than its release
        {"1.4.0.1", "1.4.0", true},
        {"1.4.0", "1.4.0-beta2", false}, // the remote text is not reduced: two numbers only
        {"1.4", "9.9.9", false},
        {"v1.4.0", "9.9.9", false},
        {"1.4.0", "1..5.0", true}, // empty parts of the remote are skipped
        {"1.4.0", "+1.4.1", true},
        {"1.4.0", "1.4.99999999999999999999", false}, // beyond 64 bits: that part is dropped
        {std::nullopt, "1.4.1", false},
        {"1.4.0", std::nullopt, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AutoUpdateManager::isRemoteVersionNewer(c.local, c.remote), c.newer)
            << c.local.value_or("(none)") << " vs " << c.remote.value_or("(none)");
}

TEST(UpdateVersions, AnOfferedVersionIsThreePlainNumbersOfAtMostNineDigits) {
    EXPECT_EQ(AutoUpdateManager::strictVersion("2.1.0"), "2.1.0");
    EXPECT_EQ(AutoUpdateManager::strictVersion("02.001.0"), "2.1.0");
    EXPECT_EQ(AutoUpdateManager::strictVersion("999999999.0.1"), "999999999.0.1");
    for (const char* refused : {"+1.4.1", "1..4.1", "1234567890.0.0", "1.4", "1.4.1.2", "1.4.1-beta", " 1.4.1", "1.4.1\n",
                                "-1.4.1", "1.4.١", "", "../1.4.1"})
        EXPECT_EQ(AutoUpdateManager::strictVersion(refused), std::nullopt) << refused;
}
