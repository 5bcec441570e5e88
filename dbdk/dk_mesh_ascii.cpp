// The ASCII "mesh" block of model files.
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

// Turns a mesh into an indented text block and parses such a block back into a mesh. The writer
// puts a count in front of each vertex, polygon, node and edge list. DK_meshReadAscii drives an
// AsciiReader, which takes the text one word at a time: a count sizes an array, and section() then
// fills it. Its methods share one word buffer, so reading a value overwrites the keyword that led
// to it. Entries are placed by their order in the text, and the number inside the brackets is not
// looked at.
int DK_meshWriteAscii(DK_Stream* s, const DK_Mesh* mesh, const char* indentation) {
  if (!mesh) return 0;
  const std::string I = indentation ? indentation : "";
  const std::string J = I + "  ";
  const char* i = I.c_str();
  const char* j = J.c_str();
  const int w = DK_FM, d = DK_FD;
  auto f = [](float v) { return static_cast<double>(v); };
  dk_printf(s, "\n%smesh\n", i);
  dk_printf(s, "%s{\n", i);
  if (mesh->flag & (DK_MESH_FACETED | DK_MESH_PROCESS | DK_MESH_AVERAGED)) {
    dk_printf(s, "%sflag    ( ", j);
    if (mesh->flag & DK_MESH_FACETED) dk_printf(s, "FACETED ");
    if (mesh->flag & DK_MESH_PROCESS) dk_printf(s, "PROCESS ");
    if (mesh->flag & DK_MESH_AVERAGED) dk_printf(s, "AVERAGED ");
    dk_printf(s, ")\n");
  }
  dk_printf(s, "%sdiscontinuity  %*.*f\n", j, w, d, f(mesh->discontinuity));
  const int nv = DK_meshVertexCount(*mesh);
  if (nv > 0) {
    dk_printf(s, "\n%svertices   %d\n", j, nv);
    dk_printf(s, "%s{\n", j);
    for (int k = 0; k < nv; ++k) {
      const DK_Vertex v = DK_meshVertex(*mesh, k);
      dk_printf(s, "%s  [%1d] position  ", j, k);
      dk_printf(s, "%*.*f  %*.*f  %*.*f\n", w, d, f(v.position[0]), w, d, f(v.position[1]), w, d, f(v.position[2]));
      if (v.flag & DK_VERTEX_SELECTED) dk_printf(s, "%s      flag     ( SELECTED )\n", j);
    }
    dk_printf(s, "%s}\n", j);
  }
  const int np = DK_meshPolygonCount(*mesh);
  if (np > 0) {
    dk_printf(s, "\n%spolygons   %d\n", j, np);
    dk_printf(s, "%s{\n", j);
    for (int k = 0; k < np; ++k) {
      // With a source, p.nodes is valid only until the next polygon is asked for, so all of this
      // polygon is printed before the loop moves on.
      const DK_Polygon p = DK_meshPolygon(*mesh, k);
      // A polygon without a node array counts as 0 nodes, so the number printed matches the
      // entries between the braces.
      const short nn = p.nodes && p.nbNodes > 0 ? p.nbNodes : 0;
      dk_printf(s, "%s  [%1d] nodes  %hd\n", j, k, nn);
      dk_printf(s, "%s      {\n", j);
      for (int m = 0; m < nn; ++m) {
        const DK_PolyNode& n = p.nodes[m];
        dk_printf(s, "%s        [%1d] vertex  %d\n", j, m, n.vertex);
        if (DK_NORMAL != 0)
          dk_printf(s, "%s            normal  %*.*f  %*.*f  %*.*f\n", j, w, d, f(n.normal[0]), w, d, f(n.normal[1]), w,
                    d, f(n.normal[2]));
        dk_printf(s, "%s            uvTexture  %*.*f  %*.*f\n", j, w, d, f(n.uTxt), w, d, f(n.vTxt));
      }
      dk_printf(s, "%s      }\n", j);
      dk_printf(s, "%s      material  %hd\n", j, p.material);
      if (p.flag & DK_POLYGON_SELECTED) dk_printf(s, "%s      flag      ( SELECTED )\n", j);
    }
    dk_printf(s, "%s}\n", j);
  }
  const int ne = mesh->edges ? mesh->nbEdges : 0;
  if (ne > 0) {
    dk_printf(s, "\n%sedges   %d\n", j, ne);
    dk_printf(s, "%s{\n", j);
    // Entry 0 is unused, so with 3 edges this prints [1] to [3] from edges[1] to edges[3].
    for (int k = 1; k <= ne; ++k) {
      const DK_Edge& e = mesh->edges[k];
      dk_printf(s, "%s  [%1d] vertices  %d  %d\n", j, k, e.vertices[0], e.vertices[1]);
      if (e.flag & 15) {
        dk_printf(s, "%s      flag    ( ", j);
        if (e.flag & DK_EDGE_SELECTED) dk_printf(s, "SELECTED ");
        if (e.flag & DK_EDGE_VISIBLE) dk_printf(s, "VISIBLE ");
        if (e.flag & DK_EDGE_HIDDEN) dk_printf(s, "HIDDEN ");
        if (e.flag & DK_EDGE_HARD) dk_printf(s, "HARD ");
        dk_printf(s, ")\n");
      }
    }
    dk_printf(s, "%s}\n", j);
  }
  dk_printf(s, "%s}\n", i);
  return 1;
}

