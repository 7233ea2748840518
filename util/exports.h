// The utility library's own declarations of everything it exports (the public header
// include/tovutil.h repeats them for callers; tests/input/header_test.cpp checks that they agree).
#pragma once
#include "util/alloc.h"
#include "util/copydata.h"
#include "util/elapsed.h"
#include "util/log.h"
#include "util/numbers.h"
#include "util/overwrite.h"
#include "util/paths.h"
#include "util/switches.h"
#include "util/tempname.h"
#include "util/text.h"
#include "util/tovfile.h"
