// The OpenFlight record reader: one pass over the whole file builds the
// node tree (push and pop levels, subface levels, instance definitions),
// remembers where the palettes and the vertex palette lie, then resolves
// instance references; the calls of flt_database.h answer from it.
#include "translator/importers/openflight/flt_database.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <memory>
#include <new>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/text_format.h"

namespace {

// Entry i holds 2048 + i, so entry 5 holds 2053. Being constexpr, the table is worked out at
// compile time and the map built from it below is ready before other files' dynamic initialisers
// run.
constexpr std::array<std::int32_t, kFltDataCodes> identity_data() {
  std::array<std::int32_t, kFltDataCodes> a{};
  for (int i = 0; i < kFltDataCodes; ++i) a[static_cast<std::size_t>(i)] = 2048 + i;
  return a;
}
constexpr std::array<std::int32_t, kFltRecordCodes> identity_records() {
  std::array<std::int32_t, kFltRecordCodes> a{};
  for (int i = 0; i < kFltRecordCodes; ++i) a[static_cast<std::size_t>(i)] = 256 + i;
  return a;
}

// Opcodes of the file format.
enum : std::uint16_t {
  kOpHeader = 1,
  kOpGroup = 2,
  kOpObject = 4,
  kOpFace = 5,
  kOpPush = 10,
  kOpPop = 11,
  kOpDof = 14,
  kOpPushSubface = 19,
  kOpPopSubface = 20,
  kOpPushExtension = 21,
  kOpPopExtension = 22,
  kOpColorPalette = 32,
  kOpLongId = 33,
  kOpMatrix = 49,
  kOpReplicate = 60,
  kOpInstanceRef = 61,
  kOpInstanceDef = 62,
  kOpTexturePalette = 64,
  kOpOldMaterialPalette = 66,
  kOpVertexPalette = 67,
  kOpVertexColour = 68,
  kOpVertexNormal = 69,
  kOpVertexNormalUv = 70,
  kOpVertexUv = 71,
  kOpVertexList = 72,
  kOpLod = 73,
  kOpSwitch = 96,
  kOpLightSource = 101,
  kOpLightPalette = 102,
  kOpMaterial = 113,
  kOpPushAttribute = 122,
  kOpPopAttribute = 123,
};

// Node kinds the importer does not convert but whose children it keeps:
// separating planes, external references, meshes, road segments and paths,
// sounds, texts, clip regions, extensions, light points and their systems,
// curves and CAT records.
constexpr std::uint16_t kOtherNodes[] = {55, 63, 84, 87, 91, 92, 95, 98, 100, 111, 115, 126, 127, 129, 130};

// An instance definition's container while it is read (never walked).
constexpr std::uint16_t kDefinitionCode = 1;

// The answer doubles as the test for whether a record makes a node: 0 means it makes none, and
// both reserve() and record() rely on that. The unconverted kinds return their own opcode as the
// code, so their children still have a parent to hang under.
int static_code_of(std::uint16_t op) {
  switch (op) {
    case kOpHeader: return fltHeader;
    case kOpGroup: return fltGroup;
    case kOpObject: return fltObject;
    case kOpFace: return fltPolygon;
    case kOpDof: return fltDof;
    case kOpLod: return fltLod;
    case kOpSwitch: return fltSwitch;
    case kOpLightSource: return fltLightSource;
    default: break;
  }
  for (std::uint16_t other : kOtherNodes)
    if (op == other) return op;
  return 0;
}

// Relies on the four vertex opcodes being consecutive: 68 to 71 pass, while 72, the vertex list,
// does not.
bool is_vertex_op(std::uint16_t op) { return op >= kOpVertexColour && op <= kOpVertexUv; }

// The opcodes the format's record table defines, obsolete ones included:
// 1 to 155 but for the numbers it never used. Any other is a record of an
// unknown kind.
bool known_opcode(std::uint16_t op) {
  // Read() passes over and reports a number listed here, whereas an opcode that is known but
  // unused by the importer is dropped by record() without a word. Moving a number in or out of
  // this list therefore changes what is reported, not which nodes are made.
  constexpr std::uint16_t kUnused[] = {15, 18, 24, 25, 26, 27, 28, 29, 30, 34, 35, 36, 37, 38, 39, 54, 56, 57, 58, 59, 75, 99};
  if (op < 1 || op > 155) return false;
  for (std::uint16_t unused : kUnused)
    if (op == unused) return false;
  return true;
}

}  // namespace

const std::array<std::int32_t, kFltDataCodes> FltDataCodeMap = identity_data();
const std::array<std::int32_t, kFltRecordCodes> FltRecordCodeMap = identity_records();

// One record of the file, seen as a node of the tree or as a palette entry. It holds no contents
// of its own, just where its bytes lie, and the field readers decode them on demand. The links are
// indices into the database's nodes, with -1 for none, so they survive a move of the vector.
struct mgrec {
  std::uint32_t offset = 0;  // of the record in the database bytes
  std::uint32_t length = 0;  // of the record (of the entry, for palette entries)
  std::uint16_t opcode = 0;
  std::uint16_t code = 0;  // static code
  // `next` chains siblings, whether they hang from the parent's `child` list or from its `nested`
  // list of subfaces. `master` is the node an instance stands for; finish() sets it once all
  // definitions are known.
  std::int32_t parent = -1, child = -1, next = -1, nested = -1, master = -1;
  // Zero means no long identifier in both uses: the header occupies byte 0, so no identifier
  // record can start there, and synthetic names count from 1.
  std::uint32_t long_id = 0;  // offset of the long identifier record; synthetic name index + 1
  std::uint32_t matrix = 0;   // offset of the matrix record
  std::uint16_t replicate = 0;
  std::uint8_t referenced = 0;
  std::uint8_t synthetic = 0;  // named from the synthetic names
  std::uint8_t walked = 0;     // master already walked under an instance
};

namespace {

// The file's bytes, left uninitialised until read: a large database is
// not cleared first only to be overwritten.
class Byte_Block {
 public:
  // False, the shortage counted (LX_Note_Memory_Shortage), when memory
  // cannot hold the file.
  bool Allocate(std::size_t n) {
    // new without an initialiser leaves the bytes unset. An empty file still gets one byte, so
    // that a null pointer means a shortage and nothing else.
    data_.reset(new (std::nothrow) unsigned char[n ? n : 1]);
    size_ = data_ ? n : 0;
    if (!data_) LX_Note_Memory_Shortage();
    return data_ != nullptr;
  }
  const unsigned char* data() const { return data_.get(); }
  unsigned char* data() { return data_.get(); }
  std::size_t size() const { return size_; }
  unsigned char operator[](std::size_t i) const { return data_[i]; }

