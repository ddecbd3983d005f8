#pragma once
// Releases for the update tests: a signing key made with openssl, release trees, tarballs packed by
// scripts/package-release or written member by member (for archives no packer would make), the
// update site's answer, and a per-user installation to update.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace orvessa::test {

// Runs `argv`; its exit status (-1 when it does not end within a minute), with standard output and
// error in `output`.
int runCommand(const std::vector<std::string>& argv, std::string* output = nullptr,
               const std::map<std::string, std::string>& env = {});

std::string readFile(const std::filesystem::path& path);
void writeFile(const std::filesystem::path& path, const std::string& bytes, unsigned mode = 0644);
std::string sha256Of(const std::filesystem::path& file);

// An Ed25519 key in `folder`/signing.pem, mode 0600.
class SigningKey {
public:
    explicit SigningKey(const std::filesystem::path& folder);
    const std::filesystem::path& pem() const { return pem_; }
    std::vector<std::uint8_t> publicKey() const { return publicKey_; }
    std::string publicKeyBase64() const;
    // The base64 signature of the text a release's signature covers.
    std::string signRelease(const std::string& version, const std::string& sha256) const;

private:
    std::filesystem::path pem_;
    std::vector<std::uint8_t> publicKey_;
};

// `folder`/Orvessa with VERSION and bin/orvessa (a small script unless `program` names a file to
// copy), bin/orvessa-virtual-camera and share/orvessa/help/index.html.
void makeReleaseTree(const std::filesystem::path& folder, const std::string& version,
                     const std::filesystem::path& program = {});

// makeReleaseTree(`folder`, ...) with the release's real install and install-camera-setup in it;
// returns `folder`/Orvessa.
std::filesystem::path makeInstallerTree(const std::filesystem::path& folder, const std::string& version,
                                        const std::filesystem::path& program = {});

// scripts/package-release --version `version` --key `key` `tree` `out`; its exit status.
int packageRelease(const std::filesystem::path& tree, const std::string& version, const std::filesystem::path& key,
                   const std::filesystem::path& out, std::string* output = nullptr);

struct ArchiveMember {
    enum class Type { file, folder, symlink, hardlink, fifo };
    std::string name;
    Type type = Type::file;
    std::string content; // a file's bytes, a link's target
    unsigned mode = 0644;
};
// A gzip-compressed tar of exactly these members, in this order.
void writeTarball(const std::filesystem::path& file, const std::vector<ArchiveMember>& members);

// The update site's answer.
std::string updateAnswer(const std::string& version, const std::string& sha256, const std::string& signature);

// <root>/versions/<version>/ with bin/orvessa and VERSION, current → versions/<version>, and the
// lock file the release's installer leaves.
// Returns the program's path.
std::filesystem::path makeInstallation(const std::filesystem::path& root, const std::string& version);

// What may stand in the install lock's place instead of a lock file.
enum class NotALockFile { link, namedPipe, folder, socket, device };
inline constexpr NotALockFile notALockFiles[] = {NotALockFile::link, NotALockFile::namedPipe, NotALockFile::folder,
                                                 NotALockFile::socket, NotALockFile::device};
// Makes one at `path`: a link leads to `path`-target, which does not exist. False when this
// machine does not let the test make it (a device needs the administrator).
bool makeNotALockFile(const std::filesystem::path& path, NotALockFile kind);
// The words both installers refuse it in.
std::string notALockFileRefusal(const std::filesystem::path& path, NotALockFile kind);
const char* name(NotALockFile kind);
// The name without spaces, for test names.
std::string identifier(NotALockFile kind);

// Every file below `folder` with its bytes and mode (links as "-> target").
std::map<std::string, std::string> snapshot(const std::filesystem::path& folder);

} // namespace orvessa::test
