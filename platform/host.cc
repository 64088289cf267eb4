#include "platform/host.h"

namespace falbrix::platform {

const char* IconName(Icon icon) {
    switch (icon) {
        case Icon::Stop:
            return "stop";
        case Icon::Exclamation:
            return "exclamation";
        case Icon::Information:
            return "information";
        case Icon::Question:
            return "question";
        case Icon::None:
            return "none";
    }
    return "?";
}

}  // namespace falbrix::platform
