// Scene save, scene names and scene deletion.
#include "dbdk/database/si_dbi_save.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "dbdk/database/si_dbfile_fs.h"
#include "dbdk/database/si_dbfile_list.h"
#include "dbdk/database/si_depsort.h"
#include "dbdk/database/si_eddict.h"
#include "dbdk/database/si_elemsave.h"
#include "dbdk/database/si_reldict.h"
#include "dbdk/database/si_saveopts.h"
#include "dbdk/database/si_dscwrite.h"
#include "dbdk/database/si_expr_file.h"
#include "dbdk/database/si_scn2db.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_stream.h"
#include "dbdk/dk_tokens.h"

namespace {

// Saves a scene as database files, and deletes scenes together with the element files that no
// remaining scene names. A save goes through the shared current dictionary: DK_dbSceneSave empties
// it, adds and names a description entry, has DK_scn2DB bring the scene in, and
// si_dbSceneSaveDictionary then writes the element files before the description. A deletion checks
// the scene name, after which SI_dbMSceneFilesMoveDel compares the elements named by the doomed
// descriptions with those named by the others and removes the difference. It works on the current
// chapter path, so the chapter must be set and the path built before that path is read.
void setText(char*& field, const std::string& text) {
  std::free(field);
  field = dk_strdup(text.c_str());
}

// Runs on both sides of a save, so that nothing from earlier use is written and nothing of this
// scene stays behind. Element pointers taken before a call must not be used after it.
void freshDictionary(SI_ElemDict* dict) {
  SI_elemdictDispose(dict, 0);
  SI_elemdictInit(dict);
  SI_elemdictLoadChapters(dict, &SI_cid, 1);
}

}  // namespace

int si_dbSceneSaveDictionary(SI_ElemDict* dict, SI_DbInfo* db, SI_Elem* scene, int overwrite) {
  if (!dict || !db || !scene || !scene->fileName) return 0;
  // With the cause when a file could not be written (a full disk).
  auto notSaved = [&](const char* at, int cause) {
    std::fprintf(stderr, "DK_dbSceneSave - ERROR: couldn't save scene %s at %s%s%s\n",
                 scene->fileName->fullName ? scene->fileName->fullName : "", at ? at : "", cause ? ": " : "",
                 cause ? std::strerror(cause) : "");
    return 0;
  };
  // One variable serves both the description check and the element save, so a value the check
  // leaves in it still holds when the elements are written.
  std::int16_t ask = 1;
  const int checked = SI_dbCheckWriteDescriptionFile(db, dict, &SI_RD, SIDK_GlbScn, static_cast<std::int16_t>(overwrite), &ask);
  if (!checked || !si_elemdictSafeSubDir(scene->fileName->subDir)) return notSaved(db->currentChapterPath, 0);
  SI_elemdictChangeDscName(dict, 0, scene->fileName->name, 1, 0, nullptr);
  si_elemdictCheckSetupElem(dict);
  // The description names every element: it is written only once they all are.
  if (!SI_elemdictSaveElements(dict, db, 0, 1, -1, &ask)) return notSaved(db->path, 0);
  // Forgets any write error noted earlier, so that the cause printed below belongs to the
  // description. The failures above pass 0 and print no cause.
  DK_streamClearSaveError();
  if (!SI_dbWriteDescriptionFile(db, dict, &SI_RD, SIDK_GlbScn, 0, 0))
    return notSaved(db->currentChapterPath, DK_streamSaveError());
  return 1;
}

int DK_dbSceneSave(DK_Scene* scene, SI_DbInfo* db, int overwrite) {
  SI_versionOutput = DK_versionOutput();
  // Must be set before the description is written, because the play control block is taken from
  // this global scene. It still points at the scene after the return.
  SIDK_GlbScn = scene;
  if (!scene || !db) return 0;
  if (DK_Verbose) std::fprintf(stderr, "DK_dbSceneSave: saving in database %s\n", db->name ? db->name : "");
  SI_ElemDict* dict = SI_elemdictCurrent();
  if (!dict) return 0;
  freshDictionary(dict);
  SI_DbFileNameParts parts;
  dbfilenameExpand(scene->name ? scene->name : "", parts);
  SI_Elem* dsc = SI_elemdictCreateDefaultDsc(dict);
  int result = 0;
  if (dsc && dsc->fileName) {
    SI_DbListNode* n = dsc->fileName;
    setText(n->prefix, parts.prefix);
    setText(n->name, parts.name.empty() ? "no_name" : parts.name);
    setText(n->major, parts.major.empty() ? "1" : parts.major);
    setText(n->minor, parts.minor.empty() ? "0" : parts.minor);
    // Formatted last because it is built from the four parts above. When the scene's name yields
    // none of them, they are an empty prefix, no_name, 1 and 0.
    n->fullName = SI_dbFormatFullName(n);
    dsc->workId = 0;
    si_elemdictIndexStale(dict);
    DK_scn2DB(scene);
    // A reference to a target the scene does not hold cannot be stored; the
    // scene is saved without it, but never silently.
    for (const std::string& lost : si_edLostReferences())
      std::fprintf(stderr, "DK_dbSceneSave - WARNING: %s, which is not in the scene; the reference is not saved\n",
                   lost.c_str());
    result = si_dbSceneSaveDictionary(dict, db, dsc, overwrite);
  }
  // Reached whether the save worked or not; dsc must not be used from here on.
  freshDictionary(dict);
  return result;
}

