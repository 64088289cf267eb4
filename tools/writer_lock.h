// The one rule every falbrix-cli command that writes a portfolio file keeps:
// no writing while a Falbrix window has that file open.
#pragma once

#include <optional>
#include <string>

#include "data/file_lock.h"

namespace falbrix {

// Takes the lock a Falbrix window holds on its open portfolio for `file`,
// kept in `lock` until the command is done. Returns the refusal to print
// (exit status 1) when a running Falbrix holds the file; a file that does
// not exist yet is no one's and needs no lock.
std::optional<std::string> LockForWriting(const std::string& file, FileLock& lock);

}  // namespace falbrix
