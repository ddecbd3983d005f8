#pragma once
// Whether the camera device "Orvessa Camera" is listed by the kernel's video4linux class in sysfs.
// Shared by the application and the root-run setup program, so it reads little and follows nothing.
#include <filesystem>
#include <optional>
#include <string>

namespace orvessa {

inline constexpr const char* cameraDeviceLabel = "Orvessa Camera";

// The entry ("video4") below `video4linux` (/sys/class/video4linux) whose name file holds `label`
// (one trailing line break allowed); nothing when there is none or the folder cannot be read.
std::optional<std::string> listedVideoDevice(const std::filesystem::path& video4linux,
                                             const std::string& label = cameraDeviceLabel);

} // namespace orvessa
