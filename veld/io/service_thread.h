// The two service threads shared by every open movie: one tops up the read rings, the
// other feeds sound. Each movie registers a client with each thread it needs; the thread
// wakes every period, asks its clients for their priority and serves the busiest first.
#pragma once
#include <cstdint>

typedef struct VeldServiceClient VeldServiceClient;

// Priority of a client for the given round, compared as unsigned (higher is served
// first); 0 means no work now.
typedef uint32_t (*VeldClientPriorityFn)(VeldServiceClient* client, uint32_t round);
// One piece of work, called with the client's mutex held.
typedef void (*VeldClientWorkFn)(VeldServiceClient* client, uint32_t round);

struct VeldServiceClient {
  VeldServiceClient* Next;        // next client of the same thread
  void* Mutex;                    // the client's recursive timed mutex, created when added
  VeldServiceClient* NextInRound; // next in the priority order of the current round
  uint32_t Priority;
  VeldClientPriorityFn PriorityFn;
  VeldClientWorkFn WorkFn;
  void* Context;                  // the owner (the movie)
  void* Service;                  // the thread the client is registered with, null when none
};

namespace veld::io {

enum ServiceKind : int {
  kReadService = 0,   // rate 80: a 12 ms period, normal priority
  kSoundService = 1,  // rate -13: a 76 ms period, below-normal priority
};

// Starts the thread of this kind if it does not run yet and adds the client to it.
// Creates the client's mutex. Returns false when the thread cannot be created.
bool ServiceAddClient(ServiceKind kind, VeldServiceClient* client);

// Takes clients off their threads (null or unregistered clients are ignored). Every
// thread concerned is held while its list changes, all of them together, so that no
// round runs half-way through a movie's removal. A thread left without clients is
// stopped and joined. The clients' mutexes are destroyed.
void ServiceRemoveClients(VeldServiceClient* const* clients, int count);

// Whether the thread of this kind currently exists, and its client count (tests).
bool ServiceRunning(ServiceKind kind);
int ServiceClientCount(ServiceKind kind);
// Period in milliseconds of a thread created with the given rate (1000 / |rate|).
uint32_t ServicePeriodForRate(int rate);

// Client mutex operations (the mutex is recursive). A client that
// is not registered has no mutex: locking it succeeds at once.
void ClientLock(VeldServiceClient* client);
bool ClientTryLock(VeldServiceClient* client);
void ClientUnlock(VeldServiceClient* client);

}  // namespace veld::io
