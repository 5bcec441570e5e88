// Test program (not installed): imports an OBJ file and writes it as a
// Cinema 4D file through Lx_Export, the only way the format is reached.
//   c4d_export_tool in.obj out.c4d [name value]...   (value: integer or text)
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "toolkit/runtime/api/lx_export.h"
#include "toolkit/runtime/lumora.h"
#include "translator/frontend/export_converters.h"
#include "translator/frontend/import_converter.h"

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s in.obj out.c4d [name value]...\n", argv[0]);
    return 2;
  }
  Lx_Initialize(nullptr, nullptr);
  Register_Export_Converters();
  const char* in_names[] = {"filename", nullptr};
  const void* in_values[] = {argv[1], nullptr};
  std::int32_t status = -1;
  ImportConverter_Wavefront(in_names, in_values, &status, nullptr);
  if (status != 0) return 1;
  std::vector<const char*> names{"filename"};
  std::vector<void*> values{argv[2]};
  for (int i = 3; i + 1 < argc; i += 2) {
    names.push_back(argv[i]);
    char* end = nullptr;
    const long number = std::strtol(argv[i + 1], &end, 10);
    values.push_back(end && *end == '\0' ? reinterpret_cast<void*>(static_cast<std::intptr_t>(number)) : argv[i + 1]);
  }
  names.push_back(nullptr);
  values.push_back(nullptr);
  int result = -1;
  Lx_Export(&result, Lt_CINEMA4D, Lt_PARAMS, names.data(), values.data(), Lt_CMDEND);
  return result == 0 ? 0 : 1;
}
