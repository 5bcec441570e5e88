// The colour-name database: loading "lxcolors.db" along its search path,
// adding, looking up and copying named colours, listing and enumerating
// them. Each scene keeps its own table.
#include "toolkit/surfaces/colour_names.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "toolkit/runtime/api/lx_environment.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/runtime/text_rules.h"
#include "toolkit/scene/enumerate.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/colour.h"

namespace {

// Keeps named byte colours for the current scene, in a list that owns the entries and an index
// that serves lookups. table creates the record on first use, and ensure_loaded brings in the
// database before a lookup, a checked addition or a listing; until a load succeeds, each such call
// tries the file again. New entries go in through add_entry, which keeps list and index in step.
// Colours given as floats pass through colour_to_char on the way in, and bytes are divided by 255
// on the way out.
constexpr const char* kDefaultFile = "lxcolors.db";

// The scene owns the record until remove_colour_list deletes it. scene must not be null.
LX_Colour_Name* table(LX_Scene* scene) {
  if (!scene->colour_names) scene->colour_names = new LX_Colour_Name();
  return scene->colour_names;
}

// Folds the letters A to Z only and ignores the locale, so "Red" and "RED" share the key "red" and
// other bytes stay as they are.
std::string folded(std::string_view name) {
  std::string out(name);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

// An entry with a name already present takes over the index, while the older one stays in the list
// and still shows in listings. The components are cut to their low byte, so callers pass 0..255.
void add_entry(LX_Colour_Name* t, const char* name, int red, int green, int blue) {
  auto* e = static_cast<LdColorName*>(LX_Alloc_Mem("alloc_lookup_colour()", 1, 0, sizeof(LdColorName)));
  e->colour[1] = static_cast<unsigned char>(blue);
  e->colour[2] = static_cast<unsigned char>(green);
  e->colour[3] = static_cast<unsigned char>(red);
  LX_Repoint_String(&e->name, name);
  e->next = t->head;
  t->head = e;
  t->index[folded(name)] = e;
}

// 0 when name has 1 to 19 characters, else reported (ERR4 or ERR9) and 1.
int check_name_length(const char* caller, const char* name) {
  const std::size_t n = name ? std::strlen(name) : 0;
  if (n == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR4", caller);
    return 1;
  }
  if (n > static_cast<std::size_t>(LX_COLOUR_NAME_MAX)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR9", caller, LX_COLOUR_NAME_MAX);
    return 1;
  }
  return 0;
}

// Loads the file into a table that is not loaded yet; 0 when it is loaded.
int ensure_loaded(LX_Colour_Name* t) { return t->loaded ? 0 : load_lookup_colours(); }

// Blanks in name are kept for the comparison, although the loader removes them from the names in
// the file.
LdColorName* find(const LX_Colour_Name* t, const char* name) {
  const auto it = t->index.find(folded(name));
  return it == t->index.end() ? nullptr : it->second;
}

// A whole line of any length (its line end removed); false at the end.
// *raw_length counts the line end too.
bool read_line(FILE* file, std::string& line, std::size_t* raw_length) {
  line.clear();
  char chunk[256];
  bool any = false;
  // A long line arrives in pieces of up to 255 characters, joined until one ends in a line feed or
  // the file ends.
  while (REMOTE_FGETS(chunk, sizeof chunk, file)) {
    any = true;
    line += chunk;
    if (!line.empty() && line.back() == '\n') break;
  }
  if (!any) return false;
  *raw_length = line.size();
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
  return true;
}

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// One number as the database's "%f" reads it: blanks skipped, an optional
// sign, then a decimal number.
bool read_number(std::string_view& rest, double* value) {
  std::size_t i = 0;
  while (i < rest.size() && is_space(rest[i])) ++i;
  // from_chars takes neither leading blanks nor a plus sign, so both are skipped by hand. It also
  // ignores the locale, so the decimal sign is a point everywhere.
  if (i < rest.size() && rest[i] == '+') ++i;
  const char* first = rest.data() + i;
  const char* last = rest.data() + rest.size();
  const auto [ptr, ec] = std::from_chars(first, last, *value);
  if (ec != std::errc() || ptr == first) return false;
  // Removes what was read, so the next call continues behind it: "255 250 250 snow" leaves " snow"
  // after three calls.
  rest.remove_prefix(static_cast<std::size_t>(ptr - rest.data()));
  return true;
}

// A component: finite, and 0..255 once truncated toward zero.
bool to_component(double v, int* out) {
  // from_chars accepts "inf" and "nan", which must not reach the cast to int.
  if (!std::isfinite(v)) return false;
  // Truncating before the range test admits 255.7 as 255 and -0.5 as 0, while 256 is refused.
  const double t = std::trunc(v);
  if (t < 0.0 || t > 255.0) return false;
  *out = static_cast<int>(t);
  return true;
}

}  // namespace

// Lines that cannot be used are reported and skipped, so one bad line does not cost the rest of
// the file. The line format is three numbers and then the name.
int load_lookup_colours() {
  static const char* const caller = "load_lookup_colours()";
  if (!curr_scene) return 1;
  LX_Colour_Name* t = table(curr_scene);
  const char* file_name = nullptr;
  Lx_Inquire_Environment("LM_COLOR_DATABASE_FILE", &file_name);
  if (!file_name || !*file_name) file_name = kDefaultFile;
  const std::string name(file_name);  // the setting may change while we read

  std::string path;
  FILE* file = LX_Search_Open_File(name.c_str(), "r", 0, "LM_SEARCHPATH_COLOR_DATABASE", &path);
  if (!file) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_NO_COLOR_DB", caller, name.c_str());
    return 1;
  }
  // Counts the entries from this file only, since the table may already hold names added by the
  // client.
  int added = 0;
  int line_number = 0;
  std::string line;
  std::size_t raw_length = 0;
  while (read_line(file, line, &raw_length)) {
    // The mark has to go before the comment test and the number reading, which both look at the
    // first character.
    if (++line_number == 1) line.erase(0, LX_Byte_Order_Mark_Length(line));
    // raw_length includes the line end, so an empty line counts 1 and is passed over without a
    // message.
    if (raw_length < 2 || line[0] == '#') continue;

    std::string_view rest(line);
    double v[3];
    bool numbers = read_number(rest, &v[0]) && read_number(rest, &v[1]) && read_number(rest, &v[2]);
    std::size_t start = 0;
    while (numbers && start < rest.size() && is_space(rest[start])) ++start;
    if (!numbers || start == rest.size()) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR1", caller, name.c_str(), line_number, line.c_str());
      continue;
    }
    int rgb[3];
    if (!to_component(v[0], &rgb[0]) || !to_component(v[1], &rgb[1]) || !to_component(v[2], &rgb[2])) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR2", caller, name.c_str(), line_number);
      continue;
    }
    std::string entry;
    // Blanks inside a name are dropped and the result is cut to 19 characters: "light goldenrod
    // yellow" joins to 20 letters and is kept as "lightgoldenrodyello".
    for (char c : rest.substr(start))
      if (c != ' ' && c != '\t') entry += c;
    if (entry.size() > static_cast<std::size_t>(LX_COLOUR_NAME_MAX)) entry.resize(LX_COLOUR_NAME_MAX);
    if (entry.empty()) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR3", caller, name.c_str(), line_number);
      continue;
    }
    // Each line becomes the newest entry, so of two lines with the same name the later one answers
    // lookups.
    add_entry(t, entry.c_str(), rgb[0], rgb[1], rgb[2]);
    ++added;
  }
  REMOTE_FCLOSE(file);
  // loaded stays 0 here, so the next call that needs the database reads the file again.
  if (added == 0) {
    Lx_Report_Error(LX_INFO, "ERR_COLOR_DB_LD_BAD", caller, name.c_str());
    return 1;
  }
  t->loaded = 1;
  Lx_Report_Error(LX_INFO, "ERR_COLOR_DB_LD_OK", caller, path.c_str());
  return 0;
}

