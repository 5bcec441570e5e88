// Polygons: Lx_Polygon_Begin, Lx_Polygon_Data and Lx_Polygon_End build one
// polygon datum by datum, and the Lt_POLYGON kind of Lx_Primitive builds
// one from arrays. Both append a polygon primitive whose data list holds
// each vertex after its normal, colour, tangents and texture coordinate.
#include <cstdarg>
#include <cstring>

#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/arg_list.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/surfaces_services.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/primitive_api.h"
#include "toolkit/scene/removal.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Builds polygon primitives in the open object in two ways. The begin, data and end calls share
// polygon_open and polygon_counts in the current scene: begin resets them, each datum is appended
// at once and counted, and end judges the counts and either closes the polygon or deletes it.
// LX_Polygon_Primitive gathers whole arrays first, checks them and only then appends, so it has
// nothing to delete on a refusal. In both, a datum belongs to the vertex that follows it.
constexpr std::int16_t kColorName = 545;
// Polygons are kept to what a mesh polygon holds, so that merging never
// has to refuse one.
constexpr std::int32_t kMaxPolygonVertices = 32767;

// Indices into polygon_counts of the scene. Colours have no counter, as no rule at the end depends
// on their number.
enum Counter { kVertices = 0, kNormals = 1, kTangents = 2, kTextures = 3 };

LdVector vector_at(const void* p) {
  LdVector v;
  // Copied by bytes, so the client's address need not be aligned for an LdVector.
  std::memcpy(&v, p, sizeof v);
  return v;
}

// A colour of the model as RGBA; a colour name that the database does not
// know is reported there and gives white.
LX_RGBA colour_of(std::int16_t model, const void* value) {
  // Starts as white, which is what a null name gives.
  LX_RGBA c{1.0f, 1.0f, 1.0f, 1.0f};
  if (model == kColorName) {
    if (value) Lv_Runtime_Surfaces_Seam.lookup_colour(static_cast<const char*>(value), &c);
    return c;
  }
  const LdVector v = vector_at(value);
  // The three components go in as they are, and the conversion then changes them in place
  // according to the model. Alpha starts at 1.
  c = {v.x, v.y, v.z, 1.0f};
  Lv_Runtime_Surfaces_Seam.convert_colour(model, &c);
  return c;
}

bool defining(const char* caller) {
  if (curr_scene->inside_object_definition) return true;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_NOT_DEFINING", caller);
  return false;
}

}  // namespace

int Lx_Polygon_Begin(LdToken end, ...) {
  static const char* const caller = "Lx_Polygon_Begin()";
  LX_Check_If_Initialized(caller);
  LX_Clear_Last_Error();
  if (!defining(caller)) return 1;
  if (end) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
    return 1;
  }
  // A nested begin is refused before anything is changed, so the polygon already open keeps its
  // data and counts.
  if (curr_scene->polygon_open) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_POLY_BEGIN_NESTING", caller);
    return 1;
  }
  // Must happen before the first datum, or the counts of the previous polygon would enter the
  // checks at the end.
  std::memset(curr_scene->polygon_counts, 0, sizeof curr_scene->polygon_counts);
  // A first argument of 1 starts the polygon while its totals are unknown; the matching call with
  // 0 gives them when it is closed.
  alloc_polygon(1, 0, 0);
  curr_scene->polygon_open = 1;
  return 0;
}

int Lx_Polygon_Data(LdToken keyword_word, ...) {
  static const char* const caller = "Lx_Polygon_Data()";
  LX_Check_If_Initialized(caller);
  LX_Clear_Last_Error();
  va_list ap;
  va_start(ap, keyword_word);
  LX_Arg_List list(ap);
  const int status = LX_Polygon_Data_List(caller, keyword_word, list);
  va_end(ap);
  return status;
}

