// Memory of the scanline renderers: block arrays of fixed-size records
// returned block by block as they empty, the span pool with the x-sorted
// span list, and the frame's row buffers and y-entry table. What goes back
// comes off the scene's memory statistics, so that they follow the records
// alive, not every block a frame ever held.
#include <cstdlib>
#include <cstring>

#include "toolkit/render/pipeline.h"
#include "toolkit/render/shadowmap_creation.h"
#include "toolkit/render/zscanline.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/block_pool.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/scene/scene_record.h"

namespace {

// Supplies the scanline renderers with fixed-size records cut from larger blocks, and builds the
// span list and the frame's row buffers on top. A word in front of each record holds its block's
// number while in use and the next free slot while on the free list, which is how
// Free_Block_Element finds the block from the address alone. Header 0 of an array also carries the
// counts for the whole table. The frame's memory goes back through dealloc_arrays; ResetGlobals
// and the init functions merely forget pointers, so they must not run while memory is still held.
constexpr int kWord = 8;
constexpr int kTableStep = 10;
constexpr int kSmallestBlock = 129;
constexpr int kSpanPointerStep = 200;
int segment_ptrs_capacity = 0;

// Sizes of the frame arrays as allocated, for their release.
struct Frame_Array_Sizes {
  std::int64_t yenter, polyline, scanline, wat_outline;
} frame_sizes;

void* storage_alloc(std::int64_t size) { return LX_Alloc_Mem("Get_Block_Element()", 0, 1, size); }

std::int64_t slot_size(const Block_Header* h) { return kWord + h->element_size; }
std::int64_t* word_of(unsigned char* slot) { return reinterpret_cast<std::int64_t*>(slot); }

std::int64_t table_bytes(const Block_Header* head) {
  return static_cast<std::int64_t>(sizeof(Block_Header*)) * head->table_capacity;
}

// Leaves the header in a state that usable() accepts, so a later request can give it fresh
// storage.
void free_storage(Block_Header* h) {
  LX_Free_Mem(h->data, h->block_size);
  h->data = nullptr;
  h->per_block = 0;
  h->free_count = 0;
  h->free_list = -1;
}

}  // namespace

// A replacement must return null on shortage, since Get_Block_Element then retries with a smaller
// block, and its memory must be releasable by LX_Free_Mem with the same size.
void* (*Lv_Block_Storage_Alloc)(std::int64_t size) = storage_alloc;

Block_Header* Allocate_Block_Header() {
  auto* h = static_cast<Block_Header*>(LX_Alloc_Mem("Get_Block_Element()", 1, 0, sizeof(Block_Header)));
  // The table-wide counts have meaning only in header 0, where new_table sets them; in the other
  // headers they stay -1.
  h->table_capacity = h->slots_in_use = h->hint = -1;
  h->free_list = -1;
  return h;
}

namespace {

// A new array's table with its first header, published only once both are
// made: a shortage reported while one of them is asked for frees the frame's
// arrays on its way out, and must not meet a table without its header.
Block_Header** new_table(const char* caller) {
  auto* table = static_cast<Block_Header**>(LX_Alloc_Mem(caller, 1, 0, sizeof(Block_Header*) * kTableStep));
  struct Unless_Kept {
    Block_Header** table;
    ~Unless_Kept() {
      if (table) LX_Free_Mem(table, static_cast<std::int64_t>(sizeof(Block_Header*)) * kTableStep);
    }
  } guard{table};
  Block_Header* first = Allocate_Block_Header();
  first->table_capacity = kTableStep;
  first->slots_in_use = 1;
  first->hint = 0;
  first->headers = 1;
  table[0] = first;
  // Ownership passes to the caller here; otherwise the guard would free the table on return.
  guard.table = nullptr;
  return table;
}

// A header without storage counts as having room, because its block is allocated on demand.
bool usable(const Block_Header* h) { return h && (!h->data || h->free_count > 0); }

// The slot of a header with room, or -1 with *empty_slot the lowest empty
// slot (-1 none). Only a table with room somewhere is searched.
int header_with_room(Block_Header** table, int* empty_slot) {
  Block_Header* head = table[0];
  *empty_slot = -1;
  // The block used last is tried first, which avoids a search in the common run of requests.
  if (head->hint >= 0 && head->hint < head->slots_in_use && usable(table[head->hint])) return head->hint;
  head->hint = -1;
  // The table is taken as full when no allocated block has a free element, header 0 has its
  // storage and there are no holes among the slots. This spares a scan of all headers for each new
  // block.
  if (head->array_free == 0 && head->data && head->headers == head->slots_in_use) return -1;
  // Scanning downwards leaves the lowest hole in *empty_slot, unless a usable block ends the
  // search earlier.
  for (int i = head->slots_in_use - 1; i >= 0; --i) {
    if (!table[i]) {
      *empty_slot = i;
      continue;
    }
    if (usable(table[i])) return i;
  }
  return -1;
}

}  // namespace

