#include "tools/writer_lock.h"

namespace falbrix {

// Only kHeldElsewhere refuses; any other result returns nullopt, and the caller's lock object
// outlives this call.
std::optional<std::string> LockForWriting(const std::string& file, FileLock& lock) {
    if (lock.Acquire(file) == FileLock::Result::kHeldElsewhere)
        return file + " is open in a running Falbrix; nothing was written";
    return std::nullopt;
}

}  // namespace falbrix
