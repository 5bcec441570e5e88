// The binary scene file container, with test codecs for objects, instances
// and a record of every payload type: files written by bdf_tool.py in
// either byte order (and behind a prefix) read alike, our files dump
// cleanly and a file read and written again lists the same; the header
// check, the select mask, unknown blocks, kinds without a codec, names
// made unique over two reads, parents stored later, progress events and
// the auto-record switch.
#include <cstring>
#include <string>
#include <vector>

#include "bdf_files_support.h"
#include "toolkit/files/bdf_header.h"
#include "toolkit/runtime/api/lx_bdf.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/scene/user_data.h"

namespace {

using namespace bdf_files;
using vx_reports::count;
using vx_reports::reports;

// Tests compare the whole string, so an unexpected extra report fails them as well as a missing
// one; "" means nothing was reported.
std::string keys() { return vx_reports::key_list(vx_reports::Join::blank_between); }

// The wheel names "box" as its master and "car" as its parent. The car is stored after the wheel,
// so the parent link can't be made when the wheel's block is read.
const char* const kScene = R"(
block 1000
  string 9 "box"
end 1001
block 1052
  string 9 "wheel"
  string 10 "box"
  string 11 "car"
end 1053
block 1052
  string 9 "car"
end 1053
endmarker
)";

// One block with a packet of each payload type. The packed kinds hold repeated values (1 1 1 and 2
// 2 2), so runs are covered too.
const char* const kOptions = R"(
block 1030
  short 20 1 -2 3
  long 21 -70000 305419896
  float 22 1.5 -0.25
  double 23 3.141592653589793 -1e+30
  quat 24 0.1 0.2 0.3 0.9
  color 25 0.25 0.5 0.75 1.0
  vertex 26 1 2 3 4 5 6.5
  matrix 27 0 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15
  bbox -1 -2 -3 4 5 6
  raw 28 01ff00
  pshort 40 1 1 1 2 3 3
  pvertex 41 0 0 0 1 1 1 2 2 2 2 2 2
  short 13 1
  short 2161 3
  short 2162 5
end 1031
endmarker
)";

// Status starts at -1, a value no test expects, so a call that never sets it can't pass for
// success (0) or failure (1).
int read(const std::string& file, std::int32_t mask = 1) {
  int status = -1;
  Lx_BDF_Read(file.c_str(), &status, Lt_SELECTMASK, &mask, Lt_CMDEND);
  return status;
}

// Objects, instances and options only: the kinds the test codecs cover.
constexpr std::int32_t kTestKinds = 0x2 | 0x4 | 0x100;

int write(const std::string& file, std::int32_t mask = kTestKinds) {
  int status = -1;
  // With the overwrite confirmation off, a write onto an existing file goes ahead unasked, which
  // the tests that write to the same path twice rely on.
  Lx_BDF_Write(file.c_str(), &status, Lt_SELECTMASK, &mask, Lt_CMDSEP, Lt_CONFIRM, Lt_OVERWRITES, Lt_ENABLED, Lt_OFF,
               Lt_CMDEND);
  return status;
}

// Both lookups search the current scene by exact name and give null when nothing is found, which
// the tests use to show that a block was skipped.
Comm_Type* instance(const char* name) { return lookup_name(&curr_scene->instances, name); }
Comm_Type* object(const char* name) { return lookup_name(&curr_scene->objects, name); }

class BdfContainer : public Bdf_Test {};

