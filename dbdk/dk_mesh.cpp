// Mesh records and the binary mesh body.
#include "dbdk/dk_mesh.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"

namespace {

// Large arrays of a mesh ask for transparent huge pages: most of the time a
// large body's read takes is the first touch of its fresh arrays, which in
// 4 KB pages is a fault each.
void advise_huge_pages(void* block, std::size_t size) {
  constexpr std::uintptr_t kHugePage = std::uintptr_t{1} << 21;
  if (!block || size < kHugePage) return;
  const auto start = reinterpret_cast<std::uintptr_t>(block);
  const std::uintptr_t first = (start + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t last = (start + size) & ~(kHugePage - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_HUGEPAGE);
}

void* zeroed_array(std::size_t n, std::size_t each) {
  void* block = dk_calloc(n, each);
  if (block) advise_huge_pages(block, n * each);
  return block;
}

}  // namespace

DK_Mesh* DK_meshAllocate() {
  auto* mesh = static_cast<DK_Mesh*>(dk_calloc(1, sizeof(DK_Mesh)));
  if (mesh) mesh->discontinuity = 60.0f;
  return mesh;
}

namespace {

bool in_block(const DK_Mesh& m, const DK_PolyNode* nodes) {
  const std::less<const DK_PolyNode*> before;
  return m.nodeBlock && nodes && !before(nodes, m.nodeBlock) && before(nodes, m.nodeBlock + m.nbBlockNodes);
}

// The polygons and every node they hold, in the block or their own.
void free_polygons(DK_Mesh& m) {
  for (int i = 0; m.polygons && i < m.nbPolygons; ++i)
    if (!in_block(m, m.polygons[i].nodes)) std::free(m.polygons[i].nodes);
  std::free(m.polygons);
  std::free(m.nodeBlock);
  m.polygons = nullptr;
  m.nbPolygons = 0;
  m.nodeBlock = nullptr;
  m.nbBlockNodes = 0;
}

}  // namespace

void DK_meshDispose(DK_Mesh** mesh) {
  if (!mesh || !*mesh) return;
  std::free((*mesh)->vertices);
  free_polygons(**mesh);
  std::free((*mesh)->edges);
  delete (*mesh)->source;
  std::free(*mesh);
  *mesh = nullptr;
}

void DK_meshReleaseNodes(DK_Mesh* mesh, long long from, long long to) {
  if (!mesh || !mesh->nodeBlock) return;
  from = std::max(from, 0LL);
  to = std::min(to, mesh->nbBlockNodes);
  if (to <= from) return;
  // Whole huge pages, as a large block asks for them: a part of one would
  // be split first, which costs more than the release saves.
  constexpr std::uintptr_t page = std::uintptr_t{1} << 21;
  const auto start = reinterpret_cast<std::uintptr_t>(mesh->nodeBlock + from);
  const auto end = reinterpret_cast<std::uintptr_t>(mesh->nodeBlock + to);
  const std::uintptr_t first = (start + page - 1) & ~(page - 1);
  const std::uintptr_t last = end & ~(page - 1);
  if (last > first) madvise(reinterpret_cast<void*>(first), last - first, MADV_DONTNEED);
}

DK_PolyNode* DK_meshAllocateNodes(DK_Mesh* mesh, long long n) {
  if (!mesh || mesh->nodeBlock || n <= 0 || static_cast<unsigned long long>(n) > SIZE_MAX / sizeof(DK_PolyNode))
    return nullptr;
  mesh->nodeBlock = static_cast<DK_PolyNode*>(zeroed_array(static_cast<std::size_t>(n), sizeof(DK_PolyNode)));
  mesh->nbBlockNodes = mesh->nodeBlock ? n : 0;
  return mesh->nodeBlock;
}

DK_Vertex* DK_vertexAllocate(int n) {
  if (n <= 0) return nullptr;
  return static_cast<DK_Vertex*>(zeroed_array(static_cast<std::size_t>(n), sizeof(DK_Vertex)));
}

DK_Polygon* DK_polygonAllocate(int n) {
  if (n <= 0) return nullptr;
  return static_cast<DK_Polygon*>(zeroed_array(static_cast<std::size_t>(n), sizeof(DK_Polygon)));
}

DK_Edge* DK_edgeAllocate(int n) {
  if (n < 0) return nullptr;
  auto* edges = static_cast<DK_Edge*>(dk_calloc(static_cast<std::size_t>(n) + 1, sizeof(DK_Edge)));
  if (!edges) return nullptr;
  for (int i = 0; i <= n; ++i) edges[i].vertices[0] = edges[i].vertices[1] = edges[i].spare[0] = edges[i].spare[1] = -1;
  return edges;
}

void DK_polygonInitializeVertex(DK_Polygon* polygon, int n, ...) {
  if (!polygon) return;
  polygon->nbNodes = 0;
  polygon->nodes = nullptr;
  if (n <= 0 || n > 32767) return;
  auto* nodes = static_cast<DK_PolyNode*>(dk_calloc(static_cast<std::size_t>(n), sizeof(DK_PolyNode)));
  if (!nodes) return;
  va_list args;
  va_start(args, n);
  for (int i = 0; i < n; ++i) nodes[i].vertex = va_arg(args, int);
  va_end(args);
  polygon->nodes = nodes;
  polygon->nbNodes = static_cast<short>(n);
}

// ---------------------------------------------------------------- writing

namespace {

// Big-endian values into bytes.
inline unsigned char* put16(unsigned char* b, int v) {
  const auto u = static_cast<std::uint16_t>(v);
  b[0] = static_cast<unsigned char>(u >> 8), b[1] = static_cast<unsigned char>(u);
  return b + 2;
}
inline unsigned char* put32(unsigned char* b, std::uint32_t u) {
  b[0] = static_cast<unsigned char>(u >> 24), b[1] = static_cast<unsigned char>(u >> 16);
  b[2] = static_cast<unsigned char>(u >> 8), b[3] = static_cast<unsigned char>(u);
  return b + 4;
}
inline unsigned char* putf(unsigned char* b, float v) { return put32(b, std::bit_cast<std::uint32_t>(v)); }

// The fields a record kind writes (every non-zero id of its list) when
// each is one the writer knows and all fit a small buffer: such a record
// goes out in one write. Empty otherwise.
struct WrittenRecord {
  std::vector<std::int16_t> ids;
  std::size_t bytes = 0;
  static constexpr std::size_t kMost = 128;
};
WrittenRecord written_record(const DK_Prototype* proto, int slot, int (*size_of)(std::int16_t)) {
  WrittenRecord r;
  int count = 0;
  const std::int16_t* list = DK_prototypeList(proto, slot, &count);
  for (int i = 0; list && i < count; ++i) {
    if (list[i] == 0) continue;
    const int size = size_of(list[i]);
    if (size == 0 || r.bytes + static_cast<std::size_t>(size) > WrittenRecord::kMost) return WrittenRecord{};
    r.ids.push_back(list[i]);
    r.bytes += static_cast<std::size_t>(size);
  }
  if (r.ids.empty()) r.bytes = 0;
  return r;
}
int written_vertex_size(std::int16_t id) { return id == 1 ? 12 : id == 4 ? 2 : 0; }
int written_node_size(std::int16_t id) { return id == 1 ? 2 : id == 2 ? 12 : id == 3 ? 4 : id == 4 ? 8 : 0; }

struct Writer {
  DK_Stream* s;
  const DK_Prototype* proto;
  bool ok = true;
  WrittenRecord fixed_vertex = written_record(proto, DK_PROTO_VERTEX, written_vertex_size);
  WrittenRecord fixed_node = written_record(proto, DK_PROTO_POLYNODE, written_node_size);

