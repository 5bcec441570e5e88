// Error reporting: composes each report from its key's message text (a
// checked message-file text or the built-in one), counts script errors,
// records the last error and hands the report to the installed handler.
// While another thread holds the report lock, reports wait in a small ring
// and are delivered by the next reporter that gets the lock.
#include "toolkit/runtime/error_report.h"

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "toolkit/runtime/api/lx_lifecycle.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/held_fatal.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/message_format.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/script_services.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "toolkit/runtime/threads.h"

LX_Error_Handler Lv_Error_Handler = Lx_Abort_Err_Handler;
std::int16_t Lv_Retrieving_Error_Message = 0;
char Lv_Error_Key_Buffer[LX_ERROR_KEY_SIZE] = "";
LdLastError Lv_Last_Error = {nullptr, 0};

namespace {

constexpr const char* kDefaultMessageFiles = "lumora1.msg,lumora2.msg";
constexpr const char* kNoMessage = "No error message found.";

// Recursion is a matter of one thread: another thread reading the message
// files at the same moment is not one. Nothing here needs a destructor: the
// C library registers one on a thread's first use, and ends the program
// when memory for it ran short.
thread_local bool t_retrieving = false;
thread_local const char* t_retrieving_key = "";
// How many LX_Fatal_Reports_Held this thread is inside.
thread_local constinit int t_fatal_held = 0;

LdLastError g_no_scene_record = {nullptr, 0};

LdLastError* last_error_record() {
  LdLastError* record = LX_Scene_Last_Error();
  return record ? record : &g_no_scene_record;
}

void record_last_error(const char* key, int type) {
  const std::size_t n = strnlen(key, LX_ERROR_KEY_SIZE - 1);
  std::memcpy(Lv_Error_Key_Buffer, key, n);
  Lv_Error_Key_Buffer[n] = '\0';
  Lv_Last_Error = {Lv_Error_Key_Buffer, type};
  *last_error_record() = Lv_Last_Error;
}

bool debug_messages_on() {
  const std::int16_t* flag = LX_Scene_Debug_Messages();
  return flag && *flag;
}

// Mutex 2 of the global locks, only ever tried. Without thread services
// the lock is always had. Released exactly once, also when a handler throws.
class Report_Lock {
 public:
  Report_Lock() : mutex_(Lv_Global_Locks.mutex[LX_LOCK_ERROR_REPORT]) {
    if (!LX_T_Active() || !mutex_) {
      held_ = true;
    } else {
      locked_ = LX_T_Try_Mutex(mutex_) != 0;
      held_ = locked_;
    }
  }
  ~Report_Lock() { release(); }
  Report_Lock(const Report_Lock&) = delete;
  Report_Lock& operator=(const Report_Lock&) = delete;
  bool held() const { return held_; }
  void release() {
    if (locked_) LX_T_Unlock_Mutex(mutex_);
    locked_ = held_ = false;
  }

 private:
  std::intptr_t mutex_;
  bool held_ = false;
  bool locked_ = false;
};

// The deferred reports: a ring with one slot always free, and one place for
// a fatal report, which is never dropped.
struct Report_Ring {
  LX_Queued_Report slot[LX_ERROR_QUEUE_SLOTS];
  int read = 0;
  int write = 0;
  std::intptr_t mutex = 0;
  std::optional<LX_Queued_Report> fatal;
};

// Lives until the process ends, and takes no block of the heap: a report
// made when memory ran short must still find it.
Report_Ring& ring() {
  alignas(Report_Ring) static unsigned char storage[sizeof(Report_Ring)];
  static Report_Ring* r = new (storage) Report_Ring;
  return *r;
}

class Ring_Lock {
 public:
  Ring_Lock() : mutex_(ring().mutex) { LX_T_Lock_Mutex(mutex_); }
  ~Ring_Lock() { LX_T_Unlock_Mutex(mutex_); }
  Ring_Lock(const Ring_Lock&) = delete;
  Ring_Lock& operator=(const Ring_Lock&) = delete;

