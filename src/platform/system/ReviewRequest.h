#pragma once
// The one-time request for a rating. The desktop has no store to ask, so a request is counted and
// logged, and nothing else happens.
namespace orvessa {

class ReviewRequest {
public:
    // Main thread.
    static void requestReview();
    // Requests made in this process.
    static int requestCount();
};

} // namespace orvessa
