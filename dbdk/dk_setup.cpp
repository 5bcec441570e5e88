// Setup files: the outer reader, its sections, the setup camera and the
// copy of the rendering settings into the scene being loaded.
#include "dbdk/dk_setup.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_host.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"
#include "dbdk/dk_udf.h"
#include "dbdk/dk_udf_dict.h"

namespace {

// Reads a setup file into global records and copies the rendering part into the scene being
// loaded. DK_setupReadStream makes a fresh setup camera, reads the header for the version, lets
// SI_asceneLoadSetup hand each keyword to its section reader, and then calls
// setup_copy_into_scene. The readers share one token buffer: a section that runs until an unknown
// keyword leaves that keyword there, and the main loop must handle it without reading again. The
// values stay in the globals until the next file overwrites them or SI_setupReset clears them.
constexpr float setup_start_aspects[SI_FILM_FORMATS] = {
    1.37f, 1.6667f, 1.85f, 2.19f, 1.364f, 1.364f, 1.3333f, 1.3333f, 1.777778f, 1.5f, 1.0f, 1.5f, 1.25f, 1.18f, 1.0f};

}  // namespace

// Writable, unlike the constant copy above from which SI_setupReset restores it. The index is the
// picture format, shared with the name and keyword tables below, so the three must keep the same
// order.
float SI_fmtAspect[SI_FILM_FORMATS] = {1.37f,     1.6667f, 1.85f, 2.19f, 1.364f, 1.364f, 1.3333f, 1.3333f,
                                       1.777778f, 1.5f,    1.0f,  1.5f,  1.25f,  1.18f,  1.0f};
const char* const SI_fmtName[SI_FILM_FORMATS] = {
    "35mm 1.37/1", "35mm 1.66/1", "35mm 1.85/1", "70mm Panavision", "70mm IMAX", "70mm OMNIMAX",  "NTSC",       "PAL",
    "HDTV",        "Slide 35mm",  "6cm X 6cm",   "6cm X 9cm",       "4 X 5",     "Custom aspect", "Custom size"};
const char* const SI_fmtKeyword[SI_FILM_FORMATS] = {
    "35MM_137", "35MM_166",   "35MM_185",  "70MM_PANAVISION", "70MM_IMAX", "70MM_OMNIMAX",  "NTSC",       "PAL",
    "HDTV",     "SLIDE_35MM", "6CM_X_6CM", "6CM_X_9CM",       "4IN_X_5IN", "CUSTOM_ASPECT", "CUSTOM_SIZE"};
// In the order of the DK_REN_ values: RENDERING_LINE stands at index 4, as DK_REN_RENDERING_LINE
// does.
const char* const SI_renKeyword[SI_RENDERING_TYPES] = {"WIRE_FRAME",      "HIDDEN_LINE",    "HIDDEN_LINE_FCT",
                                                       "DEPTHCUE",        "RENDERING_LINE", "HARDWARE_LINE",
                                                       "GHOST",           "ROTO_WIRE",      "ROTO_SHADE",
                                                       "MENTAL_RAY"};

// Filled by the section readers and the source of setup_copy_into_scene; it owns its strings,
// which SI_setupReset frees.
SI_RenderControl SI_defaultControl;
// Three groups of four: scaling in 0 to 3, rotation in 4 to 7, translation in 8 to 11.
float SI_glbIncrem[12];
SI_GlbDuplic SI_glbDuplic;
SI_GlbSchem SI_glbSchem;
short SI_active = 0;

static_assert(sizeof(long) >= sizeof(void*), "the process record's camera slot holds a pointer");

void si_setupMessage(const char* format, const char* token) {
  // The quoted token is cut so the whole line stays within 240 characters.
  char line[240];
  // A null token counts as empty text. With 160 characters of token and the terminator, 79 are
  // left for the fixed text of the format, which must take exactly one string.
  const std::string cut = std::string(token ? token : "").substr(0, 160);
  std::snprintf(line, sizeof line, format, cut.c_str());
  SI_statusDisplayMessage(line, 3);
  if (dk_verbose()) std::fprintf(DK_option.stream, "%s\n", line);
}

// ------------------------------------------------------------ setup camera

