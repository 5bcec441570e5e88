// Fuzz harness of the Wavefront OBJ importer: the input is the OBJ file vx
// is given, read with the importer's default options into a fresh scene.
// A fixed material library lies beside it ("fuzz_materials.mtl"), so that
// "mtllib" and "usemtl" reach the surfaces made from materials.
#include <cstring>

#include "tests/fuzz/fuzz_support.h"
#include "translator/importers/wavefront/wave_import.h"

namespace {

const char kLibrary[] =
    "newmtl red\nKa 0.2 0 0\nKd 1 0 0\nKs 0.5 0.5 0.5\nNs 60\nillum 2\nd 0.8\n"
    "newmtl textured\nKd 1 1 1\nmap_Kd -s 2 2 1 -o 0.5 0 0 wood.tga\nmap_bump -bm 0.5 bumps.tif\n"
    "map_refl -type sphere sky.jpg\n"
    "newmtl dark\nKa 0 0 0\nKd 0.1 0.1 0.1\nillum 0\n";

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vx_fuzz::Reset_Scene();
  // The NURB basis of a "cstype" is kept from one file to the next: each
  // input starts from the first file's.
  obj_globals_initialized = 0;
  vx_fuzz::Write_Scratch_File("fuzz_materials.mtl", reinterpret_cast<const std::uint8_t*>(kLibrary),
                              std::strlen(kLibrary));
  vx_fuzz::Import_File("wave", vx_fuzz::Write_Scratch_File("fuzz.obj", data, size));
  return 0;
}
