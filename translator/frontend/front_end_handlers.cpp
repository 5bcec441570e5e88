// The front end's handlers: information messages share one console line
// (console_line.h); every other report goes to the error stream and to
// "errors.log".
#include "translator/frontend/front_end_handlers.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/string_utils.h"
#include "translator/frontend/console_line.h"
#include "translator/frontend/frontend_globals.h"

// Sends toolkit reports to the console, the error stream and the log, and puts the toolkit's
// confirmation questions to the user. Install_Front_End_Handlers registers the handlers and fixes
// the log's path; Example_Error_Handler then shows information on the shared console line and
// routes other reports by error_print_mode. log_state decides whether a log entry is appended to
// the file, kept in log_waiting or dropped. To delay the log, Hold_Error_Log must run before the
// installation, and Start_Error_Log or Release_Error_Log ends the hold.
int error_print_mode = 2;
std::string front_end_error_log = "errors.log";

namespace {

const char kLogName[] = "errors.log";
// Kind of the previous report, -1 before the first. Information stores 1, which show_information
// tests to see whether it continues a run of information lines.
int last_message_type = -1;

// The log waits, from start-up until the run's inputs are known, with the
// reports made meanwhile; it is off when it is one of the run's inputs.
enum class Log_State { waiting, writing, off };
Log_State log_state = Log_State::writing;
// While set, installing the handlers leaves the log waiting. Start_Error_Log and Release_Error_Log
// return at once when it is clear, so a hold ends only once.
bool log_held = false;
std::string log_waiting;

// The log's text of one report.
std::string log_entry(const LdErrorReport* report) {
  std::string entry;
  switch (report->type) {
    case LX_INFO: entry = "[INFO MESSAGE]: "; break;
    case LX_DEBUG: entry = "[DEBUG INFO]:"; break;
    case LX_WARNING: entry = "[WARNING]:"; break;
    case LX_RECOVERABLE: entry = "[RECOVERABLE ERROR]:"; break;
    case LX_FATAL: entry = "[FATAL ERROR]:"; break;
    default: Print_Error_Type(report, stderr);  // ends the program
  }
  entry += "\n--> ";
  entry += LX_Shown_Text(report->text ? report->text : "");
  entry += "\n";
  if (report->type == LX_FATAL) entry += "\nAborting program.\n";
  return entry;
}

void append_to_log(const std::string& text, const char* report_text) {
  // Opened and closed for each call, so the text is in the file before a fatal report ends the
  // program. A failed open is printed directly, since a toolkit report would come back to this
  // handler.
  if (FILE* log = REMOTE_FOPEN(front_end_error_log.c_str(), "a")) {
    REMOTE_FPUTS(text.c_str(), log);
    REMOTE_FCLOSE(log);
  } else {
    std::printf("Could not open output error file '%s' while outputing error message: '%s'.\n", kLogName,
                report_text ? report_text : "");
  }
}

// A fresh log, unless the old one is one of the run's inputs: that is
// never removed, and nothing is written into it.
void start_log() {
  if (LX_Is_Run_Input(front_end_error_log)) {
    log_state = Log_State::off;
    return;
  }
  // The error code form does not throw. The new file appears with the first append, so a run
  // without reports creates no log.
  std::error_code ec;
  std::filesystem::remove(front_end_error_log, ec);
  log_state = Log_State::writing;
}

// Reports with these labels stay off the error stream but can still be logged.
bool log_only(const char* label) {
  return std::strcmp(label, "ERR_RM_OBJ_GRP") == 0 || std::strcmp(label, "ERR_RM_OBJ_INST") == 0 ||
         std::strcmp(label, "ERR_RM_GRP_INST") == 0;
}

void show_information(const char* text) {
  std::string line(text ? text : "");
  // Removes at most two line-end characters, enough for "\r\n"; a third would stay.
  for (int i = 0; i < 2 && !line.empty() && (line.back() == '\r' || line.back() == '\n'); ++i) line.pop_back();
  // Cuts through the first "():" and then one space, so "main(): Reading" becomes "Reading".
  if (std::size_t at = line.find("():"); at != std::string::npos) line.erase(0, at + 3);
  if (!line.empty() && line[0] == ' ') line.erase(0, 1);
  std::fflush(stdout);
  std::fflush(stderr);
  // After another kind of report, or at the very first message, the open line is ended and a
  // newline added; consecutive information messages reuse the line.
  if (last_message_type != 1) {
    Console_Line_End();
    std::fputs("\n", stdout);
  }
  Print_Info_Line(line.c_str());
  std::fflush(stdout);
}

}  // namespace

