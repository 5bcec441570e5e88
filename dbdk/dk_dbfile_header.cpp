// Binary and text headers of the database's element files.
#include "dbdk/dk_dbfile_header.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

namespace {

// Reads and writes the headers that open element files, binary ones with a magic number and text
// ones with four letters and a version. Both readers put the stream back where it was and answer
// -1 when the header is not theirs, so a caller can try one form after the other. A header that is
// accepted also sets the global SI_versionInput.
constexpr std::int32_t header_text_tags[] = {DK_tag("SCHN"), DK_tag("SDRV"), DK_tag("SDSC"), DK_tag("SFLK"),
                                             DK_tag("SREL"), DK_tag("SSET"), DK_tag("SWAV")};

}  // namespace

std::int32_t SI_dbfileReadBinHeader(DK_Stream* s, float* version, char* comment) {
  if (version) *version = -1.0f;
  if (!s) return -1;
  const std::size_t start = dk_tell(s);
  SI_FileChunk chunk{};
  if (SI_FileChunk_fread(&chunk, sizeof chunk, 1, s) != 1 || chunk.magic < DK_MAGIC_HRCH ||
      chunk.magic > DK_MAGIC_LAST) {
    dk_seek(s, start);
    return -1;
  }
  if (version) *version = chunk.version;
  SI_versionInput = chunk.version;
  if (static_cast<double>(chunk.version) > SI_VERSION_CHECK_ABOVE) SI_sceneversioncheckExec(comment);
  // Copies the full field, so the caller's buffer must have room for sizeof chunk.comment bytes.
  if (comment) std::memcpy(comment, chunk.comment, sizeof chunk.comment);
  return static_cast<std::int32_t>(chunk.magic);
}

std::int32_t SI_dbfileReadAscHeader(DK_Stream* s, float* version, void*) {
  if (version) *version = -1.0f;
  if (!s) return -1;
  const std::size_t start = dk_tell(s);
  std::int32_t tag = 0;
  bool known = false;
  if (dk_readI32(s, &tag))
    for (std::int32_t t : header_text_tags) known = known || t == tag;
  if (!known) {
    dk_seek(s, start);
    return -1;
  }
  SI_fileTokenRead(s);
  float v = -1.0f;  // a version that is no number leaves -1.0
  std::sscanf(SI_dbInToken.c_str(), "%f", &v);
  if (version) *version = v;
  SI_versionInput = v;
  return tag;
}

int SI_dbfileWriteBinHeader(DK_Stream* s, float, std::uint32_t magic) {
  return DK_newheaderWriteBinary(s, magic, nullptr);
}

int SI_dbfileWriteAscHeader(DK_Stream* s, float version, const char* tag) {
  char letters[4] = {0, 0, 0, 0};
  // A shorter tag is padded with zero bytes. The version follows directly, as in "SCHN3.5", which
  // suits a reader that takes four bytes and then a token.
  if (tag) std::strncpy(letters, tag, 4);
  dk_write(s, letters, 4);
  return dk_printf(s, "%g\n", static_cast<double>(version));
}
