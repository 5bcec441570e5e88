// Dynamics records, their binary chunks and ASCII lines.
#include "dbdk/dk_dynamics.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_model.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

// Creates, frees, writes and reads the dynamics records of a model node, in a binary and an ASCII
// form. The allocators fill in defaults and the readers start from an allocated record, so a
// property the input leaves out keeps its default. The binary writers put bare values without
// tags; the matter and joint property readers learn which field comes next from a prototype,
// walked as a run of ids that ends at 0. The ASCII readers go by keyword and hand the first word
// they don't know back to the caller. A joint record read from binary with a model becomes that
// model's own.
DK_DynaMatterInfo* DK_dynaMatterInfoAllocate() {
  auto* r = static_cast<DK_DynaMatterInfo*>(dk_calloc(1, sizeof(DK_DynaMatterInfo)));
  if (r) *r = {0.2f, 0.9f, 0.3f, 0.6f, 1.0f, 0.0f, DK_LEVEL_GENERAL};
  return r;
}

DK_DynaJntInfo* DK_dynaJntInfoAllocate() {
  auto* r = static_cast<DK_DynaJntInfo*>(dk_calloc(1, sizeof(DK_DynaJntInfo)));
  if (r) *r = {{60.0f, 15.0f, 15.0f}};
  return r;
}

// The type starts at -1 because 0 is a real constraint, DK_CONSTR_GRAVITY. The name, prefix and
// next pointers stay null from the zeroed memory, which DK_dynaConstrInfoDispose relies on when it
// frees a half-filled record.
DK_DynaConstrInfo* DK_dynaConstrInfoAllocate() {
  auto* r = static_cast<DK_DynaConstrInfo*>(dk_calloc(1, sizeof(DK_DynaConstrInfo)));
  if (r) r->type = -1, r->obstacleLevel = -1;
  return r;
}

DK_DynaChnVar* DK_dynaChnVarAllocate() {
  auto* r = static_cast<DK_DynaChnVar*>(dk_calloc(1, sizeof(DK_DynaChnVar)));
  // The values go by position, with the two braced groups landing in rcPosAxe and rcOriAxe, so
  // moving a field in DK_DynaChnVar shifts these defaults too.
  if (r) *r = {1, 0, 1, 0, 1, {1, 1, 1}, {1, 1, 0}, 1, 0, DK_LEVEL_BBOX, 1, DK_LEVEL_BBOX, 0, 1};
  return r;
}

void DK_dynaMatterInfoDispose(DK_DynaMatterInfo** r) {
  // The comma keeps both steps under the if. Clearing the caller's pointer makes a second dispose
  // harmless, as free accepts null.
  if (r) std::free(*r), *r = nullptr;
}
void DK_dynaJntInfoDispose(DK_DynaJntInfo** r) {
  if (r) std::free(*r), *r = nullptr;
}
void DK_dynaChnVarDispose(DK_DynaChnVar** r) {
  if (r) std::free(*r), *r = nullptr;
}

void DK_dynaConstrInfoDispose(DK_DynaConstrInfo** head) {
  if (!head) return;
  for (DK_DynaConstrInfo* c = *head; c;) {
    // The link is taken first, because it is gone once the record is freed.
    DK_DynaConstrInfo* next = c->next;
    std::free(c->name);
    std::free(c->prefix);
    std::free(c);
    c = next;
  }
  *head = nullptr;
}

// ---------------------------------------------------------------- binary

int DK_dynamatterWriteBinaryChunk(DK_Stream* s, const DK_DynaMatterInfo* r) {
  if (!s || !r) return 0;
  // This order is the file format: it matches ids 1 to 6 of the reader's table, not the struct,
  // where kineticRoughness stands third instead of last.
  for (float v : {r->density, r->staticRoughness, r->elasticity, r->rigidity, r->plasticity, r->kineticRoughness})
    dk_writeF32(s, v);
  return dk_writeI32(s, r->collisionLevel) ? 1 : 0;
}

