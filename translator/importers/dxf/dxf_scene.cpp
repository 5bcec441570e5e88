// The DXF scene output: turns the model into scene items. A counting pass
// sizes every object exactly (per layer, per colour number, per top-level
// INSERT and for the whole drawing) and notes which top-level entities
// bring geometry to which layer and colour; then surfaces are made, and
// objects by one of six creation modes, each from a walk that expands the
// INSERTs through their blocks. The walks guard against blocks that insert
// themselves, against nesting too deep, and against expansions too large
// to hold.
#include <cmath>
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_scene.h"

// State the walks share with the code that writes the objects. `pass` is 2 while the by-block mode
// makes the objects of blocks, 1 while it handles the remaining top-level entities, and 0 in the
// other modes; it decides whether INSERTs are followed and in which axes vertices are written.
// `layer` is the filter of the layer modes, and `polygon_surfaces` runs parallel to the polygons
// of the current record. SendDXFDataToRenderer starts it afresh, so nothing carries over from an
// earlier call.
DXF_Output_State dxf_output;

namespace {

// Kept in 64 bits because repeated INSERTs can multiply a small block past the 32-bit range;
// allocate_record checks the range before it narrows them.
struct Counts {
  std::int64_t polygons = 0, vertices = 0, indices = 0;
};

// One walk's position in the nested blocks.
struct Walk {
  DxfMatrix matrix;
  // True for entities that stand directly in the drawing. Their matrix is the identity, so
  // CopyVertexToLumoraArray skips the multiplication for them.
  bool top_level = true;
  int depth = 0;
  DxfBlock* block = nullptr;
  // The starting colour 7 and the null layer match the arguments with which SendDXFDataToRenderer
  // starts the counting pass. Both passes must resolve colours and layers alike, or an object
  // would receive other entities than its record was sized for.
  int inherited_colour = 7;
  DxfLayer* inherited_layer = nullptr;
};

// State of one SendDXFDataToRenderer call.
struct Output_Run {
  // Runs on through the counting pass and the walks of all objects, so the limit bounds the work
  // of the whole call. An INSERT that brings geometry to three layers is expanded once for
  // counting and three more times in the by-layer mode.
  long long visits = 0;
  long long usable = 0;         // polygons found by the counting pass
  long long output = 0;         // polygons of the objects made
  // Numbers the entities that reach conversion with geometry. An entity reached again for another
  // object gets a new number.
  long long entity_counter = 0;
  long long object_number = 0;
  // The colour number whose object is being made; convert_entity drops entities of other colours
  // in the by-colour mode.
  int object_colour = 7;
  DXF_Record_Position at;       // where the walk writes into the record
  const DxfCountingInfo* sizing = nullptr;
};
Output_Run run;

[[noreturn]] void too_large(const char* what, long long limit) {
  DXF_Report(LX_FATAL, LX_Format("The blocks of the DXF file expand to more than %lld %s, more than can be imported; "
                                 "the import is stopped.\n",
                                 limit, what));
  Import_IO_Abort_Import("expansion too large");
}

// Called for each entity the two passes reach, INSERTs and unusable ones included, because blocks
// of INSERTs can cost time without yielding a polygon. With a limit of 1000, the 1001st visit
// stops the import.
void visit() {
  if (++run.visits > dxf_limits.visits) too_large("entities", dxf_limits.visits);
}

// The kind is a value within the kind bits, so it is compared after masking rather than tested as
// a single flag.
bool is_insert(const DxfEntity* e) { return (e->flags & DXF_ENTITY_KIND_BITS) == DXF_ENTITY_INSERT; }

// The block an INSERT expands into, or null when it has nothing to expand.
DxfBlock* insert_block(const DxfEntity* e) {
  const auto* instance = static_cast<const DxfInstance*>(e->payload);
  if (!instance || !instance->block || !instance->block->entities.head) return nullptr;
  return instance->block;
}

// The layer an INSERT hands down to its contents: its own when that has a name, otherwise the one
// it was handed itself.
DxfLayer* content_layer(const DxfEntity* insert, DxfLayer* inherited) {
  return insert->layer && !insert->layer->name.empty() ? insert->layer : inherited;
}

// Inside a block, an entity on layer "0" or on none takes the layer handed down by the INSERT. A
// line on "0" in a block inserted on "WALLS" thus counts as "WALLS", while the same line directly
// in the drawing, at depth 0, stays on "0".
DxfLayer* entity_layer(const DxfEntity* e, int depth, DxfLayer* inherited) {
  if (depth > 0 && (!e->layer || e->layer->name.empty() || e->layer->name == "0")) return inherited;
  return e->layer;
}

// Gives the number both passes use to sort by colour. By layer is tested first, then by block,
// then the explicit number; an entity with none of these gets 7. A by-layer entity whose layer is
// "0" takes the inherited colour instead of that layer's own.
int entity_color_number(const DxfEntity* e, const DxfLayer* layer, int inherited) {
  int c = 7;
  if (e->flags & DXF_ENTITY_BYLAYER)
    c = !layer ? 7 : (layer->name == "0" ? inherited : (layer->has_colour ? layer->colour_number : 7));
  else if (e->flags & DXF_ENTITY_BYBLOCK)
    c = inherited;
  else if ((e->flags & DXF_ENTITY_EXPLICIT) && e->has_colour)
    c = e->colour_number;
  // The result lies in 0 to 255, so callers need to compare it just with the size of the colour
  // map before indexing. A number such as 256 or -3 becomes 0.
  return c < 0 || c > 255 ? 0 : c;
}

// The colour an INSERT hands to the by-block entities of its block: its
// own; by block, the one it inherited; by layer (also when written as 256),
// its layer's, which on layer "0" is the one it inherited.
int content_colour(const DxfEntity* insert, const DxfLayer* layer, int inherited) {
  const bool explicit_colour = (insert->flags & DXF_ENTITY_EXPLICIT) && insert->has_colour;
  // An explicit 256 must not go this way: entity_color_number would turn it into 0, whereas here
  // it means by layer and is resolved below.
  if ((insert->flags & DXF_ENTITY_BYBLOCK) || (explicit_colour && insert->colour_number < 256))
    return entity_color_number(insert, layer, inherited);
  if (!layer) return 7;
  if (layer->name == "0") return inherited;
  return layer->has_colour ? layer->colour_number : 7;
}

// Expects the layer as resolved by entity_layer, so an entity on "0" inside a block is judged by
// the layer it inherits. An entity without a layer passes, except when a specific layer is asked
// for.
bool usable(const DxfLayer* layer) {
  if (layer && dxf_ignore_off_layers && (layer->flags & DXF_LAYER_OFF)) return false;
  if (layer && dxf_ignore_frozen_layers && (layer->flags & DXF_LAYER_FROZEN)) return false;
  if (dxf_object_creation_mode == DXF_OBJECTS_BY_SPECIFIC_LAYER)
    return layer && dxf_specific_layer_name && layer->name == dxf_specific_layer_name;
  return true;
}

// Gives what an entity will need in the record; a triangle gives {1, 3, 3}. Both passes call it,
// so the sizes and the later bounds check rest on the same numbers. The payload of a
// DXF_ENTITY_POLY must not be null, while a null polyline payload counts as nothing.
Counts entity_counts(DxfEntity* e) {
  const std::uint16_t kind = e->flags & DXF_ENTITY_KIND_BITS;
  if (kind == DXF_ENTITY_POLY) {
    const int n = static_cast<const DxfPoly*>(e->payload)->corners();
    return {1, n, n};
  }
  auto* r = static_cast<DxfPolyLine*>(e->payload);
  if (!r) return {};
  // The counts are kept in the polyline itself, so one in a block inserted a hundred times is
  // worked out once.
  if (!r->counted) {
    if (kind == DXF_ENTITY_POLYMESH)
      meshPolyLineCount(r, nullptr, nullptr, nullptr);
    else if (kind == DXF_ENTITY_POLYFACE)
      facePolyLineCount(r, nullptr, nullptr, nullptr);
    else if (kind == DXF_ENTITY_POLYLINE)
      linePolyLineCount(r, nullptr, nullptr, nullptr, nullptr);
    else
      return {};
    r->counted = true;
  }
  // If one of the three counts is missing, all are returned as zero; callers can therefore test
  // `polygons` alone.
  if (r->polygon_count <= 0 || r->vertex_count <= 0 || r->index_count <= 0) return {};
  return {r->polygon_count, r->vertex_count, r->index_count};
}

// An INSERT the walk must not follow: its block is being walked already
// (the block inserts itself), or the nesting is too deep. The counting pass
// counts every one for the notice at the end of the import, and warns of
// each block once.
bool refused_insert(DxfBlock* block, int depth, bool counting) {
  // `expanding` is set by the caller around the walk of a block's contents. If A inserts B and B
  // inserts A, the second A is refused because the first is still open; two INSERTs of A side by
  // side are both followed, since the mark is cleared in between. Testing this before the depth
  // reports a loop as a loop and not as deep nesting.
  if (block->expanding) {
    if (counting) {
      DXF_Count_Skipped_Insert(DXF_Skipped_Insert::Cycle, block->name);
      if (!block->cycle_reported)
        DXF_Report(LX_WARNING, LX_Format("Block '%s' inserts itself (directly or through other blocks); that insert "
                                         "is skipped.\n",
                                         block->name.c_str()));
    }
    block->cycle_reported = true;
    return true;
  }
  // `depth` is where the INSERT stands, and its contents would lie one deeper. With a limit of 16,
  // an INSERT at depth 15 is followed and one at depth 16 is refused.
  if (depth + 1 > dxf_limits.nesting) {
    if (counting) {
      DXF_Count_Skipped_Insert(DXF_Skipped_Insert::Too_Deep, block->name);
      if (!block->depth_reported)
        DXF_Report(LX_WARNING, LX_Format("Blocks nest more than %d deep at block '%s'; the deeper inserts are "
                                         "skipped.\n",
                                         dxf_limits.nesting, block->name.c_str()));
    }
    block->depth_reported = true;
    return true;
  }
  return false;
}

void add_counts(DxfCountingInfo* info, const Counts& c) {
  info->polygons += c.polygons;
  info->vertices += c.vertices;
  info->indices += c.indices;
  info->entities += 1;
}

// Adds each usable entity to the counts of its layer, its colour and either the drawing or a
// top-level INSERT. `top_entity` and `top_instance` are passed down unchanged through the nesting:
// if the drawing inserts A and A inserts B, a face in B is credited to the INSERT of A, because
// the object walks start from top-level entities.
void count_entities(DxfEntity* head, int depth, DxfLayer* inherited_layer, int inherited_colour,
                    DxfInstance* top_instance, DxfEntity* top_entity) {
  DxfModel* model = dxfGetModel();
  ColorMap* map = dxfGetColorMap();
  for (DxfEntity* e = head; e; e = e->next) {
    visit();
    if (depth == 0) top_entity = e;
    if (is_insert(e)) {
      // A block of nothing but entities not imported is walked no further,
      // but the model holds those once more.
      const auto* placed = static_cast<const DxfInstance*>(e->payload);
      DxfBlock* block = placed ? placed->block : nullptr;
      if (!block || (!block->entities.head && block->passed_over.empty())) continue;
      if (depth == 0 && block->entities.head) ++model->toplevel_insert_count;
      if (refused_insert(block, depth, true)) continue;
      // Comes after the refusal, so that the entities passed over in a block are not counted for
      // an INSERT that is not followed.
      DXF_Count_Inserted_Passed_Over(*block);
      if (!block->entities.head) continue;
      DxfLayer* layer = content_layer(e, inherited_layer);
      auto* instance = static_cast<DxfInstance*>(e->payload);
      // Must be set before the descent for refused_insert to notice a loop, and cleared after it
      // so that the next INSERT of the same block is followed.
      block->expanding = true;
      count_entities(block->entities.head, depth + 1, layer, content_colour(e, layer, inherited_colour),
                     depth == 0 ? instance : top_instance, top_entity);
      block->expanding = false;
      continue;
    }
    DxfLayer* layer = entity_layer(e, depth, inherited_layer);
    if (!usable(layer)) continue;
    const Counts c = entity_counts(e);
    if (c.polygons == 0) continue;
    if (run.usable % 1000 == 0) DXF_Check_For_Abort(run.usable, model->polygon_count, -1, run.usable);
    run.usable += c.polygons;
    // Checked as the total grows, so an expansion that is too large stops here, before a record is
    // allocated.
    if (run.usable > dxf_limits.polygons) too_large("polygons", dxf_limits.polygons);
    // Only the object mode that walks by layer or by colour needs to know
    // which top-level entities bring them geometry.
    const bool by_layer = dxf_object_creation_mode == DXF_OBJECTS_BY_LAYER ||
                          dxf_object_creation_mode == DXF_OBJECTS_BY_SPECIFIC_LAYER;
    if (layer) {
      add_counts(&layer->counting, c);
      if (by_layer) layer->contributors.Add(top_entity);
    }
    const int colour = entity_color_number(e, layer, inherited_colour);
    if (map && colour < map->count) {
      ColorMapEntry& entry = map->entries[static_cast<std::size_t>(colour)];
      add_counts(&entry.counting, c);
      if (dxf_object_creation_mode == DXF_OBJECTS_BY_COLOR) entry.contributors.Add(top_entity);
    }
    // In the by-block mode the drawing's own count holds just the entities outside INSERTs. With
    // 10 loose faces and one INSERT bringing 50, the drawing counts 10 and the instance 50; in the
    // other modes the drawing counts 60.
    if (dxf_object_creation_mode != DXF_OBJECTS_BY_BLOCK || !top_instance) {
      add_counts(&model->counting, c);
    } else {
      add_counts(&top_instance->counting, c);
    }
  }
}

// Replaces a first character outside the printable range 33 to 126, so " wall" becomes "_wall".
// The cast matters where char is signed: bytes above 127 would otherwise be negative. An empty
// name stays empty.
std::string fix_name_first_char(std::string name) {
  if (!name.empty() && (static_cast<unsigned char>(name[0]) < 33 || static_cast<unsigned char>(name[0]) > 126))
    name[0] = '_';
  return name;
}

// Turns a name such as "*U12" into "_U12" for use as an instance name; a star further on is left
// alone.
std::string fix_star(std::string name) {
  if (!name.empty() && name[0] == '*') name[0] = '_';
  return name;
}

void define_surface(const char* name, int colour_number) {
  Color c;
  cmapGetColor(colour_number, dxfGetColorMap(), &c);
  const float rgb[3] = {c.r, c.g, c.b};
  Lx_Surface(name, Lt_COLOR, Lt_RGB, rgb, Lt_CMDEND);
}

// Runs after the counting pass because it makes surfaces just for colours and layers that received
// geometry, and before the walks, which look up the names stored here. Surfaces by entity and by
// block are not made here but in entity_surface, when the walk meets them.
void create_dxf_surfaces() {
  DxfModel* model = dxfGetModel();
  if (dxf_surface_creation_mode == DXF_SURFACES_BY_COLORNUM) {
    ColorMap* map = dxfGetColorMap();
    if (!map) return;
    for (int c = 0; c < 256 && c < map->count; ++c) {
      ColorMapEntry& entry = map->entries[static_cast<std::size_t>(c)];
      if (!entry.counting.Has_Geometry()) continue;
      Color colour;
      cmapGetColor(c, map, &colour);
      const float rgb[3] = {colour.r, colour.g, colour.b};
      entry.surface_name = Import_IO_Add_Surface(("color " + cmapGetAutoCADColorName(c)).c_str(), rgb, nullptr);
    }
  } else if (dxf_surface_creation_mode == DXF_SURFACES_BY_LAYER) {
    for (DxfLayer& layer : model->layers) {
      if (layer.name.empty() || !layer.counting.Has_Geometry()) continue;
      layer.surface_name = Import_IO_Add_Surface(fix_name_first_char(layer.name).c_str(), layer.colour, nullptr);
    }
  }
}

// The surface of an entity's polygons in the object being made.
const char* entity_surface(const Walk& w, const DxfLayer* layer, int colour) {
  switch (dxf_surface_creation_mode) {
    case DXF_SURFACES_BY_LAYER:
      return layer ? layer->surface_name : "default";
    case DXF_SURFACES_BY_COLORNUM: {
      ColorMap* map = dxfGetColorMap();
      return map && colour < map->count ? map->entries[static_cast<std::size_t>(colour)].surface_name : "default";
    }
    // The name carries the number convert_entity has just given the entity, so the counter must be
    // raised before this call.
    case DXF_SURFACES_BY_ENTITY: {
      const std::string wanted = LX_Format("entity %lld", run.entity_counter);
      const char* name = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, wanted.c_str());
      define_surface(name, colour);
      return name;
    }
    case DXF_SURFACES_BY_BLOCK: {
      DxfBlock* block = w.block;
      if (!block) return "default";
      // The name is made at the first entity of the block and kept on the block, so later entities
      // and later INSERTs share one surface.
      if (!block->surface_name)
        block->surface_name = Import_IO_MakeAndSaveUniqueName(Lt_SURFACE, fix_name_first_char(block->name).c_str());
      // Each entity gives the surface its inherited colour; the last one stays.
      if (block->surface_colour != w.inherited_colour) {
        define_surface(block->surface_name, w.inherited_colour);
        block->surface_colour = w.inherited_colour;
      }
      return block->surface_name;
    }
    default:
      return "default";
  }
}

