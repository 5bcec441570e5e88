// Setting the kit up and loading scenes. The relation resources are read
// from the resource directory the caller names and nowhere else; a missing
// file is a failure the caller hears of, never the end of the process.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/database/si_chapter_read.h"
#include "dbdk/database/si_curveattach.h"
#include "dbdk/database/si_db2scene.h"
#include "dbdk/database/si_dbfile_ops.h"
#include "dbdk/database/si_dbfile_versions.h"
#include "dbdk/database/si_dbi.h"
#include "dbdk/database/si_dscread.h"
#include "dbdk/database/si_expr.h"
#include "dbdk/database/si_rsrc_relations.h"
#include "dbdk/database/si_depsort.h"
#include "dbdk/database/si_dsc_entries.h"
#include "dbdk/database/si_expr_file.h"
#include "dbdk/database/si_hieranim.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"

namespace {

// Everything the dictionary held is gone afterwards, so no element pointer may be kept across this
// call. The chapters are loaded again because initialising leaves the dictionary without them, and
// SI_cid is filled anew with their ids.
void dbi_freshDictionary(SI_ElemDict* dict) {
  SI_elemdictDispose(dict, 0);
  SI_elemdictInit(dict);
  SI_elemdictLoadChapters(dict, &SI_cid, 1);
}

// Makes SCENES the current chapter of db as a side effect. The name must come without its suffix:
// "room" gives the chapter path followed by "room.dsc".
std::string dbi_scenePath(const char* sceneName, SI_DbInfo* db) {
  SI_dbSetChapter(db, "SCENES");
  SI_dbfilepathBuild(db);
  return std::string(db->currentChapterPath ? db->currentChapterPath : "") + sceneName + ".dsc";
}

}  // namespace

// Fails only when the relation resources cannot be loaded; a missing database list is reported but
// still answers 1. Each table is disposed of before it is initialised, so a second call starts
// over instead of adding to the first.
int DK_dbInit(const char* resourceDir, int readDatabaseList) {
  SI_dbtStandalone = 1;
  SI_standaloneRenderer = 1;
  SI_threadStorageInit(nullptr);
  char cwd[4096];
  // An unreadable working directory, or one too long for the buffer, leaves CWD empty.
  CWD = ::getcwd(cwd, sizeof cwd) ? cwd : "";
  SI_reldictDispose(&SI_RD);
  SI_reldictInit(&SI_RD);
  SI_ElemDict* dict = &SI_elemDicts[0];
  SI_elemdictDispose(dict, 0);
  SI_elemdictInit(dict);
  SI_elemdictLoadChapters(dict, &SI_cid, 1);
  SI_elemdictCreateDefaultDsc(dict);
  if (DK_Verbose) std::fputs(" DK_dbInit: Loading Relations resources...\n", stdout);
  const std::string path = std::string(resourceDir ? resourceDir : "") + "/Relations.rsrc";
  // The outcome is only remembered here and acted on further down, so that the second dictionary
  // and the database directory are reset even when loading failed. A null resourceDir counts as a
  // failed load.
  const int loaded = resourceDir && SI_dbLoadRelationDictionary(dict, &SI_RD, path.c_str(), 1);
  SI_elemdictDispose(&DBED, 0);
  SI_elemdictInit(&DBED);
  SI_elemdictLoadChapters(&DBED, &SI_DBCID, 0);
  SI_dbDatabaseDirDispose(&DBDIR);
  // Both pointers may refer to a record of the directory just disposed of, so they must be cleared
  // along with it.
  pDBIin = pDBIout = nullptr;
  if (!loaded) {
    std::fprintf(stderr, "DK_dbInit - ERROR: Cannot read Relation resources in %s\n", path.c_str());
    return 0;
  }
  if (readDatabaseList) {
    if (DK_Verbose) std::fputs(" DK_dbInit: Checking Databases...\n", stdout);
    // The environment variable takes precedence over the working directory: with SI_DBDIR set to
    // /work the list is read from /work/DatabaseDir.rsrc.
    const char* dir = std::getenv("SI_DBDIR");
    const std::string local = std::string(dir ? dir : CWD) + "/DatabaseDir.rsrc";
    SI_dbDatabaseDirRead(&DBDIR, local.c_str(), 0, 1);
    const std::string sys = std::string(resourceDir) + "/DatabaseSys.rsrc";
    SI_dbDatabaseDirRead(&DBDIR, sys.c_str(), 1, 1);
    // The first database of the directory serves as both until a caller chooses otherwise, the
    // same one DK_dbGetDefault answers.
    pDBIin = pDBIout = DBDIR.nbDatabases > 0 ? DBDIR.databases[0] : nullptr;
    if (!pDBIin) std::fputs("DK_dbInit - ERROR: No valid Database where the scene could be found\n", stderr);
  }
  // DK_dbDelete passes this on as its write flag, so the list file is written back only if it was
  // read here.
  DK_dbDirWasRead = readDatabaseList;
  return 1;
}

