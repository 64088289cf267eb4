/*
 * Turns the content of a portfolio into its stored byte image and back. Encode and Decode walk the
 * same sequence: file version, portfolio with positions and header, transactions, spare entries. A
 * change to one therefore needs the same change in the other. The Decoder's steps consume one
 * reader in order, and the first failing ReadStatus goes straight up to the caller. The public
 * functions choose the source or target, a memory image or a file, and turn file errors into a
 * ReadStatus.
 */
#include "data/portfolio_file.h"

#include <sstream>

#include "data/file_io.h"

namespace falbrix {

namespace {

using Code = ReadStatus::Code;

// Writes 6 bytes of head, the items each behind its own type tag, and 4 bytes of tail.
// Decoder::List reads exactly this layout.
template <class Writer, class Item>
void EncodeList(Writer& w, const RecordList<Item>& list, StoredType itemType) {
    w.Int16(static_cast<std::int16_t>(list.Count()));
    w.Int16(list.Limit());
    w.Int16(list.Delta());
    for (const Item& item : list.Items()) {
        w.Type(itemType);
        w.Bytes(item.Bytes());
    }
    w.Byte(0);  // duplicates flag of a sorted collection
    w.Int16(list.Current());
    w.Byte(list.AddMode() ? 1 : 0);
}

// Over a ByteReader (an image in memory) or a FileStream (a file as it is
// read): the same checks, the records straight into lists reserved from
// their counts.
template <class Reader>
class Decoder {
  public:
    explicit Decoder(Reader& reader) : r_(reader) {}

    // The offset is taken at the moment of the call, so a step must fail before it reads any
    // further.
    ReadStatus Fail(const std::string& what) const {
        std::ostringstream s;
        s << what << " (at byte " << r_.Offset() << ")";
        return ReadStatus::Error(Code::kDamaged, s.str());
    }

    // Consumes one type tag. On a mismatch the message names the type found as well as the place,
    // with "unregistered" for a number that has no name.
    ReadStatus ExpectType(StoredType expected, const char* where) {
        std::int16_t type = 0;
        if (!r_.Int16(type)) return Fail(std::string("file ends before ") + where);
        if (type != static_cast<std::int16_t>(expected)) {
            const char* name = StoredTypeName(type);
            std::ostringstream s;
            s << "type " << type << " (" << (name ? name : "unregistered") << ") where " << where
              << " was expected";
            return Fail(s.str());
        }
        return ReadStatus::Ok();
    }

    // Collects the items in a local vector and touches the list only in the final Restore, so a
    // failure on the way leaves the list as it was.
    template <class Item>
    ReadStatus List(RecordList<Item>& list, StoredType itemType, const char* name) {
        std::int16_t count = 0, limit = 0, delta = 0;
        if (!r_.Int16(count) || !r_.Int16(limit) || !r_.Int16(delta))
            return Fail(std::string("file ends inside the head of the ") + name);
        if (count < 0) return Fail(std::string("negative count in the ") + name);
        // As the count is not negative here, this also rules out a negative limit.
        if (limit < count) return Fail(std::string("limit below count in the ") + name);
        // The 2 is the type tag ahead of each record: a position takes 294 bytes, a spare entry
        // 67.
        const std::size_t itemBytes = 2 + Item::kSize;
        // Checked before the reserve, so a damaged count cannot claim memory for records that are
        // not there: 1000 positions need 294,000 bytes left. The cast cannot wrap, since negative
        // counts are already refused.
        if (static_cast<std::size_t>(count) * itemBytes > r_.Remaining())
            return Fail(std::string("count of the ") + name + " exceeds the bytes left");
        typename RecordList<Item>::ItemVector items;
        items.reserve(static_cast<std::size_t>(count));
        // The item type must be a registered one, because its name is joined into error texts as a
        // C string.
        const char* itemName = StoredTypeName(static_cast<std::int16_t>(itemType));
        for (int i = 0; i < count; ++i) {
            if (auto status = ExpectType(itemType, itemName); !status.ok()) return status;
            std::span<const std::uint8_t> bytes;
            // A file cut short since its size was taken ends here.
            if (!r_.Bytes(Item::kSize, bytes))
                return Fail(std::string("file ends inside the ") + name);
            // The constructor gets a bare pointer; the Bytes call before it has made sure that
            // Item::kSize bytes stand behind it.
            items.emplace_back(bytes.data());
        }
        // The duplicates byte is read only to get past it. Any nonzero add mode counts as true and
        // is written back as 1.
        std::uint8_t duplicates = 0, addMode = 0;
        std::int16_t current = 0;
        if (!r_.Byte(duplicates) || !r_.Int16(current) || !r_.Byte(addMode))
            return Fail(std::string("file ends inside the tail of the ") + name);
        // A cursor outside the list would point at no item; hold it at the ends.
        const std::int16_t highest = count > 0 ? static_cast<std::int16_t>(count - 1) : 0;
        // With 5 items the cursor may be -1 to 4, so a stored 9 becomes 4. An empty list keeps -1
        // or 0.
        if (current < -1) current = -1;
        if (current > highest) current = highest;
        list.Restore(std::move(items), limit, delta, current, addMode != 0);
        return ReadStatus::Ok();
    }

    ReadStatus Header(PortfolioHeader& header) {
        std::span<const std::uint8_t> bytes;
        if (!r_.Bytes(PortfolioHeader::kSize, bytes))
            return Fail("file ends inside the portfolio header");
        // Overwrites all 505 bytes, so nothing remains of the defaults a new Portfolio starts
        // with.
        std::copy(bytes.begin(), bytes.end(), header.Bytes().begin());
        return ReadStatus::Ok();
    }

