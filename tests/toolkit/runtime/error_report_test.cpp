// Error reporting: severities and handlers, the last-error record, script
// error counting, and message texts read from message files.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>

#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/environment.h"
#include "toolkit/runtime/error_report.h"
#include "toolkit/runtime/lifecycle.h"
#include "toolkit/runtime/message_format.h"
#include "toolkit/runtime/messages.h"
#include "toolkit/runtime/scene_access.h"
#include "toolkit/runtime/text_format.h"

namespace {

using rt_test::Capture;
using rt_test::TempDir;

void fs_mkdir(const std::string& dir) { std::filesystem::create_directories(dir); }

// ERR_ENV_0_LEN takes only the caller; ERR_NO_USER_CONF three texts.
const char* builtin_text(const char* key, const char* caller) {
  // The text is static so that the returned pointer outlives the call. The next call overwrites
  // it, so two results cannot be held side by side.
  static std::string text;
  text = LX_Format(LX_Builtin_Message(key), caller);
  return text.c_str();
}

TEST(Reports, SeveritiesReachTheHandler) {
  Capture capture;
  for (int type : {LX_INFO, LX_WARNING, LX_RECOVERABLE}) Lx_Report_Error(type, "ERR_ENV_0_LEN", "Caller()");
  // The flush itself adds no report: the count stays at the three sent before it, in the order
  // they were sent.
  Lx_Report_Error(LX_FLUSH_REPORTS, "Deliver Queued messages");
  ASSERT_EQ(capture.all().size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(capture.all()[i].key, "ERR_ENV_0_LEN");
    EXPECT_EQ(capture.all()[i].text, builtin_text("ERR_ENV_0_LEN", "Caller()"));
  }
  EXPECT_EQ(capture.all()[0].type, LX_INFO);
  EXPECT_EQ(capture.all()[2].type, LX_RECOVERABLE);
}

class SceneReports : public rt_test::WithScene {};

TEST_F(SceneReports, DebugReportsNeedTheDebugFlag) {
  std::int16_t* debug = LX_Scene_Debug_Messages();
  ASSERT_NE(debug, nullptr);
  Capture capture;
  *debug = 0;
  // With the flag at 0 the report does not reach the handler but is still recorded as the last
  // error. The single report counted at the end is therefore the one sent with the flag at 1.
  Lx_Report_Error(LX_DEBUG, "ERR_ENV_0_LEN", "Caller()");
  EXPECT_TRUE(capture.all().empty());
  LdLastError* last = nullptr;
  Lx_Inquire_Last_Error(&last);
  EXPECT_STREQ(last->key, "ERR_ENV_0_LEN");
  EXPECT_EQ(last->type, LX_DEBUG);
  *debug = 1;
  Lx_Report_Error(LX_DEBUG, "ERR_ENV_0_LEN", "Caller()");
  *debug = 0;
  EXPECT_EQ(capture.all().size(), 1u);
}

// A report's text holds at most LX_MESSAGE_LIMIT characters, its line feed
// among them, whatever the length of its arguments: a longer one is cut,
// never in a character of several bytes.
TEST(Reports, TextCutAtTheLimitAndLongKeys) {
  Capture capture;
  const std::string name(5000, 'n');
  Lx_Report_Error(LX_RECOVERABLE, "ERR_UNSAFE_FILE_NAME", "Caller()", name.c_str());
  ASSERT_EQ(capture.all().size(), 1u);
  const std::string& text = capture.all()[0].text;
  // The cut falls in the 5000-letter name, so the wording after it is lost, but the closing line
  // feed is put back and counted within the limit.
  EXPECT_EQ(text.size(), static_cast<std::size_t>(LX_MESSAGE_LIMIT));
  EXPECT_TRUE(text.starts_with("Caller(): ")) << text;
  EXPECT_EQ(text.substr(text.size() - 4), "nnn\n");
  // A name of two-byte letters is cut before one, not inside it.
  std::string letters;
  for (int i = 0; i < 1000; ++i) letters += "\xC3\xA9";
  // Here the limit falls in the middle of a two-byte letter. That letter is dropped whole, so the
  // text is one byte short of the limit. It depends on the length of the text before the name: a
  // caller one byte longer would move the cut to a letter's edge and give the full limit.
  Lx_Report_Error(LX_RECOVERABLE, "ERR_UNSAFE_FILE_NAME", "Cx", letters.c_str());
  ASSERT_EQ(capture.all().size(), 2u);
  const std::string& cut = capture.all()[1].text;
  EXPECT_EQ(cut.size(), static_cast<std::size_t>(LX_MESSAGE_LIMIT) - 1);
  EXPECT_TRUE(cut.ends_with("\xC3\xA9\n")) << cut.substr(cut.size() - 8);

  // The key is 4 + 196 = 200 characters long. The record keeps at most LX_ERROR_KEY_SIZE - 1 of
  // them, leaving room for the terminating zero.
  const std::string key = "ERR_" + std::string(196, 'K');
  Lx_Report_Error(LX_WARNING, key.c_str(), "Caller()");
  LdLastError* last = nullptr;
  Lx_Inquire_Last_Error(&last);
  EXPECT_EQ(std::string(last->key), key.substr(0, LX_ERROR_KEY_SIZE - 1));
  EXPECT_EQ(last->type, LX_WARNING);
  // The pointer obtained above shows the live record: clearing it empties the key and type seen
  // through the same pointer, with no second inquiry.
  LX_Clear_Last_Error();
  EXPECT_EQ(last->key, nullptr);
  EXPECT_EQ(last->type, 0);
}

TEST(Reports, BeforeInitialisation) {
  Capture capture;
  Lv_library_initialized = 0;
  Lx_Report_Error(LX_RECOVERABLE, "ERR_ENV_0_LEN", "Caller()");
  LdLastError* last = nullptr;
  Lx_Inquire_Last_Error(&last);
  // Set back before the first ASSERT, because a failing ASSERT leaves the function at once and
  // every later test would then run as if the library were not initialised.
  Lv_library_initialized = 1;
  ASSERT_EQ(capture.all().size(), 1u);
  // The recoverable report arrives as a fatal one with an empty key; the label asked for survives
  // only inside the text. The capture lets even a fatal report return, so the test can go on.
  EXPECT_EQ(capture.all()[0].type, LX_FATAL);
  EXPECT_EQ(capture.all()[0].key, "");
  EXPECT_EQ(capture.all()[0].text,
            "Lx_Report_Error(): Tried to report error label 'ERR_ENV_0_LEN' before\nrendering library was "
            "initialized.\n");
  EXPECT_EQ(last->key, nullptr);
  EXPECT_EQ(last->type, 1);
}

// Hands a report made by hand straight to the printing function, without a handler or a message
// lookup in between. The rewind is needed because the file position stands at the end after
// writing. The label "K" must not show up in the result.
std::string print_to_string(int type, const char* text) {
  FILE* f = std::tmpfile();
  LdErrorReport report{type, "K", text};
  LX_Print_Error_Type(&report, f);
  std::rewind(f);
  std::string out;
  for (int c; (c = std::fgetc(f)) != EOF;) out.push_back(static_cast<char>(c));
  std::fclose(f);
  return out;
}

TEST(StockHandlers, PrintWithHeaders) {
  EXPECT_EQ(print_to_string(LX_INFO, "a\n"), "[Lumora INFO MESSAGE]:\n-->> a\n");
  EXPECT_EQ(print_to_string(LX_WARNING, "a\n"), "[Lumora WARNING]:\n-->> a\n");
  // The text holds %s and %n to show that it is printed as data. Used as a printf format, it would
  // make printf look for arguments that were not passed.
  EXPECT_EQ(print_to_string(LX_RECOVERABLE, "file '%s%n.tga'\n"), "[Lumora RECOVERABLE ERROR]:\n-->> file '%s%n.tga'\n");
  EXPECT_EQ(print_to_string(LX_DEBUG, "d\n"), "");
}

TEST_F(SceneReports, DebugHeaderOnlyWithTheDebugFlag) {
  std::int16_t* debug = LX_Scene_Debug_Messages();
  ASSERT_NE(debug, nullptr);
  EXPECT_EQ(print_to_string(LX_DEBUG, "d\n"), "");
  *debug = 1;
  // The flag is looked at when the report is printed: the same call gave nothing a moment before,
  // while it was 0.
  EXPECT_EQ(print_to_string(LX_DEBUG, "d\n"), "[Lumora DEBUG INFO]:\n-->> d\n");
  *debug = 0;
}

TEST(StockHandlersDeathTest, FatalEndsTheProgramUnderEveryHandler) {
  // In this style the child process runs the test program anew up to the death statement, instead
  // of going on from a plain fork, which is unreliable once other threads exist. The handlers
  // below are set inside the statements, so they change only in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string fatal_text = builtin_text("FATAL_DEF_REACHED", "Caller()");
  EXPECT_EXIT(
      {
        Lv_Error_Handler = Lx_Print_Err_Handler;
        Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "Caller()");
      },
      ::testing::ExitedWithCode(1),
      "\\[Lumora FATAL ERROR\\]:\n-->> Caller\\(\\): reached a case that cannot occur.\n\nAborting program");
  // Ignoring reports does not keep the program alive: after a fatal one the process still ends
  // with code 1.
  EXPECT_EXIT(
      {
        Lv_Error_Handler = Lx_Ignore_Err_Handler;
        LX_Default_Reached("Caller()");
      },
      ::testing::ExitedWithCode(1), "Aborting program due to an un-recoverable error");
  // This handler ends the program on any severity it is given here, even LX_INFO, the mildest of
  // those in this test.
  EXPECT_EXIT(
      {
        Lv_Error_Handler = Lx_Abort_Err_Handler;
        Lx_Report_Error(LX_INFO, "ERR_ENV_0_LEN", "Caller()");
      },
      ::testing::ExitedWithCode(1), "INFO MESSAGE.*\n.*\n\nAborting program");
}

