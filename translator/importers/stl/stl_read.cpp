// The binary form of an STL file and the form test: solids of an 80-byte
// header, a facet count and 50-byte facets. Everything is read through the
// bounded file reader; a count from the file is checked against the bytes
// that remain before it sizes anything, and a solid the file ends inside
// keeps the facets it holds whole.
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/stl/stl_import.h"

namespace {

constexpr std::size_t kHeaderBytes = 84;
constexpr std::size_t kFacetBytes = 50;
// Facets decoded per block read.
constexpr std::size_t kFacetsPerBlock = 4096;

Import_Progress_Record progress_record(const LX_File_Reader& file) {
  auto clamp = [](std::uint64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
  return {20, clamp(file.Position()), clamp(file.Size()), static_cast<std::int32_t>(stl_counts.solids),
          static_cast<std::int32_t>(stl_counts.facets)};
}

// The next n bytes, false at the end of the file; a read that fails is no
// end of the file.
bool read_bytes(LX_File_Reader& file, std::size_t n, LX_Byte_Cursor* out) {
  if (file.Read(n, out)) return true;
  if (file.Error()) LX_Read_Failed(kStlKind, file.Path().c_str(), file.Error_Number());
  return false;
}

void report_unread(const LX_File_Reader& file, std::uint64_t from) {
  const std::uint64_t left = file.Size() > from ? file.Size() - from : 0;
  if (left > 0)
    Import_IO_Report_Error(LX_WARNING, LX_Format("%s: %lld bytes after the last solid were not read.\n", kStlEntryName,
                                                 static_cast<long long>(left)));
}

// A solid the file ends inside keeps its whole facets; one cut before its
// first facet, with no solid before it, leaves nothing to read.
void report_cut_solid(const LX_File_Reader& file, std::uint64_t announced, std::uint64_t kept,
                      std::uint64_t cut_bytes) {
  const std::string where =
      LX_Format("inside solid %ld, which announces %llu facet%s", stl_counts.solids + (kept == 0 ? 1 : 0),
                static_cast<unsigned long long>(announced), announced == 1 ? "" : "s");
  STL_Report_Cut_Solid(file.Path(), LX_Byte_Place(file.Size()), where, static_cast<long long>(kept), stl_counts.solids,
                       cut_bytes ? LX_Format(", the %llu bytes of the facet cut off there are left out",
                                             static_cast<unsigned long long>(cut_bytes))
                                 : std::string());
}

}  // namespace

void STL_Poll_Progress(const LX_File_Reader& file) {
  Import_Progress_Record record = progress_record(file);
  if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
}

bool STL_Is_Binary(std::span<const unsigned char> head, std::uint64_t file_size) {
  // A file exactly as long as its facet count says is a binary solid,
  // whatever its numbers look like.
  if (head.size() >= kHeaderBytes) {
    LX_Byte_Cursor count(head.subspan(80, 4));
    const std::uint64_t facets = count.U32_LE();
    if (file_size == kHeaderBytes + kFacetBytes * facets) return true;
  }
  // A byte-order mark starts text: its bytes are not counted. UTF-16 text
  // (whose every other byte is a NUL) is read as text, which refuses it;
  // a header and count that only begin like it are a binary solid's.
  if (LX_Is_UTF16_Text(head, kHeaderBytes)) return false;
  head = head.subspan(LX_Byte_Order_Mark_Length(head));
  // Text has no NUL byte; the header and the count of a binary solid
  // nearly always do.
  for (unsigned char c : head)
    if (c == 0) return true;
  std::uint64_t high = 0;
  for (unsigned char c : head) high += c >= 128;
  std::uint64_t threshold = file_size / 16 < 200 ? file_size / 16 : 200;
  return high > threshold;
}

void STL_Read_Binary(LX_File_Reader& file, const std::string& root) {
  // A corner the scene cannot hold refuses the file; the normals, which
  // are not read, do not.
  file.Refuse_Numbers_Not_Held(kStlKind);
  STL_Solid solid;
  std::vector<LdVector> corners(3 * kFacetsPerBlock);
  for (;;) {
    // Bytes from here on that make no solid with a whole facet are said.
    const std::uint64_t solid_start = file.Position();
    LX_Byte_Cursor header;
    if (!read_bytes(file, kHeaderBytes, &header)) {
      // A file cut inside its first header holds nothing; bytes after a
      // solid too few for another header are only counted.
      if (solid_start == 0)
        LX_Report_Cut_File(kStlEntryName, kStlKind, file.Path().c_str(), LX_Byte_Place(file.Size()),
                           "inside the 84-byte header of its first solid", "");
      report_unread(file, solid_start);
      break;
    }
    header.Skip(80);
    const std::uint64_t announced = header.U32_LE();
    const std::uint64_t whole = file.Remaining() / kFacetBytes;
    if (announced == 0) {
      // An empty solid first, or at the very end, is one, and bytes after
      // it are not. A later count of 0 with bytes after it is no solid: the
      // solid before held more facets than it said, and its count word is
      // one of theirs, so the bytes not read begin where it would.
      const bool solid = solid_start == 0 || file.Remaining() == 0;
      report_unread(file, solid ? file.Position() : solid_start);
      break;
    }
    if (whole == 0) {
      // A solid cut before its first facet.
      report_cut_solid(file, announced, 0, file.Remaining());
      break;
    }
    const std::uint64_t facets = announced < whole ? announced : whole;
    ++stl_counts.solids;
    solid.Start_In_Record("stl object", facets);
    std::uint64_t done = 0;
    while (done < facets) {
      const std::uint64_t block = facets - done < kFacetsPerBlock ? facets - done : kFacetsPerBlock;
      LX_Byte_Cursor data;
      // A file that shrank while read ends here.
      if (!read_bytes(file, block * kFacetBytes, &data)) break;
      for (std::uint64_t f = 0; f < block; ++f) {
        if ((done + f) % 500 == 0) STL_Poll_Progress(file);
        data.Skip(12);  // the facet normal is not used
        data.F32_LE_Array(&corners[3 * f].x, 9);
        data.Skip(2);  // attribute word
      }
      solid.Add_Triangles(corners.data(), block);
      done += block;
    }
    stl_counts.facets += static_cast<long>(done);
    stl_counts.vertices += static_cast<long>(3 * done);
    if (done < announced) report_cut_solid(file, announced, done, done == facets ? file.Remaining() : 0);
    stl_output_object(root, solid);
    if (done < announced) break;
  }
}
