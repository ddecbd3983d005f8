#pragma once
// Reading properties of windows that other clients own. They are untrusted: at most 4 KiB is read,
// text is UTF-8 validated (bad bytes become U+FFFD), a wrong type or format counts as absent. Atoms
// are interned once per connection.
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct xcb_connection_t;

namespace orvessa {

class XAtoms {
public:
    explicit XAtoms(xcb_connection_t* c) : c_(c) {}
    // The atom of `name` (0 when the server fails). Thread-safe.
    std::uint32_t operator[](const std::string& name);
    // Interns every name in one round trip.
    void prefetch(const std::vector<std::string>& names);

private:
    xcb_connection_t* c_;
    std::mutex mutex_;
    std::map<std::string, std::uint32_t> atoms_;
};

// A pending property read; sent at once, answered by the reply calls, which take it only once.
class PropertyRequest {
public:
    static constexpr std::uint32_t maxBytes = 4096;
    PropertyRequest(xcb_connection_t* c, std::uint32_t window, std::uint32_t property, std::uint32_t type);
    PropertyRequest(PropertyRequest&& other) noexcept;
    PropertyRequest& operator=(PropertyRequest&&) = delete;
    ~PropertyRequest(); // discards an unanswered reply

    // Text of format 8: as UTF-8 when `latin1` is false, else converted from Latin-1.
    std::optional<std::string> text(bool latin1 = false);
    // Format-32 values.
    std::optional<std::vector<std::uint32_t>> cardinals();
    // Two NUL-separated texts (WM_CLASS: instance, class).
    std::optional<std::pair<std::string, std::string>> textPair();

private:
    struct Raw {
        std::uint32_t type = 0;
        int format = 0;
        std::string bytes;
    };
    std::optional<Raw> take();

    xcb_connection_t* c_;
    std::uint32_t type_;
    unsigned int sequence_;
    bool pending_ = true;
};

// Replaces every invalid UTF-8 sequence with U+FFFD.
std::string validUtf8(const std::string& bytes);
std::string latin1ToUtf8(const std::string& bytes);

} // namespace orvessa
