// The release's scripts: Orvessa/install into a home whose path holds a space, a quote and "é",
// then newer versions over it, never removing what runs or what `current` names, and refusing
// anything but a lock file in the lock's place before it changes anything;
// scripts/package-release packing the same tree twice into the same bytes, with a signature
// openssl accepts, and refusing what it must; install-camera-setup refusing what others can change;
// the administrator's commands for the camera setup; the source tree's camera setup.
#include "platform/system/InstallLayout.h"
#include "platform/system/LoginItem.h"
#include "support/HttpTestServer.h"
#include "support/Process.h"
#include "support/QtCoreApplication.h"
#include "support/ReleaseFixtures.h"
#include "support/TempDir.h"
#include "support/WaitUntil.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>
#include <thread>

using namespace orvessa;
using namespace orvessa::test;

namespace {

const std::filesystem::path sourceDir = ORVESSA_SOURCE_DIR;

std::filesystem::path installerTree(const std::filesystem::path& dir, const std::string& version,
                                    const std::filesystem::path& program = {}) {
    return makeInstallerTree(dir / ("tree-" + version), version, program);
}

std::string line(const std::string& text, const std::string& prefix) {
    std::istringstream lines(text);
    for (std::string each; std::getline(lines, each);)
        if (each.starts_with(prefix)) return each.substr(prefix.size());
    return {};
}

} // namespace

TEST(ReleaseScripts, TheInstallerPutsEachVersionBesideTheOthersAndSwitchesCurrent) {
    TempDir dir;
    const auto home = dir / "home é 'q\"";
    std::filesystem::create_directories(home);
    const std::map<std::string, std::string> env{{"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"PATH", "/usr/bin:/bin"}};
    const auto root = home / ".local/opt/orvessa";
    std::string output;

    // A permissive umask must not leave the versions open to others.
    ASSERT_EQ(runCommand({"sh", "-c", "umask 002 && exec \"$0\"", (installerTree(dir.path(), "1.0.0") / "install").string()}, &output, env), 0)
        << output;
    EXPECT_EQ(std::filesystem::read_symlink(root / "current"), "versions/1.0.0");
    EXPECT_EQ(std::filesystem::read_symlink(home / ".local/bin/orvessa"), root / "current/bin/orvessa");
    EXPECT_EQ(readFile(home / ".local/bin/orvessa"), "#!/bin/sh\necho orvessa 1.0.0\n"); // through the links
    const std::string entry = readFile(home / ".local/share/applications/com.tevandel.Orvessa.desktop");
    EXPECT_EQ(line(entry, "Exec="), LoginItem::execValue((root / "current/bin/orvessa").string()).value());
    EXPECT_EQ(line(entry, "Type="), "Application");
    const auto layout = InstallLayout::of(root / "versions/1.0.0/bin/orvessa");
    ASSERT_TRUE(layout);
    EXPECT_EQ(layout->writeProblem(), std::nullopt);

    ASSERT_EQ(runCommand({(installerTree(dir.path(), "1.1.0") / "install").string()}, &output, env), 0) << output;
    EXPECT_EQ(std::filesystem::read_symlink(root / "current"), "versions/1.1.0");
    EXPECT_TRUE(std::filesystem::exists(root / "versions/1.0.0/bin/orvessa")); // the way back
    ASSERT_EQ(runCommand({(installerTree(dir.path(), "1.2.0") / "install").string()}, &output, env), 0) << output;
    EXPECT_EQ(std::filesystem::read_symlink(root / "current"), "versions/1.2.0");
    EXPECT_TRUE(std::filesystem::exists(root / "versions/1.1.0"));
    EXPECT_FALSE(std::filesystem::exists(root / "versions/1.0.0"));
    EXPECT_EQ(readFile(home / ".local/bin/orvessa"), "#!/bin/sh\necho orvessa 1.2.0\n");
    std::vector<std::string> left;
    for (const auto& item : std::filesystem::directory_iterator(root)) left.push_back(item.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"current", "install.lock", "versions"}));

    // Someone else's home is not for this user's installer.
    const auto foreign = dir / "foreign";
    std::filesystem::create_directories(foreign);
    ASSERT_EQ(::chown(foreign.c_str(), 12345, 12345), ::geteuid() == 0 ? 0 : -1);
    if (::geteuid() == 0) {
        EXPECT_EQ(runCommand({(installerTree(dir.path(), "1.3.0") / "install").string()}, &output, {{"HOME", foreign.string()}}), 1);
        EXPECT_FALSE(std::filesystem::exists(foreign / ".local"));
    }
}

