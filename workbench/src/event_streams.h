// The open event streams of the page's tabs. Each holds one of the server's workers while it
// is open, so their number is bounded: a new stream beyond the bound ends the oldest, and the
// workers left always answer the API, however many tabs are open.
#pragma once

#include <atomic>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace workbench {

class EventStreams {
 public:
  // `wake` releases every stream waiting for a change, so that one told to end notices.
  EventStreams(std::size_t most, std::function<void()> wake)
      : most_(most), wake_(std::move(wake)) {}

  // A stream that ends when `ended` is set or when it is let go.
  class Stream {
   public:
    Stream(EventStreams& streams, std::shared_ptr<std::atomic<bool>> ended)
        : streams_(&streams), ended_(std::move(ended)) {}
    Stream(Stream&&) = default;
    Stream& operator=(Stream&&) = default;
    ~Stream() {
      if (streams_ != nullptr && ended_) streams_->forget(ended_);
    }
    const std::atomic<bool>& ended() const { return *ended_; }

   private:
    EventStreams* streams_;
    std::shared_ptr<std::atomic<bool>> ended_;
  };

  Stream open() {
    auto ended = std::make_shared<std::atomic<bool>>(false);
    bool woken = false;
    {
      std::lock_guard lock(mutex_);
      open_.push_back(ended);
      while (open_.size() > most_) {
        *open_.front() = true;
        open_.pop_front();
        woken = true;
      }
    }
    if (woken) wake_();
    return Stream(*this, std::move(ended));
  }

  std::size_t count() const {
    std::lock_guard lock(mutex_);
    return open_.size();
  }

 private:
  void forget(const std::shared_ptr<std::atomic<bool>>& ended) {
    std::lock_guard lock(mutex_);
    std::erase(open_, ended);
  }

  const std::size_t most_;
  const std::function<void()> wake_;
  mutable std::mutex mutex_;
  std::deque<std::shared_ptr<std::atomic<bool>>> open_;
};

}  // namespace workbench