TEST_F(BdfContainer, TheHeaderAndTheEndMarker) {
  const std::string file = path("empty.bdf");
  std::int32_t mask = 0x2;
  ASSERT_EQ(write(file, mask), 0) << keys();
  const std::vector<unsigned char> bytes = read_bytes(file);
  // The scene has no objects, so the file is only the 160-byte text field, six shorts (12 bytes)
  // and a 6-byte end marker: 160 + 12 + 6 = 178.
  ASSERT_EQ(bytes.size(), 178u);
  EXPECT_EQ(std::memcmp(bytes.data(), "Binary Data File v1.22", 22), 0);
  const auto text_end = std::find(bytes.begin(), bytes.begin() + 160, 0x1A);
  // Must stop the test here: without a 0x1A in the text field, the next line would look at a byte
  // behind that field.
  ASSERT_NE(text_end, bytes.begin() + 160);
  EXPECT_EQ(*(text_end + 1), 0);
  std::int16_t shorts[6];
  // Copied without swapping, so 12345 comes out right only if the file was written in the
  // machine's own byte order.
  std::memcpy(shorts, bytes.data() + 160, sizeof shorts);
  EXPECT_EQ(std::vector<std::int16_t>(shorts, shorts + 6),
            (std::vector<std::int16_t>{12345, 1, 22, Lv_Machine_EndianMode, 0, 1}));
  EXPECT_EQ(std::vector<unsigned char>(bytes.begin() + 172, bytes.end()), std::vector<unsigned char>(6, 0));
  EXPECT_EQ(dump(file, scratch()), "endmarker\n");
}

TEST_F(BdfContainer, FilesOfBothByteOrdersReadAlike) {
  // Joins the two listings into one file: the first loses its endmarker, which would end the read
  // before the options, and the second loses the newline its raw string begins with.
  const std::string listing = std::string(kScene).substr(0, std::string(kScene).rfind("endmarker")) +
                              std::string(kOptions).substr(1);
  bdf_test::Options_Record first;
  std::string first_tree;
  const std::vector<std::vector<std::string>> variants = {
      {"--order", "big"}, {"--order", "little"}, {"--order", "big", "--prefix"}, {"--order", "little", "--prefix"}};
  std::vector<Tool_File> files;
  for (std::size_t i = 0; i < variants.size(); ++i) files.push_back({"scene" + std::to_string(i) + ".bdf", listing, variants[i]});
  const std::vector<std::string> made = tool_files(files);
  for (std::size_t i = 0; i < variants.size(); ++i) {
    const std::vector<std::string>& options = variants[i];
    SCOPED_TRACE(options[1] + (options.size() > 2 ? " with prefix" : ""));
    // Each file needs a fresh scene. Read into the same one, the second "box" would become "box#2"
    // and the lookups below would find the nodes of the file before.
    Lx_Reset();
    Lx_Initialize(nullptr, nullptr);
    vx_reports::start_capture();
    const std::string& file = made[i];
    ASSERT_EQ(read(file), 0) << keys();
    EXPECT_EQ(keys(), "");
    ASSERT_TRUE(object("box"));
    ASSERT_TRUE(instance("wheel"));
    EXPECT_EQ(LX_Master_Of(instance("wheel")), object("box"));
    EXPECT_EQ(search_for_parent(instance("wheel")), instance("car"));
    const bdf_test::Options_Record& got = bdf_test::options_read();
    // This is 0x12345678, whose four bytes all differ, so a wrong byte order can't go unnoticed.
    EXPECT_EQ(got.longs[1], 305419896);
    EXPECT_EQ(got.doubles[1], -1e30);
    EXPECT_EQ(got.quaternion.w, 0.9);
    // The listing counts from 0 to 15 row by row, so row 3, column 2 holds 3 * 4 + 2 = 14.
    EXPECT_EQ(got.matrix.m[3][2], 14.0f);
    // The sixth listed value lands at index 6, not 5, because each corner takes four floats; the
    // one added after the second corner is 1.
    EXPECT_EQ(got.box[6], 6.0f);
    EXPECT_EQ(got.box[7], 1.0f);
    EXPECT_EQ(got.raw, (std::vector<unsigned char>{1, 255, 0}));
    EXPECT_EQ(got.packed_shorts, (std::vector<std::int16_t>{1, 1, 1, 2, 3, 3}));
    EXPECT_EQ(got.packed_vertices.size(), 12u);
    EXPECT_EQ(got.antialias.oversample_y, 5);
    // The plain big-endian file must stay first in the list of variants: its record is the one
    // that all the others are compared with.
    if (options[1] == "big" && options.size() == 2) first = got;
    EXPECT_TRUE(got == first);
  }
}

