#pragma once
// A window of another X client: tests/tools/x_client run as a child process and driven through its
// standard input (windows of the test process itself would count as our own).
#include "support/Process.h"

#include <cstdint>
#include <memory>
#include <string>

namespace orvessa::test {

struct XClientWindow {
    int x = 0, y = 0, width = 100, height = 100;
    std::uint32_t rgb = 0xFF0000;
    std::string title = "x_client";
    std::string wmClass = "XClient";
    // A panel: a dock reserving the screen's bottom edge below its top.
    bool dock = false;
};

class XClient {
public:
    // Starts the client and waits until its window is painted; throws when it does not appear.
    explicit XClient(const XClientWindow& window);
    ~XClient();

    std::uint32_t window() const { return window_; }
    int pid() { return process_->pid(); }
    // Repaints with a new colour and waits until the server has it.
    void setColour(std::uint32_t rgb);
    // Repaints with smooth colour gradients (kept when animated) and waits until the server has them.
    void showPattern();
    // Repaints as a black-and-white checkerboard of `square`-pixel squares (inverted in turn when
    // animated) and waits until the server has it.
    void showCheckerboard(int square);
    // Asks to be moved to (x, y) of the root (the window manager places its frame) and waits until
    // the window is configured.
    void move(int x, int y);
    void setTitle(const std::string& title);
    // Maps an override-redirect window of the client's colour without WM_CLASS (as menus are) and
    // waits until it is mapped.
    void popup(int x, int y, int width, int height);
    // Size hints that allow only the present size.
    void fixSize();
    // Asks the window manager to maximize the window (it may take a moment).
    void maximize();
    // Repaints every `ms` milliseconds, alternating with the inverted colour (0 stops).
    void animate(int ms);
    // Grabs the key with exactly these modifier bits on the root window, as a program's global
    // shortcut does; whether the server granted it.
    bool grabKey(unsigned keycode, unsigned modifiers);
    // How many button presses the window has received so far.
    int presses();

private:
    // Sends a command and waits for its answer.
    void command(const std::string& line, const std::string& answer = "painted");

    std::unique_ptr<Process> process_;
    std::uint32_t window_ = 0;
};

} // namespace orvessa::test
