#include "arithmetic/save_load.h"

#include <filesystem>

#include "arithmetic/access_code.h"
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

namespace {

// After the read: the code, then the preparation for today.
OpenResult Admit(ReadStatus status, const OpenRequest& request, PortfolioFileContent& fresh,
                 PortfolioFileContent& loaded) {
    OpenResult result;
    result.status = std::move(status);
    if (!result.status.ok()) return result;
    const PortfolioHeader& header = fresh.portfolio.header;
    if (request.codes && IsProtected(header)) {
        std::string code = request.codes->Code().value_or(std::string(kDefaultAccessCode));
        const CodeCheck check = CheckAccessCode(code, header.AccessCodeBytes());
        WipeCode(code);
        if (check == CodeCheck::Unavailable) {
            result.outcome = OpenOutcome::kCodeUnavailable;
            return result;
        }
        if (check == CodeCheck::Failed) {
            result.outcome = OpenOutcome::kWrongCode;
            return result;
        }
    }
    if (request.currencies) PrepareLoadedPortfolio(fresh.portfolio, *request.currencies);
    loaded = std::move(fresh);
    result.outcome = OpenOutcome::kOpened;
    return result;
}

}  // namespace

OpenResult OpenPortfolio(const std::string& path, const OpenRequest& request,
                         PortfolioFileContent& loaded) {
    PortfolioFileContent fresh;
    ReadStatus status = ReadPortfolioFile(path, request.dataVersion, fresh);
    return Admit(std::move(status), request, fresh, loaded);
}

OpenResult OpenPortfolioImage(std::span<const std::uint8_t> image, const OpenRequest& request,
                              PortfolioFileContent& loaded) {
    PortfolioFileContent fresh;
    ReadStatus status = DecodePortfolioFile(image, request.dataVersion, fresh);
    return Admit(std::move(status), request, fresh, loaded);
}

}  // namespace falbrix