DK_DynaMatterInfo* DK_dynamatterReadBinaryChunk(DK_Stream* s, const DK_Prototype* prototype) {
  DK_DynaMatterInfo* r = DK_dynaMatterInfoAllocate();
  if (!r) {
    if (dk_verbose()) std::fprintf(DK_option.stream, "DK_dynamatterReadBinaryChunk : Allocate failed ! \n");
    return nullptr;
  }
  DK_FieldWalk walk = DK_fieldWalk(prototype, DK_PROTO_PHYSICAL);
  // Indexed by field id; slot 0 is a filler, since id 0 ends the walk and is never looked up.
  float* floats[7] = {nullptr, &r->density, &r->staticRoughness, &r->elasticity, &r->rigidity, &r->plasticity,
                      &r->kineticRoughness};
  for (std::int16_t id; (id = walk.next(s)) != 0;) {
    if (id >= 1 && id <= 6) {
      dk_readF32(s, floats[id]);
    } else if (id == 7) {
      std::int32_t v;
      if (dk_readI32(s, &v)) r->collisionLevel = v;
    } else if (!DK_fileSkipField(s, id)) {
      dk_fail(s);
    }
  }
  return r;
}

int DK_dynajntpropWriteBinaryChunk(DK_Stream* s, const DK_DynaJntInfo* r) {
  if (!s || !r) return 0;
  return static_cast<int>(SI_Vector_fwrite(r->friction, 12, 1, s));
}

DK_DynaJntInfo* DK_dynajntpropReadBinaryChunk(DK_Stream* s, DK_Model* model, const DK_Prototype* prototype) {
  DK_DynaJntInfo* r = DK_dynaJntInfoAllocate();
  if (!r) {
    if (dk_verbose()) std::fprintf(DK_option.stream, "DK_dynajntpropReadBinaryChunk : Allocate failed ! \n");
    return nullptr;
  }
  // The record is attached before its fields are read, so the model owns it even if the stream
  // ends early.
  if (model) {
    DK_dynaJntInfoDispose(&model->joint);
    model->joint = r;
  }
  DK_FieldWalk walk = DK_fieldWalk(prototype, DK_PROTO_JOINT);
  for (std::int16_t id; (id = walk.next(s)) != 0;) {
    if (id == 1) si_vectorBinaryRead(s, r->friction);
    else if (!DK_fileSkipField(s, id)) dk_fail(s);
  }
  // Without an owner the record is freed and the pointer cleared, so the caller gets null although
  // the bytes were consumed.
  if (!model) DK_dynaJntInfoDispose(&r);
  return r;
}

DK_DynaJntInfo* DK_odynamicReadBinaryChunk(DK_Stream* s, DK_Model* model) {
  std::int16_t flag = 0;
  // A 16-bit flag leads this chunk: 0 means no friction follows, and the model keeps the joint
  // record it had.
  if (!dk_readI16(s, &flag) || flag == 0) return nullptr;
  DK_DynaJntInfo* r = DK_dynaJntInfoAllocate();
  if (!r) return nullptr;
  // The vector is read before the model is looked at, so the stream moves past it even when there
  // is nobody to keep it.
  si_vectorBinaryRead(s, r->friction);
  if (!model) {
    DK_dynaJntInfoDispose(&r);
    return nullptr;
  }
  DK_dynaJntInfoDispose(&model->joint);
  model->joint = r;
  return r;
}

// ---------------------------------------------------------------- ASCII

const char* DK_shapeLevelName(int level) {
  switch (level) {
    case DK_LEVEL_GENERAL: return "GENERAL";
    case DK_LEVEL_BSPLANE: return "BSPLANE";
    case DK_LEVEL_BSPHERE: return "BSPHERE";
    case DK_LEVEL_BBOX: return "BBOX";
    case DK_LEVEL_SHAPE: return "SHAPE";
    default: return nullptr;
  }
}

int DK_shapeLevelOf(const std::string& word) {
  // The bounds are the lowest and highest DK_LEVEL_ values. Each level between them needs a name,
  // as comparing a string with a null pointer is undefined.
  for (int level = -2; level <= 2; ++level)
    if (word == DK_shapeLevelName(level)) return level;
  if (dk_verbose()) std::fprintf(DK_option.stream, "Error, unknown shape level token '%s'.", word.c_str());
  return DK_LEVEL_BBOX;
}

