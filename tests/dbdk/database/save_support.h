// Helpers of the save-road tests: a dictionary with the relation rules the
// save follows, elements by name, and a database laid out on disk with
// every chapter and its "Chapter.rsrc" (as make_softimage_db.py lays it).
#pragma once

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "dbdk/database/si_dbfile_info.h"
#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/dk_memory.h"

namespace savetest {

namespace fs = std::filesystem;

inline void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

inline std::vector<std::string> filesIn(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; ++it)
    if (it->path().filename() != "Chapter.rsrc") names.push_back(it->path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A dictionary loaded with the chapters (SI_cid set by it) and the rules
// of the relations the save reads, in SI_RD.
class Dict {
 public:
  Dict() {
    saved_ = SI_cid;
    SI_elemdictInit(&d);
    SI_elemdictLoadChapters(&d, &SI_cid, 1);
    SI_reldictInit(&SI_RD);
    const SI_ChapterIds& c = SI_cid;
    // id, source and destination chapters and groups.
    rule(110, c.MODELS, c.MODELS, 1, 1);
    rule(12, c.MODELS, c.ANIMATION, 1, 0);
    rule(300, c.MODELS, c.MATERIALS, 3, 0);
    rule(400, c.MODELS, c.TEXTURES2D, 3, 0);
    rule(700, c.MODELS, c.CLUSTERS, 2, 0);
    rule(210, c.MODELS, c.LATTICES, 2, 0);
    rule(15000, c.MODELS, c.ANIMATION, 0, 0);
    rule(15003, c.MATERIALS, c.ANIMATION, 0, 0);
    rule(20000, c.MODELS, c.MODELS, 4, 4);
  }
  ~Dict() {
    SI_elemdictDispose(&d, 0);
    SI_reldictDispose(&SI_RD);
    SI_reldictInit(&SI_RD);
    SI_cid = saved_;
  }
  Dict(const Dict&) = delete;
  Dict& operator=(const Dict&) = delete;

  void rule(int id, int sc, int dc, int sg, int dg) {
    SI_reldictAddRelation(&SI_RD, "r", id, sc, dc, sg, dg, 1, 32767, 0, 0, 0, nullptr, 1);
  }
  std::int32_t add(std::int32_t chapter, const char* name, void* data = nullptr, const char* prefix = "") {
    SI_DbListNode* n = SI_dbListNodeAllocate();
    n->prefix = dk_strdup(prefix);
    n->name = dk_strdup(name);
    n->fullName = SI_dbFormatFullName(n);
    return SI_elemdictAddElem(&d, chapter, n, data, 0, nullptr, -1);
  }
  // Relation src -> dst (element indices, chapters from the rule).
  void relate(std::int32_t relid, std::int32_t src, std::int32_t dst) {
    SI_elemdictAddCompleteRelation(&d, &SI_RD, src, dst, relid, 1, -1, nullptr, 1);
  }
  SI_Elem* at(std::int32_t chapter, std::int32_t i) { return &d.lists[chapter].elems[i]; }
  // The outgoing entry of relid on an element.
  SI_RelEntry* outgoing(std::int32_t chapter, std::int32_t i, std::int32_t relid) {
    SI_Elem* e = at(chapter, i);
    for (int g = 0; g < e->out.nbGroups; ++g)
      for (int k = 0; k < e->out.groups[g].count; ++k)
        if (e->out.groups[g].entries[k].relid == relid) return &e->out.groups[g].entries[k];
    return nullptr;
  }

  SI_ElemDict d{};

 private:
  SI_ChapterIds saved_{};
};

// Every chapter of the table as a directory of root with its Chapter.rsrc
// (VERSIONS 4), registered as a database.
class Database {
 public:
  explicit Database(const std::string& tag, const SI_ElemDict* dict) {
    root = fs::path(::testing::TempDir()) / ("vx_save_" + tag + "_" + std::to_string(::getpid())) / "db";
    fs::remove_all(root.parent_path());
    static const char* const chapters[][2] = {
        {"SCENES", "dsc"},         {"ANIMATION", "ani"},       {"CAMERAS", "cam"},        {"CLUSTERS", "cls"},
        {"PICTURES", "pic"},       {"LATTICES", "lat"},        {"LIGHTS", "lig"},         {"MATERIALS", "mtr"},
        {"MODELS", "hrc"},         {"PALETTES", "pal"},        {"RENDER_PICTURES", "pic"}, {"SETUP_SOFT", "sts"},
        {"SETUP_CHANNELS", "chn"}, {"SETUP_FLOCK", "flk"},     {"SHAPES", "shp"},         {"STRUCT_KEYS", "key"},
        {"TEXTURES2D", "txt"},     {"TEXTURES3D", "t3D"},      {"WAVES", "wav"},          {"EXPRESSIONS", "exp"},
        {"MATERIAL_SHADERS", "shd"}, {"OUTPUT_SHADERS", "shd"}, {"SPREADSHEET_SETUP", "spd"}};
    for (const auto& c : chapters)
      put(root / c[0] / "Chapter.rsrc", std::string("SUFFIX ") + c[1] + " \nVERSIONS 4 ");
    SI_dbDatabaseDirPrepare(&dir);
    db = SI_dbDirAddDatabase(&dir, dk_strdup("db"), dk_strdup(root.c_str()));
    SI_dbDatabaseListChapters(dict, db, 0);
  }
  ~Database() {
    SI_dbDatabaseDirDispose(&dir);
    fs::remove_all(root.parent_path());
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;

  std::vector<std::string> files(const char* chapter) const { return filesIn(root / chapter); }

  fs::path root;
  SI_DbDir dir{};
  SI_DbInfo* db = nullptr;
};

}  // namespace savetest
