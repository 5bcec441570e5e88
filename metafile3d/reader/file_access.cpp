// The standard C I/O hooks of the reader (each open file with a read-ahead
// of its own, so that a nested file never disturbs the one that opened it),
// the allocation wrappers and the shared string helpers.
#include "metafile3d/reader/file_access.h"

#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"

namespace {

// While reads succeed, the C stream stands at base + offset + count: the read-ahead has been taken
// from the file but not yet handed out.
struct StdCHandle {
  FILE* file = nullptr;
  std::uint64_t base = 0;      // file offset of the 3DMF data
  std::uint64_t length = 0;    // bytes of 3DMF data
  std::uint64_t offset = 0;    // data offset of the next byte handed out
  unsigned char* ahead = nullptr;
  std::size_t count = 0;       // bytes left in the read-ahead
  std::size_t index = 0;       // next byte of the read-ahead
};

// Moves the C stream alone; offset and read-ahead are the caller's to reset. The limit is there
// because the seek takes a long, which is 32 bits wide on some platforms.
bool seek_file(StdCHandle* h, std::uint64_t dataOffset) {
  const std::uint64_t where = h->base + dataOffset;
  if (where > static_cast<std::uint64_t>(LONG_MAX)) return false;
  return REMOTE_FSEEK(h->file, static_cast<long>(where), SEEK_SET) == 0;
}

}  // namespace

std::int32_t MF3DStdCOpenHook(std::int32_t /*mode*/, const MF3DFileSpec* spec, void** handle) {
  *handle = nullptr;
  if (!spec || !spec->path) return kMF3D_OpenFailed;
  // The file read or one a Reference names: only a regular file, as a
  // device would never end and a pipe never open.
  FILE* file = LX_Open_Named_File(spec->path, "rb");
  if (!file) return kMF3D_OpenFailed;
  auto* h = new (std::nothrow) StdCHandle;
  unsigned char* ahead = static_cast<unsigned char*>(std::malloc(kMF3D_ReadAheadBytes));
  // Either allocation may have failed, and both releases accept null.
  if (!h || !ahead) {
    delete h;
    std::free(ahead);
    REMOTE_FCLOSE(file);
    return kMF3D_OutOfMemory;
  }
  // Set before anything below can fail, so that MF3DStdCCloseHook releases the file and the
  // buffer.
  h->file = file;
  h->ahead = ahead;
  std::uint64_t fileSize = 0;
  if (REMOTE_FSEEK(file, 0, SEEK_END) == 0) {
    const long end = REMOTE_FTELL(file);
    if (end > 0) fileSize = static_cast<std::uint64_t>(end);
  }
  // The data range is clamped to the file, and a dataLength of 0 means up to its end. For a file
  // of 1000 bytes, an offset of 128 gives a length of 872, or 500 if dataLength is 500. A size
  // that cannot be found counts as 0.
  h->base = spec->dataOffset < fileSize ? spec->dataOffset : fileSize;
  h->length = fileSize - h->base;
  if (spec->dataLength != 0 && spec->dataLength < h->length) h->length = spec->dataLength;
  if (!seek_file(h, 0)) {
    MF3DStdCCloseHook(h);
    return kMF3D_OpenFailed;
  }
  *handle = h;
  return kMF3D_NoErr;
}

// Serves the read-ahead first and refills it when empty. With 50 bytes left in it, a request for
// 80 copies 50, refills and copies 30. When the data ends early the result is kMF3D_EndOfFile,
// with the bytes that were there already copied and offset moved past them.
std::int32_t MF3DStdCReadHook(void* handle, std::uint64_t count, void* destination) {
  auto* h = static_cast<StdCHandle*>(handle);
  auto* out = static_cast<unsigned char*>(destination);
  if (count == 0) return kMF3D_NoErr;
  while (count > 0) {
    if (h->count == 0) {
      const std::uint64_t left = h->length > h->offset ? h->length - h->offset : 0;
      if (left == 0) return kMF3D_EndOfFile;
      // A large request goes straight into its destination.
      if (count >= kMF3D_ReadAheadBytes) {
        // The read-ahead is empty here, so the C stream stands at offset and reading past the
        // buffer keeps the bytes in order.
        const std::uint64_t want = count < left ? count : left;
        const std::size_t got = REMOTE_FREAD(out, 1, static_cast<std::size_t>(want), h->file);
        h->offset += got;
        out += got;
        count -= got;
        if (got < want) return kMF3D_EndOfFile;
        continue;
      }
      // Capped by what is left of the data, so bytes of the file beyond base + length are not
      // handed out.
      const std::uint64_t want = left < kMF3D_ReadAheadBytes ? left : kMF3D_ReadAheadBytes;
      h->count = REMOTE_FREAD(h->ahead, 1, static_cast<std::size_t>(want), h->file);
      h->index = 0;
      if (h->count == 0) return kMF3D_EndOfFile;
    }
    const std::size_t n = count < h->count ? static_cast<std::size_t>(count) : h->count;
    std::memcpy(out, h->ahead + h->index, n);
    h->index += n;
    h->count -= n;
    h->offset += n;
    out += n;
    count -= n;
  }
  return kMF3D_NoErr;
}

