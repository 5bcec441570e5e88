// The Python server answers each command with one line, however long, so
// that an answer longer than a buffer leaves the next in step.
#include "tests/support/python_server.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PythonServer, ALongAnswerIsReadWhole) {
  vx_test::Python_Server& server = vx_test::Python_Server::of(std::string(VX_FIXTURES_DIR) + "/serve_reply.py");
  EXPECT_EQ(server.status({"exit", "3"}, "/dev/null"), 3);
  for (const int letters : {4090, 100000}) {
    SCOPED_TRACE(letters);
    const std::string answer = server.run({"fail", std::to_string(letters)}, "/dev/null");
    EXPECT_EQ(answer.size(), 7u + letters);
    EXPECT_TRUE(answer == "error: " + std::string(static_cast<std::size_t>(letters), 'x')) << answer.substr(0, 40);
    EXPECT_EQ(server.status({"exit", "7"}, "/dev/null"), 7);
  }
}

}  // namespace
