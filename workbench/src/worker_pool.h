// The server's workers, started as requests need them: the server answers its first request
// without waiting for a pool it does not need yet, and a request that finds every worker busy
// starts another, up to a bound, so that the page's parallel requests never wait on one another
// while fewer than the bound are open.
#pragma once

#include <httplib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace workbench {

class WorkerPool final : public httplib::TaskQueue {
 public:
  // Starts one worker; at most `most` run at once.
  explicit WorkerPool(std::size_t most);
  ~WorkerPool() override;
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  void enqueue(std::function<void()> job) override;
  // Lets the workers finish the jobs queued and waits for them.
  void shutdown() override;

  std::size_t workers() const;

 private:
  void work();
  // Called with the lock held.
  void startWorker();

  const std::size_t most_;
  mutable std::mutex mutex_;
  std::condition_variable woken_;
  std::deque<std::function<void()>> jobs_;
  std::vector<std::thread> threads_;
  std::size_t idle_ = 0;  // workers waiting for a job
  bool shuttingDown_ = false;
};

}  // namespace workbench
