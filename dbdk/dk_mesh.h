// Polygon meshes: the record, its parts, and the mesh body in both file
// forms (binary, driven by a prototype; the ASCII "mesh" block).
#pragma once
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

enum { DK_MESH_FACETED = 2, DK_MESH_PROCESS = 4, DK_MESH_AVERAGED = 8 };
enum { DK_VERTEX_SELECTED = 1, DK_POLYGON_SELECTED = 1 };
enum { DK_EDGE_SELECTED = 1, DK_EDGE_VISIBLE = 2, DK_EDGE_HIDDEN = 4, DK_EDGE_HARD = 8 };

struct DK_Vertex {
  float position[3];
  short flag;
};

struct DK_PolyNode {
  int vertex;  // index into the mesh's vertices, from 0
  float normal[3];
  float uTxt, vTxt;
};

struct DK_Polygon {
  float normal[3];
  short material;
  short nbNodes;
  DK_PolyNode* nodes;
  short flag;
};

struct DK_Edge {
  int vertices[2];
  int spare[2];  // -1 at allocation; no file form carries them
  short flag;
};

// Vertices and polygons made as a writer asks for them rather than held
// in the record: a large mesh goes to its file without its whole record
// (and the memory to fill) ever being made. A mesh with a source holds
// no vertex or polygon arrays; nbVertices and nbPolygons are the source's.
class DK_MeshSource {
 public:
  virtual ~DK_MeshSource() = default;
  // Vertex i, 0 <= i < nbVertices.
  virtual DK_Vertex vertex(int i) = 0;
  // Polygon i, 0 <= i < nbPolygons; its nodes stay valid until the next
  // call. Asked in order from 0 (as the writers do), each takes no search.
  virtual DK_Polygon polygon(int i) = 0;
};

struct DK_Mesh {
  int nbVertices;
  DK_Vertex* vertices;
  int nbPolygons;
  DK_Polygon* polygons;
  int nbEdges;      // edges 1 to nbEdges are in use
  DK_Edge* edges;   // nbEdges + 1 entries; entry 0 is never used
  float discontinuity;
  short flag;
  // The nodes of many polygons in one allocation (the readers and
  // DK_meshAllocateNodes put them here). A polygon's `nodes` either point
  // into this block or are its own calloc'd array; DK_meshDispose frees
  // both kinds. To give a polygon other nodes, point it at a new array:
  // never free nodes that lie in the block.
  DK_PolyNode* nodeBlock;
  long long nbBlockNodes;
  // Owned; deleted by DK_meshDispose.
  DK_MeshSource* source;
};

DK_Mesh* DK_meshAllocate();
void DK_meshDispose(DK_Mesh** mesh);
DK_Vertex* DK_vertexAllocate(int n);
DK_Polygon* DK_polygonAllocate(int n);
DK_Edge* DK_edgeAllocate(int n);
// Gives the mesh a node block of n zeroed nodes for its polygons to point
// into; null when n is not positive, the mesh has a block already, or
// memory runs out.
DK_PolyNode* DK_meshAllocateNodes(DK_Mesh* mesh, long long n);
// Hands the memory of the block's nodes [from, to) back to the system, in
// whole 2 MB pages: for a reader that has copied them out and disposes of the
// mesh next (what is read there afterwards is zeros). Nodes outside the
// block are not touched.
void DK_meshReleaseNodes(DK_Mesh* mesh, long long from, long long to);
// Gives the polygon n nodes with the vertex indices that follow.
void DK_polygonInitializeVertex(DK_Polygon* polygon, int n, ...);

// The vertices and polygons a writer writes: the record's arrays, else
// the source's (0 when there are neither).
inline int DK_meshVertexCount(const DK_Mesh& m) { return m.vertices || m.source ? m.nbVertices : 0; }
inline int DK_meshPolygonCount(const DK_Mesh& m) { return m.polygons || m.source ? m.nbPolygons : 0; }
inline DK_Vertex DK_meshVertex(const DK_Mesh& m, int i) { return m.vertices ? m.vertices[i] : m.source->vertex(i); }
inline DK_Polygon DK_meshPolygon(const DK_Mesh& m, int i) {
  return m.polygons ? m.polygons[i] : m.source->polygon(i);
}

int DK_meshWriteBinary(DK_Stream* stream, const DK_Mesh* mesh, const DK_Prototype* prototype);
DK_Mesh* DK_meshReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
int DK_meshWriteAscii(DK_Stream* stream, const DK_Mesh* mesh, const char* indentation);
DK_Mesh* DK_meshReadAscii(DK_Stream* stream);
