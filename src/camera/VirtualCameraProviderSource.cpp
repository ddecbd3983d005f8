#include "VirtualCameraProviderSource.h"

#include "platform/camera_device/ConsumerMonitor.h"
#include "platform/camera_device/FrameSink.h"
#include "platform/foundation/Log.h"

namespace orvessa {
namespace {
std::string fourCharacters(std::uint32_t code) {
    return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}
} // namespace

VirtualCameraProviderSource::VirtualCameraProviderSource(Scheduler& mainQueue, Scheduler& timerQueue,
                                                         Scheduler& pollQueue, Options options)
    : mainQueue_(mainQueue), options_(std::move(options)) {
    auto reader = std::make_unique<VirtualCameraFrameReader>(options_.port);
    reader->open();
    deviceSource_ = std::make_unique<VirtualCameraDeviceSource>(deviceName, std::move(reader), timerQueue, pollQueue);
    if (!options_.addDevice) return;
    addDevice();
    for (const auto& line : describe()) defaultLog().debug("%s", line);
}

VirtualCameraProviderSource::~VirtualCameraProviderSource() {
    if (pendingCheck_) mainQueue_.cancel(pendingCheck_);
    if (monitor_ && monitor_->fd() >= 0 && options_.unwatch) options_.unwatch(monitor_->fd());
    monitor_.reset();
    deviceSource_.reset(); // stops the stream before its output goes
    sink_.reset();
}

std::filesystem::path VirtualCameraProviderSource::devicePath() const {
    return options_.devicePath.empty() ? V4l2Sink::findDevice(deviceName) : options_.devicePath;
}

void VirtualCameraProviderSource::addDevice() {
    pendingCheck_ = 0;
    const auto path = devicePath();
    std::string error = "no v4l2loopback device named \"" + std::string(deviceName) + "\"";
    auto sink = path.empty() ? nullptr : openFrameSink(path, error);
    if (!sink) {
        // Said once per reason: the check repeats every few seconds for as long as it takes.
        if (error != lastFailure_) defaultLog().error("Failed to add device: %s", error);
        lastFailure_ = error;
        pendingCheck_ = mainQueue_.schedule(seconds(deviceCheckInterval), [this] { addDevice(); });
        return;
    }
    sink_ = std::move(sink);
    auto& stream = deviceSource_->streamSource();
    stream.setSink(sink_.get());
    monitor_ = consumerMonitorFor(*sink_, mainQueue_);
    if (monitor_) {
        monitor_->setCallback([&stream](bool streaming) { streaming ? stream.startStream() : stream.stopStream(); });
        if (monitor_->fd() >= 0 && options_.watch) options_.watch(monitor_->fd(), [this] { monitor_->handleEvents(); });
    }
    defaultLog().notice("device added: %s", sink_->describe());
}

std::vector<std::string> VirtualCameraProviderSource::describe() const {
    const auto& device = *deviceSource_;
    const auto& stream = device.streamSource();
    const auto format = stream.streamFormat();
    const auto duration = stream.frameDuration();
    std::string output;
    if (sink_) {
        output = sink_->describe();
    } else {
        const auto path = devicePath();
        output = path.empty() ? "none (no v4l2loopback device named \"" + std::string(deviceName) + "\")"
                              : path.string() + " (not open)";
    }
    return {
        "provider \"" + std::string(providerName) + "\", manufacturer \"" + manufacturer + "\"",
        "device \"" + device.localizedName() + "\", model \"" + VirtualCameraDeviceSource::model + "\", transport '" +
            fourCharacters(VirtualCameraDeviceSource::transportType) + "', id " + device.deviceID(),
        "stream \"" + stream.localizedName() + "\", id " + stream.streamID() + ", format " +
            fourCharacters(format.description.codecType) + " " + std::to_string(format.description.width) + "x" +
            std::to_string(format.description.height) + ", frame duration " + std::to_string(format.minFrameDuration.value) +
            "/" + std::to_string(format.minFrameDuration.timescale) + " s (now " + std::to_string(duration.value) + "/" +
            std::to_string(duration.timescale) + " s)",
        "output " + output,
    };
}

} // namespace orvessa
