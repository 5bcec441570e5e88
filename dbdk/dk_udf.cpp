// Shader references: records, binary body, ASCII block.
#include "dbdk/dk_udf.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_memory.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

// Moves a shader reference between its zeroed heap record and two file forms. The binary body
// follows the prototype's DK_PROTO_UDF list: writer and reader walk that list in the same order,
// and no field carries a tag in the stream. The ASCII block is keyed by words, so its fields may
// come in any order. A record owns its name and text, though neither form carries text, and a
// binary read that ends without a usable name gives the record back through DK_udfDispose.
DK_Udf* DK_udfAllocate() { return static_cast<DK_Udf*>(dk_calloc(1, sizeof(DK_Udf))); }

void DK_udfDispose(DK_Udf** udf) {
  if (!udf || !*udf) return;
  std::free((*udf)->name);
  std::free((*udf)->text);
  std::free(*udf);
  *udf = nullptr;
}

int DK_udfWriteBinary(DK_Stream* s, const DK_Prototype* prototype, const DK_Udf* udf) {
  int count = 0;
  const std::int16_t* list = DK_prototypeList(prototype, DK_PROTO_UDF, &count);
  if (!s || !list || count <= 0) return 0;
  // The list ends at its count or at a zero token, whichever comes first.
  for (int i = 0; i < count && list[i] != 0; ++i) {
    switch (list[i]) {
      case 1: DK_stringWriteBinary(s, udf && udf->name ? udf->name : ""); break;
      case 2: dk_writeI32(s, udf ? udf->active : 0); break;
      case 3: dk_writeI32(s, udf ? udf->internal : 0); break;
      case 4: dk_writeI32(s, udf ? udf->order : 0); break;
      default:
        if (dk_verbose()) std::fprintf(DK_option.stream, "Error: %s %d): illegal token: %hd\n", "tinyMental", 222, list[i]);
    }
  }
  return 1;
}

// The old versions form two ranges with a gap between them: 2.5 and 2.8 are old, while 2.68 and
// 3.0 are not.
bool DK_udfOldForm(double version) { return version < 2.67906 || (version >= 2.69 && version <= 2.999); }

DK_Udf* DK_udfReadBinary(DK_Stream* s, const DK_Prototype* prototype) {
  if (!s) return nullptr;
  if (DK_udfOldForm(static_cast<double>(SI_versionInput))) {
    // The strings are read only to move the stream past them, so each is freed at once.
    for (int i = 0; i < 3; ++i) std::free(DK_stringReadBinary(s));
    std::int16_t a;
    std::int32_t b;
    dk_readI16(s, &a);
    dk_readI32(s, &b);
    return nullptr;
  }
  DK_Udf* udf = DK_udfAllocate();
  if (!udf) return nullptr;
  static const std::int16_t fixed[] = {1, 2, 3, 4, 0};
  int count = 0;
  const std::int16_t* list = DK_prototypeList(prototype, DK_PROTO_UDF, &count);
  // Without a usable list the body is taken as name, active, internal, order; the count of 5
  // includes the closing 0.
  if (!list || count <= 0) list = fixed, count = 5;
  bool named = false;
  for (int i = 0; i < count && list[i] != 0 && !dk_ended(s); ++i) {
    std::int32_t v = 0;
    switch (list[i]) {
      case 1:
        std::free(udf->name);
        udf->name = DK_stringReadBinary(s);
        named = true;
        break;
      case 2: if (dk_readI32(s, &v)) udf->active = static_cast<short>(v); break;
      case 3: if (dk_readI32(s, &v)) udf->internal = static_cast<short>(v); break;
      case 4: if (dk_readI32(s, &v)) udf->order = static_cast<short>(v); break;
      default:
        // A field of another kind must be passed over for the next one to line up; if that cannot
        // be done, the position is lost and the stream is failed.
        if (!DK_fileSkipField(s, list[i])) dk_fail(s);
    }
  }
  // An empty name means no shader only if the list had a name field; a list without token 1 yields
  // a record whose name is null.
  if (named && (!udf->name || !udf->name[0] || std::strcmp(udf->name, "NULL") == 0)) DK_udfDispose(&udf);
  return udf;
}

int DK_udfWriteAscii(DK_Stream* s, const DK_Udf* udf, const char* indentation, const char* keyword) {
  if (!s || !udf || !udf->name || !udf->name[0]) return 0;
  const char* i = indentation ? indentation : "";
  dk_printf(s, "\n%s%s\n", i, keyword ? keyword : "");
  dk_printf(s, "%s{\n", i);
  dk_printf(s, "%s  name\t\t\"%s\"\n", i, udf->name);
  // A switch is written as a bare word when set; its absence reads back as 0 from the zeroed
  // record.
  if (udf->active) dk_printf(s, "%s  active\n", i);
  if (udf->internal) dk_printf(s, "%s  internal\n", i);
  dk_printf(s, "%s  order         %d\n", i, udf->order);
  dk_printf(s, "%s}\n", i);
  return 1;
}

DK_Udf* DK_udfReadAscii(DK_Stream* s) {
  DK_Udf* udf = DK_udfAllocate();
  if (!udf || !s) return udf;
  // A shortage (a word, a list) unwinds: what was read so far goes.
  return dk_readOwned(udf, DK_udfDispose, [&](DK_Udf*) {
    std::string word;
    if (!dk_readWord(s, &word) || word != "{") return;
    // Unknown words are passed over one at a time.
    while (dk_readWord(s, &word) && word != "}") {
      if (word == "name") {
        dk_replaceString(&udf->name, DK_stringReadAscii(s));
      } else if (word == "active") {
        udf->active = 1;
      } else if (word == "internal") {
        udf->internal = 1;
      } else if (word == "order") {
        // The keyword's own buffer takes the number; a missing number gives 0, and 40000 is stored
        // as 32767.
        const int v = dk_readWord(s, &word) ? dk_atoi(word.c_str()) : 0;
        udf->order = static_cast<short>(v < -32768 ? -32768 : v > 32767 ? 32767 : v);
      }
    }
  });
}
