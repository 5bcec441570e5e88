// The rendering section of setup files and its picture block.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/dk_memory.h"
#include "dbdk/dk_setup.h"
#include "dbdk/dk_tokens.h"
#include "dbdk/dk_udf_dict.h"

namespace {

// What follows an entry: read the next token, the token after it is in
// hand already, or the section is over (with its result).
enum class ren_Then { Next, Held, End0, End1 };

// Moves the shared si_chrToken on by one word. Everything in this section reader works on that one
// global token, so a helper that reads ahead changes what its caller sees next.
bool ren_next_token(DK_Stream* s) { return si_inToken(s) != 0; }
const std::string& ren_token() { return si_chrToken; }

// Reads the word after a keyword and turns it into 1 or 0. An unknown word is used up and leaves
// the field as it was; with a null message it also passes without a report.
void ren_flag_word(DK_Stream* s, short* field, const char* on, const char* off, const char* message) {
  ren_next_token(s);
  if (ren_token() == on)
    *field = 1;
  else if (ren_token() == off)
    *field = 0;
  else if (message)
    si_setupMessage(message, ren_token().c_str());
}

void ren_yes_no(DK_Stream* s, short* field, const char* message) { ren_flag_word(s, field, "YES", "NO", message); }
void ren_active(DK_Stream* s, short* field, const char* message) {
  ren_flag_word(s, field, "ACTIVE", "INACTIVE", message);
}

// A number, or a function curve ("CURVE_TYPE", which stays in hand and
// ends the section); the token after the number is read.
ren_Then ren_value(DK_Stream* s, float* field) {
  // "CURVE_TYPE" in place of the number leaves the field alone. Held makes SceneAsciiRead pass the
  // word to ren_entry, which has no entry for it and ends the section, so the caller finds it in
  // si_chrToken.
  if (!ren_next_token(s) || ren_token() == "CURVE_TYPE") return ren_Then::Held;
  *field = dk_atof(ren_token().c_str());
  // SceneAsciiRead does not read after Held, so the keyword that follows the number has to be
  // fetched here.
  ren_next_token(s);
  return ren_Then::Held;
}

// Three numbers in a row, as in "FOG_COLOUR 0.2 0.4 0.6", which fills field[0] to field[2]. Only
// the first can give way to "CURVE_TYPE"; the other two are read as plain numbers.
ren_Then ren_value3(DK_Stream* s, float* field) {
  if (!ren_next_token(s) || ren_token() == "CURVE_TYPE") return ren_Then::Held;
  field[0] = dk_atof(ren_token().c_str());
  si_inFvalue(s, &field[1]);
  si_inFvalue(s, &field[2]);
  ren_next_token(s);
  return ren_Then::Held;
}

// The field takes over the string si_stringAsciiRead returns and frees the one it held, so it must
// hold null or a heap string, never a literal.
void ren_quoted(DK_Stream* s, char** field) {
  char* text = si_stringAsciiRead(s);
  if (!text) return;  // an empty string keeps the old one
  std::free(*field);
  *field = text;
}

// Repeated MR_LINK_STRING entries gather in one string with a newline between them: "a.so" and
// then "b.so" give "a.so", a newline, "b.so". SceneAsciiRead drops the string at the start of a
// section, so only the entries of one section add up.
void ren_append_link(DK_Stream* s, char** link) {
  char* text = si_stringAsciiRead(s);
  if (!text) return;
  std::string joined = *link ? std::string(*link) + "\n" + text : std::string(text);
  std::free(text);
  // The limit counts the joined text, newline included: 1500 characters held and 600 new ones make
  // 2101, cut to 1999, so 498 of the new ones remain.
  if (joined.size() > static_cast<std::size_t>(SI_LINK_STRING_MAX)) {
    si_setupMessage("SceneAsciiRead: link string cut to its first %s characters.",
                    std::to_string(SI_LINK_STRING_MAX).c_str());
    joined.resize(SI_LINK_STRING_MAX);
  }
  // The old string can go only now, since the joined text was built from it.
  std::free(*link);
  *link = dk_strndup(joined.data(), joined.size());
}

// The shader block after MR_ATMOS_SHADER, MR_RENDER_SHADER or
// MR_LENS_SHADER, into *target (a new dictionary entry when null).
ren_Then ren_shader_block(DK_Stream* s, SI_UdfEntry** target) {
  // The file ended right after the keyword: nothing is allocated yet, and a null target stays
  // null, which ren_place_shader accepts.
  if (!ren_next_token(s)) return ren_Then::End0;
  // An entry that is already there is changed in place, so a second MR_ATMOS_SHADER block
  // overwrites just the fields it names and keeps the others.
  if (!*target) *target = SI_udfAllocate();
  SI_UdfEntry scratch{};
  // Without an entry the block is still read, into the scratch record. Its UDF_ words would
  // otherwise reach ren_entry, which does not know them, and end the whole section.
  SI_UdfEntry* e = *target ? *target : &scratch;
  // The UDF_ words may come in any order and number. The first other word ends the block and stays
  // in hand as the next keyword of the section.
  for (;;) {
    if (ren_token() == "UDF_NAME") {
      ren_quoted(s, &e->name);
    } else if (ren_token() == "UDF_ACTIVE") {
      ren_active(s, &e->active, "SceneAsciiRead: error, unknown udf active token '%s'.");
    } else if (ren_token() == "UDF_INTERNAL") {
      ren_flag_word(s, &e->internal, "INTERNAL", "NON_INTERNAL",
                    "SceneAsciiRead: error, unknown udf internal token '%s'.");
    } else if (ren_token() == "UDF_ORDER") {
      // Read into a local first, so a value that can't be read leaves the entry's order unchanged.
      short order = 0;
      if (si_inSvalue(s, &order)) e->order = order;
    } else {
      break;
    }
    if (!ren_next_token(s)) break;
  }
  // These are null unless the scratch record stood in for a missing entry; then they hold the
  // strings read for it, which nothing else owns.
  std::free(scratch.name);
  std::free(scratch.text);
  return ren_Then::Held;
}

// A shader goes to the slot its order names (order 0: the first); one
// whose slot the table lacks, or that comes before its table, is dropped.
void ren_place_shader(SI_UdfEntry* e, SI_UdfEntry** table, int size, const char* keyword) {
  if (!e) return;
  // Orders count from 1 and slots from 0: order 3 goes to slot 2, orders 0 and 1 both to slot 0,
  // and a negative order gives -1, which the next test drops.
  const int slot = e->order > 0 ? e->order - 1 : e->order == 0 ? 0 : -1;
  if (!table || slot < 0 || slot >= size) {
    si_setupMessage("SceneAsciiRead: error, %s outside its shader table, dropped.", keyword);
    SI_udfRelease(e);
    return;
  }
  // Of two shaders with the same slot, the table keeps the later one.
  table[slot] = e;
}

// MR_OUTPUT_NUM, MR_LENS_NUM: a new table of n empty slots. A shader block
// takes several bytes of the file, so a count beyond its size is refused.
void ren_shader_table(DK_Stream* s, SI_UdfEntry*** table, int* size, const char* keyword) {
  int n = 0;
  // The count has to come before the shader blocks it is for, because ren_place_shader drops a
  // shader that finds no table. A count that can't be read leaves the old table in place.
  if (!si_inIvalue(s, &n)) return;
  if (n < 0 || static_cast<std::size_t>(n) > dk_size(s)) {
    si_setupMessage("SceneAsciiRead: error, shader count of %s refused.", keyword);
    return;
  }
  // Frees the array of pointers alone, not the entries they point to. A count of 0 leaves a null
  // table of size 0, so shaders that follow are dropped.
  std::free(*table);
  *table = n > 0 ? static_cast<SI_UdfEntry**>(dk_calloc(static_cast<std::size_t>(n), sizeof(SI_UdfEntry*))) : nullptr;
  *size = *table ? n : 0;
}

// names and values run in parallel, and the first match wins. The callers pass -1 as missing,
// which none of their values uses, so a negative result means an unknown word.
int ren_lookup(const std::string& word, const char* const* names, const int* values, int count, int missing) {
  for (int i = 0; i < count; ++i)
    if (word == names[i]) return values[i];
  return missing;
}

// Handles the one keyword in hand and tells SceneAsciiRead how to go on. Branches that stop right
// after their own values fall through to Next; those that had to read one token too far return
// Held.
ren_Then ren_entry(DK_Stream* s, SI_RenderControl* c) {
  // This must be a copy: the reads below overwrite si_chrToken, and some branches test t again
  // after them.
  const std::string t = ren_token();
  if (t == "RENDERING_TYPE") {
    static const int values[SI_RENDERING_TYPES] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    ren_next_token(s);
    const int type = ren_lookup(ren_token(), SI_renKeyword, values, SI_RENDERING_TYPES, -1);
    if (type >= 0) {
      c->renderingType = static_cast<short>(type);
    } else if (ren_token() == "SUBREGION") {
      // "SUBREGION" is accepted as a rendering type although SI_renKeyword is searched first: it
      // selects type 4 and switches on both subregion flags.
      c->renderingType = 4;
      c->subregion = c->drawSubregionOnRender = 1;
    } else {
      si_setupMessage("SceneAsciiRead: error, unknown ren type       si_chrToken '%s'.", ren_token().c_str());
    }
  } else if (t == "RENDERING_FRAME") {
    for (short& f : c->renderingFrames) si_inSvalue(s, &f);
  } else if (t == "SUBREGION_FRAME") {
    // Naming a frame is enough to turn the subregion on; the file needs no separate switch for it.
    c->subregion = 1;
    for (float& f : c->subregionFrame) si_inFvalue(s, &f);
    for (short& w : c->subregionFrameWords) si_inSvalue(s, &w);
  } else if (t == "DRAW_SUBR_ON_RENDER") {
    ren_yes_no(s, &c->drawSubregionOnRender, "SceneAsciiRead: error, unknown draw subr on rend  si_chrToken '%s'.");
  } else if (t == "FRAME_BUFFER") {
    ren_active(s, &c->frameBuffer, "SceneAsciiRead: error, unknown fbuffer active       si_chrToken '%s'.");
  } else if (t == "OUTPUT_FILE") {
    ren_quoted(s, &c->outputFile);
  } else if (t == "RESOLUTION") {
    si_inSvalue(s, &c->resolution[0]);
    si_inSvalue(s, &c->resolution[1]);
  } else if (t == "PICTURE") {
    // PictureAsciiRead expects its first token in hand. It stops at a token that is not its own,
    // so that token is held for the section, while the end of the file ends both.
    ren_next_token(s);
    return PictureAsciiRead(s, c) ? ren_Then::Held : ren_Then::End0;
  } else if (t == "PIXEL_RATIO") {
    si_inFvalue(s, &c->pixelRatio);
  } else if (t == "FILTER") {
    si_inSvalue(s, &c->filterLevel);
  } else if (t == "MAX_RAY_DEPTH") {
    si_inSvalue(s, &c->maxRayDepth);
  } else if (t == "MAX_TRIA_DEPTH") {
    si_inSvalue(s, &c->maxTriangleDepth);
  } else if (t == "MAX_TREE_DEPTH") {
    si_inSvalue(s, &c->maxTreeDepth);
  } else if (t == "PRE_RENDERING") {
    ren_quoted(s, &c->preRendering);
  } else if (t == "POST_RENDERING") {
    ren_quoted(s, &c->postRendering);
  } else if (t == "TIME_STATISTICS") {
    ren_yes_no(s, &c->timeStatistics, "SceneAsciiRead: error, unknown time stat       si_chrToken '%s'.");
  } else if (t == "MEMORY_STATISTICS") {
    ren_yes_no(s, &c->memoryStatistics, "SceneAsciiRead: error, unknown memory stat       si_chrToken '%s'.");
  } else if (t == "TAG_FILE") {
    ren_yes_no(s, &c->tagFile, "SceneAsciiRead: error, unknown tag file       si_chrToken '%s'.");
  } else if (t == "TREE_STATISTICS") {
    ren_yes_no(s, &c->treeStatistics, "SceneAsciiRead: error, unknown tree stat       si_chrToken '%s'.");
  } else if (t == "LINE_STATISTICS") {
    ren_yes_no(s, &c->lineStatistics, "SceneAsciiRead: error, unknown line stat       si_chrToken '%s'.");
  } else if (t == "ANTIALIAS") {
    ren_next_token(s);
    if (ren_token() == "FIXED")
      c->antialiasMode = 0;
    else if (ren_token() == "ADAPTIVE")
      c->antialiasMode = 1;
    else
      si_setupMessage("SceneAsciiRead: error, unknown antialias       si_chrToken '%s'.", ren_token().c_str());
    // The three numbers are read even after an unknown mode word, to keep the reader in step.
    // "ANTIALIAS ADAPTIVE 2 3 0.1" gives mode 1, filterLevel 2, antialiasValue 3 and threshold
    // 0.1. FILTER sets the same filterLevel, so the later of the two entries counts.
    si_inSvalue(s, &c->filterLevel);
    si_inSvalue(s, &c->antialiasValue);
    si_inFvalue(s, &c->antialiasThreshold);
  } else if (t == "BACK_CULLING") {
    ren_active(s, &c->backCulling, "SceneAsciiRead: error, unknown back culling       si_chrToken '%s'.");
  } else if (t == "FADE") {
    ren_active(s, &c->fade, "SceneAsciiRead: error, unknown fade active       si_chrToken '%s'.");
  } else if (t == "FADE_START") {
    return ren_value(s, &c->fadeStart);
  } else if (t == "FADE_END") {
    return ren_value(s, &c->fadeEnd);
  } else if (t == "FADE_TRANSPARENCY") {
    return ren_value(s, &c->fadeTransparency);
  } else if (t == "FADE_COLOUR") {
    return ren_value3(s, c->fadeColour);
  } else if (t == "FOG") {
    ren_active(s, &c->fog, "SceneAsciiRead: error, unknown fog active       si_chrToken '%s'.");
  } else if (t == "FOG_START") {
    return ren_value(s, &c->fogStart);
  } else if (t == "FOG_END") {
    return ren_value(s, &c->fogEnd);
  } else if (t == "FOG_DENSITY") {
    return ren_value(s, &c->fogDensity);
  } else if (t == "FOG_BASE") {
    return ren_value(s, &c->fogBase);
  } else if (t == "FOG_THICKNESS") {
    return ren_value(s, &c->fogThickness);
  } else if (t == "FOG_COLOUR") {
    return ren_value3(s, c->fogColour);
  } else if (t == "AMBIENCE") {
    return ren_value3(s, c->ambience);
  } else if (t == "MOTION_BLUR") {
    si_inSvalue(s, &c->motionBlur);
  } else if (t == "SHUTTER_SPEED") {
    si_inFvalue(s, &c->shutterSpeed);
  } else if (t == "MIN_MOVEMENT") {
    si_inFvalue(s, &c->minMovement);
  } else if (t == "ON_FIELD") {
    ren_yes_no(s, &c->onField, "SceneAsciiRead: error, unknown on field       si_chrToken '%s'.");
  } else if (t == "FIRST_FIELD") {
    si_inSvalue(s, &c->firstField);
  } else if (t == "MR_VERBOSE") {
    ren_active(s, &c->mrVerbose, "SceneAsciiRead: error, unknown verbose token '%s'.");
  } else if (t == "MR_CONTOUR" || t == "MR_NORMAL" || t == "MR_ZPIC") {
    // The three keywords share one message and differ only in the field they set.
    short* field = t == "MR_CONTOUR" ? &c->mrContour : t == "MR_NORMAL" ? &c->mrNormal : &c->mrZPic;
    ren_active(s, field, "SceneAsciiRead: error, unknown scanline token '%s'.");
  } else if (t == "MR_TRACER") {
    ren_active(s, &c->mrTracer, "SceneAsciiRead: error, unknown trace token '%s'.");
  } else if (t == "MR_SHADOW") {
    ren_active(s, &c->mrShadow, "SceneAsciiRead: error, unknown shadow token '%s'.");
  } else if (t == "MR_FACE") {
    static const char* const names[] = {"MR_BOTH", "MR_FRONT", "MR_BACK"};
    static const int values[] = {3, 1, 2};
    ren_next_token(s);
    const int face = ren_lookup(ren_token(), names, values, 3, -1);
    if (face >= 0)
      c->mrFace = face;
    else
      si_setupMessage("SceneAsciiRead: error, unknown face token '%s'.", ren_token().c_str());
  } else if (t == "MR_FILE_OUTPUT" || t == "MR_FILE_OUTPUT_PER_FRAME") {
    ren_active(s, t == "MR_FILE_OUTPUT" ? &c->mrFileOutput : &c->mrFileOutputPerFrame, nullptr);
  } else if (t == "MR_FILENAME") {
    // Unlike the strings read by ren_quoted, an empty name does not keep the old one: it becomes
    // "out.mi", duplicated on the heap so that the next entry can free it.
    char* name = si_stringAsciiRead(s);
    std::free(c->mrFileName);
    c->mrFileName = name ? name : dk_strdup("out.mi");
  } else if (t == "MR_DESATURATE") {
    ren_active(s, &c->mrDesaturate, "SceneAsciiRead: error, unknown desaturate token '%s'.");
  } else if (t == "MR_ADAPTIVE") {
    ren_active(s, &c->mrAdaptive, "SceneAsciiRead: error, unknown adaptive token '%s'.");
  } else if (t == "MR_THRESHOLD") {
    return ren_value3(s, c->mrThreshold);
  } else if (t == "MR_TRANSMIT") {
    return ren_value3(s, c->mrTransmit);
  } else if (t == "MR_ATMOS_SHADER") {
    return ren_shader_block(s, &c->atmosphereShader);
  } else if (t == "MR_OUTPUT_NUM") {
    ren_shader_table(s, &c->outputShaders, &c->nbOutputShaders, "MR_OUTPUT_NUM");
  } else if (t == "MR_LENS_NUM") {
    ren_shader_table(s, &c->lensShaders, &c->nbLensShaders, "MR_LENS_NUM");
  } else if (t == "MR_RENDER_SHADER" || t == "MR_LENS_SHADER") {
    // Starts as null so that each block gets an entry of its own. The slot is known only once
    // UDF_ORDER has been read, so the shader is placed after the whole block.
    SI_UdfEntry* e = nullptr;
    const ren_Then then = ren_shader_block(s, &e);
    if (t == "MR_RENDER_SHADER")
      ren_place_shader(e, c->outputShaders, c->nbOutputShaders, "MR_RENDER_SHADER");
    else
      ren_place_shader(e, c->lensShaders, c->nbLensShaders, "MR_LENS_SHADER");
    // The result of the block is passed on, because a finished block has already read the next
    // keyword.
    return then;
  } else if (t == "MR_ANTIALIAS" || t == "MR_MOTION_BLUR") {
    // No message here: "ACTIVE" gives 1 and every other word 0, so an unknown word switches the
    // setting off instead of keeping it.
    ren_next_token(s);
    (t == "MR_ANTIALIAS" ? c->mrAntialias : c->mrMotionBlur) = ren_token() == "ACTIVE" ? 1 : 0;
  } else if (t == "DITHERING") {
    si_inIvalue(s, &c->dithering[0]);
    si_inIvalue(s, &c->dithering[1]);
    si_inFvalue(s, &c->ditheringValue);
    // DITHERING closes the section, so rendering keywords after it are not read by this call.
    // DK_setupWriteStream writes it last for that reason.
    return ren_Then::End1;
  } else if (t == "MR_LINK_STRING") {
    ren_append_link(s, &c->mrLinkString);
  } else if (t == "Z_CHANNEL") {
    ren_yes_no(s, &c->zChannel, "SceneAsciiRead: error, unknown Z Channel\t\t     si_chrToken '%s'.");
  } else {
    struct Int32 {
      const char* keyword;
      int* field;
    };
    // Keywords followed by a single integer. The table is built on each call because it holds
    // addresses inside the control record passed in; a new setting of this kind needs just one
    // more row.
    const Int32 ints[] = {{"MR_MAX_SAMPLE", &c->mrMaxSample},
                          {"MR_MIN_SAMPLE", &c->mrMinSample},
                          {"MR_FILTER_TYPE", &c->mrFilterType},
                          {"MR_THREADS", &c->mrThreads},
                          {"MR_NICE", &c->mrNice},
                          {"MR_RAY_REFLECTED", &c->mrRayReflected},
                          {"MR_RAY_REFRACTED", &c->mrRayRefracted},
                          {"MR_RAY_SHADOW", &c->mrRayShadow},
                          {"MR_ACCEL_METHOD", &c->mrAccelMethod},
                          {"MR_PRIMARY_RAY", &c->mrPrimaryRay},
                          {"MR_SECONDARY_RAY", &c->mrSecondaryRay},
                          {"MR_BSPDEPTH", &c->mrBspDepth},
                          {"MR_BSPSIZE", &c->mrBspSize},
                          {"MR_MEMORY_LIMIT", &c->mrMemoryLimit},
                          {"MR_DITHERING", &c->mrDithering},
                          {"MR_FILE_OUTPUT_TYPE", &c->mrFileOutputType}};
    for (const Int32& i : ints)
      if (t == i.keyword) return si_inIvalue(s, i.field), ren_Then::Next;
    struct Real {
      const char* keyword;
      float* field;
    };
    const Real reals[] = {{"MR_FILTER_WIDTH", &c->mrFilterWidth},
                          {"MR_FILTER_HEIGHT", &c->mrFilterHeight},
                          {"MR_CONTLINEW", &c->mrContourLineWidth},
                          {"MR_CONTDEPTH", &c->mrContourDepth},
                          {"MR_GAMMA", &c->mrGamma},
                          {"MR_SHUTTER", &c->mrShutter},
                          {"MR_REFRACTION_REAL", &c->mrRefractionReal},
                          {"MR_REFRACTION_IMAGINARY", &c->mrRefractionImaginary}};
    for (const Real& r : reals)
      if (t == r.keyword) return si_inFvalue(s, r.field), ren_Then::Next;
    return ren_Then::End0;  // a token of no entry ends the section
  }
  return ren_Then::Next;
}

}  // namespace

