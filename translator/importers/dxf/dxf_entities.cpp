// The DXF entity dispatcher: walks a run of entities (the ENTITIES section
// or the entity list of a block definition) and hands each to its reader;
// skips the entities that are not imported, and those of paper space, and
// counts them for the notice at the end of the parse; makes the model
// entity that every new polygon, polyline and INSERT hangs on; and reads
// POINT and VERTEX.
#include <cstdlib>
#include <unordered_map>
#include <vector>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_entity_groups.h"
#include "translator/importers/dxf/dxf_import.h"

bool dxf_paper_space_entity = false;

namespace {

// What the parse passed over. Kinds are numbered in the order first met; a
// damaged file could name endless kinds, so past a few they are counted
// together, in the last slot. The model's own count of each kind is kept
// here, a block's with the block: the model holds a block's entities once
// for every INSERT that places it, which the scene output's counting pass
// adds (DXF_Count_Inserted_Passed_Over).
constexpr std::size_t kNamesKept = 32;
constexpr std::size_t kOthers = kNamesKept;  // the slot of the kinds past those
constexpr std::size_t kLongestName = 64;

struct Skipped_Inserts {
  long long count = 0;
  std::string first_block;
};

struct Passed_Over {
  std::vector<std::string> names;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<long long> model = std::vector<long long>(kNamesKept + 1, 0);
  long long paper_space = 0;
  bool insert_in_paper_space = false;  // the last INSERT's, which its attributes share
  Skipped_Inserts too_deep, cycles;
};
Passed_Over passed_over;

std::size_t kind_slot(std::string_view name) {
  Passed_Over& p = passed_over;
  if (name.empty() || name.size() > kLongestName) return kOthers;
  const auto found = p.index.find(std::string(name));
  if (found != p.index.end()) return found->second;
  if (p.names.size() == kNamesKept) return kOthers;
  p.index.emplace(std::string(name), p.names.size());
  p.names.emplace_back(name);
  return p.names.size() - 1;
}

// The name of an entity that is read but makes no geometry.
const char* unimported_name(int keyword) {
  switch (keyword) {
    case DXF_KW_TEXT: return "TEXT";
    case DXF_KW_ATTRIB: return "ATTRIB";
    case DXF_KW_ATTDEF: return "ATTDEF";
    case DXF_KW_SHAPE: return "SHAPE";
    case DXF_KW_DIMENSION: return "DIMENSION";
    case DXF_KW_ELLIPSE: return "ELLIPSE";
    case DXF_KW_POINT: return "POINT";
    default: return nullptr;
  }
}

// Counts an entity that was read (`read`) or skipped (its name given).
void note_entity(int keyword, bool read, std::string_view skipped_name) {
  // Parts of an entity counted with it, and ACIS solids, which have a
  // notice of their own.
  if (keyword == DXF_KW_VERTEX || keyword == DXF_KW_SEQEND || keyword == DXF_KW_3DSOLID) return;
  // The attributes that follow an INSERT are in its space; a layout holds
  // the INSERT with its attributes as one entity.
  Passed_Over& p = passed_over;
  if (keyword == DXF_KW_INSERT) p.insert_in_paper_space = dxf_paper_space_entity;
  if (keyword == DXF_KW_ATTRIB && p.insert_in_paper_space) return;
  if (dxf_paper_space_entity) {
    if (keyword != DXF_KW_ATTRIB) ++p.paper_space;
    return;
  }
  const char* name = read ? unimported_name(keyword) : nullptr;
  if (read && !name) return;
  // Nothing of a focus block is kept; a block's attribute definitions are
  // the patterns of its INSERTs' attributes, not drawn where it is placed.
  if (DXF_In_Focus_Block() || (currentBlock && keyword == DXF_KW_ATTDEF)) return;
  const std::size_t slot = kind_slot(name ? std::string_view(name) : skipped_name);
  if (currentBlock) {
    if (currentBlock->passed_over.empty()) currentBlock->passed_over.assign(kNamesKept + 1, 0);
    ++currentBlock->passed_over[slot];
  } else {
    ++p.model[slot];
  }
}

// Skips the pairs of an entity up to its next group code 0.
void skip_body() { parse_ignore(DXF_Next_Token()); }

// Counts an entity of the drawing (not of a block) read up to the next one.
void count_whole(int keyword) {
  if (!currentBlock && keyword != DXF_KW_POLYLINE && keyword != DXF_KW_VERTEX) ++dxf_whole_entities;
}

// Calls the reader of a keyword; false when the keyword has none.
bool dispatch(int keyword, DxfPolyLine** current) {
  switch (keyword) {
    case DXF_KW_LINE:
    case DXF_KW_3DLINE:
      parse_line(DXF_Next_Token());
      return true;
    case DXF_KW_POINT:
      parse_point(DXF_Next_Token());
      return true;
    case DXF_KW_CIRCLE:
      parse_circle(DXF_Next_Token());
      return true;
    case DXF_KW_ARC:
      parse_arc(DXF_Next_Token());
      return true;
    case DXF_KW_ELLIPSE:
      parse_ellipse(DXF_Next_Token());
      return true;
    case DXF_KW_INSERT:
      parse_insert(DXF_Next_Token());
      return true;
    case DXF_KW_3DFACE:
    case DXF_KW_SOLID:
    case DXF_KW_TRACE:
      parse_3Dface(DXF_Next_Token(), keyword);
      return true;
    case DXF_KW_POLYLINE:
      *current = nullptr;
      *current = parse_pline(DXF_Next_Token());
      return true;
    case DXF_KW_VERTEX:
      if (!*current) return false;
      parse_vertex(DXF_Next_Token(), *current);
      return true;
    case DXF_KW_SEQEND:
      parse_seqend(DXF_Next_Token(), *current);
      return true;
    case DXF_KW_TEXT:
    case DXF_KW_ATTRIB:
    case DXF_KW_ATTDEF:
    case DXF_KW_SHAPE:
    case DXF_KW_DIMENSION:
      parse_findnext(DXF_Next_Token());
      return true;
    case DXF_KW_3DSOLID:
      ++dxf_num_3dsolids_found;
      parse_ignore(DXF_Next_Token());
      return true;
    default:
      return false;
  }
}

}  // namespace

