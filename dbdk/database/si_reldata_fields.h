// The keyword layouts of the relation data blocks, shared by the block
// reader and writer: for each relation the keywords in the order they are
// written, each with the type, place and number of its values.
#pragma once

#include <cstddef>
#include <cstdint>

namespace si_reldata {

enum class Type : char { I16, I32, F32, F64, ProjCurve };

struct Field {
  const char* keyword;
  Type type;
  std::size_t offset;
  int count;
};

struct Layout {
  std::int32_t relid;
  std::size_t size;  // bytes of the record
  const Field* fields;
  int nbFields;
};

// The layout of a keyword block (102 ... 257 but 239), or null.
const Layout* keywordLayout(std::int32_t relid);

// The 239 groups in the order their values come in a block.
inline constexpr int kFlexOrder[12] = {0, 1, 2, 6, 7, 8, 3, 4, 5, 9, 10, 11};

// A positional block's keywords and how many values each announces.
struct Announce {
  const char* keyword;
  int count;
};
// The keywords of a positional relation (220, 221, 230, 231, 800, 807).
const Announce* positionalKeywords(std::int32_t relid, int* nb);

inline constexpr const char* kEnd = "EndOfRELDATA";

}  // namespace si_reldata
