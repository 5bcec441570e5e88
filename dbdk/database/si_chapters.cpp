// The chapter table and the lookups from chapter id to row.
#include "dbdk/database/si_chapters.h"

#include <cstring>

namespace {

// Packs the characters with the first in the highest byte, so "SDSC" gives 0x53445343. Each goes
// through uint8_t first because a plain char may be signed, and a negative one would spread its
// sign bits over the other bytes. The parameter type takes exactly four characters and the
// terminator.
constexpr std::uint32_t tag4(const char (&t)[5]) {
  return (std::uint32_t(std::uint8_t(t[0])) << 24) | (std::uint32_t(std::uint8_t(t[1])) << 16) |
         (std::uint32_t(std::uint8_t(t[2])) << 8) | std::uint32_t(std::uint8_t(t[3]));
}

using IdField = std::int32_t SI_ChapterIds::*;

// The field of each table row.
constexpr IdField kFieldOfRow[SI_NB_CHAPTERS] = {
    &SI_ChapterIds::SCENES, &SI_ChapterIds::ANIMATION, &SI_ChapterIds::CAMERAS, &SI_ChapterIds::CLUSTERS,
    &SI_ChapterIds::PICTURES, &SI_ChapterIds::LATTICES, &SI_ChapterIds::LIGHTS, &SI_ChapterIds::MATERIALS,
    &SI_ChapterIds::MODELS, &SI_ChapterIds::NSELECTIONS, &SI_ChapterIds::PALETTES, &SI_ChapterIds::RENDER_PICTURES,
    &SI_ChapterIds::SETUP_SOFT, &SI_ChapterIds::SETUP_CHANNELS, &SI_ChapterIds::SETUP_FLOCK, &SI_ChapterIds::SHAPES,
    &SI_ChapterIds::STRUCT_KEYS, &SI_ChapterIds::TEXTURES2D, &SI_ChapterIds::TEXTURES3D, &SI_ChapterIds::WAVES,
    &SI_ChapterIds::EXPRESSIONS, &SI_ChapterIds::MATERIAL_SHADERS, &SI_ChapterIds::SHADOW_SHADERS,
    &SI_ChapterIds::VOLUME_SHADERS, &SI_ChapterIds::TEXTURE2D_SHADERS, &SI_ChapterIds::TEXTURE3D_SHADERS,
    &SI_ChapterIds::LIGHT_SHADERS, &SI_ChapterIds::CAMERA_SHADERS, &SI_ChapterIds::OUTPUT_SHADERS,
    &SI_ChapterIds::ENVIRON_SHADERS, &SI_ChapterIds::CHANNEL_DRIVERS, &SI_ChapterIds::OUTSIDE_DB_FILES,
    &SI_ChapterIds::SPREADSHEET_SETUP};

// The order in which an id is matched, with the row each match gives; the
// order decides only when two chapters hold the same id.
struct Match {
  // Pointer to member, read against SI_cid at the moment of a lookup, so the table stays right
  // when the ids are reloaded.
  IdField field;
  // Usually the field's own row, but the PICTURES entry carries another one.
  int row;
};
constexpr Match kMatchOrder[] = {
    {&SI_ChapterIds::MODELS, SI_ROW_MODELS}, {&SI_ChapterIds::ANIMATION, SI_ROW_ANIMATION},
    {&SI_ChapterIds::CAMERAS, SI_ROW_CAMERAS}, {&SI_ChapterIds::SHAPES, SI_ROW_SHAPES},
    {&SI_ChapterIds::CLUSTERS, SI_ROW_CLUSTERS}, {&SI_ChapterIds::LIGHTS, SI_ROW_LIGHTS},
    {&SI_ChapterIds::LATTICES, SI_ROW_LATTICES}, {&SI_ChapterIds::MATERIALS, SI_ROW_MATERIALS},
    {&SI_ChapterIds::TEXTURES2D, SI_ROW_TEXTURES2D}, {&SI_ChapterIds::TEXTURES3D, SI_ROW_TEXTURES3D},
    {&SI_ChapterIds::SCENES, SI_ROW_SCENES}, {&SI_ChapterIds::PALETTES, SI_ROW_PALETTES},
    {&SI_ChapterIds::WAVES, SI_ROW_WAVES}, {&SI_ChapterIds::EXPRESSIONS, SI_ROW_EXPRESSIONS},
    {&SI_ChapterIds::SETUP_SOFT, SI_ROW_SETUP_SOFT}, {&SI_ChapterIds::SETUP_CHANNELS, SI_ROW_SETUP_CHANNELS},
    {&SI_ChapterIds::SETUP_FLOCK, SI_ROW_SETUP_FLOCK}, {&SI_ChapterIds::STRUCT_KEYS, SI_ROW_STRUCT_KEYS},
    {&SI_ChapterIds::PICTURES, SI_ROW_RENDER_PICTURES},
    {&SI_ChapterIds::RENDER_PICTURES, SI_ROW_RENDER_PICTURES},
    {&SI_ChapterIds::CHANNEL_DRIVERS, SI_ROW_CHANNEL_DRIVERS},
    {&SI_ChapterIds::OUTSIDE_DB_FILES, SI_ROW_OUTSIDE_DB_FILES},
    {&SI_ChapterIds::SPREADSHEET_SETUP, SI_ROW_SPREADSHEET_SETUP},
    {&SI_ChapterIds::MATERIAL_SHADERS, SI_ROW_MATERIAL_SHADERS},
    {&SI_ChapterIds::SHADOW_SHADERS, SI_ROW_SHADOW_SHADERS},
    {&SI_ChapterIds::VOLUME_SHADERS, SI_ROW_VOLUME_SHADERS},
    {&SI_ChapterIds::TEXTURE2D_SHADERS, SI_ROW_TEXTURE2D_SHADERS},
    {&SI_ChapterIds::TEXTURE3D_SHADERS, SI_ROW_TEXTURE3D_SHADERS},
    {&SI_ChapterIds::LIGHT_SHADERS, SI_ROW_LIGHT_SHADERS},
    {&SI_ChapterIds::CAMERA_SHADERS, SI_ROW_CAMERA_SHADERS},
    {&SI_ChapterIds::OUTPUT_SHADERS, SI_ROW_OUTPUT_SHADERS},
    {&SI_ChapterIds::ENVIRON_SHADERS, SI_ROW_ENVIRON_SHADERS}};

// One -1 for each of the 33 fields. A field left without an initialiser would become 0, which is a
// valid id, so a new chapter needs another -1 here.
constexpr SI_ChapterIds kUnloaded = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                     -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};

}  // namespace

