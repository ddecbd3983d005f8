#pragma once
// Stands in for the X server's pointer hide and show (offscreen there is none): records what the
// shared count sends, in order.
#include "platform/input/Cursors.h"

#include <algorithm>
#include <string>
#include <vector>

namespace orvessa::test {

class RecordingCursors final : public Cursors::Backend {
public:
    bool hideCursor() override {
        sent.push_back("hide");
        return true;
    }
    bool showCursor() override {
        sent.push_back("show");
        return true;
    }
    int hides() const { return int(std::count(sent.begin(), sent.end(), "hide")); }
    int shows() const { return int(std::count(sent.begin(), sent.end(), "show")); }

    std::vector<std::string> sent;
};

} // namespace orvessa::test
