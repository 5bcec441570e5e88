// Which triangles the current ray of a worker has tested (or leaves from):
// every triangle of a frame's records gets a number, and each worker keeps
// one bit per number, cleared when the worker goes on to another ray. A
// ray's tests are never interleaved with another ray's on the same worker
// (a child ray is marked and traced after its parent's walk), so this
// answers as a per-record table of ray ids would, in a bit per triangle.
#pragma once
#include <cstdint>

// Numbers for `count` triangles; returns the first.
std::int64_t LX_RT_Mailbox_Reserve(std::int32_t count);
// Whether the worker's ray has tested triangle `n` already.
bool LX_RT_Mailbox_Seen(int worker, std::int32_t ray, std::int64_t n);
void LX_RT_Mailbox_Mark(int worker, std::int32_t ray, std::int64_t n);
// Forgets every number and frees the bits (between frames).
void LX_RT_Mailbox_Reset();