  void bytes(const unsigned char* b, std::size_t n) { ok = ok && dk_write(s, b, n) == n; }

  void i16(int v) { ok = ok && dk_writeI16(s, static_cast<std::int16_t>(v)); }
  void i32(int v) { ok = ok && dk_writeI32(s, v); }
  void f32(float v) { ok = ok && dk_writeF32(s, v); }
  void vec(const float* v) { ok = ok && SI_Vector_fwrite(v, 12, 1, s) == 1; }

  void illegal(const char* format, int position, std::int16_t id) {
    if (dk_verbose()) std::fprintf(DK_option.stream, format, "tinyMesh", position, id);
  }

  template <typename Field>
  void walk(int slot, Field field) {
    int count = 0;
    const std::int16_t* list = DK_prototypeList(proto, slot, &count);
    for (int i = 0; list && i < count && ok; ++i)
      if (list[i] != 0) field(list[i]);
  }

  void vertex(const DK_Vertex& v) {
    if (fixed_vertex.bytes) {
      unsigned char b[WrittenRecord::kMost], *at = b;
      for (std::int16_t id : fixed_vertex.ids) {
        if (id == 1) {
          for (float x : v.position) at = putf(at, x);
        } else {
          at = put16(at, v.flag);
        }
      }
      return bytes(b, fixed_vertex.bytes);
    }
    walk(DK_PROTO_VERTEX, [&](std::int16_t id) {
      if (id == 1) vec(v.position);
      else if (id == 4) i16(v.flag);
      else illegal("Error: %s %d): illegal token: %hd\n", 204, id);
    });
  }

