// CAD-3D object names: the check of the stored bytes, and the translation
// into a name the scene can take (single signs become words).
#include <cstring>

#include "translator/importers/cad3d/cad3d_import.h"

namespace {

struct Name_Word {
  char sign;
  const char* word;
};

// A name of one sign below 'A' is replaced by its word.
constexpr Name_Word kNameWords[] = {
    {'!', "exclam"},  {'&', "and"},    {'%', "perc"},     {'$', "dolr"},   {'(', "parenl"}, {')', "parenr"},
    {'?', "quest"},   {'/', "slash"},  {'<', "lthan"},    {'>', "ghan"},   {',', "comma"},  {'.', "period"},
    {'@', "at"},      {'#', "pound"},  {'*', "mult"},     {'-', "minus"},  {'+', "plus"},   {':', "colon"},
    {';', "semicoln"}, {'"', "dquote"}, {'\'', "rquote"}, {'=', "equal"},  {'0', "zero"},   {'1', "one"},
    {'2', "two"},     {'3', "three"},  {'4', "four"},     {'5', "five"},   {'6', "six"},    {'7', "seven"},
    {'8', "eight"},   {'9', "nine"},
};

constexpr std::size_t kNameBytes = 8;

bool replaced(char c) { return (c >= 1 && c <= '/') || (c >= ':' && c <= '@'); }

}  // namespace

bool CAD3D_Read_Name(CAD3D_Words& words, std::string* raw) {
  LX_Byte_Cursor bytes = words.Bytes(kNameBytes + 1);
  raw->clear();
  bool ended = false;
  for (std::size_t i = 0; i < kNameBytes; ++i) {
    const std::uint8_t c = bytes.U8();
    if (c != 0 && (c < 32 || c > 122)) return false;
    if (c == 0) ended = true;
    if (!ended) raw->push_back(static_cast<char>(c));
  }
  return bytes.U8() == 0;
}

std::string CAD3D_Translate_Name(const std::string& raw) {
  std::string name = raw;
  if (name.size() == 1 && name[0] < 'A') {
    for (const Name_Word& w : kNameWords)
      if (w.sign == name[0]) {
        name = w.word;
        break;
      }
  }
  for (std::size_t i = 0; i < name.size() && i < kNameBytes; ++i)
    if (replaced(name[i])) name[i] = '_';
  return name;
}
