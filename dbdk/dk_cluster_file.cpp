// The ".cls" file: the weight animation of one cluster of a model.
#include <climits>
#include <cstdlib>
#include <string>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_geometry.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_model.h"

// Writes and reads the weight animation of one cluster as a header, a prototype block and a run of
// 16-bit tags ended by 0. Tag 2 names the cluster and has to come before the keys (3, with a 4 for
// each key) and the settings (5 and 6), since the reader stores those in the data that tag 2
// creates. Tag 7 belongs to the model's own record instead. The file forms wrap the stream forms,
// going through SI_pipe in piped mode and through a memory stream otherwise.
int DK_clusterWriteBinaryAnimationStream(DK_Stream* s, const DK_Model* model, const DK_Kluster* cluster) {
  if (!s || !model || !cluster) return 0;
  DK_newheaderWriteBinary(s, DK_MAGIC_CLS, nullptr);
  dk_writeTag(s, "PROT");
  dk_writeI16(s, 0);
  if (const DK_ClusterData* d = cluster->data) {
    dk_writeI16(s, 2);
    DK_stringWriteBinary(s, cluster->name ? cluster->name : "");
    // The count is the keys that follow, so a reader stays in step.
    int keys = 0;
    for (const DK_ClusterKey* k = d->keys; k; k = k->next) ++keys;
    dk_writeI16(s, 3);
    dk_writeI32(s, keys);
    const int floats = DK_clusterRecordFloats(model->type);
    for (const DK_ClusterKey* k = d->keys; k; k = k->next) {
      // Never more records than the key holds.
      const int m = k->values ? (cluster->ncvs < k->count ? cluster->ncvs : k->count) : 0;
      dk_writeI16(s, 4);
      dk_writeI32(s, m > 0 ? m : 0);
      // Records of the model's type; a key made for another type gives what
      // it holds of each record and zeros after.
      const int have = k->floats > 0 ? k->floats : floats;
      for (long long r = 0; r < m; ++r)
        for (int f = 0; f < floats; ++f) dk_writeF32(s, f < have ? k->values[r * have + f] : 0.0f);
    }
    dk_writeI16(s, 5);
    dk_writeI32(s, d->active);
    dk_writeI16(s, 6);
    dk_writeI16(s, d->interpolation);
    dk_writeI16(s, 7);
    dk_writeI32(s, model->clusterAnimation ? model->clusterAnimation->active : 0);
  }
  dk_writeI16(s, 0);
  return 1;
}

namespace {

// Reads one tag-3 block: n keys, each appended to `data` (when given) with
// room for the cluster's ncvs records. False when an allocation failed.
bool clf_read_keys(DK_Stream* s, const DK_Model* model, DK_Kluster* cluster, DK_ClusterData* data) {
  std::int32_t n = 0;
  if (!dk_readI32(s, &n)) return true;
  if (data) data->nbKeys = n;
  const int floats = DK_clusterRecordFloats(model->type);
  // New keys go behind those the data already has, so the order of the file is kept.
  DK_ClusterKey** tail = data ? &data->keys : nullptr;
  while (tail && *tail) tail = &(*tail)->next;
  for (long long i = 0; i < n && !dk_ended(s); ++i) {
    std::int16_t tag = 0;
    if (!dk_readI16(s, &tag) || tag != 4) continue;
    std::int32_t m = 0;
    if (!dk_readI32(s, &m)) break;
    DK_ClusterKey* key = nullptr;
    if (data) {
      // Room is made for the cluster's own vertex count, not for the m records of the file. With 8
      // vertices and m of 10 the last two records are read and dropped; with m of 5 the last three
      // stay 0. cluster is set whenever data is.
      key = DK_clusterKeyAllocate(cluster->ncvs, model->type);
      if (!key) return false;
      *tail = key;
      tail = &key->next;
    }
    if (m <= 0 || floats == 0) continue;
    // The record count is held against the rest of the stream first, so a damaged count does not
    // start a very long loop.
    if (!dk_fits(s, m, static_cast<std::size_t>(floats) * 4)) {
      s->hitEnd = true;
      break;
    }
    for (long long r = 0; r < m; ++r)
      for (int f = 0; f < floats; ++f) {
        float v = 0.0f;
        dk_readF32(s, &v);
        if (key && r < key->count && f < key->floats) key->values[r * key->floats + f] = v;
      }
  }
  return true;
}

}  // namespace