// Sizes the record for one object and moves the write position back to its start. The 64-bit
// counts are compared with INT32_MAX before the casts below, which would otherwise cut them short.
// The surface slots start as null, one for each polygon.
void allocate_record(const Counts& c) {
  if (c.indices > INT32_MAX || c.vertices > INT32_MAX || c.polygons > INT32_MAX)
    DXF_Report(LX_FATAL, LX_Format("One object of the DXF file would hold %lld polygons with %lld vertex indices, more "
                                   "than an object can hold; the import is stopped.\n",
                                   static_cast<long long>(c.polygons), static_cast<long long>(c.indices)));
  if (!Import_IO_Alloc_Indexedpolygons(static_cast<std::int32_t>(c.polygons), static_cast<std::int32_t>(c.indices),
                                       static_cast<std::int32_t>(c.vertices), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0))
    Import_IO_Abort_Import("no memory for the polygon record");
  dxf_output.polygon_surfaces.assign(static_cast<std::size_t>(c.polygons), nullptr);
  run.at = {};
}

// Writes one polygon with vertices of its own, shared with no neighbour. Vertex indices count from
// 1 while array positions count from 0: a triangle at vertex position 4 fills vertices 4, 5 and 6
// and stores the indices 5, 6 and 7. The result is the amount written, not the new position; the
// caller adds it.
DXF_Record_Position convert_poly(const DxfPoly& poly, const DXF_Output_Placement& place, const DXF_Record_Position& at) {
  const int n = poly.corners();
  for (int k = 0; k < n; ++k) {
    CopyVertexToLumoraArray(poly.corner(k), place, at.vertex + k);
    IPI->vertex_indices[at.index + k] = static_cast<std::int32_t>(at.vertex + k + 1);
  }
  IPI->vertices_per_polygon[at.polygon] = static_cast<std::uint32_t>(n);
  return {1, n, n};
}