DXF_Run_End entity(DXF_Dispatch_Start start, int keyword_token, std::string_view unknown_keyword) {
  DxfPolyLine* current = nullptr;
  int state = start == DXF_Dispatch_Start::Seeking ? 1 : 3;
  if (start == DXF_Dispatch_Start::Unknown_Body) {
    dxf_paper_space_entity = DXF_In_Paper_Space_Block();
    skip_body();
    note_entity(DXF_NO_TOKEN, false, unknown_keyword);
    count_whole(DXF_NO_TOKEN);
  }
  if (start == DXF_Dispatch_Start::Given_Keyword) {
    if (keyword_token == DXF_KW_ENDSEC) return DXF_Run_End::Endsec;
    if (keyword_token == DXF_KW_ENDBLK) return DXF_Run_End::Endblk;
    dxf_paper_space_entity = DXF_In_Paper_Space_Block();
    const bool read = dispatch(keyword_token, &current);
    if (!read) skip_body();
    note_entity(keyword_token, read, DXF_Token_Text(keyword_token));
    count_whole(keyword_token);
  }
  for (;;) {
    const int token = DXF_Next_Token();
    if (token == DXF_T_EOF) return DXF_Run_End::End_Of_Data;
    if (state == 1) {
      if (token == DXF_GC_0)
        state = 3;
      else if (token == DXF_GC_8)
        state = 2;
      continue;
    }
    if (state == 2) {  // the value of a group code 8, which may read "0"
      state = 1;
      continue;
    }
    if (token == DXF_GC_0) continue;
    if (token == DXF_KW_ENDSEC) return DXF_Run_End::Endsec;
    if (token == DXF_KW_ENDBLK) return DXF_Run_End::Endblk;
    dxf_paper_space_entity = DXF_In_Paper_Space_Block();
    if (dispatch(token, &current)) {
      note_entity(token, true, {});
      count_whole(token);
      continue;
    }
    const std::string name(DXF_Last_Tag());
    skip_body();
    note_entity(token, false, name);
    count_whole(token);
  }
}

void DXF_Read_Entity_Space() {
  const bool paper = get_int() != 0;  // read whatever the block says
  // Inside a block the space is the one of the INSERT that places it.
  if (!DXF_In_Block_Definition()) dxf_paper_space_entity = dxf_paper_space_entity || paper;
}

