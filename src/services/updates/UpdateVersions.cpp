// Version texts: the base of a running version, whether a remote version is newer, and the strict
// form an update site's answer must have.
#include "AutoUpdateManager.h"

#include "platform/system/InstallLayout.h"

#include <QChar>
#include <QString>

#include <charconv>
#include <cstdint>
#include <vector>

namespace orvessa {
namespace {

// Splits at "." into at most `maxParts` parts, the last holding the rest; empty parts kept.
std::vector<std::string> splitLimited(const std::string& text, std::size_t maxParts) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (parts.size() + 1 < maxParts) {
        const std::size_t dot = text.find('.', start);
        if (dot == std::string::npos) break;
        parts.push_back(text.substr(start, dot - start));
        start = dot + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The longest leading run of characters with a numeric value (any script's digits included).
std::string leadingNumeric(const std::string& part) {
    const QString text = QString::fromStdString(part);
    qsizetype end = 0;
    while (end < text.size()) {
        const char32_t code = text.at(end).isHighSurrogate() && end + 1 < text.size()
                                  ? QChar::surrogateToUcs4(text.at(end), text.at(end + 1))
                                  : text.at(end).unicode();
        if (!QChar::isNumber(code)) break;
        end += QChar::requiresSurrogates(code) ? 2 : 1;
    }
    return text.left(end).toStdString();
}

// A signed decimal integer: an optional sign, then ASCII digits only, within 64 bits.
std::optional<std::int64_t> parseInteger(const std::string& part) {
    std::string_view digits = part;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    if (digits.empty()) return std::nullopt;
    for (char c : digits)
        if (c < '0' || c > '9') return std::nullopt;
    std::uint64_t magnitude = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
    if (negative) {
        if (magnitude > std::uint64_t(INT64_MAX) + 1) return std::nullopt;
        return magnitude == std::uint64_t(INT64_MAX) + 1 ? INT64_MIN : -std::int64_t(magnitude);
    }
    if (magnitude > std::uint64_t(INT64_MAX)) return std::nullopt;
    return std::int64_t(magnitude);
}

// The numbers of a version text: split at ".", empty parts skipped, invalid parts dropped.
std::vector<std::int64_t> numbers(const std::string& text) {
    std::vector<std::int64_t> result;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t dot = text.find('.', start);
        if (dot == std::string::npos) dot = text.size();
        if (dot > start)
            if (auto number = parseInteger(text.substr(start, dot - start))) result.push_back(*number);
        start = dot + 1;
    }
    return result;
}

} // namespace

std::optional<std::string> AutoUpdateManager::extractBaseVersion(const std::string& version) {
    const std::vector<std::string> parts = splitLimited(version, 3);
    if (parts.size() != 3) return std::nullopt;
    return leadingNumeric(parts[0]) + "." + leadingNumeric(parts[1]) + "." + leadingNumeric(parts[2]);
}

bool AutoUpdateManager::isRemoteVersionNewer(const std::optional<std::string>& local, const std::optional<std::string>& remote) {
    if (!local || !remote) return false;
    const std::string localBase = extractBaseVersion(*local).value_or(*local);
    const std::vector<std::int64_t> mine = numbers(localBase);
    const std::vector<std::int64_t> theirs = numbers(*remote);
    if (mine.size() != 3 || theirs.size() != 3) return false;
    for (std::size_t i = 0; i < 3; ++i)
        if (mine[i] != theirs[i]) return theirs[i] > mine[i];
    return localBase != *local;
}

std::optional<std::string> AutoUpdateManager::strictVersion(const std::string& text) {
    const std::vector<std::string> parts = splitLimited(text, 4);
    if (parts.size() != 3) return std::nullopt;
    std::string normal;
    for (const std::string& part : parts) {
        if (part.empty() || part.size() > 9) return std::nullopt;
        for (char c : part)
            if (c < '0' || c > '9') return std::nullopt;
        if (!normal.empty()) normal += '.';
        normal += std::to_string(std::stoul(part));
    }
    return normal;
}

std::optional<std::string> AutoUpdateManager::installedVersion(const InstallLayout& layout) {
    const auto shipped = layout.currentVersion();
    if (!shipped) return std::nullopt;
    const auto version = strictVersion(*shipped);
    // "1.05.0" reads as 1.5.0 but is not how releases are numbered.
    if (!version || *version != *shipped) return std::nullopt;
    return version;
}

} // namespace orvessa