// The matrix of an INSERT's contents: the block's base point to the
// origin, the instance's own matrix, then the matrix of where it stands.
DxfMatrix compute_insert_matrix(const DxfMatrix& current, const DxfInstance& instance) {
  // Translation sits in row 3, and the factors apply from left to right. With a base point at x =
  // 5 and an instance that moves by 20, a block point at x = 6 goes to 1 and then to 21; in
  // another order, the instance's rotation or scale would not act about the base point.
  DxfMatrix base = m4_identity_matrix();
  base.at(3, 0) = -instance.block->base_point.x;
  base.at(3, 1) = -instance.block->base_point.y;
  base.at(3, 2) = -instance.block->base_point.z;
  DxfMatrix step, out;
  m4_mult(base, instance.matrix, &step);
  m4_mult(step, current, &out);
  return out;
}

// The same followed by the change from the drawing's Z-up axes to the
// scene's Y-up axes: (x, y, z) to (x, z, -y).
DxfMatrix toplevel_ctm(const DxfInstance& instance) {
  // The rows say where each axis goes: row 1 sends y to -z and row 2 sends z to y, so (1, 2, 3)
  // becomes (1, 3, -2). This matrix is multiplied last because the instance's own matrix is in the
  // drawing's Z-up axes.
  DxfMatrix axes = m4_identity_matrix();
  axes.at(1, 1) = 0;
  axes.at(1, 2) = -1;
  axes.at(2, 1) = 1;
  axes.at(2, 2) = 0;
  DxfMatrix out;
  m4_mult(compute_insert_matrix(m4_identity_matrix(), instance), axes, &out);
  return out;
}

