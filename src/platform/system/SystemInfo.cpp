#include "SystemInfo.h"

#include <sys/utsname.h>

#include <fstream>
#include <optional>
#include <sstream>

namespace orvessa::SystemInfo {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// The next code point of UTF-8 `text` from `at`, which moves past it; a byte that starts no valid
// sequence is one replacement character.
char32_t nextCodePoint(std::string_view text, std::size_t& at) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    int length = 0;
    char32_t point = 0;
    if (lead < 0x80) length = 1, point = lead;
    else if (lead >= 0xC2 && lead <= 0xDF) length = 2, point = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF) length = 3, point = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4) length = 4, point = lead & 0x07;
    if (length == 0 || at + std::size_t(length) > text.size()) {
        ++at;
        return kReplacement;
    }
    for (int i = 1; i < length; ++i) {
        if ((byte(at + std::size_t(i)) & 0xC0) != 0x80) {
            ++at;
            return kReplacement;
        }
        point = (point << 6) | (byte(at + std::size_t(i)) & 0x3F);
    }
    // Overlong forms, surrogates and points beyond Unicode.
    const char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (point < least[length] || (point >= 0xD800 && point <= 0xDFFF) || point > 0x10FFFF) {
        ++at;
        return kReplacement;
    }
    at += std::size_t(length);
    return point;
}

void appendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += char(point);
    } else if (point < 0x800) {
        out += char(0xC0 | (point >> 6));
        out += char(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += char(0xE0 | (point >> 12));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    } else {
        out += char(0xF0 | (point >> 18));
        out += char(0x80 | ((point >> 12) & 0x3F));
        out += char(0x80 | ((point >> 6) & 0x3F));
        out += char(0x80 | (point & 0x3F));
    }
}

bool isControl(char32_t point) { return point < 0x20 || (point >= 0x7F && point <= 0x9F); }

std::optional<std::string> readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A shell-style value of os-release: unquoted, or in double or single quotes with \ escapes.
std::string unquoted(std::string_view value) {
    if (value.size() < 2 || (value.front() != '"' && value.front() != '\'') || value.back() != value.front())
        return std::string(value);
    const char quote = value.front();
    value = value.substr(1, value.size() - 2);
    std::string out;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (quote == '"' && value[i] == '\\' && i + 1 < value.size()) ++i;
        out += value[i];
    }
    return out;
}

std::optional<std::string> prettyName(const std::filesystem::path& path) {
    const auto text = readFile(path);
    if (!text) return std::nullopt;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        constexpr std::string_view key = "PRETTY_NAME=";
        if (line.rfind(key, 0) != 0) continue;
        std::string_view raw = std::string_view(line).substr(key.size());
        while (!raw.empty() && (raw.back() == '\r' || raw.back() == ' ' || raw.back() == '\t')) raw.remove_suffix(1);
        std::string value = cleaned(unquoted(raw));
        if (!value.empty()) return value;
    }
    return std::nullopt;
}

} // namespace

std::string cleaned(std::string_view text) {
    std::string out;
    std::size_t kept = 0;
    for (std::size_t at = 0; at < text.size() && kept < kMaximumLength;) {
        const char32_t point = nextCodePoint(text, at);
        if (isControl(point)) continue;
        appendUtf8(out, point);
        ++kept;
    }
    const auto first = out.find_first_not_of(' ');
    if (first == std::string::npos) return {};
    return out.substr(first, out.find_last_not_of(' ') - first + 1);
}

std::string operatingSystemVersion(const std::filesystem::path& osRelease) {
    if (auto name = prettyName(osRelease)) return *name;
    if (osRelease == "/etc/os-release")
        if (auto name = prettyName("/usr/lib/os-release")) return *name;
    utsname system{};
    if (uname(&system) != 0) return {};
    return cleaned(std::string(system.sysname) + " " + system.release);
}

std::string hardwareModel(const std::filesystem::path& productName) {
    const auto text = readFile(productName);
    return text ? cleaned(*text) : std::string();
}

} // namespace orvessa::SystemInfo
