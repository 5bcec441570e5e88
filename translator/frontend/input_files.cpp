// The input files of a run as the file loop finds them (input_files.h).
#include "translator/frontend/input_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/run_inputs.h"
#include "translator/frontend/frontend_globals.h"

namespace {

// Reads what is left of `from` into `to`; 0, or the errno of the failure.
int copy_all(int from, int to) {
  std::vector<char> block(std::size_t{1} << 20);
  for (;;) {
    const ssize_t got = ::read(from, block.data(), block.size());
    if (got == 0) return 0;
    if (got < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    for (ssize_t put = 0; put < got;) {
      const ssize_t n = ::write(to, block.data() + put, static_cast<std::size_t>(got - put));
      if (n < 0) {
        if (errno == EINTR) continue;
        return errno;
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

Input_Copy::~Input_Copy() {
  std::error_code ec;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ec);
}

bool Input_Copy::Make(const std::string& path, std::string* cause) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode) || S_ISDIR(st.st_mode)) return true;
  std::error_code ec;
  std::string pattern = (std::filesystem::temp_directory_path(ec) / "vx-input-XXXXXX").string();
  if (ec || !::mkdtemp(pattern.data())) {
    *cause = std::string("cannot make a folder for its copy: ") + std::strerror(ec ? ec.value() : errno);
    return false;
  }
  folder_ = pattern;
  const std::string copy = folder_ + "/" + copy_name(path);
  signals_.emplace();
  guard_ = LX_Output_Name_Guard(copy);
  const int to = ::open(copy.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (to < 0) {
    *cause = std::string("cannot make its copy: ") + std::strerror(errno);
    return false;
  }
  // Opening a named pipe waits for its writer.
  const int from = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  int error = from < 0 ? errno : copy_all(from, to);
  if (from >= 0) ::close(from);
  if (::close(to) != 0 && error == 0) error = errno;
  if (error != 0) {
    *cause = std::strerror(error);
    return false;
  }
  path_ = copy;
  return true;
}
