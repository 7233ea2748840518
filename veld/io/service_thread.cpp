// The shared service threads. Each wakes once per period, takes its own mutex and serves
// a round: clients with work are ordered by priority and served one piece of work at a
// time, under the client's own mutex, until none has work left. Controllers hold a thread
// (take its mutex) while they change its client list.
#include "veld/io/service_thread.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>
#include <vector>

namespace veld::io {
namespace {

using ClientMutex = std::recursive_mutex;

enum State : int { kCreated = 0, kRunning = 1, kHeld = 2, kQuitting = 3, kBeingHeld = 4 };

struct ServiceThread {
  std::atomic<int> state{kCreated};
  uint32_t period = 0;
  bool low_priority = false;
  // The wake event: signalled only to end the thread.
  std::mutex event_mutex;
  std::condition_variable event;
  bool signalled = false;
  std::thread thread;
  ClientMutex mutex;  // held while serving a round, or by a controller
  VeldServiceClient* clients = nullptr;
  uint32_t round = 1;
  int client_count = 0;
};

// Guards the two library-wide thread pointers and every change of a client list, so that
// movies may be opened and closed from several threads.
std::mutex g_registry;
ServiceThread* g_threads[2] = {nullptr, nullptr};

constexpr int kRates[2] = {80, -13};
constexpr int kMaxCandidates = 16;

ClientMutex* MutexOf(VeldServiceClient* c) { return static_cast<ClientMutex*>(c->Mutex); }

bool Contains(const std::vector<VeldServiceClient*>& list, VeldServiceClient* c) {
  for (auto* x : list)
    if (x == c) return true;
  return false;
}

// Orders the clients with work by priority, highest first; a client met later goes before
// an equal one. Returns the head of the order, null when nobody has work.
VeldServiceClient* OrderClients(ServiceThread* t, uint32_t round, const std::vector<VeldServiceClient*>& busy) {
  VeldServiceClient* head = nullptr;
  for (VeldServiceClient* c = t->clients; c; c = c->Next) {
    if (t->state.load() != kRunning) return nullptr;
    if (Contains(busy, c)) continue;
    uint32_t p = c->PriorityFn ? c->PriorityFn(c, round) : 0;
    c->Priority = p;
    if (!p) continue;
    VeldServiceClient** at = &head;
    while (*at && (*at)->Priority > p) at = &(*at)->NextInRound;
    c->NextInRound = *at;
    *at = c;
  }
  return head;
}

// Serves one round. Clients whose mutex stays taken by their movie for the whole wait sit
// out the rest of the round, so that one busy movie cannot keep the thread spinning.
void ServeRound(ServiceThread* t) {
  uint32_t round = ++t->round;
  std::vector<VeldServiceClient*> busy;
  for (;;) {
    if (t->state.load() != kRunning) return;
    VeldServiceClient* head = OrderClients(t, round, busy);
    if (!head) return;
    VeldServiceClient* candidates[kMaxCandidates];
    int n = 0;
    for (VeldServiceClient* c = head; c && n < kMaxCandidates; c = c->NextInRound) candidates[n++] = c;
    // Take whichever of the candidates' mutexes is free first, waiting at most 1 ms.
    VeldServiceClient* got = nullptr;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(1);
    do {
      for (int i = 0; i < n && !got; ++i)
        if (MutexOf(candidates[i])->try_lock()) got = candidates[i];
      if (!got) std::this_thread::sleep_for(std::chrono::microseconds(100));
    } while (!got && std::chrono::steady_clock::now() < deadline && t->state.load() == kRunning);
    if (!got) {
      busy.insert(busy.end(), candidates, candidates + n);
      continue;
    }
    if (got->WorkFn) got->WorkFn(got, round);
    MutexOf(got)->unlock();
  }
}

void ThreadBody(ServiceThread* t) {
  if (t->low_priority) {
    // Below-normal priority: a higher nice value for this thread alone.
    ::setpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)), 5);
  }
  for (;;) {
    {
      std::unique_lock<std::mutex> lk(t->event_mutex);
      if (t->event.wait_for(lk, std::chrono::milliseconds(t->period), [t] { return t->signalled; })) return;
    }
    std::lock_guard<ClientMutex> hold(t->mutex);
    int state = t->state.load();
    if (state == kQuitting) return;
    if (state == kRunning && t->clients) ServeRound(t);
  }
}

