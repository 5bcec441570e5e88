// Cluster records and the cluster fields of model files.
#include "dbdk/dk_cluster.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_tokens.h"

// Keeps a model's list of named vertex subsets, with the weight animation that hangs from each,
// and moves the list itself to and from binary and text model files. A node owns its name, index
// array and animation data, and disposing of the list frees them. Both readers append through a
// kept tail link and fill the node appended last, so a name starts a cluster and the vertex count
// must come before the indices. The writers check that count against the array's size, because the
// model's type, which sets the indices per vertex, may have changed since reading.
DK_Kluster* DK_klusterAllocate() {
  auto* k = static_cast<DK_Kluster*>(dk_calloc(1, sizeof(DK_Kluster)));
  // The zeroed memory leaves all pointers null, so a half-filled cluster can still be disposed of;
  // state is the one field that does not start at 0.
  if (k) k->state = 1;
  return k;
}

DK_Kluster* DK_klusterAppend(DK_Model* model) {
  if (!model) return nullptr;
  // Starting at the head makes each call walk the whole list; a loop that adds many clusters
  // should keep its own tail for dk_klusterAppendAt.
  DK_Kluster** tail = &model->clusters;
  return dk_klusterAppendAt(&tail);
}

// *tail is the address of a link, either the list head or some node's next. The walk moves it to
// the last, null link, and after the append it is the new node's next, so the following call has
// nothing to walk. When allocation fails, list and tail stay as they were.
DK_Kluster* dk_klusterAppendAt(DK_Kluster*** tail) {
  if (!tail || !*tail) return nullptr;
  DK_Kluster* k = DK_klusterAllocate();
  if (!k) return nullptr;
  while (**tail) *tail = &(**tail)->next;
  **tail = k;
  *tail = &k->next;
  return k;
}

void DK_klusterDispose(DK_Kluster** head) {
  if (!head) return;
  for (DK_Kluster* k = *head; k;) {
    DK_Kluster* next = k->next;
    DK_clusterDataDispose(&k->data);
    std::free(k->name);
    std::free(k->vertices);
    std::free(k);
    k = next;
  }
  *head = nullptr;
}

DK_Kluster* DK_klusterFindByName(const DK_Model* model, const char* name) {
  if (!model || !name) return nullptr;
  for (DK_Kluster* k = model->clusters; k; k = k->next)
    if (k->name && std::strcmp(k->name, name) == 0) return k;
  return nullptr;
}

int DK_clusterCount(const DK_Model* model) {
  int n = 0;
  for (const DK_Kluster* k = model ? model->clusters : nullptr; k; k = k->next) ++n;
  return n;
}

DK_Cluster* DK_clusterAllocate() { return static_cast<DK_Cluster*>(dk_calloc(1, sizeof(DK_Cluster))); }

int DK_clusterDispose(DK_Cluster** cluster) {
  if (!cluster || !*cluster) return 0;
  std::free((*cluster)->fileName);
  std::free(*cluster);
  *cluster = nullptr;
  return 1;
}

DK_ClusterData* DK_clusterDataAllocate() {
  return static_cast<DK_ClusterData*>(dk_calloc(1, sizeof(DK_ClusterData)));
}

int DK_clusterWeightFcurveDispose(DK_ClusterData* data) {
  if (!data || (!data->weightCurves && !data->weightSlots)) return 0;
  // The curves are released while nbWeightCurves still gives the size of both arrays; the arrays
  // and the count go after them.
  if (data->weightCurves) DK_fcurveArrayDispose(data->weightCurves, data->nbWeightCurves);
  if (data->weightSlots) DK_actFcurveArrayDispose(data->weightSlots, data->nbWeightCurves);
  std::free(data->weightCurves);
  std::free(data->weightSlots);
  data->weightCurves = nullptr;
  data->weightSlots = nullptr;
  data->nbWeightCurves = 0;
  return 1;
}

int DK_clusterWeightFcurveAllocate(DK_ClusterData* data, int n) {
  if (!data) return 0;
  DK_clusterWeightFcurveDispose(data);
  // Fewer than one curve is a valid request: the old curves are gone and the data is left with
  // none.
  if (n < 1) return 1;
  data->weightCurves = static_cast<DK_Fcurve**>(dk_calloc(static_cast<std::size_t>(n), sizeof(DK_Fcurve*)));
  data->weightSlots = static_cast<DK_ActFcurve*>(dk_calloc(static_cast<std::size_t>(n), sizeof(DK_ActFcurve)));
  if (!data->weightCurves || !data->weightSlots) {
    std::free(data->weightCurves);
    std::free(data->weightSlots);
    data->weightCurves = nullptr;
    data->weightSlots = nullptr;
    return 0;
  }
  // Set only once both arrays exist, so the count never promises entries that were not allocated.
  data->nbWeightCurves = n;
  return 1;
}

int DK_clusterKeyDispose(DK_ClusterKey** key) {
  if (!key || !*key) return 0;
  std::free((*key)->values);
  std::free(*key);
  *key = nullptr;
  return 1;
}

