/*
 * Turns the int16 type numbers of stored objects into fixed names through a single switch.
 */
#include "data/stored_objects.h"

namespace falbrix {

const char* StoredTypeName(std::int16_t type) {
    // The enum's underlying type is fixed, so the cast is valid for every int16; 108, for example,
    // matches no case and leaves the switch.
    switch (static_cast<StoredType>(type)) {
        case StoredType::kPosition:
            return "Position";
        case StoredType::kPortfolio:
            return "Portfolio";
        case StoredType::kCurrencyTable:
            return "CurrencyTable";
        case StoredType::kPositionList:
            return "PositionList";
        case StoredType::kProgramSettings:
            return "ProgramSettings";
        case StoredType::kFileVersion:
            return "FileVersion";
        case StoredType::kSpareEntry:
            return "SpareEntry";
        case StoredType::kSpareList:
            return "SpareList";
    }
    return nullptr;
}

}  // namespace falbrix
