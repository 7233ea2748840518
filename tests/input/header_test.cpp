// The public header agrees with the library's own declarations: any function declared with
// other argument types in both would not compile here.
#include <tovutil.h>

#include <cstddef>

#include <gtest/gtest.h>

#include "platform/clock.h"
#include "platform/cpu.h"
#include "util/exports.h"

extern "C" int tovutil_header_c_check(void);

TEST(PublicHeader, RecordLayoutIsTheDocumentedOne) {
  EXPECT_EQ(tovutil_header_c_check(), 160);
  EXPECT_EQ(offsetof(GFile, name), 0u);
  EXPECT_EQ(offsetof(GFile, kind_name), 128u);
  EXPECT_EQ(offsetof(GFile, true_colour), 160u);
  EXPECT_LT(offsetof(GFile, frame_time_code), offsetof(GFile, output_rate_num));
  EXPECT_LT(offsetof(GFile, output_rate_den), offsetof(GFile, input_rate_num));
  EXPECT_LT(offsetof(GFile, source_rate_den), offsetof(GFile, frame_count));
  EXPECT_LT(offsetof(GFile, window_pitch), offsetof(GFile, file_size));
  EXPECT_LT(offsetof(GFile, offset_top), offsetof(GFile, message));
  EXPECT_LT(offsetof(GFile, message), offsetof(GFile, first_frame));
  // Taking the address of every function checks that each is defined somewhere.
  const void* fns[] = {reinterpret_cast<const void*>(&GFileOpen), reinterpret_cast<const void*>(&GFileClose),
                       reinterpret_cast<const void*>(&TOVAVIInit), reinterpret_cast<const void*>(&TOVVICInit),
                       reinterpret_cast<const void*>(&TOVTimerRead),
                       reinterpret_cast<const void*>(&VeldControlPlatformFeatures),
                       reinterpret_cast<const void*>(&LogString), reinterpret_cast<const void*>(&CopyData)};
  for (const void* f : fns) EXPECT_NE(f, nullptr);
}
