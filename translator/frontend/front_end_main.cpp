// vx start-up and the file loop: defaults, argument expansion, toolkit
// start, option files, the command line, then each input file read into
// the scene and exported (or all gathered into one "-of" export).
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/front_end_main.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/images/texture_files.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/unfinished_files.h"
#include "translator/frontend/argument_expansion.h"
#include "translator/frontend/export_converters.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/format_detection.h"
#include "translator/frontend/front_end_exit.h"
#include "translator/frontend/front_end_handlers.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_formats.h"
#include "translator/frontend/import_io_utils.h"
#include "translator/frontend/input_files.h"
#include "translator/frontend/option_files.h"
#include "translator/frontend/option_parser.h"
#include "translator/frontend/thread_host.h"
#include "translator/frontend/toolkit_options.h"
#include "translator/frontend/usage_text.h"
#include "translator/frontend/write_signals.h"

void Initialize_Toolkit(bool reinitialise) {
  if (reinitialise) Lx_Reset();
  // A new scene: only its own inputs' folders hold its texture images, and
  // its names are looked for afresh.
  LX_Forget_Input_Folders();
  LX_Forget_Texture_Answers();
  Lx_Initialize(cwd_directory, program_directory);
  Install_Front_End_Handlers();
  Install_Thread_Host();
  Push_Toolkit_Switches();
  Push_NURBS_Settings();
  Setup_Import_Handler_Functions();
  Install_Script_Callback();
  Register_Export_Converters();
  // Oldest first, so the later of two settings of one variable holds.
  for (const Setenv_Record& record : setenv_list) Lx_Set_Environment(record.name.c_str(), record.value.c_str());
}

namespace {

[[noreturn]] void stop(int status, const std::string& message) {
  Flush_Standard_Output();
  std::fputs(LX_Shown_Text(message).c_str(), stderr);
  Front_End_Exit(status);
}

bool ends_with_dxf(const std::string& path) {
  if (path.size() < 4) return false;
  std::string tail = path.substr(path.size() - 4);
  string_to_lowercase(tail);
  return tail == ".dxf";
}

// The program's own file as the system runs it, through links and
// whichever folder of PATH held it: /proc names it. Where /proc does not
// answer, the name it was started by, looked for along PATH when it has no
// folder; empty when neither finds it.
std::filesystem::path program_file(const char* program) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  if (!ec && exe.is_absolute()) return exe;
  const std::string name(program ? program : "");
  if (name.empty()) return {};
  if (name.find('/') != std::string::npos) return fs::canonical(name, ec);
  const char* path = std::getenv("PATH");
  for (std::string_view rest = path ? path : ""; !rest.empty();) {
    const std::size_t colon = rest.find(':');
    const std::string_view folder = rest.substr(0, colon);
    rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
    const fs::path candidate = fs::path(folder.empty() ? "." : std::string(folder)) / name;
    if (fs::is_regular_file(candidate, ec) && ::access(candidate.c_str(), X_OK) == 0) return fs::canonical(candidate, ec);
  }
  return {};
}

void set_start_directories(const char* program) {
  std::error_code ec;
  std::string here = std::filesystem::current_path(ec).string();
  if (!ec && !here.empty()) Set_Front_End_Text(&cwd_directory, here.c_str());
  // The toolkit's working directory (the runtime folder with the option
  // and message files, the default search paths) is the folder of the
  // program's own file, wherever it was started from.
  const std::filesystem::path file = program_file(program);
  if (!file.empty()) Set_Front_End_Text(&program_directory, (file.parent_path().string() + "/").c_str());
}

// A line on the error stream, after what standard output holds.
void say(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", LX_Shown_Text(message).c_str());
}

// What became of a Lumscript input.
enum class Script_Run { not_run, with_errors, ran };

// The end of an input that was not read, whatever said why before.
void report_input_not_read(const std::string& shown) {
  std::fflush(stdout);
  std::fprintf(stderr, "Error reading from input file '%s'.\n", LX_Shown_Text(shown).c_str());
}

