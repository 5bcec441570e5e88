// Text files in chunks of whole lines (text_chunks.h).
#include "toolkit/runtime/text_chunks.h"

#include <algorithm>

namespace {

#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
// Fuzz builds cut a few bytes at a time, so that the small inputs of a
// fuzzer meet the chunk borders a large file meets.
constexpr std::size_t kDefaultChunkBytes = 64;
#else
// Large enough that handing a chunk to a worker costs nothing beside its
// parsing, small enough that the chunks under way take little memory.
constexpr std::size_t kDefaultChunkBytes = std::size_t{1} << 16;
#endif

std::size_t chunk_bytes = 0;

// Room for `size` bytes and the NUL a reader may put after them; what is
// there is kept.
void make_room(LX_Text_Chunk& chunk, std::size_t size, std::size_t keep) {
  if (size <= chunk.capacity) return;
  const std::size_t capacity = std::max(size, 2 * chunk.capacity);
  std::unique_ptr<char[]> bigger(new char[capacity + 1]);
  if (keep) std::memcpy(bigger.get(), chunk.bytes.get(), keep);
  chunk.bytes = std::move(bigger);
  chunk.capacity = capacity;
}

}  // namespace

std::size_t LX_Text_Chunk_Bytes() { return chunk_bytes ? chunk_bytes : kDefaultChunkBytes; }

void LX_Set_Text_Chunk_Bytes(std::size_t bytes) { chunk_bytes = bytes; }

std::size_t LX_Text_Chunk_Reader::find_cut(std::string_view text, bool first) const {
  // Just after a line end, from the last one back; a CR at the very end
  // may be the first half of a CR LF.
  for (std::size_t i = text.size(); i-- > 0;) {
    const char c = text[i];
    if (c != '\n' && (c != '\r' || i + 1 == text.size() || text[i + 1] == '\n')) continue;
    if (!rule_ || rule_(text, i + 1, first)) return i + 1;
  }
  return 0;
}

bool LX_Text_Chunk_Reader::Next(LX_Text_Chunk& chunk) {
  std::size_t size = carry_.size();
  std::size_t target = size + chunk_bytes_;
  make_room(chunk, target, 0);
  if (size) std::memcpy(chunk.bytes.get(), carry_.data(), size);
  std::size_t cut = 0;
  for (;;) {
    const std::size_t asked = target - size;
    const std::size_t got = file_.Read_Into(chunk.bytes.get() + size, asked);
    size += got;
    if (got < asked) {
      // The end of the file: the rest is the last chunk. After a failed
      // read the line it cut is no line of the file.
      cut = file_.Error() ? find_cut(std::string_view(chunk.bytes.get(), size), first_) : size;
      break;
    }
    cut = find_cut(std::string_view(chunk.bytes.get(), size), first_);
    if (cut > 0) break;
    // No line ends in it (or none where a chunk may end): read on.
    target = 2 * target;
    make_room(chunk, target, size);
  }
  if (cut == 0) return false;
  carry_.assign(chunk.bytes.get() + cut, size - cut);
  chunk.size = cut;
  chunk.offset = offset_;
  chunk.first = first_;
  offset_ += cut;
  first_ = false;
  return true;
}