void DXF_Count_Inserted_Passed_Over(const DxfBlock& block) {
  for (std::size_t k = 0; k < block.passed_over.size(); ++k) passed_over.model[k] += block.passed_over[k];
}

void DXF_Count_Skipped_Insert(DXF_Skipped_Insert why, const std::string& block) {
  Skipped_Inserts& s = why == DXF_Skipped_Insert::Too_Deep ? passed_over.too_deep : passed_over.cycles;
  if (s.count++ == 0) s.first_block = block;
}

void DXF_Forget_Passed_Over() {
  passed_over = Passed_Over{};
  dxf_paper_space_entity = false;
}

void DXF_Print_Passed_Over() {
  const Passed_Over& p = passed_over;
  std::string list;
  for (std::size_t k = 0; k <= kOthers; ++k) {
    if (p.model[k] == 0) continue;
    const char* kind = k == kOthers ? "of other kinds" : p.names[k].c_str();
    list += LX_Format("%s%lld %s", list.empty() ? "" : ", ", p.model[k], kind);
  }
  if (!list.empty())
    Import_IO_printf("\n!! NOTICE !! This DXF reader does not import these entities of the file, which were passed "
                     "over: %s.\n", list.c_str());
  if (p.paper_space)
    Import_IO_printf("\n!! NOTICE !! %lld %s of paper space (the layouts) %s passed over: only the model space is "
                     "imported.\n",
                     p.paper_space, p.paper_space == 1 ? "entity" : "entities", p.paper_space == 1 ? "was" : "were");
  const bool one_deep = p.too_deep.count == 1, one_cycle = p.cycles.count == 1;
  if (p.too_deep.count)
    Import_IO_printf("\n!! NOTICE !! %lld %s skipped where blocks nest more than %d deep, and what %s would have "
                     "placed (the first: block '%s').\n",
                     p.too_deep.count, one_deep ? "INSERT was" : "INSERTs were", dxf_limits.nesting,
                     one_deep ? "it" : "they", p.too_deep.first_block.c_str());
  if (p.cycles.count)
    Import_IO_printf("\n!! NOTICE !! %lld %s skipped that would place a block inside itself, directly or through "
                     "other blocks (the first: block '%s').\n",
                     p.cycles.count, one_cycle ? "INSERT was" : "INSERTs were", p.cycles.first_block.c_str());
}

int parse_ignore(int token) {
  while (token != DXF_GC_0 && token != DXF_T_EOF) {
    if (token == DXF_GC_67)
      DXF_Read_Entity_Space();
    else
      DXF_Skip_Value();
    token = DXF_Next_Token();
  }
  return 1;
}

int parse_findnext(int token) { return parse_ignore(token); }

DxfEntity* dxfAddEntity(const std::string& layer_name, const std::string& colour) {
  if (DXF_Keeping_Nothing()) return nullptr;
  DxfModel* model = dxfGetModel();
  DxfEntity* e = modelCreateEntity(model, currentBlock);
  if (currentBlock) DXF_Debug("entity assigned to block %s\n", currentBlock->name.c_str());

  // Most entities share the layer of one of the few before them.
  DxfLayer* layer = nullptr;
  for (int i = 0; i < 4 && !layer; ++i)
    if (model->layer_cache[i] && layer_name == model->layer_cache_text[i]) layer = model->layer_cache[i];
  if (!layer) {
    layer = modelFindLayer(model, layer_name);
    if (!layer) layer = modelFindLayer(model, kLoneEntitiesLayer);
    if (!layer) layer = dxfAddLayer(layer_name, 7, 0);
    const int slot = model->layer_cache_next;
    model->layer_cache_next = (slot + 1) % 4;
    model->layer_cache[slot] = layer;
    model->layer_cache_text[slot] = layer_name;
  }
  e->layer = layer;

  if (colour == "0") {
    e->flags |= DXF_ENTITY_BYBLOCK;
  } else if (colour.empty() || colour[0] == '\n') {
    e->flags |= DXF_ENTITY_BYLAYER;
  } else {
    long number = std::strtol(colour.c_str(), nullptr, 10);
    if (number < 0) number = number < -32767 ? 32767 : -number;
    if (number > 32767) number = 32767;
    e->colour_number = static_cast<std::int16_t>(number);
    e->has_colour = 1;
    e->flags |= DXF_ENTITY_EXPLICIT;
  }
  return e;
}

