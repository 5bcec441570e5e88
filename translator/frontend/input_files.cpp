// The input files of a run as the file loop finds them (input_files.h).
#include "translator/frontend/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <utility>
#include <vector>

#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/text_format.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_formats.h"

namespace {

// Why a copy stopped: the errno of the failure, and whether it was the
// write into the copy (the temporary folder's fault) or the read.
struct Copy_Failure {
  int error = 0;
  bool writing = false;
};

// Reads what is left of `from` into `to`.
Copy_Failure copy_all(int from, int to) {
  std::vector<char> block(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = ::read(from, block.data(), block.size());
    if (got == 0) return {};
    if (got < 0) {
      if (errno == EINTR) continue;
      return {errno, false};
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::write(to, block.data() + put, static_cast<std::size_t>(got - put));
      if (n < 0) {
        if (errno == EINTR) continue;
        return {errno, true};
      }
      put += n;
    }
  }
}

// The copy's name: the input's own, so that the import names what it
// makes as it would from the file itself.
std::string copy_name(const std::string& path) {
  std::string name = path.substr(path.rfind('/') + 1);
  return name.empty() || name == "." || name == ".." ? std::string("input") : name;
}

// Opens an input for reading. A socket cannot be opened by name, but one
// handed to vx as a descriptor (/dev/stdin) is read from that descriptor.
int open_input(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd >= 0 || errno != ENXIO) return fd;
  const int named = LX_Own_Descriptor_Named(path);
  if (named < 0) {
    errno = ENXIO;
    return -1;
  }
  return ::fcntl(named, F_DUPFD_CLOEXEC, 0);
}

std::string copy_failure(const std::string& input, int error) {
  return LX_Format("The temporary folder '%s' cannot take a copy of input file '%s': %s.", LX_Temporary_Folder().c_str(),
                   input.c_str(), std::strerror(error));
}

// The folders of the copies alive, removed should the program exit
// without unwinding (a fatal report).
std::set<std::string>& live_folders() {
  static std::set<std::string> folders;
  return folders;
}

extern "C" void remove_live_folders() {
  std::error_code ec;
  for (const std::string& folder : live_folders()) std::filesystem::remove_all(folder, ec);
}

}  // namespace

std::string Input_Path(const std::string& name) {
  if (!input_directory || name.empty() || name[0] == '/') return name;
  const std::string directory = input_directory;
  const std::string base = name.substr(name.rfind('/') + 1);
  if (directory.empty()) return base;
  return directory.back() == '/' ? directory + base : directory + "/" + base;
}

void Note_Named_Input(const std::string& name) {
  if (name.empty() || name[0] == '-') return;
  const std::string path = Input_Path(name);
  LX_Note_Run_Input(path);
  if (path[0] == '/') return;
  // The loop finds a relative name along the search path, first match first.
  for (const std::string& folder : LX_Search_Path_Folders("LM_SEARCHPATH_OBJECTS")) {
    const std::string candidate = folder.empty() ? path : folder + (folder.back() == '/' ? "" : "/") + path;
    if (LX_Is_Run_Input(candidate)) return;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(candidate, ec)) continue;
    LX_Note_Run_Input(candidate);
    return;
  }
}

int Input_Unreadable_Cause(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (::access(path.c_str(), R_OK) != 0) return errno;
  return ENOENT;  // readable here, so not where the search looked
}

bool Input_Is_Device(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode));
}

std::string Input_Device_Along_Search_Path(const std::string& path) {
  if (path.empty()) return {};
  if (path[0] == '/') return Input_Is_Device(path) ? path : std::string();
  for (const std::string& folder : LX_Search_Path_Folders("LM_SEARCHPATH_OBJECTS")) {
    const std::string candidate = folder.empty() ? path : folder + (folder.back() == '/' ? "" : "/") + path;
    if (Input_Is_Device(candidate)) return candidate;
    std::error_code ec;
    if (std::filesystem::exists(candidate, ec)) return {};
  }
  return {};
}

std::string Input_Device_Message(const std::string& shown) {
  return LX_Format("Could not read input file '%s': it is a device, not a file vx can read.", shown.c_str());
}

bool Input_Is_Folder(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void Report_Input_Folder(const std::string& shown) {
  Lx_Report_Error(LX_RECOVERABLE, "ERR_INPUT_IS_FOLDER", "main()", shown.c_str());
}

Input_Copy::~Input_Copy() {
  if (folder_.empty()) return;
  LX_Forget_Run_Input(path_);
  std::error_code ec;
  std::filesystem::remove_all(folder_, ec);
  live_folders().erase(folder_);
}

bool Input_Copy::make_folder(const std::string& path, std::string* message) {
  {
    // No signal between making the folder and guarding its name.
    const LX_Ending_Signals_Held held;
    std::string folder = LX_Temporary_Folder();
    std::string pattern = folder + (folder.back() == '/' ? "" : "/") + "vx-input-XXXXXX";
    if (!::mkdtemp(pattern.data())) {
      *message = copy_failure(path, errno);
      return false;
    }
    folder_ = std::move(pattern);  // takes no memory: a shortage here would lose the folder
    folder_guard_ = LX_Output_Name_Guard(folder_);
    // The list is made before the exit handler that reads it is set up,
    // so that it outlives the handler.
    std::set<std::string>& live = live_folders();
    static const bool registered = std::atexit(remove_live_folders) == 0;
    (void)registered;
    live.insert(folder_);
  }
  return true;
}

bool Input_Copy::Make(const std::string& path, std::string* message) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return true;
  if (S_ISREG(st.st_mode)) {
    // Standard input redirected from a file is read where it is, under a
    // name of the private folder that can take the format's extension.
    if (LX_Own_Descriptor_Named(path) < 0) return true;
    if (!make_folder(path, message)) return false;
    const std::string link = folder_ + "/" + copy_name(path);
    guard_ = LX_Output_Name_Guard(link);
    if (::symlink(path.c_str(), link.c_str()) != 0) {
      *message = copy_failure(path, errno);
      return false;
    }
    path_ = link;
    return true;
  }
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) {
    *message = Input_Device_Message(path);
    return false;
  }
  if (!make_folder(path, message)) return false;
  const std::string copy = folder_ + "/" + copy_name(path);
  guard_ = LX_Output_Name_Guard(copy);
  const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (to < 0) {
    *message = copy_failure(path, errno);
    return false;
  }
  // Opening a named pipe waits for its writer.
  const int from = open_input(path);
  Copy_Failure failure = from < 0 ? Copy_Failure{errno, false} : copy_all(from, to);
  if (from >= 0) ::close(from);
  if (::close(to) != 0 && failure.error == 0) failure = {errno, true};
  if (failure.error != 0) {
    *message = failure.writing ? copy_failure(path, failure.error)
                               : LX_Format("Could not read input file '%s': %s.", path.c_str(),
                                           std::strerror(failure.error));
    return false;
  }
  path_ = copy;
  return true;
}

bool Input_Copy::Take_Extension(std::span<const char* const> extensions, std::string* message) {
  if (path_.empty() || extensions.empty()) return true;
  for (const char* extension : extensions)
    if (compare_filename_extension(path_.c_str(), extension, nullptr, nullptr)) return true;
  const std::string named = path_ + extensions[0];
  LX_Output_Name_Guard guard(named);
  if (::rename(path_.c_str(), named.c_str()) != 0) {
    *message = LX_Format("Could not name the copy of an input file '%s': %s.", named.c_str(), std::strerror(errno));
    return false;
  }
  path_ = named;
  guard_ = std::move(guard);
  return true;
}
