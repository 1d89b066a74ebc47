#include "worker_pool.h"

#include <system_error>
#include <utility>

namespace workbench {

WorkerPool::WorkerPool(std::size_t most) : most_(most) {
  std::lock_guard lock(mutex_);
  startWorker();
}

WorkerPool::~WorkerPool() { shutdown(); }

void WorkerPool::enqueue(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
    // Every waiting worker may be on its way to a job queued before. Once shut down no worker
    // starts: none would be joined.
    if (jobs_.size() > idle_ && threads_.size() < most_ && !shuttingDown_) {
      try {
        startWorker();
      } catch (const std::system_error&) {
        // No thread to be had now: the job waits for a worker already running.
      }
    }
  }
  woken_.notify_one();
}

void WorkerPool::shutdown() {
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    shuttingDown_ = true;
    threads = std::move(threads_);
    threads_.clear();
  }
  woken_.notify_all();
  for (std::thread& thread : threads) thread.join();
}

std::size_t WorkerPool::workers() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

void WorkerPool::startWorker() {
  threads_.emplace_back([this] { work(); });
  ++idle_;  // on its way to wait for a job
}

void WorkerPool::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    woken_.wait(lock, [this] { return !jobs_.empty() || shuttingDown_; });
    --idle_;
    if (jobs_.empty()) return;  // shutting down, nothing left to do
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.unlock();
    job();
    job = nullptr;
    lock.lock();
    ++idle_;
  }
}

}  // namespace workbench