 private:
  std::unique_ptr<unsigned char[]> data_;
  std::size_t size_ = 0;
};

// Everything one opened file leaves behind. The index maps are filled with emplace, so the first
// entry with a given index wins and a later duplicate stays in `palette_entries` unreachable. The
// vectors stop growing once reading ends, which is what lets the mg calls hand out plain pointers
// into them.
struct Database {
  Byte_Block bytes;
  std::vector<mgrec> nodes;  // 0: the header
  std::vector<std::string> synthetic_names;
  std::vector<mgrec> palette_entries;  // materials (113 and 66 entries), light palette entries
  std::unordered_map<std::int32_t, std::uint32_t> materials;   // index -> palette entry
  std::unordered_map<std::int32_t, std::uint32_t> lights;      // index -> palette entry
  std::unordered_map<std::int32_t, std::uint32_t> textures;    // pattern index -> palette entry
  std::uint32_t colour_palette = 0, colour_palette_length = 0;  // 0: none
  std::int32_t revision = 0;
  FltFileEnd end;
  std::vector<FltPassedOver> passed_over;
  std::string path;  // for messages; empty for bytes read from memory
};

// The one open database. Opening another or closing it frees the nodes, so every mgrec pointer
// given out before that is dead.
std::unique_ptr<Database> db_;

constexpr char kFltKind[] = "OpenFlight";

// A float or double of a record that the scene cannot hold refuses the
// file, naming its byte.
LX_Byte_Cursor record_cursor(const mgrec& n) {
  // The cursor is bounded by the record, not by the file, so a field missing from a short record
  // is reported as missing instead of being read from the record after it.
  LX_Byte_Cursor c(db_->bytes.data() + n.offset, n.length);
  c.Refuse_Numbers_Not_Held(kFltKind, db_->path.c_str(), n.offset);
  return c;
}

// Field readers within a record: false when the field lies past its length.
bool be_u16(const mgrec& n, std::size_t at, std::uint16_t* v) {
  LX_Byte_Cursor c = record_cursor(n);
  if (!c.Skip(at)) return false;
  *v = c.U16_BE();
  return !c.Failed();
}
bool be_u32(const mgrec& n, std::size_t at, std::uint32_t* v) {
  LX_Byte_Cursor c = record_cursor(n);
  if (!c.Skip(at)) return false;
  *v = c.U32_BE();
  return !c.Failed();
}
bool be_f32(const mgrec& n, std::size_t at, float* v) {
  LX_Byte_Cursor c = record_cursor(n);
  if (!c.Skip(at)) return false;
  *v = c.F32_BE();
  return !c.Failed();
}
// Has(8) is asked before the read, so a double that is cut off is refused without touching `v`.
bool be_f64(const mgrec& n, std::size_t at, double* v) {
  LX_Byte_Cursor c = record_cursor(n);
  if (!c.Skip(at) || !c.Has(8)) return false;
  *v = c.F64_BE();
  return true;
}

// Name fields may fill their whole width with no terminating zero, so the length is bounded by
// `most` as well as by the first zero byte.
std::string text_at(const unsigned char* p, std::size_t most) {
  std::size_t n = 0;
  while (n < most && p[n]) ++n;
  return std::string(reinterpret_cast<const char*>(p), n);
}

std::string field_text(const mgrec& n, std::size_t at, std::size_t most) {
  // A field that starts past the record gives an empty string; one that starts inside is clipped
  // to it. With a record of 16 bytes, a 12-byte field at 8 yields at most 8 characters.
  if (at >= n.length) return {};
  return text_at(db_->bytes.data() + n.offset + at, std::min<std::size_t>(most, n.length - at));
}

// The one-pass reader.
class Reader {
 public:
  explicit Reader(Database& d) : d_(d) {}

  // Walks the records by their lengths, handing each to record(), then lets finish() resolve the
  // references. A file cut short after its header still returns true with the tree read so far;
  // how it ended is left in `end`, which the caller has to look at.
  bool Read(std::string* why) {
    const Byte_Block& b = d_.bytes;
    // Offsets are kept in 32 bits. The limit also keeps node indices within an int32: each node
    // costs the file at least 4 bytes, so there are at most about 2^30 of them.
    if (b.size() > UINT32_MAX) return fail(why, "the file is too large");
    std::size_t pos = 0;
    if (b.size() < 2 || (b[0] << 8 | b[1]) != kOpHeader) return fail(why, "the file does not begin with a header record");
    // The header, node 0, owns the bottom level. It is not popped, so levels_.back() is valid for
    // the whole pass.
    levels_.push_back({0, false});
    reserve();
    while (pos < b.size()) {
      // A record the end of the file cuts off: the file is cut short there.
      const bool cut = b.size() - pos < 4 || static_cast<std::size_t>(b[pos + 2] << 8 | b[pos + 3]) > b.size() - pos;
      if (cut) {
        // The test comes before the length is used, so later code may take it that a record lies
        // wholly in the bytes. With 10 bytes left, a record claiming 12 ends the reading here and
        // its position is kept.
        d_.end.cut_record = static_cast<std::int64_t>(pos);
        if (pos == 0) {
          d_.end.nothing_whole = true;
          return fail(why, "its header record runs past the end of the file");
        }
        break;
      }
      const std::uint16_t op = static_cast<std::uint16_t>(b[pos] << 8 | b[pos + 1]);
      const std::uint16_t length = static_cast<std::uint16_t>(b[pos + 2] << 8 | b[pos + 3]);
      // Its length would not move the reading on: nothing after it can be found.
      if (length < 4)
        return fail(why, LX_Format("the record at byte %zu is %u byte%s long, shorter than its 4-byte header", pos,
                                   unsigned{length}, length == 1 ? "" : "s"));
      const auto at = static_cast<std::uint32_t>(pos);
      // Moved on before the record is handled, so that each `continue` below still makes progress;
      // `at` keeps the record's start.
      pos += length;
      // Extension and attribute blocks share one depth counter. The sequence 21, 122, 123, 22
      // takes it through 1, 2, 1, 0, and records are handled again after the last. Nothing between
      // the outer pair makes a node or changes the levels.
      if (skipping_) {
        if (op == kOpPushExtension || op == kOpPushAttribute) ++skipping_;
        if (op == kOpPopExtension || op == kOpPopAttribute) --skipping_;
        continue;
      }
      if (!known_opcode(op)) {
        // Passed over by its length; inside the vertex palette the
        // palette goes on after it.
        if (palette_start_ && at == palette_end_) palette_end_ = at + length;
        pass_over(at, LX_Format("a record of the unknown opcode %u, %u bytes long", unsigned{op}, unsigned{length}));
        continue;
      }
      if (!record(op, at, length)) pass_over(at, "a pop record with no push level open");
    }
    // The bottom level is the header's own and does not count. A block still being skipped at the
    // end counts with its depth, since its pops are missing as well.
    d_.end.open_levels = static_cast<std::uint32_t>(levels_.size() - 1) + skipping_;
    // Compared with the size the palette declares, not with the extent of the vertices found,
    // because just the declared size can tell that vertices are missing from the end.
    if (palette_start_ && palette_declared_end_ > b.size()) {
      d_.end.cut_palette = static_cast<std::int64_t>(palette_start_);
      d_.end.palette_end = palette_declared_end_;
    }
    // Vertices are only for the faces of a hierarchy after them: a file
    // that ends after a vertex palette of vertices without one is cut.
    if (!d_.end.Cut() && palette_start_ && palette_declared_end_ > palette_start_ + 8 && !pushed_)
      d_.end.cut_hierarchy = static_cast<std::int64_t>(b.size());
    // A lone header gives the importer nothing to convert, and a cut palette leaves vertex lists
    // pointing at vertices that did not arrive.
    d_.end.nothing_whole = d_.nodes.size() <= 1 || d_.end.cut_palette >= 0;
    finish();
    return true;
  }

