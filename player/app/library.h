// The movie library as the player uses it.
#pragma once
#include "veld/blit/blit.h"
#include "veld/convert/veld_convert.h"
#include "veld/format/veld_movie.h"
#include "veld/sound/sound_drivers.h"
#include "veld/sound/sound_output.h"
#include "veld/timing/timing.h"