void convert_list(DxfEntity* head, const Walk& w, bool single);

// Handles one entity of the object walk: an INSERT is expanded recursively, and other entities are
// filtered for the current object and written at run.at. The layer, usability, colour and refusal
// rules are the same functions the counting pass used, which keeps the output within the allocated
// record.
void convert_entity(DxfEntity* e, const Walk& w) {
  visit();
  if (is_insert(e)) {
    // The pass for entities outside blocks skips INSERTs, which pass 2 has dealt with already;
    // model->counting leaves no room for them either.
    if (dxf_output.pass == 1) return;
    DxfBlock* block = insert_block(e);
    if (!block || refused_insert(block, w.depth, false)) return;
    const auto& instance = *static_cast<const DxfInstance*>(e->payload);
    Walk inner;
    inner.matrix = compute_insert_matrix(w.matrix, instance);
    // In the by-block mode a block's object is written in the block's own coordinates, so that
    // further instances can share it. The placement of the top-level INSERT goes into
    // block_toplevel_ctm and its contents start from the identity; INSERTs nested below still
    // carry their matrix relative to that block.
    if (dxf_output.pass == 2 && w.top_level) {
      dxf_output.block_toplevel_ctm = toplevel_ctm(instance);
      inner.matrix = m4_identity_matrix();
    }
    inner.top_level = false;
    inner.depth = w.depth + 1;
    inner.block = block;
    inner.inherited_layer = content_layer(e, w.inherited_layer);
    inner.inherited_colour = content_colour(e, inner.inherited_layer, w.inherited_colour);
    block->expanding = true;
    convert_list(block->entities.head, inner, false);
    block->expanding = false;
    return;
  }
  DxfLayer* layer = entity_layer(e, w.depth, w.inherited_layer);
  if (!usable(layer)) return;
  const Counts counts = entity_counts(e);
  if (counts.polygons == 0) return;
  // Raised before the colour and layer filters, so the numbers can have gaps when an entity turns
  // out to belong to another object.
  ++run.entity_counter;
  // The number is resolved just for the modes that use it; otherwise 7 is passed on.
  int colour = 7;
  if (dxf_object_creation_mode == DXF_OBJECTS_BY_COLOR || dxf_surface_creation_mode == DXF_SURFACES_BY_COLORNUM ||
      dxf_surface_creation_mode == DXF_SURFACES_BY_ENTITY)
    colour = entity_color_number(e, layer, w.inherited_colour);
  // An INSERT listed for one colour can contain entities of others, so each entity is tested again
  // here; the layer test below does the same for layers.
  if (dxf_object_creation_mode == DXF_OBJECTS_BY_COLOR && colour != run.object_colour) return;
  if ((dxf_object_creation_mode == DXF_OBJECTS_BY_LAYER ||
       dxf_object_creation_mode == DXF_OBJECTS_BY_SPECIFIC_LAYER) &&
      layer != dxf_output.layer)
    return;
  const bool per_entity = dxf_object_creation_mode == DXF_OBJECTS_BY_ENTITY;
  if (per_entity) {
    // Here each entity gets a record of its own, which also moves run.at back to zero.
    allocate_record(counts);
  } else if (run.at.polygon + counts.polygons > IPI->num_polygons || run.at.vertex + counts.vertices > IPI->num_vertices ||
             run.at.index + counts.indices > IPI->num_indices) {
    // The counting pass sized the record for exactly these entities.
    DXF_Report(LX_FATAL, "Internal error: the DXF object holds more polygons than were counted.\n");
  }
  // Names the surface in the entity's first polygon slot alone. For a mesh of 12 polygons starting
  // at 30, slot 30 is set, and 31 to 41 stay null as allocate_record left them.
  dxf_output.polygon_surfaces[static_cast<std::size_t>(run.at.polygon)] = entity_surface(w, layer, colour);

  const std::uint16_t kind = e->flags & DXF_ENTITY_KIND_BITS;
  const long long every = per_entity ? 75 : 500;
  if (kind != DXF_ENTITY_POLY || run.at.polygon % every == 0)
    DXF_Check_For_Abort(run.at.polygon, run.usable, per_entity ? run.entity_counter - 1 : run.object_number,
                        run.at.polygon);

  const DXF_Output_Placement place{&w.matrix, w.top_level};
  DXF_Record_Position written;
  if (kind == DXF_ENTITY_POLY)
    written = convert_poly(*static_cast<const DxfPoly*>(e->payload), place, run.at);
  else if (kind == DXF_ENTITY_POLYMESH)
    written = meshPolyLineConvertToLumora(static_cast<DxfPolyLine*>(e->payload), place, run.at);
  else if (kind == DXF_ENTITY_POLYFACE)
    written = facePolyLineConvertToLumora(static_cast<DxfPolyLine*>(e->payload), place, run.at);
  else
    written = linePolyLineConvertToLumora(static_cast<DxfPolyLine*>(e->payload), place, run.at);
  // A converter that wrote nothing leaves no empty slots behind.
  if (written.polygon == 0) dxf_output.polygon_surfaces[static_cast<std::size_t>(run.at.polygon)] = nullptr;
  run.at.polygon += written.polygon;
  run.at.vertex += written.vertex;
  run.at.index += written.index;
  if (per_entity) output_dxf_object(colour, run.at, run.entity_counter);
}