// Database records obtained from DBDIR must not be used after this call, which is why the two
// global pointers are cleared as well.
void DK_dbShutdown() {
  SI_elemdictDispose(&SI_elemDicts[0], 0);
  SI_elemdictDispose(&DBED, 0);
  SI_dbDatabaseDirDispose(&DBDIR);
  pDBIin = pDBIout = nullptr;
  SI_reldictDispose(&SI_RD);
}

// A path passes as a database when at least one of its chapter directories holds a Chapter.rsrc.
SI_DbInfo* DK_dbOpen(const char* path) {
  if (!path) return nullptr;
  SI_DbInfo* db = SI_dbDirAddDatabase(&DBDIR, dk_strdup("NO_NAME"), dk_strdup(path));
  if (!db) return nullptr;
  // Must come before the test below, which walks the chapters this call finds.
  SI_dbDatabaseListChapters(&DBED, db, 0);
  int described = 0;
  for (int i = 0; i < db->nbChapters && !described; ++i) {
    const std::string rsrc = std::string(path) + "/" + db->chapters[i].name + "/Chapter.rsrc";
    described = SI_dbCheckFileExistence(rsrc.c_str());
  }
  if (!described) {
    std::fprintf(stderr, "DK_dbOpen - ERROR: Path [%s] doesn't seem to point towards a valid database\n", path);
    return nullptr;
  }
  return db;
}

SI_DbInfo* DK_dbGetDefault() { return DBDIR.nbDatabases > 0 ? DBDIR.databases[0] : nullptr; }

SI_DbInfo* DK_dbExists(const char* name) { return name ? SI_dbDirGetDatabaseFromName(&DBDIR, name) : nullptr; }

// An unknown name is reported and answered with the default database, a null name gets the default
// without a message. Null comes back only when the directory is empty. Use DK_dbExists to find out
// whether a name is known.
SI_DbInfo* DK_dbGet(const char* name) {
  if (SI_DbInfo* db = DK_dbExists(name)) return db;
  if (name)
    std::fprintf(stderr,
                 "DK_dbGet - ERROR: Database [%s] cannot be found in the list of databases. Will use default.\n", name);
  return DK_dbGetDefault();
}

