// What the kernel says of this process's memory, for the tests that bound it.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace falbrix::testing {

// A figure of /proc/self/status in bytes ("VmRSS:", "VmHWM:").
inline double ProcessMemoryFigure(const std::string& field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (!line.starts_with(field)) continue;
        std::istringstream value(line.substr(field.size()));
        double kib = 0;
        value >> kib;
        return kib * 1024;
    }
    ADD_FAILURE() << "no " << field << " in /proc/self/status";
    return 0;
}

// Sets the peak of resident memory (VmHWM) back to what is resident now.
inline bool ResetPeakMemory() {
    return static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5");
}

}  // namespace falbrix::testing
