// The front end's confirmation answers without anybody to ask, its Import
// I/O callbacks, and the categories and log of reports made while an
// import runs.
#include <gtest/gtest.h>

#include <string>

#include "frontend_test_support.h"
#include "translator/frontend/console_line.h"
#include "translator/frontend/front_end_handlers.h"
#include "translator/frontend/front_end_main.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_io.h"

using vx_test_support::Read_File;
using vx_test_support::Scratch_Dir;

namespace {

// Keys handed out one by one; past the end, the end of input (-1).
std::string keys;
// Index of the next key to hand out. ask() puts it back to 0, and next_key() moves it only while
// keys are left.
std::size_t key_at = 0;
// Counts every call of next_key(), those past the end included, so a test can tell "asked once and
// gave up" from "never asked".
int reads = 0;
int next_key() {
  ++reads;
  // The cast keeps a byte above 127 from turning negative and passing for the -1 that means end of
  // input.
  return key_at < keys.size() ? static_cast<unsigned char>(keys[key_at++]) : -1;
}

// Runs one confirmation on the scripted keys and returns the answer it stored. The key state is
// reset first, so reads afterwards speaks of this call alone.
int ask(int type, const std::string& typed, bool interactive = true) {
  keys = typed;
  key_at = 0;
  reads = 0;
  LdConfirmRequest request{type, "out.dxf", ""};
  // No case expects -7, so a confirmation that leaves the answer unwritten fails its comparison.
  int answer = -7;
  testing::internal::CaptureStdout();
  Ask_User_Confirmation(&request, &answer, interactive, next_key);
  testing::internal::GetCapturedStdout();
  return answer;
}

TEST(Confirmation, AnswersByKey) {
  // Keys that do not fit the question are passed over: "xY" skips x and takes Y, and "94" skips 9
  // and takes 4. For type 3 the answer is one less than the digit, 4 giving 3 and 5 giving 4. Type
  // 7 answers 1 with no key at all.
  struct Case {
    int type;
    const char* typed;
    int answer;
  } cases[] = {
      {1, "xY", 1}, {1, "qn", 0},  {2, "94", 4}, {2, "1", 0},
      {3, "4", 3},  {3, "x5", 4},  {7, "", 1},
  };
  for (const auto& c : cases) EXPECT_EQ(ask(c.type, c.typed), c.answer) << c.type << " " << c.typed;
}

TEST(Confirmation, EndOfInputOrNoTerminalTakesTheDefaultAtOnce) {
  EXPECT_EQ(ask(1, ""), 1);
  EXPECT_EQ(reads, 1);  // one read, no waiting for more
  // Two unusable keys and then the end of input make three reads before the default is taken.
  EXPECT_EQ(ask(1, "zz"), 1);
  EXPECT_EQ(reads, 3);
  // The waiting "n" would have answered 0, so the 1 shows that it was not looked at.
  EXPECT_EQ(ask(1, "n", false), 1);
  EXPECT_EQ(reads, 0);  // not asked at all
  // The map questions keep their first answer too.
  EXPECT_EQ(ask(2, ""), 1);
  EXPECT_EQ(ask(3, "", false), 1);
}

class ImportCallbacks : public vx_test_support::Toolkit_Test {
 protected:
  void SetUp() override {
    Toolkit_Test::SetUp();
    quiet = 0;
    Setup_Import_Handler_Functions();
  }
  void TearDown() override {
    // The import library is cleaned up and loses its callbacks before the toolkit is reset, the
    // reverse of the order in SetUp().
    Import_IO_Cleanup();
    Import_IO_Set_Callbacks(nullptr);
    quiet = 0;
    Toolkit_Test::TearDown();
  }
};

TEST_F(ImportCallbacks, ProgressSharesALineAndMessagesPassUnchanged) {
  // Captured output is no terminal, so the terminal behaviour has to be forced here.
  Set_Console_Line_Terminal(1);
  testing::internal::CaptureStdout();
  Import_IO_Initialize("a.obj", nullptr);  // no importer callback: said so
  Import_IO_Display_Info_Text("Reading OBJ");
  // "Reading OBJ" is 11 characters long and ended in a carriage return, so the message is preceded
  // by a return, 11 spaces and another return.
  Import_IO_printf("%d%% read\n", 50);
  Import_Progress_Record progress{20, 1, 2, 0, 0};
  EXPECT_EQ(Import_IO_Check_For_Abort(&progress), 0);
  quiet = 1;
  Import_IO_Display_Info_Text("hidden");
  Import_IO_printf("hidden\n");
  // The message starts on a blanked line: "Reading OBJ" leaves no "OBJ"
  // behind "50% read".
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "The Import I/O library requires a valid error handler to be installed!\nReading OBJ\r\r" +
                std::string(11, ' ') + "\r50% read\n");
  Set_Console_Line_Terminal(-1);
}