 private:
  // An open push level: the node that new records become children of, and whether they go on its
  // `nested` list (subfaces) or its `child` list.
  struct Level {
    std::int32_t owner;
    bool nested;
  };

  // The nodes the records make at most (primary records and vertex-list
  // entries), counted from the record headers alone, so that the node
  // table is made once instead of grown by copies.
  void reserve() {
    // Counts too many rather than too few: records inside skipped blocks are included, and so are
    // vertex offsets that vertex_list() will reject. An instance reference counts because it may
    // need a synthetic group. A vertex list of 16 bytes adds (16 - 4) / 4 = 3.
    const Byte_Block& b = d_.bytes;
    std::size_t pos = 0, count = 1;
    while (b.size() - pos >= 4) {
      const std::uint16_t op = static_cast<std::uint16_t>(b[pos] << 8 | b[pos + 1]);
      const std::uint16_t length = static_cast<std::uint16_t>(b[pos + 2] << 8 | b[pos + 3]);
      if (length < 4 || length > b.size() - pos) break;
      if (op == kOpVertexList)
        count += (length - 4u) / 4;
      else if (static_code_of(op) || op == kOpInstanceDef || op == kOpInstanceRef)
        ++count;
      pos += length;
    }
    d_.nodes.reserve(count);
    last_child_.reserve(count);
    last_nested_.reserve(count);
  }

  // A record read past: the first of each kind is kept for the report.
  void pass_over(std::uint32_t at, std::string what) {
    // Kinds are told apart by their text. Since the text for an unknown opcode includes the
    // length, records of the same opcode with 8 and 12 bytes make two entries, while a second one
    // of 8 bytes makes none.
    for (const FltPassedOver& p : d_.passed_over)
      if (p.what == what) return;
    d_.passed_over.push_back({at, std::move(what)});
  }

  static bool fail(std::string* why, std::string text) {
    if (why) *why = std::move(text);
    return false;
  }

  mgrec& node(std::int32_t i) { return d_.nodes[static_cast<std::size_t>(i)]; }

  // Appends a node and links it as the last of its parent's list in constant time. The tails are
  // kept in vectors parallel to the nodes, so the three must grow together. Adding nodes 1 and 2
  // under 0 sets node 0's child to 1, then node 1's next to 2. A parent of -1 leaves the node
  // unlinked, as for the header and the definition containers.
  std::int32_t add_node(std::uint32_t offset, std::uint32_t length, std::uint16_t op, std::uint16_t code,
                        std::int32_t parent, bool nested) {
    const auto index = static_cast<std::int32_t>(d_.nodes.size());
    mgrec n;
    n.offset = offset;
    n.length = length;
    n.opcode = op;
    n.code = code;
    n.parent = parent;
    d_.nodes.push_back(n);
    last_child_.push_back(-1);
    last_nested_.push_back(-1);
    if (parent >= 0) {
      std::int32_t& last = nested ? last_nested_[static_cast<std::size_t>(parent)]
                                  : last_child_[static_cast<std::size_t>(parent)];
      if (last < 0)
        (nested ? node(parent).nested : node(parent).child) = index;
      else
        node(last).next = index;
      last = index;
    }
    return index;
  }

  // Makes a group that no record of the file describes. Its length of 0 makes the field readers
  // fail on it instead of decoding the header's bytes at offset 0, and its name comes from the
  // synthetic list.
  std::int32_t synthetic_group(const std::string& name, std::int32_t parent, bool nested) {
    const std::int32_t g = add_node(0, 0, kOpGroup, fltGroup, parent, nested);
    d_.synthetic_names.push_back(name);
    node(g).synthetic = 1;
    node(g).long_id = static_cast<std::uint32_t>(d_.synthetic_names.size());
    return g;
  }

  // A level costs its file a push record of 4 bytes: the stack grows no
  // faster than the file.
  void open_level(std::int32_t owner, bool nested) {
    levels_.push_back({owner, nested});
    // Forgets the last node, so that an identifier, matrix or replicate record standing first in
    // the new level is not taken for one of the level's owner.
    last_primary_ = -1;
    pushed_ = true;
  }

