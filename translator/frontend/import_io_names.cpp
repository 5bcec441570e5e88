// Import I/O handle names: repairing a name, making a name unique in the
// scene ("box", "box #2", ...), saving every created handle for the abort
// clean-up, and translating the file's names to the unique ones.
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/unique_name.h"
#include "translator/frontend/import_io_state.h"

namespace {

bool name_taken(LdToken kind, const std::string& name) {
  int exists = 0;
  return Lx_Handle_Name_Exists(name.c_str(), &exists, kind, Lt_CMDEND) == 0 && exists;
}

// The bytes of a UTF-8 character that starts at p (1 for anything else).
std::size_t character_length(const unsigned char* p) {
  std::size_t n = 1;
  if (p[0] >= 0xC2 && p[0] <= 0xDF)
    n = 2;
  else if (p[0] >= 0xE0 && p[0] <= 0xEF)
    n = 3;
  else if (p[0] >= 0xF0 && p[0] <= 0xF4)
    n = 4;
  for (std::size_t i = 1; i < n; ++i)
    if ((p[i] & 0xC0) != 0x80) return 1;
  return n;
}

// Repairs name (not empty); true when nothing had to change at its start.
// Bytes above '~' (UTF-8 or Latin-1 letters) are kept past the first
// character: the toolkit takes them, and each exporter makes names legal
// for its own format.
bool repair(std::string& name) {
  bool valid = true;
  if (!LX_Can_Begin_Name(static_cast<unsigned char>(name[0]))) {
    Import_IO_Report_Error(LX_RECOVERABLE,
                           LX_Format("Internal Error: Handle name '%s' must begin with a letter, number or "
                                     "printable character. Changing first character to 'A'\n",
                                     name.c_str()));
    // A whole UTF-8 character goes, so that no stray continuation byte is left.
    name.replace(0, character_length(reinterpret_cast<const unsigned char*>(name.c_str())), "A");
    valid = false;
  }
  // The rest is repaired as well, so the name the import goes on with is
  // one the toolkit accepts.
  for (std::size_t i = 1; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    if (c < ' ' || c == 0x7F || c == '"') name[i] = '_';
  }
  return valid;
}

}  // namespace

int Import_IO_Validate_Handle_Name(char* name) {
  if (!name) {
    Import_IO_Report_Error(LX_RECOVERABLE, "Internal Error: String pointer to handle name is NULL.\n");
    return 0;
  }
  if (!name[0]) {
    Import_IO_Report_Error(LX_RECOVERABLE, "Internal Error: Null-length handle name found.\n");
    return 0;
  }
  // Repaired in place: the repaired name is never longer.
  std::string repaired = name;
  const bool valid = repair(repaired);
  std::memcpy(name, repaired.c_str(), repaired.size() + 1);
  return valid ? 1 : 0;
}

int Import_IO_Validate_Handle_Name(std::string& name) {
  if (name.empty()) {
    Import_IO_Report_Error(LX_RECOVERABLE, "Internal Error: Null-length handle name found.\n");
    return 0;
  }
  return repair(name) ? 1 : 0;
}

std::string Import_IO_MakeNameUnique(LdToken kind, const char* base) {
  Import_IO_State& s = Import_IO_The_State();
  const std::string requested = base ? base : "";
  Import_IO_Name_Key key{kind, requested};
  auto cached = s.last_number.find(key);
  std::int64_t n = cached == s.last_number.end() ? 1 : cached->second + 1;

  // "box #3" is numbered as "box" again; a '#' followed by anything but a
  // number ("part#A") is part of the name.
  std::string trimmed = requested, stem;
  Import_IO_Strip_Whitespace(trimmed);
  Lx_StripSuffixFromBasename(trimmed.c_str(), stem);
  Import_IO_Validate_Handle_Name(stem);

  // A name given out earlier in this import is taken even while no handle
  // bears it yet: a reader that names a whole list before making it would
  // otherwise give "red #2" and "red #3" (both cleaned to "red") one name.
  std::string candidate;
  for (;; ++n) {
    candidate = n == 1 ? stem : LX_Format("%s #%lld", stem.c_str(), static_cast<long long>(n));
    if (!s.given.contains({kind, candidate}) && !name_taken(kind, candidate)) break;
  }
  s.given.insert({kind, candidate});
  s.translated.push_back({requested, candidate, kind});
  ++num_translated_handle_names;
  // The first unique name of a source name is the one it translates to.
  s.translation_index.try_emplace(std::move(key), s.translated.size() - 1);
  s.last_number[{kind, requested}] = n;
  return candidate;
}

const char* Import_IO_SaveHandleName(LdToken kind, const char* name) {
  Import_IO_State& s = Import_IO_The_State();
  Import_IO_Name_Key key{kind, name ? name : ""};
  if (auto found = s.saved_index.find(key); found != s.saved_index.end())
    return s.saved[found->second].name.c_str();
  s.saved.push_back({key.name, kind});
  ++num_saved_handle_names;
  s.saved_index.emplace(std::move(key), s.saved.size() - 1);
  return s.saved.back().name.c_str();
}

long Import_IO_Saved_Handles(LdToken kind) {
  long n = 0;
  for (const Import_IO_Saved_Handle& saved : Import_IO_The_State().saved) n += saved.kind == kind;
  return n;
}

const char* Import_IO_MakeAndSaveUniqueName(LdToken kind, const char* base, std::string* out) {
  std::string name = Import_IO_MakeNameUnique(kind, base);
  if (out) *out = name;
  return Import_IO_SaveHandleName(kind, name.c_str());
}

const char* Import_IO_TranslateName(LdToken kind, const char* source) {
  if (!source) return nullptr;
  const Import_IO_State& s = Import_IO_The_State();
  auto found = s.translation_index.find({kind, source});
  return found == s.translation_index.end() ? nullptr : s.translated[found->second].unique.c_str();
}
