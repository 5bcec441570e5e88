// The built-in message table: message key -> printf format, compiled in.
#pragma once
#include <string>

struct LX_Message {
  const char* key;
  const char* format;
};

// The built-in format of key, or null when the key has no text.
const char* LX_Builtin_Message(const char* key);

// Every built-in message, for tests that check the table against its use.
const LX_Message* LX_Message_Table(int* count);

// The message file that lists every built-in text (lumora1.msg beside the
// program), one "KEY text" line a message in the table's order, each text
// as a message file holds it.
std::string LX_Message_File_Listing();
