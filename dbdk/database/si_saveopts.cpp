// Save options, the restricted-save test and the choice of save names.
#include "dbdk/database/si_saveopts.h"

#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/database/si_dbfile_fs.h"
#include "dbdk/database/si_dbfile_ops.h"
#include "dbdk/database/si_dbfile_versions.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_material.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_request.h"
#include "dbdk/dk_texture.h"
#include "dbdk/dk_texture3d.h"

// Keeps the two save options and decides, for an element about to be saved, whether it is left out
// and under which name it goes. The restricted test follows relation entries both ways: from a
// material or texture up to its owners, then down to what those owners hold, looking for
// animation. restrictedMaterial asks the texture tests, which never call back into it, so the
// search ends. SI_dbFindSaveName gives an unshared element a version number, while a shared one
// keeps its name and gets either a backup or a question through si_saveRequest.
std::int16_t si_saveOptNoMatTxt = 0;
std::int16_t si_saveOptNoOldVer = 0;

namespace {
// Skip: nothing is overwritten when no one answers.
int consoleRequest(int code) { return SI_dbMRequest2(code, 0, 0, 0); }
}  // namespace

// The hook may be set to null, which SI_dbFindSaveName takes as the answer Skip.
SI_SaveRequestFn si_saveRequest = consoleRequest;

void SI_elemdictSetSaveOptions(std::int16_t noMatTxt, std::int16_t noOldVersions) {
  si_saveOptNoMatTxt = noMatTxt;
  si_saveOptNoOldVer = noOldVersions;
}

void SI_elemdictGetSaveOptions(std::int16_t* noMatTxt, std::int16_t* noOldVersions) {
  if (noMatTxt) *noMatTxt = si_saveOptNoMatTxt;
  if (noOldVersions) *noOldVersions = si_saveOptNoOldVer;
}

void si_elemdictSetNamesFromHierarchy(int, SI_ElemList*) {}