  // False for a pop with no level open, which is passed over.
  bool record(std::uint16_t op, std::uint32_t at, std::uint16_t length) {
    if (at == 0) {
      d_.nodes.clear();
      add_node(0, length, op, fltHeader, -1, false);
      last_primary_ = 0;
      const mgrec& h = d_.nodes[0];
      std::uint32_t revision = 0;
      if (be_u32(h, 12, &revision)) d_.revision = static_cast<std::int32_t>(revision);
      return true;
    }
    // A copy, because opening or popping a level changes the vector it comes from.
    const Level level = levels_.back();
    switch (op) {
      case kOpPush: {
        // The level belongs to the definition just read if there is one, otherwise to the last
        // node. With neither, as for two pushes in a row, it goes on adding to the current owner.
        std::int32_t owner = pending_definition_ >= 0 ? pending_definition_
                             : last_primary_ >= 0     ? last_primary_
                                                      : level.owner;
        if (pending_definition_ >= 0) definitions_open_.push_back(pending_definition_);
        pending_definition_ = -1;
        open_level(owner, false);
        return true;
      }
      case kOpPushSubface: {
        std::int32_t owner = level.owner;
        bool nested = false;
        // Subfaces hang from the face just read, or from the owning face when no face has come
        // since its level opened. Where neither is a face, the level adds ordinary children to the
        // current owner.
        if (last_primary_ >= 0 && node(last_primary_).code == fltPolygon) {
          owner = last_primary_, nested = true;
        } else if (level.owner >= 0 && node(level.owner).code == fltPolygon) {
          nested = true;
        }
        pending_definition_ = -1;
        open_level(owner, nested);
        return true;
      }
      case kOpPop:
      case kOpPopSubface: {
        if (levels_.size() <= 1) return false;
        const std::int32_t owner = levels_.back().owner;
        levels_.pop_back();
        if (!definitions_open_.empty() && definitions_open_.back() == owner) definitions_open_.pop_back();
        // After a pop the owner is again the node being described, so an identifier or matrix that
        // follows the pop goes to it. A definition container is left out, since it is no node of
        // the tree.
        last_primary_ = owner >= 0 && node(owner).code != kDefinitionCode ? owner : -1;
        pending_definition_ = -1;
        return true;
      }
      case kOpPushExtension:
      case kOpPushAttribute:
        skipping_ = 1;
        return true;
      case kOpLongId:
        if (last_primary_ >= 0) node(last_primary_).long_id = at;
        return true;
      case kOpMatrix:
        // 68 bytes are the 4-byte record header and sixteen 4-byte floats. Keeping the offset of
        // complete records alone lets mgGetMatrix() read a fixed length from it.
        if (last_primary_ >= 0 && length >= 68) node(last_primary_).matrix = at;
        return true;
      case kOpReplicate:
        if (last_primary_ >= 0 && length >= 6) {
          const mgrec r{.offset = at, .length = length};
          std::uint16_t count = 0;
          be_u16(r, 4, &count);
          node(last_primary_).replicate = count;
        }
        return true;
      case kOpInstanceDef: {
        const mgrec r{.offset = at, .length = length};
        std::uint16_t number = 0;
        if (!be_u16(r, 6, &number)) return true;
        // The container has no parent, so what the definition holds stays out of the main tree
        // until a reference leads to it. A repeated number still gets a container, which keeps its
        // nodes out of the tree as well, but references find the first one.
        const std::int32_t container = add_node(at, length, op, kDefinitionCode, -1, false);
        if (definitions_.emplace(static_cast<std::int16_t>(number), container).second)
          definition_order_.push_back(container);
        pending_definition_ = container;
        last_primary_ = -1;
        return true;
      }
      case kOpInstanceRef: {
        const mgrec r{.offset = at, .length = length};
        std::uint16_t number = 0;
        if (!be_u16(r, 6, &number)) return true;
        pending_definition_ = -1;
        // The node that owns the level becomes the instance itself. When it cannot, being a
        // container, a face or already the instance of another reference, a new group stands in:
        // for number 3 it is named "reference3" and added to the same level. A node has room for
        // one master, hence the check against `taken_`.
        std::int32_t instance = level.owner;
        if (instance < 0 || node(instance).code == kDefinitionCode || node(instance).code == fltPolygon ||
            taken_.count(instance)) {
          instance = synthetic_group("reference" + std::to_string(static_cast<std::int16_t>(number)), level.owner,
                                     level.nested);
          last_primary_ = instance;
        }
        taken_.insert(instance);
        // Only noted here, since the definition may come later in the file. The innermost open
        // definition is kept for the cycle test in finish().
        references_.push_back({instance, static_cast<std::int16_t>(number),
                                definitions_open_.empty() ? -1 : definitions_open_.back()});
        return true;
      }
      case kOpVertexPalette: {
        palette_start_ = at;
        // The extent starts at the palette record alone and grows with each vertex record that
        // begins exactly where it ends, so a vertex record elsewhere in the file does not stretch
        // it.
        palette_end_ = at + length;
        // The palette record says how far its vertices run.
        const mgrec r{.offset = at, .length = length};
        std::uint32_t declared = 0;
        // Added in 64 bits: an offset and a declared size that each fit 32 bits may have a sum
        // that does not.
        if (be_u32(r, 4, &declared)) palette_declared_end_ = static_cast<std::uint64_t>(at) + declared;
        return true;
      }
      case kOpVertexList:
        vertex_list(at, length, level);
        return true;
      case kOpColorPalette:
        if (!d_.colour_palette) d_.colour_palette = at, d_.colour_palette_length = length;
        return true;
      case kOpTexturePalette: {
        const mgrec r{.offset = at, .length = length};
        std::uint32_t index = 0;
        // The index follows the 200-byte file name that begins at byte 4.
        if (!be_u32(r, 204, &index)) return true;
        d_.palette_entries.push_back(r);
        d_.textures.emplace(static_cast<std::int32_t>(index), static_cast<std::uint32_t>(d_.palette_entries.size() - 1));
        return true;
      }
      case kOpMaterial: {
        const mgrec r{.offset = at, .length = length, .opcode = op};
        std::uint32_t index = 0;
        if (!be_u32(r, 4, &index)) return true;
        d_.palette_entries.push_back(r);
        d_.materials.emplace(static_cast<std::int32_t>(index), static_cast<std::uint32_t>(d_.palette_entries.size() - 1));
        return true;
      }
      case kOpOldMaterialPalette:
        // One record holds up to 64 materials of 184 bytes, 4 + 64 * 184 = 11780 bytes when full;
        // a shorter one gives as many whole entries as it has. Each entry begins at its own data
        // with no record header, which is why its field offsets differ from those of the newer
        // material record. Its place in the record is its index.
        for (std::uint32_t i = 0; i < 64 && 4 + (i + 1) * 184u <= length; ++i) {
          d_.palette_entries.push_back(mgrec{.offset = at + 4 + i * 184, .length = 184, .opcode = op});
          d_.materials.emplace(static_cast<std::int32_t>(i), static_cast<std::uint32_t>(d_.palette_entries.size() - 1));
        }
        return true;
      case kOpLightPalette: {
        const mgrec r{.offset = at, .length = length, .opcode = op};
        std::uint32_t index = 0;
        if (!be_u32(r, 4, &index)) return true;
        d_.palette_entries.push_back(r);
        d_.lights.emplace(static_cast<std::int32_t>(index), static_cast<std::uint32_t>(d_.palette_entries.size() - 1));
        return true;
      }
      default:
        break;
    }
    if (is_vertex_op(op)) {
      // The palette's extent is that of its records, whatever it declares.
      if (palette_start_ && at == palette_end_) palette_end_ = at + length;
      return true;
    }
    if (op == kOpHeader) return true;
    const int code = static_code_of(op);
    if (code == 0) return true;
    // A node between a definition and its push cancels the definition's claim, so the push opens a
    // level under that node.
    if (pending_definition_ >= 0) pending_definition_ = -1;
    last_primary_ = add_node(at, length, op, static_cast<std::uint16_t>(code), level.owner, level.nested);
    return true;
  }

