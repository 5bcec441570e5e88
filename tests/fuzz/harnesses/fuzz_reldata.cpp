// Fuzz harness of the relation data blocks of Softimage scene descriptions:
// the first byte picks the relation (and whether its related element is an
// expression), the rest is the block after "RELDATA". What is read is
// written, read back and released. Seeds by make_reldata_seeds.py.
#include <cstddef>
#include <cstdint>

#include "dbdk/database/si_chapters.h"
#include "dbdk/database/si_reldata.h"
#include "dbdk/database/si_relations.h"
#include "dbdk/dk_stream.h"

namespace {

const std::int32_t kRelids[] = {102, 103, 116, 150, 160, 220, 221, 230, 231, 239, 245, 247,
                                250, 251, 252, 253, 255, 256, 257, 800, 807, 10000, 20000, 20010};
constexpr std::size_t kNb = sizeof(kRelids) / sizeof(kRelids[0]);

void readWrite(DK_Stream* in, std::int32_t relid, std::int32_t chp, DK_Stream* out) {
  SI_RelEntry e{};
  e.relid = relid;
  e.chp = static_cast<std::int16_t>(chp);
  SI_elemdictSetRelationData(&e, SI_elemdictReadRelationData(in, relid), 1);
  SI_elemdictWriteRelationData(out, SI_cid.MODELS, &e);
  SI_elemdictDisposeRelationData(&e);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  SI_chapterIdsSetByRow(&SI_cid);
  const std::int32_t relid = kRelids[data[0] % kNb];
  const std::int32_t chp = (data[0] / kNb) % 2 ? SI_cid.EXPRESSIONS : SI_cid.MODELS;
  DK_Stream in(data + 1, size - 1);
  DK_Stream out;
  readWrite(&in, relid, chp, &out);
  const std::string text = dk_text(out);
  if (text.size() > 8) {
    DK_Stream again(text.substr(8));  // after "RELDATA "
    DK_Stream ignored;
    readWrite(&again, relid, chp, &ignored);
  }
  return 0;
}
