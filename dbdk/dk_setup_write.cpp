// Setup files written from a scene: the "SSET" header and one rendering
// section holding every scene setting the setup reader copies into a
// scene, so that a scene saved without a setup file of its own reads back
// with the settings it had. Values the reader cannot take back (strings
// with a quote, longer than a quoted string holds) are left out.
#include <cstring>

#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_scene.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_setup.h"
#include "dbdk/dk_tokens.h"
#include "dbdk/dk_udf.h"

namespace {

double d(float v) { return static_cast<double>(v); }

bool quotable(const char* text) {
  return text && *text && !std::strchr(text, '\'') && std::strlen(text) <= static_cast<std::size_t>(DK_QUOTED_STRING_MAX);
}

void quoted(DK_Stream* s, const char* keyword, const char* text) {
  if (quotable(text)) dk_printf(s, "%s '%s'\n", keyword, text);
}

void flag(DK_Stream* s, const char* keyword, int value, const char* on, const char* off) {
  dk_printf(s, "%s %s\n", keyword, value ? on : off);
}

void value(DK_Stream* s, const char* keyword, float v) { dk_printf(s, "%s %.7g\n", keyword, d(v)); }

void value3(DK_Stream* s, const char* keyword, const float* v) {
  dk_printf(s, "%s %.7g %.7g %.7g\n", keyword, d(v[0]), d(v[1]), d(v[2]));
}

// A shader entry; `order` places it in its table (1 is the first slot).
void shader(DK_Stream* s, const char* keyword, const DK_Udf& u, int order) {
  dk_printf(s, "%s UDF_NAME '%s' UDF_ACTIVE %s UDF_INTERNAL %s UDF_ORDER %d\n", keyword, u.name,
            u.active ? "ACTIVE" : "INACTIVE", u.internal ? "INTERNAL" : "NON_INTERNAL", order);
}

// The count of a shader table and the shaders that can be written in it.
void shader_table(DK_Stream* s, const char* count, const char* keyword, const DK_Udf* shaders, int n) {
  int written = 0;
  for (int i = 0; shaders && i < n; ++i) written += quotable(shaders[i].name) ? 1 : 0;
  if (written == 0) return;
  dk_printf(s, "%s %d\n", count, written);
  int order = 0;
  for (int i = 0; i < n; ++i)
    if (quotable(shaders[i].name)) shader(s, keyword, shaders[i], ++order);
}

void picture(DK_Stream* s, const DK_Scene& scene) {
  const bool known = scene.pictureFormat >= 0 && scene.pictureFormat < SI_FILM_FORMATS;
  const int format = known ? scene.pictureFormat : SI_FMT_CUSTOM_ASPECT;
  dk_printf(s, "PICTURE FORMAT_TYPE %s", SI_fmtKeyword[format]);
  // The reader takes the aspect of a fixed format from its table; the two
  // custom formats carry theirs.
  if (format == SI_FMT_CUSTOM_ASPECT) dk_printf(s, " ASPECT %.7g", d(scene.pictureAspect));
  if (format == SI_FMT_CUSTOM_SIZE && scene.customHeight != 0.0f)
    dk_printf(s, " WIDTH %.7g HEIGHT %.7g", d(scene.customWidth), d(scene.customHeight));
  dk_printf(s, "\n");
}

}  // namespace

int DK_setupWriteStream(DK_Stream* s, const DK_Scene* scene) {
  if (!s || !scene) return 0;
  const DK_Scene& c = *scene;
  SI_dbfileWriteAscHeader(s, SI_versionOutput, "SSET");
  const bool known = c.renderingType >= 0 && c.renderingType <= DK_REN_MENTAL_RAY;
  dk_printf(s, "RENDERING_TYPE %s\n", SI_renKeyword[known ? c.renderingType : DK_REN_RENDERING_LINE]);
  dk_printf(s, "RENDERING_FRAME %d %d %d\n", c.renderingStartFrame, c.renderingEndFrame, c.renderingFrameStep);
  flag(s, "FRAME_BUFFER", c.frameBuffer, "ACTIVE", "INACTIVE");
  quoted(s, "OUTPUT_FILE", c.outputFile);
  dk_printf(s, "RESOLUTION %d %d\n", c.xResolution, c.yResolution);
  picture(s, c);
  value(s, "PIXEL_RATIO", c.pixelRatio);
  dk_printf(s, "MAX_RAY_DEPTH %d\nMAX_TRIA_DEPTH %d\nMAX_TREE_DEPTH %d\n", c.maxRayDepth, c.maxTriangleDepth,
            c.maxTreeDepth);
  quoted(s, "PRE_RENDERING", c.preRendering);
  quoted(s, "POST_RENDERING", c.postRendering);
  flag(s, "TIME_STATISTICS", c.timeStatistics, "YES", "NO");
  flag(s, "MEMORY_STATISTICS", c.memoryStatistics, "YES", "NO");
  flag(s, "TREE_STATISTICS", c.treeStatistics, "YES", "NO");
  flag(s, "LINE_STATISTICS", c.lineStatistics, "YES", "NO");
  dk_printf(s, "ANTIALIAS %s %d %d %.7g\n", c.antialiasingMode == 1 ? "ADAPTIVE" : "FIXED", c.filterLevel,
            c.antialiasingValue, d(c.antialiasingThreshold));
  flag(s, "BACK_CULLING", c.backCulling, "ACTIVE", "INACTIVE");
  flag(s, "FADE", c.fade, "ACTIVE", "INACTIVE");
  value(s, "FADE_START", c.fadeStart);
  value(s, "FADE_END", c.fadeEnd);
  value3(s, "FADE_COLOUR", c.fadeColour);
  value(s, "FADE_TRANSPARENCY", c.fadeTransparency);
  flag(s, "FOG", c.fog, "ACTIVE", "INACTIVE");
  value(s, "FOG_START", c.fogStart);
  value(s, "FOG_END", c.fogEnd);
  value3(s, "FOG_COLOUR", c.fogColour);
  value(s, "FOG_DENSITY", c.fogDensity);
  value(s, "FOG_BASE", c.fogBase);
  value(s, "FOG_THICKNESS", c.fogThickness);
  value3(s, "AMBIENCE", c.ambience);
  dk_printf(s, "MOTION_BLUR %d\n", c.motionBlur);
  value(s, "SHUTTER_SPEED", c.shutterSpeed);
  value(s, "MIN_MOVEMENT", c.minMovement);
  flag(s, "ON_FIELD", c.onField, "YES", "NO");
  dk_printf(s, "FIRST_FIELD %d\n", c.firstField);
  shader_table(s, "MR_OUTPUT_NUM", "MR_RENDER_SHADER", c.outputShaders, c.nbOutputShaders);
  shader_table(s, "MR_LENS_NUM", "MR_LENS_SHADER", c.lensShaders, c.nbLensShaders);
  if (c.atmosphereShader && quotable(c.atmosphereShader->name))
    shader(s, "MR_ATMOS_SHADER", *c.atmosphereShader, c.atmosphereShader->order);
  // The entry that ends the rendering section.
  dk_printf(s, "DITHERING %d %d %.7g\n", c.dithering[0], c.dithering[1], d(c.ditheringValue));
  return 1;
}

int DK_setupWriteFile(const char* path, const DK_Scene* scene) {
  if (!path || !scene) return 0;
  DK_Stream s;
  if (!DK_setupWriteStream(&s, scene)) return 0;
  return DK_streamSave(s, path) ? 1 : 0;
}