// Takes a record from a block with room, or else fills a hole in the table or extends it with a
// new header. The record is not cleared and may hold old data. Requests on one array must keep the
// same element_size, because an existing block keeps the slot size it was created with; per_block
// matters only when a block is allocated.
void* Get_Block_Element(Block_Array* array, int element_size, int per_block) {
  const char* caller = "Get_Block_Element()";
  // Rounding up to whole words keeps the leading word of each slot aligned: a 20-byte element
  // takes 24 bytes, and its slot 32.
  element_size = (element_size + kWord - 1) / kWord * kWord;
  if (!*array) *array = new_table(caller);
  Block_Header** table = *array;
  Block_Header* head = table[0];
  int empty_slot = -1;
  int chosen = header_with_room(table, &empty_slot);
  if (chosen < 0) {
    if (empty_slot < 0) {
      if (head->slots_in_use >= head->table_capacity) {
        const int capacity = head->table_capacity + kTableStep;
        auto* grown = static_cast<Block_Header**>(LX_Alloc_Mem(caller, 1, 0, sizeof(Block_Header*) * capacity));
        std::memcpy(grown, table, sizeof(Block_Header*) * head->table_capacity);
        // Only the table of pointers moves. The headers stay where they are, so head is still
        // valid, and its old capacity gives the size to release before it is raised below.
        LX_Free_Mem(table, table_bytes(head));
        *array = table = grown;
        head->table_capacity = capacity;
      }
      empty_slot = head->slots_in_use;
    }
    // The slot is counted once its header is there.
    table[empty_slot] = Allocate_Block_Header();
    ++head->headers;
    if (empty_slot == head->slots_in_use) ++head->slots_in_use;
    chosen = empty_slot;
  }
  head->hint = chosen;
  Block_Header* h = table[chosen];
  if (!h->data) {
    int n = per_block;
    std::int64_t size = 0;
    for (;;) {
      size = static_cast<std::int64_t>(element_size + kWord) * n;
      h->data = static_cast<unsigned char*>(Lv_Block_Storage_Alloc(size));
      if (h->data) break;
      // The request is halved while the half is at least kSmallestBlock: 1000 elements are retried
      // as 500 and 250, then reported. The spans start at 250 and so get no smaller retry.
      if (n / 2 < kSmallestBlock) {
        LX_Report_Memory_Shortage(LX_FATAL, caller, static_cast<long long>(size));
        return nullptr;
      }
      n /= 2;
    }
    h->free_count = h->per_block = n;
    h->block_size = size;
    h->element_size = element_size;
    h->free_list = -1;
    head->array_free += n;
  }
  std::int64_t slot;
  if (h->free_list >= 0) {
    slot = h->free_list;
    h->free_list = *word_of(h->data + slot * slot_size(h));
  } else {
    // With an empty free list the free slots are exactly the untouched tail of the block. With 250
    // per block and 247 free, slots 0 to 2 are taken and slot 3 is next.
    slot = h->per_block - h->free_count;
  }
  --h->free_count;
  --head->array_free;
  unsigned char* at = h->data + slot * slot_size(h);
  *word_of(at) = chosen;
  return at + kWord;
}