// Says why an input could not be found or opened.
void report_unreadable_input(const std::string& path) {
  const int cause = Input_Unreadable_Cause(path);
  std::fflush(stdout);
  if (cause == ENOENT)
    std::fprintf(stderr, "Could not find input file '%s' in any of the default search directories: %s.\n",
                 LX_Shown_Text(path).c_str(), std::strerror(cause));
  else
    std::fprintf(stderr, "Could not read input file '%s': %s.\n", LX_Shown_Text(path).c_str(), std::strerror(cause));
}

struct File_Loop {
  const Front_End_Converters& converters;
  bool failed = false;    // any input that could not be read or written
  bool fresh = true;      // no per-file export since the toolkit was started
  bool read_any = false;  // an input was read into the scene

  // Reads a Lumscript input.
  Script_Run read_script_file(const std::string& path) {
    std::string found;
    FILE* file = Lx_Search_And_Open_File(path.c_str(), "r", 0, nullptr, &found);
    if (!file) {
      std::fflush(stdout);
      std::fprintf(stderr, "WARNING: Could not locate or open script file '%s'.\n", LX_Shown_Text(path).c_str());
      return Script_Run::not_run;
    }
    REMOTE_FCLOSE(file);
    LX_Note_Run_Input(found);
    LX_Note_Input_Folder(found);
    const LX_Shortage_Watch shortages;
    int result = converters.run_script(found.c_str());
    if (result < 0) return Script_Run::not_run;
    // A script that ran short built what memory allowed, which is not the
    // scene it describes: nothing is written for it, and the shortage is
    // all that is said (the frames it put in place are whole).
    if (shortages.Say_If_Short(LX_RECOVERABLE, "vx")) return Script_Run::not_run;
    if (result & LX_SCRIPT_QUIT) {
      stop(failed || (result & LX_SCRIPT_HAD_ERRORS) || LX_Refused_Outputs() > 0 ? 1 : 0,
           LX_Format("'Quit' command found in script file '%s'. Now terminating program.\n", path.c_str()));
    }
    // A script refused, or one whose every statement failed, read nothing:
    // nothing is written for it.
    if (result & LX_SCRIPT_READ_NOTHING) {
      std::fflush(stdout);
      std::fprintf(stderr, "Script file '%s' was not read: none of its statements could be read.\n",
                   LX_Shown_Text(found).c_str());
      return Script_Run::not_run;
    }
    // Errors in the script, or a run abandoned, make it a failed input;
    // what the script did build is still exported.
    if (result & (LX_SCRIPT_HAD_ERRORS | LX_SCRIPT_ABANDONED)) {
      std::fflush(stdout);
      std::fprintf(stderr, "Script file '%s' was read with errors.\n", LX_Shown_Text(found).c_str());
      return Script_Run::with_errors;
    }
    if (!quiet) std::printf("Script file '%s' loaded successfully.\n", LX_Shown_Text(found).c_str());
    return Script_Run::ran;
  }