 private:
  std::intptr_t mutex_;
};

void queue_fatal(const LdErrorReport& report) {
  Ring_Lock lock;
  if (!ring().fatal) ring().fatal = LX_Queued_Report{report.type, report.label, report.text};
}

// A text of more than LX_MESSAGE_LIMIT characters, cut there (at the start
// of a character of several bytes it would split), with its line feed.
bool cut_to_limit(std::string_view text, std::string& cut) {
  constexpr std::size_t kLimit = LX_MESSAGE_LIMIT;
  if (text.size() <= kLimit) return false;
  std::size_t end = kLimit - 1;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  cut.assign(text.substr(0, end)).push_back('\n');
  return true;
}

void call_handler(int type, const char* key, const char* text) {
  std::string cut;
  LdErrorReport report{type, key, cut_to_limit(text, cut) ? cut.c_str() : text};
  if (Lv_Error_Handler) Lv_Error_Handler(&report);
}

// A fatal report said after the fact (queued, or held on a worker): the
// renderer given up, the report said, the program ended.
[[noreturn]] void end_on_fatal(const std::string& key, const std::string& text) {
  Lv_Runtime_Scene_Seam.abort_renderer();
  call_handler(LX_FATAL, key.c_str(), text.c_str());
  REMOTE_FFLUSH(stdout);
  Lx_Abort_Program();
}

// A notice about the message files: delivered when the report lock is free,
// else queued.
void deliver_or_queue_notice(const std::string& text) {
  Report_Lock lock;
  if (lock.held()) call_handler(LX_RECOVERABLE, "", text.c_str());
  else LX_Queue_Err_Msg(LX_RECOVERABLE, "", text.c_str());
}

class Retrieving_Guard {
 public:
  explicit Retrieving_Guard(const char* key) {
    t_retrieving = true;
    t_retrieving_key = key;
    Lv_Retrieving_Error_Message = 1;
  }
  ~Retrieving_Guard() {
    t_retrieving = false;
    Lv_Retrieving_Error_Message = 0;
  }
};

struct File_Closer {
  FILE* f;
  ~File_Closer() { REMOTE_FCLOSE(f); }
};

// Every report looks its key up in the message files, searched along the
// search paths. A file that is not there is remembered as missing, and one
// found with where it is, until the places searched change (the search-path
// settings, PATH, the current directory), so that a stream of progress
// reports does not search the disk for it again and again.
std::string message_search_context() {
  std::string context;
  for (const char* variable : {"LM_SEARCHPATH_ERRMSGS", "LM_SEARCHPATH_DEFAULT"}) {
    const char* value = LX_Environment_Value(variable);
    context.append(value ? value : "\x01").push_back('\n');
  }
  for (const char* variable : {"PATH", "path"}) {
    const char* value = std::getenv(variable);
    context.append(value ? value : "\x01").push_back('\n');
  }
  char cwd[4096];
  if (::getcwd(cwd, sizeof cwd)) context += cwd;
  return context;
}

// A message file as read: its whole text, the lines that give a key a text
// (by key, then by line: a key's first comes first) and the lines that give
// none, in order. Read in a few blocks of the heap, once; read again only
// when the file changed (another file, size or time), so that a run's
// reports do not each read the whole file (the one beside the program
// lists every text).
struct Message_Line {
  std::uint32_t number;       // from 1
  std::string_view key;       // the whole line when it gives no text
  std::string_view text;
};
struct Message_File {
  dev_t device = 0;
  ino_t inode = 0;
  off_t size = 0;
  timespec modified{}, changed{};
  std::string text;
  std::vector<Message_Line> keyed;
  std::vector<Message_Line> without_text;
};

std::shared_ptr<Message_File> read_message_file(FILE* f, const struct stat& st) {
  auto file = std::make_shared<Message_File>();
  file->device = st.st_dev;
  file->inode = st.st_ino;
  file->size = st.st_size;
  file->modified = st.st_mtim;
  file->changed = st.st_ctim;
  std::string& text = file->text;
  text.reserve(static_cast<std::size_t>(st.st_size > 0 ? st.st_size : 0) + 1);
  char chunk[4096];
  for (std::size_t n; (n = REMOTE_FREAD(chunk, 1, sizeof chunk, f)) > 0;) text.append(chunk, n);
  std::size_t count = 0;
  for (const char c : text) count += c == '\n';
  file->keyed.reserve(count + 1);
  std::string_view rest(text);
  rest.remove_prefix(LX_Byte_Order_Mark_Length(rest));
  for (std::uint32_t number = 1; !rest.empty(); ++number) {
    const std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    if (line.empty() || line[0] == '#' || line[0] == '\r') continue;
    if (line.back() == '\r') line.remove_suffix(1);
    const std::size_t k0 = line.find_first_not_of(" \t");
    const std::size_t k1 = k0 == std::string_view::npos ? k0 : line.find_first_of(" \t", k0);
    const std::size_t f0 = k1 == std::string_view::npos ? k1 : line.find_first_not_of(" \t", k1);
    if (f0 == std::string_view::npos) file->without_text.push_back({number, line, {}});
    else file->keyed.push_back({number, line.substr(k0, k1 - k0), line.substr(f0)});
  }
  std::stable_sort(file->keyed.begin(), file->keyed.end(),
                   [](const Message_Line& a, const Message_Line& b) { return a.key < b.key; });
  return file;
}

bool same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }

