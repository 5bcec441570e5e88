// Script files: nesting by "read", line pieces, line endings, comments,
// error counting and its limit, line numbers across nested files, and the
// recovery of an object definition a failed statement left open.
#include "lumscript_test_support.h"

#include "toolkit/files/script_state.h"
#include "toolkit/runtime/api/lx_object.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

using namespace ls_test;

class Files : public Script_Test {};

TEST_F(Files, QuitInAFile) {
  const std::string path = write("q.scr", "quit;\nprintf(1);\n");
  EXPECT_EQ(read(path), LX_SCRIPT_QUIT | LX_SCRIPT_FILE_OPENED);
  EXPECT_FALSE(contains(log().text, "Answer"));
  EXPECT_EQ(LX_Script_Depth(), 0);
}

TEST_F(Files, ReadingAFileEchoesItsLines) {
  const std::string path = write("a.scr", "printf(1);\nprintf(2);\n");
  EXPECT_EQ(read(path), LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_FILE_OPENED);
  EXPECT_TRUE(contains(log().text, "1> printf(1);\n\tAnswer = 1\n2> printf(2);\n\tAnswer = 2\n")) << log().text;
  EXPECT_EQ(log().files[1], path);
}

TEST_F(Files, AMissingFile) {
  EXPECT_EQ(read("nowhere.scr"), LX_SCRIPT_END_OF_INPUT);
  EXPECT_EQ(count("ERR_SCRPOPEN"), 1);
}

TEST_F(Files, ResetIsRefusedInAFile) {
  const std::string path = write("r.scr", "reset;\nprintf(1);\n");
  EXPECT_EQ(read(path), LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_HAD_ERRORS | LX_SCRIPT_FILE_OPENED);
  EXPECT_EQ(count("YACC_RESET_SCR"), 1);
  EXPECT_TRUE(contains(log().text, "Answer = 1"));
}

TEST_F(Files, SixNestedReads) {
  // Each file reads the next; the sixth level is refused and the fifth goes on.
  for (int i = 1; i <= 6; ++i)
    write("n" + std::to_string(i) + ".scr",
          "read n" + std::to_string(i + 1) + ".scr;\nprintf(" + std::to_string(i) + ");\n");
  write("n7.scr", "printf(7);\n");
  const int result = read("n1.scr");
  EXPECT_EQ(result, LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_HAD_ERRORS | LX_SCRIPT_FILE_OPENED);
  EXPECT_EQ(count("ERR_SCRPTLVL"), 1);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 5\n")) << log().text;
  EXPECT_FALSE(contains(log().text, "\tAnswer = 6\n"));
  EXPECT_TRUE(contains(log().text, "\tAnswer = 4\n"));
  EXPECT_TRUE(contains(log().text, "\tAnswer = 1\n"));
  EXPECT_EQ(LX_Script_Depth(), 0);
}

TEST_F(Files, ACommandTextGoesOnAfterTheFileItReads) {
  write("inner.scr", "printf(1);\n");
  EXPECT_EQ(run("read inner.scr; printf(2);"), LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_FILE_OPENED);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 1\n"));
  EXPECT_TRUE(contains(log().text, "\tAnswer = 2\n"));
  // And a file the rest of its line after a read.
  log() = {};
  write("outer.scr", "read inner.scr; printf(3);\nprintf(4);\n");
  read("outer.scr");
  const std::size_t one = log().text.find("\tAnswer = 1\n");
  const std::size_t three = log().text.find("\tAnswer = 3\n");
  const std::size_t four = log().text.find("\tAnswer = 4\n");
  EXPECT_TRUE(one < three && three < four && four != std::string::npos) << log().text;
}

TEST_F(Files, AReadFileIsFoundBesideTheScriptThatNamesIt) {
  std::filesystem::create_directory(dir / "sub");
  write("sub/inner.scr", "printf(1);\n");
  write("sub/outer.scr", "read inner.scr;\nprintf(2);\n");
  write("inner.scr", "printf(3);\n");  // along the search path, not taken
  EXPECT_EQ(read((dir / "sub/outer.scr").string()), LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_FILE_OPENED);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 1\n"));
  EXPECT_FALSE(contains(log().text, "\tAnswer = 3\n"));
  EXPECT_TRUE(contains(log().text, "\tAnswer = 2\n"));
}

TEST_F(Files, ALongLineComesInPieces) {
  // 400 characters: echoed as 298 and then the rest; one line, columns
  // counted across the pieces.
  const std::string line = "printf(" + std::string(380, ' ') + "1 2" + std::string(7, ' ') + ");";
  ASSERT_EQ(line.size(), 399u);
  write("long.scr", line + "\nprintf(5);\n");
  read("long.scr");
  EXPECT_EQ(log().files.size(), log().lines.size());
  EXPECT_TRUE(contains(log().text, line.substr(0, 298) + line.substr(298) + "\n"));
  const auto* error = find("");
  ASSERT_NE(error, nullptr);
  EXPECT_TRUE(contains(error->text, "found near line 1, column 390 of script file 'long.scr'")) << error->text;
  EXPECT_TRUE(contains(log().text, "printf(5);\n\tAnswer = 5\n")) << log().text;
}

