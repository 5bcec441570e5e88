// The chapters of a Softimage database: their directory names, file suffixes
// and tags, and the chapter ids that place them in an element dictionary.
#pragma once

#include <cstdint>

struct SI_ChapInfo {
  const char* name;    // chapter directory and dictionary list name
  const char* suffix;  // suffix of the chapter's element files
  std::uint32_t tag;   // four characters, most significant first; 0 for none
};

inline constexpr int SI_NB_CHAPTERS = 33;
extern const SI_ChapInfo SI_chapInfo[SI_NB_CHAPTERS];

// Rows of SI_chapInfo.
enum SI_ChapterRow : int {
  SI_ROW_SCENES = 0, SI_ROW_ANIMATION, SI_ROW_CAMERAS, SI_ROW_CLUSTERS, SI_ROW_PICTURES, SI_ROW_LATTICES,
  SI_ROW_LIGHTS, SI_ROW_MATERIALS, SI_ROW_MODELS, SI_ROW_NSELECTIONS, SI_ROW_PALETTES, SI_ROW_RENDER_PICTURES,
  SI_ROW_SETUP_SOFT, SI_ROW_SETUP_CHANNELS, SI_ROW_SETUP_FLOCK, SI_ROW_SHAPES, SI_ROW_STRUCT_KEYS,
  SI_ROW_TEXTURES2D, SI_ROW_TEXTURES3D, SI_ROW_WAVES, SI_ROW_EXPRESSIONS, SI_ROW_MATERIAL_SHADERS,
  SI_ROW_SHADOW_SHADERS, SI_ROW_VOLUME_SHADERS, SI_ROW_TEXTURE2D_SHADERS, SI_ROW_TEXTURE3D_SHADERS,
  SI_ROW_LIGHT_SHADERS, SI_ROW_CAMERA_SHADERS, SI_ROW_OUTPUT_SHADERS, SI_ROW_ENVIRON_SHADERS,
  SI_ROW_CHANNEL_DRIVERS, SI_ROW_OUTSIDE_DB_FILES, SI_ROW_SPREADSHEET_SETUP
};

// Where each chapter's list sits in an element dictionary.
struct SI_ChapterIds {
  std::int32_t ANIMATION, CAMERAS, CLUSTERS, SCENES, PICTURES, LATTICES, LIGHTS, MATERIALS, MODELS, NSELECTIONS,
      PALETTES, RENDER_PICTURES, MATERIAL_SHADERS, TEXTURE2D_SHADERS, TEXTURE3D_SHADERS, VOLUME_SHADERS,
      SHADOW_SHADERS, LIGHT_SHADERS, CAMERA_SHADERS, OUTPUT_SHADERS, ENVIRON_SHADERS, SHAPES, SETUP_SOFT,
      SETUP_CHANNELS, SETUP_FLOCK, STRUCT_KEYS, TEXTURES2D, TEXTURES3D, WAVES, EXPRESSIONS, CHANNEL_DRIVERS,
      OUTSIDE_DB_FILES, SPREADSHEET_SETUP;
};

// The scene dictionaries' ids and the database dictionary's. Both hold -1
// for every chapter until the chapters are loaded into a dictionary.
extern SI_ChapterIds SI_cid;
extern SI_ChapterIds SI_DBCID;

// Gives every chapter the id of its table row: what loading the chapters
// into an empty dictionary in row order leaves.
void SI_chapterIdsSetByRow(SI_ChapterIds* ids);
// The chapter id a record holds for a table row; -1 outside 0..32.
std::int32_t SI_chapterIdOfRow(const SI_ChapterIds& ids, int row);
// Stores the id of a table row's chapter; rows outside 0..32 are ignored.
void SI_chapterIdSet(SI_ChapterIds* ids, int row, std::int32_t id);

// Table row of a chapter id (through SI_cid), or -1. The PICTURES id gives
// the RENDER_PICTURES row (same suffix); NSELECTIONS gives none.
int SI_chapInfoOffsetFromChapId(std::int32_t chapId);
const SI_ChapInfo* SI_chapInfoFromChapId(std::int32_t chapId);
// The row's suffix, or "???" when the id has no row.
const char* SI_edGetSuffixFromChapter(std::int32_t chapId);
// The first chapter id in 0..nbLists-1 whose suffix equals suffix; -1 when
// none does or suffix is null. nbLists is the dictionary's number of lists.
std::int32_t SI_edGetChapterFromSuffix(int nbLists, const char* suffix);
// 1 when the chapter's element files are ASCII; with includeOptional, also
// for the chapters whose files may be written either way.
int SI_dbIsChapterWithAsciiFile(std::int32_t chapId, std::int16_t includeOptional);