void SI_resetCamProjPlane(SI_SetupCamera* c) {
  if (!c) return;
  c->planeFlag = 0;
  c->planeDistance = c->projectionDistance;
  // The plane spans the full view angle, with fov taken in radians. A distance of 50 and a fov of
  // 0.7853982 give 2 * 50 * tan(0.3927), a height of about 41.42; an aspect of 1 makes the width
  // the same.
  c->planeHeight = static_cast<float>(2.0 * static_cast<double>(c->projectionDistance) *
                                      std::tan(static_cast<double>(c->fov) / 2.0));
  c->planeWidth = c->planeHeight * c->pictureAspect;
  c->planeOffset[0] = c->planeOffset[1] = 0.0f;
}

// Sets every field except name, so SI_newCamera can store the name first and an existing camera
// can be reset without leaking it.
void SI_resetCamera(SI_SetupCamera* c, int kind) {
  if (!c) return;
  c->flag1 = 0;
  c->kind = static_cast<short>(kind);
  c->values1[0] = c->values1[1] = 0.0f;
  c->value100 = 100.0f;
  for (float& v : c->values2) v = 0.0f;
  c->nearDistance = 0.1f;
  c->farDistance = 32768.0f;
  c->flag2 = 0;
  c->fov = kind == 1 ? 0.7853982f : 20.0f;
  c->flag3 = 0;
  c->values3[0] = c->values3[1] = 0.0f;
  c->value1 = 1.0f;
  c->pictureFormat = SI_FMT_CUSTOM_ASPECT;
  // Taken from the writable table, so a changed entry 13 shows up in cameras reset afterwards.
  c->customAspect = SI_fmtAspect[SI_FMT_CUSTOM_ASPECT];
  c->customWidth = c->customHeight = 1.0f;
  c->pictureAspect = 1.0f;
  c->value2 = 1.0f;
  c->word1 = 0;
  c->projectionDistance = 50.0f;
  c->lens[0] = 20.0f, c->lens[1] = 15.0f, c->lens[2] = 25.0f, c->lens[3] = 40.0f;
  c->fStop = 5.6f;
  c->focalDistance = 20.0f;
  c->flag4 = 0;
  c->words[0] = c->words[1] = 0;
  c->flag5 = 1;
  c->values4[0] = c->values4[1] = 0.0f;
  c->flag6 = 0;
  // Has to follow the projection distance, fov and picture aspect, because the plane is computed
  // from them.
  SI_resetCamProjPlane(c);
  c->last = 0;
}

// The caller owns the result and releases it with SI_disposeCamera. Null means there was no memory
// for the record; if only the name cannot be copied, the camera is still returned.
SI_SetupCamera* SI_newCamera(const char* name, int kind) {
  auto* c = static_cast<SI_SetupCamera*>(SI_calloc(1, sizeof(SI_SetupCamera)));
  if (!c) return nullptr;
  c->name = name ? dk_strdup(name) : nullptr;
  SI_resetCamera(c, kind);
  return c;
}

void SI_disposeCamera(SI_SetupCamera** camera) {
  if (!camera || !*camera) return;
  std::free((*camera)->name);
  std::free(*camera);
  *camera = nullptr;
}

namespace {

// The camera is owned here; the process record's slot mirrors it (a slot
// that others may overwrite is never what gets freed).
SI_SetupCamera* setup_setup_camera = nullptr;

// Stores the pointer without freeing the camera it replaces, so callers fetch the old one first
// and dispose of it afterwards.
void setup_set_setup_camera(SI_SetupCamera* camera) {
  setup_setup_camera = camera;
  if (SI_procData) SI_procData->setupCamera = static_cast<long>(reinterpret_cast<std::intptr_t>(camera));
}

}  // namespace

// Answers from the owning pointer, not from the process record's slot. Null before the first setup
// file, after SI_setupReset, or when the last camera could not be allocated.
SI_SetupCamera* SI_setupCamera() { return setup_setup_camera; }

