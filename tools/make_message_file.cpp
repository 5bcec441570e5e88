// Writes the message file that lists every built-in message text
// (lumora1.msg, shipped in the runtime folder beside vx, where the
// toolkit's message search finds it): a build step, so that the file holds
// exactly the texts the program was built with.
#include <cstdio>
#include <fstream>

#include "toolkit/runtime/messages.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <message file to write>\n", argv[0]);
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << LX_Message_File_Listing();
  out.close();
  return out ? 0 : 1;
}