TEST_F(BdfContainer, OurFilesDumpCleanlyAndReadAndWrittenListTheSame) {
  const std::string listing = std::string(kScene).substr(0, std::string(kScene).rfind("endmarker")) +
                              std::string(kOptions).substr(1);
  const std::string original = tool_file("original.bdf", listing, {"--order", "big", "--prefix"});
  ASSERT_EQ(read(original), 0) << keys();
  // The test codec keeps what it read apart from what it will write, so the options have to be
  // handed over before the write.
  bdf_test::options_to_write() = bdf_test::options_read();
  const std::string rewritten = path("rewritten.bdf");
  ASSERT_EQ(write(rewritten), 0) << keys();
  const std::string ours = dump(rewritten, scratch());
  // dump() gives "" on failure, so without this check two failed dumps would compare as equal.
  ASSERT_NE(ours, "");
  // The original is big-endian with a prefix and ours has neither trait by request, yet the
  // listings must match, since dump() leaves out the header line.
  EXPECT_EQ(ours, dump(original, scratch()));
  EXPECT_NE(ours.find("pshort 40 1 1 1 2 3 3"), std::string::npos) << ours;
}

TEST_F(BdfContainer, TheHeaderCheck) {
  const std::vector<std::string> made = tool_files({{"good.bdf", "endmarker", {}},
                                                    {"prefixed.bdf", "endmarker", {"--prefix"}},
                                                    {"bad.bdf", "endmarker", {"--magic", "4321"}}});
  const std::string& good = made[0];
  const std::string& prefixed = made[1];
  const std::string& bad_magic = made[2];
  std::vector<unsigned char> no_text = read_bytes(good);
  // Turns "Binary" into "BinXry" and leaves the magic number behind the text field as it was.
  no_text[3] = 'X';
  write_bytes(path("no_text.bdf"), no_text);
  const struct {
    std::string file;
    int status;
  } cases[] = {{good, 0}, {prefixed, 1}, {bad_magic, 1}, {path("no_text.bdf"), 1}};
  for (const auto& c : cases) {
    int status = -1;
    Lx_BDF_Read(c.file.c_str(), &status, Lt_VERIFYHEADER, Lt_CMDEND);
    EXPECT_EQ(status, c.status) << c.file;
  }
  // A failed check shows only in the status; it makes no report, unlike the file below that can't
  // be opened.
  EXPECT_EQ(keys(), "");
  // A file without the text but with the magic is still read.
  EXPECT_EQ(read(path("no_text.bdf")), 0);
  // The check refuses a file with a prefix, but a real read looks past the prefix and accepts it.
  EXPECT_EQ(read(prefixed), 0);
  int status = -1;
  Lx_BDF_Read(path("missing.bdf").c_str(), &status, Lt_VERIFYHEADER, Lt_CMDEND);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(count("ERR_FILE_OPEN_READ"), 1);
}

TEST_F(BdfContainer, TheMaskSkipsTheRestSilently) {
  const std::string file = tool_file("mask.bdf", R"(
block 1000
  string 9 "box"
end 1001
block 1052
  string 9 "lone"
end 1053
block 1022
  string 9 "a light no codec reads"
end 1023
endmarker
)");
  // Only instances are selected. "lone" names no master, so it can be read although the object
  // block is skipped.
  ASSERT_EQ(read(file, 0x4), 0) << keys();
  EXPECT_EQ(keys(), "");
  EXPECT_TRUE(instance("lone"));
  EXPECT_FALSE(object("box"));
}