TEST(ReleaseScripts, PackingTheSameTreeTwiceGivesTheSameSignedBytes) {
    TempDir dir;
    SigningKey key(dir.path());
    makeReleaseTree(dir / "tree", "2.1.0");
    std::string output;
    const std::map<std::string, std::string> epoch{{"SOURCE_DATE_EPOCH", "1700000000"}};
    const auto pack = [&](const std::filesystem::path& out) {
        return runCommand({(sourceDir / "scripts/package-release").string(), "--version", "2.1.0", "--key", key.pem().string(),
                           (dir / "tree").string(), out.string()},
                          &output, epoch);
    };
    ASSERT_EQ(pack(dir / "first"), 0) << output;
    // Touched in between: times and the order files were made in do not show.
    std::filesystem::last_write_time(dir / "tree/Orvessa/VERSION", std::filesystem::file_time_type::clock::now());
    ASSERT_EQ(pack(dir / "second"), 0) << output;
    const std::string tarball = "download/Orvessa-2.1.0-linux-x86_64.tar.gz";
    EXPECT_EQ(readFile(dir / "first" / tarball), readFile(dir / "second" / tarball));
    EXPECT_EQ(readFile(dir / "first/currentVersion"), readFile(dir / "second/currentVersion"));

    // The listing: one top folder, owner 0, the given time.
    ASSERT_EQ(runCommand({"tar", "--list", "--verbose", "--numeric-owner", "--full-time", "-zf", (dir / "first" / tarball).string()}, &output), 0);
    std::istringstream listing(output);
    for (std::string member; std::getline(listing, member);) {
        EXPECT_NE(member.find(" 0/0 "), std::string::npos) << member;
        EXPECT_NE(member.find("2023-11-14 22:13:20 Orvessa"), std::string::npos) << member;
    }

    // openssl accepts the signature over the text it stands for.
    const std::string answer = readFile(dir / "first/currentVersion");
    const auto member = [&answer](const std::string& name) {
        const auto start = answer.find("\"" + name + "\": \"") + name.size() + 5;
        return answer.substr(start, answer.find('"', start) - start);
    };
    EXPECT_EQ(member("version"), "2.1.0");
    EXPECT_EQ(member("sha256"), sha256Of(dir / "first" / tarball));
    writeFile(dir / "message", "orvessa-update\n2.1.0\n" + sha256Of(dir / "first" / tarball) + "\n");
    writeFile(dir / "signature.b64", member("signature"));
    ASSERT_EQ(runCommand({"sh", "-c",
                          "cd \"$1\" && base64 -d signature.b64 > signature && openssl pkey -in signing.pem -pubout -out public.pem && "
                          "openssl pkeyutl -verify -rawin -pubin -inkey public.pem -sigfile signature -in message",
                          "verify", dir.path().string()},
                         &output),
              0)
        << output;
    EXPECT_NE(output.find("Signature Verified Successfully"), std::string::npos) << output;
}