TEST(StockHandlers, IgnoreShowsNothing) {
  LX_Error_Handler saved = Lv_Error_Handler;
  Lv_Error_Handler = Lx_Ignore_Err_Handler;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  for (int type : {LX_INFO, LX_WARNING, LX_RECOVERABLE}) Lx_Report_Error(type, "ERR_ENV_0_LEN", "Caller()");
  const std::string out = ::testing::internal::GetCapturedStdout();
  const std::string err = ::testing::internal::GetCapturedStderr();
  // Both streams are collected and the handler is put back before anything is checked, so that a
  // failure message of the test is not swallowed with the output.
  Lv_Error_Handler = saved;
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "");
  // Still recorded as the last error.
  LdLastError* last = nullptr;
  Lx_Inquire_Last_Error(&last);
  EXPECT_STREQ(last->key, "ERR_ENV_0_LEN");
  EXPECT_EQ(last->type, LX_RECOVERABLE);
}

// Leaves the report by an exception that carries its key and text; other severities are passed
// over in silence.
void throw_on_fatal(LdErrorReport* r) {
  if (r->type == LX_FATAL) throw LX_Abort(r->label, r->text);
}

TEST(Reports, AHandlerMayLeaveAFatalReportByException) {
  LX_Error_Handler saved = Lv_Error_Handler;
  Lv_Error_Handler = throw_on_fatal;
  try {
    Lx_Report_Error(LX_FATAL, "FATAL_DEF_REACHED", "Import()");
    // Needed because a report that simply returned would skip the catch block and let the test
    // pass without checking anything.
    ADD_FAILURE() << "no exception";
  } catch (const LX_Abort& abort) {
    EXPECT_EQ(abort.key(), "FATAL_DEF_REACHED");
    EXPECT_NE(std::string(abort.what()).find("Import()"), std::string::npos);
  }
  Lv_Error_Handler = saved;
  // Reporting works normally afterwards: no flag or lock was left behind.
  Capture capture;
  // A report that was left halfway must not block the next one, so an ordinary warning has to
  // arrive as usual.
  Lx_Report_Error(LX_WARNING, "ERR_ENV_0_LEN", "Caller()");
  EXPECT_EQ(capture.all().size(), 1u);
}

