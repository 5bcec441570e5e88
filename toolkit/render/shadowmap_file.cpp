// Shadow-map files. Everything read is checked before it is used: faces 0
// to 5 once each, sizes 1 to 4096 with the tile counts they imply, bounds
// inside the tiles, per tile row a written count that agrees with its byte
// mask, known projection codes and matrix packets; any other file is
// refused as a whole and the node keeps no faces.
#include "toolkit/render/shadowmap_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/render/shadowmap_face.h"
#include "toolkit/render/zbuffer.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/shadowmap_list.h"

namespace {

constexpr const char* kWrite = "Write_Shadowmap_Images()";
constexpr const char* kRead = "Read_Shadowmap_Images()";

// The last name and the directory (without its trailing '/') of a path.
void sm_split_path(const std::string& path, std::string* last, std::string* directory) {
  const std::size_t slash = path.find_last_of('/');
  // "maps/a" splits into "a" and "maps", a bare "a" gets the directory ".", and "/a" keeps "/"
  // because cutting at the slash would leave nothing.
  if (slash == std::string::npos) {
    *last = path, *directory = ".";
  } else {
    *last = path.substr(slash + 1);
    *directory = slash == 0 ? "/" : path.substr(0, slash);
  }
}

class SM_Out {
 public:
  // Keeps the low 16 bits. Map sides up to 4096 and the empty bound 4097 fit without loss.
  void u16(int v) { raw<std::uint16_t>(static_cast<std::uint16_t>(v)); }
  void u32(std::int32_t v) { raw<std::int32_t>(v); }
  void f32(float v) { raw<float>(v); }
  void bytes(const void* p, std::size_t n) {
    const auto* b = static_cast<const unsigned char*>(p);
    data.insert(data.end(), b, b + n);
  }
  // A packet is 72 bytes: three fixed values in the first 8, then 16 floats row by row.
  // sm_read_matrix refuses a packet whose fixed values differ, so both must change together.
  void matrix(const LdMatrix& m) {
    u16(0), u32(66), u16(4);
    for (const auto& row : m.m)
      for (float v : row) f32(v);
  }
  std::vector<unsigned char> data;

