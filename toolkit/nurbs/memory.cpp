// Work memories, storage from them, and the kit's error state.
#include <cstring>
#include <limits>
#include <new>

#include "toolkit/nurbs/nlib.h"
#include "toolkit/nurbs/nlib_internal.h"

namespace {

// The error state is per thread: a tessellation on the rendering thread and
// an import on the API thread each read their own last error. The routine
// is a name that stands for the program's life; nothing here needs a
// destructor, which the C library could fail to register when memory ran
// short.
thread_local const char* g_routine = "";
thread_local int g_code = 0;

// Bytes for a count of elements, or 0 when the count is negative or the
// product would not fit.
std::size_t bytes_for(std::int64_t count, std::size_t size) {
  // Halving the limit keeps the product at or below half the range of size_t, so the rounding up
  // in allocate cannot wrap around.
  if (count < 0 || static_cast<std::uint64_t>(count) > std::numeric_limits<std::size_t>::max() / size / 2) return 0;
  return static_cast<std::size_t>(count) * size;
}

}  // namespace

// Keeps the pointer itself, not a copy of the text, so the name must outlive every later read.
void E_seterr(int code, const char* routine) {
  g_code = code;
  g_routine = routine ? routine : "";
}

// Either output may be null when the caller wants only the other. Reading leaves the state as it
// is.
void E_GetNLibError(const char** routine, int* code) {
  if (routine) *routine = g_routine;
  if (code) *code = g_code;
}

void E_clrerr() {
  g_code = 0;
  g_routine = "";
}

namespace nlib {

// The block belongs to mem and is released only with all the others. Growth of the block list
// moves the owning pointers, not the bytes, so addresses handed out earlier stay valid. A refused
// request leaves used unchanged.
void* allocate(NL_Memory* mem, std::int64_t count, std::size_t size, const char* routine) {
  if (!mem) {
    E_seterr(NL_ERR_MEMORY, routine);
    return nullptr;
  }
  std::size_t bytes = bytes_for(count, size);
  // Zero bytes for a positive count means overflow; a count of zero passes and gets the minimum
  // block below.
  if (count > 0 && bytes == 0) {
    E_seterr(NL_ERR_MEMORY, routine);
    return nullptr;
  }
  // Rounds up to a multiple of 16: 20 bytes become 32, and 32 stay 32.
  bytes = (bytes + 15) & ~std::size_t{15};
  if (bytes == 0) bytes = 16;
  // The first test keeps the subtraction from wrapping, and subtracting avoids a sum of used and
  // bytes that could overflow.
  if (bytes > mem->ceiling || mem->used > mem->ceiling - bytes) {
    E_seterr(NL_ERR_MEMORY, routine);
    return nullptr;
  }
  std::unique_ptr<std::byte[]> block(new (std::nothrow) std::byte[bytes]);
  if (!block) {
    E_seterr(NL_ERR_MEMORY, routine);
    return nullptr;
  }
  std::memset(block.get(), 0, bytes);
  void* p = block.get();
  mem->blocks.push_back(std::move(block));
  mem->used += bytes;
  return p;
}

}  // namespace nlib

// Invalidates every pointer obtained from mem but keeps its ceiling and the capacity of its block
// list, which N_enurbs also gives back.
int N_inurbs(NL_Memory* mem) {
  if (!mem) return nlib::fail("N_INURBS", NL_ERR_INPUT);
  mem->blocks.clear();
  mem->used = 0;
  return 0;
}

int N_enurbs(NL_Memory* mem) {
  if (!mem) return nlib::fail("N_ENURBS", NL_ERR_INPUT);
  mem->blocks.clear();
  mem->blocks.shrink_to_fit();
  mem->used = 0;
  return 0;
}

