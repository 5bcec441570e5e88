// The buffered export output file: line endings, numbers exactly as printf
// writes them, text beyond the buffer, seeks, and failures (a full disk, a
// stream that cannot seek) that must fail the export, never commit a
// truncated file.
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <vector>

#include "export_io_test_support.h"
#include "frontend_test_support.h"

using namespace export_io_test;
using vx_test_support::Read_File;
using vx_test_support::Scratch_Dir;
using vx_test_support::Write_File;

namespace {

// Drives Export_IO_File over real stdio streams and checks the bytes it leaves, the effect of
// seeks, and how a failed write or seek carries through to the end of the file. The formatting
// tests go through Written, which attaches a scratch stream, runs a lambda, finishes the file and
// reads the bytes back. The failure tests attach /dev/full or a pipe, or install filling_disk so
// that the stdio calls behind Open run into a quota. Tests that use Open look into the target
// directory with files_in, which sorts because directory order is unspecified.
std::vector<std::string> files_in(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// Line ends reach the file by three routes: a \n inside Put, Newline, and a \n in a Printf format.
// All three must follow line_ending_style. Style 3 drops them altogether, so the same calls give
// "abc 7;".
TEST_F(Export_IO_Test, EveryLineEndOfTheTextBecomesTheChosenLineEnding) {
  struct Case {
    std::uint8_t style;
    const char* expected;
  } cases[] = {{0, "a\rb\r\rc 7\r;"}, {1, "a\nb\n\nc 7\n;"}, {2, "a\r\nb\r\n\r\nc 7\r\n;"}, {3, "abc 7;"}};
  for (const Case& c : cases) {
    // The style is a global. The fixture's TearDown puts the old value back, so the loop does not
    // have to.
    line_ending_style = c.style;
    const std::string out = Written([](Export_IO_File& f) {
      f.Put("a\nb\n");
      f.Newline();
      f.Printf("%s %d\n", "c", 7);
      f.Put(';');
    });
    EXPECT_EQ(out, c.expected) << "style " << int(c.style);
  }
}

TEST_F(Export_IO_Test, NumbersAreWrittenExactlyAsPrintfWritesThem) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const double values[] = {0.0,    -0.0,  1.0,         -1.0,    0.5,       1.0 / 3,  1e-7,  -2.5e-5,
                           100000, 1e6,   999999.5,    1e38,    3.4028235e38f, 123456789, 0.0001, 1e300,
                           inf,    -inf,  nan,         -nan,    static_cast<float>(0.1)};
  for (double v : values) {
    const std::string out = Written([v](Export_IO_File& f) {
      f.Put_G(v);
      f.Put('|');
      f.Put_F(v);
    });
    // Has to hold 1e300, whose %f text has 301 digits before the point.
    char expected[512];
    std::snprintf(expected, sizeof expected, "%g|%f", v, v);
    EXPECT_EQ(out, expected);
  }
  // Floats of every magnitude, and halves at the sixth decimal (1/128 is
  // 0.0078125), come out as printf rounds them.
  std::uint32_t seed = 12345;
  std::vector<float> floats = {1.0f / 128, -3.0f / 128, 2.5e-6f, 9.0e12f, -8.9e12f, 0.0000005f, 1e-30f};
  for (int i = 0; i < 20000; ++i) {
    // Unsigned arithmetic wraps modulo 2^32, so the sequence is the same on every run.
    seed = seed * 1664525u + 1013904223u;
    float f;
    // Any sign and mantissa, magnitudes from 2^-30 to 2^44.
    const std::uint32_t exponent = 97 + (seed >> 8) % 75;
    // Keeps the sign bit and the 23 mantissa bits and puts the biased exponent between them. It
    // runs from 97 - 127 = -30 to 171 - 127 = 44, so zeros, infinities and NaNs cannot arise here.
    const std::uint32_t bits = (seed & 0x807FFFFFu) | (exponent << 23);
    std::memcpy(&f, &bits, 4);
    floats.push_back(f);
    // Multiples k/1024 up to about 976.56 in size. Scaled by 10^6 they are k * 15625 / 16, an
    // exact half whenever k is an odd multiple of 8, so ties at the sixth decimal turn up often.
    floats.push_back(static_cast<float>(static_cast<int>(seed % 2000001) - 1000000) / 1024.0f);
  }
  // One stream for them all, a number a line.
  const std::string written = Written([&floats](Export_IO_File& f) {
    for (float v : floats) {
      f.Put_F(v);
      f.Put('\n');
    }
  });
  std::istringstream lines(written);
  std::string line;
  std::size_t compared = 0;
  for (float v : floats) {
    char expected[512];
    std::snprintf(expected, sizeof expected, "%f", static_cast<double>(v));
    // Stops at the first missing line, since getline would otherwise leave nothing useful to
    // compare for the rest.
    ASSERT_TRUE(std::getline(lines, line)) << "no line for " << expected;
    EXPECT_EQ(line, expected);
    ++compared;
  }
  EXPECT_EQ(compared, floats.size());
  EXPECT_FALSE(std::getline(lines, line)) << "more lines than numbers: " << line;
  // The smallest long long has no positive counterpart, so a writer that negates first would
  // overflow on it.
  const long long ints[] = {0, -1, 42, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max()};
  for (long long i : ints) EXPECT_EQ(Written([i](Export_IO_File& f) { f.Put_Int(i); }), std::to_string(i));
}

TEST_F(Export_IO_Test, TextFarBeyondTheBufferIsWrittenWholeAndInOrder) {
  line_ending_style = 2;
  std::string expected;
  const std::string out = Written([&](Export_IO_File& f) {
    for (int i = 0; i < 60000; ++i) {
      f.Put("v ");
      f.Put_G(i * 0.25);
      f.Put(' ');
      // The minus applies to an int, so i = 0 gives 0.000000 and not -0.000000, the same as the
      // cast in the snprintf below.
      f.Put_F(-i);
      f.Newline();
      char line[96];
      std::snprintf(line, sizeof line, "v %g %f\r\n", i * 0.25, static_cast<double>(-i));
      expected += line;
    }
    // One formatted string of three buffer lengths cannot fit even an empty buffer, so Printf must
    // handle a result larger than that.
    const std::string long_name(3 * Export_IO_File::kBufferSize, 'n');
    f.Printf("%s\n", long_name.c_str());
    expected += long_name + "\r\n";
  });
  ASSERT_GT(out.size(), 4 * Export_IO_File::kBufferSize);
  // Compared as a bool so that a mismatch does not print both huge strings.
  EXPECT_TRUE(out == expected);
}

TEST_F(Export_IO_Test, SeekAndTellPatchEarlierBytes) {
  const std::string out = Written([](Export_IO_File& f) {
    f.Put_Bytes("????", 4);
    f.Put("body\n");
    // Four placeholder bytes and five of "body\n". The fixture's style 1 writes the line end as
    // one byte.
    EXPECT_EQ(f.Tell(), 9);
    const std::string big(Export_IO_File::kBufferSize + 10, 'x');
    // Longer than the buffer, so the placeholder has to be patched in the stream and not merely in
    // memory.
    f.Put_Bytes(big.data(), big.size());
    const long long end = f.Tell();
    EXPECT_EQ(end, 9 + static_cast<long long>(big.size()));
    EXPECT_TRUE(f.Seek(0, SEEK_SET));
    f.Put_Bytes("LEN=", 4);
    EXPECT_EQ(f.Tell(), 4);
    EXPECT_TRUE(f.Seek(0, SEEK_END));
    EXPECT_EQ(f.Tell(), end);
    f.Put("!");
    EXPECT_FALSE(f.Failed());
  });
  ASSERT_EQ(out.size(), 9 + Export_IO_File::kBufferSize + 10 + 1);
  EXPECT_EQ(out.substr(0, 9), "LEN=body\n");
  EXPECT_EQ(out.back(), '!');
}

TEST_F(Export_IO_Test, AFullDiskFailsTheFileInsteadOfEndingItQuietly) {
  // Ten bytes fit the buffer, so the error can surface as late as Finish; five buffers' worth
  // meets it while still writing. Both must end the same way.
  for (const std::size_t size : {std::size_t{10}, 5 * Export_IO_File::kBufferSize}) {
    reports().clear();
    FILE* full = std::fopen("/dev/full", "w");
    ASSERT_NE(full, nullptr);
    Export_IO_File f;
    f.Attach(full, "/dev/full", "LX_Export_Test()");
    f.Put(std::string(size, 'x'));
    f.Put_G(1.5);
    EXPECT_FALSE(f.Finish()) << size;
    EXPECT_TRUE(f.Failed());
    // One report only, although Put_G and Finish still follow the failure.
    ASSERT_EQ(count("OUTERR_FILE_WRITE"), 1) << size;
    EXPECT_NE(reports()[0].text.find(std::strerror(ENOSPC)), std::string::npos) << reports()[0].text;
    EXPECT_NE(reports()[0].text.find("LX_Export_Test()"), std::string::npos);
    std::fclose(full);
  }
}

TEST_F(Export_IO_Test, AStreamThatCannotSeekFailsTheFile) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  FILE* pipe_out = ::fdopen(fds[1], "w");
  Export_IO_File f;
  f.Attach(pipe_out, "pipe", "LX_Export_Test()");
  // A pipe takes writes but has no position to move. These 6 bytes must still arrive, while the
  // text put after the failed Seek must not.
  f.Put("header");
  EXPECT_FALSE(f.Seek(0, SEEK_SET));
  EXPECT_TRUE(f.Failed());
  EXPECT_EQ(f.Tell(), -1);
  f.Put("more");  // dropped: the file has failed
  EXPECT_FALSE(f.Finish());
  EXPECT_EQ(count("OUTERR_FILE_WRITE"), 1);
  // Closed before the read, so that an empty pipe would return 0 instead of blocking.
  std::fclose(pipe_out);
  char got[16] = {};
  EXPECT_EQ(::read(fds[0], got, sizeof got), 6);
  EXPECT_STREQ(got, "header");
  ::close(fds[0]);
}

