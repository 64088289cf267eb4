/*
 * Orders spare entries by their 17 name bytes, as unsigned codes.
 */
#include "data/portfolio.h"

#include <cstring>

namespace falbrix {

bool ComesAfter(const SpareEntry& a, const SpareEntry& b) {
    return std::memcmp(a.Bytes().data(), b.Bytes().data(), SpareEntry::kNameWidth) > 0;
}

}  // namespace falbrix
