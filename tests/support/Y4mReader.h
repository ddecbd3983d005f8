#pragma once
// The reading end of a YUV4MPEG2 stream (the camera helper's FIFO), as a camera program reads it:
// the stream header, then one I420 picture after each "FRAME" line. Reads wait for data, looking
// every 100 ms whether to stop.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace orvessa::test {

class Y4mReader {
public:
    // Reads `fd` (not owned) until `stopping` is set.
    Y4mReader(int fd, const std::atomic<bool>& stopping) : fd_(fd), stopping_(stopping) {}

    // The stream header; false when none comes. Its size is then width() x height().
    bool readHeader();
    // The next picture, width() × height() × 3/2 bytes; false once stopping or once the writer has
    // gone.
    bool readFrame(std::vector<std::uint8_t>& picture);

    int width() const { return width_; }
    int height() const { return height_; }

private:
    bool readExactly(char* bytes, std::size_t count);
    bool readLine(std::string& line);

    int fd_;
    const std::atomic<bool>& stopping_;
    int width_ = 0, height_ = 0;
};

} // namespace orvessa::test