namespace {

// ------------------------------------------------------------ sections

bool setup_next_token(DK_Stream* s) { return si_inToken(s) != 0; }
// A reference to the shared buffer, not a copy: its text changes with the next token read.
const std::string& setup_token() { return si_chrToken; }
// v starts at 0, so that is the result when si_inSvalue stores nothing.
short setup_read_short(DK_Stream* s) {
  short v = 0;
  si_inSvalue(s, &v);
  return v;
}

void setup_increments_section(DK_Stream* s) {
  static const char* const keywords[] = {"PREF_SCALING_INCREMENT", "PREF_ROTATION_INCREMENT",
                                         "PREF_TRANSLATION_INCREMENT"};
  while (setup_next_token(s)) {
    int which = -1;
    for (int i = 0; i < 3; ++i)
      if (setup_token() == keywords[i]) which = i;
    // The unknown keyword stays in the token buffer for SI_asceneLoadSetup.
    if (which < 0) return;
    // PREF_ROTATION_INCREMENT has which = 1, so its four values go to entries 4 to 7.
    for (int k = 0; k < 4; ++k) si_inFvalue(s, &SI_glbIncrem[4 * which + k]);
  }
}

void setup_schematic_section(DK_Stream* s) {
  SI_GlbSchem& g = SI_glbSchem;
  struct Wide {
    const char* keyword;
    int* field;
  };
  struct Narrow {
    const char* keyword;
    short* field;
  };
  // Two tables, because the fields differ in width and a pointer must match its field's type. A
  // new keyword goes into the table of its type.
  const Wide wide[] = {{"SCHEM_ORGANIZATION_TYPE", &g.organizationType},
                       {"SCHEM_REPARTITION_TYPE", &g.repartitionType},
                       {"SCHEM_REL_DISPLAY", &g.relDisplay},
                       {"SCHEM_SORT_TYPE", &g.sortType},
                       {"SCHEM_PREFIX_OPTION", &g.prefixOption}};
  const Narrow narrow[] = {{"SCHEM_AUTO_CLEAN", &g.autoClean},
                           {"SCHEM_RECUP_EMPTIES", &g.recupEmpties},
                           {"SCHEM_USE_DEF_COLORS", &g.useDefColors},
                           {"SCHEM_AUTO_SCROLL", &g.autoScroll},
                           {"SCHEM_PARALLEL_LINKS", &g.parallelLinks}};
  while (setup_next_token(s)) {
    bool known = false;
    for (const Wide& w : wide)
      if (setup_token() == w.keyword) *w.field = setup_read_short(s), known = true;
    // known holds back the later tests once a keyword has taken its value, as reading that value
    // may have changed the shared token.
    for (const Narrow& n : narrow)
      if (!known && setup_token() == n.keyword) *n.field = setup_read_short(s), known = true;
    if (!known && setup_token() == "SCHEM_UPDATE") {
      g.update = setup_read_short(s);
      // The mode follows the value read only while updateHold is 0; otherwise just update changes.
      if (g.updateHold == 0) g.updateMode = g.update;
      known = true;
    }
    if (!known) return;
  }
}

void setup_duplication_section(DK_Stream* s) {
  // The position of a keyword is its index in flags: DUP_LATTICE_DUP, for one, sets flags[15].
  // Reordering the list would send values to other flags.
  static const char* const keywords[23] = {
      "DUP_MATERIAL_DUP",  "DUP_MATERIAL_SHR",  "DUP_MATERIAL_ANIM", "DUP_TXT2DLCL_DUP",  "DUP_TXT2DLCL_SHR",
      "DUP_TXT2DLCL_ANIM", "DUP_TXT3DLCL_DUP",  "DUP_TXT3DLCL_SHR",  "DUP_TXT3DLCL_ANIM", "DUP_TXT2DGLB_DUP",
      "DUP_TXT2DGLB_SHR",  "DUP_TXT2DGLB_ANIM", "DUP_TXT3DGLB_DUP",  "DUP_TXT3DGLB_SHR",  "DUP_TXT3DGLB_ANIM",
      "DUP_LATTICE_DUP",   "DUP_LATTICE_ANIM",  "DUP_KLUSTER_DUP",   "DUP_KLUSTER_ANIM",  "DUP_USERDATA_DUP",
      "DUP_TRANSFO_ANIM",  "DUP_SHAPE_ANIM",    "DUP_DEFORM_ANIM"};
  SI_GlbDuplic& d = SI_glbDuplic;
  while (setup_next_token(s)) {
    short* field = nullptr;
    for (int i = 0; i < 23; ++i)
      if (setup_token() == keywords[i]) field = &d.flags[i];
    if (setup_token() == "DUP_CREATE_NULL") field = &d.createNull;
    if (setup_token() == "DUP_GEOMETRY_CURR") field = &d.geometryCurrent;
    if (setup_token() == "DUP_POLY_MERGE") field = &d.polyMerge;
    // The keyword is turned into a field pointer before the value is read, so no keyword test runs
    // on a token the value may have replaced.
    if (field) {
      *field = setup_read_short(s);
    } else if (setup_token() == "DUP_CONNECTION_TO") {
      d.connectionTo = setup_read_short(s);
    } else {
      return;
    }
  }
}

void setup_picture_preference(DK_Stream* s) {
  // All four values are read before the range check, so a rejected entry is still consumed and the
  // main loop goes on behind it.
  int format = 0;
  si_inIvalue(s, &format);
  float values[3] = {0.0f, 0.0f, 0.0f};
  for (float& v : values) si_inFvalue(s, &v);
  if (format < 0 || format >= SI_FILM_FORMATS) {
    // The format indexes the film table: one outside it is not taken.
    si_setupMessage("PREFERENCE_PICT_FMT: error, picture format %s outside the film-format table.",
                    std::to_string(format).c_str());
    return;
  }
  SI_SetupCamera* c = SI_setupCamera();
  if (!c) return;
  c->pictureFormat = format;
  // The aspect comes from the table, not from the file: format 8 gives 1.777778, while the file's
  // own first value is kept only in customAspect.
  c->pictureAspect = SI_fmtAspect[format];
  c->customAspect = values[0];
  c->customWidth = values[1];
  c->customHeight = values[2];
}

void setup_texture_display_section(DK_Stream* s) {
  while (setup_next_token(s)) {
    // t refers to the live token buffer, so it already holds the dropped value once the inner read
    // is done; nothing may compare it after that.
    const std::string& t = setup_token();
    if (t == "BLENDING" || t == "REPEAT" || t == "LOD" || t == "TXT_DPY_GLOBAL" || t == "TXT_DPY_LOCAL" ||
        t == "TXT_DPY_PREC" || t == "TXT_DPY_LOCAL_MODE" || t == "OPTIMISE_EDITING")
      setup_next_token(s);  // read and dropped
    else
      return;
  }
}

void setup_active_module(DK_Stream* s, float version) {
  SI_active = setup_read_short(s);
  // Module numbers are shifted for two ranges of file versions. In a 2.62 file 4 becomes 5; in a
  // 2.65 file 4 and above drop by one, so 6 becomes 5. Other versions, including the -1 used
  // before a header is read, keep the number as it stands.
  const double v = static_cast<double>(version);
  if (v > 2.613 && v < 2.64 && SI_active == 4)
    SI_active = 5;
  else if (v > 2.64 && v < 2.99907 && SI_active >= 4)
    --SI_active;
}

// Keywords followed by YES or NO into flags; a value other than those is
// reported once and leaves its flag.
bool setup_switch_entry(DK_Stream* s, const char* const* keywords, short* flags) {
  // Both arrays must have six entries, and keywords[i] belongs to flags[i].
  for (int i = 0; i < 6; ++i) {
    if (setup_token() != keywords[i]) continue;
    setup_next_token(s);
    if (setup_token() == "YES")
      flags[i] = 1;
    else if (setup_token() == "NO")
      flags[i] = 0;
    else
      si_setupMessage("renderGlobalsAsciiRead: error, token '%s'.", setup_token().c_str());
    // True even for a bad value, since the entry was consumed and the section goes on. Returning
    // here also keeps the value, now in the token buffer, from being compared with the remaining
    // keywords.
    return true;
  }
  return false;
}

void setup_global_switches_section(DK_Stream* s) {
  static const char* const keywords[6] = {"GLG_MATERIAL", "GLG_2D_TXT",  "GLG_3D_TXT",
                                          "GLG_REFLECT",  "GLG_REFRACT", "GLG_SHADOW"};
  // The condition does all the work: it reads a keyword, then its value, and stops at the first
  // token that is not a switch, leaving it for the main loop.
  while (setup_next_token(s) && setup_switch_entry(s, keywords, SI_defaultControl.globalSwitches)) {
  }
}

void setup_preview_section(DK_Stream* s) {
  static const char* const keywords[6] = {"PRW_MATERIAL", "PRW_2D_TXT",  "PRW_3D_TXT",
                                          "PRW_REFLECT",  "PRW_REFRACT", "PRW_SHADOW"};
  // Two plain numbers come first, before any keyword of the section.
  SI_defaultControl.previewValues[0] = setup_read_short(s);
  SI_defaultControl.previewValues[1] = setup_read_short(s);
  // The switches are optional: without PRW_GLOBALS the token just read is left for the main loop.
  if (!setup_next_token(s) || setup_token() != "PRW_GLOBALS") return;
  while (setup_next_token(s) && setup_switch_entry(s, keywords, SI_defaultControl.previewFlags)) {
  }
}

// What the rendering settings become in the scene.
char* setup_copy_or_null(const char* text) { return text ? dk_strdup(text) : nullptr; }

// A table's filled slots, in table order and without gaps: the count is
// the number of entries the array holds.
void setup_copy_shaders(SI_UdfEntry* const* table, int size, DK_Udf** array, int* count) {
  // Frees only the block of records, so setup_free_scene_shaders must have run on it with the old
  // count.
  std::free(*array);  // the scene's strings in it were freed by the caller
  *array = nullptr;
  *count = 0;
  int filled = 0;
  // Filled slots are counted first to size the array: a table of four with entries in slots 0 and
  // 2 gives an array of two, holding them at 0 and 1. A null table counts as empty.
  for (int i = 0; table && i < size; ++i) filled += table[i] ? 1 : 0;
  if (filled == 0) return;
  *array = static_cast<DK_Udf*>(dk_calloc(static_cast<std::size_t>(filled), sizeof(DK_Udf)));
  // The count is still 0 here, so a failed allocation leaves a consistent empty array.
  if (!*array) return;
  // The count goes up with each copied record, and the record copies its strings, so the scene
  // shares no memory with the dictionary entries.
  for (int i = 0; i < size; ++i)
    if (table[i]) si_setupUdfCopy(&(*array)[(*count)++], table[i]);
}

// Frees the strings but neither the block nor the pointers in it; setup_copy_shaders has to follow
// at once and drop the block.
void setup_free_scene_shaders(DK_Udf* array, int count) {
  for (int i = 0; array && i < count; ++i) {
    std::free(array[i].name);
    std::free(array[i].text);
  }
}

// The old text is freed before the new one is copied, so text must not point into *field. A null
// text leaves the field null.
void setup_replace(char** field, const char* text) {
  std::free(*field);
  *field = setup_copy_or_null(text);
}

// Overwrites the scene's rendering settings with those of the setup file. Strings and shaders are
// duplicated, so the scene and the control record can be freed independently.
void setup_copy_into_scene(DK_Scene* scene) {
  const SI_RenderControl& c = SI_defaultControl;
  const SI_SetupCamera* camera = SI_setupCamera();
  scene->renderingType = c.renderingType;
  scene->renderingStartFrame = c.renderingFrames[0];
  scene->renderingEndFrame = c.renderingFrames[1];
  scene->renderingFrameStep = c.renderingFrames[2];
  scene->frameBuffer = c.frameBuffer;
  // Cleared whatever the setup file says, although a new scene starts with 1.
  scene->pictureFlag = 0;
  setup_replace(&scene->outputFile, c.outputFile);
  scene->xResolution = c.resolution[0];
  scene->yResolution = c.resolution[1];
  scene->pixelRatio = c.pixelRatio;
  // Without a setup camera the scene keeps its own picture format, size and aspect.
  if (camera) {
    // The format indexes SI_fmtAspect below, so one outside the table falls back to the custom
    // aspect entry.
    const int format = camera->pictureFormat >= 0 && camera->pictureFormat < SI_FILM_FORMATS ? camera->pictureFormat
                                                                                             : SI_FMT_CUSTOM_ASPECT;
    scene->pictureFormat = format;
    // The custom width and height are taken for this one format; with others the scene's earlier
    // values remain.
    if (format == SI_FMT_CUSTOM_SIZE) {
      scene->customWidth = camera->customWidth;
      scene->customHeight = camera->customHeight;
    }
    // Looked up again from the checked format, so the camera's pictureAspect and customAspect are
    // not used here: format 7 gives 1.3333.
    scene->pictureAspect = SI_fmtAspect[format];
  }
  scene->maxRayDepth = c.maxRayDepth;
  scene->maxTriangleDepth = c.maxTriangleDepth;
  scene->maxTreeDepth = c.maxTreeDepth;
  setup_replace(&scene->preRendering, c.preRendering);
  setup_replace(&scene->postRendering, c.postRendering);
  scene->timeStatistics = c.timeStatistics;
  scene->memoryStatistics = c.memoryStatistics;
  scene->treeStatistics = c.treeStatistics;
  scene->lineStatistics = c.lineStatistics;
  // Folds the mode into the scene's three values: 0 and 1 stay, and anything else, such as 3 or
  // -1, becomes 2.
  scene->antialiasingMode = c.antialiasMode == 0 ? 0 : c.antialiasMode == 1 ? 1 : 2;
  scene->filterLevel = c.filterLevel;
  scene->antialiasingValue = c.antialiasValue;
  scene->antialiasingThreshold = c.antialiasThreshold;
  scene->backCulling = c.backCulling;
  scene->fade = c.fade;
  scene->fadeStart = c.fadeStart;
  scene->fadeEnd = c.fadeEnd;
  // The size is that of the control record's array, so the scene's array must be at least as
  // large; the same holds for the fog and ambience copies.
  std::memcpy(scene->fadeColour, c.fadeColour, sizeof c.fadeColour);
  scene->fadeTransparency = c.fadeTransparency;
  scene->fog = c.fog;
  scene->fogStart = c.fogStart;
  scene->fogEnd = c.fogEnd;
  std::memcpy(scene->fogColour, c.fogColour, sizeof c.fogColour);
  scene->fogDensity = c.fogDensity;
  scene->fogBase = c.fogBase;
  scene->fogThickness = c.fogThickness;
  std::memcpy(scene->ambience, c.ambience, sizeof c.ambience);
  scene->motionBlur = c.motionBlur;
  scene->shutterSpeed = c.shutterSpeed;
  scene->minMovement = c.minMovement;
  scene->onField = c.onField;
  scene->firstField = c.firstField;
  scene->dithering[0] = c.dithering[0];
  scene->dithering[1] = c.dithering[1];
  scene->ditheringValue = c.ditheringValue;
  // The strings go first, while the scene's old count still fits its old array; the next call
  // replaces both. An empty table in the setup therefore also empties the scene's list.
  setup_free_scene_shaders(scene->outputShaders, scene->nbOutputShaders);
  setup_copy_shaders(c.outputShaders, c.nbOutputShaders, &scene->outputShaders, &scene->nbOutputShaders);
  setup_free_scene_shaders(scene->lensShaders, scene->nbLensShaders);
  setup_copy_shaders(c.lensShaders, c.nbLensShaders, &scene->lensShaders, &scene->nbLensShaders);
  // Unlike the shader arrays, a setup without an atmosphere shader leaves the scene's own in
  // place.
  if (c.atmosphereShader) {
    DK_udfDispose(&scene->atmosphereShader);
    scene->atmosphereShader = DK_udfAllocate();
    if (scene->atmosphereShader) si_setupUdfCopy(scene->atmosphereShader, c.atmosphereShader);
  }
}

}  // namespace