  void node(const DK_PolyNode& n) {
    if (fixed_node.bytes) {
      unsigned char b[WrittenRecord::kMost], *at = b;
      for (std::int16_t id : fixed_node.ids) {
        switch (id) {
          case 1: at = put16(at, n.vertex); break;
          case 2:
            for (float x : n.normal) at = putf(at, x);
            break;
          case 3: at = put32(at, static_cast<std::uint32_t>(n.vertex)); break;
          default: at = putf(putf(at, n.uTxt), n.vTxt);
        }
      }
      return bytes(b, fixed_node.bytes);
    }
    walk(DK_PROTO_POLYNODE, [&](std::int16_t id) {
      switch (id) {
        case 1: i16(n.vertex); break;
        case 2: vec(n.normal); break;
        case 3: i32(n.vertex); break;
        case 4: f32(n.uTxt), f32(n.vTxt); break;
        default: illegal("Error: %s %d: illegal token: %hd\n", 274, id);
      }
    });
  }

  void polygon(const DK_Polygon& p) {
    walk(DK_PROTO_POLYGON, [&](std::int16_t id) {
      switch (id) {
        case 2: {
          const int n = p.nodes && p.nbNodes > 0 ? p.nbNodes : 0;
          i16(n);
          for (int i = 0; i < n && ok; ++i) node(p.nodes[i]);
          break;
        }
        case 3: i16(p.material); break;
        case 4: i16(p.flag); break;
        default: illegal("Error: %s %d): illegal token: %hd\n", 294, id);
      }
    });
  }

  void edge(const DK_Edge& e, bool wide) {
    walk(DK_PROTO_EDGE, [&](std::int16_t id) {
      switch (id) {
        case 1: i16(e.vertices[0]), i16(e.vertices[1]); break;
        case 3: i16(e.flag); break;
        case 4: i32(e.vertices[0]), i32(e.vertices[1]); break;
        default: illegal("Error: %s %d): illegal token: %hd\n", 346, id);
      }
    });
    (void)wide;
  }

  // A count and its records: a 16-bit count can say at most 32767, and the
  // records written are always the ones the count says.
  static int count_of(int n, const void* array, bool narrow) {
    if (!array || n <= 0) return 0;
    return narrow && n > 32767 ? 32767 : n;
  }