int parse_point(int token) {
  std::string layer, colour;
  DxfVector p;
  double thickness = 0;
  read_groups(token, [&](int group) {
    switch (group) {
      case DXF_GC_8: get_string(&layer); return true;
      case DXF_GC_62: get_color_num(&colour); return true;
      case DXF_GC_10: p.x = get_double(); return true;
      case DXF_GC_20: p.y = get_double(); return true;
      case DXF_GC_30:
      case DXF_GC_38: p.z = get_double(); return true;
      case DXF_GC_39: thickness = get_double(); return true;
      default: return false;
    }
  });
  if (printInput && !dxf_scan_mode()) {
    set_layer(layer);
    DXF_Debug("%s %.6g,%.6g\n", "POINT", p.x, p.y);
    set_color(colour);
    set_elevation(p.z);
    set_thickness(thickness);
  }
  return 1;
}

int parse_vertex(int token, DxfPolyLine* polyline) {
  std::uint16_t flags = 0;
  DxfVector p{0, 0, polyline->elevation};
  float start_width = dxf_to_float(polyline->default_start_width);
  float end_width = dxf_to_float(polyline->default_end_width);
  float bulge = 0;
  std::int32_t indices[4] = {0, 0, 0, 0};
  const bool complete = read_groups(token, [&](int group) {
    switch (group) {
      case DXF_GC_8: get_string(nullptr); return true;
      case DXF_GC_10: p.x = get_double(); return true;
      case DXF_GC_20: p.y = get_double(); return true;
      case DXF_GC_30: p.z = get_double() + polyline->elevation; return true;
      case DXF_GC_40: start_width = dxf_to_float(get_double()); return true;
      case DXF_GC_41: end_width = dxf_to_float(get_double()); return true;
      case DXF_GC_42: bulge = dxf_to_float(get_double()); return true;
      case DXF_GC_62: get_color_num(nullptr); return true;
      case DXF_GC_70: flags = static_cast<std::uint16_t>(get_int()); return true;
      case DXF_GC_71:
      case DXF_GC_72:
      case DXF_GC_73:
      case DXF_GC_74: {
        const int slot = group == DXF_GC_71 ? 0 : group == DXF_GC_72 ? 1 : group == DXF_GC_73 ? 2 : 3;
        const int value = get_int();
        indices[slot] = value < 0 ? -value : value;
        return true;
      }
      case DXF_GC_100: return false;
      default:
        if (dxf_file_is_binary && printInput && dxf_debug_fp) {
          DXF_Debug("Skipping unknown vertex tag '%lx' at file offset %lx.\n",
                    static_cast<unsigned long>(last_group_code), static_cast<unsigned long>(dxfLine));
          std::fflush(dxf_debug_fp);
        }
        return false;
    }
  });
  if (!complete) return 0;
  if (dxf_scan_mode()) return 1;
  if (!polyline->in_use) return 0;  // a polyline that keeps nothing (of a layout, or refused)
  if (flags & 16) return 0;
  if (dxf_object_creation_mode == DXF_OBJECTS_BY_SPECIFIC_LAYER && dxf_specific_layer_name &&
      polyline->layer != dxf_specific_layer_name)
    return 1;
  if (polyline->Is_Polyface()) {
    if (!(flags & 128)) return 0;
    if (flags & 64) {
      PlineFaceVertex* v = plineAllocateFaceVertex(polyline);
      if (!v) return 0;
      *v = {flags, p.x, p.y, p.z};
      return 1;
    }
    if (!plineAssignFaceVerts(polyline, indices)) {
      DXF_Report(LX_RECOVERABLE, "parse_vertex: Unable to add face for polyface.");
      return 0;
    }
    return 1;
  }
  if (polyline->Is_Mesh()) {
    PlineMeshVertex* v = plineAllocateMeshVertex(polyline);
    if (!v) return 0;
    *v = {p.x, p.y, p.z};
    return 1;
  }
  PlineVertex* v = plineAllocateVertex(polyline);
  if (!v) return 0;
  *v = {flags, p.x, p.y, p.z, start_width, end_width, bulge};
  return 1;
}
