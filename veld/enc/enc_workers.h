// A small pool of worker threads that runs numbered tasks in parallel; the caller's
// thread works too. With one thread everything runs on the caller's thread.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace veld::enc {

class EncWorkers {
 public:
  // threads: all threads including the caller's (0: one per processor).
  explicit EncWorkers(int threads);
  ~EncWorkers();
  EncWorkers(const EncWorkers&) = delete;
  EncWorkers& operator=(const EncWorkers&) = delete;

  // Runs task(i) for every i in [0, count) and returns when all have finished.
  void Run(int count, const std::function<void(int)>& task);

 private:
  void Loop();
  void Work(std::unique_lock<std::mutex>& lock);

  std::vector<std::thread> threads_;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  const std::function<void(int)>* task_ = nullptr;
  int count_ = 0, next_ = 0, finished_ = 0;
  uint64_t generation_ = 0;
  bool stop_ = false;
};

}  // namespace veld::enc
