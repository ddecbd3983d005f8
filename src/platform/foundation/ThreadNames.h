#pragma once
// Queue labels stay as the system names them; the kernel's thread names are capped at 15 bytes,
// so each label maps to a short name of its own.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvessa {

struct ThreadNames {
    // Every known label and its system name.
    static const std::vector<std::pair<std::string_view, std::string_view>>& table();
    // The system name of a label: from the table, else the label cut to 15 bytes.
    static std::string systemName(std::string_view label);
    // Names the calling thread after `label`.
    static void nameCurrentThread(std::string_view label);
};

} // namespace orvessa
