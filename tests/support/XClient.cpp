#include "support/XClient.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace orvessa::test {

namespace {
std::string hex(std::uint32_t rgb) {
    char text[8];
    std::snprintf(text, sizeof text, "%06x", rgb & 0xFFFFFF);
    return text;
}
} // namespace

XClient::XClient(const XClientWindow& w) {
    process_ = std::make_unique<Process>(std::vector<std::string>{
        toolPath("x_client"), std::to_string(w.width), std::to_string(w.height), std::to_string(w.x),
        std::to_string(w.y), hex(w.rgb), w.title, w.wmClass, w.dock ? "dock" : "window"});
    if (!process_->waitForOutput("ready 0x", std::chrono::seconds(10)))
        throw std::runtime_error("x_client did not map its window: " + process_->err());
    const auto& out = process_->out();
    window_ = static_cast<std::uint32_t>(std::strtoul(out.c_str() + out.find("ready 0x") + 6, nullptr, 16));
}

XClient::~XClient() {
    process_->write("quit\n");
    process_->wait(std::chrono::seconds(5));
}

void XClient::setColour(std::uint32_t rgb) { command("color " + hex(rgb)); }

void XClient::showPattern() { command("pattern"); }

void XClient::showCheckerboard(int square) { command("checker " + std::to_string(square)); }

void XClient::move(int x, int y) { command("move " + std::to_string(x) + " " + std::to_string(y), "moved"); }

void XClient::command(const std::string& line, const std::string& answer) {
    const auto before = process_->out().size();
    process_->write(line + "\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (process_->out().find(answer, before) == std::string::npos && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

void XClient::popup(int x, int y, int width, int height) {
    process_->write("popup " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(width) + " " +
                    std::to_string(height) + "\n");
    process_->waitForOutput("popup 0x", std::chrono::seconds(5));
}

void XClient::fixSize() { command("fixed", "done"); }

void XClient::maximize() { command("maximize", "done"); }

void XClient::setTitle(const std::string& title) { process_->write("title " + title + "\n"); }

void XClient::animate(int ms) { process_->write("animate " + std::to_string(ms) + "\n"); }

bool XClient::grabKey(unsigned keycode, unsigned modifiers) {
    const auto before = process_->out().size();
    process_->write("grabkey " + std::to_string(keycode) + " " + std::to_string(modifiers) + "\n");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string& out = process_->out();
        if (out.find("grab failed", before) != std::string::npos) return false;
        if (out.find("grabbed", before) != std::string::npos) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

int XClient::presses() {
    const std::string& out = process_->out();
    int count = 0;
    for (std::size_t at = out.find("press "); at != std::string::npos; at = out.find("press ", at + 1)) ++count;
    return count;
}

} // namespace orvessa::test
