// Many movies opened, read and closed at once from several threads, sharing the service
// threads.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

#include "tests/support/small_movies.h"
#include "veld/io/service_thread.h"

using veldtest::Payload;
using veldtest::TempDir;

TEST(Stress, OpenReadCloseFromSeveralThreads) {
  TempDir dir;
  constexpr int kFiles = 4;
  std::vector<std::string> paths;
  std::vector<std::vector<uint8_t>> memory;
  for (int f = 0; f < kFiles; ++f) {
    veld::MovieSpec spec;
    spec.RateNum = 10;
    veld::MovieWriter w(spec);
    for (uint32_t i = 0; i < 50; ++i) w.AddFrame(Payload(4000 + 1000 * f + (i % 7) * 4, i), i % 5 == 0);
    std::string name = std::to_string(f);
    name += ".veld";
    paths.push_back(dir.File(name));
    ASSERT_TRUE(w.WriteFile(paths.back()));
    memory.push_back(w.Build());
  }
  std::atomic<int> failures{0};
  auto worker = [&](int id) {
    for (int iter = 0; iter < 12; ++iter) {
      int f = (id + iter) % kFiles;
      uint32_t flags = (iter % 3 == 0) ? uint32_t{VELD_OPEN_NO_BG_READ} : 0u;
      VeldMovie* m = (iter % 4 == 3) ? VeldOpenMemory(memory[f].data(), memory[f].size(), flags)
                                     : VeldOpen(paths[f].c_str(), flags);
      if (!m) {
        failures.fetch_add(1);
        continue;
      }
      for (int32_t n = 1; n <= 50; n += 1 + (iter % 3)) {
        VeldLoadFrameData(m, n);
        uint32_t want = 4000 + 1000 * f + ((n - 1) % 7) * 4;
        if (m->ReadFailed || m->FrameBytes != want ||
            std::memcmp(m->FrameData, Payload(want, n - 1).data(), want) != 0)
          failures.fetch_add(1);
      }
      VeldLoadFrameData(m, 1);  // back to the start empties the ring
      if (m->ReadFailed) failures.fetch_add(1);
      VeldClose(m);
    }
  };
  // Small rings so that the service thread has work: the movies' peak spans are small,
  // and the open picks whole-file reading only for the memory-sized ones.
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) threads.emplace_back(worker, t);
  for (auto& t : threads) t.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(veld::io::ServiceRunning(veld::io::kReadService));
}
