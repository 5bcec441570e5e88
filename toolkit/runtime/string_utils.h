// Byte-string helpers of the toolkit: ASCII case folding, comparison,
// searching and trimming, and names made fit for one line of a text file.
// Only 'A'..'Z' and 'a'..'z' change case.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// Copies source to destination with the letters folded, terminated; returns
// the length. Source and destination may be the same buffer.
int string_to_lower(const char* source, char* destination);
int string_to_upper(const char* source, char* destination);
// The text with its letters folded to small ones.
std::string LX_Lower_Case(std::string text);

// Compares after folding capitals to small letters: the difference of the
// first differing pair as unsigned bytes, 0 when equal.
int case_insensitive_strcmp(const char* a, const char* b);

// 1 when pattern occurs in text (exact bytes); an empty pattern always does.
int in_string(const char* text, const char* pattern);

// Looks for pattern in a lower-cased copy of text (the pattern is used as
// given, so a small-letter pattern searches without regard to case). 1 with
// the index of the first occurrence in *position, else 0; also 0 when that
// index does not fit *position.
int search_string(const char* text, const char* pattern, std::int16_t* position);

// Removes leading and trailing blanks and tabs in place; returns the length.
int strip_whitespace(char* text);

// The name as a text file may say it on one line: each control character
// (a line break, a tab, any other byte below 0x20, DEL) becomes '_'. A file
// name written into a header comment, an "mtllib" line or a scene's list
// of objects would otherwise end the line, or the comment, and the rest of
// the name would be read as the file's content.
std::string LX_One_Line_Name(std::string_view name);

// The text as a terminal shows it: each control character but the line
// feed and the tab is written as a caret and a character, as `cat -v`
// writes it ("^[" for an escape, "^A", "^M" for a carriage return, "^?"
// for DEL). A message that names a file, or a name read from one, would
// otherwise hand the terminal an escape sequence to run.
std::string LX_Shown_Text(std::string_view text);
