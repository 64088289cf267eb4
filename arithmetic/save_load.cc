#include "arithmetic/save_load.h"

#include <filesystem>

#include "arithmetic/totals.h"
#include "data/portfolio_file.h"

namespace falbrix {

SaveResult SavePortfolio(const PortfolioFileContent& content, const CurrencyTable& currencies,
                         const FileVersion& version, const std::string& target) {
    SaveResult result;
    const std::filesystem::path scratch =
        std::filesystem::path(target).parent_path() / kScratchFileName;
    result.scratchWritten = WritePortfolioFile(scratch.string(), version, content);

    // The snapshot goes into the copy only. Reading the scratch file back,
    // as a restore, is not needed: memory was never touched.
    PortfolioFileContent copy = content;
    PrepareSave(copy.portfolio, currencies);
    result.targetWritten = WritePortfolioFile(target, version, copy);
    return result;
}

ReadStatus LoadPortfolio(const std::string& path, std::int16_t dataVersion,
                         const CurrencyTable& currencies, PortfolioFileContent& loaded) {
    PortfolioFileContent fresh;
    ReadStatus status = ReadPortfolioFile(path, dataVersion, fresh);
    if (!status.ok()) return status;
    PrepareLoadedPortfolio(fresh.portfolio, currencies);
    loaded = std::move(fresh);
    return status;
}

}  // namespace falbrix