// With check zero the file is not loaded and a duplicate name is accepted, hiding the older entry
// from lookups. The length of the name is tested either way.
int alloc_lookup_colour(const char* name, int red, int green, int blue, int check) {
  static const char* const caller = "alloc_lookup_colour()";
  if (!curr_scene) return 1;
  LX_Colour_Name* t = table(curr_scene);
  if (check) {
    // The load comes before the duplicate test, so that names from the database count as taken. If
    // it fails, the addition still goes on with the names at hand.
    if (ensure_loaded(t)) Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR10", caller);
    if (check_name_length(caller, name)) return 1;
    if (find(t, name)) {
      Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR5", caller, name);
      return 1;
    }
  } else if (check_name_length(caller, name)) {
    return 1;
  }
  add_entry(t, name, red, green, blue);
  return 0;
}

// convert_colour clamps to 0..1, so the bytes cannot wrap. HSV (120, 1, 1) becomes (0, 1, 0), then
// the bytes 255, 0, 255, 0, and is added as red 0, green 255, blue 0.
int alloc_typed_lookup_colour(const char* name, std::int16_t model, float c1, float c2, float c3) {
  LX_RGBA c = {c1, c2, c3, 1.0f};
  convert_colour(model, &c);
  unsigned char bytes[4];
  colour_to_char(&c, bytes);
  return alloc_lookup_colour(name, bytes[3], bytes[2], bytes[1], 1);
}