// `single` stops after the first entity. The by-block mode needs this to turn one INSERT from the
// middle of the drawing's list into an object without taking in those that follow.
void convert_list(DxfEntity* head, const Walk& w, bool single) {
  for (DxfEntity* e = head; e; e = e->next) {
    convert_entity(e, w);
    if (single) return;
  }
}

// Makes one object from the given top-level entities (all of the list
// from `head`, or the listed ones), sized by `info`.
void create_object_from_entities(DxfEntity* head, const std::vector<DxfEntity*>* listed, bool single,
                                 const DxfCountingInfo& info, int colour) {
  // In the by-entity mode convert_entity allocates and outputs a record for each entity, so `info`
  // is not used and the work ends with the walk.
  const bool per_entity = dxf_object_creation_mode == DXF_OBJECTS_BY_ENTITY;
  if (!per_entity) allocate_record({info.polygons, info.vertices, info.indices});
  Walk w;
  w.matrix = m4_identity_matrix();
  // Walking just the noted top-level entities spares going through the whole drawing again for
  // each layer or colour.
  if (listed) {
    for (DxfEntity* e : *listed) convert_entity(e, w);
  } else {
    convert_list(head, w, single);
  }
  if (per_entity) return;
  // The converters may write less than was counted. If nothing was written, the record is released
  // instead of being output as an empty object.
  if (run.at.polygon > 0 && run.at.vertex > 0 && run.at.index > 0)
    output_dxf_object(colour, run.at, run.entity_counter);
  else
    Import_IO_Free_Indexedpolygons();
}

