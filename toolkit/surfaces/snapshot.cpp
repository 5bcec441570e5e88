// Snapshot images: the record operations (make empty, free, compare, copy)
// and the making of an image node's postage stamp, which reads the image
// once, samples it down to 64 x 64 and reduces it to 256 colours with the
// Wu quantiser.
#include "toolkit/surfaces/snapshot.h"

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "toolkit/images/image_reader.h"
#include "toolkit/images/image_types.h"
#include "toolkit/images/raster_image.h"
#include "toolkit/images/wu_quantizer.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/image_nodes.h"

LdSnapShotImage* Init_SnapShotImage_Info(LdSnapShotImage** link) {
  LdSnapShotImage* made = nullptr;
  if (!*link) {
    made = static_cast<LdSnapShotImage*>(
        LX_Alloc_Mem("Init_SnapShotImage_Info()", 1, 0, sizeof(LdSnapShotImage)));
    *link = made;
  }
  LdSnapShotImage* s = *link;
  *s = {};
  s->bits_per_channel = 8;
  return made;
}

void Free_SnapShotImage_Info(LdSnapShotImage** link) {
  LdSnapShotImage* s = *link;
  if (!s) return;
  for (unsigned char* b : s->block) std::free(b);
  std::free(s);
  *link = nullptr;
}

int LX_Compare_SnapShotImage_Info(const LdSnapShotImage* a, const LdSnapShotImage* b) {
  if (!a && !b) return 1;
  if (!a || !b) return 0;
  if (a->valid != b->valid || a->complete != b->complete || a->thumb_width != b->thumb_width ||
      a->thumb_height != b->thumb_height || a->source_width != b->source_width ||
      a->source_height != b->source_height || a->bits_per_channel != b->bits_per_channel ||
      a->failed != b->failed || a->extra != b->extra)
    return 0;
  for (int i = 0; i < 3; ++i)
    if (a->size[i] != b->size[i]) return 0;
  for (int i = 0; i < 3; ++i) {
    if (!a->block[i] != !b->block[i]) return 0;
    if (a->block[i] && a->size[i] > 0 &&
        std::memcmp(a->block[i], b->block[i], static_cast<std::size_t>(a->size[i])) != 0)
      return 0;
  }
  return 1;
}

void Copy_SnapShotImage_Info(const LdSnapShotImage* source, LdSnapShotImage** target) {
  if (!*target)
    *target = static_cast<LdSnapShotImage*>(
        LX_Alloc_Mem("Copy_SnapShotImage_Info()", 1, 0, sizeof(LdSnapShotImage)));
  LdSnapShotImage* t = *target;
  *t = *source;
  for (int i = 0; i < 3; ++i) {
    t->block[i] = nullptr;
    if (!source->block[i] || source->size[i] <= 0) {
      t->size[i] = source->block[i] ? 0 : source->size[i];
      continue;
    }
    t->block[i] = static_cast<unsigned char*>(LX_Alloc_Mem("Copy_SnapShotImage_Info()", 0, 0, source->size[i]));
    std::memcpy(t->block[i], source->block[i], static_cast<std::size_t>(source->size[i]));
  }
}

// A named namespace: these helpers share a unity build with others.
namespace stamp_making {

constexpr int kSide = LX_STAMP_SIDE;
constexpr float kStep = 0.015625f;  // 1/64
constexpr double kByteToUnit = 0.003921569;  // 1/255, the product rounded to float

// Where the rows of the node's image come from: an image reader, or a
// headerless raster file read row by row.
struct Stamp_Source {
  LX_Image_Input input;
  bool reader_open = false;
  LX_File_Reader raster;
  bool is_raster = false;
  int width = 0, height = 0, channels = 0, flip = 0;
  std::string path;
  std::vector<unsigned char> interleaved;

  ~Stamp_Source() { close(); }
  void close() {
    if (reader_open) CloseImageInputDriver(input, input.type);
    reader_open = false;
    raster.Close();
  }

