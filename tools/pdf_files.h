// PDF files written without a window, for falbrix-cli's commands.
#pragma once

#include <QGuiApplication>
#include <memory>
#include <string_view>

#include "platform/print_device.h"

namespace falbrix {

// Makes print devices that write PDF files. Their fonts need a GUI
// application; the first device makes one, offscreen unless the caller chose
// a platform, and it lasts as long as this object. Nothing is shown.
class PdfFiles {
  public:
    std::unique_ptr<platform::PrintDevice> Device(std::string_view path);

  private:
    int argc_ = 1;
    char name_[12] = "falbrix-cli";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QGuiApplication> gui_;
};

}  // namespace falbrix