  void mesh(const DK_Mesh& m) {
    walk(DK_PROTO_MESH, [&](std::int16_t id) {
      switch (id) {
        case 2: f32(m.discontinuity); break;
        case 6: i16(m.flag); break;
        case 3:
        case 7: {
          const int n = count_of(DK_meshVertexCount(m), &m, id == 3);
          id == 3 ? i16(n) : i32(n);
          for (int i = 0; i < n && ok; ++i) vertex(DK_meshVertex(m, i));
          break;
        }
        case 4:
        case 8: {
          const int n = count_of(DK_meshPolygonCount(m), &m, id == 4);
          id == 4 ? i16(n) : i32(n);
          for (int i = 0; i < n && ok; ++i) polygon(DK_meshPolygon(m, i));
          break;
        }
        case 5:
        case 9: {
          const int n = count_of(m.nbEdges, m.edges, id == 5);
          id == 5 ? i16(n) : i32(n);
          for (int i = 1; i <= n && ok; ++i) edge(m.edges[i], id == 9);
          break;
        }
        default: illegal("Error: %s %d): illegal token: %hd\n", 360, id);
      }
    });
  }
};

}  // namespace

int DK_meshWriteBinary(DK_Stream* stream, const DK_Mesh* mesh, const DK_Prototype* prototype) {
  if (!stream || !mesh || !prototype) return 0;
  Writer w{stream, prototype};
  w.mesh(*mesh);
  return w.ok ? 1 : 0;
}

// ---------------------------------------------------------------- reading

namespace {

// Bytes a record of the kind takes at least: its closing id when tagged,
// its listed fields' values otherwise (never less than 1).
std::size_t least_bytes(const DK_FieldWalk& walk, int (*size_of)(std::int16_t)) {
  if (walk.tagged()) return 2;
  std::size_t n = 0;
  for (int i = 0; i < walk.count && walk.list[i] != 0; ++i) n += static_cast<std::size_t>(size_of(walk.list[i]));
  return n ? n : 1;
}

int unknown_size(std::int16_t id) {
  const unsigned high = (static_cast<std::uint16_t>(id) >> 8) & 0xFF;
  return high == 255 ? 4 : static_cast<int>(high);
}
int vertex_size(std::int16_t id) { return id == 1 ? 12 : id == 4 ? 2 : unknown_size(id); }
int polygon_size(std::int16_t id) { return id == 1 ? 12 : (id >= 2 && id <= 4) ? 2 : unknown_size(id); }
int node_size(std::int16_t id) {
  return id == 1 ? 2 : id == 2 ? 12 : id == 3 ? 4 : id == 4 ? 8 : unknown_size(id);
}
int edge_size(std::int16_t id) { return id == 1 ? 4 : id == 3 ? 2 : id == 4 ? 8 : unknown_size(id); }

// Big-endian values from bytes in place.
inline std::uint32_t be32(const unsigned char* b) {
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}
inline std::int16_t be16(const unsigned char* b) { return static_cast<std::int16_t>((b[0] << 8) | b[1]); }
// A float of the stream's bytes at b, checked as every float read is.
inline float bef(const DK_Stream* s, const unsigned char* b) {
  return static_cast<float>(
      dk_heldNumber(static_cast<std::size_t>(b - dk_data(s)), std::bit_cast<float>(be32(b))));
}

// The listed fields of a record kind whose every field has a known size:
// such a record is read from its bytes in one step. Empty for a tagged
// kind or one with a field of unknown size.
struct FixedRecord {
  std::vector<std::int16_t> ids;
  std::size_t bytes = 0;
};
FixedRecord fixed_record(const DK_Prototype* proto, int slot, int (*size_of)(std::int16_t), bool (*known)(std::int16_t)) {
  FixedRecord r;
  const DK_FieldWalk walk = DK_fieldWalk(proto, slot);
  if (walk.tagged()) return r;
  for (int i = 0; i < walk.count && walk.list[i] != 0; ++i) {
    if (!known(walk.list[i])) return FixedRecord{};
    r.ids.push_back(walk.list[i]);
    r.bytes += static_cast<std::size_t>(size_of(walk.list[i]));
  }
  if (r.ids.empty()) r.bytes = 0;
  return r;
}
bool known_vertex_field(std::int16_t id) { return id == 1 || id == 4; }
bool known_node_field(std::int16_t id) { return id >= 1 && id <= 4; }

struct Reader {
  DK_Stream* s;
  const DK_Prototype* proto;
  FixedRecord fixed_vertex = fixed_record(proto, DK_PROTO_VERTEX, vertex_size, known_vertex_field);
  FixedRecord fixed_node = fixed_record(proto, DK_PROTO_POLYNODE, node_size, known_node_field);
  // The nodes of the polygon list being read, in polygon order: one block
  // for the mesh rather than an allocation per polygon. While the list is
  // read a polygon's `nodes` stay null and its nbNodes are its share of
  // the block; the pointers are set once the block stops moving.
  DK_PolyNode* block = nullptr;
  long long used = 0, capacity = 0;
  // Nodes from `handed` (the most ever given out) up to `zeroed` are still
  // the calloc'd block's zeros; any other node is cleared when given out.
  long long handed = 0, zeroed = 0;

  ~Reader() { std::free(block); }

  bool reserve(long long n) {
    if (n <= capacity) return true;
    if (static_cast<unsigned long long>(n) > SIZE_MAX / sizeof(DK_PolyNode)) return false;
    void* grown = block ? dk_realloc(block, static_cast<std::size_t>(n) * sizeof(DK_PolyNode))
                        : zeroed_array(static_cast<std::size_t>(n), sizeof(DK_PolyNode));
    if (!grown) return false;
    if (block) advise_huge_pages(grown, static_cast<std::size_t>(n) * sizeof(DK_PolyNode));
    if (!block) zeroed = n;
    block = static_cast<DK_PolyNode*>(grown);
    capacity = n;
    return true;
  }