class ScriptErrors : public rt_test::WithScene {
 protected:
  // The scene must be made first, since the error state is taken from it. state_ points at the
  // live state: tests write it directly and then read what reporting changed in it.
  void SetUp() override {
    WithScene::SetUp();
    state_ = LX_Scene_Script_Error_State();
    ASSERT_NE(state_, nullptr);
    EXPECT_EQ(state_->error_limit, 100);
  }
  LX_Script_Error_State* state_ = nullptr;
};

TEST_F(ScriptErrors, CountingAndPrefix) {
  Capture capture;
  *state_ = {1, 1, 0, 100, 12, "scene.scr"};
  Lx_Report_Error(LX_RECOVERABLE, "ERR_ENV_0_LEN", "Caller()");
  Lx_Report_Error(LX_INFO, "ERR_ENV_0_LEN", "Caller()");
  // A warning is no error of the script.
  Lx_Report_Error(LX_WARNING, "ERR_ENV_0_LEN", "Caller()");
  EXPECT_EQ(state_->error_count, 1);
  EXPECT_EQ(capture.all()[0].text, std::string("found near line 12 of script file 'scene.scr'. Cause:\n--> ") +
                                       builtin_text("ERR_ENV_0_LEN", "Caller()"));
  state_->file_name = nullptr;
  // Without a file name the prefix gives only the line. This is the fourth report captured, hence
  // index 3, and the count goes on from 1 to 2.
  Lx_Report_Error(LX_RECOVERABLE, "ERR_ENV_0_LEN", "Caller()");
  EXPECT_EQ(capture.all()[3].text.rfind("found near line 12. Cause:\n--> ", 0), 0u);
  EXPECT_EQ(state_->error_count, 2);
  // An error made while no script file runs starts the count again.
  *state_ = {0, 0, 50, 100, 0, nullptr};
  Lx_Report_Error(LX_RECOVERABLE, "ERR_ENV_0_LEN", "Caller()");
  // The count was set to 50 above; it becomes 0, not 51, and the text carries no script prefix.
  EXPECT_EQ(state_->error_count, 0);
  EXPECT_EQ(capture.all()[4].text, builtin_text("ERR_ENV_0_LEN", "Caller()"));
}

