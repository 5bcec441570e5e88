// The point statements of an OBJ file ("v", "vt", "vn": nearly all of its
// numbers) read ahead, chunk by chunk, on any worker (text_chunks.h). The
// parser takes each chunk's lines in the file's order on the calling
// thread and, for a line read ahead, only adds its point.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/runtime/text_chunks.h"

struct Wave_Point_Line {
  std::size_t line;  // the lines of the chunk before it, empty ones not counted
  char kind;         // 'v', 't' (vt) or 'n' (vn)
  int count;         // the numbers read
  float values[4];   // those not read 0
};

// What one chunk holds: the point lines that read whole, in order.
struct Wave_Chunk_Points {
  std::vector<Wave_Point_Line> points;
  std::string text;  // the line being read, ended by a NUL as the parser reads it
};

// Whether a chunk may end at `cut`: only after a line without a backslash,
// so that a statement continued on the next lines, or one that drops the
// rest of its line at a backslash and goes on with the next, is all in one
// chunk.
bool Wave_Chunk_Cut(std::string_view text, std::size_t cut, bool first);

// Reads the chunk's point lines as the parser would read them. A line with
// a backslash, or one whose numbers the parser would refuse, is left to it.
void Wave_Read_Chunk_Points(const LX_Text_Chunk& chunk, Wave_Chunk_Points& out);