namespace {

// "\n", the indentation and two blanks, the keyword, a blank, and blanks
// up to `width` characters for keyword, blank and padding.
void dyn_keyword(DK_Stream* s, const char* in, const char* word, int width) {
  dk_printf(s, "\n%s  %s ", in, word);
  // The 1 counts the blank already printed after the word: "density" at width 25 makes 8
  // characters, so 17 more blanks follow.
  for (int n = static_cast<int>(std::strlen(word)) + 1; n < width; ++n) dk_printf(s, " ");
}

float dyn_real(DK_Stream* s) {
  std::string word;
  return dk_readWord(s, &word) ? dk_atof(word.c_str()) : 0.0f;
}

}  // namespace

int DK_dynamatterWriteAscii(DK_Stream* s, const DK_DynaMatterInfo* r, const char* indentation) {
  if (!s || !r) return 0;
  const char* in = indentation ? indentation : "";
  const struct {
    const char* word;
    float value;
  } lines[] = {{"density", r->density},
               {"elasticity", r->elasticity},
               {"static_roughness", r->staticRoughness},
               {"kinetic_roughness", r->kineticRoughness},
               {"rigidity", r->rigidity},
               {"plasticity", r->plasticity}};
  for (const auto& line : lines) {
    dyn_keyword(s, in, line.word, 25);
    dk_printf(s, "%g ", static_cast<double>(line.value));
  }
  dyn_keyword(s, in, "node_coll_detect_level", 25);
  if (const char* level = DK_shapeLevelName(r->collisionLevel)) dk_printf(s, "%s ", level);
  return dk_printf(s, "\n");
}

DK_DynaMatterInfo* DK_dynamatterReadAscii(DK_Stream* s, std::string* token) {
  DK_DynaMatterInfo* r = DK_dynaMatterInfoAllocate();
  if (!r) {
    if (dk_verbose()) std::fprintf(DK_option.stream, "DK_dynamatterReadAscii : Allocate failed ! \n");
    return nullptr;
  }
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(r, DK_dynaMatterInfoDispose, [&](DK_DynaMatterInfo*) {
    std::string word;
    for (;;) {
      // At the end of the stream the word is emptied, which matches no keyword and so ends the
      // loop with an empty token.
      if (!dk_readWord(s, &word)) word.clear();
      if (word == "density") r->density = dyn_real(s);
      else if (word == "static_roughness") r->staticRoughness = dyn_real(s);
      else if (word == "kinetic_roughness") r->kineticRoughness = dyn_real(s);
      else if (word == "elasticity") r->elasticity = dyn_real(s);
      else if (word == "rigidity") r->rigidity = dyn_real(s);
      else if (word == "plasticity") r->plasticity = dyn_real(s);
      else if (word == "node_coll_detect_level") {
        std::string level;
        if (!dk_readWord(s, &level)) level.clear();
        r->collisionLevel = DK_shapeLevelOf(level);
      } else {
        break;
      }
    }
    if (token) *token = word;
  });
}

int DK_dynajntpropWriteAscii(DK_Stream* s, const DK_DynaJntInfo* r, const char* indentation) {
  if (!s || !r) return 0;
  dk_printf(s, "\n%s  friction \t\t", indentation ? indentation : "");
  for (float f : r->friction) dk_printf(s, "%g ", static_cast<double>(f));
  return dk_printf(s, "\n");
}

DK_DynaJntInfo* DK_dynajntpropReadAscii(DK_Stream* s, std::string* token) {
  DK_DynaJntInfo* r = DK_dynaJntInfoAllocate();
  if (!r) {
    if (dk_verbose()) std::fprintf(DK_option.stream, "DK_dynajntpropReadAscii : Allocate failed ! \n");
    return nullptr;
  }
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(r, DK_dynaJntInfoDispose, [&](DK_DynaJntInfo*) {
    std::string word;
    for (;;) {
      if (!dk_readWord(s, &word)) word.clear();
      if (word != "friction") break;
      // A missing number becomes 0, not the default. A repeated friction line overwrites the
      // earlier one.
      for (float& f : r->friction) f = dyn_real(s);
    }
    if (token) *token = word;
  });
}
