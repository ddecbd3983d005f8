#include "ReviewRequest.h"

#include "platform/foundation/Log.h"

namespace orvessa {
namespace {
int requests = 0;
} // namespace

void ReviewRequest::requestReview() {
    ++requests;
    defaultLog().debug("rating request: there is no store to ask on this system");
}

int ReviewRequest::requestCount() { return requests; }

} // namespace orvessa