// Stays silent on everything but a fatal report, so that stderr holds just the marker lines and
// the fatal text, which the test matches as neighbours.
void print_fatal_only(LdErrorReport* r) {
  if (r->type == LX_FATAL) std::fprintf(stderr, "fatal %s: %s", r->label, r->text);
}

// Runs in the child of the death test. The limit is 100: the 99 recoverable errors stay below it,
// and the 150 warnings would pass it by themselves if they counted. The marker is printed after
// them, so the next recoverable error, the hundredth, must be the one that ends the run.
void hundred_script_errors(LX_Script_Error_State* state) {
  Lv_Error_Handler = print_fatal_only;
  *state = {1, 0, 0, 100, 1, "s.scr"};
  for (int i = 0; i < 99; ++i) Lx_Report_Error(LX_RECOVERABLE, "ERR_ENV_0_LEN", "C()");
  // Neither information nor warnings count.
  for (int i = 0; i < 50; ++i) Lx_Report_Error(LX_INFO, "ERR_ENV_0_LEN", "C()");
  for (int i = 0; i < 150; ++i) Lx_Report_Error(LX_WARNING, "ERR_ENV_0_LEN", "C()");
  std::fprintf(stderr, "still running after 99\n");
  Lx_Report_Error(LX_RECOVERABLE, "ERR_ENV_0_LEN", "C()");
  std::fprintf(stderr, "not reached\n");
}

