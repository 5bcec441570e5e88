// Fuzz harness of the hierarchy-animation files (".ani") of a Softimage
// database: the file is read into a record (element list and animation
// records with their curves), written again with the kit's writers, read
// back, and released. Seeds by tests/fixtures/softimage/dk_tool.py ani-seeds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "dbdk/database/si_elemdict.h"
#include "dbdk/database/si_hieranim.h"
#include "dbdk/dk_dbfile_header.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_stream.h"

namespace {

void release(SI_Hieranim* r) {
  if (!r) return;
  SI_hieranimDisposeCurves(r);
  SI_hieranimDispose(r);
  std::free(r);
}

void writeBack(const SI_Hieranim* r, DK_Stream* out) {
  SI_dbfileWriteBinHeader(out, SI_versionOutput, DK_MAGIC_ANIM);
  si_hieranimBinaryWrite("MODELS", r, out);
  for (std::int32_t i = 0; i < r->nbRows && i < 32768; ++i)
    for (std::int32_t k = 0; k < r->rows[i].nbItems; ++k)
      SI_elemdictWriteAnimation(out, static_cast<const DK_Fcurve*>(r->rows[i].items[k]), std::int16_t(i),
                                r->rows[i].kinds[k] != 0 || !r->rows[i].items[k], r->rows[i].relids[k],
                                r->rows[i].occids[k], r->rows[i].act[k]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static SI_ElemDict dict = [] {
    SI_ElemDict d{};
    SI_elemdictInit(&d);
    SI_elemdictLoadChapters(&d, &SI_cid, 1);
    return d;
  }();
  DK_Stream in(data, size);
  SI_Hieranim* r = SI_hieranimReadFrom(&dict, &in);
  if (!r) return 0;
  DK_Stream out;
  writeBack(r, &out);
  DK_Stream again(out.bytes.data(), out.bytes.size());
  release(SI_hieranimReadFrom(&dict, &again));
  release(r);
  return 0;
}
