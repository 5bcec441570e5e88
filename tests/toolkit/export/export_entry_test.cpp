// Lx_Export: the resampling group stored in the scene, export commands run
// through the registry with their arrays, summed statistics of the exports
// that succeeded (and what a failed one left: none of the files it held),
// the begin and end notices, and the list errors that end the call with
// status 1.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "export_test_support.h"
#include "tests/support/scratch_folder.h"
#include "toolkit/export/output_file.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/replaced_files.h"
#include "toolkit/scene/scene_record.h"

namespace {

using export_test::count;
using export_test::Export_Test;
using export_test::find;
using export_test::reports;

struct Call {
  std::string exporter;
  const char** names;
  void** values;
};
std::vector<Call> calls;

int objects_exporter(const char** names, void** values, Export_Stats* stats) {
  calls.push_back({"objects", names, values});
  stats->objects += 1;
  stats->polygons += 10;
  stats->surfaces += 2;
  stats->cameras += 1;
  return 0;
}

int failing_exporter(const char** names, void** values, Export_Stats* stats) {
  calls.push_back({"failing", names, values});
  stats->objects += 2;
  stats->polygons += 20;
  stats->lights += 3;
  return 1;
}

int lights_only_exporter(const char** names, void** values, Export_Stats* stats) {
  calls.push_back({"lights", names, values});
  stats->cameras += 1;
  stats->lights += 2;
  return 0;
}

// Commits one file, puts another in place at once (as a database puts
// each file it reads back), then fails.
std::string held_file, left_file;
int leaves_a_file_exporter(const char**, void**, Export_Stats* stats) {
  LX_Output_File out;
  if (out.Open(held_file, "leaves_a_file_exporter()")) {
    std::fputs("new", out.Stream());
    out.Commit();
  }
  LX_Replacement now;
  const int fd = now.Create(left_file);
  if (fd >= 0) {
    if (::write(fd, "kept", 4) != 4) ADD_FAILURE() << "write";
    ::close(fd);
    now.Place_Now();
  }
  stats->objects += 1;
  return 1;
}

// Writes its whole file, but an allocation it could do without failed on
// the way (a mesh left out) and it says it succeeded.
int short_but_content_exporter(const char**, void**, Export_Stats* stats) {
  LX_Output_File out;
  if (!out.Open(held_file, "short_but_content_exporter()")) return 1;
  std::fputs("new", out.Stream());
  LX_Note_Memory_Shortage();
  out.Commit();
  stats->objects += 1;
  return 0;
}

void write_text(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A failure whose low 16 bits are zero.
int wide_failure_exporter(const char**, void**, Export_Stats*) { return 0x10000; }

std::vector<LX_User_Interrupt_Struct> notices;
void record_notice(LX_User_Interrupt_Struct* record, int* answer) {
  notices.push_back(*record);
  *answer = 1;  // never examined by Lx_Export
}

class LxExport : public Export_Test {
 protected:
  void SetUp() override {
    Export_Test::SetUp();
    calls.clear();
    notices.clear();
  }
  const char* names[3] = {"filename", "out.x", nullptr};
  void* values[3] = {const_cast<char*>("out.x"), nullptr, nullptr};
};

TEST_F(LxExport, ResamplingGroupAloneStoresTheSixSettings) {
  LX_Register_Exporter(Lt_VRML, objects_exporter);
  std::int32_t mask = 5;
  float distance = 0.25f, angle = 12.0f;
  int status = -1;
  Lx_Export(&status, Lt_RESAMPLEKEYSOPTIONS, Lt_ENABLED, "off", Lt_CHANNELENABLES, &mask, Lt_TIMEINTERVAL,
            Lt_KEYLISTEXTENTS, Lt_REDUCEKEYS, Lt_ENABLED, Lt_OFF, Lt_DISTANCE, &distance, Lt_ANGLE, &angle, Lt_CMDEND);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(curr_scene->export_resample, 0);
  EXPECT_EQ(curr_scene->export_channel_mask, 5);
  EXPECT_EQ(curr_scene->export_resample_mode, Lt_KEYLISTEXTENTS);
  EXPECT_EQ(curr_scene->export_reduce_keys, 0);
  EXPECT_FLOAT_EQ(curr_scene->export_reduce_distance, 0.25f);
  EXPECT_FLOAT_EQ(curr_scene->export_reduce_angle, 12.0f);
  EXPECT_TRUE(calls.empty());
  EXPECT_TRUE(reports().empty());
}

// A failed export's counts name objects that never reached a file: the
// summary holds those of the exports that succeeded, and says the failed
// one wrote nothing.
TEST_F(LxExport, TwoExportsRunInOrderAndTheCountsOfTheWrittenOneAreShown) {
  LX_Register_Exporter(Lt_VRML, objects_exporter);
  LX_Register_Exporter(Lt_WAVEFRONT, failing_exporter);
  Lx_Set_User_Interrupt_Handler(record_notice);
  int status = -1;
  Lx_Export(&status, Lt_VRML, Lt_PARAMS, names, values, Lt_CMDSEP, "wavefront", Lt_PARAMS, names, values,
            Lt_CMDEND);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].exporter, "objects");
  EXPECT_EQ(calls[1].exporter, "failing");
  EXPECT_EQ(calls[0].names, names);
  EXPECT_EQ(calls[0].values, values);
  EXPECT_EQ(status, 1);  // the result of the last export
  const auto* stats = find("INFO_EXPORT_STATS");
  ASSERT_NE(stats, nullptr);
  EXPECT_EQ(stats->type, LX_INFO);
  EXPECT_EQ(stats->text, "Lx_Export(): exported 1 objects, 10 polygons, 2 surfaces, 1 cameras and 0 lights.\n");
  const auto* nothing = find("INFO_EXPORT_NOTHING_WRITTEN");
  ASSERT_NE(nothing, nullptr);
  EXPECT_EQ(nothing->text, "Lx_Export(): the export failed; nothing was written.\n");

