// The update list of an element dictionary: elements in dependency order,
// rebuilt by the topological sort when its dirty flag is set.
#pragma once

#include <cstdint>

struct SI_UpdNode {
  std::int32_t chapter;
  std::int32_t group;
  std::int32_t elem;
  void* data;             // the element's data, not owned
  std::int32_t relid;     // relation that makes it depend on others
  std::int32_t nbDeps;
  std::int32_t* deps;     // owned
  std::int32_t* order;    // owned
};

struct SI_UpdList {
  std::int32_t count;
  SI_UpdNode* nodes;  // owned
  std::int32_t dirty;
};

// An empty list: count 0, no nodes, dirty 1.
void SI_updlistInit(SI_UpdList* list);
// Frees every node's arrays and the node array; leaves the list empty, dirty.
void SI_updlistDispose(SI_UpdList* list, int unused);