TEST_F(BdfContainer, AnUnknownBlockIsSkippedWithAWarning) {
  const std::string file = tool_file("unknown.bdf", R"(
block 4000
  block 4002
    string 9 "deep"
  end 4003
  short 7 1
end 4001
hex 4100 0102
block 1000
  string 9 "after"
end 1001
endmarker
)");
  ASSERT_EQ(read(file), 0) << keys();
  // One report for each unknown item at the top level: block 4000 is skipped whole, so the nested
  // 4002 adds none, and the single packet 4100 gets a key of its own.
  EXPECT_EQ(keys(), "ERR_BDF_BADBLKOPCODE ERR_BDF_BADOPCODE");
  EXPECT_TRUE(object("after"));
}

TEST_F(BdfContainer, AKindWithoutCodec) {
  // Textures and user data with their codecs unbound.
  const LX_BDF_Codec textures = LX_BDF_Codec_Of(1050), user_data = LX_BDF_Codec_Of(1084);
  // The fixture restores only 1000, 1052 and 1030, so this test must put back the other kinds
  // itself. It uses EXPECT throughout because a failed ASSERT would return before that and leave
  // later tests without these codecs.
  LX_BDF_Register_Codec(1050, nullptr, nullptr);
  LX_BDF_Register_Codec(1084, nullptr, nullptr);
  const std::string file = tool_file("texture.bdf", R"(
block 1000
  string 9 "before"
end 1001
block 1050
  string 9 "wood"
end 1051
endmarker
)");
  EXPECT_EQ(read(file), 1);
  EXPECT_EQ(keys(), "ERR_BDF_NOCODEC ERR_BDF_READ");
  EXPECT_TRUE(object("before"));  // what was read before stays
  reports().clear();
  EXPECT_EQ(read(file, 0x2), 0);  // not selected: skipped

  // A write fails when the scene holds items of a kind without a writer
  // (its lights, their codec unbound here), and an older file of the name
  // stays as it was.
  const LX_BDF_Codec lights = LX_BDF_Codec_Of(1022);
  LX_BDF_Register_Codec(1022, nullptr, nullptr);
  const std::string target = path("out.bdf");
  write_bytes(target, {1, 2, 3});
  reports().clear();
  // The test creates no light; the built-in "defaultambient" of every started scene is enough to
  // make this write fail.
  EXPECT_EQ(write(target, 1), 1);
  LX_BDF_Register_Codec(1022, lights.read, lights.write);
  EXPECT_EQ(keys(), "ERR_BDF_NOCODEC ERR_BDF_WRITE");
  EXPECT_EQ(read_bytes(target), (std::vector<unsigned char>{1, 2, 3}));
  // The three are texture.bdf, the batch.txt that tool_files() writes, and out.bdf.
  EXPECT_EQ(std::distance(fs::directory_iterator(scratch()), fs::directory_iterator()), 3);  // no temporary left
  // User data without a writer: only entries marked for saving count.
  reports().clear();
  const std::int32_t value = 1;
  // The second argument is the mark for saving: with 0 the entry is passed over and the write
  // succeeds, with 1 the missing writer makes it fail.
  Lx_User_Data_Set("kept", 0, 1, 3, &value);
  EXPECT_EQ(write(target, 0x200), 0) << keys();
  Lx_User_Data_Set("saved", 1, 1, 3, &value);
  EXPECT_EQ(write(target, 0x200), 1);
  LX_BDF_Register_Codec(1050, textures.read, textures.write);
  LX_BDF_Register_Codec(1084, user_data.read, user_data.write);
}

