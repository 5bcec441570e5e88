// Fuzz harness of the export side: the input is an OBJ file, read by the
// Wavefront importer with its default options into a fresh scene; a scene
// that was read is then written to every export format of the build (STL
// ASCII and binary, SLP, Wavefront OBJ/MTL, and each exporter that joins
// later) with their default options, as vx writes it.
#include "tests/fuzz/fuzz_support.h"
#include "translator/importers/wavefront/wave_import.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Reset_Scene();
  obj_globals_initialized = 0;
  const std::string path = vx_fuzz::Write_Scratch_File("fuzz.obj", data, size);
  if (vx_fuzz::Import_File("wave", path) == 0) vx_fuzz::Export_To_Every_Format(path.c_str());
  return 0;
}