// The name is tested first, so an empty or overlong one does not cause a load. The table keeps
// ownership of the entry returned.
LdColorName* lookup_colour_name(const char* name) {
  static const char* const caller = "lookup_colour_name()";
  if (check_name_length(caller, name) || !curr_scene) return nullptr;
  LX_Colour_Name* t = table(curr_scene);
  // A failed load is reported, but the names the client added stay usable.
  if (ensure_loaded(t)) Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR11", caller);
  return find(t, name);
}

// colour is written in either case: when the name is not found it becomes opaque white and the
// result is 1.
int lookup_colour(const char* name, LX_RGBA* colour) {
  const LdColorName* e = lookup_colour_name(name);
  if (!e) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR6", "lookup_colour()", name ? name : "");
    *colour = {1.0f, 1.0f, 1.0f, 1.0f};
    return 1;
  }
  *colour = {static_cast<float>(e->colour[3] / 255.0), static_cast<float>(e->colour[2] / 255.0),
             static_cast<float>(e->colour[1] / 255.0), 1.0f};
  return 0;
}

int copy_lookup_colour(const char* source, const char* target) {
  if (source && target && std::strcmp(source, target) == 0) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR7", "copy_lookup_colour()");
    return 1;
  }
  LX_RGBA c;
  lookup_colour(source, &c);
  unsigned char bytes[4];
  colour_to_char(&c, bytes);
  // An existing target is overwritten in place, because alloc_lookup_colour with check on would
  // refuse its name.
  if (LdColorName* e = lookup_colour_name(target)) {
    e->colour[1] = bytes[1];
    e->colour[2] = bytes[2];
    e->colour[3] = bytes[3];
    return 0;
  }
  return alloc_lookup_colour(target, bytes[3], bytes[2], bytes[1], 1);
}

int LX_Copy_Color(const char* source, const char* target) { return copy_lookup_colour(source, target); }

// Pointers returned by lookup_colour_name dangle after this call.
void remove_colour_list(LX_Scene* scene) {
  if (!scene || !scene->colour_names) return;
  for (LdColorName* e = scene->colour_names->head; e;) {
    // next is read before the entry that holds it is freed.
    LdColorName* next = e->next;
    std::free(e->name);
    std::free(e);
    e = next;
  }
  delete scene->colour_names;
  // A null field lets table create a new record later, with loaded at 0, so the database is read
  // again.
  scene->colour_names = nullptr;
}

// Bytes 3, 2, 1 are red, green, blue. For 255, 128, 0 the line shows 1.00 0.50 0.00 and then the
// bytes themselves.
void print_colour_info(const LdColorName* e) {
  more_printf("\t%-26s  : %-4.2f %-4.2f %-4.2f  (%3d %3d %3d)\n", e->name, e->colour[3] / 255.0,
              e->colour[2] / 255.0, e->colour[1] / 255.0, e->colour[3], e->colour[2], e->colour[1]);
}

