// The contract every host keeps: a driver acts as the user through the host's
// own means (widgets for Qt, the model for the scripted host) and reads back
// what the user would see. One suite (host_contract.cc) runs on every driver.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/host.h"
#include "platform/window.h"

namespace falbrix::testing {

class HostDriver {
  public:
    virtual ~HostDriver() = default;

    virtual platform::Host& host() = 0;
    // Shows the window without a modal loop (its set-up runs).
    virtual void Show(platform::Window& window) = 0;
    // Message boxes are answered with OK (or Yes) and recorded.
    virtual std::vector<platform::MessageSpec> TakeMessages() = 0;

    // The user's acts.
    virtual void Type(int id,
                      const std::string& text) = 0;  // focus the field, replace its text by typing
    virtual void Focus(int id) = 0;                  // click into a control
    virtual void Click(int id) = 0;
    virtual void Tab() = 0;
    virtual void SelectLine(int id, int index) = 0;

    // What the user sees.
    virtual std::string ShownText(int id) = 0;
    virtual bool ShownChecked(int id) = 0;
    virtual bool ShownVisible(int id) = 0;
    virtual bool ShownEnabled(int id) = 0;
    virtual std::vector<std::string> ShownLines(int id) = 0;
    virtual int ShownSelection(int id) = 0;
    virtual int ShownFocus() = 0;
    virtual std::string ShownCaption() = 0;
};

using DriverFactory = std::function<std::unique_ptr<HostDriver>()>;

// The suite: each host's test binary compiles host_contract.cc and
// instantiates it with its driver, e.g.
//   INSTANTIATE_TEST_SUITE_P(Scripted, HostContract, ::testing::Values(DriverFactory(...)));
class ContractWindow;
class HostContract : public ::testing::TestWithParam<DriverFactory> {
  protected:
    HostContract();
    ~HostContract() override;
    void SetUp() override;
    HostDriver& d() { return *driver_; }
    ContractWindow& w() { return *window_; }

    // The window is declared first so that it outlives the driver: a host
    // may still show it (and watch it) until the driver is gone.
    std::unique_ptr<ContractWindow> window_;
    std::unique_ptr<HostDriver> driver_;
};

}  // namespace falbrix::testing