namespace {

// These tables hold the relation ids that si_dbSceneBuild hands one by one to
// DKscnRelFromElemDict. Within a table they are handled in the order written.
constexpr std::int32_t kModelLinks[] = {111, 112, 114, 115, 116, 117, 118, 150, 160,
                                        102, 103, 119, 124, 125, 126, 127, 128};
constexpr std::int32_t kDeforms[] = {246};
constexpr std::int32_t kDynamics[] = {800, 801, 802, 803, 804, 805, 806, 807};
constexpr std::int32_t kLightModels[] = {2111, 2116};
constexpr std::int32_t kCameraModels[] = {1111, 1116, 1117};
constexpr std::int32_t kLightPaths[] = {2112, 2114};
constexpr std::int32_t kCameraPaths[] = {1112, 1114};
constexpr std::int32_t kWaveModel[] = {612};
constexpr std::int32_t kFittings[] = {220, 221, 230, 231, 600, 601};
constexpr std::int32_t kModelLink238[] = {238};
constexpr std::int32_t kDeformers[] = {239, 250, 251, 252, 253, 255};
constexpr std::int32_t kMaterials[] = {300};
constexpr std::int32_t kMaterialTextures[] = {401, 501};
constexpr std::int32_t kModelTextures[] = {400, 500};
constexpr std::int32_t kLightShadow[] = {2200};
constexpr std::int32_t kCustom[] = {20000, 20002};
constexpr std::int32_t kSelections[] = {10001};

// The chapter is given as a pointer to a member of SI_ChapterIds because the ids themselves are
// known only once the chapters are loaded at run time. A row is chapter, group and ids: the one
// for MATERIALS, group 3, leads to two calls, with 401 and then 501. Rows run from top to bottom.
constexpr SI_SceneRelationPass kPasses[] = {
    {&SI_ChapterIds::MODELS, 1, kModelLinks},       {&SI_ChapterIds::MODELS, 2, kDeforms},
    {&SI_ChapterIds::MODELS, 1, kDynamics},         {&SI_ChapterIds::LIGHTS, 1, kLightModels},
    {&SI_ChapterIds::CAMERAS, 1, kCameraModels},    {&SI_ChapterIds::LIGHTS, 1, kLightPaths},
    {&SI_ChapterIds::CAMERAS, 1, kCameraPaths},     {&SI_ChapterIds::WAVES, 1, kWaveModel},
    {&SI_ChapterIds::MODELS, 2, kFittings},         {&SI_ChapterIds::MODELS, 1, kModelLink238},
    {&SI_ChapterIds::MODELS, 2, kDeformers},        {&SI_ChapterIds::MODELS, 3, kMaterials},
    {&SI_ChapterIds::MATERIALS, 3, kMaterialTextures}, {&SI_ChapterIds::MODELS, 3, kModelTextures},
    {&SI_ChapterIds::LIGHTS, 3, kLightShadow},      {&SI_ChapterIds::MODELS, 4, kCustom},
    {&SI_ChapterIds::NSELECTIONS, 0, kSelections},
};

}  // namespace

// The span refers to a constant table of static duration, so a caller may keep it.
std::span<const SI_SceneRelationPass> si_dbSceneRelationPasses() { return kPasses; }

// Turns the current dictionary, which must already hold the scene element, into a scene. On
// success SIDK_GlbScn still points to the scene, and the caller has to clear it.
DK_Scene* si_dbSceneBuild(int mode, SI_DbInfo* db) {
  SI_ElemDict* dict = SI_elemdictCurrent();
  if (!dict) return nullptr;
  // Switched off while the scene is built; both ways out below set it back to 1, and a new early
  // return would have to do so too.
  SI_addInDictionary = 0;
  DK_Scene* scene = DK_sceneAllocate();
  SIDK_GlbScn = scene;
  // Without the expanded descriptions there is nothing to read elements for, so a failure here
  // drops the scene and the global pointer to it.
  if (!scene || !SI_elemdictExpandDescriptions(db, dict, &SI_RD)) {
    SIDK_GlbScn = nullptr;
    SI_addInDictionary = 1;
    DK_sceneDispose(&scene);
    return nullptr;
  }
  const SI_ChapterIds& c = SI_cid;
  SI_elemdictReadElements(dict, db);
  SI_elemdictExpandAnimations(dict);
  SI_edUpdateClusterPointers(dict);
  SI_elemdictUpdateHierInfo(dict, c.MODELS, 1, 110);
  SI_elemdictUpdateHierInfo(dict, c.CAMERAS, 1, 1110);
  SI_elemdictUpdateHierInfo(dict, c.LIGHTS, 1, 2110);
  DKSceneBuildFromElemDict(dict, &SI_RD, &SI_cid, mode, scene);
  // The last argument is 1 only for mode 0; DK_dbSceneLoad builds with mode 1 and so passes 0.
  SI_elemdictSetAnimationRelations(dict, &SI_RD, mode == 0);
  // The transfer runs in three stages, 0 before the relations, 1 after them and 2 after the
  // animation. The stage number belongs to its place, so keep the two together when moving steps.
  DKscnMatTxtTransfer(dict, 0);
  SI_expressionsRegenerate(dict);
  // The chapter id is looked up in SI_cid at this moment through the member pointer of the row.
  for (const SI_SceneRelationPass& p : si_dbSceneRelationPasses())
    for (std::int32_t id : p.ids) DKscnRelFromElemDict(dict, &SI_RD, c.*p.chapter, p.group, id);
  // Id 20010 applies to every combination of 4 groups and 4 chapters, 16 calls, which is why it is
  // handled apart from the table, whose rows name a single chapter and group.
  for (int g = 0; g < 4; ++g)
    for (std::int32_t ch : {c.MODELS, c.CAMERAS, c.LIGHTS, c.WAVES}) DKscnRelFromElemDict(dict, &SI_RD, ch, g, 20010);
  DKscnMatTxtTransfer(dict, 1);
  DKSceneAnimFromElemDict(dict, &SI_cid, scene);
  DKscnMatTxtTransfer(dict, 2);
  SI_elemdictUpdateHierInfo(dict, c.CAMERAS, 1, 1110);
  SI_elemdictSortHierElements(dict, c.MODELS);
  // The chapter id is used directly as an index into the lists, so it is checked against their
  // number first.
  if (c.ANIMATION >= 0 && c.ANIMATION < dict->nbLists) SI_elemdictSortAnimElements(&dict->lists[c.ANIMATION]);
  SI_addInDictionary = 1;
  return scene;
}