// A disk that fills after `quota` bytes: the stdio calls of the output file,
// with writes refused once the quota is used up.
std::size_t g_quota = 0;
// Maps each operation onto its C function, with pointers and numbers carried as integers in args.
// Operations not listed answer -1.
void filling_disk(LX_Remote_Services_Request* r, std::intptr_t* result) {
  auto stream = [r] { return reinterpret_cast<FILE*>(r->args[0]); };
  switch (r->operation) {
    case REMOTE_OP_FOPEN:
      *result = reinterpret_cast<std::intptr_t>(
          std::fopen(reinterpret_cast<const char*>(r->args[0]), reinterpret_cast<const char*>(r->args[1])));
      return;
    case REMOTE_OP_FWRITE: {
      const std::size_t bytes = static_cast<std::size_t>(r->args[2]) * static_cast<std::size_t>(r->args[3]);
      // A write that does not fit is refused whole. errno is set by hand because no real call has
      // failed.
      if (bytes > g_quota) {
        errno = ENOSPC;
        *result = 0;
        return;
      }
      g_quota -= bytes;
      *result = static_cast<std::intptr_t>(
          std::fwrite(reinterpret_cast<const void*>(r->args[1]), r->args[2], r->args[3], stream()));
      return;
    }
    case REMOTE_OP_FFLUSH: *result = std::fflush(stream()); return;
    case REMOTE_OP_FERROR: *result = std::ferror(stream()); return;
    case REMOTE_OP_FCLOSE: *result = std::fclose(stream()); return;
    case REMOTE_OP_FTELL: *result = std::ftell(stream()); return;
    case REMOTE_OP_FSEEK: *result = std::fseek(stream(), r->args[1], static_cast<int>(r->args[2])); return;
    default: *result = -1;
  }
}