TEST_F(ScriptErrors, HundredthErrorIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The fatal line must follow the marker directly. An end that came too early would leave the
  // marker out, and one that came too late would put "not reached" in between.
  EXPECT_EXIT(hundred_script_errors(state_), ::testing::ExitedWithCode(1),
              "still running after 99\nfatal FATAL_SCR_2MNY: .*too many errors");
}

// Message files: written into a temporary folder and named by full path.
class MessageFiles : public ::testing::Test {
 protected:
  void use(const std::string& list) { Lx_Set_Environment("LM_ERRMSG_FILENAMES", list.c_str()); }
  void TearDown() override { LX_Delete_Env(); }
  // Sends a recoverable report with the caller as its one argument and returns the text delivered
  // under that key. It searches by key because notices about the message files may arrive first.
  // The earliest match is returned, so a test that asks for one key twice must clear the reports
  // in between.
  std::string report(const char* key) {
    Lx_Report_Error(LX_RECOVERABLE, key, "Caller()");
    for (const auto& r : capture_.all())
      if (r.key == key) return r.text;
    return "(not delivered)";
  }
  // Picks out the reports with an empty key, which is how trouble with the message files is told.
  // They are copied, so the list does not depend on later changes to the capture.
  std::vector<rt_test::Report> notices() const {
    std::vector<rt_test::Report> out;
    for (const auto& r : capture_.all())
      if (r.key.empty()) out.push_back(r);
    return out;
  }
  TempDir tmp;
  Capture capture_;
};

TEST_F(MessageFiles, MatchingOverridesAreUsedFirstLineWins) {
  const std::string one = tmp.write("m1.msg",
                                    "# comment\n\nERR_ENV_0_LEN   First %s wins\nERR_ENV_0_LEN Second %s\n"
                                    "ERR_VX_PLAIN_WORDS Only words here\n");
  // A byte-order mark before the first key is no part of it.
  const std::string two =
      tmp.write("m2.msg", "\xEF\xBB\xBF" "ERR_ENV_NULL_PTR\t%-8s from file two\r\nERR_ENV_0_LEN Third %s\n");
  // The byte-order mark and the key above are separate literals because the E would otherwise be
  // read as one more hex digit of \xBF. ERR_ENV_0_LEN stands three times in the two files; the
  // first line of the first file is used.
  use(one + "," + two);
  EXPECT_EQ(report("ERR_ENV_0_LEN"), "First Caller() wins\n");
  // A tab parts key and text as well as blanks do, and the carriage return before the line feed is
  // dropped. "Caller()" has exactly 8 characters, so %-8s adds no padding.
  EXPECT_EQ(report("ERR_ENV_NULL_PTR"), "Caller() from file two\n");
  EXPECT_EQ(report("ERR_VX_PLAIN_WORDS"), "Only words here\n");
  EXPECT_TRUE(notices().empty());
}

// The message file shipped beside vx lists every built-in text, each on
// one line; read back, each is its built-in text, without a notice. A text
// may hold line feeds and tabs as escapes. A file changed since it was
// read is read again.
TEST_F(MessageFiles, TheListingOfEveryTextReadsBackAsTheBuiltInTexts) {
  const std::string listing = LX_Message_File_Listing();
  const std::string file = tmp.write("lumora1.msg", listing);
  use(file);
  int count = 0;
  const LX_Message* table = LX_Message_Table(&count);
  // Guards the loop below: with an empty table it would compare nothing and still pass.
  ASSERT_GT(count, 100);
  for (int i = 0; i < count; ++i) {
    std::string format;
    // A result of 0 means that a text was found; it is put into format with its conversions not
    // yet filled in.
    EXPECT_EQ(LX_Retrieve_Err_Msg(table[i].key, format), 0) << table[i].key;
    EXPECT_EQ(format, table[i].format) << table[i].key;
  }
  EXPECT_TRUE(notices().empty());
  // Escapes in a text of the file's own; a file written anew is read anew.
  tmp.write("lumora1.msg", "ERR_ENV_0_LEN Two\\nlines\\tand \\\\ %s\\q\n");
  EXPECT_EQ(report("ERR_ENV_0_LEN"), "Two\nlines\tand \\ Caller()\\q\n");
  EXPECT_EQ(LX_Message_From_File(LX_Message_File_Text("a\\n\n\tb\r\\")), "a\\n\n\tb\r\\");
}