namespace {

// An index or chapter out of range gives null, so a relation entry that points nowhere is simply
// passed over by anyRelated.
SI_Elem* elemAt(SI_ElemDict* dict, int chapter, std::int32_t index) {
  if (chapter < 0 || chapter >= dict->nbLists) return nullptr;
  SI_ElemList& l = dict->lists[chapter];
  return index >= 0 && index < l.nbElems ? &l.elems[index] : nullptr;
}

// Calls fn(related element) for each entry of relid in one group of a side
// (outgoing when out); stops and answers true when fn does.
template <class F>
bool anyRelated(SI_ElemDict* dict, SI_Elem* elem, bool out, int group, std::int32_t relid, F fn) {
  const SI_RelTable& side = out ? elem->out : elem->in;
  if (!side.groups || group >= side.nbGroups) return false;
  const SI_RelGroup& g = side.groups[group];
  for (std::int32_t k = 0; k < g.count; ++k) {
    const SI_RelEntry& en = g.entries[k];
    if (en.relid != relid) continue;
    SI_Elem* other = elemAt(dict, en.chp, en.elem);
    // Related elements whose status is not SI_ELEM_VALID count as absent.
    if (other && other->status == SI_ELEM_VALID && fn(other)) return true;
  }
  return false;
}

// Holds the chapter's animation container relation towards an ANIMATION element.
bool animated(SI_ElemDict* dict, SI_Elem* elem, std::int32_t relid) {
  // The relation entry itself is the proof: the ANIMATION element it points to is neither fetched
  // nor checked for status.
  const SI_RelTable& side = elem->out;
  if (!side.groups || side.nbGroups < 1) return false;
  const SI_RelGroup& g = side.groups[0];
  for (std::int32_t k = 0; k < g.count; ++k)
    if (g.entries[k].relid == relid && g.entries[k].chp == SI_cid.ANIMATION) return true;
  (void)dict;
  return false;
}

// Needs a non-null data pointer; restrictedMaterial tests that first.
bool materialRecordKeeps(const SI_Elem* e) {
  auto* m = static_cast<const DK_Material*>(e->data);
  return m->mat_shader || m->vol_shader || m->shdw_shader || m->nbTextures > 0;
}

// A texture is kept by its record when it carries a shader of its own.
bool texture2DRecordKeeps(const SI_Elem*) { return false; }
bool texture3DRecordKeeps(const SI_Elem*) { return false; }

int restricted2D(SI_ElemDict* dict, SI_Elem* elem);
int restricted3D(SI_ElemDict* dict, SI_Elem* elem);

int restrictedMaterial(SI_ElemDict* dict, SI_Elem* elem) {
  const SI_ChapterIds& c = SI_cid;
  // Kept when any material of a model that uses it is animated.
  const bool anim = anyRelated(dict, elem, false, 0, 300, [&](SI_Elem* model) {
    // Goes up to the models through incoming 300, then down to their materials through outgoing
    // 300. If a model holds A and B and just B has relation 15003, A is kept as well.
    return anyRelated(dict, model, true, 3, 300, [&](SI_Elem* mat) { return animated(dict, mat, 15003); });
  });
  // A material without a record is kept, as there is nothing to judge it by. The data test must
  // stand before materialRecordKeeps, which reads the record.
  if (anim || !elem->data || materialRecordKeeps(elem)) return 0;
  (void)c;
  // A material is also kept when one of its textures has to be saved, here 2D and below 3D.
  if (anyRelated(dict, elem, true, 3, 401, [&](SI_Elem* t) { return restricted2D(dict, t) == 0; })) return 0;
  if (anyRelated(dict, elem, true, 3, 501, [&](SI_Elem* t) { return restricted3D(dict, t) == 0; })) return 0;
  return 1;
}

int restricted2D(SI_ElemDict* dict, SI_Elem* elem) {
  if (elem->data && texture2DRecordKeeps(elem)) return 0;
  // Each id is followed up and down on its own: a texture reached through 400 is kept by an
  // animated texture that the same owner holds through 400, not through 401.
  for (std::int32_t relid : {400, 401})
    if (anyRelated(dict, elem, false, 0, relid, [&](SI_Elem* owner) {
          return anyRelated(dict, owner, true, 3, relid, [&](SI_Elem* t) { return animated(dict, t, 15005); });
        }))
      return 0;
  return 1;
}

int restricted3D(SI_ElemDict* dict, SI_Elem* elem) {
  if (elem->data && texture3DRecordKeeps(elem)) return 0;
  // Same walk as for 2D textures, with 500 and 501 and the animation relation 15006.
  for (std::int32_t relid : {500, 501})
    if (anyRelated(dict, elem, false, 0, relid, [&](SI_Elem* owner) {
          return anyRelated(dict, owner, true, 3, relid, [&](SI_Elem* t) { return animated(dict, t, 15006); });
        }))
      return 0;
  return 1;
}

// The first owning material (relation relid, incoming, group 0) is saved.
bool ownerSaved(SI_ElemDict* dict, SI_Elem* elem, std::int32_t relid) {
  const SI_RelTable& side = elem->in;
  if (!side.groups || side.nbGroups < 1) return false;
  const SI_RelGroup& g = side.groups[0];
  // The first entry with relid decides; if it leads to no element the answer is false.
  for (std::int32_t k = 0; k < g.count; ++k)
    if (g.entries[k].relid == relid) {
      SI_Elem* m = elemAt(dict, g.entries[k].chp, g.entries[k].elem);
      return m && restrictedMaterial(dict, m) == 0;
    }
  return false;
}

// The field must own malloc memory or be null. Taking a std::string means the new text can't point
// into the memory freed here.
void setText(char*& field, const std::string& text) {
  std::free(field);
  field = dk_strdup(text.c_str());
}

// fullName is built from the parts of the node, so this must follow each change to one of them.
void reformat(SI_DbListNode* node) { node->fullName = SI_dbFormatFullName(node); }

}  // namespace

int si_elemCheckRestrictedSave(SI_ElemDict* dict, std::int32_t chapter, SI_Elem* elem, int withOwners) {
  // A missing element is left out whatever the options say.
  if (!elem) return 1;
  // With the option off, or without a dictionary to search, nothing is left out.
  if (!si_saveOptNoMatTxt || !dict) return 0;
  const SI_ChapterIds& c = SI_cid;
  if (chapter == c.MATERIALS) return restrictedMaterial(dict, elem);
  if (chapter == c.TEXTURES2D) {
    // With withOwners set, a saved owning material is enough to save the texture, before its own
    // test is tried.
    if (withOwners && ownerSaved(dict, elem, 401)) return 0;
    return restricted2D(dict, elem);
  }
  if (chapter == c.TEXTURES3D) {
    if (withOwners && ownerSaved(dict, elem, 501)) return 0;
    return restricted3D(dict, elem);
  }
  return 0;
}