  // Finds an input along LM_SEARCHPATH_OBJECTS and imports it from inside
  // its own directory; false when it was not read. Messages name `shown`
  // when given (the input a copy was read from).
  bool import_file(Format_Code format, const std::string& path, const std::string& shown) {
    std::string found;
    FILE* file = Lx_Search_And_Open_File(path.c_str(), "r", 0, "LM_SEARCHPATH_OBJECTS", &found);
    if (!file) {
      // The search opens regular files only: a device it met is named.
      const std::string device = Input_Device_Along_Search_Path(path);
      if (!device.empty())
        say(Input_Device_Message(shown.empty() ? device : shown));
      else
        report_unreadable_input(path);
      return false;
    }
    REMOTE_FCLOSE(file);
    LX_Note_Run_Input(found);
    LX_Note_Input_Folder(found);
    std::string name = found;
    std::size_t slash = found.rfind('/');
    // Without a known home directory the process could not come back, so
    // it stays where it is and the importer gets the whole path.
    bool can_return = cwd_directory && *cwd_directory;
    if (slash != std::string::npos && can_return) {
      std::string directory = found.substr(0, slash + 1);
      std::error_code ec;
      std::filesystem::current_path(directory, ec);
      if (ec) {
        Lx_Report_Error(LX_RECOVERABLE, "ERR_CHANGE_DIRECTORY", "main()", directory.c_str(), found.c_str());
        report_input_not_read(shown.empty() ? found : shown);
        return false;
      }
      // An importer that takes a full path gets the path as found, which the
      // dispatch joins to the start directory: the base name alone would be
      // joined there too, naming a file that is not the one found.
      const Import_Format* row = Find_Import_Format(format);
      if (!row || !row->full_path_filename) name = found.substr(slash + 1);
    }
    const LX_Shortage_Watch shortages;
    int status = converters.import_file(format, name.c_str());
    if (can_return) {
      std::error_code ec;
      std::filesystem::current_path(cwd_directory, ec);
    }
    // An import that ran short failed, whatever it answered. The shortage
    // is said in one message (by the import's frame); the file was not
    // misread, so nothing is added to it.
    if (shortages.Say_If_Short(LX_RECOVERABLE, "vx")) return false;
    if (status != 0) {
      report_input_not_read(shown.empty() ? found : shown);
      return false;
    }
    Evaluate_Scene_At_Time_Zero();
    return true;
  }

  void export_scene(const char* path) {
    const LX_Shortage_Watch shortages;
    try {
      if (converters.export_scene(path) != 0) failed = true;
    } catch (const std::bad_alloc&) {
      LX_Note_Memory_Shortage();
    }
    if (!shortages.Ran_Short() || shortages.Said()) return;
    // Met and not said: after the export's files were in place (its
    // counts, its record), or where nothing was put in place yet.
    failed = true;
    shortages.Say(LX_RECOVERABLE, "vx");
  }

  void read_file(const std::string& argument) {
    const std::string named = Input_Path(argument);
    // A folder holds no scene: said as such, not as a file of no known
    // format or without its format's extension.
    if (Input_Is_Folder(named)) {
      Report_Input_Folder(named);
      failed = true;
      return;
    }
    // A pipe is read once, into a copy that detection and the import read.
    Input_Copy copy;
    std::string message;
    if (!copy.Make(named, &message)) {
      say(message);
      failed = true;
      return;
    }
    const std::string read_as = copy.Made() ? copy.Path() : named;
    const LX_Shortage_Watch detection;
    Format_Code format = in_file_format != FORMAT_NONE ? in_file_format : converters.determine_format(read_as.c_str());
    // Probes that ran short may have passed the input's importer by: the
    // input fails, for want of memory.
    if (detection.Say_If_Short(LX_RECOVERABLE, "vx")) {
      failed = true;
      return;
    }
    if (format == FORMAT_NONE && Input_Read_Fails(read_as.c_str(), named.c_str())) {
      report_input_not_read(named);
      failed = true;
      return;
    }
    if (format == FORMAT_NONE)
      stop(1, LX_Format("The file format for geometry file '%s' could not be automatically\ndetermined. Please run "
                        "this program again and explicitly specify the\nfile's format using the '-i' option.\n",
                        named.c_str()));
    // The copy of a pipe carries the extension its importer demands.
    if (!copy.Take_Extension(Import_Demanded_Extensions(format), &message)) {
      say(message);
      failed = true;
      return;
    }
    const std::string path = copy.Made() ? copy.Path() : named;
    if (!fresh) Initialize_Toolkit(true);
    // Texture images named relative to a pipe's folder are found there.
    if (copy.Made()) LX_Note_Input_Folder(named);

    if (format == FORMAT_LM_BDF) {
      check_filename_extension(path.c_str(), ".bdf", nullptr, nullptr);
      if (!quiet) std::printf("Loading from BDF scene file '%s'\n", LX_Shown_Text(named).c_str());
      LX_Note_Run_Input(path);
      LX_Note_Input_Folder(path);
      // The reader has said why; a shortage is all that is said of one
      // that ran short.
      const LX_Shortage_Watch shortages;
      if (converters.load_bdf(path.c_str()) != 0 || shortages.Ran_Short()) {
        if (!shortages.Ran_Short()) stop(1, LX_Format("Error reading from input file '%s'.\n", named.c_str()));
        shortages.Say(LX_RECOVERABLE, "vx");
        stop(1, "");
      }
      if (!quiet) std::printf("BDF scene file '%s' loaded successfully\n", LX_Shown_Text(named).c_str());
    } else if (format == FORMAT_LM_SCR) {
      check_filename_extension(path.c_str(), ".scr", nullptr, nullptr);
      const Script_Run run = read_script_file(path);
      // A script that did not run read nothing: nothing is written for it.
      if (run != Script_Run::ran) failed = true;
      if (run == Script_Run::not_run) return;
    } else {
      if (scan_dxf_files && ends_with_dxf(path)) {
        converters.scan_dxf(path.c_str());
        return;
      }
      if (!import_file(format, path, copy.Made() ? named : std::string())) {
        failed = true;
        return;
      }
    }
    read_any = true;
    if (!output_filename) {
      export_scene(named.c_str());
      fresh = false;
    }
  }
};

