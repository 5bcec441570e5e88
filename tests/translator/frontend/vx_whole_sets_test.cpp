// An export's set goes in whole or not at all: every writer whose set
// holds more than its model (texture images, an OBJ's MTL, a LightWave
// scene's objects), run with -backupfiles over a set it wrote before,
// meets each step that can fail at the end (every backup name of the
// model taken, one name free for an OBJ and its MTL, a link to nothing at
// the model's backup name, a sticky folder where another user owns the
// model, the model a mount point, a folder at a name the writer makes).
// Afterwards every file of the set is old, with no backup made, or every
// one is new, each old one under a backup name of its own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "mapped_quads.h"
#include "tests/support/run_together.h"
#include "tests/support/unprivileged.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

namespace {

struct Writer {
  const char* format;
  const char* model;  // the file the run names; the others it derives
  std::vector<std::string> options;
};

const Writer kWriters[] = {
    {"3ds", "quads.3ds", {}},
    {"flt", "quads.flt", {}},
    {"rw", "quads.rwx", {}},
    {"soft", "quads.hrc", {}},
    {"wave", "quads.obj", {"-out-wave-convert-texture-bitmaps=on"}},
    {"xof", "quads.x", {"-out-xof-convert-texture-bitmaps=on"}},
    {"lw", "quads.lws", {"-out-lw-convert-texture-bitmaps=on", "-out-lw-autoconvert-bitmap-format=.bmp"}},
};

enum class Failure { every_backup_name_taken, one_backup_name_free, link_to_nothing_at_backup, sticky_folder,
                     mount_point, folder_at_derived_name };

const char* name_of(Failure f) {
  switch (f) {
    case Failure::every_backup_name_taken: return "every backup name of the model taken";
    case Failure::one_backup_name_free: return "one backup name free";
    case Failure::link_to_nothing_at_backup: return "a link to nothing at the model's backup name";
    case Failure::sticky_folder: return "a sticky folder where another user owns the model";
    case Failure::mount_point: return "the model a mount point";
    case Failure::folder_at_derived_name: return "a folder at a derived name";
  }
  return "";
}

// What the run says of the failure.
const char* cause_of(Failure f) {
  switch (f) {
    case Failure::every_backup_name_taken:
    case Failure::one_backup_name_free: return "every backup name of";
    case Failure::link_to_nothing_at_backup: return "";
    case Failure::sticky_folder: return "its folder is sticky: only that user may replace it";
    case Failure::mount_point: return "Device or resource busy";
    case Failure::folder_at_derived_name: return "a folder stands at that name";
  }
  return "";
}

std::string old_content(const std::string& name) { return "old " + name + "\n"; }

std::set<std::string> names_in(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) names.insert(e.path().filename().string());
  return names;
}

class VxWholeSets : public ::testing::Test {
 protected:
  void SetUp() override {
    const Run_Result made = vx_test_support::Make_Mapped_Quads(dir.path);
    ASSERT_EQ(made.status, 0) << made.err;
  }
  // A folder of its own for vx to run in, with no option files to read.
  fs::path home(const fs::path& folder) const {
    fs::create_directories(folder);
    vx_test_support::Write_Empty_Option_Files(folder);
    return folder;
  }
  std::vector<std::string> arguments(const Writer& w, const std::string& out, const std::string& input) const {
    std::vector<std::string> a = {std::string("-o=") + w.format, "-backupfiles=on", "-od=" + out};
    a.insert(a.end(), w.options.begin(), w.options.end());
    a.push_back(input);
    return a;
  }
  vx_test_support::Scratch_Dir dir;
};

// One run of one writer into a copy of its earlier set, old files marked.
struct Case {
  const Writer* writer = nullptr;
  Failure failure = Failure::every_backup_name_taken;
  fs::path folder;             // where vx runs
  fs::path out;                // where the set lies
  std::set<std::string> set;   // the set's names
  std::set<std::string> before;  // what the folder held before the run
  std::string derived;         // the name held by a folder
};

