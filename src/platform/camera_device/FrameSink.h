#pragma once
// Where the camera helper's pictures go: the v4l2loopback device that camera programs open, a
// YUV4MPEG2 file or pipe, or memory (tests). Each sink says in which form it takes pictures; the
// device and the YUV4MPEG2 sink keep one size for their life, into which the helper letterboxes
// pictures of other sizes.
#include "platform/video/PixelBuffer.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace orvessa {

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // The pictures the sink takes for pictures of `width` × `height` from the link.
    virtual PictureForm pictureForm(int width, int height) const = 0;
    // Sends one picture of that form (nullptr: black). False when it could not be delivered, or
    // is of another form. A sink that keeps the picture holds it out of its pool until it lets go.
    virtual bool write(const PixelBufferRef& picture) = 0;
    // The rate camera clients are told (frames per second).
    virtual void setFrameRate(std::uint32_t rate) = 0;
    virtual std::string describe() const = 0;
};

// The size every sink starts with, as camera clients first see it.
inline constexpr int sinkWidth = 1920;
inline constexpr int sinkHeight = 1080;

// A v4l2loopback output device, held open as writer for the sink's life.
class V4l2Sink final : public FrameSink {
public:
    // The node whose sysfs name is `label` (default "Orvessa Camera"), below `sysfsRoot`
    // (/sys/class/video4linux); empty when there is none.
    static std::filesystem::path findDevice(const std::string& label = "Orvessa Camera",
                                            const std::filesystem::path& sysfsRoot = "/sys/class/video4linux");
    // Opens and configures the node: YUYV 1920x1080, stream on, one black frame. Nothing on failure,
    // with `error` saying why (a missing node, wrong capabilities, busy, no access).
    static std::unique_ptr<V4l2Sink> open(const std::filesystem::path& node, std::string& error);
    ~V4l2Sink() override;

    PictureForm pictureForm(int, int) const override { return {PixelFormat::yuyv, sinkWidth, sinkHeight}; }
    bool write(const PixelBufferRef& picture) override;
    void setFrameRate(std::uint32_t rate) override;
    std::string describe() const override;
    const std::filesystem::path& node() const { return node_; }

private:
    V4l2Sink(int fd, std::filesystem::path node);
    int fd_;
    std::filesystem::path node_;
    PixelBufferRef black_;
};

// YUV4MPEG2 to a regular file (streams from the start) or a FIFO (while a reader holds it open).
class Y4mSink final : public FrameSink {
public:
    explicit Y4mSink(std::filesystem::path path, std::uint32_t frameRate = 30);
    ~Y4mSink() override;

    PictureForm pictureForm(int, int) const override { return {PixelFormat::yuv420p, sinkWidth, sinkHeight}; }
    bool write(const PixelBufferRef& picture) override;
    void setFrameRate(std::uint32_t rate) override;
    std::string describe() const override;

    bool isFifo() const { return fifo_; }
    // For a FIFO: opens it when a reader is there (never blocks). True while it is open.
    bool pollForReader();
    bool isOpen() const;
    // The errno of the last failed open, 0 when none failed.
    int openError() const { return openError_; }
    // How long a write waits for a FIFO reader that takes nothing (2 s unless set). The rest of
    // that frame then goes out before any other, and pictures that come meanwhile are dropped.
    void setStallTimeout(std::chrono::milliseconds timeout);

private:
    bool openFile(int flags);
    void closeFile();
    std::filesystem::path path_;
    int openError_ = 0;
    bool fifo_ = false;
    std::uint32_t frameRate_;
    mutable std::mutex mutex_;
    int fd_ = -1;
    bool headerWritten_ = false;
    std::chrono::milliseconds stallTimeout_{2000};
    // What a stalled reader has not taken yet of the frame written last.
    std::vector<std::uint8_t> unsent_;
    std::size_t unsentOffset_ = 0;
    PixelBufferRef black_;
};

// Keeps copies of what it was given; for tests.
class MemorySink final : public FrameSink {
public:
    // Takes BGRA pictures of the link's size, or pictures of `form` whatever their size.
    explicit MemorySink(std::optional<PictureForm> form = std::nullopt) : form_(form) {}

    struct Picture {
        PixelBufferRef picture; // nullptr for black
        std::uint32_t frameRate;
    };
    PictureForm pictureForm(int width, int height) const override {
        return form_ ? *form_ : PictureForm{PixelFormat::bgra, width, height};
    }
    bool write(const PixelBufferRef& picture) override;
    void setFrameRate(std::uint32_t rate) override;
    std::string describe() const override { return "memory"; }
    std::vector<Picture> pictures() const;

private:
    const std::optional<PictureForm> form_;
    mutable std::mutex mutex_;
    std::vector<Picture> pictures_;
    std::uint32_t frameRate_ = 30;
};

// The sink for `--device PATH`: a path ending in ".y4m" gives YUV4MPEG2, anything else V4L2.
std::unique_ptr<FrameSink> openFrameSink(const std::filesystem::path& path, std::string& error);

} // namespace orvessa
