// The host contract on the Qt host, driven through the widgets.
#include "qt_driver.h"

namespace falbrix::testing {
namespace {

INSTANTIATE_TEST_SUITE_P(Qt, HostContract, ::testing::Values(DriverFactory([] {
                             return std::make_unique<QtDriver>();
                         })));

}  // namespace
}  // namespace falbrix::testing
