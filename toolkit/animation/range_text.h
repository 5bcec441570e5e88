// Frame range texts such as "1-10, 15, 20-30": single frames and from-to
// ranges separated by commas, read into a merged list of ranges and written
// again in a normal form.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// Reads text (null sets *error and nothing else happens). Every output may
// be null. *error: 1 after any syntax error (what could be read is still
// returned) or a number beyond a long; *count: the ranges; from and to: the
// first and last frame of each range (a single frame in both); output: the
// normal form, ranges as "from-to" and frames as "frame" separated by ", ".
// 0, or 1 when text is null.
int Lx_ParseAnimationRangeText(const char* text, std::string* output, std::int16_t* error, long* count,
                               std::vector<long>* from, std::vector<long>* to);
