// Fuzz harness of the Softimage element file readers: the first byte picks
// the reader, the rest is its input. Whatever a reader returns is written
// again (binary and ASCII) and freed, so the writers meet every record a
// reader can make. Seeds by tests/fixtures/softimage/dk_tool.py.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "dbdk/dk_byteorder.h"
#include "dbdk/dk_fcurve.h"
#include "dbdk/dk_header.h"
#include "dbdk/dk_mesh.h"
#include "dbdk/dk_prototype.h"
#include "dbdk/dk_settings.h"
#include "dbdk/dk_tokens.h"

namespace {

// Takes over the mesh and frees it after writing both forms, so callers hand in a reader's result
// directly and must not touch it again. The prototype stays with the caller, who disposes it
// afterwards.
void write_mesh(DK_Mesh* mesh, const DK_Prototype* prototype) {
  DK_Stream out;
  DK_meshWriteBinary(&out, mesh, prototype);
  DK_meshWriteAscii(&out, mesh, "  ");
  DK_meshDispose(&mesh);
}

// The file-level pattern: header, optional prototype, body tag, mesh body.
void read_file(DK_Stream* in) {
  float version = 0;
  char comment[80];
  std::int32_t tag = DK_headerReadBinary(in, &version, comment);
  DK_Prototype* prototype = nullptr;
  // The header read returns the tag that follows it. After a prototype the next tag is read into
  // the same variable, so the HRCH test below serves files with and without one; without one the
  // pointer stays null.
  if (tag == DK_tag("PROT")) {
    prototype = DK_prototypeRead(in);
    dk_readI32(in, &tag);
  }
  if (tag == DK_tag("HRCH") && !in->failed) write_mesh(DK_meshReadBinary(in, prototype), prototype);
  DK_prototypeDispose(&prototype);
}

void read_tokens(DK_Stream* in) {
  const std::size_t start = in->pos;
  while (SI_fileTokenRead(in)) {
  }
  // Back to the first byte, because the loop above has used up the tokens and the search would
  // otherwise start where it stopped.
  dk_seek(in, start);
  SI_fileTokenReach(in, "EndOfCHAPTER", ';');
}

void read_values(DK_Stream* in) {
  // The reads share one stream, each starting where the last one stopped. The zeros give the
  // position written at the end defined values even where a read stores nothing.
  float version = 0, v[3] = {0, 0, 0};
  DK_headerReadAscii(in, &version);
  si_valueAsciiRead(in, v, nullptr, nullptr, 1);
  si_value3AsciiRead(in, &v[0], &v[1], &v[2]);
  si_newpositionAsciiRead(in, v, nullptr, nullptr);
  std::free(si_stringAsciiRead(in));
  DK_Stream out;
  si_positionAsciiWrite(&out, v, nullptr, nullptr, 0, 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  DK_settingsReset();
  // Set after the reset, so that the reset cannot undo it.
  DK_option.verbosity = 0;
  DK_Stream in(data + 1, size - 1);
  // Remainders 0 to 6 have their own case and 7 falls to the default: a first byte of 10 gives 2,
  // the ASCII mesh reader.
  switch (data[0] % 8) {
    case 0: read_file(&in); break;
    case 1: {
      DK_Prototype* prototype = nullptr;
      DK_prototypeInitMesh(&prototype, 1);
      write_mesh(DK_meshReadBinary(&in, nullptr), prototype);
      DK_prototypeDispose(&prototype);
      break;
    }
    case 2: {
      DK_Prototype* prototype = nullptr;
      DK_prototypeInitMesh(&prototype, 1);
      write_mesh(DK_meshReadAscii(&in), prototype);
      DK_prototypeDispose(&prototype);
      break;
    }
    case 3:
      while (!dk_ended(&in)) {
        DK_Fcurve* curve = nullptr;
        DK_fcurveBinaryRead(&in, &curve);
        // The comma makes both evaluations the loop's body. The times include huge values on
        // either side of zero, so curves are also asked far from their usual range.
        for (float t : {-1e30f, -1.5f, 0.0f, 2.5f, 7.0f, 1e30f}) DK_fcurveValue(curve, t), DK_fcurveIntegerValue(curve, t, 0);
        DK_Stream out;
        DK_fcurveBinaryWrite(&out, curve);
        DK_fcurveDispose(&curve);
      }
      break;
    case 4: {
      DK_Prototype* prototype = DK_prototypeRead(&in);
      DK_Stream out;
      DK_prototypeWrite(&out, prototype);
      DK_prototypeDispose(&prototype);
      break;
    }
    case 5: read_tokens(&in); break;
    case 6: {
      DK_UserData* entry = DK_userDataReadAscii(&in);
      DK_Stream out;
      DK_userDataWriteAscii(&out, entry, "  ");
      DK_userDataDispose(&entry);
      break;
    }
    default: read_values(&in); break;
  }
  return 0;
}
