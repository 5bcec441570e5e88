// Headers of the database's element files: the 88-byte binary header of
// cameras, lights, lattices, animation and struct keys, and the text header
// (four tag letters and the version) of descriptions, resources and setups.
// Both readers record the version read in SI_versionInput.
#pragma once
#include <cstdint>

#include "dbdk/dk_header.h"
#include "dbdk/dk_stream.h"

// Binary file kinds (the readers accept every magic from 0x5380F634 to
// 0x5380F646; DK_MAGIC_HRCH and the others of dk_header.h are among them).
inline constexpr std::uint32_t DK_MAGIC_ANIM = 0x5380F635;
inline constexpr std::uint32_t DK_MAGIC_CAMERA = 0x5380F636;
inline constexpr std::uint32_t DK_MAGIC_LATTICE = 0x5380F638;
inline constexpr std::uint32_t DK_MAGIC_LIGHT = 0x5380F639;
inline constexpr std::uint32_t DK_MAGIC_MODEL = 0x5380F641;
inline constexpr std::uint32_t DK_MAGIC_STRUCT_KEYS = 0x5380F646;

// Versions above this make the binary reader call the version-check hook.
inline constexpr double SI_VERSION_CHECK_ABOVE = 3.7001;

// The binary header's magic (the version and, when comment is not null,
// the 80 comment bytes are handed out), or -1 with the stream back where
// the header was looked for (the start of a file; a piped stream holds
// more than one file) and *version -1.0 when there is no header of the kit.
std::int32_t SI_dbfileReadBinHeader(DK_Stream* stream, float* version, char* comment);
// The text header's tag (one of SCHN, SDRV, SDSC, SFLK, SREL, SSET, SWAV)
// with the version after it, or -1 with the stream rewound (the input
// version then keeps its value).
std::int32_t SI_dbfileReadAscHeader(DK_Stream* stream, float* version, void* ignored);
// The binary header of magic at the version DK_VERSION selects; the
// version argument plays no part. 1.
int SI_dbfileWriteBinHeader(DK_Stream* stream, float version, std::uint32_t magic);
// The four letters of tag and the version given ("%g") on one line; the
// number of characters of that version line.
int SI_dbfileWriteAscHeader(DK_Stream* stream, float version, const char* tag);

// Called for a binary header newer than the kit; until the scene layer
// installs a check this answers 0 and reading goes on.
int SI_sceneversioncheckExec(char* comment);