TEST_F(VxWholeSets, EveryWriterMeetingEveryLastStepFailureLeavesAllOldOrAllNew) {
  // Each writer's set, written once.
  const std::vector<Run_Result> made = vx_test::Run_Together(std::size(kWriters), [&](std::size_t i) {
    const fs::path folder = home(dir / "made" / kWriters[i].format);
    return vx_test_support::Run_Vx(arguments(kWriters[i], "out", "../../maps/quads.obj"), folder,
                                   vx_test::Vx_Environment(folder));
  });
  std::map<std::string, std::set<std::string>> sets;
  for (std::size_t i = 0; i < std::size(kWriters); ++i) {
    ASSERT_EQ(made[i].status, 0) << kWriters[i].format << "\n" << made[i].err;
    sets[kWriters[i].format] = names_in(dir / "made" / kWriters[i].format / "out");
    ASSERT_TRUE(sets[kWriters[i].format].contains(kWriters[i].model)) << kWriters[i].format;
    ASSERT_GE(sets[kWriters[i].format].size(), 2u) << kWriters[i].format << " writes a set";
  }

  // Another user and a mount namespace of its own need root here.
  const bool root = vx_test::Running_As_Root();
  const bool mounts =
      root && vx_test_support::Run_Program("/usr/bin/unshare", {"-m", "/bin/true"}, dir.path).status == 0;
  std::vector<Case> cases;
  std::vector<std::unique_ptr<vx_test::Unprivileged_Folder>> shared;
  for (const Writer& w : kWriters)
    for (const Failure f : {Failure::every_backup_name_taken, Failure::one_backup_name_free,
                            Failure::link_to_nothing_at_backup, Failure::sticky_folder, Failure::mount_point,
                            Failure::folder_at_derived_name}) {
      // Only an OBJ and its MTL share the model's backup names.
      if (f == Failure::one_backup_name_free && std::string(w.format) != "wave") continue;
      if ((f == Failure::sticky_folder && !root) || (f == Failure::mount_point && !mounts)) continue;
      Case c;
      c.writer = &w;
      c.failure = f;
      c.set = sets[w.format];
      if (f == Failure::sticky_folder) {
        // vx runs as "nobody" in a folder of its own, writing into a
        // folder anyone may write that only owners may replace in.
        shared.push_back(std::make_unique<vx_test::Unprivileged_Folder>());
        ASSERT_TRUE(shared.back()->problem.empty()) << shared.back()->problem;
        auto runner = std::make_unique<vx_test::Unprivileged_Folder>();
        ASSERT_TRUE(runner->problem.empty()) << runner->problem;
        c.folder = home(runner->path);
        fs::copy(dir / "maps", c.folder / "maps");
        c.out = shared.back()->path;
        ASSERT_EQ(::chown(c.out.c_str(), 0, 0), 0);
        ASSERT_EQ(::chmod(c.out.c_str(), 01777), 0);
        shared.push_back(std::move(runner));
      } else {
        c.folder = home(dir / "cases" / w.format / std::to_string(static_cast<int>(f)));
        c.out = c.folder / "out";
        fs::create_directories(c.out);
      }
      for (const std::string& name : c.set) Write_File(c.out / name, old_content(name));
      switch (f) {
        case Failure::every_backup_name_taken: vx_test_support::Take_Backup_Names(c.out, w.model, 0); break;
        case Failure::one_backup_name_free: vx_test_support::Take_Backup_Names(c.out, w.model, 1); break;
        case Failure::link_to_nothing_at_backup:
          fs::create_symlink("nowhere", c.out / (fs::path(w.model).stem().string() + ".bak"));
          break;
        case Failure::sticky_folder:
          for (const std::string& name : c.set) ASSERT_EQ(::chown((c.out / name).c_str(), vx_test::kNobody, vx_test::kNogroup), 0);
          // The model is another user's, one "nobody" may write.
          ASSERT_EQ(::chown((c.out / w.model).c_str(), 0, 0), 0);
          ASSERT_EQ(::chmod((c.out / w.model).c_str(), 0666), 0);
          break;
        case Failure::mount_point: Write_File(c.folder / "mounted", old_content(w.model)); break;
        case Failure::folder_at_derived_name:
          for (const std::string& name : c.set)
            if (!name.starts_with("quads.")) {
              c.derived = name;
              break;
            }
          ASSERT_FALSE(c.derived.empty()) << w.format;
          fs::remove(c.out / c.derived);
          fs::create_directory(c.out / c.derived);
          break;
      }
      c.before = names_in(c.out);
      cases.push_back(std::move(c));
    }

  const std::vector<Run_Result> runs = vx_test::Run_Together(cases.size(), [&](std::size_t i) {
    const Case& c = cases[i];
    const std::vector<std::string> env = vx_test::Vx_Environment(c.folder);
    if (c.failure == Failure::sticky_folder)
      return vx_test_support::Run_Vx_Unprivileged(arguments(*c.writer, c.out.string(), "maps/quads.obj"), c.folder,
                                                  env);
    std::vector<std::string> a = arguments(*c.writer, "out", "../../../maps/quads.obj");
    if (c.failure != Failure::mount_point) return vx_test_support::Run_Vx(a, c.folder, env);
    // The mount goes with the namespace: outside it the model's own file
    // is what the run left there.
    a.insert(a.begin(), {"-m", "/bin/sh", "-c", "mount --bind \"$1\" \"$2\" && shift 2 && exec \"$@\"", "sh",
                         (c.folder / "mounted").string(), (c.out / c.writer->model).string(),
                         vx_test_support::Vx_Program()});
    return vx_test_support::Run_Program("/usr/bin/unshare", a, c.folder, env);
  });

  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Run_Result& r = runs[i];
    SCOPED_TRACE(std::string(c.writer->format) + ", " + name_of(c.failure));
    // Must the set stay out?
    const bool stays_out = c.failure != Failure::link_to_nothing_at_backup;
    EXPECT_EQ(r.status, stays_out ? 1 : 0) << r.err;
    EXPECT_NE(r.err.find(cause_of(c.failure)), std::string::npos) << r.err;
    std::set<std::string> made_now;
    for (const std::string& name : names_in(c.out))
      if (!c.before.contains(name)) made_now.insert(name);
    if (r.status != 0) {
      for (const std::string& name : c.set) {
        if (name == c.derived) {
          EXPECT_TRUE(fs::is_directory(c.out / name)) << name;
          continue;
        }
        EXPECT_EQ(Read_File(c.out / name), old_content(name)) << name;
      }
      EXPECT_EQ(made_now, std::set<std::string>()) << "no backup, no temporary";
      continue;
    }
    // All new, and every old file under a backup name of its own.
    std::multiset<std::string> kept;
    for (const std::string& name : made_now) kept.insert(Read_File(c.out / name));
    std::multiset<std::string> old;
    for (const std::string& name : c.set) {
      EXPECT_NE(Read_File(c.out / name), old_content(name)) << name;
      old.insert(old_content(name));
    }
    EXPECT_EQ(kept, old);
    if (c.failure == Failure::link_to_nothing_at_backup) {
      EXPECT_TRUE(fs::is_symlink(c.out / (fs::path(c.writer->model).stem().string() + ".bak")));
    }
  }
  EXPECT_EQ(std::count_if(cases.begin(), cases.end(), [](const Case& c) { return c.failure == Failure::sticky_folder; }),
            root ? static_cast<long>(std::size(kWriters)) : 0L);
}

}  // namespace