// Reports offset, not the position of the C stream, which may be up to a read-ahead further on.
std::int32_t MF3DStdCTellHook(void* handle, MF3DPosition* position) {
  auto* h = static_cast<StdCHandle*>(handle);
  position->high = static_cast<std::uint32_t>(h->offset >> 32);
  position->low = static_cast<std::uint32_t>(h->offset);
  return kMF3D_NoErr;
}

std::int32_t MF3DStdCSeekHook(void* handle, std::uint32_t high, std::uint32_t low) {
  auto* h = static_cast<StdCHandle*>(handle);
  MF3DPosition p = MF3D_NormalizePosition({high, low});
  const std::uint64_t where = (std::uint64_t{p.high} << 32) | p.low;
  // A seek to exactly the end of the data is accepted; the next read then reports the end of file.
  // The read-ahead is dropped only after the seek succeeds, as it no longer matches the stream.
  if (where > h->length || !seek_file(h, where)) return kMF3D_SeekFailed;
  h->count = h->index = 0;
  h->offset = where;
  return kMF3D_NoErr;
}

// Accepts null. The memory is released even when closing the file fails, so the handle is gone
// whatever the result.
std::int32_t MF3DStdCCloseHook(void* handle) {
  auto* h = static_cast<StdCHandle*>(handle);
  if (!h) return kMF3D_NoErr;
  const int closed = h->file ? REMOTE_FCLOSE(h->file) : 0;
  std::free(h->ahead);
  delete h;
  return closed == 0 ? kMF3D_NoErr : kMF3D_CloseFailed;
}

std::int32_t MF3DStdCLengthHook(void* handle, std::uint64_t* bytes) {
  *bytes = static_cast<StdCHandle*>(handle)->length;
  return kMF3D_NoErr;
}

std::uint64_t MF3DStdCFileOffset(void* handle) {
  auto* h = static_cast<StdCHandle*>(handle);
  return h->base + h->offset;
}

// Filled by position; the third slot has no function in this set.
const MF3DIOHooks gMF3D_StdCHooks = {MF3DStdCOpenHook, MF3DStdCReadHook, nullptr,          MF3DStdCTellHook,
                                     MF3DStdCSeekHook, MF3DStdCCloseHook, MF3DStdCLengthHook};

MF3DPosition MF3D_PositionSwap(MF3DPosition p) { return {p.low, p.high}; }

MF3DPosition MF3D_NormalizePosition(MF3DPosition p) {
  // Some writers store a position with its halves exchanged; such a value,
  // read as a signed 64-bit number, lies beyond 2 GiB.
  const std::int64_t v = static_cast<std::int64_t>((std::uint64_t{p.high} << 32) | p.low);
  // High 512 and low 0 become high 0 and low 512. A value with its top bit set is negative here
  // and is left alone.
  if (v > 0x7FFFFFFF) return MF3D_PositionSwap(p);
  return p;
}

// A size of 0 gives null just as a shortage does, so callers that allow empty arrays must test the
// count themselves.
void* MF3D_Malloc(std::uint64_t size) {
  if (size == 0 || size > SIZE_MAX) return nullptr;
  return std::malloc(static_cast<std::size_t>(size));
}

void* MF3D_Calloc(std::uint64_t size) {
  if (size == 0 || size > SIZE_MAX) return nullptr;
  return std::calloc(1, static_cast<std::size_t>(size));
}

// A null result has two meanings: for size 0 the block has been freed, while after a failure or an
// oversized request it is still the caller's to free.
void* MF3D_Realloc(void* block, std::uint64_t size) {
  if (!block) return MF3D_Malloc(size);
  if (size == 0) {
    MF3D_Free(block);
    return nullptr;
  }
  if (size > SIZE_MAX) return nullptr;
  return std::realloc(block, static_cast<std::size_t>(size));
}

void MF3D_Free(void* block) { std::free(block); }

char* MF3D_DuplicateCString(const char* text) {
  if (!text) return nullptr;
  const std::size_t n = std::strlen(text);
  char* copy = static_cast<char*>(std::malloc(n + 1));
  if (copy) std::memcpy(copy, text, n + 1);
  return copy;
}

// The text needs no terminator of its own, and a length of 0 gives an allocated empty string, not
// null.
char* MF3D_DuplicateText(const char* text, std::size_t length) {
  char* copy = static_cast<char*>(std::malloc(length + 1));
  if (!copy) return nullptr;
  if (length) std::memcpy(copy, text, length);
  copy[length] = '\0';
  return copy;
}

int MF3D_CmpStrInsensitive(const char* a, const char* b) {
  for (;; ++a, ++b) {
    // The cast matters: tolower is undefined for negative values other than EOF, which bytes above
    // 127 would be where char is signed.
    const int ca = std::tolower(static_cast<unsigned char>(*a));
    const int cb = std::tolower(static_cast<unsigned char>(*b));
    // Testing ca for 0 is enough, since both are equal when that test is reached. "Box" against
    // "boxes" ends at 0 - 'e', a negative result.
    if (ca != cb || ca == 0) return ca - cb;
  }
}