// Returns one record to its block, and the block to memory once all its records are free. The
// element must come from this array and be in use. The checks on block number, address range and
// slot boundary each report and leave the array unchanged.
void Free_Block_Element(Block_Array* array, void* element) {
  const char* caller = "Free_Block_Element()";
  if (!array || !*array) {
    Lx_Report_Error(LX_FATAL, "FATAL_MEMELEM_BADARRPTR", caller);
    return;
  }
  Block_Header** table = *array;
  Block_Header* head = table[0];
  unsigned char* at = static_cast<unsigned char*>(element) - kWord;
  const std::int64_t index = *word_of(at);
  if (index < 0 || index >= head->slots_in_use) {
    Lx_Report_Error(LX_FATAL, "FATAL_MEMELEM_BADBLCKNUM", caller, static_cast<long long>(index),
                    static_cast<int>(head->slots_in_use));
    return;
  }
  Block_Header* h = table[index];
  if (!h) {
    Lx_Report_Error(LX_FATAL, "FATAL_MEMELEM_BADBLCKPTR", caller);
    return;
  }
  // Compared as integers: the address may belong to no block at all.
  const auto a = reinterpret_cast<std::uintptr_t>(at), base = reinterpret_cast<std::uintptr_t>(h->data);
  if (!h->data || a < base || a >= base + static_cast<std::uintptr_t>(h->block_size)) {
    Lx_Report_Error(LX_FATAL, "FATAL_MEMELEM_BADPTR", caller);
    return;
  }
  if ((a - base) % static_cast<std::uintptr_t>(slot_size(h)) != 0) {
    Lx_Report_Error(LX_FATAL, "FATAL_MEMELEM_BND", caller);
    return;
  }
  ++h->free_count;
  if (h->free_count < h->per_block) {
    *word_of(at) = h->free_list;
    h->free_list = static_cast<std::int64_t>((a - base) / static_cast<std::uintptr_t>(slot_size(h)));
    // Points the next request at this block, so the freed slot is reused without a search.
    head->hint = static_cast<std::int32_t>(index);
    ++head->array_free;
    return;
  }
  // The record just freed was never added to array_free, so of a block of 250 only 249 are taken
  // off.
  head->array_free -= h->per_block - 1;
  free_storage(h);
  // Header 0 stays even when its block is empty, because the counts of the whole array live in it.
  if (index == 0) return;
  LX_Free_Mem(h, sizeof(Block_Header));
  table[index] = nullptr;
  --head->headers;
  // Records store their block's table index, so entries cannot be shifted down to close a gap.
  // Only the last slot shortens the table; an inner one stays as a hole for a later block.
  if (index == head->slots_in_use - 1) --head->slots_in_use;
  if (head->hint == index) head->hint = -1;
}

void Free_Block_Array(Block_Array* array) {
  if (!array || !*array) return;
  Block_Header** table = *array;
  // The size is read first because the loop frees header 0, which holds the capacity, before the
  // table itself goes.
  const std::int64_t table_size = table_bytes(table[0]);
  for (int i = table[0]->slots_in_use - 1; i >= 0; --i) {
    if (!table[i]) continue;
    if (table[i]->data) LX_Free_Mem(table[i]->data, table[i]->block_size);
    LX_Free_Mem(table[i], sizeof(Block_Header));
  }
  LX_Free_Mem(table, table_size);
  *array = nullptr;
}

// --- span pool ----------------------------------------------------------------

Segment* Alloc_Segment() {
  auto* s = static_cast<Segment*>(Get_Block_Element(&Segment_List, sizeof(Segment), 250));
  // Slots are recycled, so the old span's contents, links included, must be wiped; this also gives
  // the new list head its null prev.
  std::memset(static_cast<void*>(s), 0, sizeof(Segment));
  ++num_segments_in_use;
  if (num_segments_in_use > max_segments_used) max_segments_used = num_segments_in_use;
  // New spans go to the front whatever their x, so the list is in order only after a sort.
  s->next = xsorted_1st_segment_ptr;
  if (xsorted_1st_segment_ptr) xsorted_1st_segment_ptr->prev = s;
  xsorted_1st_segment_ptr = s;
  // The sort buffer keeps a slot more than the spans in use.
  if (num_segments_in_use >= segment_ptrs_capacity) {
    // The first span makes room for 200 pointers, and the 200th already grows the buffer to 400.
    const int capacity = segment_ptrs_capacity + kSpanPointerStep;
    auto* grown = static_cast<Segment**>(LX_Alloc_Mem("Alloc_Segment()", 1, 0, sizeof(Segment*) * capacity));
    if (segment_ptrs_array) std::memcpy(grown, segment_ptrs_array, sizeof(Segment*) * segment_ptrs_capacity);
    LX_Free_Mem(segment_ptrs_array, static_cast<std::int64_t>(sizeof(Segment*)) * segment_ptrs_capacity);
    segment_ptrs_array = grown;
    segment_ptrs_capacity = capacity;
  }
  return s;
}

void Free_Segment(Segment* s) {
  // Unlinked before it is returned, because freeing the last record of a block releases the memory
  // the links lie in.
  if (s->prev) s->prev->next = s->next;
  else xsorted_1st_segment_ptr = s->next;
  if (s->next) s->next->prev = s->prev;
  Free_Block_Element(&Segment_List, s);
  --num_segments_in_use;
}

void Init_Dynamic_Seg_Allocation() {
  Segment_List = nullptr;
  segment_ptrs_array = nullptr;
  segment_ptrs_capacity = 0;
  xsorted_1st_segment_ptr = nullptr;
}

void Dealloc_Segments() {
  Free_Block_Array(&Segment_List);
  LX_Free_Mem(segment_ptrs_array, static_cast<std::int64_t>(sizeof(Segment*)) * segment_ptrs_capacity);
  segment_ptrs_array = nullptr;
  segment_ptrs_capacity = 0;
  xsorted_1st_segment_ptr = nullptr;
}

