// Light records and their chunk.
#include "dbdk/dk_light.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_fitting.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_spline.h"
#include "dbdk/dk_tokens.h"
#include "dbdk/dk_udf.h"

namespace {

// Builds, frees, writes and reads lights as a chunk of 16-bit tags with their values, closed by
// tag 0. Writing goes through small helpers that put the tag ahead of its value; reading loops
// over the tags and hands each to one switch that stores the value in the light. A tag gives no
// payload size, so both sides must agree on what follows it, and the reader consumes values even
// where it drops them. A light owns its strings, paths, curves, constraints, shader and sun data,
// which are freed together.
void light_free_sun_data(DK_LightSunData** data) {
  if (!*data) return;
  std::free((*data)->text);
  std::free(*data);
  *data = nullptr;
}

// Frees what the light points to but not the record itself, because the reader also uses it for a
// light on the stack. The string pointers keep their old values, so the record must not be used
// afterwards.
void light_free_contents(DK_Light* l) {
  std::free(l->name);
  std::free(l->prefix);
  std::free(l->positionConstraintName);
  std::free(l->interestConstraintName);
  std::free(l->positionPathModel);
  std::free(l->interestPathModel);
  DK_splineDispose(&l->positionPath);
  DK_splineDispose(&l->interestPath);
  DK_constraintDispose(&l->constraints);
  DK_fcurveArrayDispose(l->fcv, DK_LIGHT_CURVES);
  DK_actFcurveArrayDispose(l->active_fcv, DK_LIGHT_CURVES);
  DK_udfDispose(&l->shader);
  light_free_sun_data(&l->sunData);
}

void light_write_tag(DK_Stream* s, int tag) { dk_writeI16(s, static_cast<std::int16_t>(tag)); }
void light_write_value(DK_Stream* s, int tag, float v) {
  light_write_tag(s, tag);
  valueBinaryWrite(s, v, nullptr);
}
// The int is cut to 16 bits: 70000 would go out as 4464.
void light_write_i16(DK_Stream* s, int tag, int v) {
  light_write_tag(s, tag);
  dk_writeI16(s, static_cast<std::int16_t>(v));
}
void light_write_i32(DK_Stream* s, int tag, int v) {
  light_write_tag(s, tag);
  dk_writeI32(s, v);
}
void light_write_value3(DK_Stream* s, int tag, const float* v) {
  light_write_tag(s, tag);
  value3BinaryWrite(s, v[0], v[1], v[2]);
}

// The layout follows areaType: 12 floats for 0, one for 1, four for 2 and none for other types.
// The reader chooses by the type it holds at that moment, so tag 31 has to come before tag 34.
void light_write_area_geometry(DK_Stream* s, const DK_Light* l) {
  const float* g = l->areaGeometry;
  switch (l->areaType) {
    case 0:
      for (int i = 0; i < 4; ++i) value3BinaryWrite(s, g[3 * i], g[3 * i + 1], g[3 * i + 2]);
      break;
    case 1: valueBinaryWrite(s, g[0], nullptr); break;
    case 2:
      value3BinaryWrite(s, g[0], g[1], g[2]);
      valueBinaryWrite(s, g[3], nullptr);
      break;
    default: break;  // no geometry
  }
}

// Must mirror the writer's switch float for float, since the tag gives no size.
void light_read_area_geometry(DK_Stream* s, DK_Light* l) {
  float* g = l->areaGeometry;
  switch (l->areaType) {
    case 0:
      for (int i = 0; i < 4; ++i) value3BinaryRead(s, &g[3 * i], &g[3 * i + 1], &g[3 * i + 2]);
      break;
    case 1: valueBinaryRead(s, &g[0]); break;
    case 2:
      value3BinaryRead(s, &g[0], &g[1], &g[2]);
      valueBinaryRead(s, &g[3]);
      break;
    default: break;
  }
}

// A null out still takes the four bytes, which keeps the stream in step; a failed read leaves *out
// alone.
bool light_read_i32(DK_Stream* s, int* out) {
  std::int32_t v = 0;
  if (!dk_readI32(s, &v)) return false;
  if (out) *out = v;
  return true;
}

bool light_read_i16(DK_Stream* s, int* out) {
  std::int16_t v = 0;
  if (!dk_readI16(s, &v)) return false;
  if (out) *out = v;
  return true;
}

// One field of a chunk into l (a scratch light when the real one could not
// be allocated: everything is read the same way and dropped).
void light_read_field(DK_Stream* s, DK_Light* l, int tag, DK_Prototype** udfPrototype) {
  int word = 0;
  switch (tag) {
    case 1:
      // A repeated tag replaces the name, so the earlier string is freed first.
      std::free(l->name);
      l->name = SI_stringBinaryRead(s);
      break;
    case 2:
      if (!light_read_i16(s, &l->type)) break;
      if (l->type == DK_LIGHT_SUN) {
        // A repeated type 4 starts a new record: the earlier one is freed.
        light_free_sun_data(&l->sunData);
        // Tags 24 to 28 store their values only when this record exists, so the type has to be
        // read before them.
        l->sunData = static_cast<DK_LightSunData*>(dk_calloc(1, sizeof(DK_LightSunData)));
      }
      break;
    case 3: value3BinaryRead(s, &l->colour[0], &l->colour[1], &l->colour[2]); break;
    case 4: valueBinaryRead(s, &l->falloffStart); break;
    case 5: valueBinaryRead(s, &l->falloffEnd); break;
    case 6: valueBinaryRead(s, &l->shadowFactor); break;
    case 7: positionBinaryRead(s, l->position); break;
    case 8: positionBinaryRead(s, l->interest); break;
    case 9: valueBinaryRead(s, &l->cone); break;
    case 10: valueBinaryRead(s, &l->spread); break;
    // Tags 11 to 15 and 22 have no field in the light; their values are read only to get past
    // them.
    case 11:
    case 15: valueBinaryRead(s, nullptr); break;
    case 12:
    case 13:
    case 14: light_read_i16(s, nullptr); break;
    case 16: light_read_i16(s, &l->shadowType); break;
    case 17: light_read_i16(s, &l->shadowMapResolution); break;
    case 18: light_read_i16(s, &l->shadowFilterSize); break;
    case 19: light_read_i16(s, &l->shadowFilterStep); break;
    case 20: valueBinaryRead(s, &l->shadowFadeStart); break;
    case 21: valueBinaryRead(s, &l->shadowFadeRate); break;
    case 22: light_read_i16(s, nullptr), light_read_i16(s, nullptr); break;
    // The comma runs the two reads left to right, so flags[0] gets the first word on file.
    case 23: light_read_i16(s, &l->flags[0]), light_read_i16(s, &l->flags[1]); break;
    case 24: {
      // The string is read before the test, since it has to leave the stream with or without a sun
      // record.
      char* text = SI_stringBinaryRead(s);
      if (l->sunData) {
        std::free(l->sunData->text);
        l->sunData->text = text;
      } else {
        std::free(text);
      }
      break;
    }
    case 25: light_read_i32(s, l->sunData ? &l->sunData->word1 : nullptr); break;
    case 26: light_read_i32(s, l->sunData ? &l->sunData->word2 : nullptr); break;
    case 27:
      if (light_read_i16(s, &word) && l->sunData) l->sunData->word3 = static_cast<short>(word);
      break;
    case 28: light_read_i32(s, l->sunData ? &l->sunData->word4 : nullptr); break;
    case 29: {
      // Made at the first shader tag and reused by later ones; DK_lightBinaryRead disposes of it
      // after its loop.
      if (!*udfPrototype) DK_prototypeInitUDF(udfPrototype, 1);
      DK_Udf* shader = DK_udfReadBinary(s, *udfPrototype);
      DK_udfDispose(&l->shader);
      l->shader = shader;
      break;
    }
    case 30: light_read_i32(s, &l->areaLight); break;
    case 31: light_read_i32(s, &l->areaType); break;
    case 32: light_read_i32(s, &l->areaUSamples); break;
    case 33: light_read_i32(s, &l->areaVSamples); break;
    case 34: light_read_area_geometry(s, l); break;
    case 35: light_read_i32(s, &l->areaLocal); break;
    case 36: value3BinaryRead(s, &l->areaScale[0], &l->areaScale[1], &l->areaScale[2]); break;
    case 37: value3BinaryRead(s, &l->areaRotation[0], &l->areaRotation[1], &l->areaRotation[2]); break;
    case 38:
      // Row by row: value 6, counted from 0, lands in areaMatrix[1][2].
      for (int i = 0; i < 16; ++i) valueBinaryRead(s, &l->areaMatrix[i / 4][i % 4]);
      break;
    case 39: light_read_i32(s, &l->areaSelected); break;
    default: break;  // no payload
  }
}

}  // namespace

