#pragma once
// A view's refresh, run once on the main queue's next turn however often it is asked for before
// then. Published values are stored after their subscribers hear of them, so a view that follows
// them reads them one turn later. A refresh asked for never runs once this is gone. Main thread.
#include <functional>
#include <memory>

namespace orvessa {

class CoalescedRefresh {
public:
    explicit CoalescedRefresh(std::function<void()> refresh) : refresh_(std::move(refresh)) {}
    CoalescedRefresh(const CoalescedRefresh&) = delete;
    CoalescedRefresh& operator=(const CoalescedRefresh&) = delete;

    void schedule();

private:
    std::function<void()> refresh_;
    bool pending_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace orvessa
