// The NFF record stream: whitespace-separated words, a record chosen by the
// first character of its word and its fields read as the numbers that
// follow, whatever lines they stand on. A word that starts no record skips
// the rest of its line (comments, cones and cylinders, stray numbers).
// Words never cross a line, so the file is read in chunks of whole lines
// whose words are turned into numbers on every worker (chunk_words.h); the
// records are read from them here, in the file's order.
// Polygons are collected for one object at the end; spheres go to the
// scene at once, as do the lights and the viewpoint's camera; the
// background needs a toolkit call this build does not have, and is
// reported once.
#include <algorithm>
#include <atomic>
#include <cinttypes>
#include <cmath>
#include <limits>
#include <string>

#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/common/chunk_words.h"
#include "translator/importers/nff/nff_import.h"

namespace {

// The most corners one polygon of the Import I/O layer may have.
constexpr std::int64_t kMaxCorners = 32767;
// The fewest bytes a vertex takes: three one-character numbers with a
// separator each ("0 0 0 "), twice that with a normal.
constexpr std::uint64_t kMinVertexBytes = 6;
// The fewest bytes a polygon takes: "p 1 0 0 0 ".
constexpr std::uint64_t kMinPolygonBytes = 10;
// Dropped records are named one by one up to this many; the rest counted.
constexpr long long kNamedDrops = 20;

constexpr double kDegreesToRadians = 0.01745277777777778;

class NFF_Reader {
 public:
  NFF_Reader(LX_File_Reader& file, const char* root, NFF_Polygons& polygons, NFF_Counters& counters,
             Import_Missing_Calls& missing)
      : file_(file),
        words_(file.Position(), file.Size()),
        root_(root),
        polygons_(polygons),
        counters_(counters),
        missing_(missing) {}

