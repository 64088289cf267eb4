#include "tools/seal_command.h"

#include <iostream>

#include "arithmetic/access_code.h"
#include "arithmetic/save_load.h"
#include "tools/cli_archive.h"
#include "tools/cli_code.h"
#include "tools/writer_lock.h"

namespace falbrix {

namespace {

// FILE as it is stored (no preparation for today), OUT locked first.
int Convert(const CliOptions& options, bool seal) {
    const std::optional<std::string> out = options.Own("--out");
    if (!out) return CliFail(std::string(seal ? "seal" : "unseal") + " needs --out OUT");
    FileLock lock;
    if (const auto refusal = LockForWriting(*out, lock)) return CliFail(*refusal);

    // The code is had once, before the read: it opens a sealed FILE and
    // seals OUT.
    CliCodeSource source(options.codeFile, options.file);
    std::optional<std::string> code = source.Code();
    if (!code) return CliFail(*source.Failure());
    SessionKey kept;
    PortfolioFileContent content;
    std::vector<std::uint8_t> own;
    // Unsealing a plain protected file needs its code as well.
    if (const auto failure =
            OpenForCli(options.file, source, nullptr, content, seal ? nullptr : &kept, &own)) {
        WipeCode(*code);
        return CliFail(*failure);
    }
    // The history goes with the portfolio: into the sealed file (the
    // folder's bookings of FILE with it), or, unsealed, into the folder's
    // archive.
    PortfolioHistory history;
    StartCliHistory(history, options, std::move(own));
    const auto writeWith = [&](const SessionKey* key) {
        const HistorySave saved = WriteWithHistory(
            history, content.portfolio.header, *out, [&](std::span<const std::uint8_t> image) {
                return WriteStoredPortfolio(*out, FileVersion{}, content, key, image);
            });
        if (saved.written && !saved.archiveError.empty())
            std::cerr << ArchiveUnwritableText(saved.archiveError) << "\n";
        return saved.written;
    };

    PortfolioHeader& header = content.portfolio.header;
    bool written = false;
    if (seal) {
        // As the window sets a code: the prompt on, the code's hashed form
        // in the header, so that the window keeps the file sealed.
        const auto stored = StoredAccessCode(*code);
        SessionKey sealWith;
        if (stored && *stored != kDefaultAccessCode && sealWith.Derive(*code)) {
            header.SetAccessPrompt(1);
            header.SetAccessCodeBytes(*stored);
            written = writeWith(&sealWith);
        }
    } else {
        header.SetAccessPrompt(0);
        header.SetAccessCodeBytes(kDefaultAccessCode);
        written = writeWith(nullptr);
    }
    WipeCode(*code);
    if (!written) return CliFail("cannot write " + *out);
    std::cout << options.file << (seal ? " sealed" : " unsealed") << ", written to " << *out
              << "\n";
    return 0;
}

int Seal(const CliOptions& options) {
    return Convert(options, true);
}

int Unseal(const CliOptions& options) {
    return Convert(options, false);
}

}  // namespace

const CliCommand kSealCommand{
    "seal",
    "seal FILE --code-file F --out OUT\n"
    "                                 FILE protected with the code in F (its first line)\n"
    "                                 and written sealed to OUT\n",
    {{"--out"}},
    Seal};

const CliCommand kUnsealCommand{
    "unseal",
    "unseal FILE --code-file F --out OUT\n"
    "                                 a sealed FILE opened with the code in F and written\n"
    "                                 to OUT in the clear, without code\n",
    {{"--out"}},
    Unseal};

}  // namespace falbrix
