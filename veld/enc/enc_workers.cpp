/*
 * Shares one batch of numbered tasks between the caller and the pool's threads. Run publishes the
 * batch under the mutex and bumps generation_ to wake the threads; they and the caller then draw
 * indices from next_ in Work, until finished_ reaches count_.
 */
#include "veld/enc/enc_workers.h"

#include <algorithm>

namespace veld::enc {

EncWorkers::EncWorkers(int threads) {
  if (threads <= 0) threads = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  threads = std::min(threads, 64);
  // Starts at 1 because the caller counts as a thread: threads = 4 spawns three.
  for (int i = 1; i < threads; ++i) threads_.emplace_back([this] { Loop(); });
}

EncWorkers::~EncWorkers() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : threads_) t.join();
}

// Takes tasks until none are left; called with the mutex held.
void EncWorkers::Work(std::unique_lock<std::mutex>& lock) {
  while (next_ < count_) {
    const int i = next_++;
    const std::function<void(int)>* task = task_;
    // Dropped while the task runs, so that other threads can draw indices meanwhile.
    lock.unlock();
    (*task)(i);
    lock.lock();
    if (++finished_ == count_) done_.notify_all();
  }
}

void EncWorkers::Loop() {
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t seen = generation_;
  for (;;) {
    wake_.wait(lock, [&] { return stop_ || generation_ != seen; });
    if (stop_) return;
    seen = generation_;
    Work(lock);
  }
}

void EncWorkers::Run(int count, const std::function<void(int)>& task) {
  if (count <= 0) return;
  if (threads_.empty() || count == 1) {
    for (int i = 0; i < count; ++i) task(i);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  task_ = &task;
  count_ = count;
  next_ = 0;
  finished_ = 0;
  ++generation_;
  wake_.notify_all();
  Work(lock);
  // The indices can run out while other threads are still inside the caller's task, which must
  // outlive those calls.
  done_.wait(lock, [&] { return finished_ == count_; });
  task_ = nullptr;
}

}  // namespace veld::enc