TEST_F(BdfContainer, ASecondReadMakesNamesUnique) {
  const std::string file = tool_file("twice.bdf", R"(
block 1052
  string 9 "child"
  string 11 "parent"
end 1053
block 1000
  string 9 "box"
end 1001
block 1052
  string 9 "inst"
  string 10 "box"
end 1053
block 1052
  string 9 "parent"
end 1053
endmarker
)");
  ASSERT_EQ(read(file), 0) << keys();
  // A parent stored later is attached at the end marker.
  EXPECT_EQ(search_for_parent(instance("child")), instance("parent"));
  ASSERT_EQ(read(file), 0) << keys();
  ASSERT_TRUE(object("box#2"));
  // Links follow the names given during the same read: the stored master "box" has to mean the new
  // "box#2", not the "box" that was there before.
  EXPECT_EQ(LX_Master_Of(instance("inst#2")), object("box#2"));
  EXPECT_EQ(search_for_parent(instance("child#2")), instance("parent#2"));
  // The second read must leave the tree of the first as it was.
  EXPECT_EQ(search_for_parent(instance("child")), instance("parent"));
  EXPECT_EQ(keys(), "");
}

TEST_F(BdfContainer, MutualParentsFailTheRead) {
  const std::string file = tool_file("mutual.bdf", R"(
block 1052
  string 9 "a"
  string 11 "b"
end 1053
block 1052
  string 9 "b"
  string 11 "a"
end 1053
endmarker
)");
  EXPECT_EQ(read(file), 1);
  // Either link alone would be valid; only the one that closes the loop is refused, hence a single
  // report.
  EXPECT_EQ(count("ERR_BDF_BADPARENT"), 1);
  EXPECT_EQ(count("ERR_BDF_READ"), 1);
}

std::vector<LX_User_Interrupt_Struct> events;
// Neither 0 nor 1, so the test can tell a handler that saw the switch off from one that never ran.
std::int16_t auto_record_seen = -1;

void keep_event(LX_User_Interrupt_Struct* event, int* abort) {
  events.push_back(*event);
  // Samples the switch in the middle of the read, the only time when it is expected to be off.
  if (event->type == LX_INTERRUPT_PROGRESS) auto_record_seen = curr_scene->anim_auto_record;
  *abort = 1;  // asked to stop: the read goes on regardless
}

TEST_F(BdfContainer, ProgressEventsAndTheAutoRecordSwitch) {
  std::string listing;
  // The one-digit names keep all nine blocks the same size, which the offsets expected below
  // depend on.
  for (int i = 0; i < 9; ++i) listing += "block 1000\nstring 9 \"o" + std::to_string(i) + "\"\nend 1001\n";
  listing += "endmarker\n";
  const std::string file = tool_file("ten.bdf", listing);
  events.clear();
  curr_scene->anim_auto_record = 1;
  Lx_Set_User_Interrupt_Handler(keep_event);
  EXPECT_EQ(read(file), 0) << keys();
  // Taken off before the first ASSERT, so that a failure can't leave the handler in place for
  // later tests.
  Lx_Reset_User_Interrupt_Handler();
  // Nine blocks and the end marker make ten headers. Progress is told at every fourth, so twice,
  // between one begin and one end event.
  ASSERT_EQ(events.size(), 4u);
  EXPECT_EQ(events[0].type, LX_INTERRUPT_BEGIN);
  EXPECT_EQ(events[0].total, static_cast<int>(fs::file_size(file)));
  EXPECT_EQ(events[1].type, LX_INTERRUPT_PROGRESS);
  EXPECT_EQ(events[2].type, LX_INTERRUPT_PROGRESS);
  // 22 bytes: 6 for the opening header, 10 for the name packet with its own header, 6 for the end.
  // The progress events thus come at 172 + 66 = 238 and 172 + 154 = 326.
  const int block = 6 + (6 + 2 + 2) + 6;
  EXPECT_EQ(events[1].done, 172 + 3 * block);  // before the 4th header
  EXPECT_EQ(events[2].done, 172 + 7 * block);
  EXPECT_EQ(events[3].type, LX_INTERRUPT_END);
  EXPECT_EQ(events[3].operation, Lt_BDFLOAD);
  // The last object is there although the handler asked to stop at every event.
  EXPECT_TRUE(object("o8"));
  EXPECT_EQ(auto_record_seen, 0);
  EXPECT_EQ(curr_scene->anim_auto_record, 1);
}

