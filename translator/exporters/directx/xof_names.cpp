// Names and matrices of a ".x" file: legal and unique frame, mesh and
// material names, and the matrix of a FrameTransformMatrix in either form.
#include <cmath>

#include "toolkit/runtime/api/lx_tokens.h"
#include "translator/exporters/directx/xof_export.h"
#include "translator/frontend/export_names.h"

namespace {

// Turns arbitrary scene names into names made of ASCII letters, digits and underscores, and writes
// names and matrices to the shared export state's output. A unique name is made legal first and
// only then passed to the uniqueness helper. Writing a name swaps illegal characters one for one
// and does nothing about duplicates.
bool legal_character(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

}  // namespace

// The suffix goes first, then outer blanks, then the special cases: "Box#12" gives "Box", "2 in"
// gives "n_2_in", and "#7" is empty by then and gives "a".
std::string LX_XOF_Make_Legal_Name(std::string_view name) {
  // The suffix "#digits" that unique handle names carry.
  const std::size_t hash = name.rfind('#');
  if (hash != std::string_view::npos) {
    bool digits = true;
    for (std::size_t i = hash + 1; i < name.size(); ++i)
      if (name[i] < '0' || name[i] > '9') digits = false;
    if (digits) name = name.substr(0, hash);
  }
  while (!name.empty() && (name.front() == ' ' || name.front() == '\t')) name.remove_prefix(1);
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.remove_suffix(1);
  std::string legal;
  if (name.empty()) {
    legal = "a";
  } else if (name == "default") {
    legal = "xof_default";
  } else {
    if (name.front() >= '0' && name.front() <= '9') legal = "n_";
    legal.append(name);
  }
  for (char& c : legal)
    if (!legal_character(c)) c = '_';
  return legal;
}

std::string LX_XOF_Unique_Name(LdToken kind, std::string_view name) {
  std::string unique;
  LX_Export_MakeNameUnique(kind, LX_XOF_Make_Legal_Name(name).c_str(), unique, 1, 1);
  return unique;
}

void LX_XOF_Write_Name(std::string_view name) {
  std::string legal(name);
  for (char& c : legal)
    if (!legal_character(c)) c = '_';
  xof.out->Put(legal);
}

void LX_XOF_Write_Matrix(const LdMatrix& m) {
  if (xof_binary()) {
    LX_XOF_Bin_List_Head(XOF_TOKEN_FLOAT_LIST, 16);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) LX_XOF_Bin_Float(m.m[r][c]);
    return;
  }
  Export_IO_File& out = *xof.out;
  for (int r = 0; r < 4; ++r) {
    out.Put("\t\t");
    for (int c = 0; c < 4; ++c) {
      const float v = m.m[r][c];
      // Tiny values of either sign become a plain 0.0, so rounding noise doesn't reach the text.
      if (std::fabs(v) < 1e-6f) {
        out.Put("0.0");
      } else {
        out.Put_F(v);
      }
      // Fifteen values are followed by a comma, and only the last by the closing semicolons.
      out.Put(r == 3 && c == 3 ? ";;" : ", ");
    }
    out.Newline();
  }
}
