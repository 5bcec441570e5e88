// The IGES file reader: one file's Start, Global, Directory, Parameter and
// Terminate sections into a file record, each Parameter record handed to
// the parse routine of its entity, the Terminate counts checked, and each
// directory entry linked to its parameter record at the end.
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/importers/iges/iges_import.h"

// Walks a file line by line, the letter in column 73 choosing the handler, and builds a directory
// plus owned parameter records found through a hash table keyed by sequence number. The Global
// section sets the delimiters used by later free-format reads, and the Directory must be in memory
// before the first Parameter record, which looks up its owner there. Parse routines reach the file
// through curr_file_info and learn from iges_record_ended that their record has run out. Directory
// entries get their records only after the Terminate line. An external reference re-enters
// parse_IGES_file, so nested reads share these globals.
std::vector<std::unique_ptr<iges_file_info>> iges_file_info_list;
// Points into iges_file_info_list without owning anything. The list holds unique_ptrs, so the
// pointer survives the list growing while a nested file is added.
iges_file_info* curr_file_info = nullptr;
char iges_parameter_delimiter = ',';
char iges_record_delimiter = ';';
// Becomes true once the record delimiter has been consumed. Reading another field after that would
// take it from the next record, so optional fields are guarded by this flag and the main loop
// clears it before each record.
bool iges_record_ended = false;
std::int32_t iges_progress_count = 0;
std::FILE* iges_verbose_fp = nullptr;
std::FILE* iges_debug_fp = nullptr;
// Joined directly in front of a bare file name when an external reference is opened, so a folder
// here has to end in its separator.
std::string iges_main_folder;
int iges_nesting = 0;

namespace {

// The capacity is one more than the characters kept, because read_global_section cuts a text to
// capacity - 1: an entry made with 80 keeps 79 characters, one made with 10 keeps 9.
Iges_Global_Entry text_entry(std::size_t capacity) { return {Iges_Global_Kind::Text, capacity, {}, 0, 0.0}; }
Iges_Global_Entry integer_entry(std::int32_t value) { return {Iges_Global_Kind::Integer, 0, {}, value, 0.0}; }
Iges_Global_Entry real_entry(double value) { return {Iges_Global_Kind::Real, 0, {}, 0, value}; }

}  // namespace

// Entry i holds Global parameter i + 3, with its start-up value.
Iges_Global_Entry global_data[kIgesGlobalEntries] = {
    text_entry(80),   text_entry(80),    text_entry(80),    text_entry(80),    integer_entry(0),
    integer_entry(0), integer_entry(0),  integer_entry(0),  integer_entry(0),  text_entry(80),
    real_entry(1.0),  integer_entry(1),  text_entry(10),    integer_entry(1),  real_entry(0),
    text_entry(20),   real_entry(0),     real_entry(0),     text_entry(80),    text_entry(80),
    integer_entry(0), integer_entry(0),  text_entry(80),    text_entry(80),
};

// Runs parallel to global_data and is read with the same index, so an entry added, removed or
// moved in one table needs the same change in the other.
const char* const global_descriptions[kIgesGlobalEntries] = {
    "Product ID from sending system",
    "File name",
    "System ID",
    "Preprocessor version",
    "Bits per integer representation",
    "Max power of ten for single precision floating point",
    "Number of significant digits in single precision FP",
    "Max power of ten for double precision floating point",
    "Number of significant digits in double precision FP",
    "Product ID for the receiving system",
    "Model space scale (ratio of model to world space)",
    "Unit flag",
    "Units Name",
    "Maximum number of line weight gradations",
    "Size of maximum line widths in units",
    "Date & time (YYMMDD.HHMMSS)",
    "Minimum user-intended resolution of the model",
    "Maximum coordinate value occurring in the model",
    "Name of the author",
    "Author's organization",
    "IGES version used to create this file",
    "Drafting standard data file compiles with",
    "Date and time the model was created or last modified",
    "Descriptor indicating application protocol, application subset, military standard, or user-defined "
    "protocol subset, if any",
};