TEST_F(ImportCallbacks, ReportsDuringAnImportGetTheirCategoriesAndTheLog) {
  Scratch_Dir dir;
  // The log's path is a global that other tests use as well. It is put back before the checks
  // begin.
  const std::string saved_log = front_end_error_log;
  front_end_error_log = (dir / "errors.log").string();
  error_print_mode = 2;
  Lx_Set_Error_Handler(Example_Error_Handler);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The lambda plays the importer: it causes three reports by different routes and returns 0,
  // which must come back as the status despite the recoverable error.
  const int status = Import_IO_Run_Import("a.obj", Import_IO_Standard_Message_Callback, [] {
    Import_IO_MakeSaveAndAttachRootInstance("a.obj", nullptr);
    Lx_Attach(Lt_INSTANCE, "a", Lt_INSTANCE, "no such parent", Lt_CMDEND);  // a recoverable error
    Lx_Report_Error(LX_WARNING, "ERR_RM_OBJ_INST", "Lx_Remove()", "o", "i");  // for the log only
    Import_IO_Report_Error(LX_WARNING, "importer's own warning\n");
    return 0;
  });
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string err = testing::internal::GetCapturedStderr();
  front_end_error_log = saved_log;
  EXPECT_EQ(status, 0);
  const std::string log = Read_File(dir / "errors.log");
  EXPECT_NE(err.find("[RECOVERABLE ERROR]:\n--> "), std::string::npos) << err;
  EXPECT_NE(log.find("[RECOVERABLE ERROR]:\n--> "), std::string::npos) << log;
  EXPECT_NE(log.find("[WARNING]:\n--> "), std::string::npos) << log;
  EXPECT_EQ(err.find("[WARNING]"), std::string::npos) << err;  // ERR_RM_OBJ_INST went to the log only
  EXPECT_NE(out.find("importer's own warning\n"), std::string::npos) << out;
}

TEST(PrintErrorType, EveryCategory) {
  struct Case {
    int type;
    const char* head;
  } cases[] = {{LX_INFO, "[INFO MESSAGE]: "},
               {LX_DEBUG, "[DEBUG INFO]:"},
               {LX_WARNING, "[WARNING]:"},
               {LX_RECOVERABLE, "[RECOVERABLE ERROR]:"},
               {LX_FATAL, "[FATAL ERROR]:"}};
  for (const auto& c : cases) {
    // The percent signs in the message must come out as they are, which shows that it is printed
    // as text and not used as a format.
    LdErrorReport report{c.type, "K", "50% %s"};
    testing::internal::CaptureStderr();
    Print_Error_Type(&report, stderr);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), std::string(c.head) + "\n--> 50% %s\n");
  }
}

}  // namespace

namespace {

TEST(ScriptCallback, PrintsTextsUnlessQuietOrTheListingTurnsOff) {
  const int was_quiet = quiet;
  quiet = 0;
  // Sends one record and checks on every call that the callback does not ask for the script to be
  // aborted.
  auto send = [](std::int16_t kind, const char* text) {
    LX_Script_Callback_Record record{kind, text, "s.scr", 1, 3};
    std::int32_t abort = 0;
    Script_File_Callback(&record, &abort);
    EXPECT_EQ(abort, 0);
  };
  testing::internal::CaptureStdout();
  send(0, "1> ");
  send(0, "printf(1);\n");
  send(1, nullptr);
  // The line that turns the listing off is itself left out, as are the null text before it and the
  // text sent while quiet, so only the first two texts are expected.
  send(0, "1> listscript = off;\n");
  quiet = 1;
  send(0, "hidden\n");
  quiet = was_quiet;
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "1> printf(1);\n");
}

}  // namespace