  // Turns each offset of the list into a vertex child of the face, in list order. A vertex used by
  // two faces becomes two nodes over the same bytes. The palette has to be read before the list;
  // an offset that does not lead to a whole vertex record is left out, and the face then has fewer
  // corners.
  void vertex_list(std::uint32_t at, std::uint16_t length, const Level& level) {
    std::int32_t face = -1;
    if (level.owner >= 0 && node(level.owner).code == fltPolygon) face = level.owner;
    else if (last_primary_ >= 0 && node(last_primary_).code == fltPolygon) face = last_primary_;
    if (face < 0) return;
    LX_Byte_Cursor c(d_.bytes.data() + at + 4, length - 4u);
    while (c.Has(4)) {
      const std::uint32_t offset = c.U32_BE();
      // Offsets count from the start of the palette record, whose own 8 bytes come first. With the
      // palette at 1000 and its end at 1088, offset 48 leads to byte 1048, where a vertex of up to
      // 40 bytes fits. The comparisons subtract rather than add, so that they cannot wrap.
      if (!palette_start_ || offset < 8 || offset >= palette_end_ - palette_start_) continue;
      const std::uint32_t v = palette_start_ + offset;
      if (palette_end_ - v < 4) continue;
      const std::uint16_t op = static_cast<std::uint16_t>(d_.bytes[v] << 8 | d_.bytes[v + 1]);
      const std::uint16_t vlength = static_cast<std::uint16_t>(d_.bytes[v + 2] << 8 | d_.bytes[v + 3]);
      if (!is_vertex_op(op) || vlength < 4 || vlength > palette_end_ - v) continue;
      add_node(v, vlength, op, fltVertex, face, false);
    }
  }

  // Definitions become masters; references to a definition still being
  // read, or that would make definitions hold each other, are skipped.
  void finish() {
    std::unordered_map<std::int32_t, std::int32_t> root_of;  // container -> master node
    for (auto& [number, container] : definitions_) {
      mgrec& c = node(container);
      // An empty definition gets no root, so references to it find nothing and their nodes stay
      // plain groups or whatever they were.
      if (c.child < 0) continue;
      if (node(c.child).next < 0) {
        // A single node serves as the master directly, without a group around it.
        root_of[container] = c.child;
        continue;
      }
      // Several nodes: the container becomes a group holding them.
      d_.synthetic_names.push_back("instance" + std::to_string(number));
      c.code = fltGroup;
      c.opcode = kOpGroup;
      c.synthetic = 1;
      c.long_id = static_cast<std::uint32_t>(d_.synthetic_names.size());
      c.offset = 0;
      c.length = 0;
      root_of[container] = container;
    }
    // Edges between definitions, for the cycle test.
    std::unordered_map<std::int32_t, std::vector<std::size_t>> edges;  // container -> references in it
    for (std::size_t r = 0; r < references_.size(); ++r)
      if (references_[r].inside >= 0) edges[references_[r].inside].push_back(r);
    // Depth-first search with a stack of its own, so that a long chain of definitions cannot
    // exhaust the call stack. If 1 refers to 2 and 2 back to 1, the walk from 1 meets 1 again
    // while it is still on the path and skips the reference inside 2; the one inside 1 stays.
    std::unordered_map<std::int32_t, int> colour;  // 1 on the path, 2 done
    std::vector<bool> skip(references_.size(), false);
    // In file order, so that of two definitions holding each other the
    // later one's reference is the one skipped.
    for (const std::int32_t container : definition_order_) {
      if (colour[container]) continue;
      struct Frame {
        std::int32_t container;
        std::size_t next_edge;
      };
      std::vector<Frame> stack{{container, 0}};
      colour[container] = 1;
      while (!stack.empty()) {
        Frame& f = stack.back();
        const auto& out = edges[f.container];
        if (f.next_edge == out.size()) {
          colour[f.container] = 2;
          stack.pop_back();
          continue;
        }
        const std::size_t r = out[f.next_edge++];
        const auto target = definitions_.find(references_[r].number);
        if (target == definitions_.end()) continue;
        const int c = colour[target->second];
        if (c == 1) {
          skip[r] = true;
        } else if (c == 0) {
          colour[target->second] = 1;
          // `f` refers into the stack and may dangle after this push, so nothing may use it from
          // here to the next turn of the loop.
          stack.push_back({target->second, 0});
        }
      }
    }
    for (std::size_t r = 0; r < references_.size(); ++r) {
      if (skip[r]) continue;
      const auto target = definitions_.find(references_[r].number);
      if (target == definitions_.end()) continue;
      const auto root = root_of.find(target->second);
      if (root == root_of.end()) continue;
      mgrec& instance = node(references_[r].instance);
      if (instance.master >= 0) continue;
      instance.master = root->second;
      node(root->second).referenced = 1;
    }
    // Masters hang under no parent of the tree.
    for (const auto& [container, root] : root_of) node(root).parent = -1;
    // The tails serve only add_node(), which is not called after this point.
    last_child_.clear();
    last_child_.shrink_to_fit();
    last_nested_.clear();
    last_nested_.shrink_to_fit();
  }

  struct Reference {
    std::int32_t instance;
    std::int16_t number;
    std::int32_t inside;  // innermost definition container read, or -1
  };