void create_objects_by_layer() {
  DXF_Show_Progress("Creating objects by layer name");
  for (DxfLayer& layer : dxfGetModel()->layers) {
    if (!layer.counting.Has_Geometry()) continue;
    DXF_Show_Progress(LX_Format("Creating objects by layer name '%s'.", layer.name.c_str()));
    // convert_entity compares layers with this pointer, so it has to be set before the walk
    // starts.
    dxf_output.layer = &layer;
    ++run.object_number;
    create_object_from_entities(nullptr, &layer.contributors.entities, false, layer.counting, 7);
  }
}

void create_object_for_specific_layer() {
  DXF_Show_Progress(LX_Format("Creating objects only from layer '%s'", dxf_specific_layer_name));
  DxfLayer* layer = modelFindLayer(dxfGetModel(), dxf_specific_layer_name);
  if (!layer) {
    DXF_Report(LX_RECOVERABLE, LX_Format("Could not find layer '%s' within the DXF file.", dxf_specific_layer_name));
    return;
  }
  if (!layer->counting.Has_Geometry()) return;
  dxf_output.layer = layer;
  ++run.object_number;
  create_object_from_entities(nullptr, &layer->contributors.entities, false, layer->counting, 7);
}

void create_objects_by_color() {
  DXF_Show_Progress("Creating objects by color number.");
  ColorMap* map = dxfGetColorMap();
  if (!map) return;
  for (int c = 0; c < 256 && c < map->count; ++c) {
    ColorMapEntry& entry = map->entries[static_cast<std::size_t>(c)];
    if (!entry.counting.Has_Geometry()) continue;
    DXF_Show_Progress(LX_Format("Creating objects by color number %ld.", static_cast<long>(c)));
    // Selects the entities convert_entity lets through, and must match the entry whose count sizes
    // the record.
    run.object_colour = c;
    ++run.object_number;
    create_object_from_entities(nullptr, &entry.contributors.entities, false, entry.counting, c);
  }
}

