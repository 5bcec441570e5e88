// Fuzz harness of the Softimage shape, cluster animation and lattice data.
// First byte % 3 == 0: a ".shp" file (from the third byte) read into a model
// of the type the second byte picks, holding a base mesh; 1: a ".cls" file
// (from the second byte) read into a mesh model with a 5-vertex cluster
// "lid"; 2: a lattice chunk. What is read is written again. Seeds by
// dk_tool.py hrc-seeds.
#include <cstdint>
#include <cstdlib>

#include "dbdk/dk_cluster.h"
#include "dbdk/dk_lattice.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_shape.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  DK_settingsReset();
  DK_option.verbosity = 0;
  DK_Model* m = DK_modelAllocate();
  if (data[0] % 3 == 2) {
    DK_Stream in(data + 1, size - 1);
    DK_latticeBinaryRead(&in, m, data[1] & 1);
    DK_Stream out;
    DK_latticeBinaryWrite(&out, m->nbNodeLattices, m->nodeLattices);
    DK_latticeBinaryWrite(&out, m->nbTreeLattices, m->treeLattices);
  } else if (data[0] % 3 == 0) {
    static const int types[] = {1, 2, 4, 6, 8, 9, 10, 4};
    m->type = types[data[1] % 8];
    if (m->type == DK_MODEL_MESH) m->definition = DK_meshAllocate();
    DK_Stream in(data + 2, size - 2);
    DK_fdmodelReadShapeBinaryFile(&in, m);
    DK_Stream out;
    DK_modelWriteShapeBinaryStream(&out, m);
  } else {
    m->type = DK_MODEL_MESH;
    DK_Kluster* k = DK_klusterAppend(m);
    k->name = dk_strdup("lid");
    k->ncvs = 5;
    k->vertices = static_cast<int*>(std::calloc(5, sizeof(int)));
    DK_Stream in(data + 1, size - 1);
    DK_clusterReadBinaryAnimationStream(&in, m);
    DK_Stream out;
    DK_clusterWriteBinaryAnimationStream(&out, m, k);
  }
  DK_modelDispose(&m);
  return 0;
}
