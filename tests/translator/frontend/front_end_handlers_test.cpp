// The front end's error handler: categories, the log-only messages, texts
// with '%' written unchanged, information lines and "quiet".
#include <gtest/gtest.h>

#include <filesystem>

#include "frontend_test_support.h"
#include "translator/frontend/console_line.h"
#include "translator/frontend/front_end_handlers.h"
#include "translator/frontend/frontend_globals.h"

using vx_test_support::Read_File;
using vx_test_support::Scratch_Dir;

namespace {

// Feeds reports and progress texts to the front end's handlers and compares the captured streams
// and the log file byte for byte. The fixture sends the log to a scratch folder and forces
// terminal mode, since captured output is not a terminal; one test switches that mode off. The
// handlers share global state, namely the log name, quiet and the console line's mode, so TearDown
// puts these back for later tests. Expected texts depend on call order, because each message first
// deals with the line left by the one before.
class ErrorHandler : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_log = front_end_error_log;
    front_end_error_log = (dir / "errors.log").string();
    error_print_mode = 2;
    quiet = 0;
    Set_Console_Line_Terminal(1);
  }
  void TearDown() override {
    front_end_error_log = saved_log;
    quiet = 0;
    Set_Console_Line_Terminal(-1);
  }
  // The report lives on the stack and is valid only during the handler call.
  void report(int type, const char* label, const char* text) {
    LdErrorReport r{type, label, text};
    Example_Error_Handler(&r);
  }
  Scratch_Dir dir;
  std::string saved_log;
};

TEST_F(ErrorHandler, CategoriesGoToTheErrorStreamAndTheLog) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  // The text holds "% d", a valid printf conversion: used as a format string it would read an
  // argument that was never passed.
  report(LX_WARNING, "ERR_X", "f(): 100% done\n");
  report(LX_RECOVERABLE, "ERR_RM_OBJ_INST", "only in the log\n");
  std::string err = testing::internal::GetCapturedStderr();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(err, "[WARNING]:\n--> f(): 100% done\n\n");
  // The log gains both messages in order, while standard error shows only the first.
  EXPECT_EQ(Read_File(dir / "errors.log"),
            "[WARNING]:\n--> f(): 100% done\n\n[RECOVERABLE ERROR]:\n--> only in the log\n\n");
}

TEST_F(ErrorHandler, RemovalNoticesGoToTheLogOnly) {
  testing::internal::CaptureStdout();
  for (const char* label : {"ERR_RM_OBJ_GRP", "ERR_RM_OBJ_INST", "ERR_RM_GRP_INST"}) {
    // The log is appended to, so without this the second label would find two messages in it.
    std::filesystem::remove(dir / "errors.log");
    testing::internal::CaptureStderr();
    report(LX_WARNING, label, "removed\n");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << label;
    EXPECT_EQ(Read_File(dir / "errors.log"), "[WARNING]:\n--> removed\n\n") << label;
  }
  // A key that merely starts like them is shown as usual.
  testing::internal::CaptureStderr();
  report(LX_WARNING, "ERR_RM_OBJ", "shown\n");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[WARNING]:\n--> shown\n\n");
  testing::internal::GetCapturedStdout();
}

TEST_F(ErrorHandler, InformationSharesOneConsoleLine) {
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  report(LX_INFO, "INFO_A", "Lx_Thing(): first step\n");
  report(LX_INFO, "INFO_A", "Lx_Thing(): second step\n");
  report(LX_WARNING, "ERR_X", "warned\n");
  std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  // The "Lx_Thing(): " prefix is dropped. The 10 blanks wipe the 10 characters of "first step",
  // and the closing newline ends the shared line before the warning goes to the other stream.
  EXPECT_EQ(out, "\nfirst step\r\r" + std::string(10, ' ') + "\rsecond step\r\n");
  quiet = 1;
  testing::internal::CaptureStdout();
  // With quiet set, an information report prints nothing, not even the carriage returns that would
  // blank the previous line.
  report(LX_INFO, "INFO_A", "hidden\n");
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
}

// On a terminal a line is blanked as far as it reached, however long; an
// importer's message starts on a blank line and the progress line after a
// fatal report is ended first.
TEST_F(ErrorHandler, TheTerminalLineIsBlankedAsFarAsItReached) {
  // Longer than a usual 80-column line, so blanking by a fixed width would leave its tail visible.
  const std::string long_line(120, 'x');
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Import_Progress_Text_Callback(long_line.c_str());
  Import_Progress_Text_Callback("short");
  Import_Message_Text_Callback("Program aborted.\n");
  std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  // Each new text is preceded by blanks for the length of the last one: 120 before "short", then 5
  // before the message. The message ends with a newline, not a return, so it stays on screen.
  EXPECT_EQ(out, long_line + "\r\r" + std::string(120, ' ') + "\rshort\r\r" + std::string(5, ' ') +
                     "\rProgram aborted.\n");
}

// Into a log file or a pipe: each message once, on its own line, with no
// carriage return and no blanks.
TEST_F(ErrorHandler, WithoutATerminalEachMessageIsALineOfItsOwn) {
  Set_Console_Line_Terminal(0);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  report(LX_WARNING, "ERR_X", "before\n");
  report(LX_INFO, "INFO_A", "Lx_Thing(): first step\n");
  Import_Progress_Text_Callback("Reading data");
  // The same text again right after itself is dropped, so "Reading data" appears once in the
  // expected output.
  Import_Progress_Text_Callback("Reading data");
  Import_Progress_Text_Callback("Counting");
  report(LX_INFO, "INFO_A", "Lx_Thing(): second step\n");
  report(LX_WARNING, "ERR_X", "warned\n");
  Import_Message_Text_Callback("a message\n");
  std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  // Neither warning text shows up here, as warnings go to standard error; the lines keep their
  // call order across all three callbacks.
  EXPECT_EQ(out, "\nfirst step\nReading data\nCounting\nsecond step\na message\n");
}

TEST(PrintInfoLine, NamesAQuotedKindWord) {
  Set_Console_Line_Terminal(1);
  testing::internal::CaptureStdout();
  Print_Info_Line(" plain text");
  // Expected are the quoted word, a full stop and a blank, then the rest with its own leading
  // blank, hence the two blanks in a row. The 10 blanks before it cover "plain text", whose
  // leading blank was dropped.
  Print_Info_Line("\"box\" was created");
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "plain text\r\r" + std::string(10, ' ') + "\r\"box\".  was created\r");
  // This test has no fixture, so it must put the terminal mode back itself.
  Set_Console_Line_Terminal(-1);
}

}  // namespace
