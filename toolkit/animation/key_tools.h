// Key-list tools the channel and controller commands lean on: time extents
// of a key list, key reduction, resampling into other key forms, scene key
// statistics and the search for the nearest key time.
#pragma once

#include "toolkit/animation/anim_statistics.h"
#include "toolkit/animation/key_reduction.h"
#include "toolkit/animation/key_resampling.h"