  // One begin and one end notice per export, counts -1.
  ASSERT_EQ(notices.size(), 4u);
  const int types[] = {LX_INTERRUPT_BEGIN, LX_INTERRUPT_END, LX_INTERRUPT_BEGIN, LX_INTERRUPT_END};
  for (std::size_t i = 0; i < notices.size(); ++i) {
    EXPECT_EQ(notices[i].type, types[i]);
    EXPECT_EQ(notices[i].done, -1);
    EXPECT_EQ(notices[i].total, -1);
  }
}

TEST_F(LxExport, NoStatisticsLineWithoutObjects) {
  LX_Register_Exporter(Lt_XOF, lights_only_exporter);
  int status = -1;
  Lx_Export(&status, Lt_XOF, Lt_PARAMS, names, values, Lt_CMDEND);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(count("INFO_EXPORT_STATS"), 0);
}

TEST_F(LxExport, FormatTokenAloneExportsWithDefaults) {
  LX_Register_Exporter(Lt_STL, objects_exporter);
  LX_Register_Exporter(Lt_SLP, objects_exporter);
  int status = -1;
  Lx_Export(&status, Lt_STL, Lt_CMDSEP, Lt_SLP, Lt_CMDEND);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].names, nullptr);
  EXPECT_EQ(calls[1].values, nullptr);
  EXPECT_EQ(status, 0);
}

TEST_F(LxExport, AwmIsAcceptedAndWritesNothing) {
  int status = -1;
  Lx_Export(&status, Lt_AWM, Lt_PARAMS, names, values, Lt_CMDEND);
  EXPECT_EQ(status, 0);
  EXPECT_TRUE(reports().empty());
}

TEST_F(LxExport, FormatWithoutExporterIsNotAvailable) {
  int status = -1;
  Lx_Export(&status, Lt_CINEMA4D, Lt_PARAMS, names, values, Lt_CMDEND);
  EXPECT_EQ(status, 1);
  const auto* r = find("ERR_CONVERTER_NOT_AVAILABLE");
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(r->text, "Lx_Export(): the cinema4d exporter is not available in this build.\n");
}

TEST_F(LxExport, AFailureNeverReadsAsSuccess) {
  LX_Register_Exporter(Lt_POV, wide_failure_exporter);
  int status = -1;
  Lx_Export(&status, Lt_POV, Lt_CMDEND);
  EXPECT_EQ(status, 1);
}

// A failed export puts none of the files it committed in place (the old
// one stays); the summary names the file it put in place itself.
TEST_F(LxExport, AFailedExportPutsNothingInPlaceAndNamesTheFilesItLeft) {
  vx_test::Scratch_Folder folder("lx_export_left_");
  held_file = (folder.path / "scene.obj").string();
  left_file = (folder.path / "kept.mtl").string();
  write_text(held_file, "old");
  LX_Register_Exporter(Lt_WAVEFRONT, leaves_a_file_exporter);
  int status = -1;
  Lx_Export(&status, Lt_WAVEFRONT, Lt_CMDEND);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(find("INFO_EXPORT_STATS"), nullptr);
  EXPECT_EQ(read_text(held_file), "old");
  const auto* left = find("INFO_EXPORT_PARTLY_WRITTEN");
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->text, "Lx_Export(): the export failed after writing '" + left_file + "'.\n");
}

// An export that ran short wrote what memory allowed, which is not the
// scene: it fails, says so once, and the old file stays.
TEST_F(LxExport, AnExportThatRanShortFailsAndKeepsTheOldFile) {
  vx_test::Scratch_Folder folder("lx_export_short_");
  held_file = (folder.path / "scene.obj").string();
  write_text(held_file, "old");
  LX_Register_Exporter(Lt_WAVEFRONT, short_but_content_exporter);
  int status = -1;
  Lx_Export(&status, Lt_WAVEFRONT, Lt_CMDEND);
  EXPECT_EQ(status, 1);
  EXPECT_EQ(find("INFO_EXPORT_STATS"), nullptr);
  EXPECT_EQ(count("FATAL_OUT_OF_MEMORY"), 1);
  EXPECT_EQ(read_text(held_file), "old");
}