// Overwrites the name and text pointers without freeing them, so d must be a new record or one
// whose strings are already released. A null on either side does nothing.
void si_setupUdfCopy(DK_Udf* d, const SI_UdfEntry* source) {
  if (!d || !source) return;
  d->name = setup_copy_or_null(source->name);
  d->text = setup_copy_or_null(source->text);
  d->active = source->active;
  d->internal = source->internal;
  d->order = static_cast<short>(source->order);
}

void SI_asceneLoadSetup(DK_Stream* s, float version) {
  if (!s || !setup_next_token(s)) return;
  for (;;) {
    // A copy, because the section readers change the shared token while this chain is still
    // choosing by it.
    const std::string t = setup_token();
    // Tells whether the reader consumed just its own entry, so that a new token is needed, or
    // stopped on the next keyword, which is already in the buffer.
    bool readNext = true;
    // For the standalone renderer the condition fails and the section's tokens are passed over one
    // by one, which leaves SI_glbIncrem as it was.
    if (t == "PREFERENCE_INCREMENTATION" && !SI_standaloneRenderer) {
      setup_increments_section(s);
      readNext = false;
    } else if (t == "SCHEMATIC") {
      setup_schematic_section(s);
      readNext = false;
    } else if (t == "DUPLICATE_SETUP" && !SI_standaloneRenderer) {
      setup_duplication_section(s);
      readNext = false;
    } else if (t == "PREFERENCE_PICT_FMT") {
      // Reads a fixed number of values and no keyword after them, so the next token is still to be
      // read.
      setup_picture_preference(s);
    } else if (t == "SHADE_SETUP_GLB") {
      setup_texture_display_section(s);
      readNext = false;
    } else if (t == "ACTIVE_MODULE") {
      setup_active_module(s, version);
    } else if (t == "RENDERING_TYPE") {
      // A result other than 1 is taken to mean that the next keyword is already in the token
      // buffer.
      readNext = SceneAsciiRead(s, &SI_defaultControl) == 1;
    } else if (t == "GLOBAL_SWITCHES") {
      setup_global_switches_section(s);
      readNext = false;
    } else if (t == "PREVIEW") {
      setup_preview_section(s);
      readNext = false;
    }
    // Anything else (the ignored sections' values among them) is passed
    // over one token at a time.
    if (readNext && !setup_next_token(s)) break;
    // A section that ended with the input has left no keyword behind; without this test the loop
    // would go on with an empty token. A last keyword that is still in the buffer gets its turn
    // first.
    if (!readNext && dk_ended(s) && setup_token().empty()) break;
    if (setup_token() == "EOF") break;
  }
  if (!SI_pipedFiles) SI_statusDisplayMessage(" ", 0);
}