// The row order has to agree with SI_ChapterRow and kFieldOfRow, since all three are indexed by
// the same row number. Suffixes do not identify a row: nine shader chapters share "shd" and two
// picture chapters share "pic".
const SI_ChapInfo SI_chapInfo[SI_NB_CHAPTERS] = {
    {"SCENES", "dsc", tag4("SDSC")},
    {"ANIMATION", "ani", tag4("SANI")},
    {"CAMERAS", "cam", tag4("SCAM")},
    {"CLUSTERS", "cls", tag4("CLUS")},
    {"PICTURES", "pic", 0},
    {"LATTICES", "lat", tag4("SLAT")},
    {"LIGHTS", "lig", tag4("SLIG")},
    {"MATERIALS", "mtr", tag4("SMAT")},
    {"MODELS", "hrc", 0},
    {"NSELECTIONS", "", 0},
    {"PALETTES", "pal", 0},
    {"RENDER_PICTURES", "pic", 0},
    {"SETUP_SOFT", "sts", tag4("SSET")},
    {"SETUP_CHANNELS", "chn", tag4("SCHN")},
    {"SETUP_FLOCK", "flk", tag4("SFLK")},
    {"SHAPES", "shp", 0},
    {"STRUCT_KEYS", "key", tag4("SKEY")},
    {"TEXTURES2D", "txt", tag4("ST2D")},
    {"TEXTURES3D", "t3D", tag4("ST3D")},
    {"WAVES", "wav", tag4("SWAV")},
    {"EXPRESSIONS", "exp", 0},
    {"MATERIAL_SHADERS", "shd", tag4("SHAT")},
    {"SHADOW_SHADERS", "shd", tag4("SHAD")},
    {"VOLUME_SHADERS", "shd", tag4("SHVL")},
    {"TEXTURE2D_SHADERS", "shd", tag4("SHT2")},
    {"TEXTURE3D_SHADERS", "shd", tag4("SHT3")},
    {"LIGHT_SHADERS", "shd", tag4("SHIG")},
    {"CAMERA_SHADERS", "shd", tag4("SHAM")},
    {"OUTPUT_SHADERS", "shd", tag4("SHUT")},
    {"ENVIRON_SHADERS", "shd", tag4("SHNV")},
    {"CHANNEL_DRIVERS", "", 0},
    {"OUTSIDE_DB_FILES", "all", 0},
    {"SPREADSHEET_SETUP", "spd", 0}};