  bool open(const LX_Image_Node* n) {
    // The file the name was resolved to where it was read, never a name
    // looked for again.
    if (!n->found_path) return false;
    path = n->found_path;
    FILE* f = LX_Open_Named_File(path.c_str(), "r");
    if (!f) return false;
    REMOTE_FCLOSE(f);
    LX_Note_Run_Side_Input(path);
    if (n->image_type == LX_IMAGE_RASTER) {
      // A raster file stores its rows bottom first, as the texture planes do.
      int side = 0;
      if (!LX_Raster_Size(REMOTE_FILE_SIZE(path.c_str()), &side, &channels) || side > LX_IMAGE_MAX_SIDE) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_SQ_POW2", "Create_PostageStamp_Image()", path.c_str());
        return false;
      }
      if (!raster.Open(path.c_str())) return false;
      is_raster = true;
      width = height = side;
      flip = 1;
      return true;
    }
    if (!LX_Open_Image_File(path.c_str(), n->image_type, &input)) return false;
    reader_open = true;
    return ReadImageHeader(input, n->image_type, n->file_name, &width, &height, &channels, &flip, path.c_str()) == 0;
  }

  bool read_row(const LX_Image_Rows& rows) {
    if (!is_raster) return ReadImageScanline(input, input.type, path.c_str(), rows) == 0;
    LX_Byte_Cursor c;
    if (!raster.Read(static_cast<std::size_t>(width) * static_cast<std::size_t>(channels), &c)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_TXTR_RAST_RD", "Create_PostageStamp_Image()", path.c_str());
      return false;
    }
    const unsigned char* p = c.Here();
    for (int x = 0; x < width; ++x) {
      if (channels == 1) {
        rows.r[x] = p[x];
        continue;
      }
      rows.r[x] = p[3 * x];
      rows.g[x] = p[3 * x + 1];
      rows.b[x] = p[3 * x + 2];
    }
    return true;
  }
};

// The quantiser is one process-wide instance: shut down on every way out
// once it was started.
struct Quantiser_Session {
  bool started = false;
  ~Quantiser_Session() {
    if (started) LX_WuQuantize_Shutdown();
  }
};

// The columns a thumbnail row takes from a source row of width pixels: a
// float running sum of the column step, limited to the last column; a
// source narrower than the thumbnail repeats its last column.
void stamp_columns(int width, int columns[kSide]) {
  const float step = width < kSide ? 1.0f : static_cast<float>(width - 1) * kStep;
  float sum = 0.0f;
  for (int i = 0; i < kSide; ++i) {
    int x = i < width ? static_cast<int>(sum) : width - 1;
    if (x > width - 1) x = width - 1;
    columns[i] = x;
    sum += step;
  }
}

}  // namespace stamp_making

using namespace stamp_making;

LdSnapShotImage* LX_Postage_Stamp_Of(LX_Image_Node* n) {
  if (!n) return nullptr;
  if (n->stamp_wanted && !n->postage_stamp) Create_PostageStamp_Image(n);
  n->stamp_wanted = 0;
  return n->postage_stamp;
}

