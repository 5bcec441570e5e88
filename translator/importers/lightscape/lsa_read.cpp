// The Lightscape file reader: free-form text of a 4 x 4 matrix (read and
// not used), four counts, then records ("t", "q", "tm", "qm") of coloured
// vertices until the end of the file. Keywords are the first two
// characters of a word, as the format has always been scanned; a keyword
// of another letter has no data, so what follows it is read as keywords.
#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/common/import_numbers.h"
#include "translator/importers/common/word_reader.h"
#include "translator/importers/lightscape/lsa_import.h"

namespace {

// The fewest bytes a vertex takes ("0 0 0 0"), to size nothing beyond what
// the file can hold.
constexpr std::uint64_t kMinVertexBytes = 7;

// Stands in the order of LSA_Data::counted, so one index picks both a count and its name.
const char* const kKinds[] = {"triangles", "quadrilaterals", "triangle meshes", "quadrilateral meshes"};

// Takes every word from words_ in file order: header() fills the counts, Run() dispatches on the
// keywords, and polygon() and read_mesh() both leave the corners to vertices(). A failure is
// reported once, where it is found, and passed up as false; data_ may then be partly filled.
class LSA_Reader {
 public:
  LSA_Reader(LX_File_Reader& file, LSA_Data& data) : file_(file), words_(file), data_(data) {}

  bool Run() {
    if (!header()) return false;
    report_contents();
    const std::int64_t total = data_.counted[0] + data_.counted[1] + data_.counted[2] + data_.counted[3];
    reserve(data_.triangles, 3 * data_.counted[0]);
    reserve(data_.quadrilaterals, 4 * data_.counted[1]);
    long long keywords = 0;
    std::string_view keyword;
    while (words_.Next(&keyword, 2)) {
      // Polls on the first keyword and on every hundredth after it. Keywords of unknown letters
      // count too, so a long stretch of them can still be interrupted.
      if (keywords++ % 100 == 0) poll(total);
      const char first = keyword[0];
      // The length is tested first because a one-letter keyword has no second character to look
      // at. "tm" is a mesh, while "t" and "tr" both mean a single triangle.
      const bool mesh = keyword.size() == 2 && keyword[1] == 'm';
      if (first == 't' && !mesh) {
        if (!polygon(0, 3, data_.triangles)) return false;
      } else if (first == 'q' && !mesh) {
        if (!polygon(1, 4, data_.quadrilaterals)) return false;
      } else if ((first == 't' || first == 'q') && mesh) {
        if (!read_mesh(first == 't' ? LSA_Mesh_Kind::Triangles : LSA_Mesh_Kind::Quadrilaterals)) return false;
      }
    }
    // These divisions leave no remainder: a polygon that breaks off makes Run() return before this
    // point, so the lists hold whole polygons here.
    const std::size_t read[4] = {data_.triangles.size() / 3, data_.quadrilaterals.size() / 4,
                                 count_meshes(LSA_Mesh_Kind::Triangles),
                                 count_meshes(LSA_Mesh_Kind::Quadrilaterals)};
    // Too few records is only worth a warning, and what was read is used. Too many is an error,
    // raised by polygon() at the first extra one.
    for (int k = 0; k < 2; ++k)
      if (static_cast<std::int64_t>(read[k]) < data_.counted[k])
        Import_IO_Report_Error(LX_WARNING, LX_Format("%s: the header counts %" PRId64 " %s, the file holds %zu.\n",
                                                     kLsaConvertName, data_.counted[k], kKinds[k], read[k]));
    // Meshes are compared as one sum, as in read_mesh(): a header of 2 triangle and 1
    // quadrilateral meshes is met by a file with 1 and 2.
    if (static_cast<std::int64_t>(data_.meshes.size()) < data_.counted[2] + data_.counted[3])
      Import_IO_Report_Error(LX_WARNING, LX_Format("%s: the header counts %" PRId64 " meshes, the file holds %zu.\n",
                                                   kLsaConvertName, data_.counted[2] + data_.counted[3],
                                                   data_.meshes.size()));
    return true;
  }