// --- frame arrays ---------------------------------------------------------------

void* alloc_space(int clear, std::int64_t size) {
  void* p = LX_Alloc_Mem("alloc_space()", static_cast<std::int16_t>(clear), 1, size);
  if (!p) {
    // The frame's other arrays are released before the fatal report, which may not return. If it
    // does, the caller gets null.
    dealloc_arrays();
    Lx_Report_Error(LX_FATAL, "FATAL_ALLOCSPACE", "alloc_space()", static_cast<long long>(size));
  }
  return p;
}

// Makes the frame's buffers for the current render level and resolution. Each size goes into
// frame_sizes before its allocation, since dealloc_arrays needs it for the release, even when a
// later buffer fails.
void alloc_arrays() {
  const std::int16_t mode = curr_scene->render_level;
  Frame_Array_Sizes& n = frame_sizes;
  n = {};
  n.yenter = static_cast<std::int64_t>(sizeof(Wat_Edge*)) * (static_cast<std::int64_t>(wat_y_rez) + 2);
  yenter = static_cast<Wat_Edge**>(alloc_space(1, n.yenter));
  const bool preview = mode == LX_RENDER_ZSCANLINE && curr_scene->fast_preview;
  // The fast preview needs a wider row: at 640 pixels it gets 1923 entries of four floats instead
  // of 642.
  const std::int64_t row = preview ? 3LL * wat_x_rez + 3 : static_cast<std::int64_t>(wat_x_rez) + 2;
  if (mode == LX_RENDER_HIDDENRAS) {
    n.polyline = static_cast<std::int64_t>(sizeof(Wat_Polygon*)) * (static_cast<std::int64_t>(wat_x_rez) + 2);
    polyline = static_cast<Wat_Polygon**>(alloc_space(1, n.polyline));
  }
  n.scanline = static_cast<std::int64_t>(sizeof(float)) * 4 * row;
  scanline = static_cast<float*>(alloc_space(1, n.scanline));
  if (mode == LX_RENDER_ZSCANLINE) {
    n.wat_outline = n.scanline;
    wat_outline = static_cast<float*>(alloc_space(1, n.wat_outline));
  }
  if (mode == LX_RENDER_SHADOWMAP) Z_Shadow_Alloc();
}

// Frees nothing, so it suits start-up or the end of dealloc_arrays, not a frame that still holds
// memory.
void init_zscanline_arrays() {
  yenter = nullptr;
  scanline = wat_outline = nullptr;
  polyline = nullptr;
  Wat_Polygon_List = Wat_Edge_List = Texture_Params_List = Primitive_Yenter_List = nullptr;
  edge_list_start = last_edge_ptr = nullptr;
  Primitive_Yenter_List_Head = nullptr;
  Init_Dynamic_Seg_Allocation();
}

void dealloc_arrays() {
  free_eye_to_primitive_matrices();
  // The render level decides whether the shadow buffers are released, so it must not change
  // between alloc_arrays and this call.
  if (curr_scene && curr_scene->render_level == LX_RENDER_SHADOWMAP) Z_Shadow_Dealloc();
  LX_Free_Mem(polyline, frame_sizes.polyline);
  LX_Free_Mem(wat_outline, frame_sizes.wat_outline);
  LX_Free_Mem(scanline, frame_sizes.scanline);
  LX_Free_Mem(yenter, frame_sizes.yenter);
  frame_sizes = {};
  for (Block_Array* a : {&Wat_Polygon_List, &Wat_Edge_List, &Texture_Params_List, &Primitive_Yenter_List})
    Free_Block_Array(a);
  LX_BLM_CloseMemoryAllocator();
  Dealloc_Segments();
  init_zscanline_arrays();
}

std::int16_t Lv_FirstZScanlineCallToRayTracer = 0;

void ResetGlobals() {
  Lv_FirstZScanlineCallToRayTracer = 1;
  max_segments_used = num_segments_in_use = 0;
  // Clears entries 0 to wat_y_rez, so the resolution must not exceed the one yenter was allocated
  // for. A missing table is skipped.
  for (int i = 0; i <= wat_y_rez && yenter; ++i) yenter[i] = nullptr;
  edge_list_start = last_edge_ptr = nullptr;
  // Drops the pools without releasing them; an earlier frame's records must already have gone
  // through dealloc_arrays.
  Wat_Polygon_List = Wat_Edge_List = Texture_Params_List = Primitive_Yenter_List = nullptr;
  Primitive_Yenter_List_Head = nullptr;
  Init_Dynamic_Seg_Allocation();
}
