// The sorted collection with a cursor that holds positions, sold positions and
// spare entries. Its capacity bookkeeping (Limit, Delta) is kept because the
// files store it.
#pragma once

#include <cstdint>
#include <vector>

#include "data/large_block_allocator.h"

namespace falbrix {

// Counts are stored as signed 16-bit numbers, which bounds every list.
inline constexpr int kMaxListItems = 32767;
inline constexpr std::int16_t kDefaultLimit = 100;
inline constexpr std::int16_t kDefaultDelta = 10;

template <class Item>
class RecordList {
  public:
    using ItemVector = std::vector<Item, LargeBlockAllocator<Item>>;

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    const Item& At(int index) const { return items_[static_cast<std::size_t>(index)]; }
    const ItemVector& Items() const { return items_; }

    std::int16_t Current() const { return current_; }
    bool AddMode() const { return addMode_; }
    std::int16_t Limit() const { return limit_; }
    std::int16_t Delta() const { return delta_; }

    // Cursor to item 0 and its record into buffer; an empty list changes nothing.
    bool First(Item& buffer) {
        addMode_ = false;
        if (items_.empty()) return false;
        current_ = 0;
        buffer = items_[0];
        return true;
    }
    // One step on; at the last item nothing moves and buffer keeps its record.
    bool Next(Item& buffer) {
        addMode_ = false;
        if (items_.empty() || current_ >= Count() - 1) return false;
        ++current_;
        buffer = items_[static_cast<std::size_t>(current_)];
        return true;
    }
    // One step back; at item 0 nothing changes.
    bool Prev(Item& buffer) {
        addMode_ = false;
        if (items_.empty() || current_ <= 0) return false;
        --current_;
        buffer = items_[static_cast<std::size_t>(current_)];
        return true;
    }
    // First, then Next `index` times (none for 0 or -1), which stops on the
    // last item when the index lies beyond it. False on an empty list.
    bool Seek(int index, Item& buffer) {
        if (!First(buffer)) return false;
        for (int i = 0; i < index && Next(buffer); ++i) {
        }
        return true;
    }
    void SetAddMode() { addMode_ = true; }

    // Leaves the list as a walk with First and Next over every item does: the
    // cursor on the last item (unchanged when empty), AddMode cleared; no
    // record is copied on the way.
    void FinishWalk() {
        addMode_ = false;
        if (!items_.empty()) current_ = static_cast<std::int16_t>(Count() - 1);
    }

    // The item at index, changed where it stands. Only for changes that keep
    // its kind and title: a Put would move it behind items with equal keys,
    // so a walk that Puts every item would meet one twice and skip its twin.
    Item& MutableAt(int index) { return items_[static_cast<std::size_t>(index)]; }

    // Copies the item at the cursor into buffer and removes it.
    bool Take(Item& buffer) {
        addMode_ = false;
        if (!CursorValid()) return false;
        buffer = items_[static_cast<std::size_t>(current_)];
        items_.erase(items_.begin() + current_);
        if (current_ >= Count()) --current_;
        return true;
    }

    // Replaces the item at the cursor (AddMode false) or adds one (AddMode
    // true) and puts it at its sorted place; the cursor keeps its number.
    // False, and nothing changed, when adding to a full list.
    bool PutItem(const Item& item) {
        const bool replace = !addMode_ && CursorValid();
        addMode_ = false;
        if (!replace && Count() >= kMaxListItems) return false;
        if (replace) items_.erase(items_.begin() + current_);
        Insert(item);
        return true;
    }

    // Index at which a new item is inserted: the first item that comes after it.
    int InsertionIndex(const Item& item) const {
        int low = 0, high = Count();
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (ComesAfter(items_[static_cast<std::size_t>(mid)], item))
                high = mid;
            else
                low = mid + 1;
        }
        return low;
    }

    // For the file reader: the stored state, items in file order, unsorted.
    void Restore(ItemVector items, std::int16_t limit, std::int16_t delta, std::int16_t current,
                 bool addMode) {
        items_ = std::move(items);
        limit_ = limit;
        delta_ = delta;
        current_ = current;
        addMode_ = addMode;
    }

    friend bool operator==(const RecordList&, const RecordList&) = default;

  private:
    bool CursorValid() const { return current_ >= 0 && current_ < Count(); }

    void Insert(const Item& item) {
        if (Count() >= limit_) {
            const int grown = limit_ + (delta_ > 0 ? delta_ : 1);
            limit_ = static_cast<std::int16_t>(grown > kMaxListItems ? kMaxListItems : grown);
        }
        items_.insert(items_.begin() + InsertionIndex(item), item);
    }

    ItemVector items_;
    std::int16_t limit_ = kDefaultLimit;
    std::int16_t delta_ = kDefaultDelta;
    std::int16_t current_ = 0;
    bool addMode_ = false;
};

}  // namespace falbrix
