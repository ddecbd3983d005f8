#pragma once
// Clicks on our own widgets the way a user does, with xdotool on the test X server, while this
// process's event loop keeps running (a loaded machine may take a while).
#include "support/Process.h"
#include "support/QtApplication.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvessa::test {

inline void run(const std::vector<std::string>& command) {
    Process process(command);
    ASSERT_TRUE(processEventsUntil([&] { return !process.running(); }, std::chrono::seconds(30))) << command[1] << " hangs";
    ASSERT_EQ(process.wait(std::chrono::seconds(0)), 0);
}

inline void click(QWidget* widget) {
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    run({"xdotool", "mousemove", std::to_string(at.x()), std::to_string(at.y())});
    run({"xdotool", "click", "1"});
}

} // namespace orvessa::test
