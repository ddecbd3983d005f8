// orvessa-virtual-camera: the camera helper. It runs its own poll() loop (no Qt) until SIGTERM,
// SIGINT or SIGHUP.
#include "platform/foundation/Log.h"
#include "platform/foundation/PollScheduler.h"

int main() {
    orvessa::Log::setIdent("orvessa-virtual-camera");
    // First, before any thread starts: the termination signals arrive only through the loop.
    orvessa::PollScheduler loop;
    if (!loop.valid()) return 1;
    orvessa::Scheduler::setMain(&loop);
    loop.run();
    orvessa::Scheduler::setMain(nullptr);
    return 0;
}