bool unchanged(const Message_File& file, const struct stat& st) {
  return file.device == st.st_dev && file.inode == st.st_ino && file.size == st.st_size &&
         same_time(file.modified, st.st_mtim) && same_time(file.changed, st.st_ctim);
}

// What the search found, while the places searched stay the same: the
// names not there, and where each found one is with what it held.
std::mutex files_lock;
std::string searched_context;
std::vector<std::string> missing_files;
struct Found_File {
  std::string path;
  std::shared_ptr<const Message_File> file;
};
std::unordered_map<std::string, Found_File> found_files;

// The message file `name` along the search paths, or null. A shortage while
// it is read leaves it unread: the built-in texts serve.
std::shared_ptr<const Message_File> find_message_file(const std::string& name) try {
  const std::string context = message_search_context();
  {
    std::lock_guard<std::mutex> hold(files_lock);
    if (context != searched_context) {
      searched_context = context;
      missing_files.clear();
      found_files.clear();
    }
    for (const std::string& missing : missing_files)
      if (missing == name) return nullptr;
    // Found before: taken again while the file at the place found is the
    // one read (the name is searched for again otherwise).
    if (const auto known = found_files.find(name); known != found_files.end()) {
      struct stat st {};
      if (::stat(known->second.path.c_str(), &st) == 0 && unchanged(*known->second.file, st))
        return known->second.file;
    }
  }
  const char* variable = LX_Environment_Value("LM_SEARCHPATH_ERRMSGS")   ? "LM_SEARCHPATH_ERRMSGS"
                         : LX_Environment_Value("LM_SEARCHPATH_DEFAULT") ? "LM_SEARCHPATH_DEFAULT"
                                                                         : nullptr;
  std::string found;
  FILE* f = LX_Search_Open_File(name.c_str(), "r", 0, variable, &found);
  std::lock_guard<std::mutex> hold(files_lock);
  if (!f) {
    if (context == searched_context) missing_files.push_back(name);
    return nullptr;
  }
  File_Closer closer{f};
  struct stat st {};
  const int fd = ::fileno(f);
  if (fd < 0 || ::fstat(fd, &st) != 0) st = {};
  std::shared_ptr<const Message_File> file = read_message_file(f, st);
  // Kept, with where it was found, when it is a regular file.
  if (context == searched_context && S_ISREG(st.st_mode) && !found.empty()) found_files[name] = {found, file};
  return file;
} catch (const std::bad_alloc&) {
  return nullptr;
}

}  // namespace

