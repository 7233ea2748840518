// The movie's clients of the read and sound service threads.
#include "veld/format/format_internal.h"
#include "veld/io/reader_atomic.h"

namespace veld::format {
namespace {

using veld::io::AtomicLoad;
using veld::io::AtomicStore;

// An emptying ring asks first: below half of its target the priority is the complement of
// the fill percentage (the emptier, the higher, compared as unsigned). Above half it asks
// once per round at a very low priority.
uint32_t ReadPriority(VeldServiceClient* client, uint32_t round) {
  auto* movie = static_cast<VeldMovie*>(client->Context);
  VeldReader* r = &movie->Reader;
  if (AtomicLoad(r->ErrorFlag)) return 0;  // nothing more will ever be read
  uint64_t fill = AtomicLoad(r->Fill), target = AtomicLoad(r->TargetFill);
  uint32_t p = static_cast<uint32_t>((fill + 1) * 100 / (target + 1));
  if (p < 50) return ~p;
  if (AtomicLoad(movie->ReadClientRound) == round) return 0;
  uint32_t low = 0u - round - 0x80000000u;
  return low ? low : 1;
}

void ReadWork(VeldServiceClient* client, uint32_t round) {
  auto* movie = static_cast<VeldMovie*>(client->Context);
  movie->Reader.FillStep(&movie->Reader);
  AtomicStore(movie->ReadClientRound, round);
}

uint32_t SoundPriority(VeldServiceClient* client, uint32_t round) {
  auto* movie = static_cast<VeldMovie*>(client->Context);
  return AtomicLoad(movie->SoundClientRound) == round ? 0 : 1;
}

void SoundWork(VeldServiceClient* client, uint32_t round) {
  auto* movie = static_cast<VeldMovie*>(client->Context);
  if (movie->PlayingCount) VeldFeedSound(movie);
  AtomicStore(movie->SoundClientRound, round);
}

}  // namespace

void InitReadClient(VeldMovie* movie) {
  VeldServiceClient* c = &movie->Reader.ReadClient;
  c->PriorityFn = ReadPriority;
  c->WorkFn = ReadWork;
  c->Context = movie;
}

void InitSoundClient(VeldMovie* movie) {
  VeldServiceClient* c = &movie->SoundClient;
  c->PriorityFn = SoundPriority;
  c->WorkFn = SoundWork;
  c->Context = movie;
}

}  // namespace veld::format
