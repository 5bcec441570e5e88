// What every entity parse routine shares: field reads that give the
// default once the record has ended, counts whose own field ended the
// record (their list is then absent), checked lists, vectors with their
// defaults, and the listing of value lists.
#pragma once
#include "translator/importers/iges/iges_import.h"

namespace iges_frame {

// A new parameter record holding a new data record of this entity.
template <class Record>
Record* new_record() {
  return static_cast<Record*>(allocate_param_entry(std::make_unique<Record>(), Record::kEntity));
}

inline iges_param_entry* current_entry() { return curr_file_info->param_entries.back().get(); }

inline std::int32_t form_of(std::int32_t directory_index) {
  return curr_file_info->dir_entries[static_cast<std::size_t>(directory_index)].form;
}

inline std::int32_t read_int() {
  std::int32_t v = 0;
  if (!iges_record_ended) get_ff_integer(&v);
  return v;
}

inline double read_real() {
  double v = 0.0;
  if (!iges_record_ended) get_ff_real(&v);
  return v;
}

// A count; 0 when its own field ends the record, so that no list follows.
inline std::int32_t read_count() {
  std::int32_t v = 0;
  if (iges_record_ended || get_ff_integer(&v)) return 0;
  return v;
}

// A string field, kept when one was read.
inline void read_string(std::unique_ptr<std::string>* out) {
  if (iges_record_ended) return;
  auto text = std::make_unique<std::string>();
  get_ff_string(text.get());
  *out = std::move(text);
}

// A list of `count` values made after the count is checked, then filled
// until the record ends; the values not given stay zero.
template <class Value>
void read_list(std::vector<Value>* list, std::int64_t count) {
  list->assign(iges_checked_count(count, sizeof(Value)), Value{});
  for (Value& v : *list) {
    if (iges_record_ended) break;
    if constexpr (sizeof(Value) == sizeof(double))
      get_ff_real(&v);
    else
      get_ff_integer(&v);
  }
}

// Reads and drops up to `count` reals.
inline void skip_reals(std::int64_t count) {
  for (std::int64_t i = 0; i < count && !iges_record_ended; ++i) {
    double dropped;
    get_ff_real(&dropped);
  }
}

// Three reals; with a default, the default as a whole unless all three
// were read (the last may end the record).
inline void read_vector(double* out, const double* fallback = nullptr) {
  double v[3] = {0, 0, 0};
  int read = 0;
  while (read < 3 && !iges_record_ended) get_ff_real(&v[read++]);
  const double* from = read == 3 || !fallback ? v : fallback;
  for (int i = 0; i < 3; ++i) out[i] = from[i];
}

// a * b, held to the range of 64 bits (a list that long is refused anyway).
inline std::int64_t count_product(std::int64_t a, std::int64_t b) {
  std::int64_t product = 0;
  if (__builtin_mul_overflow(a, b, &product)) return (a < 0) != (b < 0) ? INT64_MIN : INT64_MAX;
  return product;
}

inline constexpr double kAxisZ[3] = {0, 0, 1};
inline constexpr double kZeroVector[3] = {0, 0, 0};

// Pointers as "a, b, c\n"; nothing for an empty list.
inline void list_pointers(const std::vector<std::int32_t>& list) {
  for (std::size_t i = 0; i < list.size(); ++i) iges_listing(i + 1 < list.size() ? "%d, " : "%d\n", list[i]);
}

// Values in rows of `per_row`, each row started with "\n\t\t".
inline void list_values(const std::vector<double>& list, const char* format, std::size_t per_row,
                        std::size_t first = 0, std::size_t count = SIZE_MAX) {
  const std::size_t end = count > list.size() - first ? list.size() : first + count;
  for (std::size_t i = first; i < end; ++i) {
    if ((i - first) % per_row == 0) iges_listing("\n\t\t");
    iges_listing(format, list[i]);
  }
}

inline void list_point(const char* heading, const double* p) {
  iges_listing("%s", heading);
  iges_print_tuple(p[0], p[1], p[2], 1);
}

// The last step of every routine: the appended pointer lists.
inline void finish() { check_for_pointers(current_entry()); }

}  // namespace iges_frame
