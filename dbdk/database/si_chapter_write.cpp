// The element-file writers of the chapters.
#include "dbdk/database/si_chapter_write.h"

#include <cstring>
#include <string>

#include "dbdk/database/si_dbfile_fs.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_lattice.h"
#include "dbdk/dk_model_file.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_setup.h"
#include "dbdk/dk_shape.h"

namespace {

// Both the flag and an open pipe are needed; with the flag alone the writers still go to files.
bool piped() { return SI_pipedFiles && SI_pipe; }

// Header and chunk into a stream, then the file (or the pipe).
template <class F>
std::int16_t writeChunkFile(const char* path, std::uint32_t magic, F chunk) {
  // The path is required even in piped mode, unlike in the model, material and texture writers,
  // which test it only when writing a file.
  if (!path) return 0;
  DK_Stream own;
  DK_Stream* s = piped() ? SI_pipe : &own;
  // The header has to precede the chunk, since the readers consume it before they parse the
  // element.
  SI_dbfileWriteBinHeader(s, SI_versionOutput, magic);
  // In file mode a failed chunk leaves the target untouched, because nothing is saved until the
  // stream is complete. In piped mode the header has already gone into SI_pipe by then.
  if (!chunk(s)) return 0;
  if (piped()) return 1;
  return DK_streamSave(own, path) ? 1 : 0;
}

}  // namespace

std::int16_t SI_elemdictWriteModel(const char* path, const DK_Model* model) {
  if (!model) return 0;
  // Tested before the path, so a null path is accepted in piped mode.
  if (piped()) return std::int16_t(DK_fdmodelWriteBinaryFile(SI_pipe, model) ? 1 : 0);
  return std::int16_t(path && DK_modelWriteFile(path, model, 1) ? 1 : 0);
}

std::int16_t SI_elemdictWriteMaterial(const char* path, const DK_Material* material) {
  if (!material) return 0;
  if (piped()) return std::int16_t(DK_fdmaterialWriteBinaryFile(SI_pipe, material) ? 1 : 0);
  return std::int16_t(path && DK_materialWriteFile(path, material, 1) ? 1 : 0);
}

std::int16_t SI_elemdictWriteTexture2D(const char* path, const DK_Texture* texture) {
  if (!texture) return 0;
  if (piped()) return std::int16_t(DK_fdtextureWriteBinaryFile(SI_pipe, texture) ? 1 : 0);
  return std::int16_t(path && DK_textureWriteFile(path, texture, 1) ? 1 : 0);
}

std::int16_t SI_elemdictWriteTexture3D(const char* path, const DK_Texture3D* texture) {
  if (!texture) return 0;
  if (piped()) return std::int16_t(DK_fdtexture3DWriteBinaryFile(SI_pipe, texture) ? 1 : 0);
  return std::int16_t(path && DK_texture3DWriteFile(path, texture, 1) ? 1 : 0);
}

std::int16_t SI_elemdictWriteShape(const char* path, const DK_Model* model) {
  return std::int16_t(DK_modelWriteShapeBinaryFile(path, model) ? 1 : 0);
}

std::int16_t SI_elemdictWriteClusters(const char* path, const DK_Model* model, const DK_Kluster* cluster, int) {
  return std::int16_t(DK_clusterWriteBinaryAnimation(path, model, cluster) ? 1 : 0);
}

std::int16_t SI_elemdictWriteCamera(const char* path, const DK_Camera* camera) {
  if (!camera) return 0;
  // The chunk writer runs only after the header is out, and its nonzero result is turned into the
  // bool that writeChunkFile expects.
  return writeChunkFile(path, DK_MAGIC_CAMERA, [&](DK_Stream* s) { return DK_cameraBinaryWrite(s, camera) != 0; });
}

std::int16_t SI_elemdictWriteLight(const char* path, const DK_Light* light) {
  if (!light) return 0;
  return writeChunkFile(path, DK_MAGIC_LIGHT, [&](DK_Stream* s) { return DK_lightBinaryWrite(s, light) != 0; });
}

std::int16_t SI_elemdictWriteLattice(const char* path, std::int16_t tree, const DK_Model* model) {
  if (!model) return 0;
  // The count and the list head must be chosen by the same flag, as they are passed on together to
  // describe one list.
  const int count = tree ? model->nbTreeLattices : model->nbNodeLattices;
  const DK_Lattice* first = tree ? model->treeLattices : model->nodeLattices;
  return writeChunkFile(path, DK_MAGIC_LATTICE,
                        [&](DK_Stream* s) { return DK_latticeBinaryWrite(s, count, first) != 0; });
}

int si_elemdictCopyInto(const char* source, const char* target) {
  // Empty names are refused along with null ones. SI_elemdictReadShader records an empty path when
  // it has none, and such an entry ends here with 0.
  if (!source || !target || !*source || !*target) return 0;
  return SI_dbfileCopy(source, target);
}

// The shader's content is not generated from the DK_Udf: its name is compared with the element
// names recorded at reading, and the recorded source file is copied. A shader without such an
// entry gives 0.
std::int16_t SI_elemdictWriteShader(const char* path, const DK_Udf* shader, int) {
  if (!SIDK_GlbScn || !shader || !shader->name) return 0;
  for (const DK_ShaderFile* f = SIDK_GlbScn->shaderFiles; f; f = f->next)
    if (f->shaderName && std::strcmp(f->shaderName, shader->name) == 0)
      return std::int16_t(si_elemdictCopyInto(f->sourcePath, path));
  return 0;
}

std::int16_t SI_elemdictWriteSetup(const char* path, SI_ElemDict*) {
  // Without a scene there is no setup to save, which counts as success and not as a failed write.
  if (!SIDK_GlbScn) return 1;
  // An empty setupFile, as the reader stores for a null name, is treated like a missing one and
  // falls through to the scene's own settings. A real name is copied to path even in piped mode.
  if (SIDK_GlbScn->setupFile && *SIDK_GlbScn->setupFile)
    return std::int16_t(si_elemdictCopyInto(SIDK_GlbScn->setupFile, path));
  // The description names a setup element whatever the scene was made
  // from: without a file to copy, the scene's own settings make one (a
  // file of the database only: a piped exchange carries none).
  if (piped()) return 1;
  // Reached only outside piped mode, so a null path is a failure here.
  return std::int16_t(path && DK_setupWriteFile(path, SIDK_GlbScn) ? 1 : 0);
}

std::int16_t SI_elemdictWriteWave(const char*, const DK_Wave*) { return 1; }
std::int16_t SI_elemdictWriteChannelSetup(const char*) { return 1; }
std::int16_t SI_elemdictWriteParticleSetup(const char*) { return 1; }
