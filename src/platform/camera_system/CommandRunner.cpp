#include "CommandRunner.h"

namespace orvessa {

std::string lastErrorLine(std::string_view errorOutput) {
    constexpr std::size_t limit = 200;
    std::string line;
    std::size_t end = errorOutput.size();
    while (end > 0) {
        const std::size_t newline = errorOutput.rfind('\n', end - 1);
        const std::size_t begin = newline == std::string_view::npos ? 0 : newline + 1;
        line.clear();
        for (const char c : errorOutput.substr(begin, end - begin)) {
            const auto byte = static_cast<unsigned char>(c);
            if (byte >= 0x20 && byte != 0x7F) line += c;
        }
        if (line.find_first_not_of(' ') != std::string::npos) break;
        line.clear();
        end = newline == std::string_view::npos ? 0 : newline;
    }
    if (line.size() > limit) {
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(line[cut]) & 0xC0) == 0x80) --cut;
        line.resize(cut);
    }
    return line;
}

} // namespace orvessa