// Runs the section one keyword at a time, starting with the one already in si_chrToken. Settings
// the section does not name keep their values from earlier files.
int SceneAsciiRead(DK_Stream* s, SI_RenderControl* c) {
  if (!s || !c) return 0;
  c->pictureBlock = 0;
  // The link string is appended to rather than overwritten, so without this a second section would
  // add to the strings of the first.
  std::free(c->mrLinkString);
  c->mrLinkString = nullptr;
  for (;;) {
    const ren_Then then = ren_entry(s, c);
    if (then == ren_Then::End0) return 0;
    if (then == ren_Then::End1) return 1;
    // Only Next reads a token. Reading after Held as well would skip the keyword that is already
    // in hand.
    if (then == ren_Then::Next && !ren_next_token(s)) return 0;
  }
}

// Reads the format words into the setup camera and works out the picture aspect when the block
// ends. The control record only receives the mark that a block was there.
int PictureAsciiRead(DK_Stream* s, SI_RenderControl* c) {
  if (!s || !c) return 0;
  c->pictureBlock = 1;
  SI_SetupCamera scratch{};
  SI_resetCamera(&scratch, 1);
  // Without a setup camera the words go to a scratch one, so the block is still read through and
  // the custom aspects still reach SI_fmtAspect.
  SI_SetupCamera* camera = SI_setupCamera() ? SI_setupCamera() : &scratch;
  bool seen = false;
  for (;;) {
    // A reference to the shared token, so its text changes with every read below; it is compared
    // before a branch reads on.
    const std::string& t = ren_token();
    if (t == "FORMAT_TYPE") {
      if (!ren_next_token(s)) return 0;
      int format = -1;
      for (int i = 0; i < SI_FILM_FORMATS; ++i)
        if (ren_token() == SI_fmtKeyword[i]) format = i;
      if (format >= 0)
        camera->pictureFormat = format;
      else
        si_setupMessage("PictureAsciiRead: error, unknown picture format '%s'.", ren_token().c_str());
    } else if (t == "ASPECT") {
      // The aspect is stored in the process-wide table as well, where the end of the block looks
      // it up, so ASPECT may come before or after FORMAT_TYPE.
      if (si_inFvalue(s, &camera->customAspect)) SI_fmtAspect[SI_FMT_CUSTOM_ASPECT] = camera->customAspect;
    } else if (t == "WIDTH") {
      // Either word renews the ratio from the two values the camera holds at that moment. With
      // WIDTH 720 and then HEIGHT 576, the first uses the old height and the second settles entry
      // 14 at 720 / 576 = 1.25.
      if (si_inFvalue(s, &camera->customWidth) && camera->customHeight != 0.0f)
        SI_fmtAspect[SI_FMT_CUSTOM_SIZE] = camera->customWidth / camera->customHeight;
    } else if (t == "HEIGHT") {
      // A height of 0 gives no aspect: the table keeps the one it has.
      if (si_inFvalue(s, &camera->customHeight) && camera->customHeight != 0.0f)
        SI_fmtAspect[SI_FMT_CUSTOM_SIZE] = camera->customWidth / camera->customHeight;
    } else {
      // If the very first token is not a picture word, it is passed over and the section goes on
      // with the one after it. Once a picture word has been read, the foreign token stays in hand.
      if (!seen) ren_next_token(s);
      // The format is checked before it indexes the table; a number outside 0 to 14 takes the
      // custom aspect of entry 13. The lookup waits for the end of the block because the words
      // that change entries 13 and 14 may follow the format.
      const int format = camera->pictureFormat >= 0 && camera->pictureFormat < SI_FILM_FORMATS ? camera->pictureFormat
                                                                                               : SI_FMT_CUSTOM_ASPECT;
      camera->pictureAspect = SI_fmtAspect[format];
      std::free(scratch.name);
      return 1;
    }
    if (!ren_next_token(s)) return 0;
    seen = true;
  }
}