TEST_F(BdfContainer, OptionLists) {
  const std::string file = tool_file("options.bdf", "block 1000\nstring 9 \"x\"\nend 1001\nendmarker\n");
  int status = -1;
  // A pattern beginning with '*' selects every name: the codecs get none.
  Lx_BDF_Read(file.c_str(), &status, Lt_SELECTPATTERN, "*", Lt_CMDEND);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bdf_test::last_read_context().pattern, nullptr);
  Lx_BDF_Read(file.c_str(), &status, Lt_SELECTPATTERN, "x?", Lt_CMDEND);
  EXPECT_EQ(status, 0);
  EXPECT_STREQ(bdf_test::last_read_context().pattern, "x?");
  EXPECT_EQ(keys(), "");

  // Lambdas without captures convert to plain function pointers, so calls with different option
  // lists fit in one table. A null key means that any report will do.
  const struct {
    const char* what;
    int (*call)(const char*, int*);
    const char* key;
  } cases[] = {
      {"missing separator",
       [](const char* f, int* s) { return Lx_BDF_Read(f, s, Lt_VERIFYHEADER, Lt_VERIFYHEADER, Lt_CMDEND); },
       "ERR_CMDSEP_EXPECTED"},
      {"unknown option at the end", [](const char* f, int* s) { return Lx_BDF_Read(f, s, Lt_CONFIRM, Lt_CMDEND); },
       "ERR_BAD_TOKEN2"},
      {"bad pattern", [](const char* f, int* s) { return Lx_BDF_Write(f, s, Lt_SELECTPATTERN, "[a", Lt_CMDEND); },
       nullptr},
      {"bad file name", [](const char*, int* s) { return Lx_BDF_Read("", s, Lt_CMDEND); }, nullptr},
  };
  for (const auto& c : cases) {
    reports().clear();
    status = -1;
    EXPECT_EQ(c.call(file.c_str(), &status), 1) << c.what;
    EXPECT_EQ(status, 1) << c.what;
    if (c.key) {
      EXPECT_EQ(count(c.key), 1) << c.what << ": " << keys();
    } else {
      EXPECT_NE(keys(), "") << c.what;
    }
  }
  // An unknown option is skipped up to the next separator.
  reports().clear();
  // Lt_CONFIRM is no option of a read, so it and Lt_OVERWRITES are passed over and the header
  // check behind the separator still runs. Status holds 1 from the loop, so the 0 must come from
  // this call.
  Lx_BDF_Read(file.c_str(), &status, Lt_CONFIRM, Lt_OVERWRITES, Lt_CMDSEP, Lt_VERIFYHEADER, Lt_CMDEND);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(keys(), "ERR_BAD_TOKEN2");
}

TEST_F(BdfContainer, AWriteThatCannotOpenFailsAtOnce) {
  const std::string file = path("no/such/folder/out.bdf");
  EXPECT_EQ(write(file), 1);
  // The open error stands alone: no ERR_BDF_WRITE follows it, as it does when a codec is lacking.
  EXPECT_EQ(keys(), "OUTERR_FILE_OPEN_WRITE");
}

int fatal_reader(LX_BDF_Reader*, const LX_BDF_Read_Context*) {
  Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "fatal_reader()");
  return 0;
}

TEST_F(BdfContainer, AnAbortInsideACodecEndsTheReadOnly) {
  // Needs no restoring here, since 1000 is among the opcodes that the fixture puts back.
  LX_BDF_Register_Codec(1000, fatal_reader, bdf_test::write_objects);
  const std::string file = tool_file("fatal.bdf", "block 1000\nstring 9 \"x\"\nend 1001\nendmarker\n");
  // Getting a status at all shows that the fatal report ended the read and gave control back to
  // the caller, with ERR_BDF_READ added after it.
  EXPECT_EQ(read(file), 1);
  EXPECT_EQ(keys(), "FATAL_DEF_REACHED ERR_BDF_READ");
}

}  // namespace