TEST_F(Files, CarriageReturnsAndMissingNewlines) {
  write("crlf.scr", "printf(1);\r\n!x = 2 \\\r\n + 1;\r\nprintf(!x); # done\r\nprintf(9)");
  EXPECT_EQ(read("crlf.scr"), LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_HAD_ERRORS | LX_SCRIPT_FILE_OPENED);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 1\n"));
  EXPECT_TRUE(contains(log().text, "\tAnswer = 3\n"));
  // The last statement lacks its ';': the end of the file, after the last
  // character of line 5, is unexpected, and counts as an error of the file.
  EXPECT_FALSE(contains(log().text, "\tAnswer = 9\n"));
  EXPECT_TRUE(contains(report_texts(), "line 5, column 10 of script file 'crlf.scr'")) << report_texts();
}

TEST_F(Files, TheHundredthErrorIsFatal) {
  std::string text;
  for (int i = 0; i < 120; ++i) text += "printf(1 2);\n";
  write("bad.scr", text);
  EXPECT_EQ(read("bad.scr") & 0xff, LX_SCRIPT_ABANDONED);
  ASSERT_EQ(count("FATAL_SCR_2MNY"), 1);
  EXPECT_EQ(count("") / 2, 99);  // a syntax error is two notices
  EXPECT_EQ(LX_Script_Depth(), 0);
  // A lower limit ends sooner.
  reports().clear();
  std::int32_t three = 3;
  Lx_Script_Command(Lt_MAXERRORS, &three, Lt_CMDEND);
  read("bad.scr");
  EXPECT_EQ(count("") / 2, 2);
  EXPECT_EQ(count("FATAL_SCR_2MNY"), 1);
}

TEST_F(Files, WarningsAreNoErrors) {
  // A surface that is not defined is a warning: said, and no error.
  write("w.scr", "define object a {\n  surface = nosuch;\n  polygon vertex 0 0 0 vertex 1 0 0 vertex 1 1 0 end\n}\n");
  EXPECT_EQ(read("w.scr"), LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_FILE_OPENED);
  EXPECT_TRUE(contains(report_texts(), "'nosuch'")) << report_texts();
  // An error is one (a variable that is not defined), and a quit after it
  // still says so.
  write("e.scr", "printf(!nothing);\nprintf(2);\n");
  EXPECT_EQ(read("e.scr"), LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_HAD_ERRORS | LX_SCRIPT_FILE_OPENED);
  write("eq.scr", "printf(!nothing);\nquit;\n");
  EXPECT_EQ(read("eq.scr"), LX_SCRIPT_QUIT | LX_SCRIPT_HAD_ERRORS | LX_SCRIPT_FILE_OPENED);
}

TEST_F(Files, Comments) {
  write("c.scr",
        "/* a C comment /* nested */\nstill */ printf(1);\n"
        "comment;\nprintf(2);\nanything at all\ncomment ends here\nprintf(3);\n"
        "# a line comment\nprintf(4); # after a statement\n");
  EXPECT_EQ(read("c.scr"), LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_FILE_OPENED);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 1\n"));
  EXPECT_FALSE(contains(log().text, "\tAnswer = 2\n"));
  EXPECT_TRUE(contains(log().text, "\tAnswer = 3\n"));
  EXPECT_TRUE(contains(log().text, "\tAnswer = 4\n"));
  EXPECT_EQ(report_texts(), "");
}

TEST_F(Files, UnclosedCommentsAndStringsEndAtTheEndOfTheFile) {
  struct Case {
    const char* content;
    const char* key;
  } cases[] = {
      {"printf(1);\n/* never closed\nprintf(2);\n", "LEX_COMMENT_END"},
      {"printf(1);\ncomment;\nprintf(2);\n", "LEX_COMT1"},
      {"printf(1);\nprintf(\"never closed);\nprintf(2);\n", "LEX_STRING_END"},
  };
  for (const Case& c : cases) {
    reports().clear();
    log() = {};
    write("u.scr", c.content);
    write("outer.scr", "read u.scr;\nprintf(7);\n");
    const int result = read("outer.scr");
    EXPECT_EQ(count(c.key), 1) << c.content << report_texts();
    EXPECT_TRUE(contains(log().text, "\tAnswer = 1\n")) << c.content;
    EXPECT_FALSE(contains(log().text, "\tAnswer = 2\n")) << c.content;
    // The reading file goes on after the one that ended.
    EXPECT_TRUE(contains(log().text, "\tAnswer = 7\n")) << c.content;
    EXPECT_EQ(result, LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_HAD_ERRORS | LX_SCRIPT_FILE_OPENED) << c.content;
  }
}