TEST(ReleaseScripts, PackingRefusesAKeyOthersCanReadAndATreeOfAnotherVersion) {
    TempDir dir;
    SigningKey key(dir.path());
    makeReleaseTree(dir / "tree", "2.1.0");
    std::string output;
    const auto pack = [&](const std::string& version) {
        return runCommand({(sourceDir / "scripts/package-release").string(), "--version", version, "--key", key.pem().string(),
                           (dir / "tree").string(), (dir / "out").string()},
                          &output);
    };
    EXPECT_EQ(pack("2.1.1"), 1);
    EXPECT_NE(output.find("VERSION reads \"2.1.0\", not 2.1.1"), std::string::npos) << output;
    EXPECT_EQ(pack("2.1"), 1);
    // The program would read it as 2.1.0, which the signature does not name.
    EXPECT_EQ(pack("2.01.0"), 1);
    EXPECT_NE(output.find("without leading zeros"), std::string::npos) << output;
    ::chmod(key.pem().c_str(), 0640);
    EXPECT_EQ(pack("2.1.0"), 1);
    EXPECT_NE(output.find("can be read by others"), std::string::npos) << output;
    EXPECT_FALSE(std::filesystem::exists(dir / "out/currentVersion"));
}

TEST(ReleaseScripts, TheInstallerKeepsWhatRunsAndWhatCurrentNamesAndRefusesVersionsWithLeadingZeros) {
    TempDir dir;
    const auto home = dir / "home";
    std::filesystem::create_directories(home);
    const std::map<std::string, std::string> env{{"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"PATH", "/usr/bin:/bin"}};
    const auto root = home / ".local/opt/orvessa";
    const auto install = [&](const std::string& version, const std::filesystem::path& program = {}) {
        std::string output;
        const int status = runCommand({(installerTree(dir.path(), version, program) / "install").string()}, &output, env);
        return std::make_pair(status, output);
    };
    const auto versions = [&root] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(root / "versions")) names.insert(entry.path().filename());
        return names;
    };

    // 1.0.0's program is a real one (sleep), and runs: /proc/<pid>/exe lies in versions/1.0.0.
    ASSERT_EQ(install("1.0.0", "/bin/sleep").first, 0);
    Process running({(root / "versions/1.0.0/bin/orvessa").string(), "600"});
    ASSERT_TRUE(waitUntil([&] {
        std::error_code ec;
        return std::filesystem::read_symlink("/proc/" + std::to_string(running.pid()) + "/exe", ec) ==
               root / "versions/1.0.0/bin/orvessa";
    }));
    ASSERT_EQ(install("1.1.0").first, 0);
    ASSERT_EQ(install("1.2.0").first, 0);
    EXPECT_EQ(versions(), (std::set<std::string>{"1.0.0", "1.1.0", "1.2.0"})) << "1.0.0 runs, 1.1.0 is the way back";

    // The version in use again, over what stopped installs left behind: a folder of its own; the
    // one `current` named stays as the way back.
    std::filesystem::create_directories(root / "versions/.install-999999/bin");
    std::filesystem::create_directories(root / "versions/.staging-AbCdEf");
    std::filesystem::create_directory_symlink("versions/1.1.0", root / "current.tmp-999999");
    ASSERT_EQ(install("1.2.0").first, 0);
    EXPECT_EQ(std::filesystem::read_symlink(root / "current"), "versions/1.2.0-2");
    EXPECT_EQ(readFile(root / "current/VERSION"), "1.2.0\n");
    EXPECT_EQ(versions(), (std::set<std::string>{"1.0.0", "1.2.0", "1.2.0-2"}));
    EXPECT_FALSE(std::filesystem::exists(root / "current.tmp-999999"));

    running.signal(SIGKILL);
    running.wait(std::chrono::seconds(5));
    ASSERT_EQ(install("1.3.0").first, 0);
    EXPECT_EQ(versions(), (std::set<std::string>{"1.2.0-2", "1.3.0"})) << "nothing runs from 1.0.0 any more";

    const auto [status, output] = install("1.04.0");
    EXPECT_EQ(status, 1);
    EXPECT_NE(output.find("without leading zeros"), std::string::npos) << output;
    EXPECT_EQ(std::filesystem::read_symlink(root / "current"), "versions/1.3.0");
}

