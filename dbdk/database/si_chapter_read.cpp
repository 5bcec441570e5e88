// The reader of each chapter's element files. Every file is loaded whole
// into a bounded stream first; a piped exchange reads SI_pipe instead.
#include <cstdio>
#include <cstdlib>

#include "dbdk/database/si_chapter_read.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_lattice.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_setup.h"
#include "dbdk/dk_shape.h"

namespace {

// The stream of an element file: the pipe, or the file loaded into owned.
DK_Stream* rd_openStream(const char* name, DK_Stream* owned) {
  // The pipe wins over the name, so a null name still gives a stream in piped mode. Otherwise the
  // result points at the caller's own DK_Stream, which must outlive every use of it.
  if (SI_pipedFiles && SI_pipe) return SI_pipe;
  if (!name || !DK_streamLoad(name, owned)) return nullptr;
  return owned;
}

}  // namespace

DK_Model* SI_elemdictReadModel(const char* name, SI_ElemDict*, std::int32_t) {
  if (SI_pipedFiles && SI_pipe) return DK_fdmodelReadBinaryFile(SI_pipe);
  return name ? DK_modelReadFile(name) : nullptr;
}

// The result is the camera inside the current scene, not a new object: two camera elements read in
// turn fill the same DK_Camera and end up holding the same pointer, so it must not be freed
// through an element.
DK_Camera* SI_elemdictReadCamera(const char* name, SI_Elem*, int) {
  DK_Stream file;
  DK_Stream* s = rd_openStream(name, &file);
  if (!s) return nullptr;
  float version = 0;
  // The header is read to bring the stream to the camera chunk; the version it yields is not used
  // afterwards.
  SI_dbfileReadBinHeader(s, &version, nullptr);
  if (!SIDK_GlbScn) return nullptr;
  DK_cameraBinaryRead(s, &SIDK_GlbScn->camera);
  return &SIDK_GlbScn->camera;
}

DK_Light* SI_elemdictReadLight(const char* name, SI_Elem*) {
  DK_Stream file;
  DK_Stream* s = rd_openStream(name, &file);
  if (!s) return nullptr;
  float version = 0;
  SI_dbfileReadBinHeader(s, &version, nullptr);
  // Starts as null, so a read that stores no light hands null to the caller, which reports the
  // element.
  DK_Light* light = nullptr;
  DK_lightBinaryRead(s, &light);
  return light;
}

DK_Material* SI_elemdictReadMaterial(const char* name, SI_Elem*, int, int) {
  if (SI_pipedFiles && SI_pipe) return DK_fdmaterialReadBinaryFile(SI_pipe);
  return name ? DK_materialReadFile(name) : nullptr;
}

DK_Texture* SI_elemdictReadTexture2D(const char* name, SI_Elem*, int) {
  if (SI_pipedFiles && SI_pipe) return DK_fdtextureReadBinaryFile(SI_pipe);
  return name ? DK_textureReadFile(name) : nullptr;
}

DK_Texture3D* SI_elemdictReadTexture3D(const char* name, SI_Elem*, int, int) {
  if (SI_pipedFiles && SI_pipe) return DK_fdtexture3DReadBinaryFile(SI_pipe);
  return name ? DK_texture3DReadFile(name) : nullptr;
}

// Does not open the shader's file. It returns a newly allocated DK_Udf and records the path and
// element name in the scene, where SI_elemdictWriteShader later looks up the file to copy.
DK_Udf* SI_elemdictReadShader(const char* name, const char* elemName, std::int32_t) {
  DK_Udf* udf = DK_udfAllocate();
  if (SIDK_GlbScn) {
    auto* node = static_cast<DK_ShaderFile*>(dk_calloc(1, sizeof(DK_ShaderFile)));
    if (node) {
      node->sourcePath = dk_strdup(name ? name : "");
      node->shaderName = dk_strdup(elemName ? elemName : "");
      // Linked in at the head, so for two entries of the same name a search from the head meets
      // the later one first.
      node->next = SIDK_GlbScn->shaderFiles;
      SIDK_GlbScn->shaderFiles = node;
    }
  }
  return udf;
}

DK_Wave* SI_elemdictReadWave(const char*, int, int) { return DK_waveAllocate(); }

std::int16_t SI_elemdictReadShape(const char* name, DK_Model* model, int, int) {
  if (!model) return 0;
  // The name is stored before the read because the file reader is given only the model. The old
  // string is freed before the copy, so name must not point at it.
  std::free(model->shapeName);
  model->shapeName = dk_strdup(name ? name : "");
  if (SI_pipedFiles && SI_pipe) return std::int16_t(DK_fdmodelReadShapeBinaryFile(SI_pipe, model));
  return std::int16_t(DK_modelReadShapeBinaryFile(model));
}

std::int16_t SI_elemdictReadClusters(const char* name, DK_Model* model, int, int) {
  return std::int16_t(DK_clusterReadBinaryAnimation(name, model));
}

std::int16_t SI_elemdictReadLattice(const char* name, std::int16_t treeFlag, DK_Model* model, int) {
  DK_Stream file;
  DK_Stream* s = rd_openStream(name, &file);
  if (!s) return 0;
  float version = 0;
  SI_dbfileReadBinHeader(s, &version, nullptr);
  return std::int16_t(DK_latticeBinaryRead(s, model, treeFlag));
}

void SI_elemdictReadSetup(const char* name, int, int, int) {
  if (!SIDK_GlbScn) return;
  std::free(SIDK_GlbScn->setupFile);
  // A null name is kept as an empty string, which SI_elemdictWriteSetup treats as no file to copy.
  SIDK_GlbScn->setupFile = dk_strdup(name ? name : "");
  DK_setupReadFile(name);
}

void SI_elemdictReadChannelSetup(const char*) {}
void SI_elemdictReadParticleSetup(const char*) {}

void SI_elemdictReplaceMissingElement(SI_DbInfo*, SI_ElemDict*, std::int32_t, SI_Elem* elem, std::int32_t) {
  if (!elem || elem->data) return;
  // The cause, when the read of the element's file says one.
  const std::string& why = DK_streamReadFailure();
  // si_elemdictReadElement clears this text before each element, so a cause found here does not
  // come from an earlier one.
  if (why.empty())
    std::fprintf(stderr, "ERROR - DKIT: Couldn't read file %s\n", SI_dBWorkFnameExt.c_str());
  else
    std::fprintf(stderr, "ERROR - DKIT: Couldn't read file %s: %s\n", SI_dBWorkFnameExt.c_str(), why.c_str());
}