void LX_Clear_Last_Error() { *last_error_record() = {nullptr, 0}; }

void LX_Deliver_Notice(int type, const std::string& text) { call_handler(type, "", text.c_str()); }

int LX_Retrieve_Err_Msg(const char* key, std::string& format) {
  const char* caller = "LX_Retrieve_Err_Msg()";
  const std::string_view wanted(key ? key : "");
  const char* builtin = LX_Builtin_Message(key);
  const char* names = LX_Environment_Value("LM_ERRMSG_FILENAMES");
  if (!names) names = kDefaultMessageFiles;
  const std::string list(names);
  int opened = 0;
  bool rejected = false;
  std::size_t start = 0;
  while (start <= list.size() && !rejected) {
    std::size_t end = list.find_first_of(",;", start);
    if (end == std::string::npos) end = list.size();
    const std::string name = list.substr(start, end - start);
    start = end + 1;
    if (name.empty()) continue;
    const std::shared_ptr<const Message_File> file = find_message_file(name);
    if (!file) continue;
    ++opened;
    // Lines without a text before the key's first one are said, as the
    // file is read down to it.
    const auto at = std::lower_bound(file->keyed.begin(), file->keyed.end(), wanted,
                                     [](const Message_Line& line, std::string_view k) { return line.key < k; });
    const bool has_key = at != file->keyed.end() && at->key == wanted;
    const std::uint32_t stop = has_key ? at->number : UINT32_MAX;
    // A line is echoed by its first characters: it may be of any length.
    constexpr std::size_t kShownLine = 255;
    for (const Message_Line& bad : file->without_text) {
      if (bad.number >= stop) break;
      LX_Deliver_Notice(LX_RECOVERABLE, LX_Format("%s: Syntax error in error message file '%s' at line %d: %s%s\n",
                                                  caller, name.c_str(), static_cast<int>(bad.number),
                                                  std::string(bad.key.substr(0, kShownLine)).c_str(),
                                                  bad.key.size() > kShownLine ? "..." : ""));
    }
    if (has_key) {
      const int number = static_cast<int>(at->number);
      const std::string text = LX_Message_From_File(at->text);
      // A file may change the wording, never what printf reads.
      if (LX_Format_Compatible(text.c_str(), builtin)) {
        format = LX_Bound_Format_Fields(text, LX_MESSAGE_LIMIT);
        return 0;
      }
      LX_Deliver_Notice(LX_RECOVERABLE,
                        LX_Format("%s: The text of error label '%s' in error message file '%s' at line %d does "
                                  "not take the arguments of the built-in text; it is not used.\n",
                                  caller, key, name.c_str(), number));
      rejected = true;
      break;
    }
  }
  if (builtin) {
    format = builtin;
    return 0;
  }
  if (!rejected) {
    deliver_or_queue_notice(
        opened == 0
            ? LX_Format("%s: While trying to report error label '%s',\ncould not locate any of the following error "
                        "message files '%s'\nin any of the error message search path directories.\n",
                        caller, key ? key : "", names)
            : LX_Format("%s: Could not find error label '%s'\nin any of the following error message files: '%s'.\n",
                        caller, key ? key : "", names));
  }
  format = kNoMessage;
  return 1;
}

