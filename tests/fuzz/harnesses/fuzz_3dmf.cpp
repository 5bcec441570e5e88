// Fuzz harness of the 3DMF reader library: the input is a 3DMF file (any
// form, MacBinary or not), opened, read object by object until the first
// code, and closed; the objects are kept until after the close and then
// disposed, since each owns all it holds. References are resolved (read
// again from the same file, or an external file). Seeds by
// tests/fixtures/3dmf/make_3dmf.py --seeds.
#include <cstdint>
#include <string>
#include <vector>

#include "metafile3d/reader/mf3d.h"
#include "tests/fuzz/fuzz_scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string path = vx_fuzz::Fuzz_Write_Input("fuzz_3dmf", "fuzz.3dmf", data, size);
  MF3DFile* stream = nullptr;
  if (MF3DOpenInputStdCFile(path.c_str(), &stream) != 0) return 0;
  std::vector<MF3DObjHeader*> objects;
  bool after_container = false;
  for (int i = 0; i < 100000; ++i) {
    MF3DObjHeader* object = nullptr;
    if (MF3DReadAnObject(stream, &object) != 0) break;
    objects.push_back(object);
    // References are resolved as the importer resolves them: after a
    // Container the next object is the storage of an external file.
    if (object->objectType == MF3D_Tag("rfrn")) {
      MF3DObjHeader* storage = nullptr;
      if (after_container && MF3DReadAnObject(stream, &storage) != 0) break;
      MF3DResolveReference(stream, object, storage);
      if (storage) objects.push_back(storage);
    }
    after_container = object->objectType == MF3D_Tag("cntr");
  }
  MF3DClose(stream);
  for (MF3DObjHeader* object : objects) MF3DDisposeObject(object);
  return 0;
}
