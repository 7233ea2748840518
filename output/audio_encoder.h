// Encoder of 16-bit PCM into the transform-coded sound blocks read by the audio decoder.
#pragma once
#include <cstdint>

extern "C" {

// The caller fills Window before each block: the whole window (BlockBytes) for the first
// block (FirstBlock non-zero), afterwards the BlockBytes - OverlapBytes bytes after the
// overlap, which the encoder keeps from the previous block.
typedef struct VeldAudioEncoder {
  int16_t* Window;        // interleaved 16-bit samples, BlockBytes long
  uint32_t BlockBytes;    // 2 x base length x channels
  uint32_t OverlapBytes;  // BlockBytes / 16
  uint32_t FirstBlock;
  uint32_t InputBytes;    // new input bytes received so far
  uint32_t DecodedBytes;  // decoded bytes accounted for so far
  struct VeldAudioEncoderState* State;
} VeldAudioEncoder;

// sample_rate in Hz, channels 1 or 2, dct non-zero for the DCT variant. Null when memory is short.
VeldAudioEncoder* CreateAudioEncoder(uint32_t sample_rate, uint32_t channels, uint32_t dct);
void FreeAudioEncoder(VeldAudioEncoder* encoder);

// Encodes the window holding new_bytes new bytes at quality level 0 (best) to 99 (smallest).
// Returns the block's byte count (a multiple of 4) with its address in *output (valid until
// the next call), and in *decoded_bytes the bytes of decoded sound the block stands for.
uint32_t EncodeAudioBlock(VeldAudioEncoder* encoder, uint32_t level, uint32_t new_bytes, const uint8_t** output,
                          uint32_t* decoded_bytes);

}