TEST_F(Export_IO_Test, ADiskFillingDuringTheExportLeavesTheOlderFileUntouched) {
  Scratch_Dir dir;
  const std::string target = (dir / "out.obj").string();
  Write_File(target, "older file\n");
  g_quota = 100000;
  Lx_Set_Remote_Services_Handler(filling_disk);
  {
    Export_IO_File f;
    ASSERT_TRUE(f.Open(target, "LX_Export_OBJ_File()"));
    // Each line has at least 4 bytes, so 50000 of them come to 200000 or more, twice the quota.
    for (int i = 0; i < 50000; ++i) {
      f.Put("v ");
      f.Put_G(i);
      f.Newline();
    }
    EXPECT_TRUE(f.Failed());
    EXPECT_FALSE(f.Commit());
  }
  // Reset only after the block has destroyed f, so its cleanup still runs through the handler that
  // opened its stream.
  Lx_Reset_Remote_Services_Handler();
  EXPECT_EQ(count("OUTERR_FILE_WRITE"), 1);
  EXPECT_EQ(Read_File(target), "older file\n");
  // The unfinished output must be gone too, not just the older text kept.
  EXPECT_EQ(files_in(dir.path), std::vector<std::string>{"out.obj"});
}

TEST_F(Export_IO_Test, OnlyACommitPutsTheFileInPlace) {
  Scratch_Dir dir;
  const std::string target = (dir / "out.wrl").string();
  {
    Export_IO_File f;
    ASSERT_TRUE(f.Open(target, "LX_Export_VRML_File()"));
    f.Put("#VRML V2.0 utf8\n");
    // Ends without a commit, as an exporter that returns early after an error.
  }
  EXPECT_TRUE(files_in(dir.path).empty());

  Export_IO_File f;
  ASSERT_TRUE(f.Open(target, "LX_Export_VRML_File()"));
  f.Put("#VRML V2.0 utf8\n");
  EXPECT_TRUE(f.Commit());
  EXPECT_EQ(Read_File(target), "#VRML V2.0 utf8\n");
  EXPECT_FALSE(f.Commit());  // nothing open any more
  EXPECT_EQ(files_in(dir.path), std::vector<std::string>{"out.wrl"});
  // Neither the file dropped without a commit nor the second Commit counts as an error worth a
  // report.
  EXPECT_TRUE(reports().empty());

  Export_IO_File nowhere;
  // Open does not create missing directories. It fails with one report, and a Commit afterwards
  // returns false.
  EXPECT_FALSE(nowhere.Open((dir / "no" / "such" / "dir.obj").string(), "LX_Export_OBJ_File()"));
  EXPECT_EQ(count("OUTERR_FILE_OPEN_WRITE"), 1);
  EXPECT_FALSE(nowhere.Commit());
}

}  // namespace
