#pragma once
// One connection to the X server (DISPLAY), closed when dropped, and the text of an X error.
#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace orvessa {

class XConnection {
public:
    // Nothing, with `error` set, when the server cannot be reached.
    static std::unique_ptr<XConnection> open(std::string* error);
    ~XConnection();
    XConnection(const XConnection&) = delete;
    XConnection& operator=(const XConnection&) = delete;

    xcb_connection_t* get() const { return c_; }
    std::uint32_t root() const { return root_; }
    bool hasError() const;

private:
    XConnection(xcb_connection_t* c, std::uint32_t root) : c_(c), root_(root) {}
    xcb_connection_t* c_;
    std::uint32_t root_;
};

// A reply (or event, or error) of xcb's, freed when dropped.
template <class Reply>
using XReply = std::unique_ptr<Reply, decltype(&std::free)>;
template <class Reply>
XReply<Reply> own(Reply* reply) {
    return XReply<Reply>(reply, &std::free);
}

// "X error <code> (request <major>.<minor>)"; for nullptr, the text of a lost connection.
std::string xErrorText(const xcb_generic_error_t* error);
// The text of a connection failure (xcb_connection_has_error's code).
std::string xConnectionErrorText(int code);

} // namespace orvessa
