// Writes the seed inputs of the sealed_file target into a folder: sealed
// images of the empty portfolio and of the sample, and the damages the
// reader must refuse. Sealed with the target's cheap derivation, so the
// target opens them; a fresh nonce each run, so the files differ per run.
//   falbrix-sealed-seeds OUTDIR [PORTFOLIO...]
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "data/portfolio_file.h"
#include "fuzz/fuzz_targets.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

bool Write(const std::filesystem::path& path, const Bytes& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace falbrix;
    if (argc < 2) {
        std::cerr << "usage: falbrix-sealed-seeds OUTDIR [PORTFOLIO...]\n";
        return 1;
    }
    const std::filesystem::path out(argv[1]);
    std::filesystem::create_directories(out);
    std::vector<std::pair<std::string, Bytes>> plains = {
        {"empty", EncodePortfolioFile(FileVersion{}, PortfolioFileContent{})}};
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        plains.emplace_back(std::filesystem::path(argv[i]).stem().string(),
                            Bytes(std::istreambuf_iterator<char>(in), {}));
    }
    bool ok = true;
    for (const auto& [name, plain] : plains) {
        const Bytes sealed = fuzz::SealedForFuzzing(plain);
        if (sealed.empty()) return 1;
        Bytes cut(sealed.begin(), sealed.end() - 7);
        Bytes tag = sealed;
        tag.back() ^= 0x01;
        ok = ok && Write(out / (name + ".sealed"), sealed) &&
             Write(out / (name + "-other-code.sealed"), fuzz::SealedForFuzzing(plain, "anders")) &&
             Write(out / (name + "-cut.sealed"), cut) && Write(out / (name + "-tag.sealed"), tag) &&
             Write(out / (name + ".plain"), plain);
    }
    return ok ? 0 : 1;
}
