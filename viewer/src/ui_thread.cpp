/*
 * Runs posted work one item at a time, in the order posted, on a single thread of its own. post
 * appends under the mutex and wakes the loop; the destructor sets stopping_, wakes the loop and
 * joins it, so the object must outlive no work of its own.
 */
#include "viewer/ui_thread.h"

namespace viewer {

UiThread::UiThread() : thread_([this] { loop(); }) {}

UiThread::~UiThread() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  thread_.join();
}

void UiThread::post(std::function<void()> work) {
  {
    std::lock_guard lock(mutex_);
    queue_.push_back(std::move(work));
  }
  wake_.notify_one();
}

void UiThread::loop() {
  for (;;) {
    std::function<void()> work;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
      // After a stop the loop still drains the queue, so work posted before destruction runs
      // before join returns.
      if (queue_.empty()) return;
      work = std::move(queue_.front());
      queue_.pop_front();
    }
    // Run outside the lock, so the work may itself post more work without deadlocking.
    work();
  }
}

}  // namespace viewer