// Works in two steps: first the top-level INSERTs, then the entities outside blocks. As long as a
// block has no object name, its INSERT is expanded into geometry; once it has one, further INSERTs
// add just an instance of that object with a matrix of its own.
void create_objects_by_block() {
  DxfModel* model = dxfGetModel();
  DXF_Show_Progress("Creating objects by block");
  dxf_output.pass = 2;
  const DxfBlock* shown = nullptr;
  for (DxfEntity* e = model->toplevel_insert_count ? model->entities.head : nullptr; e; e = e->next) {
    if (!is_insert(e)) continue;
    auto* instance = static_cast<DxfInstance*>(e->payload);
    DxfBlock* block = insert_block(e);
    if (!block) continue;
    if (block != shown)
      DXF_Show_Progress(LX_Format("Creating objects by block - Inserting block '%s'.", block->name.c_str()));
    shown = block;
    // An INSERT that brings no usable polygons makes no instance, and neither does one whose block
    // has its object marked as dropped.
    if (!instance->counting.Has_Geometry() || block->object_dropped) continue;
    ++run.object_number;
    if (block->object_name.empty()) {
      dxf_output.block = block;
      dxf_output.base_name = block->name;
      create_object_from_entities(e, nullptr, true, instance->counting, 7);
      continue;
    }
    const std::string root = dxf_root_instance;
    // At the second INSERT, the first instance is moved from the scene root to a new group, and
    // this and later instances are attached to the group too. A block inserted once therefore gets
    // no group. Storing group_instance_name makes this happen once per block.
    if (block->group_instance_name.empty() && !block->first_instance_name.empty()) {
      Lx_Detach(Lt_INSTANCE, block->first_instance_name.c_str(), Lt_CMDEND);
      const std::string group = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, fix_star(block->object_name).c_str());
      Lx_Add_Empty_Node(Lt_INSTANCE, group.c_str(), Lt_CMDEND);
      Lx_Instance(group.c_str(), Lt_OPENED, Lt_ENABLED, Lt_OFF, Lt_CMDEND);
      Lx_Attach(Lt_INSTANCE, group.c_str(), Lt_INSTANCE, root.c_str(), Lt_CMDEND);
      block->group_instance_name = group;
      Lx_Attach(Lt_INSTANCE, block->first_instance_name.c_str(), Lt_INSTANCE, group.c_str(), Lt_CMDEND);
    }
    const std::string parent = block->group_instance_name.empty() ? root : block->group_instance_name;
    const std::string name = Import_IO_MakeAndSaveUniqueName(Lt_INSTANCE, fix_star(block->object_name).c_str());
    Lx_Add_Instance(Lt_INSTANCE, name.c_str(), Lt_OBJECT, block->object_name.c_str(), Lt_CMDEND);
    Lx_Attach(Lt_INSTANCE, name.c_str(), Lt_INSTANCE, parent.c_str(), Lt_CMDEND);
    // No geometry is walked for a further instance, so convert_entity does not set this matrix; it
    // must be set before set_instance_matrix, which is given just the name.
    dxf_output.block_toplevel_ctm = toplevel_ctm(*instance);
    set_instance_matrix(name);
    // Counts the shared polygons again for each further instance, so the total reflects what
    // stands in the scene and not what is stored.
    run.output += instance->counting.polygons;
  }
  // In this mode the drawing's count covers just entities outside INSERTs, so nothing is made here
  // when the drawing consists of INSERTs alone.
  if (model->counting.Has_Geometry()) {
    dxf_output.pass = 1;
    DXF_Show_Progress("Creating objects by block - Processing entities not associated with a block.");
    dxf_output.base_name = "non-block entities";
    dxf_output.block = nullptr;
    ++run.object_number;
    create_object_from_entities(model->entities.head, nullptr, false, model->counting, 7);
  }
  dxf_output.pass = 0;
}

}  // namespace