  void Run() {
    // Room for as many corners and polygons as the file could hold, so
    // that the lists never move while they grow; pages are only touched
    // as they fill.
    const std::uint64_t size = file_.Size();
    positions_room_ = static_cast<std::size_t>(std::min<std::uint64_t>(size / kMinVertexBytes, INT32_MAX));
    polygons_.positions.reserve(positions_room_);
    polygons_.corners.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(size / kMinPolygonBytes, INT32_MAX)));
    positions_base_ = polygons_.positions.data();
    Import_Read_Chunk_Words(
        file_, "NFF", words_,
        [this] {
          record();
          read_bytes_.store(words_.Position(), std::memory_order_relaxed);
          read_vertices_.store(polygons_.positions.size(), std::memory_order_relaxed);
        },
        [this](const LX_Text_Chunk& chunk) { map_positions(chunk); });
    if (counters_.dropped > kNamedDrops)
      Import_IO_Report_Error(LX_WARNING, LX_Format("%s: %lld broken records were dropped in all.\n", kNffEntryName,
                                                   counters_.dropped));
    if (counters_.spheres_not_made)
      Import_IO_Report_Error(LX_WARNING, LX_Format("%s: %lld of %lld spheres were not made.\n", kNffEntryName,
                                                   counters_.spheres_not_made, counters_.spheres));
  }

 private:
  // One record from its word on. A record read again, once the words it
  // ran out of are in, polls only the first time.
  void record() {
    const Import_Word* word = words_.Next();
    if (!word) return;
    if (words_.Index() >= counted_) {
      counted_ = words_.Index() + 1;
      if (++counters_.words % 100 == 0) poll();
    }
    switch (word->first) {
      case 'b': background(); break;
      case 'f': fill(); break;
      case 'l': light(); break;
      case 'p': polygon(word->second == 'p'); break;
      case 's': sphere(); break;
      case 'v': viewpoint(); break;
      default: words_.Skip_Line(); break;
    }
  }

  // On the chunk's worker: the pages its positions will likely fill,
  // from the positions per byte read so far, mapped there rather than on
  // the calling thread as it writes them. A guess: a wrong one only maps
  // pages early or leaves them to the writes.
  void map_positions(const LX_Text_Chunk& chunk) const {
    const std::uint64_t bytes = read_bytes_.load(std::memory_order_relaxed);
    const std::uint64_t vertices = read_vertices_.load(std::memory_order_relaxed);
    if (bytes == 0 || vertices == 0) return;
    const double per_byte = static_cast<double>(vertices) / static_cast<double>(bytes);
    const std::uint64_t start = words_.Start();
    auto at = [&](std::uint64_t offset) {
      offset += start;
      const double guess = offset <= bytes ? 0.0 : static_cast<double>(offset - bytes) * per_byte;
      return std::min<std::uint64_t>(vertices + static_cast<std::uint64_t>(guess), positions_room_);
    };
    const std::uint64_t from = at(chunk.offset), to = at(chunk.offset + chunk.size);
    if (to > from) LX_Populate_Pages(positions_base_ + from, static_cast<std::size_t>(to - from) * sizeof(LdVector));
  }

  void poll() {
    auto clamp = [](std::uint64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
    Import_Progress_Record record{20, clamp(words_.Position()), clamp(file_.Size()), 1,
                                  clamp(polygons_.corners.size())};
    if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
  }

  // The next word as a finite number. False when the file ends, or when the
  // word is no such number: it is then read again as the next record word.
  // A number the scene cannot hold refuses the file.
  bool number(float* out) {
    const Import_Word* word = words_.Next();
    if (word && (word->forms & Import_Word::kFinite)) [[likely]] {
      *out = word->number;
      return true;
    }
    if (word && (word->forms & Import_Word::kNotHeld))
      LX_Refuse_Number("NFF", file_.Path().c_str(), words_.Line(), words_.Not_Held());
    if (word) words_.Unread();
    return false;
  }

  // The next word as a whole number, as number() reads a float.
  bool integer(std::int64_t* out) {
    if (!next_of(Import_Word::kWhole)) return false;
    *out = words_.Whole();
    return true;
  }

  // The next word when it reads as `form`; else null, and a word that does
  // not is read again next.
  const Import_Word* next_of(std::uint8_t form) {
    const Import_Word* word = words_.Next();
    if (!word || (word->forms & form)) return word;
    words_.Unread();
    return nullptr;
  }

  bool numbers(float* out, int n) {
    for (int i = 0; i < n; ++i)
      if (!number(out + i)) return false;
    return true;
  }

  // Any word, as "%s" reads the labels of the viewpoint; false at the end.
  bool label() { return words_.Next() != nullptr; }

  // A record that ran out of the words at hand is read again later, not
  // dropped.
  void drop(const char* record, long long line, const char* why = "is cut off or has a missing or malformed number") {
    if (words_.Waiting()) return;
    if (++counters_.dropped <= kNamedDrops)
      Import_IO_Report_Error(LX_WARNING, LX_Format("%s: the %s record on line %lld %s; it is dropped.\n",
                                                   kNffEntryName, record, line, why));
  }

  void background() {
    const long long line = words_.Line();
    float colour[3];
    if (!numbers(colour, 3)) return drop("background", line);
    // Negative components are refused by the colour parser: clamped here.
    for (float& c : colour) c = c < 0.0f ? 0.0f : c;
    Lx_Background(Lt_COLORSCHEME, Lt_COLOR, Lt_RGB, colour, Lt_CMDEND);
  }

  // A fill has no effect: it ends at its eighth number or at the first word
  // that is none.
  void fill() {
    float value;
    for (int i = 0; i < 8 && number(&value); ++i) {
    }
  }

  void light() {
    const long long line = words_.Line();
    float position[3];
    if (!numbers(position, 3)) return drop("light", line);
    ++counters_.lights;
    const std::string name = Import_IO_MakeAndSaveUniqueName(Lt_LIGHT, "light");
    LdVector from{position[0], position[1], position[2]};
    float white[3] = {1.0f, 1.0f, 1.0f};
    Lx_Light(name.c_str(), Lt_COLOR, Lt_RGB, white, Lt_CMDSEP, Lt_MODEL, Lt_POINT, Lt_CMDSEP, Lt_SHINEFROM, &from,
             Lt_CMDEND);
  }

  void sphere() {
    const long long line = words_.Line();
    float v[4];
    if (!numbers(v, 4)) return drop("sphere", line);
    if (v[3] < 0.0f) return drop("sphere", line, "has a negative radius");
    ++counters_.spheres;
    // The first sphere the toolkit refused says it cannot make them; the
    // others are only counted.
    if (spheres_refused_) {
      ++counters_.spheres_not_made;
      return;
    }
    const std::string object = Import_IO_MakeAndSaveUniqueName(Lt_OBJECT, "sphere");
    Lx_Object_Define(object.c_str(), Lt_CMDEND);
    LdVector centre{v[0], v[1], v[2]};
    float radius = v[3];
    const int refused = Lx_Primitive(Lt_SPHERE, Lt_CENTERVERTEX, &centre, Lt_CMDSEP, Lt_RADIUS, &radius, Lt_CMDEND);
    if (refused) {
      // Closing an object without primitives deletes it.
      spheres_refused_ = true;
      ++counters_.spheres_not_made;
      Lx_Object_End(Lt_CMDEND);
      return;
    }
    Lx_Object_End(Lt_CMDEND);
    const std::string instance = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, "sphere");
    Lx_Add_Instance(Lt_INSTANCE, instance.c_str(), Lt_OBJECT, object.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, instance.c_str(), Lt_INSTANCE, root_, Lt_CMDEND);
  }

  // Six labelled groups: from, at, up, angle, hither (three, three, three,
  // one and one numbers) and the resolution (two whole numbers). The labels
  // are not compared.
  void viewpoint() {
    const long long line = words_.Line();
    float from[3], at[3], up[3], angle, hither;
    if (!label() || !numbers(from, 3) || !label() || !numbers(at, 3) || !label() || !numbers(up, 3) || !label() ||
        !number(&angle) || !label() || !number(&hither))
      return drop("viewpoint", line);
    std::int64_t resolution;
    if (!label() || !integer(&resolution) || !integer(&resolution)) return drop("viewpoint", line);
    // The camera "default" keeps its name, so that a second viewpoint (or a
    // camera of that name already there) is changed, not duplicated. Hither
    // and resolution are not used.
    float side = static_cast<float>(2.0 * std::tan(angle * kDegreesToRadians / 2.0));
    float window[2] = {side, side};
    float focal_length = 1.0f;
    LdVector look_at{at[0], at[1], at[2]}, look_from{from[0], from[1], from[2]}, look_up{up[0], up[1], up[2]};
    Lx_Camera("default", Lt_FOCALLENGTH, &focal_length, Lt_CMDSEP, Lt_FORMMAPPINGTYPE, Lt_TYPE4, Lt_CMDSEP, Lt_LOOKAT,
              &look_at, Lt_CMDSEP, Lt_LOOKFROM, &look_from, Lt_CMDSEP, Lt_LOOKUP, &look_up, Lt_CMDSEP, Lt_WINDOW,
              window, Lt_CMDEND);
  }

  void polygon(bool patch) {
    const long long line = words_.Line();
    const char* record = patch ? "polygonal patch" : "polygon";
    std::int64_t n = 0;
    if (!integer(&n)) return drop(record, line);
    if (n == 0) return;
    if (n < 0 || n > kMaxCorners)
      return drop(record, line, LX_Format("has %" PRId64 " vertices (1 to %" PRId64 " allowed)", n, kMaxCorners).c_str());
    const std::uint64_t least = static_cast<std::uint64_t>(n) * kMinVertexBytes * (patch ? 2 : 1) - 1;
    if (least > words_.Remaining()) return drop(record, line, "has more vertices than the rest of the file holds");
    // Its numbers, all at hand before any is taken.
    const std::size_t count = static_cast<std::size_t>(n) * (patch ? 6 : 3);
    if (!words_.Need(count)) return;
    // Nearly always every one of them is a number, side by side in one
    // chunk: they are then read straight from there.
    const Import_Word* run = words_.Peek(count);
    for (std::size_t i = 0; run && i < count; ++i)
      if (!(run[i].forms & Import_Word::kFinite)) run = nullptr;
    auto three = [&](float* v) {
      if (!run) return numbers(v, 3);
      for (int k = 0; k < 3; ++k) v[k] = (run++)->number;
      return true;
    };

    auto& positions = polygons_.positions;
    if (positions.size() + static_cast<std::size_t>(n) > static_cast<std::size_t>(INT32_MAX)) {
      Import_IO_Report_Error(LX_RECOVERABLE,
                             std::string(kNffEntryName) + ": too many vertices for one object.\n");
      Import_IO_Abort_Import("too large");
    }
    const std::size_t first = positions.size();
    patch_normals_.clear();
    bool any_normal = false;
    for (std::int64_t i = 0; i < n; ++i) {
      float v[3];
      if (!three(v)) {
        positions.resize(first);
        return drop(record, line);
      }
      positions.push_back({v[0], v[1], v[2]});
      if (!patch) continue;
      if (!three(v)) {
        positions.resize(first);
        return drop(record, line);
      }
      const bool none = std::fabs(v[0]) < kNffNoNormalLimit && std::fabs(v[1]) < kNffNoNormalLimit &&
                        std::fabs(v[2]) < kNffNoNormalLimit;
      any_normal |= !none;
      patch_normals_.push_back({none ? std::numeric_limits<float>::quiet_NaN() : v[0], v[1], v[2]});
    }
    if (run) words_.Skip(count);
    polygons_.corners.push_back(static_cast<std::uint32_t>(n));
    std::vector<std::int32_t>& indices = polygons_.normal_indices;
    // Normal indices are kept from the first normal of the file on, for
    // every corner before it too.
    if (any_normal && indices.empty()) indices.assign(first, -1);
    if (indices.empty()) return;
    for (std::int64_t i = 0; i < n; ++i) {
      if (!patch || std::isnan(patch_normals_[static_cast<std::size_t>(i)].x)) {
        indices.push_back(-1);
        continue;
      }
      indices.push_back(static_cast<std::int32_t>(polygons_.normals.size()));
      polygons_.normals.push_back(patch_normals_[static_cast<std::size_t>(i)]);
    }
  }

  LX_File_Reader& file_;
  Import_Word_Source words_;
  std::uint64_t counted_ = 0;  // record words polled for: those before this one
  // For map_positions: the reserved positions, and how far the records
  // have read.
  LdVector* positions_base_ = nullptr;
  std::size_t positions_room_ = 0;
  std::atomic<std::uint64_t> read_bytes_{0};
  std::atomic<std::uint64_t> read_vertices_{0};
  const char* root_;
  NFF_Polygons& polygons_;
  NFF_Counters& counters_;
  Import_Missing_Calls& missing_;
  std::vector<LdVector> patch_normals_;  // of the patch being read; NaN x: none
  bool spheres_refused_ = false;
};

}  // namespace

void NFF_Read(LX_File_Reader& file, const char* root, NFF_Polygons& polygons, NFF_Counters& counters,
              Import_Missing_Calls& missing) {
  LX_Start_Text(file, "NFF");
  NFF_Reader reader(file, root, polygons, counters, missing);
  reader.Run();
}