DK_Light* DK_lightAllocate() {
  auto* l = static_cast<DK_Light*>(dk_calloc(1, sizeof(DK_Light)));
  if (!l) return nullptr;
  // Fields not set here stay 0 or null from the zeroed allocation.
  l->type = DK_LIGHT_POINT;
  l->colour[0] = l->colour[1] = l->colour[2] = 1.0f;
  l->falloffStart = l->falloffEnd = 10000.0f;
  l->shadowFactor = 0.75f;
  // In radians: about 30 degrees for the cone and 5 for the spread.
  l->cone = 0.523598f;
  l->spread = 0.087266f;
  l->shadowType = 1;
  l->shadowMapResolution = 500;
  l->shadowFilterSize = 10;
  l->shadowFilterStep = 2;
  l->shadowFadeStart = 0.5f;
  l->shadowFadeRate = 1.0f;
  l->wireColour = 490;
  l->lineType = 2;
  l->flags[1] = 1;
  // Type 3 has no geometry, so for a fresh light nothing follows tag 34.
  l->areaType = 3;
  l->areaUSamples = l->areaVSamples = 3;
  l->areaScale[0] = l->areaScale[1] = l->areaScale[2] = 1.0f;
  for (int i = 0; i < 4; ++i) l->areaMatrix[i][i] = 1.0f;
  return l;
}

