// The server's workers: started as requests need them, never more than the bound.
#include "worker_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>

namespace workbench {
namespace {

// Jobs that hold their worker until the gate opens, counting how many are held at once.
struct Gate {
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t waiting = 0;
  std::size_t mostWaiting = 0;
  std::size_t done = 0;
  bool open = false;

  void hold() {
    std::unique_lock lock(mutex);
    mostWaiting = std::max(mostWaiting, ++waiting);
    changed.notify_all();
    changed.wait(lock, [this] { return open; });
    --waiting;
    ++done;
  }
  // Waits (a generous bound against a hang, not a measure of time) until `count` jobs are held.
  bool held(std::size_t count) {
    std::unique_lock lock(mutex);
    return changed.wait_for(lock, std::chrono::seconds(30), [&] { return waiting == count; });
  }
  void release() {
    std::lock_guard lock(mutex);
    open = true;
    changed.notify_all();
  }
};

TEST(WorkerPool, StartsWithOneWorkerAndStartsAnotherForEachJobThatWouldWait) {
  WorkerPool pool(6);
  EXPECT_EQ(pool.workers(), 1U);
  Gate gate;
  // Each job waits for the others: they all finish only if each has a worker of its own.
  for (int i = 0; i < 6; ++i) pool.enqueue([&] { gate.hold(); });
  EXPECT_TRUE(gate.held(6));
  EXPECT_EQ(pool.workers(), 6U);
  gate.release();
  pool.shutdown();
  EXPECT_EQ(gate.done, 6U);
}

TEST(WorkerPool, BeyondTheBoundJobsWaitForAWorkerAndAllAreDone) {
  WorkerPool pool(3);
  Gate gate;
  for (int i = 0; i < 10; ++i) pool.enqueue([&] { gate.hold(); });
  EXPECT_TRUE(gate.held(3));
  EXPECT_EQ(pool.workers(), 3U);
  gate.release();
  // Shutting down lets the queued jobs finish first.
  pool.shutdown();
  EXPECT_EQ(gate.done, 10U);
  EXPECT_EQ(gate.mostWaiting, 3U);
}

}  // namespace
}  // namespace workbench
