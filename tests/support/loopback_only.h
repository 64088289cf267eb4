// Every request of a test stays on this machine, for the test and the tools
// it starts: a request for any host but 127.0.0.1 (or a name under
// localhost) goes to a proxy on 127.0.0.1's closed port 9 and fails there,
// before its host name is even looked up; a proxy of the environment is
// never used.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

namespace falbrix::testing {

inline constexpr const char* kProxyVariables[] = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                  "HTTPS_PROXY", "all_proxy",  "ALL_PROXY"};
inline constexpr const char* kDeadProxy = "http://127.0.0.1:9";
// 127.0.0.1 and the names under localhost, which the tests fix to it.
inline constexpr const char* kLocalHosts = "127.0.0.1,localhost";

class LoopbackOnly : public ::testing::Environment {
  public:
    void SetUp() override {
        for (const char* name : kProxyVariables) ::setenv(name, kDeadProxy, 1);
        ::setenv("no_proxy", kLocalHosts, 1);
        ::setenv("NO_PROXY", kLocalHosts, 1);
    }
};
[[maybe_unused]] inline const auto* const kLoopbackOnly =
    ::testing::AddGlobalTestEnvironment(new LoopbackOnly);

}  // namespace falbrix::testing
