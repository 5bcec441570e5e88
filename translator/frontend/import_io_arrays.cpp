// Import I/O element arrays: elements are handed out from fixed-size blocks
// that are never moved, so pointers to elements stay valid until the whole
// array is freed. Reading walks the elements in insertion order.
#include <memory>
#include <new>
#include <vector>

#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_io_utils.h"

struct Import_Element_Array {
  std::size_t element_size = 0;
  std::size_t per_block = 0;
  std::vector<std::unique_ptr<std::byte[]>> blocks;
  std::size_t used_in_last = 0;  // elements handed out from the newest block
  std::size_t cursor_block = 0;  // sequential reading position
  std::size_t cursor_index = 0;

  std::size_t used_in(std::size_t block) const {
    return block + 1 == blocks.size() ? used_in_last : per_block;
  }
};

namespace {

constexpr long kMaxField = 65535;  // element size and block length are 16-bit quantities
constexpr long long kBlockHeaderBytes = 32;

[[noreturn]] void out_of_memory(long count, long size) {
  Import_IO_Report_Shortage("Import_IO_Get_Element()", static_cast<long long>(count) * size);
}

}  // namespace

void* Import_IO_Get_Element(Import_Element_Array** head, long element_size, long per_block) {
  // Sizes no array can have are the importer's fault, not a shortage.
  if (element_size <= 0 || per_block <= 0 || element_size > kMaxField || per_block > kMaxField)
    Import_IO_Report_Error(LX_FATAL, LX_Format("Internal error! An element array was asked for %ld elements of %ld "
                                               "bytes a block.\n",
                                               per_block, element_size));
  Import_Element_Array* a = *head;
  if (a && (static_cast<std::size_t>(element_size) != a->element_size ||
            static_cast<std::size_t>(per_block) != a->per_block)) {
    Import_IO_Report_Error(5, "Internal error! An element array was used with a different element size.\n");
  }
  try {
    if (!a) {
      auto fresh = std::make_unique<Import_Element_Array>();
      fresh->element_size = static_cast<std::size_t>(element_size);
      fresh->per_block = static_cast<std::size_t>(per_block);
      a = fresh.release();
      *head = a;
    }
    if (a->blocks.empty() || a->used_in_last == a->per_block) {
      // The list of blocks grows by half of itself at a time: an array's
      // own length must not make adding to it slower.
      a->blocks.push_back(std::make_unique<std::byte[]>(a->element_size * a->per_block));
      a->used_in_last = 0;
    }
  } catch (const std::bad_alloc&) {
    out_of_memory(per_block, element_size);
  }
  std::byte* element = a->blocks.back().get() + a->used_in_last * a->element_size;
  ++a->used_in_last;
  return element;
}

void* Import_IO_Retrieve_Element_Rel(int restart, Import_Element_Array* head) {
  if (head && restart) head->cursor_block = head->cursor_index = 0;
  if (!head || head->cursor_block >= head->blocks.size() ||
      head->cursor_index >= head->used_in(head->cursor_block)) {
    Import_IO_Report_Error(5, "Internal error! An array retrieval was made past the end of the linked list.\n");
  }
  std::byte* element = head->blocks[head->cursor_block].get() + head->cursor_index * head->element_size;
  if (++head->cursor_index == head->per_block) {
    ++head->cursor_block;
    head->cursor_index = 0;
  }
  return element;
}

void* Import_IO_Retrieve_Element_Abs(long index, Import_Element_Array* head) {
  if (!head || index < 0 || static_cast<std::size_t>(index) / head->per_block >= head->blocks.size() ||
      static_cast<std::size_t>(index) % head->per_block >=
          head->used_in(static_cast<std::size_t>(index) / head->per_block)) {
    Import_IO_Report_Error(5, "Internal error! Retrieve_Element_Abs(): ran off end of the linked-list of sub-arrays.\n");
  }
  std::size_t block = static_cast<std::size_t>(index) / head->per_block;
  std::size_t slot = static_cast<std::size_t>(index) % head->per_block;
  head->cursor_block = block;
  head->cursor_index = slot + 1;
  if (head->cursor_index == head->per_block) {
    ++head->cursor_block;
    head->cursor_index = 0;
  }
  return head->blocks[block].get() + slot * head->element_size;
}

void Import_IO_Free_Array(Import_Element_Array** head) {
  delete *head;
  *head = nullptr;
}

long long Import_IO_Compute_Array_Memory_Usage(Import_Element_Array* const* head) {
  const Import_Element_Array* a = *head;
  if (!a) return 0;
  long long bytes = 0;
  for (std::size_t b = 0; b < a->blocks.size(); ++b)
    bytes += kBlockHeaderBytes + static_cast<long long>(a->element_size * a->used_in(b));
  return bytes;
}