TEST_F(MessageFiles, MismatchedConversionsFallBackToTheBuiltInText) {
  const std::string file = tmp.write("bad.msg",
                                     "ERR_ENV_0_LEN %s%s%s\nERR_ENV_NULL_PTR %s%n\nERR_UNSAFE_FILE_NAME %s %d\n"
                                     "ERR_VX_NO_BUILTIN %s %s\n");
  // A text from a file is used only if its conversions fit those of the built-in text. With %s%s%s
  // the report would look for two arguments the caller never passed, and %n would write through
  // one.
  use(file);
  EXPECT_EQ(report("ERR_ENV_0_LEN"), builtin_text("ERR_ENV_0_LEN", "Caller()"));
  EXPECT_EQ(report("ERR_ENV_NULL_PTR"), builtin_text("ERR_ENV_NULL_PTR", "Caller()"));
  // Called directly because this key takes two arguments, while report() passes only the caller.
  Lx_Report_Error(LX_RECOVERABLE, "ERR_UNSAFE_FILE_NAME", "Caller()", "x.obj");
  EXPECT_NE(capture_.all().back().text.find("'x.obj'"), std::string::npos);
  // This key has no built-in text to fall back on, so the line with two conversions is refused and
  // the stock sentence is delivered. Together with the three before it that makes four notices,
  // one for each refused line.
  EXPECT_EQ(report("ERR_VX_NO_BUILTIN"), "No error message found.\n");
  ASSERT_EQ(notices().size(), 4u);
  EXPECT_NE(notices()[0].text.find("'ERR_ENV_0_LEN' in error message file '" + file + "' at line 1"),
            std::string::npos);
  EXPECT_EQ(notices()[0].type, LX_RECOVERABLE);
}

TEST_F(MessageFiles, MissingKeysAndFiles) {
  const std::string file = tmp.write("m.msg", "ERR_OTHER text\n");
  // The list names a file without the key, an empty entry between the two semicolons and a file
  // that does not exist. One readable file is enough for the "could not find" notice, which
  // repeats the list exactly as it was set.
  use(file + ";;" + tmp.str() + "/absent.msg");
  EXPECT_EQ(report("ERR_VX_NOT_ANYWHERE"), "No error message found.\n");
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].text, "LX_Retrieve_Err_Msg(): Could not find error label 'ERR_VX_NOT_ANYWHERE'\nin any of "
                               "the following error message files: '" +
                                   file + ";;" + tmp.str() + "/absent.msg'.\n");
  rt_test::reports().clear();
  // When none of the files can be opened, the notice has other words. It is compared only by its
  // beginning, so what follows the list is left open.
  use("vx_absent1.msg,vx_absent2.msg");
  EXPECT_EQ(report("ERR_VX_NOT_ANYWHERE"), "No error message found.\n");
  ASSERT_EQ(notices().size(), 1u);
  EXPECT_EQ(notices()[0].text.rfind("LX_Retrieve_Err_Msg(): While trying to report error label "
                                    "'ERR_VX_NOT_ANYWHERE',\ncould not locate any of the following error message "
                                    "files 'vx_absent1.msg,vx_absent2.msg'",
                                    0),
            0u);
  // A key with a built-in text needs no message file at all.
  rt_test::reports().clear();
  EXPECT_EQ(report("ERR_ENV_0_LEN"), builtin_text("ERR_ENV_0_LEN", "Caller()"));
  EXPECT_TRUE(notices().empty());
}