    Reader& reader() { return r_; }

  private:
    Reader& r_;
};

// The image in a vector of type Image.
template <class Image>
Image Encode(const FileVersion& version, const PortfolioFileContent& content) {
    BasicByteWriter<Image> w;
    // The exact size of the image, so the writer need not grow. The 545 bytes of an empty file are
    // four type tags (8), the version (2), three lists without items (30) and the header (505).
    // Two positions and one spare entry give 545 + 588 + 67 = 1200.
    w.Reserve(kEmptyPortfolioFileSize +
              kStoredPositionSize *
                  (content.portfolio.positions.Count() + content.transactions.Count()) +
              kStoredSpareEntrySize * content.spare.Count());
    w.Type(StoredType::kFileVersion);
    w.Int16(version.version);
    w.Type(StoredType::kPortfolio);
    EncodeList(w, content.portfolio.positions, StoredType::kPosition);
    // The header has no type tag of its own; it is part of the portfolio object and follows the
    // position list directly.
    w.Bytes(content.portfolio.header.Bytes());
    w.Type(StoredType::kPositionList);
    EncodeList(w, content.transactions, StoredType::kPosition);
    w.Type(StoredType::kSpareList);
    EncodeList(w, content.spare, StoredType::kSpareEntry);
    return w.Take();
}

bool NothingFollows(ByteReader& r) {
    return r.Remaining() == 0;
}
// Nor did the file grow while it was read.
bool NothingFollows(FileStream& r) {
    return r.AtEnd();
}

template <class Reader>
ReadStatus Decode(Reader& reader, std::int16_t dataVersion, PortfolioFileContent& out) {
    Decoder<Reader> d(reader);
    if (auto s = d.ExpectType(StoredType::kFileVersion, "FileVersion"); !s.ok()) return s;
    std::int16_t version = 0;
    if (!d.reader().Int16(version)) return d.Fail("file ends inside the file version");
    // Tested before anything else is decoded, so a file of another version is reported as such and
    // not as damaged.
    if (version != dataVersion) {
        std::ostringstream s;
        s << "file version " << version << ", this program reads version " << dataVersion;
        return ReadStatus::Error(Code::kWrongVersion, s.str());
    }
    // Everything is read into this local object and moved to the caller's only after the last
    // check, so the caller never sees half a file.
    PortfolioFileContent content;
    if (auto s = d.ExpectType(StoredType::kPortfolio, "Portfolio"); !s.ok()) return s;
    if (auto s = d.List(content.portfolio.positions, StoredType::kPosition, "position list");
        !s.ok())
        return s;
    if (auto s = d.Header(content.portfolio.header); !s.ok()) return s;
    if (auto s = d.ExpectType(StoredType::kPositionList, "PositionList"); !s.ok()) return s;
    if (auto s = d.List(content.transactions, StoredType::kPosition, "transaction list"); !s.ok())
        return s;
    if (auto s = d.ExpectType(StoredType::kSpareList, "SpareList"); !s.ok()) return s;
    if (auto s = d.List(content.spare, StoredType::kSpareEntry, "spare list"); !s.ok()) return s;
    if (!NothingFollows(d.reader())) return d.Fail("bytes left after the spare list");
    out = std::move(content);
    return ReadStatus::Ok();
}

}  // namespace

std::vector<std::uint8_t> EncodePortfolioFile(const FileVersion& version,
                                              const PortfolioFileContent& content) {
    return Encode<std::vector<std::uint8_t>>(version, content);
}

ReadStatus DecodePortfolioFile(std::span<const std::uint8_t> image, std::int16_t dataVersion,
                               PortfolioFileContent& out) {
    ByteReader reader(image);
    return Decode(reader, dataVersion, out);
}

ReadStatus DecodePortfolioFile(FileStream& file, std::int16_t dataVersion,
                               PortfolioFileContent& out) {
    ReadStatus status = Decode(file, dataVersion, out);
    // A failing device shows as a file that ends early; say what it was.
    if (file.Failed()) return ReadStatus::Error(Code::kCannotOpen, "cannot read " + file.Path());
    return status;
}

bool WritePortfolioFile(const std::string& path, const FileVersion& version,
                        const PortfolioFileContent& content) {
    // In large blocks: a process writing its first file of millions of
    // bytes then takes a few page faults, not thousands.
    return WriteFileAtomically(path, Encode<FileBytes>(version, content));
}

ReadStatus ReadPortfolioFile(const std::string& path, std::int16_t dataVersion,
                             PortfolioFileContent& out) {
    FileStream file;
    // A file over the limit counts as damaged, not as unopenable: no valid image is longer than
    // three lists at their bound allow.
    switch (file.Open(path, kMaxPortfolioFileSize)) {
        case FileReadError::kNone:
            break;
        case FileReadError::kCannotOpen:
            return ReadStatus::Error(Code::kCannotOpen, "cannot open " + path);
        case FileReadError::kTooLarge:
            return ReadStatus::Error(Code::kDamaged, "larger than any portfolio file can be");
        case FileReadError::kReadFailed:
            return ReadStatus::Error(Code::kCannotOpen, "cannot read " + path);
    }
    return DecodePortfolioFile(file, dataVersion, out);
}

}  // namespace falbrix