  Database& d_;
  std::vector<Level> levels_;
  std::vector<std::int32_t> last_child_, last_nested_;
  std::int32_t last_primary_ = -1;
  std::int32_t pending_definition_ = -1;
  std::vector<std::int32_t> definitions_open_;
  std::unordered_map<std::int16_t, std::int32_t> definitions_;  // first definition of each number
  std::vector<std::int32_t> definition_order_;
  std::vector<Reference> references_;
  std::unordered_set<std::int32_t> taken_;  // nodes a reference made an instance
  // Zero means no palette so far; the header is at byte 0, so a palette cannot be.
  std::uint32_t palette_start_ = 0, palette_end_ = 0;
  std::uint64_t palette_declared_end_ = 0;
  bool pushed_ = false;  // a push record opened a level of the hierarchy
  std::uint32_t skipping_ = 0;
};

// Turns a link into a pointer. The -1 of an absent link becomes null here, so the getters below
// need no test of their own.
mgrec* node_at(std::int32_t i) {
  return db_ && i >= 0 && static_cast<std::size_t>(i) < db_->nodes.size() ? &db_->nodes[static_cast<std::size_t>(i)]
                                                                           : nullptr;
}

const mgrec* palette_entry(const std::unordered_map<std::int32_t, std::uint32_t>& table, int index) {
  if (!db_) return nullptr;
  const auto it = table.find(index);
  return it == table.end() ? nullptr : &db_->palette_entries[it->second];
}

// Where a field lies in its record: the record kind it belongs to, its
// offset and how it is stored.
enum class Kind { I16, U16, I32, F32, F64, Flag };
struct Field {
  int code;
  std::uint16_t opcode;
  std::uint16_t offset;
  Kind kind;
  std::uint32_t mask = 0;
};
// Looked up by code and opcode together, since one code may lie elsewhere in another record kind.
// fltVU is at 44 in a vertex with a normal and at 32 in one without: the normal's three floats
// take the 12 bytes from 32.
constexpr Field kFields[] = {
    {fltLodSwitchIn, kOpLod, 16, Kind::F64},
    {fltLodSwitchOut, kOpLod, 24, Kind::F64},
    {fltLodFlagAdditive, kOpLod, 36, Kind::Flag, 0x40000000u},
    {fltVU, kOpVertexNormalUv, 44, Kind::F32},
    {fltVV, kOpVertexNormalUv, 48, Kind::F32},
    {fltVU, kOpVertexUv, 32, Kind::F32},
    {fltVV, kOpVertexUv, 36, Kind::F32},
    {fltLtsIndex, kOpLightSource, 16, Kind::I32},
    {fltLtsEnabled, kOpLightSource, 24, Kind::Flag, 0x80000000u},
    {fltLtsYaw, kOpLightSource, 56, Kind::F32},
    {fltLtsPitch, kOpLightSource, 60, Kind::F32},
    {fltLtspType, kOpLightPalette, 88, Kind::I32},
    {fltLtspSpotSpread, kOpLightPalette, 136, Kind::F32},
    {fltPolyMaterial, kOpFace, 30, Kind::I16},
    {fltPolyTexture, kOpFace, 28, Kind::I16},
    {fltPolyFlagNocolor, kOpFace, 44, Kind::Flag, 0x40000000u},
    {fltPolyTransparency, kOpFace, 40, Kind::U16},
    {fltShininess, kOpMaterial, 72, Kind::F32},
    {fltMatAlpha, kOpMaterial, 76, Kind::F32},
    {fltShininess, kOpOldMaterialPalette, 48, Kind::F32},
    {fltMatAlpha, kOpOldMaterialPalette, 52, Kind::F32},
};

// A face's colour: the primary colour index of later revisions when the
// record has one, else the colour name index; index * 128 + intensity.
bool face_colour(const mgrec& n, std::int32_t* index, float* intensity) {
  // All bits set means no colour in either field. A packed 767 is 5 * 128 + 127, so index 5 at
  // full intensity 1; 640 is the same index at intensity 0. The older field has 16 bits, so it
  // reaches index 511 at most.
  std::uint32_t packed = 0xFFFFFFFFu;
  std::uint16_t old = 0xFFFF;
  if (!be_u32(n, 68, &packed) || packed == 0xFFFFFFFFu) {
    if (!be_u16(n, 20, &old) || old == 0xFFFF) return false;
    packed = old;
  }
  *index = static_cast<std::int32_t>(packed >> 7);
  *intensity = static_cast<float>(packed & 0x7F) / 127.0f;
  return true;
}

// Decodes one attribute into `out`, whose type has to match the code. False means that this kind
// of record has no such field or is too short for it, and callers keep their own default in that
// case.
bool read_field(const mgrec& n, int code, void* out) {
  if (code == fltSwCount) {
    // Only the masks the record holds count.
    std::uint32_t words = 0, masks = 0;
    if (n.opcode != kOpSwitch || !be_u32(n, 20, &words) || !be_u32(n, 24, &masks)) return false;
    // The masks begin at byte 28. A record of 44 bytes has room for 4 words; with 2 words a mask
    // that is 2 masks, even if the record claims 3. Zero words a mask would divide by zero, so the
    // claimed count is then taken as it is.
    const std::uint64_t room = n.length > 28 ? (n.length - 28) / 4 : 0;
    const std::uint64_t fit = words ? room / words : masks;
    *static_cast<int*>(out) = static_cast<int>(std::min<std::uint64_t>({masks, fit, 0x7FFFFFFF}));
    return true;
  }
  if (code == fltPolyPrimeColor || code == fltPolyPrimeIntensity) {
    if (n.opcode != kOpFace) return false;
    std::int32_t index = -1;
    float intensity = 1.0f;
    if (!face_colour(n, &index, &intensity)) return false;
    if (code == fltPolyPrimeColor)
      *static_cast<int*>(out) = index;
    else
      *static_cast<float*>(out) = intensity;
    return true;
  }
  for (const Field& f : kFields) {
    if (f.code != code || f.opcode != n.opcode) continue;
    switch (f.kind) {
      case Kind::I16:
      case Kind::U16: {
        std::uint16_t v = 0;
        if (!be_u16(n, f.offset, &v)) return false;
        *static_cast<int*>(out) = f.kind == Kind::I16 ? static_cast<std::int16_t>(v) : v;
        return true;
      }
      case Kind::I32:
      case Kind::Flag: {
        std::uint32_t v = 0;
        if (!be_u32(n, f.offset, &v)) return false;
        *static_cast<int*>(out) = f.kind == Kind::Flag ? (v & f.mask ? 1 : 0) : static_cast<std::int32_t>(v);
        return true;
      }
      case Kind::F32:
        return be_f32(n, f.offset, static_cast<float*>(out));
      case Kind::F64:
        return be_f64(n, f.offset, static_cast<double*>(out));
    }
  }
  return false;
}

// Offsets of the three-float records.
int float_record_offset(const mgrec& n, int record) {
  const bool material = n.opcode == kOpMaterial, old = n.opcode == kOpOldMaterialPalette;
  switch (record) {
    case fltAmbient: return material ? 24 : old ? 0 : -1;
    case fltDiffuse: return material ? 36 : old ? 12 : -1;
    case fltSpecular: return material ? 48 : old ? 24 : -1;
    case fltEmissive: return material ? 60 : old ? 36 : -1;
    case fltLtspDiffuse: return n.opcode == kOpLightPalette ? 56 : -1;
    case fltVNormal: return n.opcode == kOpVertexNormal || n.opcode == kOpVertexNormalUv ? 32 : -1;
    default: return -1;
  }
}

// Keeps the account of how the file ended after the failed database is gone, so that mgFileEnd()
// can still give it.
FltFileEnd failed_end;  // of a database that could not be opened

// Reads the bytes already in `db_` and returns the header node. On failure the end is copied out
// before the database that holds it is freed.
mgrec* open_bytes(std::string* why) {
  Reader reader(*db_);
  if (!reader.Read(why)) {
    failed_end = db_->end;
    db_.reset();
    return nullptr;
  }
  return &db_->nodes[0];
}

}  // namespace

void mgInit(int*, char**) {}

