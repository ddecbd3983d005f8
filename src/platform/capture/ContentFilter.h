#pragma once
// What a capture shows: one display, without the windows of the excluded applications, where the
// excepted windows are the exceptions (an excepted window of an excluded application is shown, one of
// any other application is left out). Title rules are matched against live titles at every frame.
#include "platform/display/DisplayList.h"
#include "platform/windows/WindowList.h"

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace orvessa {

// Leaves out the windows of one application as soon as their live title matches.
struct LiveTitleRule {
    std::string applicationID;
    std::function<bool(const std::string& title)> matches;
};

// What the filter needs to know of a window.
struct FilteredWindow {
    WindowID windowID = 0;
    std::string applicationID;
    bool isOwn = false;
    std::string title;
};

class ContentFilter {
public:
    ContentFilter() = default;
    ContentFilter(DisplayID display, std::vector<RunningApplication> excludingApplications,
                  std::vector<WindowID> exceptingWindows);

    DisplayID displayID() const { return displayID_; }
    const std::vector<RunningApplication>& excludedApplications() const { return excludedApplications_; }
    const std::vector<WindowID>& exceptedWindows() const { return exceptedWindows_; }

    // Rules whose matching windows are left out as soon as their title matches.
    void setLiveTitleRules(std::vector<LiveTitleRule> rules) { liveTitleRules_ = std::move(rules); }
    // Whether any window's title must be read to decide.
    bool needsTitles(const std::string& applicationID) const;

    // Whether `window` is left out of the picture. Every running instance of an excluded application
    // is left out (matched by id); our own windows are matched by process.
    bool leavesOut(const FilteredWindow& window) const;

private:
    DisplayID displayID_ = 0;
    std::vector<RunningApplication> excludedApplications_;
    std::vector<WindowID> exceptedWindows_;
    std::set<std::string> excludedIDs_;
    bool excludesOwn_ = false;
    std::vector<LiveTitleRule> liveTitleRules_;
};

} // namespace orvessa