namespace {

class InstallScriptLockPlace : public testing::TestWithParam<NotALockFile> {};

// The exit status of `script` once it ends within 2 s; later only while a busy machine keeps it
// from running. Nothing once it has slept on something for half a second past the 2 s (as on a
// named pipe no one opens), or has not ended in a step's wait.
std::optional<int> endsWithinTwoSeconds(Process& script) {
    const auto start = std::chrono::steady_clock::now();
    for (int asleep = 0; script.running();) {
        const auto spent = std::chrono::steady_clock::now() - start;
        if (spent >= std::chrono::seconds(2)) asleep = script.asleep() ? asleep + 1 : 0;
        if (asleep >= 5 || spent >= kProgramStepWait) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(spent >= std::chrono::seconds(2) ? 100 : 10));
    }
    return script.wait(std::chrono::milliseconds(0));
}

} // namespace

// Anything but a lock file in the lock's place is refused at once, before the installer changes
// anything, even the modes of the folders it would make private: a named pipe there must not hold
// it for ever. The script is killed when it has not ended after 2 s, so a hang fails the test.
TEST_P(InstallScriptLockPlace, TheInstallerRefusesAnythingButALockFileThereBeforeItChangesAnything) {
    TempDir dir;
    const auto home = dir / "home";
    const auto root = home / ".local/opt/orvessa";
    makeInstallation(root, "1.0.0");
    const auto lock = root / "install.lock";
    std::filesystem::remove(lock);
    if (!makeNotALockFile(lock, GetParam())) GTEST_SKIP() << "cannot make a " << name(GetParam()) << " here: " << std::strerror(errno);
    for (const auto& folder : {root, root / "versions"}) ::chmod(folder.c_str(), 0775);
    const auto before = snapshot(root);

    Process script({(installerTree(dir.path(), "2.1.0") / "install").string()},
                   {{"HOME", home.string()}, {"XDG_DATA_HOME", ""}, {"PATH", "/usr/bin:/bin"}});
    const auto status = endsWithinTwoSeconds(script);
    ASSERT_TRUE(status) << "still running after 2 s, killed\n" << script.threads();
    EXPECT_EQ(*status, 1);
    EXPECT_EQ(script.err(), "install: " + notALockFileRefusal(lock, GetParam()) + "\n");
    EXPECT_EQ(script.out(), "");

    for (const auto& folder : {root, root / "versions"}) {
        struct stat status {};
        ASSERT_EQ(::lstat(folder.c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 07777, 0775u) << folder;
    }
    EXPECT_EQ(snapshot(root), before);
    EXPECT_FALSE(std::filesystem::exists(lock.string() + "-target"));
    EXPECT_EQ(std::filesystem::read_symlink(root / "current"), "versions/1.0.0");
    EXPECT_FALSE(std::filesystem::exists(home / ".local/bin"));
    EXPECT_FALSE(std::filesystem::exists(home / ".local/share"));
}

INSTANTIATE_TEST_SUITE_P(NotALockFile, InstallScriptLockPlace,
                         testing::ValuesIn(notALockFiles),
                         [](const auto& info) { return identifier(info.param); });

// The camera setup program runs as root: the script installs it only from files and folders that
// no one but root can change. Only the refusals and --check run here: a passing install would
// write to /usr.
TEST(ReleaseScripts, TheCameraSetupInstallsOnlyFromWhatOnlyRootCanChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "the script runs as root only";
    TempDir dir; // 0700, in the sticky /tmp
    const auto script = sourceDir / "resources/release/install-camera-setup";
    const auto copyScript = [&script](const std::filesystem::path& folder) {
        std::filesystem::create_directories(folder);
        std::filesystem::copy_file(script, folder / "install-camera-setup");
        return (folder / "install-camera-setup").string();
    };
    // A user's folder, as the per-user installation is.
    const auto user = dir / "home/versions/1.0.0";
    std::filesystem::create_directories(user / "libexec");
    writeFile(user / "libexec/orvessa-camera-setup", "#!/bin/sh\n", 0755);
    writeFile(dir / "policy", "<policyconfig/>\n");
    ASSERT_EQ(::chown((dir / "home").c_str(), 12345, 12345), 0);
    // A root folder anyone may write to, without the sticky bit.
    std::filesystem::create_directories(dir / "open");
    ::chmod((dir / "open").c_str(), 0777);
    writeFile(dir / "open/orvessa-camera-setup", "#!/bin/sh\n", 0755);
    // A link in a root folder to the user's program.
    std::filesystem::create_directories(dir / "root");
    ::chmod((dir / "root").c_str(), 0755);
    std::filesystem::create_symlink(user / "libexec/orvessa-camera-setup", dir / "root/orvessa-camera-setup");

    struct Case {
        std::vector<std::string> argv;
        int status;
        std::string said;
    };
    const std::string own = copyScript(dir / "root");
    const Case cases[] = {
        {{own, "--check"}, 0, ""},
        {{copyScript(user), "--check"}, 1, "home belongs to"},
        {{copyScript(dir / "open"), "--check"}, 1, "open can be changed by users other than root"},
        {{own, (user / "libexec/orvessa-camera-setup").string(), (dir / "policy").string()}, 1,
         "refusing to install from " + (user / "libexec/orvessa-camera-setup").string()},
        {{own, (dir / "open/orvessa-camera-setup").string(), (dir / "policy").string()}, 1, "can be changed by users other than root"},
        {{own, (dir / "root/orvessa-camera-setup").string(), (dir / "policy").string()}, 1, "home belongs to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.argv[0] + " " + c.argv[1]);
        std::string output;
        EXPECT_EQ(runCommand(c.argv, &output), c.status) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        EXPECT_EQ(output.find("Installed"), std::string::npos) << output;
    }
}

namespace {

// The lines from "sudo sh -eu <<'EOF'" to "EOF" in `text`; empty when there are none.
std::string adminCommands(const std::string& text) {
    const auto start = text.find("sudo sh -eu <<'EOF'\n");
    const auto end = text.find("\nEOF", start);
    if (start == std::string::npos || end == std::string::npos) return {};
    return text.substr(start, end + 4 - start) + "\n";
}

// `commands` with `name`='s line set to name='value'.
std::string withLine(std::string commands, const std::string& name, const std::string& value) {
    const auto start = commands.find("\n" + name + "=") + 1;
    return commands.replace(start, commands.find('\n', start) - start, name + "='" + value + "'");
}

std::string htmlText(std::string text) {
    for (const auto& [entity, character] : {std::pair{"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}})
        for (auto at = text.find(entity); at != std::string::npos; at = text.find(entity, at + 1))
            text.replace(at, std::string(entity).size(), character);
    return text;
}

} // namespace

// What an administrator is told to run for the camera setup, by install and install-camera-setup,
// in README and on the help page: the same commands, which fetch the release from the update site
// as root and run its install-camera-setup only when the release is the one the site vouches for.
// The served release's install-camera-setup only says who ran it, and where.
TEST(ReleaseScripts, TheAdministratorsCommandsInstallOnlyTheReleaseTheUpdateSiteVouchesFor) {
    if (::geteuid() != 0) GTEST_SKIP() << "the commands run as root";
    qtCoreApplication();
    TempDir dir;
    HttpTestServer site;
    SigningKey publisher(dir.path());
    std::filesystem::create_directories(dir / "other");
    SigningKey other(dir / "other");
    std::string output;
    ASSERT_EQ(runCommand({"openssl", "pkey", "-in", publisher.pem().string(), "-pubout", "-out", (dir / "publisher.pem").string()}, &output), 0)
        << output;
    const auto ran = dir / "ran";
    const auto pack = [&](const std::string& name, const std::string& whose) {
        const auto tree = dir / ("tree-" + name);
        makeReleaseTree(tree, "2.1.0");
        writeFile(tree / "Orvessa/install-camera-setup",
                  "#!/bin/sh\necho \"" + whose + " $(id -u) $(pwd -P) $(stat -c '%u %a' .)\" > " + ran.string() + "\n", 0755);
        EXPECT_EQ(packageRelease(tree, "2.1.0", publisher.pem(), dir / name, &output), 0) << output;
        return readFile(dir / name / "download/Orvessa-2.1.0-linux-x86_64.tar.gz");
    };
    const std::string release = pack("publisher", "publisher");
    // Someone's own program in the same release, repacked as root would have packed it.
    const std::string repacked = pack("repacked", "someone");
    const std::string answer = readFile(dir / "publisher/currentVersion");
    writeFile(dir / "release.tar.gz", release);
    const std::string sha256 = sha256Of(dir / "release.tar.gz");

    // Printed with the release's own update site.
    const auto tree = makeInstallerTree(dir / "tree", "1.0.0");
    writeFile(tree / "UPDATE_SITE", site.baseURL() + "\n");
    ASSERT_EQ(runCommand({(tree / "install-camera-setup").string(), "--commands"}, &output), 0) << output;
    const std::string commands = adminCommands(output);
    ASSERT_NE(commands, "") << output;
    EXPECT_NE(commands.find("\nsite='" + site.baseURL() + "'\n"), std::string::npos) << commands;
    if (::access("/usr/libexec/orvessa/orvessa-camera-setup", X_OK) != 0) {
        std::filesystem::create_directories(dir / "home");
        ASSERT_EQ(runCommand({(tree / "install").string()}, &output, {{"HOME", (dir / "home").string()}, {"XDG_DATA_HOME", ""}}), 0) << output;
        EXPECT_EQ(adminCommands(output), commands);
    }
    // Documented as they are printed.
    const std::string documented = withLine(commands, "site", "https://<the update site>");
    EXPECT_EQ(adminCommands(readFile(sourceDir / "README.md")), documented);
    EXPECT_EQ(adminCommands(htmlText(readFile(sourceDir / "resources/help/index.html"))), documented);

    // sudo is not installed here, and the test runs as root: a stand-in that runs its command.
    writeFile(dir / "bin/sudo", "#!/bin/sh\nexec \"$@\"\n", 0755);
    const auto tmp = dir / "tmp";
    struct Case {
        const char* name;
        std::string served;
        std::string answer;
        std::filesystem::path key;
        const char* said;
        bool installs;
    };
    const Case cases[] = {
        {"the release", release, answer, {}, "No publisher key given", true},
        {"a repacked release", repacked, answer, {}, "Not installed: the release's SHA-256 is not the one its update site publishes", false},
        {"a signed release", release, answer, dir / "publisher.pem", "Signature Verified Successfully", true},
        {"a release signed by another key", release, updateAnswer("2.1.0", sha256, other.signRelease("2.1.0", sha256)),
         dir / "publisher.pem", "Not installed: the release is not signed with the key", false},
        {"no checksum", release, "{\"version\": \"2.1.0\"}", {}, "The update site names no release.", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        site.route("/currentVersion", HttpTestServer::ok(c.answer));
        site.route("/download/Orvessa-2.1.0-linux-x86_64.tar.gz", HttpTestServer::ok(c.served));
        std::filesystem::remove(ran);
        std::filesystem::create_directories(tmp);
        const std::string run = c.key.empty() ? commands : withLine(commands, "key", c.key.string());
        const int status = runCommand({"sh", "-c", run}, &output, {{"PATH", (dir / "bin").string() + ":/usr/bin:/bin"}, {"TMPDIR", tmp.string()}});
        EXPECT_EQ(status == 0, c.installs) << output;
        EXPECT_NE(output.find(c.said), std::string::npos) << output;
        if (c.installs) {
            // As root, from a folder of root's that only root can change.
            const std::string said = readFile(ran);
            EXPECT_TRUE(said.starts_with("publisher 0 " + tmp.string() + "/tmp.")) << said;
            EXPECT_TRUE(said.ends_with(" 0 700\n")) << said;
        } else {
            EXPECT_FALSE(std::filesystem::exists(ran)) << readFile(ran);
        }
        EXPECT_TRUE(std::filesystem::is_empty(tmp)); // nothing left behind
    }

    // Without an update site, or with one that would mean something to a shell, there is nothing
    // to fetch: no command, and the way from source instead.
    for (const char* named : {"", "https://example.org/o'$(id)"}) {
        SCOPED_TRACE(named);
        if (*named) writeFile(tree / "UPDATE_SITE", std::string(named) + "\n");
        else std::filesystem::remove(tree / "UPDATE_SITE");
        ASSERT_EQ(runCommand({(tree / "install-camera-setup").string(), "--commands"}, &output), 0) << output;
        EXPECT_EQ(adminCommands(output), "");
        EXPECT_NE(output.find("names no update site"), std::string::npos) << output;
        EXPECT_NE(output.find("scripts/install-camera-setup"), std::string::npos) << output;
    }
}

// The source tree's camera setup builds as root, so it runs nothing from a tree in which anything
// could be changed by another user. A tree of stand-ins: install-deps and CMakeLists.txt only say
// that they ran (the build then ends, before anything is installed).
TEST(ReleaseScripts, TheSourceTreesCameraSetupRunsNothingAsRootThatAnotherUserCanChange) {
    if (::geteuid() != 0) GTEST_SKIP() << "the script runs as root only";
    struct Case {
        const char* name;
        std::function<void(const std::filesystem::path& tree)> change;
        const char* refusal; // nullptr: it runs
    };
    const Case cases[] = {
        {"root's alone", [](const std::filesystem::path&) {}, nullptr},
        {"a user's source file", [](const std::filesystem::path& tree) { ::chown((tree / "src/main.cpp").c_str(), 12345, 12345); },
         "src/main.cpp belongs to"},
        {"a script others can change", [](const std::filesystem::path& tree) { ::chmod((tree / "scripts/install-deps").c_str(), 0775); },
         "scripts/install-deps can be changed by users other than root"},
        {"a link", [](const std::filesystem::path& tree) { std::filesystem::create_symlink("/etc/hostname", tree / "src/link"); },
         "src/link is a symbolic link"},
        {"a user's copy of the release's script",
         [](const std::filesystem::path& tree) {
             const auto script = tree / "resources/release/install-camera-setup";
             writeFile(script, readFile(tree / "scripts/install-deps"), 0755);
             ::chown(script.c_str(), 12345, 12345);
         },
         "resources/release/install-camera-setup belongs to"},
        {"a user's folder above the tree", [](const std::filesystem::path& tree) { ::chown(tree.parent_path().c_str(), 12345, 12345); },
         "above belongs to"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto tree = dir / "above/sources";
        const auto ran = dir / "ran";
        for (const char* script : {"scripts/install-camera-setup", "resources/release/install-camera-setup"}) {
            std::filesystem::create_directories((tree / script).parent_path());
            std::filesystem::copy_file(sourceDir / script, tree / script);
        }
        writeFile(tree / "scripts/install-deps", "#!/bin/sh\necho ran > " + ran.string() + "\n", 0755);
        writeFile(tree / "CMakeLists.txt", "cmake_minimum_required(VERSION 3.25)\nproject(Stand-in NONE)\nmessage(FATAL_ERROR \"configured\")\n");
        writeFile(tree / "src/main.cpp", "int main() {}\n");
        for (const auto& folder : {dir / "above", tree, tree / "scripts", tree / "resources", tree / "resources/release", tree / "src"})
            ::chmod(folder.c_str(), 0755);
        c.change(tree);
        std::string output;
        const int status = runCommand({(tree / "scripts/install-camera-setup").string()}, &output);
        EXPECT_NE(status, 0) << output;
        EXPECT_EQ(output.find("Installed"), std::string::npos) << output;
        if (c.refusal) {
            EXPECT_NE(output.find(c.refusal), std::string::npos) << output;
            EXPECT_FALSE(std::filesystem::exists(ran)) << "ran as root from a tree another user can change";
            EXPECT_EQ(output.find("configured"), std::string::npos) << output;
        } else {
            EXPECT_TRUE(std::filesystem::exists(ran)) << output;
            EXPECT_NE(output.find("configured"), std::string::npos) << output;
        }
    }
}
