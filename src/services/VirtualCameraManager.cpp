#include "VirtualCameraManager.h"

#include "Localization.h"

namespace orvessa {

VirtualCameraManager& VirtualCameraManager::shared() {
    static VirtualCameraManager manager;
    return manager;
}

VirtualCameraManager::VirtualCameraManager() = default;
VirtualCameraManager::~VirtualCameraManager() = default;

std::string VirtualCameraManager::frameServerErrorMessage() {
    return localizedString("virtual_camera_frame_server_failed",
                           "The virtual camera could not start its frame server because the required network port is "
                           "already in use by another application. Please quit that application and try again.");
}

// The camera's setup (the helper's service, the device and the administrator's approval) comes
// with the camera installer; until then these change nothing.
void VirtualCameraManager::install() {}
void VirtualCameraManager::deactivate() {}
void VirtualCameraManager::startPolling(PollingOwner) {}
void VirtualCameraManager::stopPolling(PollingOwner) {}
void VirtualCameraManager::checkCameraDevicePresence() {}

} // namespace orvessa
