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

int DK_meshWriteBinary(DK_Stream* stream, const DK_Mesh* mesh, const DK_Prototype* prototype);
DK_Mesh* DK_meshReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
int DK_meshWriteAscii(DK_Stream* stream, const DK_Mesh* mesh, const char* indentation);
DK_Mesh* DK_meshReadAscii(DK_Stream* stream);