 private:
  // The result is false in every case, so a caller can report and leave with a single return
  // statement.
  bool fail(const std::string& why) {
    Import_IO_Report_Error(LX_RECOVERABLE, std::string(kLsaConvertName) + ": " + why);
    return false;
  }

  bool header() {
    std::string_view word;
    // The values are dropped, but they must be read to reach the counts, and a word that is not a
    // number shows that the file is of another kind.
    for (int i = 0; i < 16; ++i) {
      double value;
      if (!words_.Next(&word) || !Import_Parse_Double(word, &value))
        return fail("the file does not begin with the 16 numbers of a matrix.\n");
    }
    for (std::int64_t& count : data_.counted) {
      if (!words_.Next(&word) || !Import_Parse_Integer(word, &count))
        return fail("the four counts of triangles, quadrilaterals and meshes do not follow the matrix.\n");
      // Must come before the unsigned comparison below, where -1 would turn into a huge number and
      // be reported as too large instead of negative.
      if (count < 0) return fail(LX_Format("the header gives a negative count (%" PRId64 ").\n", count));
      // Every record takes bytes of its own: a larger count is a damaged
      // header, and would overflow the sums made of the counts.
      if (static_cast<std::uint64_t>(count) > file_.Size())
        return fail(LX_Format("the header count %" PRId64 " is more than a file of %" PRIu64 " bytes can hold.\n", count,
                              static_cast<std::uint64_t>(file_.Size())));
    }
    return true;
  }

  // The counts go to the error stream, even when the front end is quiet.
  void report_contents() const {
    // Flushing first keeps earlier standard output ahead of this text when both streams go to the
    // same place.
    std::fflush(stdout);
    std::fprintf(stderr, "File contents:\n");
    std::fprintf(stderr,
                 "\tTriangles: %" PRId64 "\n\tQuadrilaterals: %" PRId64 "\n\tTriangle meshes: %" PRId64
                 "\n\tQuadrilateral meshes: %" PRId64 "\n\n",
                 data_.counted[0], data_.counted[1], data_.counted[2], data_.counted[3]);
  }

