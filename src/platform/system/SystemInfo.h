#pragma once
// What the bug report tells about the machine: the operating system's name and version and the
// hardware model. Both come from files outside our control, so they are cleaned: invalid UTF-8
// repaired, control characters removed, surrounding blanks trimmed, at most 100 characters.
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

namespace orvessa::SystemInfo {

constexpr std::size_t kMaximumLength = 100;

// PRETTY_NAME of os-release (`osRelease`, else /usr/lib/os-release), else the kernel's name and
// release ("Linux 6.1.0-13-amd64").
std::string operatingSystemVersion(const std::filesystem::path& osRelease = "/etc/os-release");
// The DMI product name; empty when it cannot be read (containers, virtual machines without DMI).
std::string hardwareModel(const std::filesystem::path& productName = "/sys/devices/virtual/dmi/id/product_name");

// `text` as the two values above are returned.
std::string cleaned(std::string_view text);

} // namespace orvessa::SystemInfo