// The categories repeat those in log_entry, so a new severity needs a case in both. log_entry also
// relies on the default branch not returning.
void Print_Error_Type(const LdErrorReport* report, FILE* stream) {
  const char* category = nullptr;
  switch (report->type) {
    case LX_INFO: category = "[INFO MESSAGE]: "; break;
    case LX_DEBUG: category = "[DEBUG INFO]:"; break;
    case LX_WARNING: category = "[WARNING]:"; break;
    case LX_RECOVERABLE: category = "[RECOVERABLE ERROR]:"; break;
    case LX_FATAL: category = "[FATAL ERROR]:"; break;
    default:
      std::fputs("Fatal error: Default case statement reached in 'Print_Error_Type()'. Aborting program.\n", stdout);
      std::fflush(stdout);
      std::exit(1);  // an impossible severity is a failure, never success
  }
  // The text is never used as a format: it may hold '%'.
  std::fputs(category, stream);
  std::fputs("\n--> ", stream);
  std::fputs(LX_Shown_Text(report->text ? report->text : "").c_str(), stream);
  std::fputs("\n", stream);
}

// Rewrites text that starts with a quoted kind: "light""Key" is shown as Light: "Key". with the
// rest after it. A quoted name without a known kind gets no prefix, and unquoted text is shown as
// it is.
void Print_Info_Line(const char* text) {
  std::string_view t(text);
  if (!t.empty() && t[0] == ' ') t.remove_prefix(1);
  if (t.empty() || t[0] != '"') {
    Console_Line_Show(t);
    return;
  }
  static constexpr struct {
    std::string_view word;
    const char* prefix;
  } kKinds[] = {{"\"instance\"", "Instance: "}, {"\"light\"", "Light: "}, {"\"camera\"", "Camera: "},
                {"\"surface\"", "Surface: "},   {"\"texture\"", "Texture: "}};
  const char* prefix = "";
  for (const auto& kind : kKinds) {
    if (t.starts_with(kind.word)) {
      prefix = kind.prefix;
      t.remove_prefix(kind.word.size());
      break;
    }
  }
  // Drops the quote that opens the name. If no closing quote follows, the whole rest becomes the
  // name.
  if (!t.empty()) t.remove_prefix(1);
  std::size_t end = t.find('"');
  if (end == std::string_view::npos) end = t.size();
  std::string name = "\"" + std::string(t.substr(0, end)) + "\". ";
  t.remove_prefix(end);
  if (!t.empty() && t[0] == '"') t.remove_prefix(1);
  Console_Line_Show(prefix + name + std::string(t));
}

void Example_Error_Handler(LdErrorReport* report) {
  if (report->type == LX_INFO) {
    if (!quiet) show_information(report->text);
    last_message_type = 1;
    return;
  }
  // Ends an unfinished console line first, or the report would continue on it.
  Console_Line_End();
  last_message_type = report->type;
  const char* label = report->label ? report->label : "";
  // Handled before the routing below, so a user abort is neither logged nor written to the error
  // stream.
  if (report->type == LX_FATAL && std::strcmp(label, "FATAL_USER_ABORT") == 0) {
    std::fputs("\nUser aborted rendering. Program terminated.\n", stdout);
    std::fflush(stdout);
    Lx_Exit_Program();
  }
  if (error_print_mode == 1 || error_print_mode == 2) {
    if (log_state == Log_State::waiting)
      log_waiting += log_entry(report);
    else if (log_state == Log_State::writing)
      append_to_log(log_entry(report), report->text);
  }
  if ((error_print_mode == 0 || error_print_mode == 2) && !log_only(label)) {
    // Flushed first so that earlier standard output appears before the report when both share a
    // terminal.
    std::fflush(stdout);
    Print_Error_Type(report, stderr);
  }
  // Comes last so that the report has been routed before the program aborts.
  if (report->type == LX_FATAL) {
    std::fputs("Program aborterterterted.\n", stdout);
    std::fflush(stdout);
    Lx_Abort_Program();
  }
}

