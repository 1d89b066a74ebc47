// Records the host hands out as opaque handles. A handle coming back from a plug-in is looked up
// before it is used, so a stale, foreign or made-up pointer is refused instead of dereferenced.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <utility>

namespace viewer {

template <typename Record>
class Pool {
 public:
  template <typename... Fields>
  Record* make(Fields&&... fields) {
    auto record = std::make_unique<Record>(Record{std::forward<Fields>(fields)...});
    Record* handle = record.get();
    records_.emplace(handle, std::move(record));
    return handle;
  }
  // The record behind `handle`, or null when this pool never made it (or erased it).
  Record* find(const void* handle) const {
    auto it = records_.find(static_cast<const Record*>(handle));
    return it == records_.end() ? nullptr : it->second.get();
  }
  void erase(const void* handle) { records_.erase(static_cast<const Record*>(handle)); }
  void clear() { records_.clear(); }
  std::size_t size() const { return records_.size(); }

  template <typename Visit>
  void forEach(Visit&& visit) {
    for (auto& [handle, record] : records_) visit(*record);
  }

 private:
  std::unordered_map<const Record*, std::unique_ptr<Record>> records_;
};

}  // namespace viewer