// The dictionary is emptied before and after the load, so whatever it held earlier is lost even
// when loading fails. Null means failure.
DK_Scene* DK_dbSceneLoad(char* sceneName, SI_DbInfo* db) {
  if (!sceneName || !db) return nullptr;
  if (DK_Verbose) std::fprintf(stderr, "DK_dbSceneLoad: loading from database %s\n", db->name ? db->name : "");
  SI_ElemDict* dict = SI_elemdictCurrent();
  if (!dict) return nullptr;
  dbi_freshDictionary(dict);
  SI_elemdictCheckEmptyDescription(dict);
  const std::size_t len = std::strlen(sceneName);
  // The suffix is cut off in the caller's own buffer, so sceneName must be writable and never a
  // string literal. "room.dsc" has length 8; the zero goes to position 4 and leaves "room".
  if (len >= 4 && std::strcmp(sceneName + len - 4, ".dsc") == 0) sceneName[len - 4] = '\0';
  DK_Scene* scene = nullptr;
  if (SI_DbListNode* node = SI_dbScnGetListNode(sceneName, nullptr, 0)) {
    const std::int32_t i = SI_elemdictAddElem(dict, SI_cid.SCENES, node, nullptr, 0, nullptr, -1);
    if (SI_Elem* e = SI_elemdictGetElem(dict, SI_cid.SCENES, i)) {
      // The mark must be in place before the build, which starts by expanding descriptions.
      e->isNew = SI_ELEM_DESCRIBED;
      scene = si_dbSceneBuild(1, db);
    } else {
      // The node belongs to the dictionary once the element is in; it is freed here only when no
      // element came of it.
      SI_dbListNodeFree(node);
    }
  }
  if (scene) {
    std::free(scene->name);
    // Replaces any name the build gave the scene with the requested one, without the suffix.
    scene->name = dk_strdup(sceneName);
  } else {
    std::fprintf(stderr, "DK_dbSceneLoad - ERROR: cannot load scene %s at %s\n", sceneName,
                 db->currentChapterPath ? db->currentChapterPath : "");
  }
  // What the scene does not own goes with the dictionary, and the global
  // scene pointer does not outlive the call (the caller frees the scene).
  DKscnElemDataRelease(dict, scene);
  SIDK_GlbScn = nullptr;
  // Has to follow the release above, which still needs the dictionary's entries to sort out what
  // the scene keeps.
  dbi_freshDictionary(dict);
  return scene;
}

char* DK_dbGetLatestSceneVersion(const char* sceneName, SI_DbInfo* db) {
  if (!sceneName || !db) return nullptr;
  // The version search looks only in the current chapter, so SCENES is selected and its path built
  // first. The selection remains after the call.
  SI_dbSetChapter(db, "SCENES");
  SI_dbfilepathBuild(db);
  return SI_dbfileFindLatestVersion(db, sceneName);
}

namespace {
// Shared by the three queries below. The update argument is 0, so the search only reports and
// leaves the node's version alone.
int dbi_versions(const char* sceneName, SI_DbInfo* db, int* lowest, int* count) {
  *lowest = 99999, *count = 0;
  if (!sceneName || !db) return -1;
  SI_dbSetChapter(db, "SCENES");
  SI_dbfilepathBuild(db);
  SI_DbListNode* node = SI_dbScnGetListNode(sceneName, nullptr, 1);
  const int high = node ? SI_dbfileFindElemLatestVersion(db, node, 0, lowest, count) : -1;
  SI_dbListNodeFree(node);
  return high;
}
}  // namespace

