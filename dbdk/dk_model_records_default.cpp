// Stand-in for the patch, face and NURBS geometry and the material and
// texture records until they are part of the kit: no such record can be
// made, so writers have nothing to write, binary readers fail the stream
// (a body has no length to pass over it by) and ASCII readers pass over
// the block.
#include "dbdk/dk_model_records.h"

#include <string>

namespace {

int rec_no_write() { return 0; }
template <typename T>
T* rec_no_binary(DK_Stream* s) {
  dk_fail(s);
  return nullptr;
}
template <typename T>
T* rec_no_ascii(DK_Stream* s) {
  dk_skipBracedBlock(s);
  return nullptr;
}

}  // namespace

int dk_foreignGeometryWriteBinary(DK_Stream*, int, const void*, const DK_Prototype*) { return rec_no_write(); }
void* dk_foreignGeometryReadBinary(DK_Stream* s, int, const DK_Prototype*) { return rec_no_binary<void>(s); }
int dk_foreignGeometryWriteAscii(DK_Stream*, int, const void*, const char*) { return rec_no_write(); }
void* dk_foreignGeometryReadAscii(DK_Stream* s, int, const char*) { return rec_no_ascii<void>(s); }
void dk_foreignGeometryDispose(int, void** geometry) {
  if (geometry) *geometry = nullptr;
}

int dk_materialWriteBinary(DK_Stream*, const DK_Material*, const DK_Prototype*) { return rec_no_write(); }
DK_Material* dk_materialReadBinary(DK_Stream* s, const DK_Prototype*) { return rec_no_binary<DK_Material>(s); }
int dk_materialWriteAscii(DK_Stream*, const DK_Material*, const char*, int) { return rec_no_write(); }
DK_Material* dk_materialReadAscii(DK_Stream* s) { return rec_no_ascii<DK_Material>(s); }
DK_Material** dk_materialNextLink(DK_Material*) { return nullptr; }
void dk_materialListDispose(DK_Material** head) {
  if (head) *head = nullptr;
}

int dk_textureWriteBinary(DK_Stream*, const DK_Texture*, const DK_Prototype*) { return rec_no_write(); }
DK_Texture* dk_textureReadBinary(DK_Stream* s, const DK_Prototype*) { return rec_no_binary<DK_Texture>(s); }
int dk_textureWriteAscii(DK_Stream*, const DK_Texture*, const char*, int) { return rec_no_write(); }
DK_Texture* dk_textureReadAscii(DK_Stream* s) { return rec_no_ascii<DK_Texture>(s); }
DK_Texture** dk_textureNextLink(DK_Texture*) { return nullptr; }
void dk_textureListDispose(DK_Texture** head) {
  if (head) *head = nullptr;
}

int dk_texture3DWriteBinary(DK_Stream*, const DK_Texture3D*, const DK_Prototype*) { return rec_no_write(); }
DK_Texture3D* dk_texture3DReadBinary(DK_Stream* s, const DK_Prototype*) { return rec_no_binary<DK_Texture3D>(s); }
int dk_texture3DWriteAscii(DK_Stream*, const DK_Texture3D*, const char*, int) { return rec_no_write(); }
DK_Texture3D* dk_texture3DReadAscii(DK_Stream* s) { return rec_no_ascii<DK_Texture3D>(s); }
DK_Texture3D** dk_texture3DNextLink(DK_Texture3D*) { return nullptr; }
void dk_texture3DListDispose(DK_Texture3D** head) {
  if (head) *head = nullptr;
}