  // Room for what the header counts, but never more than the file can hold.
  void reserve(std::vector<LSA_Vertex>& list, std::int64_t vertices) {
    // A file of 700 bytes has room for at most 100 vertices, so a header counting 300 triangles
    // reserves 100 and not 900. This only saves regrowing; push_back still extends the list as
    // needed.
    const std::uint64_t most = file_.Size() / kMinVertexBytes;
    list.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(static_cast<std::uint64_t>(vertices), most)));
  }

  void poll(std::int64_t total) {
    // The progress record holds 32-bit numbers, so larger positions, sizes and totals are shown as
    // INT32_MAX instead of wrapping to negative values.
    auto clamp = [](std::int64_t v) { return static_cast<std::int32_t>(v > INT32_MAX ? INT32_MAX : v); };
    Import_Progress_Record record{20, clamp(static_cast<std::int64_t>(words_.Position())),
                                  clamp(static_cast<std::int64_t>(file_.Size())), 0, clamp(total)};
    if (Import_IO_Check_For_Abort(&record)) Import_IO_Abort_Import("user abort");
  }

  // Appends n vertices to out, each three coordinates and a colour. On failure the vertices
  // already read stay in the list, so the caller has to give up and not use it.
  bool vertices(std::int64_t n, std::vector<LSA_Vertex>& out, const char* record) {
    // Kept from the start because a record may run over several lines; the messages name the line
    // where it began.
    const long long line = words_.Line();
    for (std::int64_t i = 0; i < n; ++i) {
      LSA_Vertex v{};
      std::string_view word;
      float* xyz[3] = {&v.x, &v.y, &v.z};
      for (float* c : xyz) {
        if (!words_.Next(&word) || !Import_Parse_Float(word, c))
          return fail(LX_Format("vertex %" PRId64 " of the %s record on line %lld is missing or not a number.\n",
                                i + 1, record, line));
        if (!LX_Number_Held(*c)) LX_Refuse_Number("Lightscape", file_.Path().c_str(), words_.Line(), word);
      }
      std::int64_t colour = 0;
      if (!words_.Next(&word) || !Import_Parse_Integer(word, &colour))
        return fail(LX_Format("the colour of vertex %" PRId64 " of the %s record on line %lld is missing or not a "
                              "whole number.\n",
                              i + 1, record, line));
      // Keeps the low 32 bits, of which the lower three bytes are the colour: 255 is full red,
      // 16711680 (0xff0000) full blue, and -1 comes out as white.
      v.colour = static_cast<std::uint32_t>(colour);
      out.push_back(v);
    }
    return true;
  }

  bool polygon(int kind, int corners, std::vector<LSA_Vertex>& out) {
    // Tested before anything is read. With a count of 2 and 6 triangle vertices in the list, 6 / 3
    // = 2 is not below the count, so a third triangle is refused.
    if (static_cast<std::int64_t>(out.size() / static_cast<std::size_t>(corners)) >= data_.counted[kind])
      return fail(LX_Format("the file holds more %s than its header counts (%" PRId64 "), the first extra one on "
                            "line %lld.\n",
                            kKinds[kind], data_.counted[kind], words_.Line()));
    return vertices(corners, out, kind == 0 ? "triangle" : "quadrilateral");
  }

  bool read_mesh(LSA_Mesh_Kind kind) {
    const bool triangles = kind == LSA_Mesh_Kind::Triangles;
    const char* record = triangles ? "\"tm\"" : "\"qm\"";
    const long long line = words_.Line();
    if (static_cast<std::int64_t>(data_.meshes.size()) >= data_.counted[2] + data_.counted[3])
      return fail(LX_Format("the file holds more meshes than its header counts (%" PRId64 "), the first extra one on "
                            "line %lld.\n",
                            data_.counted[2] + data_.counted[3], line));
    std::string_view word;
    std::int64_t n = 0;
    if (!words_.Next(&word) || !Import_Parse_Integer(word, &n))
      return fail(LX_Format("the %s record on line %lld has no vertex count.\n", record, line));
    const std::int64_t least = triangles ? 3 : 4;
    if (n < least)
      return fail(LX_Format("the %s record on line %lld has %" PRId64 " vertices; it needs at least %" PRId64 ".\n",
                            record, line, n, least));
    // Catches an impossible count before the vertices are read. With 70 bytes left, 70 / 7 + 1 =
    // 11 vertices pass and 12 do not. The first test also guarantees that n fits the 32-bit count
    // of LSA_Mesh.
    if (n > INT32_MAX || static_cast<std::uint64_t>(n) > words_.Remaining() / kMinVertexBytes + 1)
      return fail(LX_Format("the %s record on line %lld announces %" PRId64 " vertices, more than the rest of the "
                            "file holds.\n",
                            record, line, n));
    // All meshes share one vertex list, so the start is noted before this one's vertices go in:
    // after a first mesh of 5 it is 5. The mesh is recorded only once they are complete, so no
    // entry reaches past the list.
    const std::size_t first = data_.mesh_vertices.size();
    if (!vertices(n, data_.mesh_vertices, record)) return false;
    data_.meshes.push_back({kind, static_cast<std::int32_t>(n), first});
    return true;
  }

  std::size_t count_meshes(LSA_Mesh_Kind kind) const {
    std::size_t n = 0;
    for (const LSA_Mesh& m : data_.meshes) n += m.kind == kind;
    return n;
  }

  // The file and the data belong to the caller and must outlive the reader.
  LX_File_Reader& file_;
  Import_Word_Reader words_;
  LSA_Data& data_;
};

}  // namespace

// The text is started before the reader takes its first word. After false the data may hold part
// of the file and should not be sent.
bool LSA_Read(LX_File_Reader& file, LSA_Data& data) {
  LX_Start_Text(file, "Lightscape");
  LSA_Reader reader(file, data);
  return reader.Run();
}
