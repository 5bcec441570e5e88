// The values of a trueSpace chunk, read little-endian from inside the
// chunk's own bytes: numbers, vectors, the name field and the two matrix
// blocks, which are turned from trueSpace's Z-up axes into the toolkit's.
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/truespace/cob_messages.h"

// Rows of the product of the two turns: the images of the X, Y and Z axes.
const LdMatrix kCobAxisTurn = {{{-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 1, 0, 0}, {0, 0, 0, 1}}};

// The most significant byte comes first, so 0x506F6C48 reads "PolH". A byte outside printable
// ASCII leaves its '?' in place, so the text is four characters long for every tag.
std::string COB_Tag_Text(std::uint32_t tag) {
  std::string text(4, '?');
  for (int i = 0; i < 4; ++i) {
    const auto c = static_cast<unsigned char>(tag >> (24 - 8 * i));
    if (c >= ' ' && c <= '~') text[static_cast<std::size_t>(i)] = static_cast<char>(c);
  }
  return text;
}

// Does to one vector what kCobAxisTurn does to a row vector: (1, 2, 3) becomes (-1, 3, 2). The
// right side is built from the old values before the assignment, so y and z need no temporary. A
// second call undoes the first, so a vector must be turned just once.
void cob_swap_vector(LdVector* v) { *v = {-v->x, v->z, v->y}; }

LdMatrix COB_Position_Matrix(const float values[12]) {
  // Rows of a column-vector matrix become the columns of ours.
  LdMatrix m;
  // The input is three rows of four, so the translation in values[3], [7] and [11] lands in
  // m.m[3][0] to m.m[3][2].
  for (int row = 0; row < 3; ++row)
    for (int column = 0; column < 4; ++column) m.m[column][row] = values[4 * row + column];
  m.m[0][3] = m.m[1][3] = m.m[2][3] = 0.0f;
  m.m[3][3] = 1.0f;
  return m;
}

LdMatrix COB_Local_Axes_Matrix(const float values[12]) {
  LdMatrix m;
  for (int axis = 0; axis < 3; ++axis) {
    // The origin takes values[0] to [2] and the axes follow, so axis 1 is values[6] to [8]. Each
    // axis is already a row here and is not transposed as in COB_Position_Matrix.
    for (int k = 0; k < 3; ++k) m.m[axis][k] = values[3 + 3 * axis + k];
    m.m[axis][3] = 0.0f;
  }
  for (int k = 0; k < 3; ++k) m.m[3][k] = values[k];
  m.m[3][3] = 1.0f;
  return m;
}

void COB_Chunk_Data::Fail(const char* what) {
  Import_IO_Report_Error(LX_FATAL, LX_Format(kCobFieldPastEnd, COB_Tag_Text(header_.tag).c_str(), noun_,
                                             static_cast<unsigned long>(header_.offset), what,
                                             static_cast<long>(header_.length)));
  Import_IO_Abort_Import(what);  // not reached: a fatal report leaves the import
}

std::uint8_t COB_Chunk_Data::Byte(const char* what) {
  need(1, what);
  return data_.U8();
}

std::uint16_t COB_Chunk_Data::Short(const char* what) {
  need(2, what);
  return data_.U16_LE();
}

std::int16_t COB_Chunk_Data::Signed_Short(const char* what) { return static_cast<std::int16_t>(Short(what)); }

std::int32_t COB_Chunk_Data::Long(const char* what) {
  need(4, what);
  return data_.I32_LE();
}

float COB_Chunk_Data::Float(const char* what) {
  need(4, what);
  return data_.F32_LE();
}

void COB_Chunk_Data::Floats(float* out, std::size_t count, const char* what) {
  if (!data_.F32_LE_Array(out, count)) Fail(what);
}

LdVector COB_Chunk_Data::Vector(const char* what) {
  LdVector v;
  // Relies on x, y and z lying one after the other as floats. The result is still in the file's
  // axes.
  Floats(&v.x, 3, what);
  return v;
}

std::span<const unsigned char> COB_Chunk_Data::Take(std::size_t n, const char* what) {
  need(n, what);
  return data_.Take(n);
}

LX_Byte_Cursor COB_Chunk_Data::Sub(std::size_t n, const char* what) {
  need(n, what);
  return data_.Sub(n);
}

std::int32_t COB_Chunk_Data::Count(const char* what, std::size_t item_bytes) {
  const std::int32_t count = Long(what);
  // The sign is tested first because the cast would turn -1 into a huge unsigned number.
  // Remaining() no longer includes the count's own four bytes.
  if (count < 0 || !LX_Count_Fits(static_cast<std::uint64_t>(count), item_bytes, data_.Remaining())) {
    Import_IO_Report_Error(LX_FATAL, LX_Format(kCobCountPastEnd, COB_Tag_Text(header_.tag).c_str(), noun_,
                                               static_cast<unsigned long>(header_.offset), what,
                                               static_cast<long>(count),
                                               static_cast<unsigned long long>(data_.Remaining())));
    Import_IO_Abort_Import(what);
  }
  return count;
}

std::string COB_Chunk_Data::Name(std::size_t keep, const char* empty_name) {
  const std::int16_t duplicate = Signed_Short("name's duplicate count");
  need(2, "name length");
  const std::int16_t length = static_cast<std::int16_t>(data_.U16_LE());
  if (length < 0) Fail("name length");
  // The whole stored text is consumed even when keep is smaller, so the next field is read from
  // its right place.
  const std::span<const unsigned char> text = Take(static_cast<std::size_t>(length), "name");
  std::size_t n = text.size() < keep ? text.size() : keep;
  if (const void* zero = std::memchr(text.data(), 0, n))
    n = static_cast<std::size_t>(static_cast<const unsigned char*>(zero) - text.data());
  std::string name(reinterpret_cast<const char*>(text.data()), n);
  // The default goes in before the suffix, so a nameless duplicate gets one too. The suffix comes
  // on top of keep: "Cube" with duplicate 2 becomes "Cube,2".
  if (name.empty()) name = empty_name;
  if (duplicate != 0) name += LX_Format(",%d", duplicate);
  return name;
}

LdMatrix COB_Chunk_Data::Local_Axes() {
  float values[12];
  Floats(values, 12, "local axes");
  LdMatrix m = COB_Local_Axes_Matrix(values);
  // The layout function leaves the matrix in the file's axes; the turn is made only here.
  Lx_Matrix_Multiply(1, &m, &kCobAxisTurn, &m);
  return m;
}

LdMatrix COB_Chunk_Data::Position() {
  float values[12];
  Floats(values, 12, "position matrix");
  LdMatrix m = COB_Position_Matrix(values);
  Lx_Matrix_Multiply(1, &m, &kCobAxisTurn, &m);
  return m;
}
