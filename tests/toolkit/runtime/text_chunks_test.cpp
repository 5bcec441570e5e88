// Text files in chunks of whole lines: the chunks join to the file, each
// ends at a line end (never between a CR and its LF), a reader's rule keeps
// its statements whole, the lines of the chunks are the line reader's
// lines, and the chunks' results are taken in the file's order whatever
// the workers.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/hang_guard.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/thread_services.h"
#include "tests/toolkit/runtime/report_capture.h"
#include "toolkit/runtime/text_chunks.h"

namespace {

// The folder is made on the first call and shared by all the tests here, so the names of the files
// put in it must differ.
const vx_test::Scratch_Folder& scratch() {
  static const vx_test::Scratch_Folder folder("vx-text-chunks-");
  return folder;
}

// The counter gives each call a file of its own, even for equal texts. Binary mode keeps CR and LF
// as given, and the unnamed stream is closed at the end of its statement, so the file is complete
// before its path is returned.
std::string write_file(const std::string& text) {
  static int serial = 0;
  const auto path = scratch().path / ("text" + std::to_string(++serial));
  std::ofstream(path, std::ios::binary) << text;
  return path.string();
}

std::vector<std::string> chunks_of(const std::string& text, std::size_t bytes, LX_Text_Cut_Rule rule = nullptr) {
  LX_File_Reader file;
  EXPECT_TRUE(file.Open(write_file(text).c_str()));
  LX_Text_Chunk_Reader reader(file, bytes, rule);
  LX_Text_Chunk chunk;
  std::vector<std::string> chunks;
  std::uint64_t offset = 0;
  while (reader.Next(chunk)) {
    EXPECT_EQ(chunk.offset, offset);
    // True on the first pass only, because the chunk is added to the list after this check.
    EXPECT_EQ(chunk.first, chunks.empty());
    chunks.emplace_back(chunk.Text());
    offset += chunk.size;
  }
  return chunks;
}

// The lines as the line reader gives them from the whole file.
std::vector<std::string> reader_lines(const std::string& text) {
  LX_File_Reader file;
  EXPECT_TRUE(file.Open(write_file(text).c_str()));
  LX_Line_Reader reader(file);
  std::vector<std::string> lines;
  std::string_view line;
  while (reader.Next(&line)) lines.emplace_back(line);
  return lines;
}

const std::vector<std::string>& texts() {
  static const std::vector<std::string> all = {
      "",
      "one line without an end",
      "a\nb\nc\n",
      "a\r\nb\r\nc\r\n",
      "a\rb\rc\r",
      "mixed\r\nends\rand\nmore\r\n\r\n\n\rlast",
      "\n\n\n",
      "\r\n\r\n",
      std::string(300, 'x') + "\r\n" + std::string(5, 'y') + "\r" + std::string(200, 'z'),
      "solid s\r\n  facet normal 0 0 1\r\n   outer loop\r\n    vertex 1 2 3\r\n",
  };
  return all;
}

TEST(TextChunks, ChunksAreWholeLinesThatJoinToTheFile) {
  for (const std::string& text : texts()) {
    // One byte is less than any whole line, so a chunk has to grow past the size asked for:
    // "a\nb\nc\n" must still be cut after an LF. At 1 << 20 every text fits in one chunk.
    for (std::size_t bytes : {1, 2, 3, 5, 8, 64, 1 << 20}) {
      const std::vector<std::string> chunks = chunks_of(text, bytes);
      std::string joined;
      std::vector<std::string> lines;
      for (std::size_t c = 0; c < chunks.size(); ++c) {
        const std::string& chunk = chunks[c];
        // Guards back() here and front() on the following chunk. The empty text may give no chunks
        // at all, and then the loop is skipped.
        ASSERT_FALSE(chunk.empty());
        joined += chunk;
        // The last chunk is exempt, since a file may end without a line end.
        if (c + 1 < chunks.size()) {
          const char last = chunk.back();
          EXPECT_TRUE(last == '\n' || last == '\r') << "chunk " << c << " of " << bytes << " bytes";
          // A CR LF stays in one chunk.
          if (last == '\r') EXPECT_NE(chunks[c + 1].front(), '\n');
        }
        const char* p = chunk.data();
        std::string_view line;
        while (LX_Next_Chunk_Line(p, chunk.data() + chunk.size(), line)) lines.emplace_back(line);
      }
      EXPECT_EQ(joined, text);
      EXPECT_EQ(lines, reader_lines(text)) << "chunks of " << bytes << " bytes";
    }
  }
}

// A statement continued by a backslash at the end of its line stays whole.
bool not_after_backslash(std::string_view text, std::size_t cut, bool) {
  // The cut lies just after a line end, so it is at least 1. For "f 1 2 \\\r\n" the cut is 9: end
  // starts at 8 (the LF), steps back to 7 (the CR), and the backslash at 6 forbids the cut.
  std::size_t end = cut - 1;
  if (end > 0 && text[end] == '\n' && text[end - 1] == '\r') --end;
  // With end at 0 the line is empty and nothing stands before it to continue.
  return end == 0 || text[end - 1] != '\\';
}

TEST(TextChunks, TheCutRuleKeepsContinuedStatementsWhole) {
  const std::string text = "f 1 2 \\\r\n 3 4\nv 1 \\\n 2 \\\n 3\nv 4 5 6\n";
  for (std::size_t bytes : {1, 2, 3, 7, 100}) {
    const std::vector<std::string> chunks = chunks_of(text, bytes, not_after_backslash);
    std::string joined;
    for (const std::string& chunk : chunks) {
      joined += chunk;
      std::string_view tail(chunk);
      while (!tail.empty() && (tail.back() == '\n' || tail.back() == '\r')) tail.remove_suffix(1);
      // The last chunk is known by its address, so the loop must take its strings by reference; a
      // copy would never match.
      if (&chunk != &chunks.back()) EXPECT_NE(tail.back(), '\\') << bytes;
    }
    EXPECT_EQ(joined, text);
  }
}

TEST(TextChunks, ReadIntoTakesThePeekedBytesFirst) {
  LX_File_Reader file;
  ASSERT_TRUE(file.Open(write_file("0123456789").c_str()));
  EXPECT_EQ(file.Peek(4).size(), 4u);
  char bytes[16] = {};
  // Four bytes come from the peek and two from the file; a peek that consumed its bytes would make
  // this start at "4".
  EXPECT_EQ(file.Read_Into(bytes, 6), 6u);
  EXPECT_EQ(std::string(bytes, 6), "012345");
  EXPECT_EQ(file.Read_Into(bytes, 16), 4u);
  EXPECT_EQ(std::string(bytes, 4), "6789");
  EXPECT_EQ(file.Position(), 10u);
  EXPECT_FALSE(file.Error());
}

class TextChunkWorkers : public rt_test::WithScene {
 protected:
  // Runs also when an ASSERT leaves the test in mid-loop, so neither the chunk size nor the
  // installed workers reach the next test. After a full run the workers are uninstalled here a
  // second time.
  void TearDown() override {
    LX_Set_Text_Chunk_Bytes(0);
    test_threads::uninstall();
    WithScene::TearDown();
  }
};

struct Counted {
  std::vector<std::string> lines;
  std::thread::id worker;
};

TEST_F(TextChunkWorkers, ResultsAreTakenInTheFilesOrder) {
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line " + std::to_string(i) + (i % 3 ? "\n" : "\r\n");
  const std::string path = write_file(text);
  for (int processors : {1, 4}) {
    test_threads::install(processors);
    LX_Set_Text_Chunk_Bytes(97);
    LX_File_Reader file;
    ASSERT_TRUE(file.Open(path.c_str()));
    std::vector<std::string> taken;
    std::set<std::thread::id> workers;
    // The first chunk's worker waits (a while at most) for another to
    // start a chunk: on a busy machine one worker could otherwise take
    // them all before the others wake.
    std::atomic<int> started{0};
    // The first callback runs on the workers and writes only its own result and the atomic
    // counter. The second fills taken and workers without a lock, so it relies on never being run
    // twice at once.
    LX_Parse_Text_Chunks<Counted>(
        file, "test",
        [&](const LX_Text_Chunk& chunk, Counted& out) {
          // The increment picks exactly one chunk to wait. With one processor no second worker
          // could come, and the wait would last until its deadline.
          if (started++ == 0 && processors > 1) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(vx_test_support::kHangSeconds);
            while (started < 2 && std::chrono::steady_clock::now() < until)
              std::this_thread::sleep_for(std::chrono::milliseconds(1));
          }
          out.lines.clear();
          out.worker = std::this_thread::get_id();
          const char* p = chunk.bytes.get();
          const char* end = p + chunk.size;
          std::string_view line;
          while (LX_Next_Chunk_Line(p, end, line)) out.lines.emplace_back(line);
        },
        [&](const LX_Text_Chunk&, const Counted& in) {
          taken.insert(taken.end(), in.lines.begin(), in.lines.end());
          workers.insert(in.worker);
        });
    // The vectors are compared element by element, so a chunk taken out of turn fails even when no
    // line is lost.
    EXPECT_EQ(taken, reader_lines(text)) << processors;
    if (processors > 1) EXPECT_GT(workers.size(), 1u);
    test_threads::uninstall();
  }
}

}  // namespace