// Answers -1 when the scene has no version or the input is null.
int DK_dbSceneGetLastVersNum(const char* sceneName, SI_DbInfo* db) {
  int low, n;
  return dbi_versions(sceneName, db, &low, &n);
}
// Answers 99999, not -1, when there is no version; compare against that or ask for the count
// first.
int DK_dbSceneGetFirstVersNum(const char* sceneName, SI_DbInfo* db) {
  int low, n;
  dbi_versions(sceneName, db, &low, &n);
  return low;
}
int DK_dbSceneGetVersCount(const char* sceneName, SI_DbInfo* db) {
  int low, n;
  dbi_versions(sceneName, db, &low, &n);
  return n;
}

// Locked means the owner-write bit is clear: 0444 & 0200 is 0 and answers 1, while 0644 & 0200 is
// nonzero and answers 0. A mode of 0 and null input also answer 1, so an unlocked result needs a
// file with known access bits.
int DK_dbSceneIsLocked(const char* sceneName, SI_DbInfo* db) {
  if (!sceneName || !db) return 1;
  const int mode = SI_dbGetFileAccess(dbi_scenePath(sceneName, db).c_str());
  return (mode == 0 || !(mode & 0200)) ? 1 : 0;
}
// The name is given without ".dsc", which the path builder adds. Null input answers 0, like a lock
// that could not be set.
int DK_dbSceneSetLock(const char* sceneName, SI_DbInfo* db) {
  return sceneName && db ? SI_dbSetFileLock(dbi_scenePath(sceneName, db).c_str(), 1) : 0;
}
int DK_dbSceneUnLock(const char* sceneName, SI_DbInfo* db) {
  return sceneName && db ? SI_dbSetFileLock(dbi_scenePath(sceneName, db).c_str(), 0) : 0;
}

// Parent and name are joined without a separator, so parent must end in a slash: "/data/" and
// "CARS" give /data/CARS. A null parent makes the path relative to the working directory.
SI_DbInfo* DK_dbCreate(const char* parent, const char* name, int writeList) {
  const char* n = name ? name : "NO_NAME";
  const std::string path = std::string(parent ? parent : "") + n;
  SI_DbInfo* db = nullptr;
  const int r = SI_dbCreateDatabase(SI_elemdictCurrent(), &DBDIR, &db, n, path.c_str(), CWD.c_str(), writeList);
  // Only 67 hands out the record. A list file that could not be updated, 66, therefore also
  // answers null, and a code not listed does so without a message.
  switch (r) {
    case 67: return db;
    case 61: std::fputs("DK_dbCreate - ERROR: Cannot create a database within another database\n", stderr); break;
    case 62: std::fputs("DK_dbCreate - ERROR: This database already exist\n", stderr); break;
    case 63: std::fprintf(stderr, "DK_dbCreate - ERROR: Path [%s] already exist \n", path.c_str()); break;
    case 64: std::fprintf(stderr, "DK_dbCreate - ERROR: Database couldn't be created at path [%s] \n", path.c_str()); break;
    case 65: std::fputs("DK_dbCreate - ERROR: Chapters could not be created within the new database \n", stderr); break;
    case 66: std::fputs("DK_dbCreate - ERROR: DatabaseDir.rsrc could not be updated \n", stderr); break;
    default: break;
  }
  return nullptr;
}

int DK_dbDelete(SI_DbInfo* db, int force) {
  // The force flag is turned round into checkEmpty: without force the database must be empty to be
  // deleted, with force its contents do not matter.
  const int r = SI_dbDatabaseDelete(&DBDIR, db, 1, force ? 0 : 1, DK_dbDirWasRead, CWD.c_str(), SI_elemdictCurrent());
  if (r == 81 || r == 82)
    std::fputs("DK_dbDelete - ERROR: Database cannot be deleted (not empty or access denied)\n", stderr);
  // Only 83 counts as deleted. Codes other than 81 and 82 answer 0 without a message, so callers
  // should go by the result.
  return r == 83 ? 1 : 0;
}
