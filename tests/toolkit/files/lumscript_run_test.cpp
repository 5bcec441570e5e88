// Lx_Script_Command with command texts: answers, variables, syntax errors
// with their line and column, the result bits, the callback and its abort
// answer, quiet, deep nesting and the token list itself.
#include "lumscript_test_support.h"

#include <cstdlib>

#include "toolkit/files/lumscript_parser.h"
#include "toolkit/files/script_state.h"
#include "toolkit/runtime/api/lx_environment.h"
#include "toolkit/scene/scene_record.h"

namespace {

using namespace ls_test;

class Run : public Script_Test {};

TEST_F(Run, AnswersAndVariables) {
  struct Case {
    const char* text;
    const char* answer;
  } cases[] = {
      {"printf((1 + 2) * 3);", "\tAnswer = 9\n"},
      {"float !a = sin(radians(90)); printf(!a);", "\tAnswer = 1\n"},
      {"printf(2 - -1);", "\tAnswer = 3\n"},
      {"printf(pow(2, 10) / 4 - 1);", "\tAnswer = 255\n"},
      {"printf(- (2));", "\tAnswer = -2\n"},
      {"printf(!PI);", "\tAnswer = 3.14159\n"},
      {"float !b; printf(!b);", "\tAnswer = 0\n"},
      {"!c = 4; !c = !c * !c; printf(!c);", "\tAnswer = 16\n"},
      {"printf(round(-2.5) + round(2.5) * 10);", "\tAnswer = 27\n"},
      {"printf(\"two words\");", "two words\n"},
  };
  for (const Case& c : cases) {
    log() = {};
    reports().clear();
    EXPECT_EQ(run(c.text), LX_SCRIPT_END_OF_INPUT) << c.text;
    EXPECT_TRUE(contains(log().text, c.answer)) << c.text << " gave " << log().text;
    EXPECT_EQ(report_texts(), "") << c.text;
  }
}

TEST_F(Run, AnUndefinedVariableIsOne) {
  EXPECT_EQ(run("printf(!undefined);"), LX_SCRIPT_END_OF_INPUT);
  EXPECT_EQ(count("ERR_VAR_NOTINTABLE"), 1);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 1\n"));
}

TEST_F(Run, VariableNames) {
  // 20 characters are a name; 21 are refused and nothing is set.
  run("!abcdefghijklmnopqrst = 5; printf(!abcdefghijklmnopqrst);");
  EXPECT_TRUE(contains(log().text, "\tAnswer = 5\n"));
  EXPECT_EQ(count("ERR_VARNAME_LEN"), 0);
  run("!abcdefghijklmnopqrstu = 5;");
  EXPECT_EQ(count("ERR_VARNAME_LEN"), 1);
  // The target of an assignment keeps its name while the value is read.
  log() = {};
  run("!x = 1; !y = 2; !x = !y + 1; printf(!x); printf(!y);");
  EXPECT_TRUE(contains(log().text, "\tAnswer = 3\n\tAnswer = 2\n"));
}

TEST_F(Run, TheVariableTableHoldsTwoHundred) {
  std::string text;
  for (int i = 0; i < 199; ++i) text += "!v" + std::to_string(i) + " = " + std::to_string(i) + ";";
  EXPECT_EQ(run(text), LX_SCRIPT_END_OF_INPUT);  // with PI, 200
  EXPECT_EQ(run("!v5 = 50; printf(!v5);"), LX_SCRIPT_END_OF_INPUT);  // a full table still takes new values
  EXPECT_TRUE(contains(log().text, "\tAnswer = 50\n"));
  EXPECT_EQ(run("!one_more = 1;"), LX_SCRIPT_ABANDONED);
  EXPECT_EQ(count("FATAL_VAR_TABLEFULL"), 1);
}

TEST_F(Run, ListVariables) {
  run("!size = 2.5; list variables;");
  EXPECT_TRUE(contains(log().text, "Currently defined variables:\n\n\tPI               = 3.14159\n"
                                   "\tsize             = 2.5\n"));
}

TEST_F(Run, ASyntaxErrorNamesLineColumnAndToken) {
  EXPECT_EQ(run("printf(2-1);"), LX_SCRIPT_END_OF_INPUT);
  ASSERT_EQ(reports().size(), 2u);
  EXPECT_EQ(reports()[0].type, LX_RECOVERABLE);
  EXPECT_EQ(reports()[0].key, "");
  EXPECT_EQ(reports()[0].text, "found near line 1, column 9. Cause:\n--> parse error.\n");
  EXPECT_EQ(reports()[1].text, "Was not expecting: -1\n");
  // The rest of a command text is dropped after an error.
  reports().clear();
  log() = {};
  run("printf(1 2); printf(3);");
  EXPECT_FALSE(contains(log().text, "Answer = 3"));
}

TEST_F(Run, ACommandNeedsNoSemicolon) {
  EXPECT_EQ(run("printf(7)"), LX_SCRIPT_END_OF_INPUT);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 7\n"));
  EXPECT_EQ(run(""), LX_SCRIPT_END_OF_INPUT);
  EXPECT_EQ(run("\n\n"), LX_SCRIPT_END_OF_INPUT);
  // A leading newline does not drop the command after it.
  log() = {};
  EXPECT_EQ(run("\nprintf(8)"), LX_SCRIPT_END_OF_INPUT);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 8\n"));
  EXPECT_EQ(report_texts(), "");
}

TEST_F(Run, ResultBits) {
  EXPECT_EQ(Lx_Script_Command(Lt_QUIET, "off", Lt_CMDEND), LX_SCRIPT_END_OF_INPUT);  // nothing run
  EXPECT_EQ(run("quit; printf(1);"), LX_SCRIPT_QUIT);
  EXPECT_FALSE(contains(log().text, "Answer"));
  EXPECT_EQ(run("reset;"), LX_SCRIPT_RESET);
  // Errors count only while a script file is open.
  EXPECT_EQ(run("printf(;"), LX_SCRIPT_END_OF_INPUT);
}

TEST_F(Run, SetenvChangesTheToolkitsTableOnly) {
  const char* before = std::getenv("VX_LUMSCRIPT_TEST");
  ASSERT_EQ(before, nullptr);
  EXPECT_EQ(run("setenv(VX_LUMSCRIPT_TEST, \"/some/where\");"), LX_SCRIPT_END_OF_INPUT);
  const char* value = nullptr;
  Lx_Inquire_Environment("VX_LUMSCRIPT_TEST", &value);
  ASSERT_NE(value, nullptr);
  EXPECT_STREQ(value, "/some/where");
  EXPECT_EQ(std::getenv("VX_LUMSCRIPT_TEST"), nullptr);
  log() = {};
  run("setenv;");
  EXPECT_TRUE(contains(log().text, "\tScripts search path: " + dir.string() + "/\n")) << log().text;
}

TEST_F(Run, ControlStatementsOutsideFiles) {
  run("listscript = off;");
  EXPECT_EQ(count("YACC_LISTSC"), 1);
  run("comment;");
  EXPECT_EQ(count("YACC_COMMENT_SCR"), 1);
  log() = {};
  run("listscript = on; printf(1);");
  EXPECT_TRUE(contains(log().text, "Answer = 1"));
}

TEST_F(Run, StatementsNotBuiltAreReportedAndSkipped) {
  struct Case {
    const char* text;
    const char* word;
  } cases[] = {
      {"define object o1 { sweptcyl(path = ((0,0,0))); sphere(); } printf(1);", "sweptcyl"},
      {"define object o2 { bezier((0,0,0)); sphere(); } printf(1);", "bezier"},
      {"define object o3 { fractal((0,0,0), (1,1,1)); sphere(); } printf(1);", "fractal"},
  };
  for (const Case& c : cases) {
    reports().clear();
    log() = {};
    EXPECT_EQ(run(c.text), LX_SCRIPT_END_OF_INPUT) << c.text;
    ASSERT_EQ(count("ERR_SCRIPT_NOT_BUILT"), 1) << c.text;
    EXPECT_TRUE(contains(find("ERR_SCRIPT_NOT_BUILT")->text, std::string("'") + c.word + "'")) << c.text;
    EXPECT_EQ(reports().size(), 1u) << c.text << ": " << report_texts();
    EXPECT_TRUE(contains(log().text, "\tAnswer = 1\n")) << c.text;
  }
}

TEST_F(Run, NestedParentheses) {
  const std::string deep = "printf(" + std::string(1000, '(') + "4" + std::string(1000, ')') + ");";
  EXPECT_EQ(run(deep), LX_SCRIPT_END_OF_INPUT);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 4\n"));
  EXPECT_EQ(report_texts(), "");

  // Far too deep: the stack stops growing at its limit, the statement is
  // reported and dropped, and the next command runs normally.
  const std::string too_deep = "printf(" + std::string(1000000, '(') + "4" + std::string(1000000, ')') + ");";
  reports().clear();
  LX_Lumscript_Set_Command_Text(too_deep.c_str());
  EXPECT_EQ(yyparse(), LX_PARSE_OVERFLOW);
  EXPECT_TRUE(contains(report_texts(), "Cause:\n--> parser stack overflow.\n"));
  reports().clear();
  EXPECT_EQ(run(too_deep), LX_SCRIPT_END_OF_INPUT);
  EXPECT_EQ(count(""), 2);  // the overflow and the token it stopped at
  log() = {};
  EXPECT_EQ(run("printf(5);"), LX_SCRIPT_END_OF_INPUT);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 5\n"));
}

TEST_F(Run, CallbackRecordsAndPrompts) {
  run("printf(1);\nprintf(2);");
  // The prompt of each line, the answers, an end of line after each parse.
  EXPECT_TRUE(contains(log().text, "> \tAnswer = 1\n"));
  EXPECT_GE(log().end_of_lines, 2);
  for (const std::string& file : log().files) EXPECT_EQ(file, "");
  log() = {};
  Lx_Script_Command(Lt_PRINTPROMPT, Lt_CMDEND);
  EXPECT_TRUE(log().text.ends_with("> ")) << log().text;
}

TEST_F(Run, QuietSendsNothingAndKeepsTheResult) {
  Lx_Script_Command(Lt_QUIET, "on", Lt_CMDEND);
  EXPECT_EQ(run("printf(1); quit;"), LX_SCRIPT_QUIT);
  EXPECT_EQ(log().text, "");
  EXPECT_EQ(log().end_of_lines, 0);
  Lx_Script_Command(Lt_QUIET, "off", Lt_CMDEND);
  run("printf(1);");
  EXPECT_TRUE(contains(log().text, "Answer"));
}

TEST_F(Run, TheCallbackAbandonsTheRun) {
  log().abort_after = 0;
  EXPECT_EQ(run("printf(1); printf(2);") & 0xff, LX_SCRIPT_ABANDONED);
  EXPECT_FALSE(contains(log().text, "Answer = 2"));
  EXPECT_EQ(LX_Script_Depth(), 0);
  // The next run goes on normally.
  log() = {};
  EXPECT_EQ(run("printf(3);"), LX_SCRIPT_END_OF_INPUT);
  EXPECT_TRUE(contains(log().text, "Answer = 3"));
}

TEST_F(Run, AFatalReportAbandonsTheRun) {
  // The test's handler leaves a fatal report by exception; the run catches it.
  EXPECT_EQ(run("read \"http://a b\";"), LX_SCRIPT_ABANDONED);
  EXPECT_EQ(count("YACC_BAD_FN"), 1);
  EXPECT_EQ(run("printf(1);"), LX_SCRIPT_END_OF_INPUT);
}

TEST_F(Run, TheTokenList) {
  std::int32_t zero = 0, five = 5;
  EXPECT_EQ(Lx_Script_Command(Lt_MAXERRORS, &zero, Lt_CMDEND), LX_SCRIPT_END_OF_INPUT);
  EXPECT_EQ(count("ERR_BAD_POSNZ_LONG"), 1);
  EXPECT_EQ(curr_scene->script_errors.error_limit, 100);
  EXPECT_EQ(Lx_Script_Command(Lt_MAXERRORS, &five, Lt_CMDEND), LX_SCRIPT_END_OF_INPUT);
  EXPECT_EQ(curr_scene->script_errors.error_limit, 5);
  // A word other than a separator after the values ends the call.
  reports().clear();
  EXPECT_EQ(Lx_Script_Command(Lt_EXECUTE, "printf(1);", Lt_EXECUTE, Lt_CMDEND), LX_SCRIPT_END_OF_INPUT);
  EXPECT_EQ(count("ERR_CMDSEP_EXPECTED"), 1);
  // Two commands in one list; the last run gives the result.
  EXPECT_EQ(Lx_Script_Command(Lt_EXECUTE, "quit;", Lt_CMDSEP, Lt_EXECUTE, "printf(1);", Lt_CMDEND),
            LX_SCRIPT_END_OF_INPUT);
  // An unknown token is skipped.
  reports().clear();
  EXPECT_EQ(Lx_Script_Command(Lt_OBJECT, "x", Lt_CMDSEP, Lt_EXECUTE, "reset;", Lt_CMDEND), LX_SCRIPT_RESET);
  EXPECT_EQ(count("ERR_BAD_TOKEN2"), 1);
  // The end in place of the callback removes it.
  Lx_Script_Command(Lt_CBPTR, Lt_CMDEND);
  log() = {};
  run("printf(1);");
  EXPECT_EQ(log().text, "");
}

}  // namespace