// With no file list set, "lumora1.msg,lumora2.msg" are looked for along the
// message-file search path, then along the default one.
TEST_F(MessageFiles, DefaultNamesAreFoundAlongTheSearchPaths) {
  LX_Delete_Env();
  ASSERT_EQ(LX_Environment_Value("LM_ERRMSG_FILENAMES"), nullptr);
  tmp.write("msgs/lumora2.msg", "ERR_ENV_0_LEN From the message path %s\n");
  tmp.write("deflt/lumora1.msg", "ERR_ENV_NULL_PTR From the default path %s\n");
  tmp.write("deflt/lumora2.msg", "ERR_ENV_0_LEN Not this one %s\n");
  fs_mkdir(tmp.str() + "/empty");
  // The first folder of the path holds neither file, so the search must go on to the second.
  // lumora2.msg is found there, and the copy in the default folder with "Not this one" is left
  // alone; lumora1.msg is missing there and comes from the default path.
  Lx_Set_Environment("LM_SEARCHPATH_ERRMSGS", (tmp.str() + "/empty;" + tmp.str() + "/msgs").c_str());
  Lx_Set_Environment("LM_SEARCHPATH_DEFAULT", (tmp.str() + "/deflt").c_str());
  // The tests move into an empty folder so that a message file lying in the directory they were
  // started from cannot be picked up.
  rt_test::ScopedCwd cwd(tmp.path() / "empty");
  EXPECT_EQ(report("ERR_ENV_0_LEN"), "From the message path Caller()\n");
  EXPECT_EQ(report("ERR_ENV_NULL_PTR"), "From the default path Caller()\n");
  EXPECT_TRUE(notices().empty());
}

TEST_F(MessageFiles, LongLinesAreNotSplitIntoKeys) {
  // With a 255-character line reader the tail of this line would read as a
  // line of its own carrying ERR_VX_SPLIT.
  std::string line = "ERR_VX_FILLER ";
  // "ERR_VX_FILLER " has 14 characters, so 241 letters bring the line to 255 and the false key
  // begins exactly where such a reader would start its next piece.
  line += std::string(255 - line.size(), 'x');
  line += "ERR_VX_SPLIT Bogus words\n";
  const std::string file = tmp.write("long.msg", line + "ERR_VX_AFTER Found after the long line\n");
  use(file);
  EXPECT_EQ(report("ERR_VX_SPLIT"), "No error message found.\n");
  EXPECT_EQ(report("ERR_VX_AFTER"), "Found after the long line\n");
  EXPECT_EQ(report("ERR_VX_FILLER"), std::string(255 - 14, 'x') + "ERR_VX_SPLIT Bogus words\n");
}

TEST_F(MessageFiles, SyntaxErrorsAreNoticedAndPassedOver) {
  const std::string file = tmp.write("syn.msg", "# head\nERR_ENV_0_LEN\n   \nERR_ENV_0_LEN Later %s\n");
  use(file);
  EXPECT_EQ(report("ERR_ENV_0_LEN"), "Later Caller()\n");
  ASSERT_EQ(notices().size(), 2u);
  EXPECT_EQ(notices()[0].text,
            "LX_Retrieve_Err_Msg(): Syntax error in error message file '" + file + "' at line 2: ERR_ENV_0_LEN\n");
  EXPECT_NE(notices()[1].text.find("at line 3"), std::string::npos);
}