  // n zeroed nodes at the block's end; null when n is 0 or memory runs out.
  DK_PolyNode* take(int n) {
    if (n <= 0) return nullptr;
    if (used + n > capacity && !reserve(std::max(used + n, capacity + capacity / 2 + 64))) return nullptr;
    DK_PolyNode* at = block + used;
    for (long long i = used; i < used + n; ++i)
      if (i < handed || i >= zeroed) block[i] = DK_PolyNode{};
    used += n;
    handed = std::max(handed, used);
    return at;
  }

  // Room for the nodes of `polygons` polygons, guessed as quadrilaterals
  // and never more than the bytes left could hold.
  void begin_nodes(int polygons) {
    used = handed = zeroed = 0;
    const long long most = static_cast<long long>(dk_left(s) / least_bytes(DK_fieldWalk(proto, DK_PROTO_POLYNODE), node_size));
    reserve(std::min(4LL * polygons, most));
  }

  // The block to the mesh, trimmed to what was used, and every polygon's
  // nodes pointed into it.
  void end_nodes(DK_Mesh& m) {
    if (used == 0) {
      std::free(block);
    } else if (used < capacity) {
      if (void* trimmed = dk_realloc(block, static_cast<std::size_t>(used) * sizeof(DK_PolyNode)))
        block = static_cast<DK_PolyNode*>(trimmed);
    }
    m.nodeBlock = used ? block : nullptr;
    m.nbBlockNodes = used;
    long long at = 0;
    for (int i = 0; i < m.nbPolygons; ++i) {
      DK_Polygon& p = m.polygons[i];
      p.nodes = p.nbNodes > 0 ? m.nodeBlock + at : nullptr;
      at += p.nbNodes > 0 ? p.nbNodes : 0;
    }
    block = nullptr;
    used = capacity = handed = zeroed = 0;
  }

  // An id the kind doesn't know: skipped by the length in its high byte;
  // when that can't be known the read stops (the stream fails).
  void skip(std::int16_t id) {
    if (!DK_fileSkipField(s, id)) dk_fail(s);
  }

  void vec(float* v) {
    float x[3];
    if (SI_Vector_fread(x, 12, 1, s) == 1) v[0] = x[0], v[1] = x[1], v[2] = x[2];
  }
  void i16(short* v) {
    std::int16_t x;
    if (dk_readI16(s, &x)) *v = x;
  }

  // A count that the bytes left can hold, else 0 with the stream ended as
  // a truncated body would end it; a negative count is 0.
  int checked_count(long long n, const DK_FieldWalk& walk, int (*size_of)(std::int16_t)) {
    if (n <= 0) return 0;
    if (!dk_fits(s, n, least_bytes(walk, size_of))) {
      s->hitEnd = true;
      return 0;
    }
    return static_cast<int>(n);
  }

  long long read_count(bool wide) {
    if (wide) {
      std::int32_t n = 0;
      return dk_readI32(s, &n) ? n : 0;
    }
    std::int16_t n = 0;
    return dk_readI16(s, &n) ? n : 0;
  }

  void vertex(DK_Vertex& v) {
    if (fixed_vertex.bytes && !dk_ended(s))
      if (const unsigned char* b = dk_take(s, fixed_vertex.bytes)) {
        for (std::int16_t id : fixed_vertex.ids) {
          if (id == 1) {
            for (float& x : v.position) x = bef(s, b), b += 4;
          } else {
            v.flag = be16(b), b += 2;
          }
        }
        return;
      }
    DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_VERTEX);
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      if (id == 1) vec(v.position);
      else if (id == 4) i16(&v.flag);
      else skip(id);
    }
  }