// Reads and checks the whole list before it touches the scene, so a malformed call adds nothing.
// It returns 1 on failure and leaves the polygon open, and the client may go on with further data.
int LX_Polygon_Data_List(const char* caller, const void* keyword_word, LX_Arg_List& list) {
  const LdToken keyword = LX_Lookup_Token(caller, keyword_word);
  if (!keyword) return 1;
  const void* first = nullptr;
  const void* second = nullptr;
  std::int16_t model = 0;
  // Only colours have a model word in front of the pointer, and it has to be taken first to keep
  // the list in step.
  if (keyword == Lt_COLOR) {
    if (LX_Parse_Color_Type(caller, list.next(), keyword, &model)) return 1;
  }
  if (LX_Parse_Ptr(caller, list.next(), &first, keyword)) return 1;
  // Tangents come as a pair, U and then V, from two separate addresses.
  if (keyword == Lt_TANGENTS && LX_Parse_Ptr(caller, list.next(), &second, keyword)) return 1;
  if (LX_Expect_End(caller, list, keyword)) return 1;
  if (!curr_scene->polygon_open) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NOT_DOING_POLY", caller);
    return 1;
  }
  std::int32_t* counts = curr_scene->polygon_counts;
  if (keyword == Lt_VERTEX) {
    const LdVector v = vector_at(first);
    alloc_vertex(v.x, v.y, v.z, 1);
    ++counts[kVertices];
  } else if (keyword == Lt_NORMAL) {
    const LdVector v = vector_at(first);
    alloc_normal(v.x, v.y, v.z);
    ++counts[kNormals];
  } else if (keyword == Lt_COLOR) {
    // A colour name is checked as a string before the lookup uses it; for other models the pointer
    // leads to three numbers.
    if (model == kColorName && !LX_Check_Name(caller, static_cast<const char*>(first), 0)) return 1;
    const LX_RGBA c = colour_of(model, first);
    alloc_data_colour(c.r, c.g, c.b, 1.0f);
  } else if (keyword == Lt_TANGENTS) {
    const LdVector u = vector_at(first), v = vector_at(second);
    alloc_UV_tangents(&u, &v);
    ++counts[kTangents];
  } else if (keyword == Lt_TEXTURE) {
    // Only two floats are read, so the client need not supply a third; the last texture component
    // is set to 1.
    float uv[2];
    std::memcpy(uv, first, sizeof uv);
    alloc_texture(uv[0], uv[1], 1.0f);
    ++counts[kTextures];
  } else {
    // Reached by a keyword that is valid elsewhere but is no polygon datum, after its pointer has
    // been read.
    Lx_Report_Error(LX_RECOVERABLE, "ERR_BAD_TOKEN", caller, LX_Token_Text(keyword));
    return 1;
  }
  return 0;
}

int Lx_Polygon_End(LdToken end, ...) {
  static const char* const caller = "Lx_Polygon_End()";
  LX_Check_If_Initialized(caller);
  LX_Clear_Last_Error();
  LX_Scene* s = curr_scene;
  if (!defining(caller)) return 1;
  if (end) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_CMDEND_EXPECTED2", caller);
    // A wrong closing word also throws away the open polygon, so the client has to start again
    // with a new begin.
    if (s->polygon_open) delete_curr_primitive(caller);
    s->polygon_open = 0;
    return 1;
  }
  if (!s->polygon_open) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_END_POLYGON", caller);
    return 1;
  }
  // Cleared before the checks, so the polygon is closed whether it is accepted or refused, and a
  // new one can begin.
  s->polygon_open = 0;
  const std::int32_t* counts = s->polygon_counts;
  const std::int32_t vertices = counts[kVertices];
  bool refused = true;
  // The first rule broken is the one reported. Texture coordinates allow at most 4 vertices. With
  // 4 vertices, 2 or 3 tangent pairs are refused, while none, a single one or 4 pass.
  if (vertices < 3)
    Lx_Report_Error(LX_RECOVERABLE, "ERR_2_VERT", caller, vertices);
  else if (counts[kTextures] > 0 && vertices > 4)
    Lx_Report_Error(LX_RECOVERABLE, "ERR_POLY_TXTR", caller, vertices);
  else if (counts[kTangents] >= 2 && counts[kTangents] < vertices)
    Lx_Report_Error(LX_RECOVERABLE, "ERR_POLY_TANGS", caller, vertices, counts[kTangents]);
  else if (vertices > kMaxPolygonVertices)
    Lx_Report_Error(LX_RECOVERABLE, "ERR_POLY_2MANYVERT", caller, kMaxPolygonVertices, vertices);
  else
    refused = false;
  if (refused) {
    // The data were appended as they came in, so a refusal has to take the unfinished primitive
    // out again.
    delete_curr_primitive(caller);
    return 1;
  }
  alloc_polygon(0, vertices, counts[kNormals]);
  // Counted only on success, so refused polygons do not add to the primitive count.
  LX_Count_Primitive();
  return 0;
}