int Create_PostageStamp_Image(LX_Image_Node* n) {
  n->stamp_wanted = 0;
  const std::int16_t quiet = curr_scene ? curr_scene->quiet : 0;
  Stamp_Source source;
  Quantiser_Session quantiser;
  auto fail = [&] {
    if (quantiser.started) LX_WuQuantize_Shutdown();
    quantiser.started = false;
    source.close();
    if (n->postage_stamp) Free_SnapShotImage_Info(&n->postage_stamp);
    n->error = 1;
    Init_SnapShotImage_Info(&n->postage_stamp);
    n->postage_stamp->failed = 1;
    if (curr_scene) curr_scene->quiet = quiet;
    return 1;
  };
  if (!n->file_name || !source.open(n)) return fail();
  const int w = source.width, h = source.height;

  if (n->postage_stamp) Free_SnapShotImage_Info(&n->postage_stamp);
  Init_SnapShotImage_Info(&n->postage_stamp);
  LdSnapShotImage* stamp = n->postage_stamp;
  stamp->valid = 1;
  stamp->thumb_width = stamp->thumb_height = kSide;
  stamp->source_width = static_cast<std::int16_t>(w);
  stamp->source_height = static_cast<std::int16_t>(h);

  std::vector<unsigned char> row_planes(static_cast<std::size_t>(w) * 4);
  unsigned char* red = row_planes.data();
  unsigned char* green = red + w;
  unsigned char* blue = green + w;
  unsigned char* alpha = blue + w;
  const LX_Image_Rows rows{red, green, blue, alpha};

  int ok = 0;
  LX_WuQuantize_Init(kSide, kSide, &ok);
  if (!ok) return fail();
  quantiser.started = true;

  int columns[kSide];
  stamp_columns(w, columns);
  const float row_step = h < kSide ? 1.0f : static_cast<float>(h) * kStep;
  // The thumbnail in RGB floats, thumbnail row r at r * 64 * 3.
  std::vector<float> thumb(static_cast<std::size_t>(kSide) * kSide * 3);
  const bool grey = source.channels < 3;  // grey, or grey and alpha: all in the red plane
  float next = 0.0f;
  int taken = 0;
  for (int y = 0; y < h; ++y) {
    if (!source.read_row(rows)) return fail();
    if (taken >= kSide || static_cast<float>(y) < static_cast<float>(static_cast<int>(next))) continue;
    next += row_step;
    const int r = source.flip ? taken : kSide - 1 - taken;
    float* out = thumb.data() + static_cast<std::size_t>(r) * kSide * 3;
    for (int i = 0; i < kSide; ++i) {
      const int x = columns[i];
      const float rv = static_cast<float>(red[x] * kByteToUnit);
      out[3 * i] = rv;
      out[3 * i + 1] = grey ? rv : static_cast<float>(green[x] * kByteToUnit);
      out[3 * i + 2] = grey ? rv : static_cast<float>(blue[x] * kByteToUnit);
    }
    ++taken;
  }
  source.close();
  if (taken == 0) return fail();
  // A source lower than the thumbnail repeats the last row it gave.
  const std::size_t row_floats = static_cast<std::size_t>(kSide) * 3;
  for (int k = taken; k < kSide; ++k) {
    const int r = source.flip ? k : kSide - 1 - k;
    const int last = source.flip ? taken - 1 : kSide - taken;
    std::memcpy(thumb.data() + static_cast<std::size_t>(r) * row_floats,
                thumb.data() + static_cast<std::size_t>(last) * row_floats, row_floats * sizeof(float));
  }
  for (int r = 0; r < kSide; ++r)
    LX_WuQuantize_AddScanline(thumb.data() + static_cast<std::size_t>(r) * row_floats, kSide, r, 0);

  if (curr_scene) curr_scene->quiet = 1;
  float palette[LX_STAMP_COLOURS * 3];
  const std::uint16_t* cells = nullptr;
  const std::int16_t* tags = nullptr;
  LX_WuQuantize_DoQuant(LX_STAMP_COLOURS, palette, &cells, &tags, &ok);
  if (!ok || !cells || !tags) return fail();

  auto* colours = static_cast<unsigned char*>(
      LX_Alloc_Mem("Create_PostageStamp_Image()", 0, 1, LX_STAMP_COLOURS * 3));
  if (!colours) return fail();
  stamp->block[1] = colours;
  stamp->size[1] = LX_STAMP_COLOURS * 3;
  for (int j = 0; j < LX_STAMP_COLOURS * 3; ++j)
    colours[j] = static_cast<unsigned char>(static_cast<double>(palette[j]) * 255.0);
  auto* indices =
      static_cast<unsigned char*>(LX_Alloc_Mem("Create_PostageStamp_Image()", 1, 1, kSide * kSide));
  if (!indices) return fail();
  stamp->block[2] = indices;
  stamp->size[2] = kSide * kSide;
  for (int p = 0; p < kSide * kSide; ++p) indices[p] = static_cast<unsigned char>(tags[cells[p]] & 0xff);
  stamp->complete = 1;
  n->error = 0;
  if (curr_scene) curr_scene->quiet = quiet;
  return 0;
}