namespace {

// Takes a last index, so n = 3 yields 4 elements; widening before the addition keeps the largest
// int from overflowing.
template <class T>
T* get1(int n, NL_Memory* mem, const char* routine) {
  return static_cast<T*>(nlib::allocate(mem, std::int64_t{n} + 1, sizeof(T), routine));
}

// A row table over one contiguous block of cells. If the cells are refused, the table stays in mem
// until its release.
template <class T>
T** get2(int n, int m, NL_Memory* mem, const char* routine) {
  if (n < 0 || m < 0) {
    E_seterr(NL_ERR_MEMORY, routine);
    return nullptr;
  }
  const std::int64_t rows = std::int64_t{n} + 1, cols = std::int64_t{m} + 1;
  if (cols > std::numeric_limits<std::int64_t>::max() / rows / 64) {
    E_seterr(NL_ERR_MEMORY, routine);
    return nullptr;
  }
  T** index = static_cast<T**>(nlib::allocate(mem, rows, sizeof(T*), routine));
  if (!index) return nullptr;
  T* cells = static_cast<T*>(nlib::allocate(mem, rows * cols, sizeof(T), routine));
  if (!cells) return nullptr;
  // With n = 2 and m = 3 the rows start at cells 0, 4 and 8.
  for (std::int64_t i = 0; i < rows; ++i) index[i] = cells + i * cols;
  return index;
}

}  // namespace

NL_Point3* S_getp1d(int n, NL_Memory* mem) { return get1<NL_Point3>(n, mem, "S_GETP1D"); }
NL_Point3** S_getp2d(int n, int m, NL_Memory* mem) { return get2<NL_Point3>(n, m, mem, "S_GETP2D"); }
double* S_getr1d(int n, NL_Memory* mem) { return get1<double>(n, mem, "S_GETR1D"); }
double** S_getr2d(int n, int m, NL_Memory* mem) { return get2<double>(n, m, mem, "S_GETR2D"); }
double** S_getrma(int n, int m, NL_Memory* mem) { return get2<double>(n, m, mem, "S_GETRMA"); }
int* S_geti1d(int n, NL_Memory* mem) { return get1<int>(n, mem, "S_GETI1D"); }
int** S_geti1p(int n, NL_Memory* mem) { return get1<int*>(n, mem, "S_GETI1P"); }
NL_Curve** S_getcua(int n, NL_Memory* mem) { return get1<NL_Curve*>(n, mem, "S_GETCUA"); }
NL_Curve*** S_getcub(int n, NL_Memory* mem) { return get1<NL_Curve**>(n, mem, "S_GETCUB"); }
NL_Curve**** S_getcuc(int n, NL_Memory* mem) { return get1<NL_Curve***>(n, mem, "S_GETCUC"); }

NL_Curve* S_getcus(NL_Memory* mem) {
  auto* c = static_cast<NL_Curve*>(nlib::allocate(mem, 1, sizeof(NL_Curve), "S_GETCUS"));
  // Zeroed bytes would leave n at 0, which reads as one control point, whereas an empty record has
  // -1.
  if (c) U_inicur(c);
  return c;
}

double*** S_getr3d(int n, int m, int k, NL_Memory* mem) {
  if (n < 0 || m < 0 || k < 0) {
    E_seterr(NL_ERR_MEMORY, "S_GETR3D");
    return nullptr;
  }
  const std::int64_t a = std::int64_t{n} + 1, b = std::int64_t{m} + 1, c = std::int64_t{k} + 1;
  // Dividing bounds a * b before it serves as a divisor, so neither product can overflow.
  if (b > (std::int64_t{1} << 40) / a || c > (std::int64_t{1} << 40) / (a * b)) {
    E_seterr(NL_ERR_MEMORY, "S_GETR3D");
    return nullptr;
  }
  auto*** top = static_cast<double***>(nlib::allocate(mem, a, sizeof(double**), "S_GETR3D"));
  auto** mid = top ? static_cast<double**>(nlib::allocate(mem, a * b, sizeof(double*), "S_GETR3D")) : nullptr;
  auto* cells = mid ? static_cast<double*>(nlib::allocate(mem, a * b * c, sizeof(double), "S_GETR3D")) : nullptr;
  if (!cells) return nullptr;
  for (std::int64_t i = 0; i < a; ++i) {
    top[i] = mid + i * b;
    // With b = 3 and c = 4, top[1][2] starts at cell (3 + 2) * 4 = 20.
    for (std::int64_t j = 0; j < b; ++j) top[i][j] = cells + (i * b + j) * c;
  }
  return top;
}