void DK_lightDispose(DK_Light** light) {
  if (!light) return;
  for (DK_Light* l = *light; l;) {
    DK_Light* next = l->next;
    light_free_contents(l);
    std::free(l);
    l = next;
  }
  *light = nullptr;
}

int DK_lightBinaryWrite(DK_Stream* s, const DK_Light* l) {
  if (!s || !l) return 0;
  light_write_tag(s, 1);
  SI_stringBinaryWrite(s, l->name);
  light_write_i16(s, 2, l->type);
  light_write_value3(s, 3, l->colour);
  light_write_value(s, 4, l->falloffStart);
  light_write_value(s, 5, l->falloffEnd);
  light_write_value(s, 6, l->shadowFactor);
  light_write_tag(s, 7);
  positionBinaryWrite(s, l->position);
  light_write_tag(s, 8);
  positionBinaryWrite(s, l->interest);
  // A light of another type keeps its cone and spread in memory only; read back, it has the
  // defaults.
  if (l->type == DK_LIGHT_SPOT) {
    light_write_value(s, 9, l->cone);
    light_write_value(s, 10, l->spread);
  }
  light_write_i16(s, 16, l->shadowType);
  light_write_i16(s, 17, l->shadowMapResolution);
  light_write_i16(s, 18, l->shadowFilterSize);
  light_write_i16(s, 19, l->shadowFilterStep);
  light_write_value(s, 20, l->shadowFadeStart);
  light_write_value(s, 21, l->shadowFadeRate);
  light_write_tag(s, 23);
  dk_writeI16(s, static_cast<std::int16_t>(l->flags[0]));
  dk_writeI16(s, static_cast<std::int16_t>(l->flags[1]));
  // Widened, the single-precision 2.65 lies above the double 2.65: files
  // of 2.65 carry the shader and area tags, those of 2.62 do not.
  if (static_cast<double>(SI_versionOutput) > 2.65) {
    light_write_tag(s, 29);
    if (DK_udfOldForm(static_cast<double>(SI_versionOutput))) {
      // Readers of 2.65 and 2.66 files take the older body and drop it: a
      // body of the newer form would put the rest of the chunk out of step.
      SI_stringBinaryWrite(s, l->shader ? l->shader->name : nullptr);
      SI_stringBinaryWrite(s, nullptr);
      SI_stringBinaryWrite(s, nullptr);
      // A light without a shader still writes every field of the body, with null names and zeros,
      // because the reader expects a body after tag 29.
      dk_writeI16(s, l->shader ? l->shader->active : 0);
      dk_writeI32(s, l->shader ? l->shader->order : 0);
    } else {
      DK_Prototype* prototype = nullptr;
      DK_prototypeInitUDF(&prototype, 1);
      DK_udfWriteBinary(s, prototype, l->shader);
      DK_prototypeDispose(&prototype);
    }
    light_write_i32(s, 30, l->areaLight);
    light_write_i32(s, 31, l->areaType);
    light_write_i32(s, 32, l->areaUSamples);
    light_write_i32(s, 33, l->areaVSamples);
    light_write_tag(s, 34);
    light_write_area_geometry(s, l);
    light_write_i32(s, 35, l->areaLocal);
    light_write_value3(s, 36, l->areaScale);
    light_write_value3(s, 37, l->areaRotation);
    light_write_i32(s, 39, l->areaSelected);
    light_write_tag(s, 38);
    for (int i = 0; i < 16; ++i) valueBinaryWrite(s, l->areaMatrix[i / 4][i % 4], nullptr);
  }
  // Ends the chunk; without it the reader would take the bytes that follow for more tags.
  light_write_tag(s, 0);
  return 1;
}

int DK_lightBinaryRead(DK_Stream* s, DK_Light** light) {
  if (!s || !light) return 0;
  DK_Light* l = DK_lightAllocate();
  DK_Light scratch{};
  if (!l) {
    std::printf("LightBinaryRead: cannot allocate light.\n");
    std::fflush(stdout);
    // Matches the default of a real light: with areaType 0, a tag 34 that has no tag 31 before it
    // would take 12 floats instead of none.
    scratch.areaType = 3;
  }
  DK_Light* into = l ? l : &scratch;
  DK_Prototype* udfPrototype = nullptr;
  std::int16_t tag = 0;
  while (dk_readI16(s, &tag) && tag != 0) light_read_field(s, into, tag, &udfPrototype);
  DK_prototypeDispose(&udfPrototype);
  // The scratch light is on the stack, so only its contents are freed.
  if (!l) light_free_contents(&scratch);
  *light = l;
  return 1;
}
