// Import I/O state: starting and ending an import, removing what a failed
// import created, the client's callbacks, reports, progress and abort
// questions, and the import's root instance name.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/import_io_state.h"

long num_saved_handle_names = 0;
long num_translated_handle_names = 0;

Import_IO_State& Import_IO_The_State() {
  static Import_IO_State state;
  return state;
}

void Import_IO_Clear_Names(Import_IO_State& s) {
  s.saved.clear();
  s.saved_index.clear();
  s.translated.clear();
  s.translation_index.clear();
  s.given.clear();
  s.last_number.clear();
  num_saved_handle_names = 0;
  num_translated_handle_names = 0;
}

void Import_IO_Set_Callbacks(const Import_IO_Callbacks* callbacks) {
  Import_IO_The_State().callbacks = callbacks ? *callbacks : Import_IO_Callbacks{};
}

std::string Import_IO_Root_Name_Of(const char* path) {
  std::string name = Import_IO_ExtractBaseFileName(path ? path : "");
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (name.empty() || name[0] < 'a' || name[0] > 'z') name.insert(0, "f_");
  return name;
}

void Import_IO_Initialize(const char* path, LX_Error_Handler callback) {
  Import_IO_State& s = Import_IO_The_State();
  if (callback) s.error_callback = callback;
  s.has_root_instance_name = false;
  s.root_instance_name.clear();
  Import_IO_Clear_Names(s);
  if (s.callbacks.start_of_import) s.callbacks.start_of_import(callback);
  s.root_name = Import_IO_Root_Name_Of(path);
  s.folder = path && *path ? LX_Folder_Of_File(path) : std::string();
  s.root_instance = false;
  s.shortages = LX_Shortage_Watch();
  s.active = true;
}

void Import_IO_Cleanup() {
  Import_IO_State& s = Import_IO_The_State();
  if (!s.active) return;
  if (s.callbacks.end_of_import) s.callbacks.end_of_import();
  s.error_callback = nullptr;
  Import_IO_Clear_Names(s);
  s.root_name.clear();
  s.folder.clear();
  s.root_instance = false;
  s.active = false;
}

int Import_IO_Is_Active() { return Import_IO_The_State().active ? 1 : 0; }

const std::string& Import_IO_Input_Folder() { return Import_IO_The_State().folder; }

namespace {

bool handle_exists(LdToken kind, const char* name) {
  int exists = 0;
  return Lx_Handle_Name_Exists(name, &exists, kind, Lt_CMDEND) == 0 && exists;
}

// An instance the import made may never have been attached (a failure
// before it was): it is detached only when it has a parent.
bool attached(const char* instance) {
  LdToken kind = nullptr;
  const char* parent = nullptr;
  return Lx_Inquire_Instance(instance, Lt_PARENT, &kind, &parent, Lt_CMDEND) == 0 && parent;
}

}  // namespace

void Import_IO_Abort_Cleanup() {
  Import_IO_State& s = Import_IO_The_State();
  if (s.saved.empty()) return;
  // Instances go first so that no object is removed while an instance still
  // uses it; surfaces and textures last, after everything that links them.
  enum Pass { INSTANCES, OTHERS, SURFACES, TEXTURES };
  auto pass_of = [](LdToken kind) {
    if (kind == Lt_INSTANCE) return INSTANCES;
    if (kind == Lt_SURFACE) return SURFACES;
    if (kind == Lt_TEXTURE) return TEXTURES;
    return OTHERS;
  };
  for (Pass pass : {INSTANCES, OTHERS, SURFACES, TEXTURES}) {
    for (std::size_t i = s.saved.size(); i-- > 0;) {
      const Import_IO_Saved_Handle& h = s.saved[i];
      if (pass_of(h.kind) != pass || !handle_exists(h.kind, h.name.c_str())) continue;
      if (pass == INSTANCES && attached(h.name.c_str())) Lx_Detach(Lt_INSTANCE, h.name.c_str(), Lt_CMDEND);
      Lx_Remove(h.kind, h.name.c_str(), Lt_CMDEND);
    }
  }
}

void Import_IO_Report_Error(int severity, const std::string& text) {
  Import_IO_State& s = Import_IO_The_State();
  if (s.error_callback) {
    LdErrorReport report{severity, "", text.c_str()};
    s.error_callback(&report);
  } else {
    std::fflush(stdout);
    std::fputs(LX_Shown_Text(text).c_str(), stderr);
  }
  // A fatal report never returns to its caller, even when the callback
  // did not leave the import itself.
  if (severity >= LX_FATAL) throw Import_IO_Fatal_Error(text);
}

void Import_IO_Say_Shortage(const char* caller, long long bytes) {
  Import_IO_The_State().shortages.Say(LX_RECOVERABLE, caller, bytes);
}

void Import_IO_Report_Shortage(const char* caller, long long bytes) {
  Import_IO_Say_Shortage(caller, bytes);
  throw std::bad_alloc();
}

bool Import_IO_Ran_Short() { return Import_IO_The_State().shortages.Ran_Short(); }

int Import_IO_Check_For_Abort(Import_Progress_Record* progress) {
  const Import_IO_Callbacks& c = Import_IO_The_State().callbacks;
  return c.abort_query ? c.abort_query(progress) : 0;
}

void Import_IO_Display_Info_Text(const char* text) {
  const Import_IO_Callbacks& c = Import_IO_The_State().callbacks;
  if (c.progress_text) c.progress_text(text ? text : "");
}

void Import_IO_printf(const char* format, ...) {
  const Import_IO_Callbacks& c = Import_IO_The_State().callbacks;
  if (!c.message_text) return;
  va_list ap;
  va_start(ap, format);
  // Formatted without a fixed buffer: long messages arrive whole.
  const std::string text = LX_VFormat(format, ap);
  va_end(ap);
  c.message_text(text.c_str());
}

const char* Import_IO_Get_Root_Imported_Instance_Name() {
  const Import_IO_State& s = Import_IO_The_State();
  return s.has_root_instance_name ? s.root_instance_name.c_str() : nullptr;
}

void Import_IO_Set_Root_Imported_Instance_Name(const char* name) {
  Import_IO_State& s = Import_IO_The_State();
  s.has_root_instance_name = name != nullptr;
  s.root_instance_name = name ? name : "";
  s.root_instance = true;
}
