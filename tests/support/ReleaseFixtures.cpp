#include "support/ReleaseFixtures.h"

#include "support/Process.h"

#include <archive.h>
#include <archive_entry.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace orvessa::test {

int runCommand(const std::vector<std::string>& argv, std::string* output, const std::map<std::string, std::string>& env) {
    Process process(argv, env);
    const auto status = process.wait(std::chrono::seconds(60));
    if (output) *output = process.out() + process.err();
    return status.value_or(-1);
}

std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const std::filesystem::path& path, const std::string& bytes, unsigned mode) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    ::chmod(path.c_str(), mode);
}

std::string sha256Of(const std::filesystem::path& file) {
    std::string output;
    if (runCommand({"sha256sum", file.string()}, &output) != 0) throw std::runtime_error("sha256sum: " + output);
    return output.substr(0, 64);
}

SigningKey::SigningKey(const std::filesystem::path& folder) : pem_(folder / "signing.pem") {
    std::string output;
    if (runCommand({"openssl", "genpkey", "-algorithm", "ed25519", "-out", pem_.string()}, &output) != 0)
        throw std::runtime_error("openssl genpkey: " + output);
    ::chmod(pem_.c_str(), 0600);
    const auto der = folder / "public.der";
    if (runCommand({"openssl", "pkey", "-in", pem_.string(), "-pubout", "-outform", "DER", "-out", der.string()}, &output) != 0)
        throw std::runtime_error("openssl pkey: " + output);
    const std::string bytes = readFile(der);
    publicKey_.assign(bytes.end() - 32, bytes.end());
}

std::string SigningKey::publicKeyBase64() const {
    static constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (std::size_t i = 0; i < publicKey_.size(); i += 3) {
        const std::uint32_t chunk = std::uint32_t(publicKey_[i]) << 16 |
                                    (i + 1 < publicKey_.size() ? std::uint32_t(publicKey_[i + 1]) << 8 : 0) |
                                    (i + 2 < publicKey_.size() ? publicKey_[i + 2] : 0);
        text += alphabet[(chunk >> 18) & 63];
        text += alphabet[(chunk >> 12) & 63];
        text += i + 1 < publicKey_.size() ? alphabet[(chunk >> 6) & 63] : '=';
        text += i + 2 < publicKey_.size() ? alphabet[chunk & 63] : '=';
    }
    return text;
}

std::string SigningKey::signRelease(const std::string& version, const std::string& sha256) const {
    const auto folder = pem_.parent_path();
    writeFile(folder / "message", "orvessa-update\n" + version + "\n" + sha256 + "\n");
    std::string output;
    if (runCommand({"sh", "-c", "openssl pkeyutl -sign -rawin -inkey \"$1\" -in \"$2\" | base64 -w 0", "sign", pem_.string(),
                    (folder / "message").string()},
                   &output) != 0)
        throw std::runtime_error("openssl pkeyutl: " + output);
    return output;
}

void makeReleaseTree(const std::filesystem::path& folder, const std::string& version, const std::filesystem::path& program) {
    const auto top = folder / "Orvessa";
    if (program.empty()) writeFile(top / "bin" / "orvessa", "#!/bin/sh\necho orvessa " + version + "\n", 0755);
    else {
        std::filesystem::create_directories(top / "bin");
        std::filesystem::copy_file(program, top / "bin" / "orvessa", std::filesystem::copy_options::overwrite_existing);
    }
    writeFile(top / "bin" / "orvessa-virtual-camera", "#!/bin/sh\nexit 0\n", 0755);
    writeFile(top / "share" / "orvessa" / "help" / "index.html", "<html>help " + version + "</html>\n");
    writeFile(top / "VERSION", version + "\n");
}

std::filesystem::path makeInstallerTree(const std::filesystem::path& folder, const std::string& version,
                                        const std::filesystem::path& program) {
    makeReleaseTree(folder, version, program);
    for (const char* script : {"install", "install-camera-setup"})
        std::filesystem::copy_file(std::filesystem::path(ORVESSA_SOURCE_DIR) / "resources/release" / script, folder / "Orvessa" / script,
                                   std::filesystem::copy_options::overwrite_existing);
    return folder / "Orvessa";
}

int packageRelease(const std::filesystem::path& tree, const std::string& version, const std::filesystem::path& key,
                   const std::filesystem::path& out, std::string* output) {
    return runCommand({std::string(ORVESSA_SOURCE_DIR) + "/scripts/package-release", "--version", version, "--key", key.string(),
                       tree.string(), out.string()},
                      output);
}

