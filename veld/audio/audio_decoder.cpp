// Placeholder until the transform decoder lands: creates nothing.
#include "veld/audio/audio_decoder.h"

extern "C" VeldAudioDecoder* CreateAudioDecoder(uint32_t, uint32_t, uint32_t) { return nullptr; }
extern "C" void FreeAudioDecoder(VeldAudioDecoder*) {}
extern "C" const int16_t* DecodeAudioBlock(VeldAudioDecoder*, const uint8_t*, const uint8_t*, uint32_t* deliverBytes,
                                           const uint8_t** next) {
  if (deliverBytes) *deliverBytes = 0;
  if (next) *next = nullptr;
  return nullptr;
}
