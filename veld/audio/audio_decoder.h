// Decoder of the transform-coded sound packets carried in Veld frames.
#pragma once
#include <cstdint>

typedef struct VeldAudioDecoder VeldAudioDecoder;

extern "C" {

// A decoder for one track: sample rate in Hz, 1 or 2 channels, dct non-zero for the DCT
// variant (else the FFT variant). Null when memory runs out.
VeldAudioDecoder* CreateAudioDecoder(uint32_t sample_rate, uint32_t channels, uint32_t dct);
void FreeAudioDecoder(VeldAudioDecoder* decoder);

// Decodes the block that starts at the 32-bit word `block`. Bits at or past `end` read as
// zeros. Returns the decoded 16-bit PCM block, the number of bytes it may deliver in
// *deliver_bytes and the first word after the bits the block used in *next.
const int16_t* DecodeAudioBlock(VeldAudioDecoder* decoder, const uint8_t* block, const uint8_t* end,
                                uint32_t* deliver_bytes, const uint8_t** next);

}
