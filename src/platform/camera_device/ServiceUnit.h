#pragma once
// The systemd user unit that runs the camera helper.
#include <filesystem>
#include <optional>
#include <string>

namespace orvessa {

inline constexpr const char* cameraServiceName = "orvessa-virtual-camera.service";

// The unit text for the helper at `program` (an absolute path). Nothing when the path cannot be
// written into a unit file (not absolute, or holding a line break or another control character).
std::optional<std::string> cameraServiceUnit(const std::filesystem::path& program);

// `text` quoted for ExecStart: in double quotes, with \ and " escaped, % and $ doubled.
std::string quoteExecArgument(const std::string& text);

} // namespace orvessa
