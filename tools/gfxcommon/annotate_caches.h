// The annotator's caches (annotate.h): the text an annotation is kept in, with room to be read past
// its end, and the slots of a cache, which cost nothing until the first is filled. Only the
// annotator and the readers it hands its texts to (tables, JSON lines) use them.

#ifndef KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_CACHES_H
#define KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_CACHES_H

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

#include "chars.h"
#include "padding.h"

namespace gfxcommon {

// An annotation's text as an annotator keeps it: followed by kReadAhead bytes that may be read with
// it, so that it can be copied in fixed moves.
class PaddedText {
public:
    static constexpr std::size_t kReadAhead = kAnnotationReadablePast;
    std::string_view view() const { return {bytes_.get(), size_}; }
    std::size_t size() const { return size_; }
    void clear() { size_ = 0; }
    void truncate(std::size_t size) { size_ = std::min(size, size_); }
    // Appends the pieces (anything a std::string_view is made from), keeping what is there.
    template <typename... Pieces>
    void append(const Pieces&... pieces) {
        const std::size_t size = size_ + (std::string_view(pieces).size() + ...);
        if (capacity_ < size + kReadAhead) {
            capacity_ = std::max(2 * capacity_, size + kReadAhead);
            auto bigger = std::make_unique<char[]>(capacity_);
            if (size_ != 0) std::memcpy(bigger.get(), bytes_.get(), size_);
            bytes_ = std::move(bigger);
        }
        ((std::memcpy(bytes_.get() + size_, std::string_view(pieces).data(), std::string_view(pieces).size()),
          size_ += std::string_view(pieces).size()),
         ...);
    }
    void assign(std::string_view text) {
        if (capacity_ < text.size() + kReadAhead) {
            capacity_ = std::max(2 * capacity_, text.size() + kReadAhead);
            bytes_ = std::make_unique<char[]>(capacity_);
        }
        std::memcpy(bytes_.get(), text.data(), text.size());
        size_ = text.size();
    }

private:
    std::unique_ptr<char[]> bytes_;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
};

// The slots of a cache, made when the first entry is kept: until then every lookup reads slots
// that hold nothing, shared by every annotator. The first made are few, and all of them are
// made only once those few have been filled, so that an annotator made for one line (as the
// Python package makes them) costs next to nothing to make or to use; a slot is given by its
// place in the whole cache.
template <typename Slot, unsigned kBits>
class LazySlots {
public:
    static constexpr std::size_t kSize = std::size_t{1} << kBits;
    static constexpr std::size_t kFirstSize = std::min(kSize, std::size_t{16});
    const Slot& operator[](std::size_t slot) const { return slots_[slot & mask_]; }
    // The slot, to fill. Making the whole cache drops what the first few held, as a cache may.
    Slot& kept(std::size_t slot) {
        if (__builtin_expect(fillsBeforeMore_ == 0, 0)) makeMore();
        --fillsBeforeMore_;
        return kept_[slot & mask_];
    }
    // A slot that was filled, found by operator[] (or just kept): to change in place. Read where
    // operator[] reads, which then are the kept slots, so that a lookup's address serves both.
    Slot& filled(std::size_t slot) { return const_cast<Slot&>(slots_[slot & mask_]); }

private:
    [[gnu::noinline]] void makeMore() {
        const std::size_t size = kept_ == nullptr ? kFirstSize : kSize;
        // The first slots are kept, unchanged, as long as the cache: a text found in one of them
        // stays readable until the call that found it is over, as a slot's text always does.
        first_ = std::move(kept_);
        kept_ = std::make_unique<Slot[]>(size);
        slots_ = kept_.get();
        mask_ = size - 1;
        fillsBeforeMore_ = size < kSize ? size : ~std::size_t{0};
    }
    static const Slot* noneKept() {
        static const std::vector<Slot> none(kFirstSize);
        return none.data();
    }
    const Slot* slots_ = noneKept();
    std::size_t mask_ = kFirstSize - 1;
    std::unique_ptr<Slot[]> first_;
    std::unique_ptr<Slot[]> kept_;
    std::size_t fillsBeforeMore_ = 0;
};
// Which slot of each pair was filled last, for a cache of two ways: a new entry takes the other,
// so that two entries that share a pair stay together.
template <unsigned kBits>
class RecentWays {
public:
    void filled(std::size_t slot) { last_[slot >> 1] = static_cast<unsigned char>(slot & 1U); }
    std::size_t older(std::size_t slot) const { return newer(slot) ^ 1U; }
    std::size_t newer(std::size_t slot) const { return (slot & ~std::size_t{1}) | last_[slot >> 1]; }

private:
    std::array<unsigned char, std::size_t{1} << (kBits - 1)> last_{};
};

}  // namespace gfxcommon

#endif  // KORVANE_GRAPHICS_COMMON_TOOLS_GFXCOMMON_ANNOTATE_CACHES_H
