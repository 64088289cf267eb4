// The stored-object format shared by the portfolio, currency and settings
// files: little-endian integers, each object as its int16 type number and
// then its own data.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace falbrix {

enum class StoredType : std::int16_t {
    kPosition = 100,
    kPortfolio = 101,
    kCurrencyTable = 102,
    kPositionList = 103,
    kProgramSettings = 104,
    kFileVersion = 105,
    kSpareEntry = 106,
    kSpareList = 107,
};

// The registered name of a type number, or nullptr for an unregistered one.
const char* StoredTypeName(std::int16_t type);

// The outcome of reading a file. Messages are for logs and the command-line
// tool; dialogs show their own German texts by code.
struct ReadStatus {
    enum class Code { kOk, kCannotOpen, kWrongVersion, kDamaged };
    Code code = Code::kOk;
    std::string message;

    bool ok() const { return code == Code::kOk; }
    static ReadStatus Ok() { return {}; }
    static ReadStatus Error(Code code, std::string message) { return {code, std::move(message)}; }
};

// Builds a byte image in a vector of type Image.
template <class Image>
class BasicByteWriter {
  public:
    void Int16(std::int16_t value) {
        const auto u = static_cast<std::uint16_t>(value);
        bytes_.push_back(static_cast<std::uint8_t>(u & 0xFF));
        bytes_.push_back(static_cast<std::uint8_t>(u >> 8));
    }
    void Type(StoredType type) { Int16(static_cast<std::int16_t>(type)); }
    void Byte(std::uint8_t value) { bytes_.push_back(value); }
    void Bytes(std::span<const std::uint8_t> data) {
        bytes_.insert(bytes_.end(), data.begin(), data.end());
    }
    void Reserve(std::size_t n) { bytes_.reserve(n); }
    const Image& Data() const { return bytes_; }
    Image Take() { return std::move(bytes_); }

  private:
    Image bytes_;
};

using ByteWriter = BasicByteWriter<std::vector<std::uint8_t>>;

// Reads from a byte image; every read checks the bytes left first.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> data) : data_(data) {}

    std::size_t Offset() const { return pos_; }
    std::size_t Remaining() const { return data_.size() - pos_; }

    bool Int16(std::int16_t& value) {
        if (Remaining() < 2) return false;
        value = static_cast<std::int16_t>(data_[pos_] | (data_[pos_ + 1] << 8));
        pos_ += 2;
        return true;
    }
    bool Byte(std::uint8_t& value) {
        if (Remaining() < 1) return false;
        value = data_[pos_++];
        return true;
    }
    // The next n bytes, or an empty span when fewer remain.
    bool Bytes(std::size_t n, std::span<const std::uint8_t>& out) {
        if (Remaining() < n) return false;
        out = data_.subspan(pos_, n);
        pos_ += n;
        return true;
    }

  private:
    std::span<const std::uint8_t> data_;
    std::size_t pos_ = 0;
};

}  // namespace falbrix