mgrec* mgOpenDb(const char* path, std::string* why) {
  // The earlier database goes first, even if the new file then fails to open, so that two large
  // files are not held at once.
  db_.reset();
  failed_end = {};
  LX_File_Reader file;
  if (!path || !file.Open(path)) {
    if (why) *why = "the file cannot be opened";
    return nullptr;
  }
  const std::uint64_t size = file.Size();
  if (size > UINT32_MAX) {
    if (why) *why = "the file is too large";
    return nullptr;
  }
  db_ = std::make_unique<Database>();
  db_->path = path;
  if (!db_->bytes.Allocate(static_cast<std::size_t>(size))) {
    db_.reset();
    if (why) *why = "the file does not fit in memory";
    return nullptr;
  }
  std::size_t got = 0;
  LX_Byte_Cursor c;
  // A read may bring fewer bytes than asked for, so the pieces are joined until the size is
  // reached or the file gives no more.
  while (got < size && file.Read_Some(static_cast<std::size_t>(size - got), &c)) {
    std::memcpy(db_->bytes.data() + got, c.Here(), c.Size());
    got += c.Size();
  }
  if (file.Error()) {
    db_.reset();
    LX_Read_Failed(kFltKind, path, file.Error_Number());
  }
  // The size was taken before reading. If the file shrank since, the tail of the block is
  // uninitialised and must not reach the reader.
  if (got != size) {
    db_.reset();
    if (why) *why = "the file ended before its size while it was read";
    return nullptr;
  }
  return open_bytes(why);
}

mgrec* mgOpenDbFromBytes(const unsigned char* data, std::size_t size, std::string* why) {
  failed_end = {};
  db_ = std::make_unique<Database>();
  if (!db_->bytes.Allocate(size)) {
    db_.reset();
    return nullptr;
  }
  // Copied, so the caller may free its buffer once this returns. An empty input skips the copy,
  // since memcpy must not be given a null pointer even for no bytes, and is then refused for
  // lacking a header record.
  if (size) std::memcpy(db_->bytes.data(), data, size);
  return open_bytes(why);
}

void mgCloseDb(mgrec*) { db_.reset(); }

// Answers for the open database, otherwise for the last open that failed. After a successful open
// and a close it is a default value, because opening clears `failed_end`.
FltFileEnd mgFileEnd() { return db_ ? db_->end : failed_end; }

std::vector<FltPassedOver> mgPassedOver() { return db_ ? db_->passed_over : std::vector<FltPassedOver>{}; }

// Visits a node before its children, calling `pre` alone; the second callback is not used. A zero
// from `pre` ends the whole walk, not just that branch, and makes the result 0. The parent passed
// is the one the walk came through, which for a master is the instance.
int mgWalk(mgrec* start, mgwalkfunc pre, mgwalkfunc, void* user_data, unsigned flags) {
  if (!db_ || !start || !pre) return 0;
  mgrec* header = &db_->nodes[0];
  struct Item {
    mgrec* node;
    mgrec* parent;
  };
  std::vector<Item> stack{{start, start == header ? nullptr : mgGetParent(start)}};
  // The marks live in the nodes and are cleared for each walk. A walk started from inside `pre`
  // would clear those of the outer one, which could then enter a master again.
  for (mgrec& n : db_->nodes) n.walked = 0;
  while (!stack.empty()) {
    const Item item = stack.back();
    stack.pop_back();
    if (!pre(header, item.parent, item.node, user_data)) return 0;
    const std::size_t first = stack.size();
    mgrec* n = item.node;
    for (mgrec* c = mgGetChild(n); c; c = mgGetNext(c)) stack.push_back({c, n});
    for (mgrec* c = mgGetNestedChild(n); c; c = mgGetNext(c)) stack.push_back({c, n});
    if ((flags & MWALK_MASTER) && n->master >= 0) {
      mgrec* m = node_at(n->master);
      // A master is walked under the first instance reached. Later instances of it are still
      // visited but not descended into, so the work does not multiply with nested instances.
      if (m && !m->walked) {
        m->walked = 1;
        stack.push_back({m, n});
      }
    }
    // The stack gives back the last item first, so what was just pushed is turned round: children
    // come in file order, then subfaces, then the master.
    std::reverse(stack.begin() + static_cast<std::ptrdiff_t>(first), stack.end());
  }
  return 1;
}

int mgGetCode(const mgrec* node) { return node ? node->code : 0; }

std::string mgGetName(const mgrec* node) {
  if (!node || !db_) return {};
  // Names are tried in order: the synthetic one, the long identifier, then the 8-byte name at the
  // start of the record's data. A long identifier therefore hides the short name.
  if (node->synthetic)
    return node->long_id && node->long_id <= db_->synthetic_names.size() ? db_->synthetic_names[node->long_id - 1]
                                                                            : std::string();
  if (node->long_id) {
    // The length is read from the identifier record's own header. The reader let no record shorter
    // than 4 bytes through, so the subtraction cannot go below zero.
    const auto length = static_cast<std::uint16_t>(db_->bytes[node->long_id + 2] << 8 | db_->bytes[node->long_id + 3]);
    return text_at(db_->bytes.data() + node->long_id + 4, length - 4u);
  }
  // A vertex record has no name; the bytes at 4 are other data.
  if (node->code == fltVertex) return {};
  return field_text(*node, 4, 8);
}

mgrec* mgGetChild(const mgrec* node) { return node ? node_at(node->child) : nullptr; }
mgrec* mgGetNext(const mgrec* node) { return node ? node_at(node->next) : nullptr; }
mgrec* mgGetNestedChild(const mgrec* node) { return node ? node_at(node->nested) : nullptr; }
mgrec* mgGetParent(const mgrec* node) { return node ? node_at(node->parent) : nullptr; }

// Walks the sibling chain, so it costs time for each child. Subfaces are on the other list and not
// counted.
int mgCountChild(const mgrec* node) {
  int n = 0;
  for (const mgrec* c = mgGetChild(node); c; c = mgGetNext(c)) ++n;
  return n;
}

int mgIsInstance(const mgrec* node) { return node && node->master >= 0 ? 1 : 0; }
mgrec* mgGetReference(const mgrec* node) { return node ? node_at(node->master) : nullptr; }
int mgIsReference(const mgrec* node) { return node && node->referenced ? 1 : 0; }
int mgGetRepCount(const mgrec* node) { return node ? node->replicate : 0; }

// The node must come from the tree. Materials and light palette entries live in another vector,
// and subtracting across the two has no meaning. Null gives 0, the same as the header.
std::uint32_t mgNodeIndex(const mgrec* node) {
  return db_ && node ? static_cast<std::uint32_t>(node - db_->nodes.data()) : 0;
}
std::uint32_t mgNodeCount() { return db_ ? static_cast<std::uint32_t>(db_->nodes.size()) : 0; }

// Takes pairs of a code and a pointer, ended by a code of 0; without that end it would read past
// the arguments. The pointer's type has to suit the code, as nothing can check it. The result
// counts the fields stored, so a caller asking for three can tell that one was missing, but not
// which.
int mgGetAttList(const mgrec* node, ...) {
  va_list ap;
  va_start(ap, node);
  int stored = 0;
  for (;;) {
    const int code = va_arg(ap, int);
    if (code == 0) break;
    void* out = va_arg(ap, void*);
    if (node && db_ && out && read_field(*node, code, out)) ++stored;
  }
  va_end(ap);
  return stored;
}

