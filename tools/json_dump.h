// JSON images of the stored files, for inspection and scripting.
#pragma once

#include <nlohmann/json.hpp>

#include "data/currency_table.h"
#include "data/portfolio.h"

namespace falbrix {

nlohmann::ordered_json PositionJson(const Position& position);
nlohmann::ordered_json HeaderJson(const PortfolioHeader& header);
nlohmann::ordered_json PortfolioFileJson(const FileVersion& version,
                                         const PortfolioFileContent& content);
nlohmann::ordered_json CurrencyTableJson(const CurrencyTable& table);
nlohmann::ordered_json SettingsJson(const ProgramSettings& settings);

}  // namespace falbrix
