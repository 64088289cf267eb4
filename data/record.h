// A fixed-layout record kept as its byte image, with typed access at offsets.
// Records are what files hold; keeping the bytes means a record read from a
// file is written back unchanged, bytes after a text's terminator included.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "data/cp1252.h"
#include "data/real48.h"

namespace falbrix {

enum class FieldType { Text, Date, Real, RealArray, Int16, Byte };

struct FieldInfo {
    const char* name;
    FieldType type;
    std::size_t offset;
    std::size_t width;
};

template <std::size_t N>
class RecordImage {
  public:
    static constexpr std::size_t kSize = N;

    RecordImage() : bytes_{} {}
    // A record from its stored bytes (N of them at data); nothing is zeroed first.
    explicit RecordImage(const std::uint8_t* data) { std::memcpy(bytes_.data(), data, N); }

    std::array<std::uint8_t, N>& Bytes() { return bytes_; }
    const std::array<std::uint8_t, N>& Bytes() const { return bytes_; }

    double RealAt(std::size_t offset) const { return DecodeReal48(bytes_.data() + offset); }
    void SetRealAt(std::size_t offset, double value) {
        EncodeReal48(value, bytes_.data() + offset);
    }

    std::int16_t Int16At(std::size_t offset) const {
        return static_cast<std::int16_t>(bytes_[offset] | (bytes_[offset + 1] << 8));
    }
    void SetInt16At(std::size_t offset, std::int16_t value) {
        const auto u = static_cast<std::uint16_t>(value);
        bytes_[offset] = static_cast<std::uint8_t>(u & 0xFF);
        bytes_[offset + 1] = static_cast<std::uint8_t>(u >> 8);
    }

    // The stored bytes of a text up to its terminator (or the whole field
    // when a damaged record has none).
    std::string RawTextAt(std::size_t offset, std::size_t width) const {
        const auto* p = reinterpret_cast<const char*>(bytes_.data() + offset);
        return std::string(p, strnlen(p, width));
    }
    // Stores bytes as a text, cut to width - 1, and zero-fills the rest.
    void SetRawTextAt(std::size_t offset, std::size_t width, std::string_view raw) {
        const std::size_t n = raw.size() < width - 1 ? raw.size() : width - 1;
        std::memset(bytes_.data() + offset, 0, width);
        std::memcpy(bytes_.data() + offset, raw.data(), n);
    }

    std::string TextAt(std::size_t offset, std::size_t width) const {
        return Utf8FromCp1252(RawTextAt(offset, width));
    }
    // False, and the field unchanged, when the text has a character without a
    // cp1252 form. A longer text is cut to the field, as the entry fields do.
    bool SetTextAt(std::size_t offset, std::size_t width, std::string_view utf8) {
        const auto raw = Cp1252FromUtf8(utf8);
        if (!raw) return false;
        SetRawTextAt(offset, width, *raw);
        return true;
    }

    friend bool operator==(const RecordImage&, const RecordImage&) = default;

  protected:
    // Index into a Real48 array field; an index from a damaged record (a kind
    // out of range, say) is held inside the array instead of reading past it.
    static constexpr std::size_t Slot(int index, std::size_t width) {
        const int last = static_cast<int>(width / 6) - 1;
        return static_cast<std::size_t>(index < 0 ? 0 : index > last ? last : index);
    }

    std::array<std::uint8_t, N> bytes_;
};

// Accessors generated from a field list X(type, Name, offset, width).
#define FALBRIX_FIELD_ACCESSORS(type, Name, offset, width) \
    FALBRIX_ACCESSOR_##type(Name, offset, width)
#define FALBRIX_ACCESSOR_Text(Name, offset, width)         \
    static constexpr std::size_t k##Name##Offset = offset; \
    std::string Name() const {                             \
        return TextAt(offset, width);                      \
    }                                                      \
    bool Set##Name(std::string_view utf8) {                \
        return SetTextAt(offset, width, utf8);             \
    }
// Dates are parsed from their stored bytes (Name##Bytes): a damaged byte of
// 0x80 or above is two bytes in UTF-8 and would shift the parts.
#define FALBRIX_ACCESSOR_Date(Name, offset, width)                               \
    FALBRIX_ACCESSOR_Text(Name, offset, width) std::string Name##Bytes() const { \
        return RawTextAt(offset, width);                                         \
    }
#define FALBRIX_ACCESSOR_Real(Name, offset, width)         \
    static constexpr std::size_t k##Name##Offset = offset; \
    double Name() const {                                  \
        return RealAt(offset);                             \
    }                                                      \
    void Set##Name(double value) {                         \
        SetRealAt(offset, value);                          \
    }
#define FALBRIX_ACCESSOR_RealArray(Name, offset, width)    \
    static constexpr std::size_t k##Name##Offset = offset; \
    double Name(int index) const {                         \
        return RealAt(offset + 6 * Slot(index, width));    \
    }                                                      \
    void Set##Name(int index, double value) {              \
        SetRealAt(offset + 6 * Slot(index, width), value); \
    }
#define FALBRIX_ACCESSOR_Int16(Name, offset, width)        \
    static constexpr std::size_t k##Name##Offset = offset; \
    std::int16_t Name() const {                            \
        return Int16At(offset);                            \
    }                                                      \
    void Set##Name(std::int16_t value) {                   \
        SetInt16At(offset, value);                         \
    }
#define FALBRIX_ACCESSOR_Byte(Name, offset, width)         \
    static constexpr std::size_t k##Name##Offset = offset; \
    std::uint8_t Name() const {                            \
        return bytes_[offset];                             \
    }                                                      \
    void Set##Name(std::uint8_t value) {                   \
        bytes_[offset] = value;                            \
    }

#define FALBRIX_FIELD_INFO(type, Name, offset, width) \
    FieldInfo{#Name, FieldType::type, offset, width},

// True when the fields follow each other without gap or overlap and fill the record.
template <class Fields>
constexpr bool FieldsTile(const Fields& fields, std::size_t size) {
    std::size_t at = 0;
    for (const FieldInfo& f : fields) {
        if (f.offset != at) return false;
        at += f.width;
    }
    return at == size;
}

}  // namespace falbrix