void Ask_User_Confirmation(LdConfirmRequest* request, int* answer, bool interactive, int (*next_key)()) {
  *answer = 1;
  // Without anybody to ask, every question takes its default answer at once.
  if (!interactive) return;
  const char* name = request->name ? request->name : "";
  const char* directory = request->directory ? request->directory : "";
  // Folds ASCII capitals to lower case; a negative key passes unchanged and ends the loops below.
  auto key = [next_key] {
    int k = next_key();
    return k >= 'A' && k <= 'Z' ? k - 'A' + 'a' : k;
  };
  switch (request->type) {
    case 1: {
      if (*directory)
        std::printf("\nFilename '%s' in directory '%s' already exists.\nReplace existing file?",
                    LX_Shown_Text(name).c_str(), LX_Shown_Text(directory).c_str());
      else
        std::printf("\nFilename '%s' already exists.\nReplace existing file?", LX_Shown_Text(name).c_str());
      std::fflush(stdout);
      for (;;) {
        int k = key();
        if (k == 'n') *answer = 0;
        if (k == 'y' || k == 'n' || k < 0) break;  // end of input keeps the default
      }
      std::fputs("\n\n", stdout);
      break;
    }
    case 2: {
      std::fputs("\nOne or more shadowmaps require computing. Please choose one of the following:\n"
                 "\t1) Compute the new shadow maps\n\t2) Use the existing shadow maps\n"
                 "\t3) Disable shadows then render\n\t4) Abort the rendering process\n",
                 stdout);
      std::fflush(stdout);
      for (;;) {
        int k = key();
        if (k < 0) break;
        if (k >= '1' && k <= '4') {
          // The stored answers skip 3: key '3' gives 2 and key '4' gives 4.
          static constexpr int kAnswers[] = {0, 1, 2, 4};
          *answer = kAnswers[k - '1'];
          break;
        }
      }
      std::fputs("\n", stdout);
      break;
    }
    case 3: {
      std::fputs("\nOne or more automatic reflection maps require computing.\nPlease choose one of the following:\n"
                 "\t1) Remake all.\n\t2) Remake those that do no exist.\n"
                 "\t3) Do nothing. Use existing reflection maps.\n"
                 "\t4) Disable automatic reflection map creation.\n\t5) Abort the rendering process.\n",
                 stdout);
      std::fflush(stdout);
      for (;;) {
        int k = key();
        if (k < 0) break;
        // Here the answers run on without a gap, '1' giving 0 and '5' giving 4. Other keys are
        // ignored and the next one is read.
        if (k >= '1' && k <= '5') {
          *answer = k - '1';
          break;
        }
      }
      std::fputs("\n", stdout);
      break;
    }
    default:
      break;
  }
}

void Example_User_Confirmation_Handler(LdConfirmRequest* request, int* answer) {
  // Without a terminal to ask, no question is put.
  Ask_User_Confirmation(request, answer, isatty(STDIN_FILENO) != 0, Lx_Get_Key);
}

void Front_End_Interrupt_Handler(LX_User_Interrupt_Struct*, int* abort) { *abort = 0; }

void Install_Front_End_Handlers() {
  Lx_Set_Error_Handler(Example_Error_Handler);
  Lx_Set_User_Interrupt_Handler(Front_End_Interrupt_Handler);
  Lx_Set_User_Confirmation_Handler(Example_User_Confirmation_Handler);
  std::error_code ec;
  std::filesystem::path here = std::filesystem::current_path(ec);
  // If the current directory cannot be read, the bare name is used, which follows later directory
  // changes.
  front_end_error_log = ec ? std::string(kLogName) : (here / kLogName).string();
  // Under a hold log_waiting is kept, so installing again does not lose reports already collected.
  if (log_held) {
    log_state = Log_State::waiting;
  } else {
    log_waiting.clear();
    start_log();
  }
  error_print_mode = 2;
}

void Hold_Error_Log() {
  log_held = true;
  log_waiting.clear();
}

void Start_Error_Log() {
  if (!log_held) return;
  log_held = false;
  // Must precede the append: it removes the old file, and it may turn the log off, in which case
  // the waiting text is dropped.
  start_log();
  if (log_state == Log_State::writing && !log_waiting.empty()) append_to_log(log_waiting, log_waiting.c_str());
  log_waiting.clear();
}

void Release_Error_Log() {
  // Front_End_Main calls this at the end of a run; once Start_Error_Log has ended the hold, it
  // changes nothing.
  if (!log_held) return;
  log_held = false;
  log_waiting.clear();
  log_state = Log_State::writing;
}