int SI_dbFindSaveName(SI_ElemDict* dict, SI_ElemList* list, std::int32_t chapter, SI_Elem* elem, SI_DbInfo* db,
                      std::int16_t* ask, int flag, SI_ElemList* versions) {
  (void)dict;
  // With piped files the name is left as it is and no question is asked.
  if (SI_pipedFiles) return SI_SAVE_GO;
  if (!elem || !elem->fileName || !db) return SI_SAVE_SKIP;
  SI_DbListNode* node = elem->fileName;
  // Unshared elements are renumbered and go ahead without a question; the rest of the function is
  // for shared ones.
  if (!elem->share) {
    std::string base;
    SI_dbfilenameSetPrefix(base, node);
    const char* minor = node->minor ? node->minor : "0";
    const int prune = si_saveOptNoOldVer ? 0 : 1;
    const int next = versions ? si_dbfileCheckExistence2(db, base.c_str(), minor, list, prune, versions)
                              : si_dbfileCheckExistence(db, base.c_str(), minor, list, prune);
    // An answer of zero or more becomes the new major number. A negative one puts the major back
    // to "1", unless SI_dbtStandalone is set or the node has no major.
    if (next >= 0) {
      setText(node->major, std::to_string(next));
      reformat(node);
    } else if (!SI_dbtStandalone && node->major && std::strcmp(node->major, "1") != 0) {
      setText(node->major, "1");
      reformat(node);
    }
    if (flag) si_elemdictSetNamesFromHierarchy(0, list);
    return SI_SAVE_GO;
  }
  const char* chapName = list && list->name ? list->name : SI_elemdictGetChapName(dict, chapter);
  const std::string sub = node->subDir ? node->subDir : "";
  const std::string full = node->fullName ? node->fullName : "";
  const std::string chapterPath = db->currentChapterPath ? db->currentChapterPath : "";
  int request = 0;
  // A negative result means the shared directory can't be used, so the user is asked before any
  // file is looked at.
  const int share = SI_dbCheckCreateShareSubdir(db, list);
  if (share < 0) {
    SI_dBWorkFname = std::string(chapName ? chapName : "") + " " + full;
    request = SI_REQUEST_SHARE_NOT_WRITABLE;
  } else {
    // SI_dBWorkFnameExt holds the real path for stat and the copy, while SI_dBWorkFname holds a
    // short form. Both are globals and are overwritten by the next call.
    SI_dBWorkFnameExt = chapterPath + sub + full + "." + SI_edGetSuffixFromChapter(chapter);
    struct stat st;
    const bool exists = ::stat(SI_dBWorkFnameExt.c_str(), &st) == 0;
    // The question needs an ask flag that is set, a file that exists and a missing owner write
    // bit.
    if (ask && *ask && exists && !(st.st_mode & S_IWUSR)) {
      SI_dBWorkFname = std::string("...") + (chapName ? chapName : "") + "/" + sub + full + "." +
                       SI_edGetSuffixFromChapter(chapter);
      request = SI_REQUEST_SHARE_NO_WRITE;
    } else if (exists) {
      // The shared file is about to be overwritten: without its backup the
      // element is not saved.
      const std::string backup = chapterPath + sub + full + ".bak";
      return SI_dbfileCopy(SI_dBWorkFnameExt, backup) ? SI_SAVE_GO : SI_SAVE_SKIP;
    } else {
      return SI_SAVE_GO;
    }
  }
  const int answer = si_saveRequest ? si_saveRequest(request) : 0;
  if (answer == 0) return SI_SAVE_SKIP;
  // Skip All clears the caller's flag, so later calls with the same flag don't ask about a
  // read-only file again. Answers other than 0 and 1 cancel the save.
  if (answer == 1) {
    if (ask) *ask = 0;
    return SI_SAVE_SKIP_ALL;
  }
  return SI_SAVE_CANCEL;
}