int DK_clusterDataDispose(DK_ClusterData** data) {
  if (!data || !*data) return 0;
  DK_ClusterData* d = *data;
  DK_clusterWeightFcurveDispose(d);
  DK_fcurveDispose(&d->interpolationCurve);
  DK_actFcurveArrayDispose(&d->interpolationSlot, 1);
  for (DK_ClusterKey* k = d->keys; k;) {
    // Taken first because DK_clusterKeyDispose frees the key and nulls the pointer it is given,
    // which is k itself.
    DK_ClusterKey* next = k->next;
    DK_clusterKeyDispose(&k);
    k = next;
  }
  std::free(d);
  *data = nullptr;
  return 1;
}

int DK_clusterRecordFloats(int modelType) {
  switch (modelType) {
    case 1:
    case 9:
    case 10: return 4;
    case 2:
    case 6: return 9;
    case 4: return 3;
    default: return 0;
  }
}

DK_ClusterKey* DK_clusterKeyAllocate(int n, int modelType) {
  const int floats = DK_clusterRecordFloats(modelType);
  if (n <= 0 || floats == 0) return nullptr;
  auto* key = static_cast<DK_ClusterKey*>(dk_calloc(1, sizeof(DK_ClusterKey)));
  if (!key) return nullptr;
  // Five records for a type 2 model take 5 * 9 = 45 floats. The cast makes the product a size_t,
  // so a large n does not overflow int.
  key->values = static_cast<float*>(dk_calloc(static_cast<std::size_t>(n) * floats, sizeof(float)));
  if (!key->values) {
    std::free(key);
    return nullptr;
  }
  key->count = n;
  key->floats = floats;
  return key;
}

// ---------------------------------------------------------------- model files

namespace {

// Indices a cluster of ncvs vertices holds on a model of the type.
long long cl_indices_of(long long ncvs, int modelType) { return modelType == 2 ? 2 * ncvs : ncvs; }

// The vertex count a writer gives: its indices always within the array.
int cl_written_ncvs(const DK_Kluster* k, int modelType) {
  if (!k->vertices || k->ncvs <= 0) return 0;
  // nbIndices of 0 means that no reader recorded a size, so ncvs is taken at its word.
  if (k->nbIndices <= 0) return k->ncvs;
  // A cluster read with 10 indices on a one-index type, then written as type 2, gives 10 / 2 = 5
  // vertices, and the writer takes exactly those 10 entries.
  const int most = modelType == 2 ? k->nbIndices / 2 : k->nbIndices;
  return k->ncvs < most ? k->ncvs : most;
}

}  // namespace

int DK_clustersWriteBinaryChunk(DK_Stream* s, const DK_Model* model) {
  if (!s || !model) return 0;
  int i = 0;
  // Stops after 32767 clusters, the top of a signed 16-bit number. The number of clusters is not
  // written here, so a caller that stores one has to respect the same limit.
  for (const DK_Kluster* k = model->clusters; k && i < 32767; k = k->next, ++i) {
    DK_stringWriteBinary(s, k->name ? k->name : "");
    // The count written is always the number of indices that follow.
    const int ncvs = cl_written_ncvs(k, model->type);
    dk_writeI32(s, ncvs);
    const long long n = cl_indices_of(ncvs, model->type);
    for (long long v = 0; v < n; ++v) dk_writeI32(s, k->vertices[v]);
    dk_writeI32(s, k->state);
  }
  return 1;
}

int DK_clustersReadBinaryChunk(DK_Stream* s, DK_Model* model, const DK_Prototype* prototype) {
  DK_Kluster** tail = model ? &model->clusters : nullptr;
  // Without a model the tail is null, nothing is appended, and the fields are read only to move
  // the stream past them.
  return dk_clustersReadBinaryChunkAt(s, model, prototype, model ? &tail : nullptr);
}

