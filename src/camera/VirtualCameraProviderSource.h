#pragma once
// The camera helper's provider "Orvessa Virtual Camera" by "Orvessa": it creates the frame reader
// and the one device, and adds the device by opening its output (the v4l2loopback node named
// "Orvessa Camera", or the path given), trying again every 5 s while that fails. Camera clients
// opening and closing the output start and stop the device's stream. Camera programs here ask the
// camera for no properties: names, manufacturer, model, transport, ids and format are constants of
// these classes, logged at start and printed by --describe.
#include "VirtualCameraDeviceSource.h"
#include "camera_link/CameraLink.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace orvessa {

class ConsumerMonitor;
class FrameSink;

class VirtualCameraProviderSource {
public:
    static constexpr const char* providerName = "Orvessa Virtual Camera";
    static constexpr const char* manufacturer = "Orvessa";
    static constexpr const char* deviceName = "Orvessa Camera";
    static constexpr double deviceCheckInterval = 5.0;

    struct Options {
        // Empty: the v4l2loopback node named deviceName.
        std::filesystem::path devicePath;
        std::uint16_t port = cameraLinkPort();
        // False: the device is made but not added (nothing is opened).
        bool addDevice = true;
        // Calls back on the main queue while a descriptor is readable, and stops doing so.
        std::function<void(int fd, std::function<void()> readable)> watch;
        std::function<void(int fd)> unwatch;
    };

    // Start, stop, the device checks and the client count run on `mainQueue`.
    VirtualCameraProviderSource(Scheduler& mainQueue, Scheduler& timerQueue, Scheduler& pollQueue, Options options);
    ~VirtualCameraProviderSource();
    VirtualCameraProviderSource(const VirtualCameraProviderSource&) = delete;
    VirtualCameraProviderSource& operator=(const VirtualCameraProviderSource&) = delete;

    VirtualCameraDeviceSource& deviceSource() { return *deviceSource_; }
    bool hasDevice() const { return sink_ != nullptr; }
    // The provider, the device, its stream with its format, and where the pictures go.
    std::vector<std::string> describe() const;

private:
    void addDevice();
    std::filesystem::path devicePath() const;

    Scheduler& mainQueue_;
    Options options_;
    std::unique_ptr<FrameSink> sink_;
    std::unique_ptr<VirtualCameraDeviceSource> deviceSource_;
    std::unique_ptr<ConsumerMonitor> monitor_;
    Scheduler::TaskId pendingCheck_ = 0;
    std::string lastFailure_;
};

} // namespace orvessa
