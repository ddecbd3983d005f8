#include "FrameSink.h"

#include "Letterbox.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <linux/videodev2.h>
#include <poll.h>
#include <span>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvessa {
namespace {
// A device that takes nothing for this long fails the write, so that the frame timer never hangs
// in one.
constexpr int writeTimeoutMs = 2000;
// What an unprivileged process may ask for by default (/proc/sys/fs/pipe-max-size).
constexpr int pipeSize = 1 << 20;

enum class Sent { all, stalled, failed };

// Writes until all is written, waiting up to `timeoutMs` whenever the descriptor takes nothing
// (stalled after that); `data` and `size` move past what was written.
Sent writeSome(int fd, const std::uint8_t*& data, std::size_t& size, int timeoutMs) {
    while (size > 0) {
        const ssize_t written = ::write(fd, data, size);
        if (written < 0) {
            if (errno == EINTR) continue;
            if (errno != EAGAIN) return Sent::failed;
            pollfd writable{fd, POLLOUT, 0};
            int ready;
            do {
                ready = ::poll(&writable, 1, timeoutMs);
            } while (ready < 0 && errno == EINTR);
            if (ready == 0) return Sent::stalled;
            if (ready < 0 || !(writable.revents & POLLOUT)) return Sent::failed;
            continue;
        }
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return Sent::all;
}

bool writeAll(int fd, const std::uint8_t* data, std::size_t size) {
    return writeSome(fd, data, size, writeTimeoutMs) == Sent::all;
}

int ioctlRetrying(int fd, unsigned long request, void* argument) {
    int result;
    do {
        result = ::ioctl(fd, request, argument);
    } while (result < 0 && errno == EINTR);
    return result;
}

// A black picture of the form.
PixelBufferRef blackPicture(const PictureForm& form) {
    auto picture = PixelBuffer::create(form.width, form.height, form.format);
    if (picture) fillBlack(*picture);
    return picture;
}

// Each plane's rows, together where nothing lies between them.
void appendPlanes(const PixelBuffer& picture, std::vector<std::span<const std::uint8_t>>& parts) {
    for (int plane = 0; plane < picture.planeCount(); ++plane) {
        const auto row = std::size_t(picture.rowBytes(plane)), rows = std::size_t(picture.planeHeight(plane));
        const auto stride = std::size_t(picture.bytesPerRow(plane));
        if (stride == row) {
            parts.emplace_back(picture.baseAddress(plane), row * rows);
            continue;
        }
        for (std::size_t y = 0; y < rows; ++y) parts.emplace_back(picture.baseAddress(plane) + y * stride, row);
    }
}

std::string trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' ')) text.pop_back();
    return text;
}
} // namespace

std::filesystem::path V4l2Sink::findDevice(const std::string& label, const std::filesystem::path& sysfsRoot) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(sysfsRoot, ec)) {
        const auto node = entry.path().filename().string();
        if (node.rfind("video", 0) != 0) continue;
        std::ifstream nameFile(entry.path() / "name");
        std::string name;
        std::getline(nameFile, name);
        if (trimmed(name) == label) return std::filesystem::path("/dev") / node;
    }
    return {};
}

