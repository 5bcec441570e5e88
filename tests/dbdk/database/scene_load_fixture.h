// A Softimage database on disk for the scene-load tests: laid out by
// tests/fixtures/make_softimage_db.py, descriptions written by dk_tool.py
// dsc-write, element files by the kit's own writers, and a relation file
// with the rules the scenes use.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "dbdk/database/si_dbi.h"
#include "dbdk/dk_stream.h"

namespace fs = std::filesystem;

inline constexpr const char* kRelations =
    "RELATIONS\n"
    "110 child MODELS MODELS TRANSFO TRANSFO 1 1 0\n"
    "111 constraint MODELS MODELS TRANSFO TRANSFO 2 1 0\n"
    "112 path MODELS MODELS TRANSFO TRANSFO 3 1 0\n"
    "220 fit MODELS MODELS GEOM GEOM 4 1 0\n"
    "246 deform MODELS MODELS GEOM GEOM 5 32767 0\n"
    "300 material MODELS MATERIALS RENDER PARAM 5 32767 0\n"
    "400 texture MODELS TEXTURES2D RENDER PARAM 6 32767 0\n"
    "401 mtexture MATERIALS TEXTURES2D RENDER PARAM 6 32767 0\n"
    "700 cluster MODELS CLUSTERS OTHER PARAM 7 32767 0\n"
    "1110 interest CAMERAS CAMERAS TRANSFO TRANSFO 1 1 0\n"
    "2110 interest LIGHTS LIGHTS TRANSFO TRANSFO 1 1 0\n"
    "15000 anim MODELS ANIMATION OTHER PARAM 8 1 0\n"
    "EndOfRELATIONS\n";

class SceneDb : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::path(::testing::TempDir()) /
            ("vx_load_" + std::to_string(::getpid()) + "_" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "rsrc");
    db_ = root_ / "db";
    // The script lays the database out once for the program; each test
    // gets its own copy.
    static const fs::path laid_out = [] {
      const fs::path made = fs::path(::testing::TempDir()) / ("vx_load_db_" + std::to_string(::getpid()));
      fs::remove_all(made);
      run("/usr/bin/python3 " + std::string(VX_FIXTURES_DIR) + "/make_softimage_db.py " + made.string());
      std::atexit([] { fs::remove_all(fs::path(::testing::TempDir()) / ("vx_load_db_" + std::to_string(::getpid()))); });
      return made;
    }();
    ASSERT_TRUE(fs::is_directory(laid_out)) << "make_softimage_db.py made no database";
    fs::copy(laid_out, db_, fs::copy_options::recursive);
    put(root_ / "rsrc" / "Relations.rsrc", kRelations);
    ASSERT_EQ(DK_dbInit((root_ / "rsrc").c_str(), 0), 1);
  }
  void TearDown() override {
    DK_dbShutdown();
    fs::remove_all(root_);
  }
  static void run(const std::string& cmd) { ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd; }
  static void put(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }
  // The description of a JSON listing, written by dk_tool.py.
  void dsc(const std::string& name, const std::string& json) {
    const fs::path listing = root_ / (name + ".json");
    put(listing, json);
    run("/usr/bin/python3 " + std::string(VX_FIXTURES_DIR) + "/softimage/dk_tool.py dsc-write " + listing.string() +
        " " + (db_ / "SCENES" / (name + ".dsc")).string());
  }
  std::string base(const char* chapter, const char* name) const { return (db_ / chapter / name).string(); }
  fs::path root_, db_;
};
