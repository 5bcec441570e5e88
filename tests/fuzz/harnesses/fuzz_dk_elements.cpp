// Fuzz harness of the Softimage element readers of geometry and looks: the
// first byte picks the reader, the rest is its input. What a reader returns
// is written again in both forms and freed. Seeds by
// tests/fixtures/softimage/dk_tool.py elements. The readers of materials,
// textures, animation entries, NURBS, faces and patches are in
// fuzz_dk_elements_more.h.
#include <cstdint>
#include <cstdlib>

#include "dbdk/dk_prototype.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_spline.h"
#include "dbdk/dk_udf.h"
#include "tests/fuzz/harnesses/fuzz_dk_elements_more.h"

namespace {

void write_spline(DK_Spline* spline) {
  DK_Stream out;
  DK_splineWriteStream(&out, spline, 0);
  DK_splineWriteStream(&out, spline, 1);
  DK_Prototype* point_list = nullptr;
  DK_prototypeInitSpline(&point_list, 1);
  // The older point list, regrouped again on the way back.
  point_list->list[DK_PROTO_SPLINE][2] = 2;
  DK_splineWriteBinary(&out, spline, point_list);
  DK_prototypeDispose(&point_list);
  DK_splineDispose(&spline);
}

void write_udf(DK_Udf* udf) {
  DK_Stream out;
  DK_Prototype* prototype = nullptr;
  DK_prototypeInitUDF(&prototype, 1);
  DK_udfWriteBinary(&out, prototype, udf);
  DK_udfWriteAscii(&out, udf, "  ", "mat_shader");
  DK_prototypeDispose(&prototype);
  DK_udfDispose(&udf);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  DK_settingsReset();
  DK_option.verbosity = 0;
  DK_Stream in(data + 1, size - 1);
  if (data[0] % 32 >= 5) {
    dk_elements_more(data[0] % 32, data + 1, size - 1);
    return 0;
  }
  switch (data[0] % 32) {
    case 0: write_spline(DK_splineReadStream(&in)); break;
    case 1: write_spline(DK_splineReadBinary(&in, nullptr)); break;
    case 3: {
      // The second byte picks the file version, so both body forms are met.
      if (size < 2) break;
      SI_versionInput = data[1] & 1 ? 2.66f : 3.0f;
      DK_Stream body(data + 2, size - 2);
      write_udf(DK_udfReadBinary(&body, nullptr));
      break;
    }
    case 4: write_udf(DK_udfReadAscii(&in)); break;
    default: {
      short n = 0;
      DK_Spline** holes = nullptr;
      write_spline(DK_splineReadAscii(&in, &n, &holes));
      for (int i = 0; i < n; ++i) write_spline(holes[i]);
      std::free(holes);
      break;
    }
  }
  return 0;
}