// The items of Lt_POLYGON after the kind keyword.
int LX_Polygon_Primitive(const char* caller, LX_Arg_List& list) {
  std::int32_t count = 0;
  const void* vertices = nullptr;
  const void* normals = nullptr;
  const void* colours = nullptr;
  const void* utangents = nullptr;
  const void* vtangents = nullptr;
  const void* textures = nullptr;
  std::int16_t model = 0;
  // Only pointers and the count are collected here. The items may come in any order, and a
  // repeated one replaces the earlier value.
  for (;;) {
    LdToken item = nullptr;
    const int step = LX_Next_Option(caller, list, &item);
    if (step == LX_LIST_FAILED) return 1;
    if (step == LX_LIST_END) break;
    int bad = 0;
    if (item == Lt_NUMVERTICES) {
      bad = LX_Parse_Pos_NZ_Long(caller, list.next(), &count, item);
    } else if (item == Lt_VERTEX) {
      bad = LX_Parse_Raw_Address(caller, list, list.next(), &vertices, item);
    } else if (item == Lt_NORMAL) {
      bad = LX_Parse_Raw_Address(caller, list, list.next(), &normals, item);
    } else if (item == Lt_COLOR) {
      // The short-circuit keeps the order of the words: the model is read first, and the address
      // only if the model was good.
      bad = LX_Parse_Color_Type(caller, list.next(), item, &model) ||
            LX_Parse_Raw_Address(caller, list, list.next(), &colours, item);
    } else if (item == Lt_TANGENTS) {
      bad = LX_Parse_Raw_Address(caller, list, list.next(), &utangents, item) ||
            LX_Parse_Raw_Address(caller, list, list.next(), &vtangents, item);
    } else if (item == Lt_TEXTURE) {
      bad = LX_Parse_Raw_Address(caller, list, list.next(), &textures, item);
    } else {
      if (LX_ShowError_And_SkiptoNext(caller, item, list)) return 1;
      continue;
    }
    if (bad) return 1;
    const int after = LX_After_Values(caller, list, item);
    if (after == LX_LIST_FAILED) return 1;
    if (after == LX_LIST_END) break;
  }

  // The parser refuses 0, so a count of 0 here means that Lt_NUMVERTICES was never given.
  if (count == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_POLY_NUMVERT", caller);
    return 1;
  }
  if (count < 3) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_2_VERT", caller, count);
    return 1;
  }
  if (textures && count > 4) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_POLY_TXTR", caller, count);
    return 1;
  }
  if (!vertices) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NO_VERTICES", caller);
    return 1;
  }
  if (count > kMaxPolygonVertices) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_POLY_2MANYVERT", caller, kMaxPolygonVertices, count);
    return 1;
  }

  // From here on nothing is refused: all checks come before the first call that changes the scene.
  alloc_polygon(1, 0, 0);
  const auto* v = static_cast<const LdVector*>(vertices);
  // The vertex goes last in each round, because the data list expects its normal, colour, tangents
  // and texture coordinate before it.
  for (std::int32_t i = 0; i < count; ++i) {
    if (normals) {
      const LdVector n = static_cast<const LdVector*>(normals)[i];
      alloc_normal(n.x, n.y, n.z);
    }
    if (colours) {
      // For named colours the array holds string pointers, otherwise vectors, so the model decides
      // the step from one element to the next.
      const void* c = model == kColorName ? static_cast<const void*>(static_cast<const char* const*>(colours)[i])
                                          : static_cast<const void*>(static_cast<const LdVector*>(colours) + i);
      const LX_RGBA rgba = colour_of(model, c);
      alloc_data_colour(rgba.r, rgba.g, rgba.b, 1.0f);
    }
    if (utangents) alloc_UV_tangents(static_cast<const LdVector*>(utangents) + i,
                                     static_cast<const LdVector*>(vtangents) + i);
    if (textures) {
      // The array is stepped through in whole LdVector elements, though only x and y are used; a
      // tightly packed array of pairs would be read wrongly.
      const LdVector t = static_cast<const LdVector*>(textures)[i];
      alloc_texture(t.x, t.y, 1.0f);
    }
    alloc_vertex(v[i].x, v[i].y, v[i].z, 1);
  }
  // Closes the polygon with its totals. Normals come one for each vertex or not at all, so their
  // number is either count or 0.
  alloc_polygon(0, count, normals ? count : 0);
  return 0;
}
