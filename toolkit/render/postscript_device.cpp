// The PostScript device's file: the prologue and trailer read along the
// runtime search path, the pages of the frames, and the line output.
#include "toolkit/render/postscript_device.h"

#include <string>

#include "toolkit/render/staged_file.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/remote_io.h"

namespace {

constexpr const char* kOpen = "LX_PS_Open()";

LX_Staged_File ps_file;
std::string ps_trailer;
int ps_pages = 0;

// The whole of the file the variable names (or the default name), found
// along the runtime search path; false after a report when it cannot be read.
bool read_resource(const char* variable, const char* fallback, const char* what, std::string& out) {
  const char* setting = LX_Environment_Value(variable);
  const std::string name = setting && *setting ? setting : fallback;
  std::string found;
  FILE* file = LX_Search_Open_File(name.c_str(), "r", 0, "LM_SEARCHPATH_RUNTIME", &found);
  out.clear();
  bool read = file != nullptr;
  if (file) {
    char block[4096];
    std::size_t n;
    while ((n = REMOTE_FREAD(block, 1, sizeof block, file)) > 0) out.append(block, n);
    read = REMOTE_FERROR(file) == 0;
    REMOTE_FCLOSE(file);
  }
  if (!read) Lx_Report_Error(LX_RECOVERABLE, "OUTERR_PS_RESOURCE", kOpen, what, name.c_str());
  return read;
}

void write_text(FILE* stream, const std::string& text) {
  if (!text.empty()) REMOTE_FWRITE(text.data(), 1, text.size(), stream);
  if (!text.empty() && text.back() != '\n') REMOTE_FPUTC('\n', stream);
}

void point(FILE* stream, float x, float y, const char* op) {
  if (stream) REMOTE_FPRINTF(stream, "%.6g %.6g %s\n", static_cast<double>(x), static_cast<double>(y), op);
}

}  // namespace

FILE* LX_PS_Open(const char* path) {
  std::string prologue;
  // Both are read before the file is made, so a missing one leaves none.
  if (!read_resource("LM_PS_PROLOGUE_FILE", "lups.pro", "prologue", prologue) ||
      !read_resource("LM_PS_TRAILER_FILE", "lups.tra", "trailer", ps_trailer))
    return nullptr;
  if (!path) {
    Lx_Report_Error(LX_RECOVERABLE, "OUTERR_PS_WRITE", kOpen, "");
    return nullptr;
  }
  if (!ps_file.open(path, kOpen)) return nullptr;
  ps_pages = 0;
  write_text(ps_file.stream(), prologue);
  return ps_file.stream();
}

void LX_PS_Begin_Page(FILE* stream, int width, int height) {
  if (!stream) return;
  ++ps_pages;
  REMOTE_FPRINTF(stream, "%%%%Page: %d %d\n%d %d lxpage\n", ps_pages, ps_pages, width, height);
}

void LX_PS_End_Page(FILE* stream) {
  if (stream) write_text(stream, ps_trailer);
}

int LX_PS_Close(bool keep) {
  if (!ps_file.is_open()) return 0;
  if (!keep) {
    ps_file.discard();
    return 0;
  }
  REMOTE_FPUTS("%%EOF\n", ps_file.stream());
  return ps_file.commit() ? 0 : 1;
}

void ps_newpath(FILE* stream, int, const LX_Poly_Pipeline_Info*) {
  if (stream) REMOTE_FPUTS("n\n", stream);
}

void ps_moveto(FILE* stream, float x, float y, float) { point(stream, x, y, "m"); }
void ps_lineto(FILE* stream, float x, float y, float) { point(stream, x, y, "l"); }

void ps_closepath(FILE* stream) {
  if (stream) REMOTE_FPUTS("cp\n", stream);
}

void ps_stroke(FILE* stream) {
  if (stream) REMOTE_FPUTS("s\n", stream);
}
