// Writers of the element files of each chapter, as the element saving
// calls them. Binary files are written through a stream saved under a
// temporary name and renamed into place (or to SI_pipe in piped mode).
// Shader and setup files are copied through the file layer, never a shell.
// Results: 1 written, 0 failed.
#pragma once

#include <cstdint>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/dk_camera.h"
#include "dbdk/dk_cluster.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"
#include "dbdk/dk_udf.h"
#include "dbdk/dk_wave.h"

// Path without suffix: the kit's writer adds ".hrc", ".mtr", ".txt", ".t3D",
// ".shp" or ".cls".
std::int16_t SI_elemdictWriteModel(const char* path, const DK_Model* model);
std::int16_t SI_elemdictWriteMaterial(const char* path, const DK_Material* material);
std::int16_t SI_elemdictWriteTexture2D(const char* path, const DK_Texture* texture);
std::int16_t SI_elemdictWriteTexture3D(const char* path, const DK_Texture3D* texture);
std::int16_t SI_elemdictWriteShape(const char* path, const DK_Model* model);
std::int16_t SI_elemdictWriteClusters(const char* path, const DK_Model* model, const DK_Kluster* cluster, int flag);

// Full path: header 0x5380F636, 0x5380F639 or 0x5380F638 and the chunk.
std::int16_t SI_elemdictWriteCamera(const char* path, const DK_Camera* camera);
std::int16_t SI_elemdictWriteLight(const char* path, const DK_Light* light);
// The model's tree lattices when tree is set, else its node lattices; 0
// without a model or a lattice to write.
std::int16_t SI_elemdictWriteLattice(const char* path, std::int16_t tree, const DK_Model* model);

// Copies the source of the current scene's shader file of the shader's name
// (the newest such entry); 0 without one or when the copy fails.
std::int16_t SI_elemdictWriteShader(const char* path, const DK_Udf* shader, int row);
// Copies the current scene's setup file when it has one (1 when there is
// none to copy); 0 when the copy fails.
std::int16_t SI_elemdictWriteSetup(const char* path, SI_ElemDict* dict);
// Nothing to write: 1.
std::int16_t SI_elemdictWriteWave(const char* path, const DK_Wave* wave);
std::int16_t SI_elemdictWriteChannelSetup(const char* path);
std::int16_t SI_elemdictWriteParticleSetup(const char* path);

// source copied over target (SI_dbfileCopy); 0 for an empty name. 1 or 0.
int si_elemdictCopyInto(const char* source, const char* target);
