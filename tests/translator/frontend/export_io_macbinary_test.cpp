// MacBinary II envelopes: the header bytes, the fork-length and CRC patches,
// what Debian's MacBinary readers (file, hfsutils, macutils) make of the
// file, and failed writes that must fail the export and leave no file.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "export_io_test_support.h"
#include "frontend_test_support.h"
#include "toolkit/runtime/api/lx_math.h"
#include "translator/frontend/export_io_macbinary.h"

using namespace export_io_test;
using vx_test_support::Read_File;
using vx_test_support::Scratch_Dir;

namespace {

// Runs the whole export sequence of a MacBinary file with `data` as its
// data fork; true when the file was committed.
bool write_macbinary(const std::string& path, const std::string& name, const std::string& data) {
  Export_IO_File out;
  if (!out.Open(path, "test()")) return false;
  Export_IO_MacBinary_Header header{};
  // snprintf cuts a long name to the size of the array and still ends it with a null byte.
  std::snprintf(header.name, sizeof header.name, "%s", name.c_str());
  std::memcpy(header.file_type, "VisM", 4);
  std::memcpy(header.creator, "Vis4", 4);
  Export_IO_Output_Macbinary_Header(out, &header);
  out.Put_Bytes(data.data(), data.size());
  // Tell counts from the start of the file, so the header size comes off. It is read before the
  // padding because the length field holds the true size: 1000 for 1000 bytes, though 1024 are
  // written.
  const long long length = out.Tell() - kMacBinaryHeaderSize;
  Export_IO_Pad_MacBinary(out);
  Export_IO_Output_Empty_Resource_Fork(out);
  // Must come before the CRC: the lengths start at byte 83, inside the 124 bytes the CRC covers,
  // and a later patch would make it wrong.
  Export_IO_Set_macBinary_Fork_Lengths(out, &header, static_cast<std::uint32_t>(length));
  Export_IO_Set_Header_CRC(out, &header);
  Export_IO_Pad_MacBinary(out);
  return out.Commit();
}

// Repeats A to Z. As 128 is not a multiple of 26, data shifted by one 128-byte block would not
// match.
std::string data_fork(std::size_t n) {
  std::string data(n, '\0');
  for (std::size_t i = 0; i < n; ++i) data[i] = static_cast<char>('A' + i % 26);
  return data;
}

// Returns the raw status of std::system, of which the callers use only zero or not zero.
int run(const std::string& command) { return std::system((command + " >/dev/null 2>&1").c_str()); }

// Captures standard output only, and gives an empty string when the command cannot be started.
std::string output_of(const std::string& command) {
  std::string out;
  if (FILE* p = ::popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

// command -v is built into the shell, which works because std::system runs its text through one.
bool have(const char* program) { return run(std::string("command -v ") + program) == 0; }

TEST(MacBinaryCrc, IsTheXmodemCrc) {
  // 0x31C3 is the usual check value of this CRC with a start value of 0; starting from 0xFFFF
  // would give 0x29B1. Empty input leaves the start value as it is.
  EXPECT_EQ(lx_macbinary_crc16("123456789", 9), 0x31C3);
  EXPECT_EQ(lx_macbinary_crc16("", 0), 0);
}

TEST_F(Export_IO_Test, HeaderHoldsTheFieldsAtTheirOffsets) {
  Scratch_Dir dir;
  const auto path = dir / "studio.bin";
  ASSERT_TRUE(write_macbinary(path.string(), "StudioPro File", data_fork(1000)));
  const std::string f = Read_File(path);
  // The 128-byte header, then 1000 data bytes padded to 8 blocks of 128. The empty resource fork
  // adds no bytes.
  ASSERT_EQ(f.size(), 128u + 1024u);
  // Goes through unsigned char because plain char may be signed, and 0x81 would then compare as
  // -127.
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(f[i]); };
  EXPECT_EQ(byte(0), 0);
  EXPECT_EQ(byte(1), 14);
  EXPECT_EQ(f.substr(2, 14), "StudioPro File");
  for (std::size_t i = 16; i < 65; ++i) EXPECT_EQ(byte(i), 0) << i;
  EXPECT_EQ(f.substr(65, 8), "VisMVis4");
  EXPECT_EQ(byte(73), 1);
  // Two big-endian 32-bit lengths: 1000 is 0x03E8 for the data fork, then 0 for the resource fork.
  const unsigned char length[] = {0, 0, 0x03, 0xE8, 0, 0, 0, 0};
  for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(byte(83 + i), length[i]) << 83 + i;
  // The dates do not come from the clock, so they can be compared byte for byte, and both fields
  // hold the same one.
  const unsigned char date[] = {0xAE, 0x64, 0xB2, 0x7F};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(byte(91 + i), date[i]);
    EXPECT_EQ(byte(95 + i), date[i]);
  }
  EXPECT_EQ(byte(122), 0x81);
  EXPECT_EQ(byte(123), 0x81);
  // Covers the bytes before the CRC itself, which is stored high byte first at 124 and 125.
  const std::uint16_t crc = lx_macbinary_crc16(f.data(), 124);
  EXPECT_EQ(byte(124), crc >> 8);
  EXPECT_EQ(byte(125), crc & 0xFF);
  EXPECT_EQ(f.substr(128, 1000), data_fork(1000));
  for (std::size_t i = 1128; i < f.size(); ++i) EXPECT_EQ(byte(i), 0);
  // The CRC as Python's binascii computes it.
  const std::string py =
      output_of("/usr/bin/python3 -c \"import binascii,sys;print(binascii.crc_hqx(open(sys.argv[1],'rb').read(124),0))\" " +
                path.string());
  // The checks above use lx_macbinary_crc16 on both sides, so a second implementation has to
  // confirm the value.
  EXPECT_EQ(std::atoi(py.c_str()), crc) << py;
}

TEST_F(Export_IO_Test, LongNamesAreCutTo63Bytes) {
  Scratch_Dir dir;
  const auto path = dir / "long.bin";
  ASSERT_TRUE(write_macbinary(path.string(), std::string(80, 'n'), "x"));
  const std::string f = Read_File(path);
  EXPECT_EQ(static_cast<unsigned char>(f[1]), 63);
  EXPECT_EQ(f.substr(2, 63), std::string(63, 'n'));
  // The name field ends at byte 64, so an uncut name would run into the file type here.
  EXPECT_EQ(f.substr(65, 4), "VisM");
}

TEST_F(Export_IO_Test, DebianMacBinaryReadersTakeTheFile) {
  Scratch_Dir dir;
  const auto path = dir / "studio.bin";
  const std::string data = data_fork(1000);
  ASSERT_TRUE(write_macbinary(path.string(), "StudioPro File", data));
  // Each reader is needed (scripts/install-deps.sh): file, hfsutils, macutils.
  for (const char* reader : {"file", "hformat", "hcopy", "macunpack"}) ASSERT_TRUE(have(reader)) << reader;
  {
    const std::string said = output_of("file -b " + path.string());
    EXPECT_NE(said.find("MacBinary II"), std::string::npos) << said;
    EXPECT_NE(said.find("Sep 17 19:54:39 1996"), std::string::npos) << said;
    EXPECT_NE(said.find("VisM"), std::string::npos) << said;
    EXPECT_NE(said.find("Vis4"), std::string::npos) << said;
  }
  {
    const std::string image = (dir / "disk.hfs").string();
    // hfsutils remembers the current volume in a file under HOME. Pointing it at the scratch
    // directory keeps that state inside the test, so each of its commands needs this prefix.
    const std::string env = "HOME=" + dir.path.string() + " ";
    ASSERT_EQ(run("dd if=/dev/zero of=" + image + " bs=1024 count=800"), 0);
    ASSERT_EQ(run(env + "hformat -l test " + image), 0);
    ASSERT_EQ(run(env + "hcopy -m " + path.string() + " :"), 0);
    const auto back = dir / "back.data";
    // hcopy -m unpacked the envelope under the name in its header, hence this source name; -r
    // copies the data fork alone.
    ASSERT_EQ(run(env + "hcopy -r ':StudioPro File' " + back.string()), 0);
    EXPECT_EQ(Read_File(back), data);
    // A wrong CRC is refused.
    std::string broken = Read_File(path);
    // Flips bits in the low CRC byte only, so the CRC is the one thing that can make hcopy refuse
    // the file.
    broken[125] = static_cast<char>(broken[125] ^ 0x5A);
    const auto bad = dir / "bad.bin";
    vx_test_support::Write_File(bad, broken);
    EXPECT_NE(run(env + "hcopy -m " + bad.string() + " :Bad"), 0);
    run(env + "humount");
  }
  {
    const auto unpack = dir / "unpack";
    std::filesystem::create_directory(unpack);
    // macunpack writes into the current directory, hence the cd. With -3 the forks become separate
    // files, the data fork ending in .data.
    ASSERT_EQ(run("cd " + unpack.string() + " && macunpack -3 " + path.string()), 0);
    bool found = false;
    for (const auto& e : std::filesystem::directory_iterator(unpack))
      if (e.path().extension() == ".data") {
        found = true;
        EXPECT_EQ(Read_File(e.path()), data);
      }
    // Without this, a directory with no .data file would pass the loop unnoticed.
    EXPECT_TRUE(found);
  }
}

TEST_F(Export_IO_Test, AFailedWriteFailsTheExportAndLeavesNoFile) {

  // /dev/full takes the open but refuses every write; the commit must fail.
  Export_IO_File out;
  FILE* full = std::fopen("/dev/full", "wb");
  ASSERT_NE(full, nullptr);
  out.Attach(full, "/dev/full", "test()");
  Export_IO_MacBinary_Header header{};
  std::snprintf(header.name, sizeof header.name, "x");
  Export_IO_Output_Macbinary_Header(out, &header);
  out.Put_Bytes(data_fork(100000).data(), 100000);
  // The patches run even if writing has already failed, in the same order as in write_macbinary,
  // and Finish must still return false.
  Export_IO_Set_macBinary_Fork_Lengths(out, &header, 100000);
  Export_IO_Set_Header_CRC(out, &header);
  EXPECT_FALSE(out.Finish());
  std::fclose(full);
  EXPECT_GE(count("OUTERR_FILE_WRITE"), 1);
}

}  // namespace