int DK_clusterReadBinaryAnimationStream(DK_Stream* s, DK_Model* model) {
  if (!s || !model || !model->clusters) return 0;
  // Not a file of the kit: nothing to read.
  std::uint32_t magic = 0;
  const std::size_t start = dk_tell(s);
  if (!dk_readU32(s, &magic) || magic < DK_MAGIC_HRCH || magic > DK_MAGIC_LAST) return 0;
  // Back to the start, because the header reader wants the magic number as well.
  dk_seek(s, start);
  const std::int32_t tag = DK_headerReadBinary(s, nullptr, nullptr);
  DK_Prototype* proto = nullptr;
  const DK_Prototype_Guard guard{&proto};  // a shortage that unwinds too
  // The header reader hands back the tag behind the header. If that is not PROT, its four bytes
  // already belong to the fields, and the stream steps back over them.
  if (tag == DK_tag("PROT")) proto = DK_prototypeRead(s);
  else if (!s->hitEnd) dk_seek(s, dk_tell(s) - 4);
  int result = 1;
  DK_Kluster* cluster = nullptr;
  DK_ClusterData* data = nullptr;
  for (;;) {
    std::int16_t id = 0;
    if (!dk_readI16(s, &id) || id == 0) break;
    switch (id) {
      case 1: {
        // The geometry is built only to get past it and is disposed of at once.
        void* g = DK_geometryReadBinary(s, model->type, proto);
        DK_geometryDispose(model->type, &g);
        break;
      }
      case 2: {
        char* name = DK_stringReadBinary(s);
        if (name && *name) {
          // Allocated before the old record is disposed of, so a shortage leaves the model with
          // the record it had.
          DK_Cluster* fresh = DK_clusterAllocate();
          if (!fresh) {
            std::free(name);
            result = 0;
            break;
          }
          DK_clusterDispose(&model->clusterAnimation);
          model->clusterAnimation = fresh;
          // If the model has no cluster of this name, data stays null and the tags that follow are
          // read without being stored.
          cluster = DK_klusterFindByName(model, name);
          data = nullptr;
          if (cluster) {
            DK_clusterDataDispose(&cluster->data);
            cluster->data = data = DK_clusterDataAllocate();
            if (!data) result = 0;
          }
        }
        std::free(name);
        break;
      }
      case 3:
        if (!clf_read_keys(s, model, cluster, data)) result = 0;
        break;
      case 5: {
        std::int32_t v = 0;
        if (dk_readI32(s, &v) && data) data->active = v;
        break;
      }
      case 6: {
        std::int16_t v = 0;
        if (dk_readI16(s, &v) && data) data->interpolation = v;
        break;
      }
      case 7: {
        std::int32_t v = 0;
        if (dk_readI32(s, &v) && model->clusterAnimation) model->clusterAnimation->active = v;
        break;
      }
      case 8: dk_skip(s, 2); break;
      default: dk_fail(s);  // no length to pass over it by
    }
    // A break inside the switch leaves only the switch; this test is what ends the loop after a
    // failure or at the end of the stream.
    if (result == 0 || dk_ended(s)) break;
  }
  return result;
}

int DK_clusterWriteBinaryAnimation(const char* name, const DK_Model* model, const DK_Kluster* cluster) {
  if (!name || !model || !cluster) return 0;
  if (SI_pipedFiles && SI_pipe) return DK_clusterWriteBinaryAnimationStream(SI_pipe, model, cluster);
  DK_Stream stream;
  // The whole file is built in memory first, so nothing reaches the disk when the stream form
  // answers 0. A name of "arm" is saved as "arm.cls".
  if (!DK_clusterWriteBinaryAnimationStream(&stream, model, cluster)) return 0;
  return DK_streamSave(stream, (std::string(name) + ".cls").c_str()) ? 1 : 0;
}

int DK_clusterReadBinaryAnimation(const char* name, DK_Model* model) {
  if (!name || !model || !model->clusters) return 0;
  if (SI_pipedFiles && SI_pipe) return DK_clusterReadBinaryAnimationStream(SI_pipe, model);
  DK_Stream stream;
  if (!DK_streamLoad((std::string(name) + ".cls").c_str(), &stream)) return 0;
  return DK_clusterReadBinaryAnimationStream(&stream, model);
}