namespace {

struct AsciiReader {
  DK_Stream* s;
  std::string word;

  bool next() { return dk_readWord(s, &word); }
  float real() { return next() ? dk_atof(word.c_str()) : 0.0f; }
  int integer() { return next() ? dk_atoi(word.c_str()) : 0; }

  // A count for entries that each take at least `each` bytes of the text;
  // a negative count or one the text can't hold is 0.
  int count(int each) {
    const int n = integer();
    return n > 0 && dk_fits(s, n, static_cast<std::size_t>(each)) ? n : 0;
  }

  // "(" and words up to ")": the bits of the names given; false without "(".
  bool flags(short* flag, const char* const* names, const short* bits, int n) {
    if (!next() || word != "(") return false;
    // Names outside the list are passed over, and bits are added to those already set: "( VISIBLE
    // HARD )" turns an edge flag of 0 into 2 | 8 = 10. Running out of words ends the list as ")"
    // does.
    while (next() && word != ")")
      for (int k = 0; k < n; ++k)
        if (word == names[k]) *flag = static_cast<short>(*flag | bits[k]);
    return true;
  }
  bool selected(short* flag) {
    static const char* const names[] = {"SELECTED"};
    static const short bits[] = {1};
    return flags(flag, names, bits, 1);
  }

  void nodes(DK_Polygon* p) {
    const int n = count(2);
    std::free(p->nodes);
    p->nodes = nullptr;
    p->nbNodes = 0;
    // nbNodes is a short, so a count above 32767 is stored as no nodes; the braces are still read
    // below to keep the place in the text.
    if (n > 0 && n <= 32767) {
      p->nodes = static_cast<DK_PolyNode*>(dk_calloc(static_cast<std::size_t>(n), sizeof(DK_PolyNode)));
      if (p->nodes) {
        p->nbNodes = static_cast<short>(n);
        // -1 marks a node whose entry never gives a vertex, since 0 is a valid index.
        for (int k = 0; k < n; ++k) p->nodes[k].vertex = -1;
      }
    }
    if (!next() || word != "{") return;
    DK_PolyNode scratch{};
    int at = -1;
    while (next() && word != "}") {
      if (word[0] == '[') {
        ++at;
        continue;
      }
      // Entries beyond the stored count land in scratch: with 3 nodes, a fourth "[" makes at 3,
      // and its values are read and dropped.
      DK_PolyNode* node = at >= 0 && at < p->nbNodes ? &p->nodes[at] : &scratch;
      if (word == "vertex") node->vertex = integer();
      else if (word == "normal") for (float& v : node->normal) v = real();
      else if (word == "uvTexture") node->uTxt = real(), node->vTxt = real();
    }
  }