int run(std::span<const char* const> arguments, const Front_End_Converters& converters) {
  Set_Front_End_Defaults();
  LX_Forget_Run_Inputs();
  setenv_list.clear();
  const long into_standard_output = LX_Files_Into_Standard_Output();
  const char* program = arguments.empty() ? "vx" : arguments[0];
  set_start_directories(program);

  Argument_Vector tokens;
  std::vector<Unread_Response_File> unread_response_files;
  int missing_response_files = Expand_Arguments(arguments, tokens, unread_response_files);
  if (tokens.empty()) tokens.emplace_back(program);

  // The old error log stays until the inputs are known: it may be one.
  Hold_Error_Log();
  // A setting the memory ran short for is lost: the run would go on
  // without it (an output written elsewhere than -od says).
  const LX_Shortage_Watch settings;
  Initialize_Toolkit(false);
  // A response file that is no text vx reads would lose options in
  // silence: the run ends before anything is read or written.
  for (const Unread_Response_File& file : unread_response_files)
    LX_Report_File_Not_Read("Expand_Arguments()", "response", file.name.c_str(), file.why);
  if (!unread_response_files.empty()) stop(1, "");
  Reset_GeomExportConverter_Variables();
  Reset_GeomImportConverter_Variables();
  Read_Setup_Options_File(tokens[0].c_str());
  Read_Envvar_Options_File(tokens[0].c_str());
  // Values from the option files reach the toolkit now.
  Push_NURBS_Settings();

  if (arguments.size() < 2) Usage();
  std::size_t position = 1;
  Parse_Command_Options(tokens, position, Option_Source{tokens[0], false});
  // And those of the command line before the first file, not only from the
  // next reinitialisation on: "-nurbs-tesellation-method=uniform" must
  // hold for a single file too.
  Push_NURBS_Settings();
  if (settings.Say_If_Short(LX_RECOVERABLE, "vx")) stop(1, "");
  // Every input named is one of the run's inputs from the start: no export
  // of an earlier one may write over it, nor the error log replace it.
  for (std::size_t i = position; i < tokens.size(); ++i) Note_Named_Input(tokens[i]);
  Start_Error_Log();
  // The whole command line is checked before any input is read: an option
  // among the file names refuses the run before anything is written.
  for (std::size_t i = position; i < tokens.size(); ++i)
    if (!tokens[i].empty() && tokens[i][0] == '-')
      stop(1, LX_Format("Option '%s' must be specified _before_ the filenames.\n", tokens[i].c_str()));

  if (out_file_format == FORMAT_NONE && !scan_dxf_files)
    stop(1, "No export geometry type was specified (ie: '-o dxf').\n");
  // Outputs are named by the base name: without one ("adir/", ".", "/")
  // they would be hidden files named by their extension alone.
  if (output_filename && Import_IO_ExtractBaseFileName(output_filename).empty())
    stop(1, LX_Format("The output file name '%s' given with '-of' has no base name.\n", output_filename));
  // A writer this build lacks is refused before any input is read.
  if (out_file_format != FORMAT_NONE && converters.can_export && !converters.can_export(out_file_format))
    stop(1, LX_Format("The output file format '%s' of the -o option is not available in this build.\n",
                      out_file_format_word.c_str()));
  if (!quiet) {
    Print_Front_End_Banner();
    std::fputs("\n", stdout);
  }

  File_Loop loop{converters};
  loop.failed = missing_response_files > 0;
  int files = 0;
  for (; position < tokens.size(); ++position) {
    ++files;
    const std::size_t first_output = LX_Run_Output_Count();
    try {
      loop.read_file(tokens[position]);
    } catch (const std::bad_alloc&) {
      // Unwound this far, the input's unfinished outputs are removed and
      // its old ones as they were: the shortage is said for it (its files
      // already in place, a script's frames, as whole), and the next input
      // is read into a toolkit started again.
      std::fflush(stdout);
      if (LX_Say_Shortage_After_Outputs(LX_RECOVERABLE, "vx", first_output, tokens[position].c_str()))
        LX_Note_Memory_Shortage();
      else
        LX_Report_Memory_Shortage(LX_RECOVERABLE, "vx", 0);
      loop.failed = true;
      loop.fresh = false;
      // Short while the toolkit started again: started before the next
      // input is looked at (its probes call it). Short once more, the
      // run ends with that said.
      if (!Lv_library_initialized) Initialize_Toolkit(true);
    }
  }
  if (files == 0) Usage();
  // A run that read no input writes nothing: an output of an earlier run
  // stays as it was.
  if (output_filename && loop.read_any)
    loop.export_scene(output_filename);
  else if (output_filename && loop.failed)
    say(LX_Format("No input file was read; '%s' was not written.", output_filename));
  setenv_list.clear();
  // A file that went into standard output is what follows its reader:
  // nothing after it (a binary model piped on is its own length).
  if (LX_Files_Into_Standard_Output() == into_standard_output) std::fputs("\n", stdout);
  // An output refused for naming one of the run's inputs (a material file,
  // a converted texture image) fails the run, even where its export went on.
  return loop.failed || LX_Refused_Outputs() > 0 ? 1 : 0;
}

}  // namespace

int Front_End_Main(int argc, const char* const* argv, const Front_End_Converters& converters) {
  // A signal that ends the run first removes every file not yet whole:
  // outputs, frames, database elements, input copies.
  const LX_Output_Interrupt_Guard signals;
  int status;
  try {
    status = run(std::span<const char* const>(argv, argc > 0 ? static_cast<std::size_t>(argc) : 0), converters);
  } catch (const Front_End_Exit_Request& request) {
    status = request.status;
  } catch (const std::bad_alloc&) {
    // Unwound this far, every unfinished output has been removed and the
    // files it was to replace are as they were. A shortage that unwinds
    // is said by nobody before: said here, whatever was said earlier.
    std::fflush(stdout);
    LX_Report_Memory_Shortage(LX_FATAL, "vx", 0);
    status = 1;
  }
  // A run that ended before its inputs were known leaves an old log alone.
  Release_Error_Log();
  Flush_Standard_Output();
  std::fflush(stderr);
  return status;
}