int mgGetAttBuf(const mgrec* node, int record_code, float* out) {
  if (!node || !db_) return 0;
  const int at = float_record_offset(*node, record_code);
  if (at < 0) return 0;
  // Read into a local first, so that `out` gets the three values together or stays as it was.
  float v[3];
  for (int k = 0; k < 3; ++k)
    if (!be_f32(*node, static_cast<std::size_t>(at + 4 * k), &v[k])) return 0;
  std::copy(v, v + 3, out);
  return 1;
}

int mgGetIcoord(const mgrec* node, int record_code, double* x, double* y, double* z) {
  if (!node || !db_) return 0;
  int at = -1;
  // Vertices are recognised by their code because four opcodes share the position's place; the
  // other two kinds have one opcode each.
  if (record_code == fltIcoord && node->code == fltVertex) at = 8;
  if (record_code == fltLodCenterPoint && node->opcode == kOpLod) at = 40;
  if (record_code == fltLtsPosition && node->opcode == kOpLightSource) at = 32;
  double v[3];
  if (at < 0) return 0;
  for (int k = 0; k < 3; ++k)
    if (!be_f64(*node, static_cast<std::size_t>(at + 8 * k), &v[k])) return 0;
  *x = v[0], *y = v[1], *z = v[2];
  return 1;
}

int mgGetVector(const mgrec* node, int record_code, float* i, float* j, float* k) {
  float v[3];
  if (record_code != fltVNormal || !mgGetAttBuf(node, record_code, v)) return 0;
  *i = v[0], *j = v[1], *k = v[2];
  return 1;
}

int mgGetMatrix(const mgrec* node, int record_code, double* m) {
  if (!node || !db_ || record_code != fltMatrix || !node->matrix) return 0;
  // A record made up for the field reader: the stored offset with the length that was checked when
  // the matrix was kept. The sixteen floats follow the 4-byte header and are widened to doubles in
  // file order.
  const mgrec r{.offset = node->matrix, .length = 68};
  for (int k = 0; k < 16; ++k) {
    float v = 0.0f;
    if (!be_f32(r, static_cast<std::size_t>(4 + 4 * k), &v)) return 0;
    m[k] = v;
  }
  return 1;
}

int mgGetSwitchBit(const mgrec* node, int mask, int child, int* bit) {
  if (!node || !db_ || node->opcode != kOpSwitch || mask < 0 || child < 0) return 0;
  std::uint32_t words = 0, masks = 0;
  if (!be_u32(*node, 20, &words) || !be_u32(*node, 24, &masks)) return 0;
  if (static_cast<std::uint32_t>(mask) >= masks || static_cast<std::uint32_t>(child) / 32 >= words) return 0;
  // The masks lie one after another, `words` words each. Mask 1, child 35 with 2 words a mask is
  // word 1 * 2 + 1 = 3, so byte 28 + 12 = 40, and bit 35 % 32 = 3 of it. The product is taken in
  // 64 bits because both counts come from the file.
  const std::uint64_t at = 28 + (std::uint64_t{static_cast<std::uint32_t>(mask)} * words + child / 32) * 4;
  std::uint32_t w = 0;
  if (at > node->length || !be_u32(*node, static_cast<std::size_t>(at), &w)) return 0;
  *bit = (w >> (child % 32)) & 1 ? 1 : 0;
  return 1;
}

int mgIndexOfLightSource(mgrec*, const char* name) {
  if (!db_ || !name) return -1;
  // The map has no fixed order, so if two palette entries share a name, either index may be
  // returned.
  for (const auto& [index, entry] : db_->lights)
    if (field_text(db_->palette_entries[entry], 16, 20) == name) return index;
  return -1;
}

// The result is a palette entry, not a node of the tree: it has a code of 0 and no links, and is
// meant for the attribute readers, which go by its opcode.
mgrec* mgGetLightSource(mgrec*, int index) {
  return db_ ? const_cast<mgrec*>(palette_entry(db_->lights, index)) : nullptr;
}

mgrec* mgGetMaterial(mgrec*, int index) {
  return db_ ? const_cast<mgrec*>(palette_entry(db_->materials, index)) : nullptr;
}

std::string mgNameOfMaterial(mgrec*, int index) {
  const mgrec* m = db_ ? palette_entry(db_->materials, index) : nullptr;
  if (!m) return {};
  // The name is at 8 in a material record but at 60 in an old palette entry.
  return m->opcode == kOpMaterial ? field_text(*m, 8, 12) : field_text(*m, 60, 12);
}

std::string mgGetTextureName(mgrec*, int index) {
  const mgrec* t = db_ ? palette_entry(db_->textures, index) : nullptr;
  return t ? field_text(*t, 4, 200) : std::string();
}

std::string mgGetCurrentColorName(mgrec*, int index) {
  if (!db_ || !db_->colour_palette || index < 0) return {};
  const mgrec p{.offset = db_->colour_palette, .length = db_->colour_palette_length};
  std::uint32_t count = 0;
  if (!be_u32(p, 4228, &count)) return {};
  // The names follow the 1024 colours: 132 + 4 * 1024 = 4228 holds their count and 4232 the first
  // entry. An entry gives its length, its colour index at 4 and its name from 8 on.
  std::size_t at = 4232;
  for (std::uint32_t i = 0; i < count && at + 8 <= p.length; ++i) {
    std::uint16_t length = 0, colour = 0;
    be_u16(p, at, &length);
    be_u16(p, at + 4, &colour);
    // A length under 8 has no room for the fields before the name, and a length of 0 would keep
    // the loop on one entry. The record's end also bounds the loop, however large the count claims
    // to be.
    if (length < 8 || at + length > p.length) break;
    if (colour == index) return field_text(p, at + 8, length - 8u);
    at += length;
  }
  return {};
}

int mgIndex2RGB(mgrec*, int index, float intensity, short* r, short* g, short* b) {
  if (!db_ || !db_->colour_palette || index < 0 || index >= 1024) return 0;
  const mgrec p{.offset = db_->colour_palette, .length = db_->colour_palette_length};
  std::uint32_t abgr = 0;
  if (!be_u32(p, 132 + 4 * static_cast<std::size_t>(index), &abgr)) return 0;
  // Scales one component and drops the fraction. The clamp keeps the result within 0 to 255 if the
  // caller's intensity is outside 0 to 1. Red is the lowest byte: 0x00804020 at intensity 0.5
  // gives 16, 32 and 64.
  auto scaled = [intensity](std::uint32_t c) {
    const float v = std::clamp(static_cast<float>(c) * intensity, 0.0f, 255.0f);
    return static_cast<short>(v);
  };
  *r = scaled(abgr & 0xFF);
  *g = scaled(abgr >> 8 & 0xFF);
  *b = scaled(abgr >> 16 & 0xFF);
  return 1;
}