void writeTarball(const std::filesystem::path& file, const std::vector<ArchiveMember>& members) {
    archive* out = archive_write_new();
    archive_write_add_filter_gzip(out);
    archive_write_set_format_gnutar(out);
    if (archive_write_open_filename(out, file.c_str()) != ARCHIVE_OK) throw std::runtime_error(archive_error_string(out));
    for (const ArchiveMember& member : members) {
        archive_entry* entry = archive_entry_new();
        archive_entry_set_pathname(entry, member.name.c_str());
        archive_entry_set_perm(entry, member.mode);
        archive_entry_set_mtime(entry, 1700000000, 0);
        switch (member.type) {
        case ArchiveMember::Type::file:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_size(entry, la_int64_t(member.content.size()));
            break;
        case ArchiveMember::Type::folder: archive_entry_set_filetype(entry, AE_IFDIR); break;
        case ArchiveMember::Type::symlink:
            archive_entry_set_filetype(entry, AE_IFLNK);
            archive_entry_set_symlink(entry, member.content.c_str());
            break;
        case ArchiveMember::Type::hardlink:
            archive_entry_set_filetype(entry, AE_IFREG);
            archive_entry_set_hardlink(entry, member.content.c_str());
            break;
        case ArchiveMember::Type::fifo: archive_entry_set_filetype(entry, AE_IFIFO); break;
        }
        archive_write_header(out, entry);
        if (member.type == ArchiveMember::Type::file) archive_write_data(out, member.content.data(), member.content.size());
        archive_entry_free(entry);
    }
    archive_write_close(out);
    archive_write_free(out);
}

std::string updateAnswer(const std::string& version, const std::string& sha256, const std::string& signature) {
    return "{\"version\": \"" + version + "\", \"sha256\": \"" + sha256 + "\", \"signature\": \"" + signature + "\"}";
}

std::filesystem::path makeInstallation(const std::filesystem::path& root, const std::string& version) {
    const auto folder = root / "versions" / version;
    writeFile(folder / "bin" / "orvessa", "#!/bin/sh\necho orvessa " + version + "\n", 0755);
    writeFile(folder / "VERSION", version + "\n");
    writeFile(root / "install.lock", "");
    std::filesystem::create_directory_symlink("versions/" + version, root / "current");
    for (const auto& path : {root, root / "versions", folder, folder / "bin"}) ::chmod(path.c_str(), 0755);
    return folder / "bin" / "orvessa";
}

bool makeNotALockFile(const std::filesystem::path& path, NotALockFile kind) {
    std::error_code ec;
    switch (kind) {
    case NotALockFile::link: std::filesystem::create_symlink(path.string() + "-target", path, ec); return !ec;
    case NotALockFile::namedPipe: return ::mkfifo(path.c_str(), 0644) == 0;
    case NotALockFile::folder: return std::filesystem::create_directory(path, ec);
    case NotALockFile::socket: return ::mknod(path.c_str(), S_IFSOCK | 0644, 0) == 0;
    case NotALockFile::device: return ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) == 0; // as /dev/null
    }
    return false;
}

std::string notALockFileRefusal(const std::filesystem::path& path, NotALockFile kind) {
    return path.string() + " is a " + name(kind) + ", not a lock file; nothing was changed: remove it and try again";
}

const char* name(NotALockFile kind) {
    switch (kind) {
    case NotALockFile::link: return "symbolic link";
    case NotALockFile::namedPipe: return "named pipe";
    case NotALockFile::folder: return "folder";
    case NotALockFile::socket: return "socket";
    case NotALockFile::device: return "device";
    }
    return "";
}

std::string identifier(NotALockFile kind) {
    std::string text = name(kind);
    std::erase(text, ' ');
    return text;
}

std::map<std::string, std::string> snapshot(const std::filesystem::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, ec); !ec && it != std::filesystem::recursive_directory_iterator();
         it.increment(ec)) {
        const auto name = it->path().lexically_relative(folder).string();
        struct stat status {};
        ::lstat(it->path().c_str(), &status);
        if (it->is_symlink()) files[name] = "-> " + std::filesystem::read_symlink(it->path()).string();
        else if (it->is_regular_file()) files[name] = std::to_string(status.st_mode & 07777) + " " + readFile(it->path());
        else files[name] = std::to_string(status.st_mode & 07777) + (S_ISDIR(status.st_mode) ? " folder" : " special file");
    }
    return files;
}

} // namespace orvessa::test
