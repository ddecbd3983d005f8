#pragma once
// The X11 side of a capture stream, used on one thread (the stream's capture queue) with its own
// connection: MIT-SHM grabs of the root, XDamage to skip unchanged frames, the XFixes cursor, and
// the windows that the filter leaves out repainted from the others' contents through XComposite,
// and the paintings of our own windows that the screen shows unblended (WindowPictures) laid over
// what lies beneath them.
#include "ContentFilter.h"
#include "StreamConfiguration.h"

#include "platform/video/PixelBuffer.h"

#include <memory>
#include <optional>
#include <string>

namespace orvessa {

class CaptureEngine {
public:
    // Connects and checks the extensions; nothing, with `error` set, when MIT-SHM, DAMAGE or XFIXES
    // is missing or the server cannot be reached.
    static std::unique_ptr<CaptureEngine> open(std::string* error);
    ~CaptureEngine();
    CaptureEngine(const CaptureEngine&) = delete;
    CaptureEngine& operator=(const CaptureEngine&) = delete;

    // Takes a filter and configuration; the next frame is produced whatever changed. Fails when the
    // filter's display is not there.
    std::optional<std::string> configure(const ContentFilter& filter, const StreamConfiguration& configuration);

    // A frame when anything in the source rectangle changed since the last one (or `force`);
    // nullptr when nothing did, when every buffer is still held downstream, or on error (`error` set).
    PixelBufferRef nextFrame(bool force, std::string* error);
    // The picture now, unconditionally (benchmarks, single pictures).
    PixelBufferRef grab(std::string* error);

    // The connection's descriptor: readable when the server has sent something (drawing, a new
    // cursor, windows changing).
    int eventDescriptor() const;
    // Takes in what the server sent; true when something was drawn or the cursor changed since
    // the last frame, or the connection is lost (the next frame reports it).
    bool readEvents();
    bool isConnected() const;

    // Where left-out windows cannot be repainted (no Composite, a pixmap that fails): black (the
    // default, nothing left out shows), or the plain root picture for a caller that checks
    // `lastFrameDegraded` and keeps its previous picture instead.
    void setRootFallback(bool rootFallback);
    bool lastFrameDegraded() const;

private:
    struct State;
    explicit CaptureEngine(std::unique_ptr<State> state);
    std::unique_ptr<State> s_;
};

} // namespace orvessa