void DXF_Show_Progress(const std::string& text) {
  dxf_output.progress_text = text;
  Import_IO_Display_Info_Text(text.c_str());
}

void DXF_Note_Output_Polygons(long long polygons) { run.output += polygons; }

// Writes one vertex at a position counted from 0 in the current record: it is transformed first,
// then cleaned of extreme values, and last turned to the axes the pass calls for.
void CopyVertexToLumoraArray(const DxfVector& v, const DXF_Output_Placement& place, std::int64_t position) {
  DxfVector p = place.top_level ? v : v3_transformed(v, *place.matrix);
  for (int k = 0; k < 3; ++k) {
    double c = p[k];
    // NaN has to be caught here because it fails both comparisons of the clamp below and would
    // pass through. A value such as 4e-7 becomes 0, and 3e9 is limited to 1e8.
    if (std::isnan(c) || std::fabs(c) < 1e-6) c = 0.0;
    p[k] = c < -1e8 ? -1e8 : (c > 1e8 ? 1e8 : c);
  }
  LdVector& out = IPI->vertices[position];
  // Block objects keep the drawing's axes, because the instance matrix from toplevel_ctm already
  // makes the change to Y-up; doing it here as well would turn them twice. Elsewhere no such
  // matrix is involved and the vertex is turned directly, (1, 2, 3) becoming (1, 3, -2).
  if (dxf_output.pass == 2)
    out = {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
  else
    out = {static_cast<float>(p.x), static_cast<float>(p.z), static_cast<float>(-p.y)};
}

// The order is fixed: the counting pass fills in the sizes and contributors, the surfaces are made
// from those, and then the objects. Counts are added to the model and not cleared here, so the
// model must come in with its counts at zero. Returns the number of polygons output, or 0 if there
// were none.
long long SendDXFDataToRenderer() {
  DxfModel* model = dxfGetModel();
  run = Output_Run{};
  dxf_output = DXF_Output_State{};
  // Without a layer name there is nothing to match, so all layers are made into objects instead.
  // This changes the global setting itself, and must happen before counting, which records
  // contributors according to the mode.
  if (dxf_object_creation_mode == DXF_OBJECTS_BY_SPECIFIC_LAYER && !dxf_specific_layer_name)
    dxf_object_creation_mode = DXF_OBJECTS_BY_LAYER;
  DXF_Show_Progress("Counting number of polygons in the database");
  count_entities(model->entities.head, 0, nullptr, 7, nullptr, nullptr);
  if (run.usable == 0) {
    DXF_Report(LX_RECOVERABLE, "No polygons were found in the DXF file.\n");
    return 0;
  }
  create_dxf_surfaces();
  switch (dxf_object_creation_mode) {
    case DXF_OBJECTS_BY_BLOCK:
      create_objects_by_block();
      break;
    case DXF_OBJECTS_BY_SPECIFIC_LAYER:
      create_object_for_specific_layer();
      break;
    case DXF_OBJECTS_BY_COLOR:
      create_objects_by_color();
      break;
    case DXF_OBJECTS_BY_ENTITY:
      DXF_Show_Progress("Creating one object per entity");
      // The empty counts are enough because each entity sizes its own record in this mode.
      if (model->counting.Has_Geometry()) create_object_from_entities(model->entities.head, nullptr, false, {}, 7);
      break;
    case DXF_OBJECTS_BY_SINGLE:
      DXF_Show_Progress("Creating a single object");
      if (model->counting.Has_Geometry())
        create_object_from_entities(model->entities.head, nullptr, false, model->counting, 7);
      break;
    default:
      create_objects_by_layer();
      break;
  }
  if (run.output == 0)
    DXF_Report(LX_RECOVERABLE, "No valid polygons were found in the DXF file (either all layers are off/frozen, or "
                               "no 3d polygons were found in the DXF file)");
  return run.output;
}