// --- parameter table --------------------------------------------------------------------

std::uint32_t iges_param_hash(std::int32_t key) { return static_cast<std::uint32_t>(key) * 675432337u; }

// A capacity of zero becomes one slot, so the modulo in insert and find never divides by zero. The
// table keeps the address of the records container and not of its elements, so that container may
// grow but must stay where it is and outlive the table.
iges_param_table::iges_param_table(std::size_t capacity, const Records* records)
    : slots_(capacity ? capacity : 1), records_(records) {}

// Open addressing with linear probing. A key that is already present has its record index
// overwritten, so the last record with a given sequence number wins. In an 8-slot table keys 1 and
// 9 both hash to slot 2; if 1 went in first, 9 lands in slot 3.
void iges_param_table::insert(std::int32_t key, std::int32_t record) {
  // Growing at three quarters full leaves at least one empty slot, which is what ends the probe
  // loop below. The limit is tested before the key is looked up, so overwriting an existing key
  // can also trigger growth.
  if (used_ >= slots_.size() * 3 / 4) {
    std::vector<Slot> old(slots_.size() * 2);
    old.swap(slots_);
    used_ = 0;
    // The home slot depends on the capacity, so entries cannot be copied across and are inserted
    // afresh. used_ was zeroed first because those inserts count them again.
    for (const Slot& s : old)
      if (s.record != -1) insert(s.key, s.record);
  }
  const std::size_t capacity = slots_.size();
  std::size_t at = (iges_param_hash(key) + std::size_t{1}) % capacity;
  for (;; at = (at + 1) % capacity) {
    Slot& s = slots_[at];
    const bool empty = s.record == -1;
    if (empty || s.key == key) {
      if (empty) ++used_;
      s.key = key;
      s.record = record;
      return;
    }
  }
}

// Probes from the same start slot as insert. An empty slot proves the key absent, since insert
// would have used it; this holds only as long as entries are not removed one by one. Slots store
// an index, which is turned into a record pointer here.
iges_param_entry* iges_param_table::find(std::int32_t key) const {
  const std::size_t capacity = slots_.size();
  std::size_t at = (iges_param_hash(key) + std::size_t{1}) % capacity;
  for (std::size_t probes = 0; probes < capacity; ++probes, at = (at + 1) % capacity) {
    const Slot& s = slots_[at];
    if (s.record == -1) return nullptr;
    if (s.key == key) return (*records_)[static_cast<std::size_t>(s.record)].get();
  }
  return nullptr;
}

// Gives null when no file is current, when the file had no Parameter record and so has no table
// yet, or when no record was stored under the number.
iges_param_entry* search_for_param_record(std::int32_t sequence_number) {
  const iges_file_info* f = curr_file_info;
  return f && f->param_table ? f->param_table->find(sequence_number) : nullptr;
}

// A directory entry takes two lines and is named by its first, so valid pointers are odd: 1 is
// entry 0, 3 is entry 1, 5 is entry 2. With three entries the highest accepted pointer is 5. The
// bound is computed in 64 bits so that doubling the count cannot overflow.
iges_dir_entry* iges_dir_entry_of(const iges_file_info* file, std::int64_t pointer) {
  if (!file || pointer < 1 || pointer % 2 == 0 || pointer > 2 * std::int64_t{file->num_dir_entries()} - 1)
    return nullptr;
  return const_cast<iges_dir_entry*>(&file->dir_entries[static_cast<std::size_t>((pointer - 1) / 2)]);
}

// --- records ------------------------------------------------------------------------------

