// The stream layer: plain stdio without a handler, one request per call with
// one, exact line endings from Export_IO_fprintf, and a stream refused for
// want of memory said as a shortage wherever a file is opened through it.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <iterator>
#include <new>
#include <string>
#include <vector>

#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/byte_reader.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/replaced_files.h"

namespace {

std::string write_with_style(std::uint8_t style, const std::string& body) {
  FILE* f = std::tmpfile();
  const std::uint8_t saved = line_ending_style;
  line_ending_style = style;
  Export_IO_fprintf(f, "%s", body.c_str());
  line_ending_style = saved;
  std::string out;
  std::rewind(f);
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
  std::fclose(f);
  return out;
}

TEST(ExportIOFprintf, LineEndings) {
  struct Case {
    std::uint8_t style;
    const char* expected;
  } cases[] = {{0, "one\rtwo\r"}, {1, "one\ntwo\n"}, {2, "one\r\ntwo\r\n"}, {7, "onetwo"}};
  for (const auto& c : cases) EXPECT_EQ(write_with_style(c.style, "one\ntwo\n"), c.expected);
}

TEST(ExportIOFprintf, LongTextIsWrittenWhole) {
  std::string line(10000, 'x');
  const std::string out = write_with_style(2, line + "\n" + line + "\n");
  EXPECT_EQ(out, line + "\r\n" + line + "\r\n");
  // Long text made by the format itself, not only passed through "%s".
  FILE* f = std::tmpfile();
  const std::uint8_t saved = line_ending_style;
  line_ending_style = 1;
  Export_IO_fprintf(f, "%5000d|%-6000s|\n", 7, "x");
  line_ending_style = saved;
  std::rewind(f);
  std::string made;
  for (int c; (c = std::fgetc(f)) != EOF;) made.push_back(static_cast<char>(c));
  std::fclose(f);
  EXPECT_EQ(made, std::string(4999, ' ') + "7|x" + std::string(5999, ' ') + "|\n");
}

struct Seen {
  int op, argc;
  std::string text;
};
std::vector<Seen> g_seen;

void handler(LX_Remote_Services_Request* r, std::intptr_t* result) {
  Seen s{r->operation, r->argc, {}};
  if (r->operation == REMOTE_OP_FPRINTF) s.text = reinterpret_cast<const char*>(r->args[1]);
  g_seen.push_back(s);
  *result = r->operation == REMOTE_OP_FILE_EXISTS ? 1 : 42;
}

TEST(RemoteIO, HandlerReceivesRequests) {
  g_seen.clear();
  Lx_Set_Remote_Services_Handler(handler);
  EXPECT_EQ(REMOTE_FPRINTF(reinterpret_cast<FILE*>(0x10), "%d-%s", 7, "seven"), 42);
  EXPECT_EQ(REMOTE_FILE_EXISTS("/no/such/file"), 1);
  Lx_Reset_Remote_Services_Handler();
  ASSERT_EQ(g_seen.size(), 2u);
  EXPECT_EQ(g_seen[0].op, REMOTE_OP_FPRINTF);
  EXPECT_EQ(g_seen[0].argc, 2);
  EXPECT_EQ(g_seen[0].text, "7-seven");
  EXPECT_EQ(g_seen[1].op, REMOTE_OP_FILE_EXISTS);
  EXPECT_EQ(Lx_Inquire_Remote_Services_Handler(), nullptr);
}

TEST(RemoteIO, HandlerGetsLongTextWhole) {
  g_seen.clear();
  Lx_Set_Remote_Services_Handler(handler);
  const std::string long_text(10000, 'w');
  REMOTE_FPRINTF(reinterpret_cast<FILE*>(0x10), "<%s>%08d", long_text.c_str(), 42);
  Lx_Reset_Remote_Services_Handler();
  ASSERT_EQ(g_seen.size(), 1u);
  EXPECT_EQ(g_seen[0].text, "<" + long_text + ">00000042");
}

TEST(RemoteIO, PlainStdioWithoutHandler) {
  EXPECT_EQ(REMOTE_FILE_SIZE("/no/such/file"), -1);
  EXPECT_EQ(REMOTE_FILE_EXISTS("/no/such/file"), 0);
  EXPECT_EQ(REMOTE_FOPEN("/no/such/dir/file", "rb"), nullptr);
  FILE* f = std::tmpfile();
  EXPECT_EQ(REMOTE_FWRITE("abc", 1, 3, f), 3u);
  EXPECT_EQ(REMOTE_FSEEK(f, 0, SEEK_SET), 0);
  char buf[8] = {};
  EXPECT_EQ(REMOTE_FREAD(buf, 1, 8, f), 3u);
  EXPECT_NE(REMOTE_FEOF(f), 0);
  EXPECT_EQ(REMOTE_FCLOSE(f), 0);
}

// Every open of a file through the stream layer (here a client's handler
// whose fopen fails with the cause given): a stream refused for want of
// memory is a shortage (std::bad_alloc, counted), which the work in hand
// says as it says every shortage; one refused for any other cause is a
// file that does not open, as it was. No temporary is left behind.
int g_refusal = 0;

void refusing(LX_Remote_Services_Request* r, std::intptr_t* result) {
  if (r->operation == REMOTE_OP_FOPEN) errno = g_refusal;
  *result = 0;
}

TEST(RemoteIO, AStreamRefusedForWantOfMemoryIsAShortageWhereverAFileOpens) {
  rt_test::TempDir dir;
  const std::string file = dir.write("plain.mtl", "newmtl a\n");
  const std::string written = (dir.path() / "out.txt").string();
  struct Opening {
    const char* what;
    std::function<bool()> open;  // whether a stream was had
  };
  LX_Replacement replacement;
  LX_File_Reader reader;
  const std::vector<Opening> openings = {
      {"the stream layer", [&] { return REMOTE_FOPEN(file.c_str(), "rb") != nullptr; }},
      {"a file an input names", [&] { return LX_Open_Named_File(file.c_str(), "r") != nullptr; }},
      {"the bounded reader", [&] { return reader.Open(file.c_str()); }},
      {"a replaced file", [&] { return replacement.Create_Stream(written) != nullptr; }},
  };
  Lx_Set_Remote_Services_Handler(refusing);
  for (const Opening& o : openings) {
    SCOPED_TRACE(o.what);
    g_refusal = ENOMEM;
    const std::int64_t before = LX_Memory_Shortages();
    EXPECT_THROW(o.open(), std::bad_alloc);
    EXPECT_EQ(LX_Memory_Shortages(), before + 1);
    replacement.Discard();
    g_refusal = EACCES;
    bool opened = true;
    EXPECT_NO_THROW(opened = o.open());
    EXPECT_FALSE(opened);
    EXPECT_EQ(LX_Memory_Shortages(), before + 1);
    replacement.Discard();
  }
  Lx_Reset_Remote_Services_Handler();
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1) << "a temporary left";
}

}  // namespace
