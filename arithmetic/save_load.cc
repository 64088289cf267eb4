#include "arithmetic/save_load.h"

#include <sodium.h>

#include <filesystem>

#include "arithmetic/access_code.h"
#include "arithmetic/totals.h"
#include "data/file_io.h"
#include "data/portfolio_file.h"

namespace falbrix {

namespace {

template <class Bytes>
void Wipe(Bytes& bytes) {
    if (!bytes.empty()) sodium_memzero(bytes.data(), bytes.size());
}

// The plain image exists only in memory, and is wiped once sealed.
// With an archive, the body carries it behind the portfolio (version 3).
bool WriteSealed(const std::string& path, const FileVersion& version,
                 const PortfolioFileContent& content, const SessionKey& key,
                 std::span<const std::uint8_t> ownArchive) {
    std::vector<std::uint8_t> plain = EncodePortfolioFile(version, content);
    SealParameters parameters = key.parameters();
    if (!ownArchive.empty()) {
        std::vector<std::uint8_t> body = SealedBody(plain, ownArchive);
        Wipe(plain);
        plain = std::move(body);
        parameters.formatVersion = kSealedFormatVersion3;
    }
    FileBytes sealed;
    const bool sealedOk = SealImage(plain, key.key(), parameters, sealed);
    Wipe(plain);
    return sealedOk && WriteFileAtomically(path, sealed);
}

// A code left in a plain file would be readable there (the old form by
// subtraction, the hashed one at a fraction of the seal's cost per guess)
// and open every sealed copy of the portfolio.
bool WritePlain(const std::string& path, const FileVersion& version,
                const PortfolioFileContent& content) {
    if (content.portfolio.header.AccessCodeBytes() == kDefaultAccessCode)
        return WritePortfolioFile(path, version, content);
    PortfolioFileContent withoutCode = content;
    withoutCode.portfolio.header.SetAccessCodeBytes(kDefaultAccessCode);
    return WritePortfolioFile(path, version, withoutCode);
}

bool WriteAsStored(const std::string& path, const FileVersion& version,
                   const PortfolioFileContent& content, const SessionKey* key,
                   std::span<const std::uint8_t> ownArchive) {
    return key ? WriteSealed(path, version, content, *key, ownArchive)
               : WritePlain(path, version, content);
}

}  // namespace

SaveResult SavePortfolio(const PortfolioFileContent& content, const CurrencyTable& currencies,
                         const FileVersion& version, const std::string& target,
                         const SessionKey* key, std::span<const std::uint8_t> ownArchive) {
    SaveResult result;
    const bool sealed = IsProtected(content.portfolio.header);
    // A protected portfolio is never written in the clear, not even the scratch file.
    if (sealed && (!key || key->empty())) return result;
    const SessionKey* how = sealed ? key : nullptr;

    const std::filesystem::path scratch =
        std::filesystem::path(target).parent_path() / kScratchFileName;
    result.scratchWritten = WriteAsStored(scratch.string(), version, content, how, ownArchive);

    // The snapshot goes into the copy only. Reading the scratch file back,
    // as a restore, is not needed: memory was never touched.
    PortfolioFileContent copy = content;
    PrepareSave(copy.portfolio, currencies);
    result.targetWritten = WriteAsStored(target, version, copy, how, ownArchive);
    return result;
}

bool WriteStoredPortfolio(const std::string& path, const FileVersion& version,
                          const PortfolioFileContent& content, const SessionKey* key,
                          std::span<const std::uint8_t> ownArchive) {
    if (!IsProtected(content.portfolio.header)) return WritePlain(path, version, content);
    return key && !key->empty() && WriteSealed(path, version, content, *key, ownArchive);
}

namespace {

// After the read: the code of a plain protected file, then the preparation
// for today. `opened` is the key that opened a sealed file, with its
// parameters. Codes are never moved: a moved-from short string keeps its bytes.
OpenResult Admit(ReadStatus status, const OpenRequest& request, PortfolioFileContent& fresh,
                 PortfolioFileContent& loaded, SealKey* opened = nullptr,
                 const SealParameters* openedWith = nullptr) {
    OpenResult result;
    result.status = std::move(status);
    if (!result.status.ok()) return result;
    const PortfolioHeader& header = fresh.portfolio.header;
    const bool ask = !opened && request.codes && request.checkPlainCode && IsProtected(header);
    std::optional<std::string> asked = ask ? request.codes->Code() : std::nullopt;
    if (ask) {
        if (!asked) asked = std::string(kDefaultAccessCode);
        const CodeCheck check = CheckAccessCode(*asked, header.AccessCodeBytes());
        if (check != CodeCheck::Passed) {
            WipeCode(*asked);
            result.outcome = check == CodeCheck::Unavailable ? OpenOutcome::kCodeUnavailable
                                                             : OpenOutcome::kWrongCode;
            return result;
        }
    }
    if (request.ownArchive && !opened) request.ownArchive->clear();
    if (request.keepKey) {
        if (opened) {
            request.keepKey->Take(*openedWith, std::move(*opened));
        } else if (asked) {
            // Sealed for the first time at the next save: the key is had now,
            // while the code is. Without it the file still opens (its code
            // was checked), and a save writes nothing.
            SessionKey key;
            key.Derive(*asked);  // stays empty when it fails
            *request.keepKey = std::move(key);
        } else {
            request.keepKey->Clear();
        }
    }
    if (asked) WipeCode(*asked);
    if (request.currencies) PrepareLoadedPortfolio(fresh.portfolio, *request.currencies);
    loaded = std::move(fresh);
    result.outcome = OpenOutcome::kOpened;
    return result;
}

// A sealed file: its bounds, then the code, then the key, then the plain
// image, which is wiped once decoded. Nothing of it is read without the
// right code, and nothing is derived for a file that cannot be sealed.
OpenResult OpenSealed(std::span<const std::uint8_t> image, const OpenRequest& request,
                      PortfolioFileContent& loaded) {
    OpenResult result;
    const auto parameters = ReadSealParameters(image);
    if (!parameters) {
        result.status = ReadStatus::Error(ReadStatus::Code::kDamaged,
                                          "the header of the sealed file is damaged");
        return result;
    }
    ForbidCoreDumps();
    std::optional<std::string> code = request.codes ? request.codes->Code() : std::nullopt;
    // The default text (what PASSW gives on Cancel) seals nothing: a portfolio
    // with it is saved plain. Wrong at once, without a second of derivation.
    if (!code || *code == kDefaultAccessCode) {
        if (code) WipeCode(*code);
        result.outcome = OpenOutcome::kWrongCode;
        return result;
    }
    SealKey key;
    const bool derived = DeriveSealKey(*code, *parameters, key);
    WipeCode(*code);
    if (!derived) {
        result.outcome = OpenOutcome::kCodeUnavailable;
        return result;
    }
    FileBytes plain;
    switch (UnsealImage(image, key, plain)) {
        case UnsealOutcome::kOpened:
            break;
        case UnsealOutcome::kWrongKey:
            result.outcome = OpenOutcome::kWrongCode;
            return result;
        case UnsealOutcome::kDamaged:
            result.status =
                ReadStatus::Error(ReadStatus::Code::kDamaged, "the sealed file is damaged");
            return result;
    }
    const auto parts = SplitSealedBody(plain, parameters->formatVersion);
    if (!parts) {
        Wipe(plain);
        result.status = ReadStatus::Error(ReadStatus::Code::kDamaged, "the sealed file is damaged");
        return result;
    }
    PortfolioFileContent fresh;
    ReadStatus status = DecodePortfolioFile(parts->portfolio, request.dataVersion, fresh);
    std::vector<std::uint8_t> archive(parts->archive.begin(), parts->archive.end());
    Wipe(plain);
    OpenResult admitted = Admit(std::move(status), request, fresh, loaded, &key, &*parameters);
    if (admitted.ok() && request.ownArchive)
        *request.ownArchive = std::move(archive);
    else
        Wipe(archive);
    return admitted;
}

// A plain file, from an image in memory or decoded as the file is read.
template <class Source>
OpenResult OpenPlain(Source& source, std::size_t size, const OpenRequest& request,
                     PortfolioFileContent& loaded) {
    if (size > kMaxPortfolioFileSize) {
        OpenResult result;
        result.status =
            ReadStatus::Error(ReadStatus::Code::kDamaged, "larger than any portfolio file can be");
        return result;
    }
    PortfolioFileContent fresh;
    ReadStatus status = DecodePortfolioFile(source, request.dataVersion, fresh);
    return Admit(std::move(status), request, fresh, loaded);
}

OpenResult OpenImage(std::span<const std::uint8_t> image, const OpenRequest& request,
                     PortfolioFileContent& loaded) {
    if (IsSealedImage(image)) return OpenSealed(image, request, loaded);
    return OpenPlain(image, image.size(), request, loaded);
}

}  // namespace

OpenResult OpenPortfolio(const std::string& path, const OpenRequest& request,
                         PortfolioFileContent& loaded) {
    // Bounded by the larger of the two forms; the plain bound is checked
    // once the form is known. A plain file is decoded through the stream's
    // small buffer; a sealed one is read whole, as its tag is checked before
    // any byte of it is used.
    FileStream file;
    FileBytes image;
    OpenResult result;
    FileReadError error = file.Open(path, kMaxSealedFileSize);
    if (error == FileReadError::kNone) {
        if (!IsSealedImage(file.Peek(kSealedMagic.size())))
            return OpenPlain(file, file.Size(), request, loaded);
        error = ReadWholeFile(path, kMaxSealedFileSize, image);
    }
    switch (error) {
        case FileReadError::kNone:
            return OpenImage(image, request, loaded);
        case FileReadError::kCannotOpen:
            result.status = ReadStatus::Error(ReadStatus::Code::kCannotOpen, "cannot open " + path);
            return result;
        case FileReadError::kTooLarge:
            result.status = ReadStatus::Error(ReadStatus::Code::kDamaged,
                                              "larger than any portfolio file can be");
            return result;
        case FileReadError::kReadFailed:
            result.status = ReadStatus::Error(ReadStatus::Code::kCannotOpen, "cannot read " + path);
            return result;
    }
    return result;
}

OpenResult OpenPortfolioImage(std::span<const std::uint8_t> image, const OpenRequest& request,
                              PortfolioFileContent& loaded) {
    return OpenImage(image, request, loaded);
}

}  // namespace falbrix