int dk_clustersReadBinaryChunkAt(DK_Stream* s, DK_Model* model, const DK_Prototype* prototype, DK_Kluster*** tail) {
  if (!s) return 0;
  DK_Kluster* k = nullptr;
  long long ncvs = 0;
  DK_FieldWalk walk = DK_fieldWalk(prototype, DK_PROTO_CLUSTER);
  // The walk made from the prototype gives the id of each next field, and 0 ends the one cluster
  // that a call reads.
  for (std::int16_t id; (id = walk.next(s)) != 0;) {
    switch (id) {
      case 1: {
        k = dk_klusterAppendAt(tail);
        char* name = DK_stringReadBinary(s);
        if (k) k->name = name;
        else std::free(name);
        break;
      }
      case 2: {
        std::int32_t v = 0;
        if (dk_readI32(s, &v)) ncvs = v;
        break;
      }
      case 3: {
        // Uses the count from field 2, in 64 bits because a type 2 model doubles it.
        const long long n = cl_indices_of(ncvs, model ? model->type : 0);
        if (n <= 0) break;
        // Checks the count against what the stream still holds before memory is asked for, so a
        // damaged count cannot cause a huge allocation.
        if (!dk_fits(s, n, 4)) {
          s->hitEnd = true;
          break;
        }
        int* vertices = k ? static_cast<int*>(dk_malloc(static_cast<std::size_t>(n) * sizeof(int))) : nullptr;
        // The indices are read even when there is no array to put them in, to keep the stream in
        // step with the fields that follow.
        for (long long v = 0; v < n; ++v) {
          std::int32_t x = 0;
          dk_readI32(s, &x);
          if (vertices) vertices[v] = x;
        }
        if (vertices) {
          std::free(k->vertices);
          k->vertices = vertices;
          k->ncvs = static_cast<int>(ncvs);
          k->nbIndices = static_cast<int>(n);
        }
        break;
      }
      case 4: {
        std::int32_t v = 0;
        if (dk_readI32(s, &v) && k) k->state = v;
        break;
      }
      default:
        // A field not known here is passed over by its prototype entry; when that cannot be done
        // the position is lost and the stream is failed.
        if (!DK_fileSkipField(s, id)) dk_fail(s);
    }
  }
  // A cluster read without its indices holds none.
  if (k && !k->vertices) k->ncvs = 0;
  return 1;
}

int DK_clustersWriteAscii(DK_Stream* s, const DK_Model* model, const char* indentation) {
  if (!s || !model) return 0;
  const std::string in = indentation ? indentation : "";
  const std::string in2 = in + "  ";
  const char* i2 = in2.c_str();
  dk_printf(s, "\n%s%s\n%s{", in.c_str(), "DK_clusters", in.c_str());
  for (const DK_Kluster* k = model->clusters; k; k = k->next) {
    // The same limited count as in the binary form, so the text never lists more indices than the
    // array holds.
    const int ncvs = cl_written_ncvs(k, model->type);
    dk_printf(s, "\n%sDK_cluster_name \"%s\"", i2, k->name ? k->name : "");
    dk_printf(s, "\n%s%s %d", i2, "DK_cluster_ncvs", ncvs);
    dk_printf(s, "\n%s%s", i2, "DK_cluster_vertices");
    dk_printf(s, "\n%s{\n%s  ", i2, i2);
    const long long n = cl_indices_of(ncvs, model->type);
    for (long long v = 0; v < n; ++v) dk_printf(s, "%d ", k->vertices[v]);
    dk_printf(s, "\n%s}", i2);
    dk_printf(s, "\n%s%s %d", i2, "DK_cluster_state", k->state);
    if (k->next) dk_printf(s, "\n");
  }
  dk_printf(s, "\n%s}\n", in.c_str());
  return 1;
}

int DK_clustersReadAscii(DK_Stream* s, DK_Model* model) {
  DK_Kluster* k = nullptr;
  DK_Kluster** tail = model ? &model->clusters : nullptr;
  long long ncvs = 0;
  std::string word;
  while (dk_readWord(s, &word) && word != "}") {
    if (word == "DK_cluster_name") {
      k = dk_klusterAppendAt(model ? &tail : nullptr);
      char* name = DK_stringReadAscii(s);
      if (k) k->name = name;
      else std::free(name);
    } else if (word == "DK_cluster_ncvs") {
      if (dk_readWord(s, &word)) ncvs = dk_atoi(word.c_str());
    } else if (word == "DK_cluster_state") {
      if (dk_readWord(s, &word) && k) k->state = dk_atoi(word.c_str());
    } else if (word == "DK_cluster_vertices") {
      dk_readWord(s, &word);  // "{"
      long long n = cl_indices_of(ncvs, model ? model->type : 0);
      if (n < 0) n = 0;
      // Each index takes at least a digit and a blank of the file.
      int* vertices = k && n > 0 && dk_fits(s, n, 2)
                          ? static_cast<int*>(dk_calloc(static_cast<std::size_t>(n), sizeof(int)))
                          : nullptr;
      bool closed = false;
      long long v = 0;
      // Runs even without an array, so that the numbers are not taken for keywords by the outer
      // loop.
      for (; v < n && dk_readWord(s, &word); ++v) {
        if (word == "}") {
          closed = true;
          break;
        }
        if (vertices) vertices[v] = dk_atoi(word.c_str());
      }
      // Reads the brace only if the loop has not met it already. A second read after an early
      // close would swallow the brace that ends the whole block.
      if (!closed) dk_readWord(s, &word);  // "}"
      if (vertices) {
        std::free(k->vertices);
        k->vertices = vertices;
        k->ncvs = static_cast<int>(ncvs);
        k->nbIndices = static_cast<int>(n);
      }
    } else if (word != "{") {
      std::printf(" token [%s] seems invalid here\n", word.c_str());
    }
  }
  // Goes over the whole list, so clusters the model had before this call are covered too: no index
  // array means a count of 0.
  for (DK_Kluster* c = model ? model->clusters : nullptr; c; c = c->next)
    if (!c->vertices) c->ncvs = 0;
  return 0;
}
