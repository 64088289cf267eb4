// The portfolio objects that files hold: the held positions with their
// header, the sold positions, the spare list and the file version.
#pragma once

#include <array>

#include "data/portfolio_header.h"
#include "data/position.h"
#include "data/record_list.h"

namespace falbrix {

class PositionList : public RecordList<Position> {
  public:
    // Put with the construction variant: the whole record (copyWhole) or a
    // new position built from purchase input.
    bool Put(const Position& record, bool copyWhole) {
        return PutItem(copyWhole ? record : Position::FromPurchaseInput(record));
    }
};

// The spare entries: 65 bytes, a 17-byte name first. This system never
// creates any but keeps those a file brings.
class SpareEntry : public RecordImage<65> {
  public:
    using RecordImage::RecordImage;

    static constexpr std::size_t kNameWidth = 17;
    std::string Name() const { return TextAt(0, kNameWidth); }
};

bool ComesAfter(const SpareEntry& a, const SpareEntry& b);

using SpareList = RecordList<SpareEntry>;
using TransactionList = PositionList;

struct Portfolio {
    PositionList positions;
    PortfolioHeader header = PortfolioHeader::Defaults();

    friend bool operator==(const Portfolio&, const Portfolio&) = default;
};

struct FileVersion {
    std::int16_t version = 1;
};

// The three objects a portfolio file holds; loading replaces them together.
struct PortfolioFileContent {
    Portfolio portfolio;
    TransactionList transactions;
    SpareList spare;

    friend bool operator==(const PortfolioFileContent&, const PortfolioFileContent&) = default;
};

}  // namespace falbrix