std::unique_ptr<V4l2Sink> V4l2Sink::open(const std::filesystem::path& node, std::string& error) {
    const int fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        error = node.string() + ": " + std::strerror(errno);
        return nullptr;
    }
    v4l2_capability capability{};
    if (ioctlRetrying(fd, VIDIOC_QUERYCAP, &capability) != 0) {
        error = node.string() + ": not a video device (" + std::strerror(errno) + ")";
        ::close(fd);
        return nullptr;
    }
    const auto caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps : capability.capabilities;
    if (std::strncmp(reinterpret_cast<const char*>(capability.driver), "v4l2 loopback", sizeof capability.driver) != 0 ||
        !(caps & V4L2_CAP_VIDEO_OUTPUT)) {
        error = node.string() + ": not a v4l2loopback output device";
        ::close(fd);
        return nullptr;
    }
    // The format can only be set while no reader holds the node; a reader keeps the one it has.
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    format.fmt.pix.width = sinkWidth;
    format.fmt.pix.height = sinkHeight;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    format.fmt.pix.bytesperline = sinkWidth * 2;
    format.fmt.pix.sizeimage = sinkWidth * sinkHeight * 2;
    format.fmt.pix.colorspace = V4L2_COLORSPACE_SMPTE170M;
    if (ioctlRetrying(fd, VIDIOC_S_FMT, &format) != 0 && errno != EBUSY) {
        error = node.string() + ": cannot set the format (" + std::strerror(errno) + ")";
        ::close(fd);
        return nullptr;
    }
    // Streaming on before the first write: without it the device loses its output caps at close.
    int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    if (ioctlRetrying(fd, VIDIOC_STREAMON, &type) != 0) {
        error = node.string() + ": cannot start streaming (" + std::strerror(errno) + ")";
        ::close(fd);
        return nullptr;
    }
    std::unique_ptr<V4l2Sink> sink(new V4l2Sink(fd, node));
    sink->setFrameRate(30);
    sink->write(nullptr);
    return sink;
}

V4l2Sink::V4l2Sink(int fd, std::filesystem::path node)
    : fd_(fd), node_(std::move(node)), black_(blackPicture(pictureForm(sinkWidth, sinkHeight))) {}

V4l2Sink::~V4l2Sink() {
    int type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    ioctlRetrying(fd_, VIDIOC_STREAMOFF, &type);
    ::close(fd_);
}

bool V4l2Sink::write(const PixelBufferRef& picture) {
    const PixelBuffer* frame = picture ? picture.get() : black_.get();
    // Each write is one frame for the device: the rows must follow each other.
    if (!frame || frame->form() != pictureForm(sinkWidth, sinkHeight) || frame->bytesPerRow() != frame->rowBytes(0))
        return false;
    return writeAll(fd_, frame->baseAddress(), std::size_t(frame->bytesPerRow()) * std::size_t(frame->height()));
}

void V4l2Sink::setFrameRate(std::uint32_t rate) {
    v4l2_streamparm parameters{};
    parameters.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
    parameters.parm.output.timeperframe.numerator = 1;
    parameters.parm.output.timeperframe.denominator = std::clamp<std::uint32_t>(rate, 1, 60);
    ioctlRetrying(fd_, VIDIOC_S_PARM, &parameters);
}

std::string V4l2Sink::describe() const { return "v4l2loopback " + node_.string() + " YUYV 1920x1080"; }

Y4mSink::Y4mSink(std::filesystem::path path, std::uint32_t frameRate)
    : path_(std::move(path)), frameRate_(frameRate), black_(blackPicture(pictureForm(sinkWidth, sinkHeight))) {
    struct stat st {};
    fifo_ = ::stat(path_.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
    // A writer must survive a reader that goes away.
    std::signal(SIGPIPE, SIG_IGN);
    if (!fifo_) openFile(O_WRONLY | O_CREAT | O_TRUNC);
}

Y4mSink::~Y4mSink() { closeFile(); }

bool Y4mSink::openFile(int flags) {
    // A FIFO stays non-blocking: the frame timer waits for a stalled reader no longer than
    // stallTimeout_.
    fd_ = ::open(path_.c_str(), flags | O_CLOEXEC, 0644);
    if (fd_ < 0) openError_ = errno;
    // A pipe that takes a good part of a picture at once: a few writes a picture, not fifty.
    else if (fifo_) ::fcntl(fd_, F_SETPIPE_SZ, pipeSize);
    headerWritten_ = false;
    return fd_ >= 0;
}

void Y4mSink::closeFile() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    unsent_.clear();
    unsentOffset_ = 0;
}

bool Y4mSink::pollForReader() {
    std::lock_guard guard(mutex_);
    if (fd_ >= 0) return true;
    // ENXIO: nobody reads the FIFO yet.
    return fifo_ && openFile(O_WRONLY | O_NONBLOCK);
}