int Lx_Report_Error(int type, const char* key, ...) {
  const char* label = key ? key : "";
  if (!Lv_library_initialized) {
    if (type == LX_FLUSH_REPORTS) {
      Report_Lock lock;
      if (lock.held()) LX_Deliver_Queued_Messages();
      return 1;
    }
    LX_Deliver_Notice(LX_FATAL, LX_Format("%s: Tried to report error label '%s' before\nrendering library was "
                                          "initialized.\n",
                                          "Lx_Report_Error()", label));
    if (type == LX_FATAL) Lx_Abort_Program();
    return 1;
  }
  if (t_retrieving) {
    const std::string text = LX_Format(
        "%s: Recursion detected.\nWhile trying to report error label '%s', another error was\nencountered while "
        "trying to report the first error. The second error has the\nerror label '%s'.\n\nProbable causes: the "
        "error message file was probably not be found,\nthe environment path(s) pointing to the error message "
        "file is incorrect,\nor the error reporter got into a recursive loop.\n",
        "Lx_Report_Error()", t_retrieving_key, label);
    t_retrieving = false;
    Lv_Retrieving_Error_Message = 0;
    LX_Deliver_Notice(LX_FATAL, text);
    Lx_Abort_Program();
  }
  {
    Report_Lock lock;
    if (lock.held()) LX_Deliver_Queued_Messages();
  }
  if (type == LX_FLUSH_REPORTS) return 1;

  // Errors count against a running script file; a warning is no failure.
  LX_Script_Error_State* script = LX_Scene_Script_Error_State();
  if (script && type == LX_RECOVERABLE) {
    if (script->file_running) {
      if (++script->error_count >= script->error_limit) {
        type = LX_FATAL;
        label = "FATAL_SCR_2MNY";
      }
    } else {
      script->error_count = 0;
    }
  }
  record_last_error(label, type);

  // Where the script stood, taken before a fatal end closes its files.
  std::string text;
  if (script && script->file_running && script->file_name)
    text = LX_Format("found near line %ld of script file '%s'. Cause:\n--> ", script->line_number, script->file_name);
  else if (script && script->parser_active)
    text = LX_Format("found near line %ld. Cause:\n--> ", script->line_number);

  // A thread that holds its fatal reports leaves the recovery and the end
  // to the thread that waits for it.
  const bool held = type == LX_FATAL && t_fatal_held > 0;
  if (type == LX_FATAL && !held) {
    if (script && script->parser_active) Lv_Runtime_Files_Seam.recover_from_error();
    Report_Lock lock;
    if (lock.held()) Lv_Runtime_Scene_Seam.abort_renderer();
    else LX_Scene_Stop_Raytrace_Workers();
  }
  if (type == LX_DEBUG && !debug_messages_on()) return 1;

  std::string format;
  {
    Retrieving_Guard guard(label);
    LX_Retrieve_Err_Msg(label, format);
  }
  va_list ap;
  va_start(ap, key);
  text += LX_VFormat(format.c_str(), ap);
  va_end(ap);
  if (text.empty() || text.back() != '\n') text += '\n';
  if (std::string cut; cut_to_limit(text, cut)) text = std::move(cut);

  if (held) throw LX_Held_Fatal(label, text);
  LdErrorReport report{type, label, text.c_str()};
  {
    Report_Lock lock;
    if (lock.held()) {
      if (Lv_Error_Handler) Lv_Error_Handler(&report);
      REMOTE_FFLUSH(stdout);
      if (type == LX_FATAL) {
        lock.release();
        Lx_Abort_Program();
      }
    } else if (type == LX_FATAL) {
      queue_fatal(report);
    } else {
      LX_Queue_Err_Msg(type, label, text.c_str());
    }
  }
  // The handler may have made API calls, which clear the record.
  *last_error_record() = {Lv_Error_Key_Buffer, type};
  return 1;
}

int Lx_Set_Error_Handler(LX_Error_Handler handler) {
  LX_Init_Lx_Function("Lx_Set_Error_Handler()");
  Lv_Error_Handler = handler;
  return 0;
}

int Lx_Reset_Error_Handler() {
  LX_Clear_Last_Error();
  Lv_Error_Handler = Lx_Print_Err_Handler;
  return 0;
}

int Lx_Inquire_Last_Error(LdLastError** record) {
  LdLastError* r = last_error_record();
  if (!Lv_library_initialized && !Lv_Doing_Init) *r = {nullptr, 1};
  if (record) *record = r;
  return 0;
}

