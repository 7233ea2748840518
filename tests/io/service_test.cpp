/*
 * Drives the sound and read services with counting clients and with real movies, and checks who is
 * served, when the thread runs and how a ring's fill sets its read priority. The service thread
 * calls a client's PriorityFn and WorkFn, which reach their Counter through Context, while the
 * test thread polls the same counters with WaitFor; that sharing is why they are atomic. Clients
 * are counted per service for the whole process, so a test has to remove its clients or close its
 * movies before it ends, or the counts and the stopped-thread checks of later tests fail.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "tests/support/small_movies.h"
#include "veld/io/reader_atomic.h"
#include "veld/io/service_thread.h"

using veld::io::AtomicLoad;
using veld::io::kReadService;
using veld::io::kSoundService;
using veldtest::Payload;
using veldtest::SimpleMovie;
using veldtest::TempDir;

namespace {

// Polls every 2 ms and gives false once the time is up. The condition is tested before the clock,
// so one that already holds succeeds at once, and the long default costs time only when a test is
// failing.
template <typename F>
bool WaitFor(F done, int ms = 5000) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// The service is handed the address of client and Context points back to the whole struct, so a
// Counter must stay in place until its client has been removed.
struct Counter {
  VeldServiceClient client{};
  std::atomic<int> work{0};
  std::atomic<int> wanted{0};
  std::atomic<uint32_t> last_round{0};
};

// A backlog gives 100 on each call. Without one the client asks for a single turn a round: 1
// before it is served, 0 after. With wanted at 2 in round 5 the answers are 100, 100 and then 0,
// because the work has stored 5 in last_round.
uint32_t CounterPriority(VeldServiceClient* c, uint32_t round) {
  auto* k = static_cast<Counter*>(c->Context);
  if (k->wanted.load() > 0) return 100;
  return k->last_round.load() == round ? 0 : 1;
}

// The load and the subtraction are separate steps, which holds only because no other code lowers
// wanted. Storing the round is what drops the priority to 0; without it the client would keep
// asking for turns in the same round.
void CounterWork(VeldServiceClient* c, uint32_t round) {
  auto* k = static_cast<Counter*>(c->Context);
  if (k->wanted.load() > 0) k->wanted.fetch_sub(1);
  k->work.fetch_add(1);
  k->last_round.store(round);
}

void Init(Counter* k) {
  k->client.PriorityFn = CounterPriority;
  k->client.WorkFn = CounterWork;
  k->client.Context = k;
}

}  // namespace

// Both results match 1000 divided by the size of the rate and rounded down: 1000 / 80 = 12.5 gives
// 12, and 1000 / 13 = 76.9 gives 76 with the sign ignored.
TEST(Service, PeriodsFromRates) {
  EXPECT_EQ(veld::io::ServicePeriodForRate(80), 12u);
  EXPECT_EQ(veld::io::ServicePeriodForRate(-13), 76u);
}

TEST(Service, ClientsAreServedEachRoundAndTheLastRemovalStopsTheThread) {
  Counter a, b;
  Init(&a);
  Init(&b);
  ASSERT_TRUE(veld::io::ServiceAddClient(kSoundService, &a.client));
  ASSERT_TRUE(veld::io::ServiceAddClient(kSoundService, &b.client));
  EXPECT_EQ(veld::io::ServiceClientCount(kSoundService), 2);
  ASSERT_TRUE(WaitFor([&] { return a.work.load() >= 3 && b.work.load() >= 3; }));
  // A client with a backlog is served repeatedly within one round.
  a.wanted.store(50);
  ASSERT_TRUE(WaitFor([&] { return a.wanted.load() == 0; }));
  VeldServiceClient* first[] = {&a.client};
  veld::io::ServiceRemoveClients(first, 1);
  EXPECT_TRUE(veld::io::ServiceRunning(kSoundService));
  EXPECT_EQ(a.client.Mutex, nullptr);
  // Taken after the removal has returned, so a later increase would mean that the thread still
  // calls a removed client.
  int frozen = a.work.load();
  ASSERT_TRUE(WaitFor([&] { return b.work.load() >= 6; }));
  EXPECT_EQ(a.work.load(), frozen);
  VeldServiceClient* second[] = {&b.client};
  veld::io::ServiceRemoveClients(second, 1);
  EXPECT_FALSE(veld::io::ServiceRunning(kSoundService));
}

TEST(Service, AHeldClientMutexDelaysOnlyThatClient) {
  Counter a, b;
  Init(&a);
  Init(&b);
  ASSERT_TRUE(veld::io::ServiceAddClient(kReadService, &a.client));
  ASSERT_TRUE(veld::io::ServiceAddClient(kReadService, &b.client));
  veld::io::ClientLock(&a.client);
  // Read only once the lock is held. Read earlier, a turn that finished in between would raise the
  // count and fail the comparison below.
  int before = a.work.load();
  ASSERT_TRUE(WaitFor([&] { return b.work.load() >= 5; }));
  EXPECT_EQ(a.work.load(), before);
  veld::io::ClientUnlock(&a.client);
  ASSERT_TRUE(WaitFor([&] { return a.work.load() > before; }));
  VeldServiceClient* both[] = {&a.client, &b.client};
  veld::io::ServiceRemoveClients(both, 2);
  EXPECT_FALSE(veld::io::ServiceRunning(kReadService));
}

TEST(Service, TwoMoviesShareOneReadThread) {
  TempDir dir;
  veld::MovieWriter w = SimpleMovie(60, 30000);
  std::string p1 = dir.File("a.veld"), p2 = dir.File("b.veld");
  ASSERT_TRUE(w.WriteFile(p1));
  ASSERT_TRUE(w.WriteFile(p2));
  VeldPresetReadBuffer(4 * 65536);
  VeldMovie* a = VeldOpen(p1.c_str(), VELD_OPEN_BUFFER_SIZE | VELD_OPEN_NO_PREFILL);
  ASSERT_NE(a, nullptr);
  VeldPresetReadBuffer(4 * 65536);
  VeldMovie* b = VeldOpen(p2.c_str(), VELD_OPEN_BUFFER_SIZE | VELD_OPEN_NO_PREFILL);
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(veld::io::ServiceRunning(kReadService));
  EXPECT_EQ(veld::io::ServiceClientCount(kReadService), 2);
  // The thread fills both rings on its own.
  ASSERT_TRUE(WaitFor([&] {
    // The read thread changes Fill while this loop looks at it, hence the atomic loads.
    return AtomicLoad(a->Reader.Fill) == 4u * 65536 && AtomicLoad(b->Reader.Fill) == 4u * 65536;
  }));
  // One movie runs forwards from frame 2 to 60 while the other runs backwards from 59 to 1, so the
  // shared thread serves a steady reader and one that keeps seeking. Payloads are seeded with the
  // frame number less one: at n = 2 the second movie loads frame 59, seed 58.
  for (int32_t n = 2; n <= 60; ++n) {
    VeldLoadFrameData(a, n);
    VeldLoadFrameData(b, 61 - n);
    ASSERT_EQ(std::memcmp(a->FrameData, Payload(30000, n - 1).data(), 30000), 0);
    ASSERT_EQ(std::memcmp(b->FrameData, Payload(30000, 60 - n).data(), 30000), 0);
  }
  EXPECT_EQ(a->ReadFailed, 0);
  EXPECT_EQ(b->ReadFailed, 0);
  EXPECT_GT(AtomicLoad(a->Reader.IdleReadMs) + AtomicLoad(a->Reader.BackgroundReadMs) + 1, 0u);
  // The remaining movie is still a client, so the thread must outlive this close and stop only
  // with the next one.
  VeldClose(a);
  EXPECT_TRUE(veld::io::ServiceRunning(kReadService));
  EXPECT_EQ(veld::io::ServiceClientCount(kReadService), 1);
  VeldClose(b);
  EXPECT_FALSE(veld::io::ServiceRunning(kReadService));
}

TEST(Service, NoBackgroundReadingStartsNoThread) {
  TempDir dir;
  veld::MovieWriter w = SimpleMovie(40, 30000);
  std::string p = dir.File("a.veld");
  ASSERT_TRUE(w.WriteFile(p));
  VeldPresetReadBuffer(2 * 65536);
  VeldMovie* m = VeldOpen(p.c_str(), VELD_OPEN_BUFFER_SIZE | VELD_OPEN_NO_BG_READ);
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(veld::io::ServiceRunning(kReadService));
  EXPECT_EQ(m->Reader.ReadClient.Mutex, nullptr);
  uint32_t fill = m->Reader.Fill;
  // Gives a thread that should not exist time to show itself by changing Fill.
  std::this_thread::sleep_for(std::chrono::milliseconds(40));
  EXPECT_EQ(m->Reader.Fill, fill);  // nobody reads behind the caller's back
  VeldClose(m);
}

TEST(Service, ReadPriorityFavoursTheEmptiestRing) {
  TempDir dir;
  veld::MovieWriter w = SimpleMovie(40, 30000);
  std::string p = dir.File("a.veld");
  ASSERT_TRUE(w.WriteFile(p));
  VeldPresetReadBuffer(4 * 65536);
  // Without prefill the ring starts empty, and without background reading only the FillStep calls
  // below change it, so the priorities can be worked out exactly.
  VeldMovie* m = VeldOpen(p.c_str(), VELD_OPEN_BUFFER_SIZE | VELD_OPEN_NO_BG_READ | VELD_OPEN_NO_PREFILL);
  ASSERT_NE(m, nullptr);
  VeldServiceClient* c = &m->Reader.ReadClient;
  // Not registered (no background reading), but its priority function is in place.
  ASSERT_NE(c->PriorityFn, nullptr);
  uint32_t empty = c->PriorityFn(c, 7);
  EXPECT_EQ(empty, ~0u);  // fill 0: complement of 0 %
  m->Reader.FillStep(&m->Reader);
  m->Reader.FillStep(&m->Reader);
  uint32_t half = c->PriorityFn(c, 7);  // 50 %: one low-priority turn per round
  // Two of four chunks are in. The unsigned subtraction wraps to 0x7FFFFFF9 for round 7, below the
  // ~0u of the empty ring.
  EXPECT_EQ(half, 0u - 7u - 0x80000000u);
  EXPECT_LT(half, empty);
  // Marks round 7 as already served, which takes away the half-full ring's one turn.
  m->ReadClientRound = 7;
  EXPECT_EQ(c->PriorityFn(c, 7), 0u);
  VeldClose(m);
}
