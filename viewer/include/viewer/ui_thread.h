// The one thread that owns the host and the plug-in. Front-ends hand it work and wait for the
// result; everything that calls into the plug-in runs here, one piece of work at a time.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <type_traits>

namespace viewer {

class UiThread {
 public:
  UiThread();
  // Finishes the work already handed over, then ends the thread.
  ~UiThread();
  UiThread(const UiThread&) = delete;
  UiThread& operator=(const UiThread&) = delete;

  // Runs `work` on the UI thread and waits for its result; what it throws is thrown here.
  // Called on the UI thread itself, it runs `work` at once.
  template <class Work>
  std::invoke_result_t<Work> run(Work&& work) {
    if (std::this_thread::get_id() == thread_.get_id()) return work();
    std::packaged_task<std::invoke_result_t<Work>()> task(std::forward<Work>(work));
    auto result = task.get_future();
    post([&task] { task(); });
    return result.get();
  }

 private:
  void post(std::function<void()> work);
  void loop();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> queue_;
  bool stopping_ = false;
  std::thread thread_;  // last: starts once the queue exists
};

}  // namespace viewer
