// Fuzz harness of the Softimage model hierarchy reader: the input is a
// whole ".hrc" file in either form. The tree read is written in both forms
// and the binary file read back, then everything is freed. Seeds by
// tests/fixtures/softimage/dk_tool.py hrc-seeds.
#include <cstdint>

#include "dbdk/dk_model_file.h"
#include "dbdk/dk_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  DK_settingsReset();
  DK_option.verbosity = 0;
  DK_Stream in(data, size);
  DK_Model* root = DK_modelReadStream(&in);
  if (!root) return 0;
  DK_Stream text, binary;
  DK_modelWriteAsciiStream(&text, root);
  if (DK_fdmodelWriteBinaryFile(&binary, root)) {
    dk_seek(&binary, 0);
    DK_Model* back = DK_fdmodelReadBinaryFile(&binary);
    DK_modelDispose(&back);
  }
  DK_modelDispose(&root);
  return 0;
}