void LX_Default_Reached(const char* caller) { Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", caller); }

void LX_Print_Error_Type(LdErrorReport* report, FILE* stream) {
  const char* header = nullptr;
  switch (report->type) {
    case LX_INFO: header = "[Lumora INFO MESSAGE]:\n-->> "; break;
    case LX_DEBUG:
      if (!debug_messages_on()) return;
      header = "[Lumora DEBUG INFO]:\n-->> ";
      break;
    case LX_WARNING: header = "[Lumora WARNING]:\n-->> "; break;
    case LX_RECOVERABLE: header = "[Lumora RECOVERABLE ERROR]:\n-->> "; break;
    case LX_FATAL: header = "[Lumora FATAL ERROR]:\n-->> "; break;
    default:
      LX_Default_Reached("LX_Print_Error_Type()");
      return;
  }
  // Written as plain text: a '%' in a file name is printed as it is.
  REMOTE_FPUTS(header, stream);
  REMOTE_FPUTS(report->text, stream);
  if (report->type == LX_FATAL) Lx_Abort_Program();
}

void Lx_Print_Err_Handler(LdErrorReport* report) { LX_Print_Error_Type(report, stderr); }

void Lx_Ignore_Err_Handler(LdErrorReport*) {}

void Lx_Abort_Err_Handler(LdErrorReport* report) {
  LX_Print_Error_Type(report, stderr);
  Lx_Abort_Program();
}

void LX_Init_Err_Queue_Lock() {
  if (!ring().mutex) ring().mutex = LX_T_Create_Mutex();
}

void LX_Queue_Err_Msg(int type, const char* key, const char* text) {
  Ring_Lock lock;
  Report_Ring& r = ring();
  const int next = (r.write + 1) % LX_ERROR_QUEUE_SLOTS;
  if (next == r.read) return;  // full: the report is lost
  r.slot[r.write] = LX_Queued_Report{type, key ? key : "", text ? text : ""};
  r.write = next;
}

bool LX_Err_Queue_Is_Empty() {
  Ring_Lock lock;
  return ring().read == ring().write;
}

bool LX_Dequeue_Err_Msg(LX_Queued_Report* report) {
  Ring_Lock lock;
  Report_Ring& r = ring();
  if (r.read == r.write) {
    *report = LX_Queued_Report{0, {}, {}};
    return false;
  }
  *report = std::move(r.slot[r.read]);
  r.slot[r.read] = LX_Queued_Report{0, {}, {}};
  r.read = (r.read + 1) % LX_ERROR_QUEUE_SLOTS;
  return true;
}

void LX_Deliver_Queued_Messages() {
  LX_Queued_Report report;
  while (LX_Dequeue_Err_Msg(&report)) call_handler(report.type, report.key.c_str(), report.text.c_str());
  std::optional<LX_Queued_Report> fatal;
  {
    Ring_Lock lock;
    fatal.swap(ring().fatal);
  }
  if (!fatal) return;
  // A fatal report that found the lock busy ends the program now, or,
  // on a thread that holds its fatal reports, the work in hand.
  if (t_fatal_held > 0) throw LX_Held_Fatal(std::move(fatal->key), std::move(fatal->text));
  end_on_fatal(fatal->key, fatal->text);
}

LX_Fatal_Reports_Held::LX_Fatal_Reports_Held() { ++t_fatal_held; }
LX_Fatal_Reports_Held::~LX_Fatal_Reports_Held() { --t_fatal_held; }

bool LX_Fatal_Reports_Are_Held() { return t_fatal_held > 0; }

void LX_Give_On_Crew_Failure(std::exception_ptr failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const LX_Held_Fatal& held) {
    if (t_fatal_held > 0) throw;
    // As Lx_Report_Error ends on a fatal report, its text made already.
    LX_Script_Error_State* script = LX_Scene_Script_Error_State();
    LX_Release_Memory_Reserve();  // a shortage held is said with it
    if (script && script->parser_active) Lv_Runtime_Files_Seam.recover_from_error();
    end_on_fatal(held.key(), held.text());
  }
}
