// The point statements of an OBJ file ("v", "vt", "vn": nearly all of its
// numbers) and its faces of plain corners ("f 1/2/3 ...") read ahead,
// chunk by chunk, on any worker (text_chunks.h). The parser takes each
// chunk's lines in the file's order on the calling thread and, for a line
// read ahead, only adds its point, or its corners resolved against the
// tables read so far.
#pragma once
#include <cstddef>
#include <cstdint>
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

// A face line whose corners all read in the plain form, with numbers that
// fit an int32: corners [first, first + count) of its chunk's list.
struct Wave_Face_Line {
  std::size_t line;  // as a point line's
  std::uint32_t first, count;
};
struct Wave_Ahead_Corner {
  std::int32_t v, t, n;
  bool has_t, has_n;
};

// What one chunk holds: the point lines that read whole and the face lines
// of plain corners, each in order.
struct Wave_Chunk_Points {
  std::vector<Wave_Point_Line> points;
  std::vector<Wave_Face_Line> faces;
  std::vector<Wave_Ahead_Corner> corners;
  // Every line of the chunk that is not empty was read ahead, and none
  // holds a backslash: the parser need not read its lines again.
  bool all_ahead = false;
  std::string text;  // the line being read, ended by a NUL as the parser reads it
};

// Whether a chunk may end at `cut`: only after a line without a backslash,
// so that a statement continued on the next lines, or one that drops the
// rest of its line at a backslash and goes on with the next, is all in one
// chunk.
bool Wave_Chunk_Cut(std::string_view text, std::size_t cut, bool first);

// Whether faces are read ahead too: with one worker, that would only read
// each face line twice.
extern bool wave_faces_ahead;

// Reads the chunk's point and face lines as the parser would read them. A
// line with a backslash, or one whose numbers the parser would refuse or
// report, is left to it.
void Wave_Read_Chunk_Points(const LX_Text_Chunk& chunk, Wave_Chunk_Points& out);
