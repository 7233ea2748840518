// Frame payload writer: alpha, luma and chroma planes with the length words of the
// revision, mirroring DecodeVideoPayload.
#pragma once
#include <cstdint>
#include <vector>

#include "veld/enc/plane_writer.h"
#include "veld/format/veld_types.h"

namespace veld::enc {

// Block decisions of one frame; each grid covers its plane in 8x8 blocks. alpha is used
// when the header has alpha (null: every block left untouched); chroma is not used for
// grayscale movies.
struct EncFrame {
  const EncBlock* alpha = nullptr;
  const EncBlock* luma = nullptr;
  const EncBlock* slot2 = nullptr;
  const EncBlock* slot3 = nullptr;
};

// Appends the video payload of one frame to `out`. `model` is the writer's copy of the
// decoder's plane set (it flips and is updated as the decoder's will be; its alpha plane
// is updated only when present), `map` its block map, cleared here first. Returns false
// when a plane cannot be coded (out is left as it was; the model is then undefined).
bool EncWriteVideoPayload(std::vector<uint8_t>& out, VeldPlaneSet* model, uint8_t* map,
                          int32_t block_columns, const EncFrame& frame,
                          const uint32_t stream_sizes[VELD_STREAM_COUNT], uint32_t movie_flags,
                          uint32_t header_flags, const EncPlaneOptions& options, uint32_t* out_count);

// A decision grid of `blocks` entries all of one type (e.g. 0 to skip, 10 to leave).
std::vector<EncBlock> EncUniformBlocks(int32_t blocks, uint8_t type);

}  // namespace veld::enc