// A text reworded with fields wider than a report holds (any width a
// printf conversion takes, its precision too) gives a report of at most
// LX_MESSAGE_LIMIT characters, begun as the field begins: never the field
// whole (100 MB of blanks) nor a field printf cannot make (no text at all).
TEST_F(MessageFiles, WideFieldsGiveAReportOfTheLimit) {
  struct Case {
    const char* key;
    const char* text;
    char fill;  // what the report begins with
  } cases[] = {
      {"ERR_ENV_0_LEN", "%99999999s", ' '},
      {"ERR_ENV_0_LEN", "%2147483647s", ' '},
      {"ERR_ENV_0_LEN", "%-2147483647s", 'C'},
      {"ERR_ENV_0_LEN", "%099999999999999999999s", ' '},
      {"ERR_ENV_0_LEN", "%.2147483647s and %%5s", 'C'},
      {"ERR_BAD_DISTANCE", "%s %2147483647.2147483647g", 'C'},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    rt_test::reports().clear();
    // Each case gets a file name of its own, so no case can be answered with a text read for the
    // one before.
    use(tmp.write("wide" + std::to_string(n++) + ".msg", std::string(c.key) + " " + c.text + "\n"));
    // The extra 2.5 is for ERR_BAD_DISTANCE, which takes a number after the caller; texts with a
    // single %s leave it unused.
    Lx_Report_Error(LX_RECOVERABLE, c.key, "Caller()", 2.5);
    std::string text = "(not delivered)";
    for (const auto& r : capture_.all())
      if (r.key == c.key) text = r.text;
    // A huge width is no mismatch: the text from the file is still accepted and only its output is
    // limited. Fields aligned to the right begin with blanks; a field aligned to the left or with
    // only a precision begins with the C of "Caller()".
    EXPECT_TRUE(notices().empty());
    EXPECT_LE(text.size(), static_cast<std::size_t>(LX_MESSAGE_LIMIT));
    EXPECT_GT(text.size(), 7u);
    EXPECT_EQ(text.front(), c.fill) << text.substr(0, 40);
    EXPECT_EQ(text.back(), '\n');
  }
}

// A line of any length that gives no text is noticed by its first
// characters, however long it is.
TEST_F(MessageFiles, ASyntaxErrorEchoesTheLineByItsFirstCharacters) {
  // A line of more than five million characters with no blank in it, so it is a key without a
  // text.
  const std::string line = "ERR_VX_" + std::string(5 << 20, 'x');
  const std::string file = tmp.write("long.msg", line + "\nERR_ENV_0_LEN After it %s\n");
  use(file);
  EXPECT_EQ(report("ERR_ENV_0_LEN"), "After it Caller()\n");
  ASSERT_EQ(notices().size(), 1u);
  // The echo is 255 characters, here the 7 of "ERR_VX_" and 248 letters, followed by three dots,
  // which keeps the file name and line number readable in the report.
  EXPECT_EQ(notices()[0].text, "LX_Retrieve_Err_Msg(): Syntax error in error message file '" + file + "' at line 1: " +
                                   line.substr(0, 255) + "...\n");
}

// Answers a notice about a message file, known by its empty label, with a report of its own. Fatal
// reports are only printed: the one on recursion would otherwise set off yet another report.
void report_again(LdErrorReport* r) {
  if (r->label[0] == '\0' && r->type != LX_FATAL) Lx_Report_Error(LX_RECOVERABLE, "ERR_ENV_NULL_PTR", "Handler()");
  if (r->type == LX_FATAL) std::fputs(r->text, stderr);
}

TEST_F(MessageFiles, ReportingWhileReadingTheFilesIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string file = tmp.write("syn.msg", "ERR_ENV_0_LEN\n");
  use(file);
  // Looking up ERR_ENV_0_LEN reads the file, whose only line has no text; the notice reaches
  // report_again, which reports ERR_ENV_NULL_PTR while the first lookup is still under way. The
  // run then ends, and the message names both labels.
  EXPECT_EXIT(
      {
        Lv_Error_Handler = report_again;
        Lx_Report_Error(LX_WARNING, "ERR_ENV_0_LEN", "Caller()");
      },
      ::testing::ExitedWithCode(1),
      "Recursion detected.\nWhile trying to report error label 'ERR_ENV_0_LEN', another error was\n.*error label "
      "'ERR_ENV_NULL_PTR'");
}

}  // namespace
