// The DXF importer's model: layers, blocks, entities and the geometry they
// carry (polygons, polylines, INSERT instances), filled while the file is
// read and walked by the scene output afterwards. Entities, polygons and
// instances come from chunked pools and are released as a whole;
// names are looked up through hash tables, the first record of a name
// winning as in a list walk.
#include <algorithm>
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_import.h"

namespace {

// Not owned: the model belongs to whoever holds its unique_ptr, and DXF_DestroyModelStruct clears
// this pointer when it releases that model.
DxfModel* current_model = nullptr;

// The list is linked forwards only, so the former tail is remembered in before_tail;
// modelDestroyEntity can then unlink the newest entity without walking the list.
void append(DxfEntityList* list, DxfEntity* e) {
  e->next = nullptr;
  list->before_tail = list->tail;
  if (list->tail)
    list->tail->next = e;
  else
    list->head = e;
  list->tail = e;
}

bool line_break_first(std::string_view name) { return !name.empty() && (name[0] == '\r' || name[0] == '\n'); }

}  // namespace

void DXF_Out_Of_Memory(std::size_t count, std::size_t size) {
  Import_IO_Report_Shortage("DXF_Pool::grow()", static_cast<long long>(count * size));
}

DxfModel* dxfGetModel() { return current_model; }
void DXF_Set_Current_Model(DxfModel* model) { current_model = model; }

std::unique_ptr<DxfModel> DXF_AllocNewModelStruct() { return std::make_unique<DxfModel>(); }

// Empties the model for reuse without changing which model is current. The name indexes and the
// spare records point into the containers and pools emptied here, so they have to be reset
// together with them.
void DXF_InitModelStruct(DxfModel* model) {
  if (!model) return;
  model->counting = {};
  model->entities = {};
  model->layers.clear();
  model->blocks.clear();
  model->polylines.clear();
  model->polygon_count = model->instance_count = model->toplevel_insert_count = 0;
  model->entity_array.Clear();
  model->instance_array.Clear();
  model->triangle_array.Clear();
  model->quad_array.Clear();
  model->block_triangle_array.Clear();
  model->block_quad_array.Clear();
  model->layer_index.clear();
  model->block_index.clear();
  model->spare_entity = nullptr;
  for (DxfPoly*& spare : model->spare_poly) spare = nullptr;
  model->Forget_Layer_Cache();
  for (std::string& text : model->layer_cache_text) text.clear();
  model->layer_cache_next = 0;
}

void DXF_DestroyModelStruct(std::unique_ptr<DxfModel>& model) {
  if (model.get() == current_model) current_model = nullptr;
  model.reset();
}

