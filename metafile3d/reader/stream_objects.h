// Readers and disposers of the objects that structure a 3DMF file: the
// metafile header, Container, end of container, BeginGroup, EndGroup,
// Reference, TableOfContents and Type, and of UnknownBinary and of types
// the table lacks.
#pragma once
#include <cstdint>

#include "metafile3d/reader/mf3d.h"

std::int32_t MF3D_ObjMetafileReader(MF3DFile* stream, void** object);
std::int32_t MF3D_ObjMetafileDisposer(void* object);
std::int32_t MF3D_ObjContainerReader(MF3DFile* stream, void** object);
std::int32_t MF3D_ObjContainerDisposer(void* object);
std::int32_t MF3D_ObjEndContainerDisposer(void* object);
std::int32_t MF3D_ObjBeginGroupReader(MF3DFile* stream, void** object);
std::int32_t MF3D_ObjBeginGroupDisposer(void* object);
std::int32_t MF3D_ObjEndGroupReader(MF3DFile* stream, void** object);
std::int32_t MF3D_ObjEndGroupDisposer(void* object);
std::int32_t MF3D_ObjReferenceReader(MF3DFile* stream, void** object);
std::int32_t MF3D_ObjReferenceDisposer(void* object);
std::int32_t MF3D_ObjTableOfContentsReader(MF3DFile* stream, void** object);
std::int32_t MF3D_ObjTableOfContentsDisposer(void* object);
std::int32_t MF3D_ObjTypeReader(MF3DFile* stream, void** object);
std::int32_t MF3D_ObjTypeDisposer(void* object);
std::int32_t MF3D_ObjUnknownReader(MF3DFile* stream, void** object);
std::int32_t MF3D_ObjUnknownDisposer(void* object);
std::int32_t MF3D_ObjUnknownBinaryReader(MF3DFile* stream, void** object);
std::int32_t MF3D_ObjUnknownBinaryDisposer(void* object);

// The bytes of the open object from the position to its end (binary) or
// to its own closing parenthesis (text), copied; the position moves there.
std::int32_t MF3D_KeepObjectData(MF3DFile* stream, std::uint32_t* size, unsigned char** contents);
