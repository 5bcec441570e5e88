// Images an input holds by their pixels, under names vx makes
// (import_io_embedded_images.h).
#include "translator/frontend/import_io_embedded_images.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/unfinished_files.h"
#include "translator/frontend/export_driver.h"
#include "translator/frontend/import_io_utils.h"

namespace {

constexpr char kCaller[] = "Import_IO_Write_Embedded_Image()";
// Far more than any folder holds of one stem: a bound, not a limit.
constexpr unsigned kMostNames = 100000;

// True when the two files hold the same bytes.
bool same_bytes(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  if (!S_ISREG(sa.st_mode) || !S_ISREG(sb.st_mode) || sa.st_size != sb.st_size) return false;
  const int fa = ::open(a.c_str(), O_RDONLY | O_CLOEXEC);
  const int fb = fa < 0 ? -1 : ::open(b.c_str(), O_RDONLY | O_CLOEXEC);
  bool same = fa >= 0 && fb >= 0;
  char ba[1 << 15], bb[1 << 15];
  while (same) {
    const ssize_t na = ::read(fa, ba, sizeof ba);
    if (na <= 0) {
      same = na == 0 && ::read(fb, bb, 1) == 0;
      break;
    }
    ssize_t nb = 0;
    while (nb < na) {
      const ssize_t got = ::read(fb, bb + nb, static_cast<std::size_t>(na - nb));
      if (got <= 0) break;
      nb += got;
    }
    same = nb == na && std::memcmp(ba, bb, static_cast<std::size_t>(na)) == 0;
  }
  if (fa >= 0) ::close(fa);
  if (fb >= 0) ::close(fb);
  return same;
}

// Puts the finished `temporary` at `name` unless something stands there:
// EEXIST then. Linked, so that of two runs making one name at once one
// gets it and the other sees it taken; a file system without links has it
// renamed without replacing.
int put_without_replacing(const std::string& temporary, const std::string& name) {
  if (::link(temporary.c_str(), name.c_str()) == 0) return 0;
  if (errno == EEXIST) return EEXIST;
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, name.c_str(), RENAME_NOREPLACE) == 0) return 0;
  return errno;
}

}  // namespace

std::string Import_IO_Embedded_Image_Folder(int type, const char* input, const char* specific, bool* failed) {
  *failed = false;
  std::string folder;
  if (type == 0) {
    if (!Export_Output_Folder(&folder)) *failed = true;
  } else if (type == 1) {
    folder = Import_IO_ExtractBaseFilePath(input ? input : "");
  } else if (specific) {
    folder = specific;
  }
  if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
  return folder;
}

std::string Import_IO_Write_Embedded_Image(const std::string& folder, const std::string& stem, unsigned* number,
                                           const std::function<bool(const std::string&)>& write) {
  auto name_of = [&](unsigned n) { return folder + stem + std::to_string(n) + ".tif"; };
  // Written whole first, under a name of its own beside the names tried:
  // only a finished image is compared or put in place. It goes on every
  // way out, an abandoned import's too.
  struct Temporary {
    std::string path;
    LX_Unfinished_File guard;
    ~Temporary() { ::unlink(path.c_str()); }
  } temporary{LX_Replacement_Temporary_Name(name_of(*number)), LX_Unfinished_File()};
  temporary.guard = LX_Unfinished_File(temporary.path);
  if (!write(temporary.path)) return std::string();
  for (unsigned tried = 0; tried < kMostNames; ++tried) {
    const unsigned n = *number + tried;
    const std::string name = name_of(n);
    const int error = put_without_replacing(temporary.path, name);
    // Another file there is passed over; the very image is taken.
    if (error == EEXIST && !same_bytes(temporary.path, name)) continue;
    if (error != 0 && error != EEXIST) {
      Lx_Report_Error(LX_RECOVERABLE, "OUTERR_FILE_COMMIT", kCaller, name.c_str(), std::strerror(error));
      return std::string();
    }
    *number = n + 1;
    LX_Note_Run_Side_Input(name);
    return name;
  }
  Lx_Report_Error(LX_RECOVERABLE, "OUTERR_NAME_NONE_FREE", kCaller, "texture image", name_of(*number).c_str());
  return std::string();
}
