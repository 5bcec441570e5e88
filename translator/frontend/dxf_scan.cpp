// DXF scanning: the importer writes a description of the file into a
// temporary file that mkstemp creates (never a predictable name, so no
// other user can plant or read it), which is printed and removed again.
#include "translator/frontend/dxf_scan.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"
#include "translator/frontend/read_text_line.h"

namespace {

// The temporary file, created empty and private, removed on every way out.
class Scan_File {
 public:
  Scan_File() {
    std::string pattern = (std::filesystem::path(LX_Temporary_Folder()) / "vx-dxfscan-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int descriptor = mkstemp(name.data());
    if (descriptor < 0) return;
    close(descriptor);
    path_.assign(name.data());
  }
  ~Scan_File() {
    if (path_.empty()) return;
    std::error_code ec;
    std::filesystem::remove(path_, ec);
  }
  Scan_File(const Scan_File&) = delete;
  Scan_File& operator=(const Scan_File&) = delete;

  bool created() const { return !path_.empty(); }
  const char* path() const { return path_.c_str(); }

 private:
  std::string path_;
};

struct Stream_Closer {
  void operator()(FILE* file) const { REMOTE_FCLOSE(file); }
};

}  // namespace

void Print_DXF_Scan_File(const char* scan_file, const char* path) {
  std::printf("\n\nDXF file '%s' information:\n", path);
  FILE* file = REMOTE_FOPEN(scan_file, "r");
  if (!file) return;
  std::unique_ptr<FILE, Stream_Closer> stream(file);
  std::string line;
  while (Read_Text_Line(file, line)) std::printf("\t%s", line.c_str());
}

void Scan_DXF_File(const char* path, const Import_Registry& registry) {
  Scan_File scan;
  std::int32_t status = 1;
  const Import_Converter* dxf = registry.find(2);
  if (scan.created() && dxf && dxf->entry) {
    const char* names[] = {"filename", "scan_file", nullptr};
    const void* values[] = {path, scan.path(), nullptr};
    dxf->entry(names, values, &status, nullptr);
  }
  if (status != 0)
    std::printf("--> Error encountered while scanning DXF file '%s'.\n", path);
  else
    Print_DXF_Scan_File(scan.path(), path);
}
