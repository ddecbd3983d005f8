#include "XProperties.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace orvessa {

std::uint32_t XAtoms::operator[](const std::string& name) {
    {
        std::lock_guard lock(mutex_);
        if (auto it = atoms_.find(name); it != atoms_.end()) return it->second;
    }
    prefetch({name});
    std::lock_guard lock(mutex_);
    return atoms_[name];
}

void XAtoms::prefetch(const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, xcb_intern_atom_cookie_t>> cookies;
    for (const auto& name : names)
        cookies.emplace_back(name, xcb_intern_atom(c_, 0, static_cast<std::uint16_t>(name.size()), name.data()));
    for (auto& [name, cookie] : cookies) {
        auto* reply = xcb_intern_atom_reply(c_, cookie, nullptr);
        std::lock_guard lock(mutex_);
        atoms_[name] = reply ? reply->atom : 0;
        std::free(reply);
    }
}

PropertyRequest::PropertyRequest(xcb_connection_t* c, std::uint32_t window, std::uint32_t property, std::uint32_t type)
    : c_(c), type_(type) {
    // Any type is asked for, so a property of the wrong type is reported as such, not as absent data.
    sequence_ = xcb_get_property(c, 0, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, maxBytes / 4).sequence;
}

PropertyRequest::PropertyRequest(PropertyRequest&& other) noexcept
    : c_(other.c_), type_(other.type_), sequence_(other.sequence_), pending_(other.pending_) {
    other.pending_ = false;
}

PropertyRequest::~PropertyRequest() {
    if (pending_) xcb_discard_reply(c_, sequence_);
}

std::optional<PropertyRequest::Raw> PropertyRequest::take() {
    if (!pending_) return std::nullopt;
    pending_ = false;
    auto* reply = xcb_get_property_reply(c_, xcb_get_property_cookie_t{sequence_}, nullptr);
    if (!reply) return std::nullopt;
    std::optional<Raw> raw;
    if (reply->type != XCB_ATOM_NONE && (type_ == XCB_GET_PROPERTY_TYPE_ANY || reply->type == type_)) {
        const int length = xcb_get_property_value_length(reply);
        const auto size = static_cast<std::size_t>(std::clamp(length, 0, static_cast<int>(maxBytes)));
        raw = Raw{reply->type, reply->format, std::string(static_cast<const char*>(xcb_get_property_value(reply)), size)};
    }
    std::free(reply);
    return raw;
}

std::optional<std::string> PropertyRequest::text(bool latin1) {
    auto raw = take();
    if (!raw || raw->format != 8) return std::nullopt;
    return latin1 ? latin1ToUtf8(raw->bytes) : validUtf8(raw->bytes);
}

std::optional<std::vector<std::uint32_t>> PropertyRequest::cardinals() {
    auto raw = take();
    if (!raw || raw->format != 32) return std::nullopt;
    std::vector<std::uint32_t> values(raw->bytes.size() / 4);
    if (!values.empty()) std::memcpy(values.data(), raw->bytes.data(), values.size() * 4);
    return values;
}

std::optional<std::pair<std::string, std::string>> PropertyRequest::textPair() {
    auto raw = take();
    if (!raw || raw->format != 8) return std::nullopt;
    const std::string& b = raw->bytes;
    const auto first = b.find('\0');
    const std::string instance = b.substr(0, first);
    std::string cls;
    if (first != std::string::npos) cls = b.substr(first + 1, b.find('\0', first + 1) - first - 1);
    return std::pair{latin1ToUtf8(instance), latin1ToUtf8(cls)};
}

std::string validUtf8(const std::string& bytes) {
    static const char replacement[] = "\xEF\xBF\xBD";
    std::string out;
    out.reserve(bytes.size());
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    const std::size_t n = bytes.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char b = s[i];
        std::size_t length = 0;
        std::uint32_t cp = 0, min = 0;
        if (b < 0x80) length = 1, cp = b;
        else if ((b & 0xE0) == 0xC0) length = 2, cp = b & 0x1F, min = 0x80;
        else if ((b & 0xF0) == 0xE0) length = 3, cp = b & 0x0F, min = 0x800;
        else if ((b & 0xF8) == 0xF0) length = 4, cp = b & 0x07, min = 0x10000;
        bool ok = length > 0 && i + length <= n;
        for (std::size_t k = 1; ok && k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80) ok = false;
            else cp = (cp << 6) | (s[i + k] & 0x3F);
        }
        if (ok && length > 1 && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out += replacement;
            ++i;
            continue;
        }
        out.append(bytes, i, length);
        i += length;
    }
    return out;
}

std::string latin1ToUtf8(const std::string& bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (unsigned char b : bytes) {
        if (b < 0x80) {
            out += static_cast<char>(b);
        } else {
            out += static_cast<char>(0xC0 | (b >> 6));
            out += static_cast<char>(0x80 | (b & 0x3F));
        }
    }
    return out;
}

} // namespace orvessa
