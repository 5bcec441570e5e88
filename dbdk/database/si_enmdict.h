// The enum dictionary: named enumerated types of attributes, each a list
// of values (code, name, label), filled from the relation resource file.
#pragma once

#include <cstdint>

struct SI_EnumValue {
  int code;
  char* name;   // owned
  char* label;  // owned
};

struct SI_EnumType {
  int nbValues;
  SI_EnumValue* values;
  char* name;  // owned
};

struct SI_EnumDict {
  int nbTypes;
  SI_EnumType* types;
};

extern SI_EnumDict SI_EVD;

void SI_enmdictInit(SI_EnumDict* d);
// Frees every type and value (the dictionary copies what it is given).
void SI_enmdictDispose(SI_EnumDict* d);
// The new type, valid until the next type is added; null when out of memory.
SI_EnumType* si_enmdictAddEnumType(SI_EnumDict* d, const char* name);
void si_enmdictAddValue(SI_EnumType* t, int code, const char* name, const char* label);
int SI_enmdictEnumTypeGetName(const SI_EnumDict* d, const char* name);
const char* SI_enmdictEnumCodeGetByValue(const SI_EnumDict* d, int type, int code);
// A value of that exact name in the types after *type (-1: from the first);
// *type is set to the start, then to the type found.
const SI_EnumValue* SI_enmdictEnumValGetByAnyCode(const SI_EnumDict* d, int* type, const char* name);
const SI_EnumValue* si_enmdictValueFindNoCase(const SI_EnumDict* d, int type, const char* name);