iges_param_entry* allocate_param_entry(std::unique_ptr<iges_param_entry> record, std::int32_t entity_number) {
  // Takes its sequence number and directory pointer from the file state that read_parameter_record
  // sets, and needs the table created there. It therefore works only while a Parameter record is
  // being read.
  iges_file_info* f = curr_file_info;
  record->entity_type = entity_number;
  record->sequence_number = f->record_sequence;
  record->directory_pointer = f->record_directory_pointer;
  iges_param_entry* raw = record.get();
  f->param_entries.push_back(std::move(record));
  // The index is taken after the push, so it names the record just added. The returned raw pointer
  // stays good when param_entries grows, because only the owning pointers move.
  f->param_table->insert(f->record_sequence, static_cast<std::int32_t>(f->param_entries.size() - 1));
  return raw;
}

namespace {

// Skips the rest of the record, its delimiter included.
void skip_record() {
  // Must not be called once the record's delimiter has been read, or it would swallow the whole
  // next record.
  while (iges_get_char() != iges_record_delimiter) {
  }
  iges_record_ended = true;
}

// One appended pointer list (NA or NP); false when the record is left.
bool read_pointer_list(std::int32_t* count, std::vector<std::int32_t>* list, const char* fatal, const char* heading,
                       const char* negative) {
  // A count that ends the record is a stray value: its list would be read
  // out of the next record.
  if (get_ff_integer(count) && *count > 0) {
    *count = 0;
    return false;
  }
  // A count of zero takes neither branch and returns true, so an empty first list still lets the
  // second one be read.
  if (*count > 0) {
    list->assign(iges_checked_count(*count, sizeof(std::int32_t)), 0);
    for (std::int32_t i = 0; i < *count; ++i) {
      // The last pointer may end the record. An earlier one may not: with a count of 3, a
      // delimiter after the second pointer is an error.
      const int ended = get_ff_integer(&(*list)[static_cast<std::size_t>(i)]);
      if (ended && i + 1 < *count) iges_syntax_error(fatal);
    }
    iges_listing(heading, *count);
    for (std::int32_t p : *list) iges_listing("%d ", p);
    iges_listing("\n");
  } else if (*count < 0) {
    Import_IO_Report_Error(LX_RECOVERABLE, LX_Format(negative, *count, curr_file_info->line_number));
    // The negative count may itself have been the record's last field. Skipping is then wrong, as
    // the delimiter has already gone by.
    if (curr_file_info->last_char != iges_record_delimiter) skip_record();
    return false;
  }
  return true;
}

}  // namespace

// Expects the entity's own parameters to have been read, so that whatever remains before the
// delimiter is the two appended lists. If the first list reports false the record is already at
// its end, and the second is not tried.
void check_for_pointers(iges_param_entry* record) {
  iges_file_info* f = curr_file_info;
  if (f->last_char == iges_record_delimiter) return;
  if (!read_pointer_list(&record->num_assoc_pointers, &record->assoc_pointers,
                         "Incorrect number of Associativity Instances/Text Entity pointers",
                         "\t%d appended associativity pointers:\n\t\t",
                         "'Number of pointers (NA)' is negative (%d) at line number %d. Skipping to next primitive.\n"))
    return;
  // The first list may have used up the record, in which case there is no second count to read.
  if (f->last_char == iges_record_delimiter) return;
  read_pointer_list(&record->num_prop_pointers, &record->prop_pointers,
                    "Incorrect number of property or attribute table pointers",
                    "\t%d appended property/attribute-table pointers:\n\t\t",
                    "'Number of pointers (NP)' is negative (%d) at line number %d. Skipping to next primitive.\n");
}

