// Stand-ins until t79r lands (the scene conversion, the description file
// writer and the expressions file). Minimal forms: the conversion adds the
// root models, the scene camera and the lights; the description lists the
// elements by chapter; the expressions file is its header alone.
#include <string>

#include "dbdk/database/si_saveopts.h"
#include "dbdk/database/si_standins_t80s.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_light.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_settings.h"

namespace {

// Fills the element dictionary from a scene and writes the description and expressions files. Each
// element gets a list node whose full name is formatted once prefix and name are set; a null or
// empty name becomes "element". The dictionary keeps the node when the add succeeds, otherwise it
// is freed here. The save calls make SCENES current first, since the output path is built from the
// current chapter.
void addNamed(SI_ElemDict* dict, std::int32_t chapter, const char* name, void* data) {
  SI_DbListNode* node = SI_dbListNodeAllocate();
  node->prefix = dk_strdup("");
  node->name = dk_strdup(name && *name ? name : "element");
  node->fullName = SI_dbFormatFullName(node);
  if (SI_elemdictAddElem(dict, chapter, node, data, 0, nullptr, -1) < 0) SI_dbListNodeFree(node);
}

}  // namespace

int DK_scn2DB(DK_Scene* scene) {
  SI_ElemDict* dict = SI_elemdictCurrent();
  if (!scene || !dict) return 0;
  // Only root models are walked, not their children. The camera's element points inside the scene
  // structure itself, so the scene must outlive the dictionary's use.
  for (DK_Model* m = scene->models; m; m = m->nextRoot) addNamed(dict, SI_cid.MODELS, m->name, m);
  addNamed(dict, SI_cid.CAMERAS, "camera", &scene->camera);
  for (DK_Light* l = scene->lights; l; l = l->next) addNamed(dict, SI_cid.LIGHTS, l->name, l);
  return 1;
}

int SI_dbCheckWriteDescriptionFile(SI_DbInfo* db, SI_ElemDict* dict, SI_RelDict*, SI_Elem* scene, int force,
                                   std::int16_t* ask) {
  if (!db || !dict || !scene) return 0;
  SI_dbSetChapter(db, "SCENES");
  SI_dbfilepathBuild(db);
  SI_dbInfoGetNbVersions(db, "SCENES", 1);
  if (force) return 1;
  SI_ElemList* list = &dict->lists[SI_cid.SCENES];
  // Only a cancel answers 0; a skip still counts as going on. With force the name is never asked
  // for.
  return SI_dbFindSaveName(dict, list, SI_cid.SCENES, scene, db, ask, 1, nullptr) == SI_SAVE_CANCEL ? 0 : 1;
}

int SI_dbWriteDescriptionFile(SI_DbInfo* db, SI_ElemDict* dict, SI_RelDict*, SI_Elem* scene, int, std::int16_t) {
  if (!db || !dict || !scene || !scene->fileName || !scene->fileName->fullName) return 0;
  SI_dbSetChapter(db, "SCENES");
  SI_dbfilepathBuild(db);
  DK_Stream s;
  SI_dbfileWriteAscHeader(&s, SI_versionOutput, "SDSC");
  dk_printf(&s, "ELEMENTS \n");
  for (std::int32_t c = 0; c < dict->nbLists; ++c) {
    const SI_ElemList& l = dict->lists[c];
    // The scene is the file's own subject, so its chapter is not listed, nor is an empty one.
    if (c == SI_cid.SCENES || l.nbElems == 0) continue;
    dk_printf(&s, "   CHAPTER %s \n      NBELEM %d \n", l.name, l.nbElems);
    for (std::int32_t i = 0; i < l.nbElems; ++i)
      if (l.elems[i].fileName && l.elems[i].fileName->fullName)
        dk_printf(&s, "      %s \n", l.elems[i].fileName->fullName);
    dk_printf(&s, "   EndOfCHAPTER \n");
  }
  dk_printf(&s, "EndOfELEMENTS \n");
  const char* sub = scene->fileName->subDir ? scene->fileName->subDir : "";
  // No separator is added, so the chapter path and subDir must bring their own: "x/" + "" + "a"
  // gives "x/a.dsc".
  const std::string path = std::string(db->currentChapterPath) + sub + scene->fileName->fullName + ".dsc";
  return DK_streamSave(s, path.c_str()) ? 1 : 0;
}

std::int16_t SI_elemdictWriteExpressions(const char* path, SI_ElemDict*) {
  if (!path) return 0;
  DK_Stream s;
  SI_dbfileWriteAscHeader(&s, SI_versionOutput, "SEXP");
  return DK_streamSave(s, path) ? 1 : 0;
}
