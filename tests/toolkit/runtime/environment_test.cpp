// Environment settings, the confirmation handler and the version texts.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/text_output.h"

namespace {

using rt_test::Capture;
using rt_test::ScopedEnv;

// Returns the pointer the lookup hands out, without copying the text. It starts as null, so a
// lookup that leaves it untouched also reads as "not set", which the tests compare with nullptr.
const char* inquire(const char* name) {
  const char* value = nullptr;
  Lx_Inquire_Environment(name, &value);
  return value;
}

class Environment : public ::testing::Test {
 protected:
  // The settings live in one table for the whole process, so each test empties it here; otherwise
  // values set by one test would answer lookups in the next.
  void TearDown() override { LX_Delete_Env(); }
};

TEST_F(Environment, SetReplaceAndFallBackToProcess) {
  ScopedEnv process("LM_VX_TEST_ONLY_IN_PROCESS", "from-process");
  EXPECT_STREQ(inquire("LM_VX_TEST_ONLY_IN_PROCESS"), "from-process");
  EXPECT_EQ(inquire("LM_VX_TEST_NOWHERE"), nullptr);

  Lx_Set_Environment("LM_SEARCHPATH_MAPS", "/a");
  // A second value replaces the first instead of being added to it, and the list comes back whole,
  // with its semicolon.
  Lx_Set_Environment("LM_SEARCHPATH_MAPS", "/b;/c");
  EXPECT_STREQ(inquire("LM_SEARCHPATH_MAPS"), "/b;/c");
  // The table wins over the process environment.
  Lx_Set_Environment("LM_VX_TEST_ONLY_IN_PROCESS", "from-table");
  EXPECT_STREQ(inquire("LM_VX_TEST_ONLY_IN_PROCESS"), "from-table");
  // Setting a value to its own stored text keeps it.
  Lx_Set_Environment("LM_SEARCHPATH_MAPS", inquire("LM_SEARCHPATH_MAPS"));
  EXPECT_STREQ(inquire("LM_SEARCHPATH_MAPS"), "/b;/c");

  // With the table emptied, the first name is found nowhere and the second falls back to the
  // process value that the table had hidden. The first check needs LM_SEARCHPATH_MAPS unset in the
  // environment the tests are run from.
  LX_Delete_Env();
  EXPECT_EQ(inquire("LM_SEARCHPATH_MAPS"), nullptr);
  EXPECT_STREQ(inquire("LM_VX_TEST_ONLY_IN_PROCESS"), "from-process");
}

TEST_F(Environment, BadArgumentsAreReportedAndChangeNothing) {
  Capture capture;
  // Each bad call yields one recoverable report and returns, so the three keys stand in call
  // order; an empty name has a key of its own, while a null name and a null value share one.
  Lx_Set_Environment("", "x");
  Lx_Set_Environment(nullptr, "x");
  Lx_Set_Environment("LM_X", nullptr);
  ASSERT_EQ(capture.all().size(), 3u);
  EXPECT_EQ(capture.all()[0].key, "ERR_ENV_0_LEN");
  EXPECT_EQ(capture.all()[1].key, "ERR_ENV_NULL_PTR");
  EXPECT_EQ(capture.all()[2].key, "ERR_ENV_NULL_PTR");
  EXPECT_EQ(capture.all()[0].type, LX_RECOVERABLE);
  EXPECT_EQ(inquire(""), nullptr);
  EXPECT_EQ(inquire("LM_X"), nullptr);
}

TEST_F(Environment, DefaultsAndRootDirectories) {
  ScopedEnv maps("LM_SEARCHPATH_MAPS", "/process/maps");
  ScopedEnv home("LM_HOME", "/process/home");
  ScopedEnv work("LM_WORKING_DIR", nullptr);
  // A value in the process environment is preferred to the default, as for the maps path. The file
  // names and the scenes path show defaults, so those two must be unset where the tests run. The
  // $(...) parts are stored as they stand.
  LX_Init_Env_Vars();
  EXPECT_STREQ(inquire("LM_ERRMSG_FILENAMES"), "lumora1.msg,lumora2.msg");
  EXPECT_STREQ(inquire("LM_SEARCHPATH_MAPS"), "/process/maps");
  EXPECT_STREQ(inquire("LM_SEARCHPATH_SCENES"), "$(LM_WORKING_DIR)/scenes/;$(LM_HOME)/scenes");

  // Without arguments the home comes from the process environment; the working directory, unset
  // there, becomes the current one. Arguments win over both.
  LX_Init_Root_Directories(nullptr, nullptr);
  EXPECT_STREQ(inquire("LM_HOME"), "/process/home");
  EXPECT_EQ(std::string(inquire("LM_WORKING_DIR")), std::filesystem::current_path().string());
  LX_Init_Root_Directories("/arg/home", "/arg/work");
  EXPECT_STREQ(inquire("LM_HOME"), "/arg/home");
  EXPECT_STREQ(inquire("LM_WORKING_DIR"), "/arg/work");
  {
    // The table still holds "/arg/home" from the call before, yet the built-in directory is the
    // result: a new call does not go back to its earlier value.
    ScopedEnv no_home("LM_HOME", nullptr);
    LX_Init_Root_Directories(nullptr, nullptr);
    EXPECT_STREQ(inquire("LM_HOME"), "/usr/local/lumora");
  }
}

TEST_F(Environment, ListingHasHeadingAndSixteenValues) {
  LX_Init_Env_Vars();
  LX_Init_Root_Directories("/h", "/w");
  FILE* out = std::tmpfile();
  // The listing goes to whatever file this global names. It is set back to null before the file is
  // closed, so later output cannot reach a closed file.
  Lv_more_printf_file_handle = out;
  LX_List_Env_Var();
  Lv_more_printf_file_handle = nullptr;
  std::rewind(out);
  std::string text;
  for (int c; (c = std::fgetc(out)) != EOF;) text.push_back(static_cast<char>(c));
  std::fclose(out);
  EXPECT_EQ(text.rfind("Current Environment strings:\n", 0), 0u);
  int lines = 0;
  for (char c : text) lines += c == '\n';
  // One heading and sixteen values make 17 line feeds, so no value may hold a line feed of its
  // own.
  EXPECT_EQ(lines, 17);
  EXPECT_EQ(text.find("(null)"), std::string::npos);
  EXPECT_NE(text.find("\tLM_HOME: /h\n"), std::string::npos);
  EXPECT_NE(text.find("\tMaps search path: $(LM_WORKING_DIR)/maps/;$(LM_HOME)/maps\n"), std::string::npos);
}

TEST(UserConfirmation, DefaultHandlerAnswersWithReports) {
  Capture capture;
  std::string name = "out.obj", dir = "/tmp/";
  struct Case {
    int type;
    int answer;
    const char* key;
  } cases[] = {{LX_CONFIRM_FILE_EXISTS, 1, "ERR_NO_USER_CONF"},
               {LX_CONFIRM_SHADOW_MAPS, 0, "ERR_NO_USER_CONF_SM"},
               {LX_CONFIRM_ENVIRONMENT_MAPS, 0, "ERR_NO_USER_CONF_ENV"},
               {9, 1, nullptr}};
  for (const Case& c : cases) {
    // The captured reports are shared, so they are cleared for each case to make a size of 1 mean
    // this case alone.
    rt_test::reports().clear();
    LdConfirmRequest request{c.type, name.c_str(), dir.c_str()};
    // -7 is neither answer, so a handler that forgets to write one fails the check. The unknown
    // type 9 is answered with 1 and gives no report.
    int answer = -7;
    LX_Default_User_Confirmation_Handler(&request, &answer);
    EXPECT_EQ(answer, c.answer) << c.type;
    if (!c.key) {
      EXPECT_TRUE(capture.all().empty());
      continue;
    }
    ASSERT_EQ(capture.all().size(), 1u);
    EXPECT_EQ(capture.all()[0].key, c.key);
  }
  LdConfirmRequest request{LX_CONFIRM_FILE_EXISTS, name.c_str(), dir.c_str()};
  int answer = 0;
  rt_test::reports().clear();
  LX_Default_User_Confirmation_Handler(&request, &answer);
  EXPECT_NE(capture.all()[0].text.find("'out.obj' in directory '/tmp/'"), std::string::npos);
}

void refuse(LdConfirmRequest*, int* answer) { *answer = 0; }

TEST(UserConfirmation, InstallInquireReset) {
  Lx_Set_User_Confirmation_Handler(refuse);
  EXPECT_EQ(Lx_Inquire_User_Confirmation_Handler(), refuse);
  // Null is a state of its own, kept and returned as null; only the reset brings the default
  // handler back, and it also leaves the default in place for later tests.
  Lx_Set_User_Confirmation_Handler(nullptr);
  EXPECT_EQ(Lx_Inquire_User_Confirmation_Handler(), nullptr);
  Lx_Reset_User_Confirmation_Handler();
  EXPECT_EQ(Lx_Inquire_User_Confirmation_Handler(), LX_Default_User_Confirmation_Handler);
}

TEST(Version, TextsNameTheToolkit) {
  const char* version = nullptr;
  const char* notice = nullptr;
  Lx_Inquire_Version(&version);
  Lx_Inquire_Copyright(&notice);
  ASSERT_NE(version, nullptr);
  ASSERT_NE(notice, nullptr);
  EXPECT_NE(std::string(version).find("Lumora"), std::string::npos);
  EXPECT_EQ(std::string(version).find('\n'), std::string::npos);
  EXPECT_GT(std::string(notice).size(), std::string(version).size());
}

}  // namespace