namespace {

// Columns are counted from 1 and both ends are included, so 74 to 80 copies seven characters from
// offset 73. The zeroed buffer supplies the terminator, which limits the span to 15 columns. Blank
// columns give 0, and the number stops at the first character that is not a digit.
std::int32_t columns_number(const char* line, int first, int last) {
  char text[16] = {};
  std::memcpy(text, line + first - 1, static_cast<std::size_t>(last - first + 1));
  std::int32_t value = 0;
  const char* p = text;
  while (*p == ' ') ++p;
  bool negative = *p == '-';
  if (*p == '+' || *p == '-') ++p;
  for (; *p >= '0' && *p <= '9'; ++p) value = value * 10 + (*p - '0');  // 8 digits at most
  return negative ? -value : value;
}

void read_global_section() {
  // global_data is one table shared by all files, so texts left by an earlier file have to go
  // before this one is read.
  for (Iges_Global_Entry& e : global_data)
    if (e.kind == Iges_Global_Kind::Text) e.text.clear();
  global_data[12].text = "INCH";
  iges_parameter_delimiter = ',';
  iges_record_delimiter = ';';

  // The first two parameters define the delimiters and so cannot be read with the normal field
  // readers. ",," keeps both defaults, ",1H;," gives only the record delimiter, "1H,,1H;," gives
  // both, and "1H,,," gives only the parameter delimiter. Each path stops just before the third
  // parameter.
  const int c1 = iges_get_char();
  const int c2 = iges_get_char();
  if (c1 == ',' && c2 == '1') {
    iges_get_char();
    iges_record_delimiter = static_cast<char>(iges_get_char());
    iges_get_char();
  } else if (c1 == '1' && c2 == 'H') {
    iges_parameter_delimiter = static_cast<char>(iges_get_char());
    iges_get_char();
    if (iges_get_char() == '1') {
      iges_get_char();
      iges_record_delimiter = static_cast<char>(iges_get_char());
      iges_get_char();
    }
  }
  iges_record_ended = false;
  // Set before the loop so that a section ending before parameters 23 and 24 still has values for
  // them.
  global_data[20].integer = 3;
  global_data[21].integer = 0;
  for (Iges_Global_Entry& e : global_data) {
    if (e.kind == Iges_Global_Kind::Text) {
      get_ff_string(&e.text);
      // Longer texts are cut to their entry's room.
      if (e.text.size() > e.capacity - 1) e.text.resize(e.capacity - 1);
    } else if (e.kind == Iges_Global_Kind::Integer) {
      get_ff_integer(&e.integer);
    } else {
      get_ff_real(&e.real);
    }
    if (iges_record_ended) break;
  }
  // Anything after the 24 known parameters is consumed up to the record delimiter, so the next
  // read starts in the right place. Text past 255 characters is read but left out of the warning,
  // and empty parameters pass without one.
  while (!iges_record_ended) {
    std::string extra;
    int c;
    while ((c = iges_get_char()) != iges_parameter_delimiter && c != iges_record_delimiter)
      if (extra.size() < 255) extra.push_back(static_cast<char>(c));
    if (!extra.empty())
      Import_IO_Report_Error(
          LX_WARNING,
          LX_Format("Unknown entry in the global parameter section (file written using newer version of IGES): %s.\n",
                    extra.c_str()));
    if (c == iges_record_delimiter) iges_record_ended = true;
  }
  iges_record_ended = false;

  if (iges_verbose_fp) {
    iges_listing("Global Section Entries:\n");
    iges_listing("\tParameter delimiter = %c\n", iges_parameter_delimiter);
    iges_listing("\tRecord delimiter = %c\n", iges_record_delimiter);
    for (int i = 0; i < kIgesGlobalEntries; ++i) {
      const Iges_Global_Entry& e = global_data[i];
      iges_listing("\t%s:\n", global_descriptions[i]);
      if (e.kind == Iges_Global_Kind::Text)
        iges_listing("\t\t%s\n", e.text.c_str());
      else if (e.kind == Iges_Global_Kind::Integer)
        iges_listing("\t\t%d\n", e.integer);
      else
        iges_listing("\t\t%g\n", e.real);
    }
  }
  Import_IO_printf("\n");
  const std::pair<int, const char*> shown[] = {{1, "Filename: %s\n"},
                                               {2, "System ID: %s\n"},
                                               {3, "Pre-processor Version: %s\n"},
                                               {18, "Name of Author: %s\n"},
                                               {19, "Author's Organization: %s\n"}};
  for (const auto& [entry, format] : shown)
    if (!global_data[entry].text.empty()) Import_IO_printf(format, global_data[entry].text.c_str());
}

// True when the current line is read from its first column and is a plain
// 80-column line: its fields can be taken from it directly, as the
// character reader would deliver them.
bool plain_line(const iges_file_info* f) {
  // The length of 81 is the 80 columns plus one closing character. Column -1 means nothing has
  // been taken from the line yet. The strlen test rules out an embedded zero byte, which would cut
  // a field short.
  if (iges_debug_fp || f->column != -1 || f->line_length != 81) return false;
  return std::strlen(f->line) == 81 && !std::memchr(f->line, '\r', 80) && !std::memchr(f->line, '\n', 80);
}

// Fields are eight columns wide and index counts from 0, so index 4 is columns 33 to 40.
std::int32_t field(const char* line, int index) {
  char text[9];
  std::memcpy(text, line + 8 * index, 8);
  text[8] = '\0';
  return iges_text_to_integer(text);
}

void take_line(iges_file_info* f) {
  // Leaves the state as if all 80 columns had been read one by one. parse_directory then looks at
  // offset 80, finds the line's end there and fetches the second line.
  f->column = 79;
  f->last_char = static_cast<unsigned char>(f->line[79]);
}

void parse_directory(iges_dir_entry* e) {
  iges_file_info* f = curr_file_info;
  char text[9];
  if (plain_line(f)) {
    const char* line = f->line;
    std::int32_t* first[] = {&e->entity_type, &e->param_pointer, &e->structure, &e->line_font,
                             &e->level,       &e->view,          &e->transform, &e->label_display};
    for (int i = 0; i < 8; ++i) *first[i] = field(line, i);
    std::memcpy(e->status, line + 64, 8);
    // Column 73 holds the section letter, so the number starts at 74. The slower path reads letter
    // and number as one eight-character field and takes columns 2 to 8 of it.
    e->sequence_number = columns_number(line, 74, 80);
    take_line(f);
  } else {
    get_fl_integer(&e->entity_type);
    get_fl_integer(&e->param_pointer);
    get_fl_integer(&e->structure);
    get_fl_integer(&e->line_font);
    get_fl_integer(&e->level);
    get_fl_integer(&e->view);
    get_fl_integer(&e->transform);
    get_fl_integer(&e->label_display);
    get_fl_string(e->status);
    get_fl_string(text);
    e->sequence_number = columns_number(text, 2, 8);
  }
  // The second line follows when the first one's columns are used up.
  const int next = f->column + 1;
  const char after = next < f->line_length ? f->line[next] : '\0';
  if (after == '\0' || after == '\n' || after == '\r') {
    iges_get_line();
    // Each line is judged on its own, so one entry may use the direct path for one line and the
    // character path for the other. Fields 0, 5, 6 and 9 are ignored here.
    if (plain_line(f)) {
      const char* line = f->line;
      e->line_weight = field(line, 1);
      e->color = field(line, 2);
      e->param_line_count = field(line, 3);
      e->form = field(line, 4);
      std::memcpy(e->label, line + 56, 8);
      e->subscript = field(line, 8);
      take_line(f);
      return;
    }
  }
  // Unwanted fields must still be read on this path, because each call moves the column on to the
  // next field.
  std::int32_t dropped = 0;
  get_fl_integer(&dropped);
  get_fl_integer(&e->line_weight);
  get_fl_integer(&e->color);
  get_fl_integer(&e->param_line_count);
  get_fl_integer(&e->form);
  get_fl_string(text);
  get_fl_string(text);
  get_fl_string(e->label);
  get_fl_integer(&e->subscript);
  get_fl_string(text);
}

void read_parameter_record(iges_file_info* f) {
  if (!f->param_entries_started) {
    // Room for the records is sized from the directory read so far, which
    // is in memory already: only an empty directory is refused.
    if (f->num_dir_entries() == 0) iges_fatal("Internal error: Tried to allocate 0 bytes.\n");
    // Ten directory entries give 20 slots, and insert does not double the table until 15 are in
    // use, so one record per entry fits without rehashing.
    const std::size_t slots = 2 * f->dir_entries.size();
    f->param_entries.reserve(slots);
    f->param_table = std::make_unique<iges_param_table>(slots, &f->param_entries);
    f->param_entries_started = true;
  }
  // Both numbers and the line number are taken before any field is read, since a long record moves
  // f->line on to later lines.
  f->record_sequence = columns_number(f->line, 74, 80);
  f->record_directory_pointer = columns_number(f->line, 66, 72);
  const std::int32_t first_line = f->line_number;
  iges_listing("Parameter record # %d:\n", f->record_sequence);
  std::int32_t entity = 0;
  if (get_ff_integer(&entity)) iges_syntax_error("Entity number expected at start of parameter line");
  const iges_dir_entry* owner = iges_dir_entry_of(f, f->record_directory_pointer);
  // owner is dereferenced further down without another test, so control must not come back from
  // this call.
  if (!owner) iges_syntax_error("Parameter record names no directory entry");
  if (iges_verbose_fp) {
    iges_listing("\tEntity # %d (%s)\n", entity, lookup_entity_desc(entity));
    iges_listing("\tCorresponding directory # = %d\n", f->record_directory_pointer);
  }
  // The entity number on the Parameter line picks the routine, not the type in the directory
  // entry. The routine receives a zero-based directory index: pointer 5 becomes 2.
  if (Iges_Parse_Routine routine = iges_parse_routine_of(entity)) {
    routine((f->record_directory_pointer - 1) / 2);
  } else {
    // No record is stored for an entity without a routine, so its directory entry is later linked
    // to null.
    skip_record();
    iges_record_ended = false;
  }
  // A nested read of an external file makes its own record current.
  curr_file_info = f;
  if (f->record_lines > owner->param_line_count && !f->line_warning_given) {
    Import_IO_printf("\n");
    Import_IO_printf(
        "\nWarning: More parameter lines read than the directory indicates (%d vs. %d) starting at line %d. This "
        "is the last time this warning will be given.\n",
        f->record_lines, owner->param_line_count, first_line);
    f->line_warning_given = true;
  }
  // The record's remaining lines are passed over, but never past the
  // Parameter section: the line after it goes back to the main loop.
  while (f->record_lines < owner->param_line_count) {
    // record_lines is not changed in this loop, which relies on iges_get_line to raise it. An
    // owner with three lines whose record ended on the first has two more passed over.
    iges_get_line();
    if (f->line[72] != 'P') {
      f->line_pending = true;
      break;
    }
  }
}

void read_terminate_line(iges_file_info* f) {
  if (iges_verbose_fp) {
    Import_IO_Display_Info_Text("Listing IGES directory contents to 'igesinfo.txt' file.");
    iges_listing("\n");
    // The entries are described before parse_IGES_file links them, so param_entry is not filled in
    // yet.
    for (const auto& entry : f->dir_entries) {
      iges_progress_step(static_cast<std::int64_t>(f->reader->Position()), f->file_length);
      describe_dir_entry(&entry);
    }
  }
  if (iges_report_statistics) {
    Import_IO_printf("\n");
    Import_IO_printf("Parsing information. Number of lines parsed:\n");
    Import_IO_printf("\t%d Start lines.\n", f->start_lines);
    Import_IO_printf("\t%d Global lines.\n", f->global_lines);
    Import_IO_printf("\t%d Directory lines.\n", f->directory_lines);
    Import_IO_printf("\t%d Parameter lines.\n", f->parameter_lines);
  }
  const std::int32_t counted[] = {f->start_lines, f->global_lines, f->directory_lines, f->parameter_lines};
  const char* const mismatch[] = {
      "Number of Start lines does not match that in the terminate section",
      "Number of Global lines does not match that in the terminate section",
      "Number of Directory lines does not match that in the terminate section",
      "Number of Parameter lines does not match that in the terminate section",
  };
  // The line holds four eight-column fields in the order Start, Global, Directory, Parameter, each
  // a letter followed by seven columns of digits; counted and mismatch have to keep that order.
  for (int i = 0; i < 4; ++i) {
    char field[9];
    get_fl_string(field);
    if (columns_number(field, 2, 8) != counted[i]) iges_syntax_error(mismatch[i]);
  }
}

}  // namespace

