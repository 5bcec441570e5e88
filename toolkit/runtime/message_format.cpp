// Parses printf conversions into argument kinds (see message_format.h).
#include "toolkit/runtime/message_format.h"

#include <cstring>

// Reduces a printf format to a string of letters, one per argument, so that two formats can be
// compared as plain strings. LX_Format_Compatible runs the parser on both texts, while
// LX_Bound_Format_Fields walks the same flags, width and precision but rewrites the text instead
// of judging it. The last two functions are an escape and its inverse for texts kept one to a
// line. No state is kept between calls.
bool LX_Format_Arguments(const char* format, std::string* kinds) {
  std::string out;
  if (!format) return false;
  for (const char* p = format; *p; ++p) {
    if (*p != '%') continue;
    ++p;
    if (*p == '%') continue;
    while (*p && std::strchr("-+ #0'", *p)) ++p;
    // A star takes an int from the argument list ahead of the value itself, so "%*.*f" gives
    // "iid".
    if (*p == '*') {
      out += 'i';
      ++p;
    } else {
      const char* digits = p;
      while (*p >= '0' && *p <= '9') ++p;
      // Digits may be a width or an argument number, and only a '$' after them tells. The letters
      // stand for arguments in the order they are read, which "%2$s" would break.
      if (*p == '$' && p != digits) return false;  // positional arguments
    }
    if (*p == '.') {
      ++p;
      if (*p == '*') {
        out += 'i';
        ++p;
      } else {
        while (*p >= '0' && *p <= '9') ++p;
      }
    }
    // Length modifier.
    char length = 0;
    // The doubled letters must be tried first: otherwise "%lld" would take one 'l' as its length
    // and the other as an unknown conversion. 'H' and 'q' are marks used only within this
    // function.
    if (p[0] == 'h' && p[1] == 'h') p += 2, length = 'H';
    else if (p[0] == 'l' && p[1] == 'l') p += 2, length = 'q';
    else if (*p && std::strchr("hlLqjzt", *p)) length = *p++;
    const char c = *p;
    // A text that ends inside a conversion, such as "50%", must leave here, before the loop's ++p
    // steps past the terminator.
    if (!c) return false;
    switch (c) {
      case 'd': case 'i': case 'u': case 'o': case 'x': case 'X':
        // A variadic call promotes char and short to int, so "%hhd", "%hd" and "%d" consume the
        // same argument. Signed and unsigned share a letter too.
        if (length == 0 || length == 'h' || length == 'H') out += 'i';
        else if (length == 'l') out += 'l';
        else if (length == 'q') out += 'L';
        else if (length == 'j' || length == 'z' || length == 't') out += length;
        else return false;
        break;
      case 'c':
        if (length) return false;
        out += 'i';
        break;
      case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
        if (length == 0 || length == 'l') out += 'd';
        else if (length == 'L') out += 'D';
        else return false;
        break;
      case 's':
        if (length) return false;
        out += 's';
        break;
      case 'p':
        if (length) return false;
        out += 'p';
        break;
      default:
        return false;  // %n among them: it writes through an argument
    }
  }
  // Written on success only: after a false return the caller's string is as it was.
  if (kinds) *kinds = std::move(out);
  return true;
}

bool LX_Format_Compatible(const char* candidate, const char* builtin) {
  std::string want, have;
  if (!LX_Format_Arguments(candidate, &have)) return false;
  if (!builtin) return have.empty();
  return LX_Format_Arguments(builtin, &want) && want == have;
}

std::string LX_Bound_Format_Fields(std::string_view format, int most) {
  std::string out;
  out.reserve(format.size());
  // Copies the digits at `i` (a width or a precision), no more than `most`.
  const auto number = [&](std::size_t& i) {
    const std::size_t start = i;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
    const std::string_view digits = format.substr(start, i - start);
    long long value = 0;
    // The value stops growing once it passes `most`, so a long run of digits cannot overflow it.
    // With `most` 500, "99999" goes 9, 99, 999, stays there and is written as "500".
    for (const char d : digits) value = value > most ? value : value * 10 + (d - '0');
    out += value > most ? std::to_string(most) : std::string(digits);
  };
  for (std::size_t i = 0; i < format.size();) {
    out += format[i];
    if (format[i++] != '%') continue;
    // Both signs are copied together, or the second would be taken for the start of a conversion.
    if (i < format.size() && format[i] == '%') {
      out += format[i++];
      continue;
    }
    while (i < format.size() && std::strchr("-+ #0'", format[i]) && format[i] != '\0') out += format[i++];
    number(i);
    if (i < format.size() && format[i] == '.') {
      out += format[i++];
      number(i);
    }
  }
  return out;
}

std::string LX_Message_File_Text(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  for (const char c : text) {
    switch (c) {
      case '\n': line += "\\n"; break;
      case '\t': line += "\\t"; break;
      case '\r': line += "\\r"; break;
      case '\\': line += "\\\\"; break;
      default: line += c;
    }
  }
  return line;
}

std::string LX_Message_From_File(std::string_view line_text) {
  std::string text;
  text.reserve(line_text.size());
  for (std::size_t i = 0; i < line_text.size(); ++i) {
    const char c = line_text[i];
    const char next = i + 1 < line_text.size() ? line_text[i + 1] : '\0';
    // A recognised pair is consumed whole, so an escaped backslash followed by 'n' reads back as a
    // backslash and an 'n', not as a line feed.
    const char* made = c != '\\' ? nullptr : next == 'n' ? "\n" : next == 't' ? "\t" : next == 'r' ? "\r"
                                                : next == '\\' ? "\\" : nullptr;
    if (made) {
      text += made;
      ++i;
    } else {
      text += c;
    }
  }
  return text;
}