char* DK_dbSceneGetVersName(const char* sceneName, int version) {
  if (!sceneName) return nullptr;
  std::string name = sceneName;
  if (name.size() >= 4 && name.compare(name.size() - 4, 4, ".dsc") == 0) name.resize(name.size() - 4);
  SI_DbListNode* node = SI_dbScnGetListNode(name.c_str(), nullptr, 1);
  if (!node) return nullptr;
  setText(node->major, std::to_string(version));
  node->fullName = SI_dbFormatFullName(node);
  // The node is freed next, so the caller gets a copy of its own, to be released with free.
  char* result = dk_strdup(node->fullName);
  SI_dbListNodeFree(node);
  return result;
}

namespace {

using Described = std::set<std::pair<std::string, std::string>>;

// Chapter and element names read from a description are joined into the path of a file to remove.
// A name with a slash, or "." or "..", would lead out of the chapter directory, so it is passed
// over.
bool fileNameOnly(const std::string& name) {
  return !name.empty() && name.find('/') == std::string::npos && name != "." && name != "..";
}

// Every (chapter, element) the ELEMENTS section of a description names.
// The counts are the file's: the end of the file ends every loop.
void describedElements(const std::string& path, Described* out) {
  DK_Stream s;
  if (!DK_streamLoad(path.c_str(), &s) || !SI_fileTokenReach(&s, "ELEMENTS", ';')) return;
  std::string chapter;
  bool inList = false, atEntry = true;
  // At the end of the file the read can return 0 and still leave a last token, which is handled
  // before the loop ends.
  while (SI_fileTokenRead(&s) || !SI_dbInToken.empty()) {
    const std::string t = SI_dbInToken;
    if (t == "EndOfELEMENTS") return;
    if (t == "CHAPTER") {
      if (!SI_fileTokenRead(&s) && SI_dbInToken.empty()) return;
      chapter = SI_dbInToken;
      inList = false;
    } else if (t == "NBELEM") {
      if (!SI_fileTokenRead(&s) && SI_dbInToken.empty()) return;
      inList = true;
      atEntry = true;
    } else if (t == "EndOfCHAPTER") {
      inList = false;
    } else if (inList) {
      if (t == ";") {
        atEntry = true;
      } else if (atEntry) {
        // Just the first token after NBELEM's count or after a ";" is a name. In "ball.1-0 ROOT ;
        // cube.1-0 ;" the entries are ball.1-0 and cube.1-0, and ROOT is ignored.
        out->insert({chapter, t});
        atEntry = false;
      }
    }
  }
}

// Tests the owner's write bit, not the rights of this process: a file marked read-only is left
// alone even when the user running the program could write it.
bool writable(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && (st.st_mode & S_IWUSR);
}

bool regularFile(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// Null for a chapter that is not in the table; the deletion then leaves that chapter's elements
// where they are.
const char* suffixOf(const char* chapter) {
  for (int r = 0; r < SI_NB_CHAPTERS; ++r)
    if (std::strcmp(SI_chapInfo[r].name, chapter) == 0) return SI_chapInfo[r].suffix;
  return nullptr;
}

}  // namespace

// Works in three steps: check the names, sort the described elements into gone and kept, remove.
// Nothing is removed until each name has passed, so one missing or read-only scene stops the whole
// call. With no names it removes nothing and returns SI_MSCENE_DELETED.
int SI_dbMSceneFilesMoveDel(SI_DbInfo* source, SI_DbInfo* target, SI_ElemDict*, int, SI_ElemList*, int,
                            const char* const* names, int nbNames, int deleteMode, int, int) {
  if (target || deleteMode != 1 || !source || !source->path) return 0;
  if (::access(source->path, W_OK) != 0) return SI_MSCENE_REFUSED;
  SI_dbSetChapter(source, "SCENES");
  SI_dbfilepathBuild(source);
  const std::string scenesPath = source->currentChapterPath;
  if (::access(scenesPath.c_str(), W_OK) != 0) return SI_MSCENE_REFUSED;
  // The scenes to delete, by file.
  std::vector<std::string> doomed;
  for (int i = 0; i < nbNames; ++i) {
    if (!names[i] || !si_elemdictSafeSubDir(names[i])) return SI_MSCENE_NOT_FOUND;
    std::string file = scenesPath + names[i];
    // The name is tried as given first, so both "ball.1-0" and "ball.1-0.dsc" find ball.1-0.dsc.
    if (!regularFile(file)) file += ".dsc";
    if (!regularFile(file)) return SI_MSCENE_NOT_FOUND;
    if (!writable(file)) return SI_MSCENE_REFUSED;
    doomed.push_back(file);
  }
  // What the other scenes still use stays.
  Described kept, gone;
  SI_ElemList listed;
  SI_elemlistInit(&listed);
  SI_dbListDirectory(source, "", SI_DbListFilter{0, "dsc", nullptr}, &listed, 0, 0, 1);
  for (std::int32_t i = 0; i < listed.nbElems; ++i) {
    const SI_Elem& e = listed.elems[i];
    if (!e.fileName || !e.fileName->fullName || e.status == SI_ELEM_DELETED) continue;
    const std::string file = scenesPath + (e.fileName->subDir ? e.fileName->subDir : "") + e.fileName->fullName;
    bool isDoomed = false;
    for (const std::string& d : doomed) isDoomed = isDoomed || d == file;
    describedElements(file, isDoomed ? &gone : &kept);
  }
  SI_elemlistDispose(&listed, 0);
  for (const auto& [chapter, name] : gone) {
    const char* suffix = suffixOf(chapter.c_str());
    // Being kept wins: if a doomed scene names MODELS a and b and another scene names MODELS b, a
    // alone is removed.
    if (!suffix || kept.count({chapter, name}) || !fileNameOnly(name) || !fileNameOnly(chapter)) continue;
    std::string file = std::string(source->path) + "/" + chapter + "/" + name;
    if (!regularFile(file)) file += std::string(".") + suffix;
    // A missing or read-only element file is passed over and does not change the result.
    if (regularFile(file) && writable(file)) SI_dbfileRemove(file);
  }
  // The descriptions go last. If the work is interrupted before this, they still name their
  // elements and the deletion can be run again.
  for (const std::string& d : doomed) SI_dbfileRemove(d);
  return SI_MSCENE_DELETED;
}

int DK_dbSceneDelete(const char* sceneName, SI_DbInfo* db, int flag) {
  if (!sceneName || !db) return 0;
  SI_dbSetChapter(db, "SCENES");
  SI_dbfilepathBuild(db);
  const std::string base = std::string(db->currentChapterPath) + sceneName;
  if (!si_elemdictSafeSubDir(sceneName) || (!regularFile(base) && !regularFile(base + ".dsc"))) {
    std::fprintf(stderr, "DK_dbSceneDelete - ERROR : Invalid scene file name [%s]\n", sceneName);
    return 0;
  }
  const char* names[1] = {sceneName};
  // The null target and deleteMode 1 are what select deletion; any other combination returns 0.
  const int r = SI_dbMSceneFilesMoveDel(db, nullptr, nullptr, 0, nullptr, 0, names, 1, 1, 0, flag);
  return r == SI_MSCENE_DELETED || r == SI_MSCENE_MOVED ? 1 : 0;
}

// SI_elemdictSetSaveOptions takes both options at once, so the other one is read first and handed
// back unchanged. Any non-zero flag is stored as 1.
void DK_dbNoOldVersionsFlag(int flag) {
  std::int16_t noMatTxt = 0, noOldVersions = 0;
  SI_elemdictGetSaveOptions(&noMatTxt, &noOldVersions);
  SI_elemdictSetSaveOptions(noMatTxt, static_cast<std::int16_t>(flag != 0));
}

void DK_dbNoMatTxtFlag(int flag) {
  std::int16_t noMatTxt = 0, noOldVersions = 0;
  SI_elemdictGetSaveOptions(&noMatTxt, &noOldVersions);
  SI_elemdictSetSaveOptions(static_cast<std::int16_t>(flag != 0), noOldVersions);
}