  // One section up to its "}"; false when a "flag" without "(" ends the block.
  bool section(DK_Mesh* m, const std::string& kind) {
    if (!next() || word != "{") return true;
    // The first "[" raises this to 1 for edges, whose entry 0 is unused, and to 0 for the other
    // lists.
    int at = kind == "edges" ? 0 : -1;
    DK_Vertex v0{};
    DK_Polygon p0{};
    DK_Edge e0{};
    while (next() && word != "}") {
      if (word[0] == '[') {
        ++at;
        continue;
      }
      if (kind == "vertices") {
        DK_Vertex* v = at >= 0 && at < m->nbVertices ? &m->vertices[at] : &v0;
        if (word == "position") for (float& c : v->position) c = real();
        else if (word == "flag" && !selected(&v->flag)) return false;
      } else if (kind == "polygons") {
        DK_Polygon* p = at >= 0 && at < m->nbPolygons ? &m->polygons[at] : &p0;
        if (word == "nodes") nodes(p);
        else if (word == "material") p->material = static_cast<short>(integer());
        else if (word == "flag" && !selected(&p->flag)) {
          std::free(p0.nodes);
          return false;
        }
        // A polygon outside the array has no owner for its nodes, so they are freed after each
        // keyword and nothing remains when the loop ends.
        if (p == &p0) {
          std::free(p0.nodes);
          p0 = DK_Polygon{};
        }
      } else {
        DK_Edge* e = at >= 1 && at <= m->nbEdges ? &m->edges[at] : &e0;
        if (word == "vertices") e->vertices[0] = integer(), e->vertices[1] = integer();
        else if (word == "flag") {
          static const char* const names[] = {"SELECTED", "VISIBLE", "HIDDEN", "HARD"};
          static const short bits[] = {1, 2, 4, 8};
          if (!flags(&e->flag, names, bits, 4)) return false;
        }
      }
    }
    return true;
  }
};

}  // namespace

DK_Mesh* DK_meshReadAscii(DK_Stream* stream) {
  DK_Mesh* m = DK_meshAllocate();
  if (!m || !stream) return m;
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(m, DK_meshDispose, [&](DK_Mesh*) {
    AsciiReader r{stream, {}};
    if (!r.next() || r.word != "{") return;
    while (r.next() && r.word != "}") {
      // A copy is needed because section() and the value readers overwrite r.word while key is
      // still in use.
      const std::string key = r.word;
      if (key == "flag") {
        static const char* const names[] = {"FACETED", "PROCESS", "AVERAGED"};
        static const short bits[] = {2, 4, 8};
        if (!r.flags(&m->flag, names, bits, 3)) return;
      } else if (key == "discontinuity") {
        m->discontinuity = r.real();
      } else if (key == "vertices" || key == "polygons" || key == "edges") {
        // Each entry takes at least its "[n]" and a blank: 4 bytes.
        const int n = r.count(4);
        // A repeated section replaces the earlier one. The count is set to 0 when allocation
        // fails, which sends section()'s entries to its local record instead of a null array.
        if (key == "vertices") {
          std::free(m->vertices);
          m->vertices = DK_vertexAllocate(n);
          m->nbVertices = m->vertices ? n : 0;
        } else if (key == "polygons") {
          // Each polygon here owns its array from nodes() and none points into a node block, so
          // they can be freed one by one; this must come before the polygons go.
          for (int k = 0; k < m->nbPolygons; ++k) std::free(m->polygons[k].nodes);
          std::free(m->polygons);
          m->polygons = DK_polygonAllocate(n);
          m->nbPolygons = m->polygons ? n : 0;
        } else {
          std::free(m->edges);
          m->edges = n ? DK_edgeAllocate(n) : nullptr;
          m->nbEdges = m->edges ? n : 0;
        }
        // Runs even for a count of 0, because the section's braces must be used up: its "}" would
        // otherwise end the mesh block.
        if (!r.section(m, key)) return;
      }
    }
  });
}