bool Y4mSink::isOpen() const {
    std::lock_guard guard(mutex_);
    return fd_ >= 0;
}

bool Y4mSink::write(const PixelBufferRef& picture) {
    const PixelBuffer* frame = picture ? picture.get() : black_.get();
    if (!frame || frame->form() != pictureForm(sinkWidth, sinkHeight)) return false;
    std::lock_guard guard(mutex_);
    if (fd_ < 0) return false;
    // What a slow reader left of the frame before goes first, without waiting; while it cannot,
    // this picture is dropped. The reader never gets a torn frame.
    if (unsentOffset_ < unsent_.size()) {
        const std::uint8_t* data = unsent_.data() + unsentOffset_;
        std::size_t size = unsent_.size() - unsentOffset_;
        const Sent sent = writeSome(fd_, data, size, 0);
        unsentOffset_ = unsent_.size() - size;
        if (sent == Sent::failed) {
            closeFile(); // the reader went away (EPIPE)
            return false;
        }
        if (sent == Sent::stalled) return true;
        unsent_.clear();
        unsentOffset_ = 0;
    }
    std::string header;
    if (!headerWritten_) {
        header = "YUV4MPEG2 W" + std::to_string(sinkWidth) + " H" + std::to_string(sinkHeight) + " F" +
                 std::to_string(frameRate_) + ":1 Ip A1:1 C420jpeg\n";
        headerWritten_ = true;
    }
    static constexpr std::uint8_t frameMarker[] = {'F', 'R', 'A', 'M', 'E', '\n'};
    std::vector<std::span<const std::uint8_t>> parts;
    parts.emplace_back(reinterpret_cast<const std::uint8_t*>(header.data()), header.size());
    parts.emplace_back(frameMarker, sizeof frameMarker);
    appendPlanes(*frame, parts);
    for (auto part = parts.begin(); part != parts.end(); ++part) {
        const std::uint8_t* data = part->data();
        std::size_t size = part->size();
        const Sent sent = writeSome(fd_, data, size, int(stallTimeout_.count()));
        if (sent == Sent::failed) {
            closeFile();
            return false;
        }
        if (sent == Sent::stalled) {
            // The reader takes nothing for now: the rest of the frame waits for it.
            unsent_.assign(data, data + size);
            for (++part; part != parts.end(); ++part) unsent_.insert(unsent_.end(), part->begin(), part->end());
            unsentOffset_ = 0;
            return true;
        }
    }
    return true;
}

void Y4mSink::setStallTimeout(std::chrono::milliseconds timeout) {
    std::lock_guard guard(mutex_);
    stallTimeout_ = timeout;
}

void Y4mSink::setFrameRate(std::uint32_t rate) {
    std::lock_guard guard(mutex_);
    // The stream header carries the rate once; a later change applies to the next stream.
    frameRate_ = std::clamp<std::uint32_t>(rate, 1, 60);
}

std::string Y4mSink::describe() const {
    return std::string("YUV4MPEG2 ") + (fifo_ ? "pipe " : "file ") + path_.string() + " 1920x1080";
}

bool MemorySink::write(const PixelBufferRef& picture) {
    PixelBufferRef copy;
    if (picture && !(copy = picture->copy())) return false;
    std::lock_guard guard(mutex_);
    pictures_.push_back({copy, frameRate_});
    return true;
}

void MemorySink::setFrameRate(std::uint32_t rate) {
    std::lock_guard guard(mutex_);
    frameRate_ = rate;
}

std::vector<MemorySink::Picture> MemorySink::pictures() const {
    std::lock_guard guard(mutex_);
    return pictures_;
}

std::unique_ptr<FrameSink> openFrameSink(const std::filesystem::path& path, std::string& error) {
    if (path.extension() != ".y4m") return V4l2Sink::open(path, error);
    auto sink = std::make_unique<Y4mSink>(path);
    if (!sink->isFifo() && !sink->isOpen()) {
        error = path.string() + ": " + std::strerror(sink->openError());
        return nullptr;
    }
    return sink;
}

} // namespace orvessa