  void node(DK_PolyNode& n) {
    if (fixed_node.bytes && !dk_ended(s))
      if (const unsigned char* b = dk_take(s, fixed_node.bytes)) {
        for (std::int16_t id : fixed_node.ids) {
          switch (id) {
            case 1: n.vertex = be16(b), b += 2; break;
            case 2:
              for (float& x : n.normal) x = bef(s, b), b += 4;
              break;
            case 3: n.vertex = static_cast<std::int32_t>(be32(b)), b += 4; break;
            default: n.uTxt = bef(s, b), n.vTxt = bef(s, b + 4), b += 8;
          }
        }
        return;
      }
    DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_POLYNODE);
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      switch (id) {
        case 1: {
          std::int16_t v;
          if (dk_readI16(s, &v)) n.vertex = v;
          break;
        }
        case 2: vec(n.normal); break;
        case 3: {
          std::int32_t v;
          if (dk_readI32(s, &v)) n.vertex = v;
          break;
        }
        case 4: dk_readF32(s, &n.uTxt), dk_readF32(s, &n.vTxt); break;
        default: skip(id);
      }
    }
  }

  void polygon(DK_Polygon& p) {
    DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_POLYGON);
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      switch (id) {
        case 1: vec(p.normal); break;
        case 2: {
          // A repeated node count replaces the nodes read before (the
          // last ones in the block).
          const int n = checked_count(read_count(false), DK_fieldWalk(proto, DK_PROTO_POLYNODE), node_size);
          used -= p.nbNodes;
          p.nbNodes = 0;
          DK_PolyNode* at = take(n);
          if (!at) break;
          p.nbNodes = static_cast<short>(n);
          for (int i = 0; i < n && !dk_ended(s); ++i) node(at[i]);
          break;
        }
        case 3: i16(&p.material); break;
        case 4: i16(&p.flag); break;
        default: skip(id);
      }
    }
  }

  void edge(DK_Edge& e) {
    DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_EDGE);
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      switch (id) {
        case 1:
          for (int& v : e.vertices) {
            std::int16_t x;
            if (dk_readI16(s, &x)) v = x;
          }
          break;
        case 3: i16(&e.flag); break;
        case 4:
          for (int& v : e.vertices) {
            std::int32_t x;
            if (dk_readI32(s, &x)) v = x;
          }
          break;
        default: skip(id);
      }
    }
  }

  void mesh(DK_Mesh& m) {
    DK_FieldWalk walk = DK_fieldWalk(proto, DK_PROTO_MESH);
    for (std::int16_t id; (id = walk.next(s)) != 0;) {
      switch (id) {
        case 1: {
          std::int16_t v = 0;
          if (dk_readI16(s, &v) && v) m.flag = static_cast<short>(m.flag | DK_MESH_FACETED);
          break;
        }
        case 2: dk_readF32(s, &m.discontinuity); break;
        case 6: i16(&m.flag); break;
        // A repeated count replaces the array read before it, so a count
        // and its array never disagree.
        case 3:
        case 7: {
          const int n = checked_count(read_count(id == 7), DK_fieldWalk(proto, DK_PROTO_VERTEX), vertex_size);
          std::free(m.vertices);
          m.vertices = DK_vertexAllocate(n);
          m.nbVertices = m.vertices ? n : 0;
          for (int i = 0; i < m.nbVertices && !dk_ended(s); ++i) vertex(m.vertices[i]);
          break;
        }
        case 4:
        case 8: {
          const int n = checked_count(read_count(id == 8), DK_fieldWalk(proto, DK_PROTO_POLYGON), polygon_size);
          free_polygons(m);
          m.polygons = DK_polygonAllocate(n);
          m.nbPolygons = m.polygons ? n : 0;
          begin_nodes(m.nbPolygons);
          for (int i = 0; i < m.nbPolygons && !dk_ended(s); ++i) polygon(m.polygons[i]);
          end_nodes(m);
          break;
        }
        case 5:
        case 9: {
          const int n = checked_count(read_count(id == 9), DK_fieldWalk(proto, DK_PROTO_EDGE), edge_size);
          std::free(m.edges);
          m.edges = n ? DK_edgeAllocate(n) : nullptr;
          m.nbEdges = m.edges ? n : 0;
          for (int i = 1; i <= m.nbEdges && !dk_ended(s); ++i) edge(m.edges[i]);
          break;
        }
        default: skip(id);
      }
    }
  }
};

}  // namespace

DK_Mesh* DK_meshReadBinary(DK_Stream* stream, const DK_Prototype* prototype) {
  DK_Mesh* mesh = DK_meshAllocate();
  if (!mesh || !stream) return mesh;
  Reader r{stream, prototype};
  r.mesh(*mesh);
  return mesh;
}