int DK_setupReadStream(DK_Stream* s) {
  if (!s) return 0;
  // Each file makes a fresh setup camera; the one before is freed.
  SI_SetupCamera* previous = SI_setupCamera();
  // Made before the sections are read, since PREFERENCE_PICT_FMT writes into it. Kind 1 gives it
  // the fov of 0.7853982.
  SI_SetupCamera* camera = SI_newCamera("Perspective_def", 1);
  // The new camera takes over before the old one is freed, so neither the owning pointer nor the
  // slot refers to freed memory, even when the allocation failed and camera is null.
  setup_set_setup_camera(camera);
  SI_disposeCamera(&previous);
  // Stands for no known version: if the header leaves it, setup_active_module applies no shift.
  float version = -1.0f;
  SI_dbfileReadAscHeader(s, &version, nullptr);
  SI_asceneLoadSetup(s, version);
  // Without a scene being loaded the settings stay in the globals only, and the result is still 1.
  if (SIDK_GlbScn) setup_copy_into_scene(SIDK_GlbScn);
  return 1;
}

int DK_setupReadFile(const char* path) {
  // With piped files the path is ignored, even a null one, and the shared pipe is read instead.
  if (SI_pipedFiles) return DK_setupReadStream(SI_pipe);
  DK_Stream file;
  // 0 is returned before anything is touched, so the previous setup camera and settings survive a
  // file that cannot be loaded.
  if (!path || !DK_streamLoad(path, &file)) return 0;
  return DK_setupReadStream(&file);
}

void SI_setupReset() {
  SI_RenderControl& c = SI_defaultControl;
  for (char* text : {c.outputFile, c.preRendering, c.postRendering, c.mrLinkString, c.mrFileName}) std::free(text);
  // Frees only the tables of pointers, not the SI_UdfEntry records they point to.
  std::free(c.outputShaders);
  std::free(c.lensShaders);
  // Has to come after the frees: it drops the old pointers, so a second reset does not free them
  // again.
  c = SI_RenderControl{};
  SI_udfDictionaryReset();
  std::memset(SI_glbIncrem, 0, sizeof SI_glbIncrem);
  SI_glbDuplic = SI_GlbDuplic{};
  SI_glbSchem = SI_GlbSchem{};
  SI_active = 0;
  std::memcpy(SI_fmtAspect, setup_start_aspects, sizeof SI_fmtAspect);
  SI_SetupCamera* camera = SI_setupCamera();
  // The owning pointer and the slot are cleared first, so neither is left pointing at the camera
  // freed next.
  setup_set_setup_camera(nullptr);
  SI_disposeCamera(&camera);
}