TEST_F(Files, WordsAndStringsOfMoreThan255CharactersAreRefused) {
  const std::string ok(255, 'a');
  const std::string too_long(256, 'a');
  write("w.scr", "printf(\"" + ok + "\");\nprintf(\"" + too_long + "\");\nprintf(" + too_long + ");\nprintf(3);\n");
  read("w.scr");
  EXPECT_TRUE(contains(log().text, ok + "\n"));
  EXPECT_FALSE(contains(log().text, too_long + "\n"));
  EXPECT_EQ(count("LEX_WORD_TOO_LONG"), 2);
  EXPECT_EQ(count(""), 0);  // refused at the lexer, not a syntax error besides
  EXPECT_TRUE(contains(log().text, "\tAnswer = 3\n"));
}

TEST_F(Files, ListscriptOffStopsTheEcho) {
  write("l.scr", "listscript = off;\nprintf(1);\nlistscript = on;\nprintf(2);\n");
  read("l.scr");
  EXPECT_FALSE(contains(log().text, "printf(1);"));
  EXPECT_TRUE(contains(log().text, "\tAnswer = 1\n"));
  EXPECT_TRUE(contains(log().text, "printf(2);"));
}

TEST_F(Files, LineNumbersSurviveDeepNesting) {
  // The reading file passes line 40000 before it reads another; its later
  // errors still name its own lines.
  write("inner.scr", "printf(1);\n");
  write("big.scr", std::string(40000, '\n') + "read inner.scr;\nprintf(1 2);\n");
  read("big.scr");
  EXPECT_TRUE(contains(report_texts(), "found near line 40002, column 10 of script file 'big.scr'")) << report_texts();
}

TEST_F(Files, ANestedFileEndsOnlyItself) {
  write("inner.scr", "printf(1);");  // no newline, no end of statement troubles
  write("outer.scr", "read inner.scr;\nprintf(2);\nread inner.scr;\n");
  EXPECT_EQ(read("outer.scr"), LX_SCRIPT_END_OF_INPUT | LX_SCRIPT_FILE_OPENED);
  std::size_t answers = 0;
  for (std::size_t at = log().text.find("\tAnswer = 1\n"); at != std::string::npos;
       at = log().text.find("\tAnswer = 1\n", at + 1))
    ++answers;
  EXPECT_EQ(answers, 2u);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 2\n"));
}

TEST_F(Files, AnAbortLeavesNoFileOpenAndNoStackBehind) {
  // The callback aborts at the first prompt.
  write("a.scr", "printf(1);\n");
  log().abort_after = 0;
  EXPECT_EQ(read("a.scr") & 0xff, LX_SCRIPT_ABANDONED);
  EXPECT_EQ(LX_Script_Depth(), 0);
  EXPECT_FALSE(contains(log().text, "Answer"));

  // The host closes the files from its callback while a long line is being
  // read: the run stops there rather than read on from closed files.
  write("long.scr", "printf(" + std::string(1000, ' ') + "1);\nprintf(2);\n");
  log() = {};
  log().abort_command_after = 2;
  EXPECT_EQ(read("long.scr") & 0xff, LX_SCRIPT_ABANDONED);
  EXPECT_EQ(LX_Script_Depth(), 0);
  EXPECT_FALSE(contains(log().text, "Answer"));

  // Deep inside an expression: at the second piece of a long line (the
  // parser stack has grown by then), and at a report that the error limit
  // turns fatal. The sanitizer's leak check sees anything left behind.
  const std::string deep = "printf(" + std::string(3000, '(') + "!undefined" + std::string(3000, ')') + ");\n";
  write("deep.scr", deep + "printf(2);\n");
  log() = {};
  log().abort_after = 3;
  EXPECT_EQ(read("deep.scr") & 0xff, LX_SCRIPT_ABANDONED);
  EXPECT_EQ(LX_Script_Depth(), 0);
  log() = {};
  std::int32_t one = 1;
  Lx_Script_Command(Lt_MAXERRORS, &one, Lt_CMDEND);
  EXPECT_EQ(read("deep.scr") & 0xff, LX_SCRIPT_ABANDONED);
  EXPECT_EQ(count("FATAL_SCR_2MNY"), 1);
  EXPECT_EQ(LX_Script_Depth(), 0);
  EXPECT_FALSE(contains(log().text, "Answer = 2"));
}

TEST_F(Files, TheRecoveryDeletesAnUnfinishedObject) {
  // An object definition left open (as a failed "define object" leaves it):
  // before the next statement it is deleted, and the input skips to the
  // brace that closes it.
  write("o.scr", "printf(1);\nsphere(); box(); }\nprintf(2);\n");
  ASSERT_EQ(Lx_Object_Define("half", Lt_CMDEND), 0);
  ASSERT_TRUE(curr_scene->inside_object_definition);
  read("o.scr");
  EXPECT_EQ(count("ERR_DEL_UNC_OBJ"), 1);
  EXPECT_FALSE(curr_scene->inside_object_definition);
  EXPECT_EQ(lookup_name(&curr_scene->objects, "half"), nullptr);
  EXPECT_TRUE(contains(log().text, "\tAnswer = 2\n"));
  EXPECT_FALSE(contains(log().text, "\tAnswer = 1\n"));
}

}  // namespace