ServiceThread* StartThread(ServiceKind kind) {
  auto* t = new (std::nothrow) ServiceThread;
  if (!t) return nullptr;
  t->period = ServicePeriodForRate(kRates[kind]);
  t->low_priority = kRates[kind] < 0;
  t->state.store(kRunning);
  try {
    t->thread = std::thread(ThreadBody, t);
  } catch (...) {
    delete t;
    return nullptr;
  }
  return t;
}

void StopThread(ServiceThread* t) {
  t->state.store(kQuitting);
  {
    std::lock_guard<std::mutex> lk(t->event_mutex);
    t->signalled = true;
  }
  t->event.notify_all();
  t->thread.join();
  delete t;
}

void Unlink(ServiceThread* t, VeldServiceClient* client) {
  for (VeldServiceClient** at = &t->clients; *at; at = &(*at)->Next) {
    if (*at == client) {
      *at = client->Next;
      --t->client_count;
      break;
    }
  }
  client->Next = nullptr;
  client->NextInRound = nullptr;
  client->Service = nullptr;
}

}  // namespace

uint32_t ServicePeriodForRate(int rate) {
  int r = rate < 0 ? -rate : rate;
  return r ? static_cast<uint32_t>(1000 / r) : 1000;
}

bool ServiceAddClient(ServiceKind kind, VeldServiceClient* client) {
  std::lock_guard<std::mutex> reg(g_registry);
  ServiceThread*& slot = g_threads[kind];
  if (!slot) slot = StartThread(kind);
  if (!slot) return false;
  ServiceThread* t = slot;
  if (!client->Mutex) client->Mutex = new ClientMutex;
  // Hold the thread while the list changes.
  t->state.store(kBeingHeld);
  t->mutex.lock();
  t->state.store(kRunning);
  client->Next = t->clients;
  client->NextInRound = nullptr;
  client->Service = t;
  t->clients = client;
  ++t->client_count;
  t->mutex.unlock();
  return true;
}

void ServiceRemoveClients(VeldServiceClient* const* clients, int count) {
  std::lock_guard<std::mutex> reg(g_registry);
  std::vector<ServiceThread*> held;
  for (int i = 0; i < count; ++i) {
    VeldServiceClient* c = clients[i];
    if (!c || !c->Service) continue;
    auto* t = static_cast<ServiceThread*>(c->Service);
    bool seen = false;
    for (auto* h : held) seen = seen || h == t;
    if (!seen) held.push_back(t);
  }
  // Hold every thread concerned, taking their mutexes in whichever order they come free.
  for (auto* t : held) t->state.store(kBeingHeld);
  if (held.size() == 2)
    std::lock(held[0]->mutex, held[1]->mutex);
  else
    for (auto* t : held) t->mutex.lock();
  for (auto* t : held) t->state.store(kHeld);
  for (int i = 0; i < count; ++i) {
    VeldServiceClient* c = clients[i];
    if (c && c->Service) Unlink(static_cast<ServiceThread*>(c->Service), c);
  }
  for (auto* t : held) {
    t->state.store(kRunning);
    t->mutex.unlock();
  }
  for (auto* t : held) {
    if (t->client_count) continue;
    for (auto& slot : g_threads)
      if (slot == t) slot = nullptr;
    StopThread(t);
  }
  for (int i = 0; i < count; ++i) {
    VeldServiceClient* c = clients[i];
    if (!c || !c->Mutex) continue;
    delete MutexOf(c);
    c->Mutex = nullptr;
  }
}

bool ServiceRunning(ServiceKind kind) {
  std::lock_guard<std::mutex> reg(g_registry);
  return g_threads[kind] != nullptr;
}

int ServiceClientCount(ServiceKind kind) {
  std::lock_guard<std::mutex> reg(g_registry);
  return g_threads[kind] ? g_threads[kind]->client_count : 0;
}

void ClientLock(VeldServiceClient* client) {
  if (client->Mutex) MutexOf(client)->lock();
}
bool ClientTryLock(VeldServiceClient* client) { return !client->Mutex || MutexOf(client)->try_lock(); }
void ClientUnlock(VeldServiceClient* client) {
  if (client->Mutex) MutexOf(client)->unlock();
}

}  // namespace veld::io