// Only A to Z change, whatever the locale, so the bytes of accented or multi-byte characters pass
// through as they are.
std::string DXF_Lower(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// Creation and lookup both go through this key, so names differing only in ASCII case are one
// layer, and a name that is empty or starts with a line break means the lone entities' layer.
std::string DXF_Layer_Key(std::string_view name) {
  if (name.empty() || line_break_first(name)) return kLoneEntitiesLayer;
  return DXF_Lower(name);
}

// A repeated name still gets a record of its own, which is returned, but try_emplace leaves the
// index on the first. The index and the callers keep addresses of records, so the container must
// not move its elements as it grows.
DxfLayer* modelCreateLayer(DxfModel* model, std::string_view name) {
  DxfLayer& layer = model->layers.emplace_back();
  layer.name = DXF_Layer_Key(name);
  model->layer_index.try_emplace(layer.name, &layer);
  model->Forget_Layer_Cache();
  return &layer;
}

DxfBlock* modelCreateBlock(DxfModel* model, std::string_view name) {
  DxfBlock& block = model->blocks.emplace_back();
  block.name = DXF_Lower(name);
  model->block_index.try_emplace(block.name, &block);
  return &block;
}

// A record taken back by modelDestroyEntity is used before the pool is asked for another. It is
// reset first, as it still carries the flags, payload and link of its former use.
DxfEntity* modelCreateEntity(DxfModel* model, DxfBlock* block) {
  DxfEntity* e = model->spare_entity;
  model->spare_entity = nullptr;
  if (e)
    *e = DxfEntity{};
  else
    e = model->entity_array.Get();
  append(block ? &block->entities : &model->entities, e);
  return e;
}

DxfPolyLine* modelCreatePolyLine(DxfModel* model) { return &model->polylines.emplace_back(); }

// The instance is not yet part of any entity list; instanceBindEntity hangs it on an entity. The
// block is only pointed to and must live as long as the instance.
DxfInstance* instanceCreate(DxfModel* model, DxfBlock* block, const DxfMatrix& matrix) {
  DxfInstance* instance = model->instance_array.Get();
  instance->matrix = matrix;
  instance->block = block;
  ++model->instance_count;
  return instance;
}

namespace {

// One slot for each pool: 0 for a top-level triangle, 1 for a top-level quad, 2 for a triangle in
// a block, 3 for a quad in a block. A spare is thus reused only for a polygon of the same kind.
int spare_slot(bool triangle, bool in_block) { return (triangle ? 0 : 1) + (in_block ? 2 : 0); }

}  // namespace

// The global currentBlock decides the storage: inside a block corners stay doubles, at top level
// they are narrowed to floats. A null d makes a triangle.
DxfPoly* polyCreate(DxfModel* model, const DxfVector& a, const DxfVector& b, const DxfVector& c, const DxfVector* d) {
  const bool in_block = currentBlock != nullptr;
  DxfPoly*& spare = model->spare_poly[spare_slot(!d, in_block)];
  DxfPoly* poly = spare;
  spare = nullptr;
  if (!poly) {
    if (in_block)
      poly = d ? model->block_quad_array.Get() : model->block_triangle_array.Get();
    else
      poly = d ? model->quad_array.Get() : model->triangle_array.Get();
    // Counted only when a pool supplies the record. polyDestroy does not lower the count, so a
    // reused spare is already in it.
    ++model->polygon_count;
  }
  poly->flags = static_cast<std::uint16_t>((d ? 0 : DXF_POLY_TRIANGLE) | (in_block ? DXF_POLY_IN_BLOCK : 0));
  // A triangle's fourth corner is stored as zeros, so readers must go by DXF_POLY_TRIANGLE and not
  // by the corner's value.
  const DxfVector corners[4] = {a, b, c, d ? *d : DxfVector{}};
  for (int k = 0; k < 4; ++k) {
    if (in_block) {
      // The cast relies on in_block having chosen the pool or spare slot above, and
      // DXF_POLY_IN_BLOCK records the choice for later readers.
      static_cast<DxfBlockPoly*>(poly)->v[k] = corners[k];
    } else {
      float* f = static_cast<DxfTopPoly*>(poly)->v[k];
      f[0] = dxf_to_float(corners[k].x);
      f[1] = dxf_to_float(corners[k].y);
      f[2] = dxf_to_float(corners[k].z);
    }
  }
  return poly;
}

// The kind bits and the payload change together, since the bits tell what the payload points to;
// the entity's other flags are kept.
void instanceBindEntity(DxfEntity* entity, DxfInstance* instance) {
  if (!entity) return;
  entity->flags = static_cast<std::uint16_t>((entity->flags & ~DXF_ENTITY_KIND_BITS) | DXF_ENTITY_INSERT);
  entity->payload = instance;
}

void polyBindEntity(DxfEntity* entity, DxfPoly* poly) {
  if (!entity) return;
  entity->flags = static_cast<std::uint16_t>((entity->flags & ~DXF_ENTITY_KIND_BITS) | DXF_ENTITY_POLY);
  entity->payload = poly;
}

void layerSetFocus(DxfLayer* layer, const DxfVector& point, std::int16_t direction) {
  if (!layer) return;
  layer->flags |= DXF_LAYER_FOCUS;
  layer->focus_point = point;
  layer->focus_direction = direction;
}

// Returns 0 for a null layer or one without a focus, and then leaves point and direction as they
// were.
int layerGetFocus(const DxfLayer* layer, DxfVector* point, std::int16_t* direction) {
  if (!layer || !(layer->flags & DXF_LAYER_FOCUS)) return 0;
  *point = layer->focus_point;
  *direction = layer->focus_direction;
  return 1;
}

void layerSetState(DxfLayer* layer, int off) {
  if (!layer) return;
  layer->flags = static_cast<std::uint16_t>(off ? layer->flags | DXF_LAYER_OFF : layer->flags & ~DXF_LAYER_OFF);
}

void modelDestroyEntity(DxfModel* model, DxfEntity* entity) {
  if (!entity) return;
  // The list follows currentBlock, not a parameter as in modelCreateEntity, so an entity must be
  // taken back while the block it was added to is still current.
  DxfEntityList* list = currentBlock ? &currentBlock->entities : &model->entities;
  // Only the entity made last can be taken back, once.
  if (list->tail != entity || list->before_tail == entity) return;
  list->tail = list->before_tail;
  list->before_tail = entity;
  if (list->tail)
    list->tail->next = nullptr;
  else
    list->head = nullptr;
  model->spare_entity = entity;
}

// The slot comes from the polygon's own flags, so it is right even if currentBlock has changed
// since. Each slot holds one polygon: a second one put there replaces the first, whose record
// stays unused in its pool.
void polyDestroy(DxfModel* model, DxfPoly* poly) {
  if (!poly) return;
  model->spare_poly[spare_slot(poly->flags & DXF_POLY_TRIANGLE, poly->flags & DXF_POLY_IN_BLOCK)] = poly;
}

DxfLayer* modelFindLayer(DxfModel* model, std::string_view name) {
  auto found = model->layer_index.find(DXF_Layer_Key(name));
  return found == model->layer_index.end() ? nullptr : found->second;
}

DxfBlock* modelFindBlock(DxfModel* model, std::string_view name) {
  auto found = model->block_index.find(DXF_Lower(name));
  return found == model->block_index.end() ? nullptr : found->second;
}

void update_dxf_scanfile_info(const std::string* layer, const std::string* colour, const std::string*) {
  DxfModel* model = dxfGetModel();
  if (model) {
    const std::string_view name = layer ? std::string_view(*layer) : std::string_view();
    if (!modelFindLayer(model, name) && !modelFindLayer(model, kLoneEntitiesLayer)) dxfAddLayer(name, 7, 0);
  }
  if (colour && !colour->empty()) {
    long number = std::strtol(colour->c_str(), nullptr, 10);
    // Compared with -255 before the sign is changed, as negating the smallest long would overflow.
    // "-7" marks colour 7, "300" marks 255, and text without a number marks 0.
    if (number < 0) number = number < -255 ? 255 : -number;
    cmap_colors_used[number > 255 ? 255 : number] = 1;
  }
}
