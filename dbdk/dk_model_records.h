// The records of a model node that other parts of the kit read and write:
// patch, face and NURBS geometry, materials, 2D and 3D textures. The model
// files, shape files and cluster files reach them only through these
// calls; dk_model_records.cpp forwards them to the records' own readers,
// writers and disposers.
#pragma once
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_stream.h"

struct DK_Material;
struct DK_Texture;
struct DK_Texture3D;

// Geometry of types 1 patch, 2 face, 9 NURBS curve, 10 NURBS surface.
int dk_foreignGeometryWriteBinary(DK_Stream* stream, int type, const void* geometry, const DK_Prototype* prototype);
void* dk_foreignGeometryReadBinary(DK_Stream* stream, int type, const DK_Prototype* prototype);
int dk_foreignGeometryWriteAscii(DK_Stream* stream, int type, const void* geometry, const char* indentation);
// After the block keyword ("patch", "face", "NURBS_face:", "Nurbs_Curve",
// "Nurbs_Surface"); the geometry of the type, or null.
void* dk_foreignGeometryReadAscii(DK_Stream* stream, int type, const char* keyword);
void dk_foreignGeometryDispose(int type, void** geometry);

// Materials, 2D and 3D textures: one record each, the address of a
// record's next link, and the disposal of a whole list.
int dk_materialWriteBinary(DK_Stream* stream, const DK_Material* material, const DK_Prototype* prototype);
DK_Material* dk_materialReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
int dk_materialWriteAscii(DK_Stream* stream, const DK_Material* material, const char* indentation, int index);
DK_Material* dk_materialReadAscii(DK_Stream* stream);
DK_Material** dk_materialNextLink(DK_Material* material);
void dk_materialListDispose(DK_Material** head);

int dk_textureWriteBinary(DK_Stream* stream, const DK_Texture* texture, const DK_Prototype* prototype);
DK_Texture* dk_textureReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
int dk_textureWriteAscii(DK_Stream* stream, const DK_Texture* texture, const char* indentation, int index);
DK_Texture* dk_textureReadAscii(DK_Stream* stream);
DK_Texture** dk_textureNextLink(DK_Texture* texture);
void dk_textureListDispose(DK_Texture** head);

int dk_texture3DWriteBinary(DK_Stream* stream, const DK_Texture3D* texture, const DK_Prototype* prototype);
DK_Texture3D* dk_texture3DReadBinary(DK_Stream* stream, const DK_Prototype* prototype);
int dk_texture3DWriteAscii(DK_Stream* stream, const DK_Texture3D* texture, const char* indentation, int index);
DK_Texture3D* dk_texture3DReadAscii(DK_Stream* stream);
DK_Texture3D** dk_texture3DNextLink(DK_Texture3D* texture);
void dk_texture3DListDispose(DK_Texture3D** head);

// Passes over a braced block ("{" and everything to its matching "}").
void dk_skipBracedBlock(DK_Stream* stream);