// Returns 1 only when the path is null or the file cannot be opened, and then nothing has been
// added to the list and curr_file_info is untouched. On success curr_file_info is left on this
// file, so a nested caller has to restore its own.
int parse_IGES_file(const char* path, int) {
  auto reader = std::make_unique<LX_File_Reader>();
  if (!path || !reader->Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", "parse_IGES_file()", "IGES", path ? path : "");
    return 1;
  }
  LX_Start_Text(*reader, "IGES");
  iges_file_info_list.push_back(std::make_unique<iges_file_info>());
  iges_file_info* f = iges_file_info_list.back().get();
  curr_file_info = f;
  f->file_name = path;
  f->file_length = static_cast<std::int64_t>(reader->Size());
  f->reader = std::move(reader);

  for (;;) {
    iges_record_ended = false;
    f->record_lines = 0;
    // A pending line was fetched while the previous Parameter record was being finished and
    // belongs to another section. Reading again here would lose it.
    if (f->line_pending)
      f->line_pending = false;
    else
      iges_get_line();
    f->section = f->line[72];
    switch (f->section) {
      case 'B':
        // This case and the next have no break, so they depend on Import_IO_Abort_Import not
        // returning.
        Import_IO_Report_Error(LX_RECOVERABLE, "Binary format not supported yet.\n");
        Import_IO_Abort_Import("binary IGES");
      case 'C':
        Import_IO_Report_Error(LX_RECOVERABLE, "Compressed Ascii format not supported yet.\n");
        Import_IO_Abort_Import("compressed IGES");
      case 'S':
        Import_IO_printf("%.72s\n", f->line);
        iges_listing("Start section string: %s\n", f->line);
        break;
      case 'G':
        // One call reads the whole section, moving on to further lines by itself.
        read_global_section();
        break;
      case 'D':
        // Entry i must match directory pointer 2i + 1, which holds because one call consumes both
        // lines of an entry.
        parse_directory(&f->dir_entries.emplace_back());
        break;
      case 'P':
        read_parameter_record(f);
        break;
      default:
        break;
    }
    // Tested outside the switch because a break in there would leave only the switch. This is the
    // loop's only normal exit. f->section still names the line that started this pass, even if a
    // pending line has replaced f->line.
    if (f->section == 'T') {
      read_terminate_line(f);
      break;
    }
  }

  f->reader->Close();
  Import_IO_Display_Info_Text("Computing Parameter Section Pointers");
  const std::int32_t count = f->num_dir_entries();
  for (std::int32_t i = 0; i < count; ++i) {
    iges_dir_entry* e = &f->dir_entries[static_cast<std::size_t>(i)];
    // The search goes through curr_file_info, which is this file again because
    // read_parameter_record resets it after each routine.
    e->param_entry = search_for_param_record(e->param_pointer);
    iges_progress_step(i, count);
  }
  // The file record stays in the list with its entries; only what was needed for reading is
  // dropped.
  f->reader.reset();
  f->chunk = LX_Byte_Cursor();
  return 0;
}

void iges_free_all_files() {
  Import_IO_Display_Info_Text("Freeing up Allocated Memory");
  // Destroys the file records and the parameter records they own, so pointers obtained from them
  // end here. curr_file_info is cleared with them, and later searches then give null.
  iges_file_info_list.clear();
  curr_file_info = nullptr;
}