SI_ChapterIds SI_cid = kUnloaded;
SI_ChapterIds SI_DBCID = kUnloaded;

// Goes through kFieldOfRow because the fields of the record stand in another order than the rows:
// SCENES is the fourth field but gets id 0.
void SI_chapterIdsSetByRow(SI_ChapterIds* ids) {
  if (!ids) return;
  for (int row = 0; row < SI_NB_CHAPTERS; ++row) ids->*kFieldOfRow[row] = row;
}

// The range is tested before the table is indexed, so callers may pass a row they have not
// checked, including the -1 of a failed lookup.
std::int32_t SI_chapterIdOfRow(const SI_ChapterIds& ids, int row) {
  return (row < 0 || row >= SI_NB_CHAPTERS) ? -1 : ids.*kFieldOfRow[row];
}

void SI_chapterIdSet(SI_ChapterIds* ids, int row, std::int32_t id) {
  if (ids && row >= 0 && row < SI_NB_CHAPTERS) ids->*kFieldOfRow[row] = id;
}

// Scans kMatchOrder and takes the first field of SI_cid equal to chapId. With ids set by row, id 4
// (PICTURES) gives row 11 and id 9 (NSELECTIONS) gives -1.
int SI_chapInfoOffsetFromChapId(std::int32_t chapId) {
  for (const Match& m : kMatchOrder)
    if (SI_cid.*m.field == chapId) return m.row;
  return -1;
}

// The result points into the constant table, so the caller must not free it; it is null when the
// id has no row.
const SI_ChapInfo* SI_chapInfoFromChapId(std::int32_t chapId) {
  int row = SI_chapInfoOffsetFromChapId(chapId);
  return row < 0 ? nullptr : &SI_chapInfo[row];
}

const char* SI_edGetSuffixFromChapter(std::int32_t chapId) {
  const SI_ChapInfo* info = SI_chapInfoFromChapId(chapId);
  return info ? info->suffix : "???";
}

// Tries the ids upward and compares with case, so "t3D" matches where "t3d" does not. For a shared
// suffix the lowest id wins: with ids set by row, "shd" gives 21 (MATERIAL_SHADERS) and "pic"
// gives 4 (PICTURES).
std::int32_t SI_edGetChapterFromSuffix(int nbLists, const char* suffix) {
  if (!suffix) return -1;
  for (int id = 0; id < nbLists; ++id)
    if (std::strcmp(SI_edGetSuffixFromChapter(id), suffix) == 0) return id;
  return -1;
}

// Compares with the ids now in SI_cid, so the chapters must be loaded first. With ids set by row,
// MODELS (8) gives 0 when includeOptional is 0 and 1 otherwise.
int SI_dbIsChapterWithAsciiFile(std::int32_t chapId, std::int16_t includeOptional) {
  const SI_ChapterIds& c = SI_cid;
  if (chapId == c.SCENES || chapId == c.WAVES || chapId == c.SETUP_SOFT || chapId == c.SETUP_CHANNELS ||
      chapId == c.SETUP_FLOCK || chapId == c.EXPRESSIONS || chapId == c.MATERIAL_SHADERS ||
      chapId == c.TEXTURE2D_SHADERS || chapId == c.TEXTURE3D_SHADERS || chapId == c.VOLUME_SHADERS ||
      chapId == c.CAMERA_SHADERS || chapId == c.OUTPUT_SHADERS || chapId == c.SHADOW_SHADERS ||
      chapId == c.ENVIRON_SHADERS || chapId == c.LIGHT_SHADERS || chapId == c.SPREADSHEET_SETUP)
    return 1;
  // Chapters in neither group, such as CLUSTERS, SHAPES and PALETTES, give 0 whatever
  // includeOptional says.
  if (!includeOptional) return 0;
  return (chapId == c.MATERIALS || chapId == c.TEXTURES2D || chapId == c.TEXTURES3D || chapId == c.MODELS ||
          chapId == c.LIGHTS || chapId == c.CAMERAS || chapId == c.LATTICES || chapId == c.ANIMATION ||
          chapId == c.STRUCT_KEYS)
             ? 1
             : 0;
}