 private:
  // Copies the value's bytes as they lie in memory, so the output has the machine's own byte
  // order; the header has to name that order.
  template <typename T>
  void raw(T v) {
    bytes(&v, sizeof v);
  }
};

// Appends one face in exactly the sequence sm_read_face takes it. The format has no field tags, so
// a value added, dropped or moved here must be matched there.
void sm_put_face(SM_Out& o, const LX_Shadowmap_Face& f, int index) {
  o.u16(index), o.u16(f.tile_cols), o.u16(f.tile_rows), o.u16(f.width), o.u16(f.height);
  o.matrix(f.light_to_image);
  o.matrix(f.world_to_light);
  o.u16(f.projection == LX_SM_ORTHOGRAPHIC ? 1 : 0);
  std::vector<unsigned char> mask(static_cast<std::size_t>(f.tile_cols));
  for (int ty = f.tile_rows - 1; ty >= 0; --ty) {
    int written = 0;
    for (int tx = 0; tx < f.tile_cols; ++tx) {
      const bool w = f.fine[static_cast<std::size_t>(f.tile_index(tx, ty))] != nullptr;
      // 0 marks a written tile and 1 an empty one. With four columns and tiles at 1 and 2 the mask
      // is 1 0 0 1, the count is 2, and two coarse depths and then two whole tiles follow.
      mask[static_cast<std::size_t>(tx)] = w ? 0 : 1;
      written += w;
    }
    o.u16(written);
    // A tile row with nothing written is just its two-byte count, without a mask; the reader skips
    // it on the same test.
    if (!written) continue;
    o.bytes(mask.data(), mask.size());
    for (int tx = 0; tx < f.tile_cols; ++tx)
      if (!mask[static_cast<std::size_t>(tx)]) o.f32(f.coarse[static_cast<std::size_t>(f.tile_index(tx, ty))]);
    for (int tx = 0; tx < f.tile_cols; ++tx)
      if (!mask[static_cast<std::size_t>(tx)])
        o.bytes(f.fine[static_cast<std::size_t>(f.tile_index(tx, ty))].get(), sizeof(float) * LX_SM_TILE_TEXELS);
  }
  o.u16(f.min_x), o.u16(f.max_x), o.u16(f.min_y), o.u16(f.max_y);
  o.f32(f.max_depth), o.f32(f.min_depth);
}

// 0, or why the write failed (an errno value).
int sm_write_all(int fd, const std::vector<unsigned char>& data) {
  std::size_t done = 0;
  while (done < data.size()) {
    // write may accept fewer bytes than asked, so the loop goes on from the first byte not yet
    // taken.
    const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    // Without this, a write that keeps taking nothing would loop forever.
    if (n == 0) return EIO;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

// Reads values in the file's byte order from cursors of the file reader.
class SM_In {
 public:
  explicit SM_In(LX_File_Reader& r) : r_(r) {}
  // Values come from the block taken last, so each block must be taken before its fields are read,
  // and used up before the next take.
  bool take(std::size_t n) { return r_.Read(n, &c_); }
  std::uint16_t u16() { return little_ ? c_.U16_LE() : c_.U16_BE(); }
  std::int32_t i32() { return little_ ? c_.I32_LE() : c_.I32_BE(); }
  float f32() { return little_ ? c_.F32_LE() : c_.F32_BE(); }
  bool floats(float* out, std::size_t n) {
    if (little_) return c_.F32_LE_Array(out, n);
    for (std::size_t i = 0; i < n; ++i) out[i] = c_.F32_BE();
    return !c_.Failed();
  }
  const unsigned char* here() const { return c_.Here(); }
  void skip(std::size_t n) { c_.Skip(n); }
  bool failed() const { return c_.Failed(); }
  void set_little(bool little) { little_ = little; }
  std::uint64_t remaining() const { return r_.Remaining(); }

 private:
  // Held by reference: the file reader must outlive this object.
  LX_File_Reader& r_;
  LX_Byte_Cursor c_;
  bool little_ = std::endian::native == std::endian::little;
};

constexpr std::size_t kMatrixBytes = 2 + 4 + 2 + 64;
// Five 16-bit values (index, tile counts, sizes), two matrix packets and the projection code: 10 +
// 144 + 2 = 156 bytes.
constexpr std::size_t kFaceHead = 10 + 2 * kMatrixBytes + 2;

bool sm_read_matrix(SM_In& in, LdMatrix* m) {
  if (in.u16() != 0 || in.i32() != 66 || in.u16() != 4) return false;
  for (auto& row : m->m)
    for (float& v : row) v = in.f32();
  // One check at the end covers all sixteen floats.
  return !in.failed();
}

bool sm_bounds_ok(int lo, int hi, int limit) {
  if (lo == LX_SM_MAX_RESOLUTION + 1 && hi == 0) return true;  // nothing written
  return 0 <= lo && lo <= hi && hi < limit;
}

// One face into the node's slot; false on anything the file gets wrong.
bool sm_read_face(SM_In& in, LX_Shadowmap_Node* node, bool* seen) {
  if (!in.take(kFaceHead)) return false;
  const int index = in.u16();
  // A repeated index would replace, and so free, a face already read from this file.
  if (index < 0 || index >= LX_SHADOWMAP_FACES || seen[index]) return false;
  seen[index] = true;
  // The face sits in the node before its contents are checked. On a false return it stays there
  // half filled, and the caller has to free the node's faces.
  LX_Shadowmap_Face* f = LX_Replace_Shadowmap_Face(node, index);
  const int cols = in.u16(), rows = in.u16(), w = in.u16(), h = in.u16();
  if (w < 1 || h < 1 || w > LX_SM_MAX_RESOLUTION || h > LX_SM_MAX_RESOLUTION) return false;
  // Tile counts round up: 100 x 33 texels need (100 + 15) / 16 = 7 columns and (33 + 31) / 32 = 2
  // rows. Later indexing relies on these counts.
  if (cols != (w + LX_SM_TILE_W - 1) / LX_SM_TILE_W || rows != (h + LX_SM_TILE_H - 1) / LX_SM_TILE_H) return false;
  f->tile_cols = static_cast<std::int16_t>(cols), f->tile_rows = static_cast<std::int16_t>(rows);
  f->width = static_cast<std::int16_t>(w), f->height = static_cast<std::int16_t>(h);
  if (!sm_read_matrix(in, &f->light_to_image) || !sm_read_matrix(in, &f->world_to_light)) return false;
  const int projection = in.u16();
  if (projection != 0 && projection != 1) return false;
  f->projection = projection == 0 ? LX_SM_PERSPECTIVE : LX_SM_ORTHOGRAPHIC;
  // Has to follow the tile counts, from which the arrays are sized.
  Alloc_Shadowmap_Arrays(f);
  std::vector<unsigned char> mask(static_cast<std::size_t>(cols));
  for (int ty = rows - 1; ty >= 0; --ty) {
    if (!in.take(2)) return false;
    const int written = in.u16();
    if (written == 0) continue;
    if (written > cols) return false;
    // Mask, coarse depths and tiles are taken as one block. For 7 columns with 2 written that is 7
    // + 8 + 2 * 2048 = 4111 bytes. It is compared with what remains in the file before the take,
    // so a false count cannot ask for more than the file holds.
    const std::uint64_t bytes = static_cast<std::uint64_t>(cols) + 4ull * written +
                                static_cast<std::uint64_t>(written) * LX_SM_TILE_TEXELS * 4ull;
    if (bytes > in.remaining() || !in.take(static_cast<std::size_t>(bytes))) return false;
    std::memcpy(mask.data(), in.here(), mask.size());
    // memcpy leaves the cursor where it was, so it is moved past the mask by hand.
    in.skip(mask.size());
    int zeros = 0;
    for (unsigned char m : mask) {
      if (m > 1) return false;
      zeros += m == 0;
    }
    // The block was sized from the count while the loops below follow the mask. If the two
    // disagreed, they would run past the block or leave part of it unread.
    if (zeros != written) return false;
    for (int tx = 0; tx < cols; ++tx)
      if (!mask[static_cast<std::size_t>(tx)]) f->coarse[static_cast<std::size_t>(f->tile_index(tx, ty))] = in.f32();
    for (int tx = 0; tx < cols; ++tx) {
      if (mask[static_cast<std::size_t>(tx)]) continue;
      auto tile = std::make_unique<float[]>(LX_SM_TILE_TEXELS);
      if (!in.floats(tile.get(), LX_SM_TILE_TEXELS)) return false;
      // The slot takes ownership only of a completely read tile; on the early return above, the
      // tile frees itself.
      f->fine[static_cast<std::size_t>(f->tile_index(tx, ty))] = std::move(tile);
    }
    if (in.failed()) return false;
  }
  // The face's tail: four 16-bit bounds and two floats, 8 + 8 bytes.
  if (!in.take(16)) return false;
  const int min_x = in.u16(), max_x = in.u16(), min_y = in.u16(), max_y = in.u16();
  // The limit is the tiled area, not the map's width: the depth pass widens x bounds to whole
  // tiles, so a map 100 texels wide may have max_x 111, below 7 * 16 = 112.
  if (!sm_bounds_ok(min_x, max_x, cols * LX_SM_TILE_W) || !sm_bounds_ok(min_y, max_y, rows * LX_SM_TILE_H)) return false;
  f->min_x = static_cast<std::int16_t>(min_x), f->max_x = static_cast<std::int16_t>(max_x);
  f->min_y = static_cast<std::int16_t>(min_y), f->max_y = static_cast<std::int16_t>(max_y);
  f->max_depth = in.f32();
  f->min_depth = in.f32();
  return !in.failed();
}

}  // namespace

int Write_Shadowmap_Images(LX_Shadowmap_Node* node) {
  if (!node || !node->file_name) return 1;
  const char* name = node->file_name;
  if (!zbuf_safe_output_name(name)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_BAD_NAME", kWrite, name);
    return 1;
  }
  std::string last, directory;
  sm_split_path(name, &last, &directory);
  int present = 0;
  // The header states the number of faces ahead of them, so they are counted first.
  for (int i = 0; i < LX_SHADOWMAP_FACES; ++i) present += LX_Shadowmap_Face_Of(node, i) != nullptr;
  SM_Out o;
  // Twelve bytes. The reader checks the first value, uses the fourth as the byte order and the
  // last as the face count, and passes over the others.
  o.u16(LX_SM_FILE_MAGIC), o.u16(1), o.u16(0), o.u16(Lv_Machine_EndianMode), o.u16(0), o.u16(present);
  int ordinal = 0;
  for (int i = 0; i < LX_SHADOWMAP_FACES; ++i) {
    const LX_Shadowmap_Face* f = LX_Shadowmap_Face_Of(node, i);
    if (!f) continue;
    // The ordinal is just for the messages; the file keeps the slot index. Faces in slots 0 and 3
    // are reported as 1 and 2 but stored as 0 and 3.
    ++ordinal;
    if (!curr_scene->quiet) {
      if (present > 1)
        Lx_Report_Error(LX_INFO, "INFO_SM_WRITE2", kWrite, ordinal, last.c_str(), directory.c_str());
      else
        Lx_Report_Error(LX_INFO, "INFO_SM_WRITE1", kWrite, last.c_str(), directory.c_str());
    }
    sm_put_face(o, *f, i);
  }
  // Written whole under a temporary name, as every output file is; the
  // name comes from the scene and stays in the working folder, so a link
  // there is replaced, not followed.
  LX_Replacement file;
  const int fd = file.Create(name, false);
  if (fd < 0) {
    file.Report_Failure(kWrite, name, errno);
    return 1;
  }
  int error = sm_write_all(fd, o.data);
  // The descriptor is closed even after a failed write, and a failing close counts as a write
  // error too, since some errors surface only there. The first error is the one reported.
  if (::close(fd) != 0 && !error) error = errno ? errno : EIO;
  if (error) {
    file.Discard();
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_WRITE", kWrite, name, std::strerror(error));
    return 1;
  }
  // Reached only once all bytes are written and the descriptor is closed, so an incomplete file
  // never takes the name.
  if (!file.Place(kWrite, name)) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_COMMIT", kWrite, name, std::strerror(errno ? errno : EIO));
    return 1;
  }
  return 0;
}

int Read_Shadowmap_Images(const char* file_name, LX_Shadowmap_Node* node) {
  if (!node || !file_name || !*file_name) return 0;
  // Along the maps' search path, else as named.
  std::string path;
  // The search is wanted only for the path it finds; the stream is closed at once and the reader
  // opens the file itself.
  if (FILE* found = LX_Search_Open_File(file_name, "rb", 0, "LM_SEARCHPATH_MAPS", &path)) std::fclose(found);
  if (path.empty()) path = file_name;
  LX_File_Reader reader;
  // The name as given is a second try, skipped when the path is that same name and has just
  // failed.
  if (!reader.Open(path.c_str()) && (path == file_name || !reader.Open(file_name))) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kRead, "shadowmap", file_name);
    return 0;
  }
  SM_In in(reader);
  if (!in.take(2) || in.u16() != LX_SM_FILE_MAGIC) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_SM_MAGIC_NUM", kRead, path.c_str());
    return 0;
  }
  Free_All_Shadowmap_Arrays(node);
  std::string last, directory;
  sm_split_path(path, &last, &directory);
  // The ten header bytes after the magic number: five 16-bit values.
  bool ok = in.take(10);
  int count = 0;
  if (ok) {
    in.u16(), in.u16();
    const int order = in.u16();
    const bool same = order == Lv_Machine_EndianMode;
    in.set_little(same == (std::endian::native == std::endian::little));
    in.u16();
    count = in.u16();
    ok = count >= 0 && count <= LX_SHADOWMAP_FACES;
  }
  bool seen[LX_SHADOWMAP_FACES] = {};
  for (int k = 0; ok && k < count; ++k) {
    if (!curr_scene->quiet) {
      if (count > 1)
        Lx_Report_Error(LX_INFO, "INFO_SM_READ2", kRead, k + 1, last.c_str(), directory.c_str());
      else
        Lx_Report_Error(LX_INFO, "INFO_SM_READ1", kRead, last.c_str(), directory.c_str());
    }
    ok = sm_read_face(in, node, seen);
  }
  // Both tests are needed: a face may be refused for its values without any read error.
  if (!ok || reader.Error()) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_READ", kRead, "shadowmap data", path.c_str());
    // Drops the faces read before the bad one as well, so the node never holds part of a file.
    Free_All_Shadowmap_Arrays(node);
    return 0;
  }
  // Set last, once every face has passed its checks.
  node->generated = 1;
  return 1;
}
