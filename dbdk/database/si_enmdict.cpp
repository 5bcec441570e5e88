// The enum dictionary.
#include "dbdk/database/si_enmdict.h"

#include <strings.h>

#include <cstdlib>
#include <cstring>

#include "dbdk/dk_memory.h"

// Keeps a growable array of enumerated types, each with its own growable list of values, and
// answers lookups by linear scan. A type is added first, and the returned pointer is then used to
// add its values. A type's position in the array is the index that the value lookups take.
// Duplicates are not rejected on adding; a scan returns the first match it meets.
SI_EnumDict SI_EVD = {0, nullptr};

void SI_enmdictInit(SI_EnumDict* d) {
  d->nbTypes = 0;
  d->types = nullptr;
}

void SI_enmdictDispose(SI_EnumDict* d) {
  for (int t = 0; d->types && t < d->nbTypes; ++t) {
    SI_EnumType& ty = d->types[t];
    for (int v = 0; v < ty.nbValues; ++v) {
      std::free(ty.values[v].name);
      std::free(ty.values[v].label);
    }
    std::free(ty.values);
    std::free(ty.name);
  }
  std::free(d->types);
  // Resetting to empty makes a second dispose harmless and lets the dictionary be filled again.
  SI_enmdictInit(d);
}

SI_EnumType* si_enmdictAddEnumType(SI_EnumDict* d, const char* name) {
  // The result goes to a separate pointer, so on failure the old array and its count stay valid.
  auto* grown = static_cast<SI_EnumType*>(dk_realloc(d->types, sizeof(SI_EnumType) * (d->nbTypes + 1)));
  if (!grown) return nullptr;
  d->types = grown;
  SI_EnumType& t = grown[d->nbTypes++];
  t.nbValues = 0;
  t.values = nullptr;
  t.name = dk_strdup(name ? name : "");
  return &t;
}

void si_enmdictAddValue(SI_EnumType* t, int code, const char* name, const char* label) {
  // A null type is accepted, so the result of a failed type addition can be passed straight in.
  if (!t) return;
  auto* grown = static_cast<SI_EnumValue*>(dk_realloc(t->values, sizeof(SI_EnumValue) * (t->nbValues + 1)));
  if (!grown) return;
  t->values = grown;
  SI_EnumValue& v = grown[t->nbValues++];
  v.code = code;
  v.name = dk_strdup(name ? name : "");
  v.label = dk_strdup(label ? label : "");
}

int SI_enmdictEnumTypeGetName(const SI_EnumDict* d, const char* name) {
  for (int t = 0; name && t < d->nbTypes; ++t)
    if (std::strcmp(d->types[t].name, name) == 0) return t;
  return -1;
}

const char* SI_enmdictEnumCodeGetByValue(const SI_EnumDict* d, int type, int code) {
  if (type < 0 || type >= d->nbTypes) return nullptr;
  const SI_EnumType& t = d->types[type];
  for (int v = 0; v < t.nbValues; ++v)
    if (t.values[v].code == code) return t.values[v].name;
  return nullptr;
}

const SI_EnumValue* SI_enmdictEnumValGetByAnyCode(const SI_EnumDict* d, int* type, const char* name) {
  if (!type || !name || *type >= d->nbTypes || *type < -1) return nullptr;
  *type = *type == -1 ? 0 : *type + 1;
  for (int t = *type; t < d->nbTypes; ++t)
    for (int v = 0; v < d->types[t].nbValues; ++v)
      if (std::strcmp(d->types[t].values[v].name, name) == 0) {
        *type = t;
        return &d->types[t].values[v];
      }
  // On a miss *type keeps the start index: with 3 types, entering with 2 leaves 3, which the range
  // check rejects on the next call.
  return nullptr;
}

const SI_EnumValue* si_enmdictValueFindNoCase(const SI_EnumDict* d, int type, const char* name) {
  if (!name || type < 0 || type >= d->nbTypes) return nullptr;
  const SI_EnumType& t = d->types[type];
  for (int v = 0; v < t.nbValues; ++v)
    if (::strcasecmp(t.values[v].name, name) == 0) return &t.values[v];
  return nullptr;
}
