// The handles the host gives a plug-in are numbers, not addresses: what kind of handle it is, the
// table it was made in (an open document's slot, or 0 for the host's own tables), the generation
// of the slot and the slot's index. Turning one back into its record is an index into a flat
// table and a comparison; a handle whose slot was freed and used again, whose document was
// closed or read again, or that was never made here is refused, however its bits look.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

namespace viewer {

enum class HandleKind : std::uint8_t {
  Object = 1,
  Annotation,
  Page,
  WordFinder,
  Stream,
  Text,
  Callback,
  PDDoc,
  AVDoc,
  CosDoc,
  PageView,
};

// An object or annotation handle is the engine's own handle (which fills the low 52 bits: its
// slot and its table's generation) with the kind and the document's slot above it; every other
// handle keeps 20 bits of generation there.
struct HandleBits {
  static constexpr int kIndexBits = 32;
  static constexpr int kGenerationBits = 20;
  static constexpr int kTableBits = 8;
  static constexpr int kTableShift = kIndexBits + kGenerationBits;
  static constexpr int kKindShift = kTableShift + kTableBits;
  static constexpr std::uint64_t kLowMask = (std::uint64_t{1} << kTableShift) - 1;
  static constexpr std::uint32_t kTables = 1u << kTableBits;

  HandleKind kind;
  std::uint32_t table;
  std::uint64_t low;  // generation and index, or the engine's handle

  std::uint32_t generation() const { return static_cast<std::uint32_t>(low >> kIndexBits); }
  std::uint32_t index() const { return static_cast<std::uint32_t>(low); }

  template <typename Handle>
  static HandleBits of(Handle handle) {
    const auto bits = static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(handle));
    return {static_cast<HandleKind>(bits >> kKindShift),
            static_cast<std::uint32_t>(bits >> kTableShift) & (kTables - 1), bits & kLowMask};
  }

  template <typename Handle>
  Handle as() const {
    const std::uint64_t bits = std::uint64_t{static_cast<std::uint8_t>(kind)} << kKindShift |
                               std::uint64_t{table} << kTableShift | (low & kLowMask);
    return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(bits));
  }

  static std::uint64_t lowOf(std::uint32_t generation, std::uint32_t index) {
    return std::uint64_t{generation} << kIndexBits | index;
  }
};

// A generation no slot of any table had before, until they wrap around after about a million.
std::uint32_t nextGeneration();

// Records behind the handles of one kind, in one flat table. A freed slot is used again under a
// new generation; clear() frees them all at once.
template <typename Record, typename Handle, HandleKind kKind>
class HandleTable {
 public:
  explicit HandleTable(std::uint32_t table = 0) : table_(table) {}

  template <typename... Fields>
  Handle make(Fields&&... fields) {
    std::uint32_t index;
    if (free_.empty()) {
      index = static_cast<std::uint32_t>(slots_.size());
      slots_.push_back(Slot{Record{std::forward<Fields>(fields)...}, 0, false});
    } else {
      index = free_.back();
      slots_[index].record = Record{std::forward<Fields>(fields)...};
      free_.pop_back();
    }
    Slot& slot = slots_[index];
    slot.generation = nextGeneration();
    slot.live = true;
    ++live_;
    return HandleBits{kKind, table_, HandleBits::lowOf(slot.generation, index)}
        .template as<Handle>();
  }

  // The record behind `handle`, or null when this table did not make it or has freed it since.
  // Records stay where they are while the table grows.
  Record* find(Handle handle) {
    const auto bits = HandleBits::of(handle);
    if (bits.kind != kKind || bits.table != table_ || bits.index() >= slots_.size()) return nullptr;
    Slot& slot = slots_[bits.index()];
    return slot.live && slot.generation == bits.generation() ? &slot.record : nullptr;
  }

  void erase(Handle handle) {
    if (find(handle) == nullptr) return;
    const std::uint32_t index = HandleBits::of(handle).index();
    slots_[index].live = false;
    slots_[index].record = Record{};
    free_.push_back(index);
    --live_;
  }

  void clear() {
    slots_.clear();
    free_.clear();
    live_ = 0;
  }

  std::size_t size() const { return live_; }

  template <typename Visit>
  void forEach(Visit&& visit) {
    for (Slot& slot : slots_) {
      if (slot.live) visit(slot.record);
    }
  }

 private:
  struct Slot {
    Record record;
    std::uint32_t generation;
    bool live;
  };
  std::uint32_t table_;
  std::deque<Slot> slots_;  // a deque: a record's address holds while the table grows
  std::vector<std::uint32_t> free_;
  std::size_t live_ = 0;
};

}  // namespace viewer
