// The main of x11 and e2e test executables: one Xvfb with openbox for all their tests.
#include "support/XServer.h"

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {
class XServerEnvironment : public ::testing::Environment {
public:
    void SetUp() override { server_ = std::make_unique<orvessa::test::XServer>(); }
    void TearDown() override { server_.reset(); }

private:
    std::unique_ptr<orvessa::test::XServer> server_;
};
} // namespace

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    std::signal(SIGPIPE, SIG_IGN);
    ::testing::AddGlobalTestEnvironment(new XServerEnvironment);
    return RUN_ALL_TESTS();
}