TEST_F(LxExport, TimeIntervalAtTheListEndChangesNothing) {
  int status = -1;
  Lx_Export(&status, Lt_RESAMPLEKEYSOPTIONS, Lt_ENABLED, Lt_OFF, Lt_TIMEINTERVAL, Lt_CMDEND);
  EXPECT_EQ(curr_scene->export_resample, 0);
  EXPECT_EQ(curr_scene->export_resample_mode, Lt_ANIMATION);
  EXPECT_TRUE(reports().empty());
}

// Bad lists end the call with status 1; what came before the fault stays.
TEST_F(LxExport, ListErrorsEndTheCall) {
  LX_Register_Exporter(Lt_VRML, objects_exporter);
  float zero = 0.0f, angle = 9.0f;
  std::int32_t negative = -1;
  struct Case {
    const char* what;
    std::vector<const void*> words;
    const char* key;
    std::size_t exports;
  };
  const std::vector<Case> cases = {
      {"distance of 0", {Lt_RESAMPLEKEYSOPTIONS, Lt_REDUCEKEYS, Lt_ENABLED, Lt_OFF, Lt_DISTANCE, &zero, Lt_ANGLE, &angle},
       "ERR_POS_FLOAT", 0},
      {"negative mask", {Lt_RESAMPLEKEYSOPTIONS, Lt_CHANNELENABLES, &negative}, "ERR_BAD_NEG_LONG", 0},
      {"other interval", {Lt_RESAMPLEKEYSOPTIONS, Lt_TIMEINTERVAL, Lt_OBJECT}, "ERR_WRONG_TOKEN_2", 0},
      {"other sub-option", {Lt_RESAMPLEKEYSOPTIONS, Lt_OBJECT}, "ERR_BAD_TOKEN_LIST", 0},
      {"no params", {Lt_VRML, Lt_OBJECT, names, values}, "ERR_WRONG_TOKEN", 0},
      {"null array", {Lt_VRML, Lt_PARAMS, nullptr}, nullptr, 0},
      {"token for array", {Lt_VRML, Lt_PARAMS, Lt_ON, values}, "ERR_BAD_PARAMS_PTR", 0},
      {"no separator", {Lt_VRML, Lt_PARAMS, names, values, Lt_VRML}, "ERR_CMDSEP_EXPECTED", 1},
      {"unknown word", {"no-such-keyword"}, "ERR_BAD_TOKEN", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    reports().clear();
    calls.clear();
    curr_scene->export_reduce_keys = 1;
    curr_scene->export_reduce_angle = 5.0f;
    curr_scene->export_reduce_distance = 0.5f;
    std::vector<const void*> words = c.words;
    words.resize(12, nullptr);  // Lt_CMDEND after the case's words
    int status = -1;
    Lx_Export(&status, static_cast<LdToken>(words[0]), words[1], words[2], words[3], words[4], words[5], words[6],
              words[7], words[8], words[9], words[10], words[11]);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(calls.size(), c.exports);
    EXPECT_EQ(count("INFO_EXPORT_STATS"), 0);
    if (c.key) {
      EXPECT_GE(count(c.key), 1) << (reports().empty() ? "" : reports()[0].key);
    }
  }
  // The distance case stored the sub-option before the bad value and
  // nothing after it.
  reports().clear();
  int status = -1;
  Lx_Export(&status, Lt_RESAMPLEKEYSOPTIONS, Lt_REDUCEKEYS, Lt_ENABLED, Lt_OFF, Lt_DISTANCE, &zero, Lt_ANGLE, &angle,
            Lt_CMDEND);
  EXPECT_EQ(curr_scene->export_reduce_keys, 0);
  EXPECT_FLOAT_EQ(curr_scene->export_reduce_distance, 0.5f);
  EXPECT_FLOAT_EQ(curr_scene->export_reduce_angle, 5.0f);
}

TEST_F(LxExport, UnknownCommandIsSkippedToTheNext) {
  LX_Register_Exporter(Lt_VRML, objects_exporter);
  int status = -1;
  Lx_Export(&status, Lt_OBJECT, Lt_ON, Lt_CMDSEP, Lt_VRML, Lt_PARAMS, names, values, Lt_CMDEND);
  EXPECT_EQ(count("ERR_BAD_TOKEN2"), 1);
  EXPECT_EQ(calls.size(), 1u);
  EXPECT_EQ(status, 0);
}

TEST_F(LxExport, RegistryTakesOnlyExportFormats) {
  EXPECT_EQ(LX_Register_Exporter(Lt_OBJECT, objects_exporter), 1);
  EXPECT_EQ(count("ERR_EXPORT_UNKNOWN_FORMAT"), 1);
  EXPECT_EQ(LX_Export_Format_Tokens().size(), 24u);
  for (LdToken* token : LX_Export_Format_Tokens()) {
    EXPECT_TRUE(LX_Is_Export_Format(*token));
    EXPECT_EQ(LX_Exporter_Of(*token), nullptr);
  }
  EXPECT_EQ(LX_Register_Exporter(Lt_IGES, objects_exporter), 0);
  EXPECT_EQ(LX_Exporter_Of(Lt_IGES), &objects_exporter);
}

}  // namespace