void show_colours() {
  if (!curr_scene) return;
  LX_Colour_Name* t = table(curr_scene);
  if (ensure_loaded(t)) Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR11", "show_colours()");
  if (!t->head) {
    more_printf("\n%s\n", "There are no colours presently defined.");
    return;
  }
  more_printf("Colour lookup list names:\n\n");
  // Starts at 2 for the heading and the blank line below it, which already take up room on the
  // page.
  int lines = 2;
  for (const LdColorName* e = t->head; e; e = e->next) {
    print_colour_info(e);
    if (ask_for_more(&lines)) break;
  }
}

namespace {
// Lives outside the callback because the count must last from one match to the next.
int Lv_Colourname_Lines = 0;
}  // namespace

// A count of 0 marks the single call made when nothing matched. A non-zero result stops the
// enumeration.
int colourname_list_callback(LX_Enum_Info_Struct* info) {
  if (info->count == 0) {
    more_printf("No matches found\n");
    return 0;
  }
  // The first match begins a new listing, so the lines of an earlier one no longer count.
  if (info->index == 1) Lv_Colourname_Lines = 0;
  print_colour_info(static_cast<const LdColorName*>(info->node));
  return ask_for_more(&Lv_Colourname_Lines) ? 1 : 0;
}

// Printing, paging and the message for no match all come from colourname_list_callback.
void search_for_colourname(const char* pattern) {
  Lx_Enumerate(nullptr, pattern, 1, 0, const_cast<char*>(Lt_COLORNAME), colourname_list_callback, Lt_COLORNAME,
               Lt_CMDEND);
}

// Goes through the list twice: first to total the matches, so the first callback already sees
// count and name_bytes, then to call back for each match. Without a callback the count alone is
// returned.
int LX_Enumerate_Colorname_List(const char* pattern, std::int16_t match_flags, LX_Enum_Callback callback,
                                std::int32_t client_param, void* client_data) {
  LX_Enum_Info_Struct info;
  LX_Setup_Enum_Info_Struct(&info, client_param, client_data);
  info.kind = Lt_COLORNAME;
  if (!curr_scene) return 0;
  LX_Colour_Name* t = table(curr_scene);
  // As for lookups: after a failed load the client's own names still count.
  if (ensure_loaded(t)) Lx_Report_Error(LX_RECOVERABLE, "ERR_COLOR_DB_ERR11", "LX_Enumerate_Colorname_List()");
  for (const LdColorName* e = t->head; e; e = e->next) {
    const int m = LX_Enum_Match(pattern, match_flags, e->name);
    // A negative result from the matcher ends the enumeration with 0, before any callback has run.
    if (m < 0) return 0;
    if (m) {
      info.count += 1;
      // Counts the terminator too, so "red" adds 4.
      info.name_bytes += static_cast<std::int32_t>(std::strlen(e->name) + 1);
    }
  }
  if (!callback) return info.count;
  if (info.count == 0) {
    callback(&info);
    return 0;
  }
  // One buffer serves all matches, so a callback that wants to keep the colour must copy the three
  // floats.
  float rgb[3];
  for (LdColorName* e = t->head; e; e = e->next) {
    const int m = LX_Enum_Match(pattern, match_flags, e->name);
    if (m < 0) return 0;
    if (!m) continue;
    info.node = e;
    info.name = e->name;
    rgb[0] = static_cast<float>(e->colour[3] / 255.0);
    rgb[1] = static_cast<float>(e->colour[2] / 255.0);
    rgb[2] = static_cast<float>(e->colour[1] / 255.0);
    info.sub_node = rgb;  // the colour as three floats
    // A non-zero result ends the calls early, but the function still returns the full count. e is
    // used again afterwards, so the callback must not free the table.
    if (callback(&info) != 0) break;
    info.index += 1;
  }
  return info.count;
}
