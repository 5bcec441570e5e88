// The trueSpace chunk loop: the header test, then two passes over the
// chunks up to the "END " chunk. The first pass collects the materials
// (and lists lights and viewports in the debug file); the second makes the
// scene items. Every chunk's data is checked against the bytes the file
// holds before it is read, and handlers see only their own chunk's bytes.
// In a file cut short the second pass reads the chunks before the cut.
#include <cstring>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/text_format.h"
#include "toolkit/runtime/text_rules.h"
#include "translator/importers/truespace/cob_messages.h"

void cob_read_file(const char* path, LX_File_Reader& file);

namespace {

[[noreturn]] void fatal(const std::string& text) {
  Import_IO_Report_Error(LX_FATAL, text);
  Import_IO_Abort_Import("fatal report");  // not reached
}

const COB_Chunk_Row* find_row(std::uint32_t tag) {
  for (const COB_Chunk_Row& row : kCobChunks)
    if (row.tag == tag) return &row;
  return nullptr;
}

bool accepted(const COB_Chunk_Row& row, const COB_Chunk_Header& h) {
  return h.major == 0 || h.minor == row.accepted[0] || h.minor == row.accepted[1];
}

// The first pass needs the materials only, besides what the debug file
// lists; everything else is passed over by its length.
bool read_in_pass(COB_Chunk_Kind kind, int pass) {
  if (pass == 2) return true;
  if (kind == COB_Chunk_Kind::Material || kind == COB_Chunk_Kind::Texture) return true;
  return cob.debug && (kind == COB_Chunk_Kind::Light || kind == COB_Chunk_Kind::Viewports);
}

constexpr char kCobKind[] = "trueSpace";

void read_failed(LX_File_Reader& file, const char* path) {
  if (file.Error()) LX_Read_Failed(kCobKind, path, file.Error_Number());
}

// The header of the next chunk into h; false when the file ends inside it.
bool read_chunk_header(LX_File_Reader& file, const char* path, COB_Chunk_Header& h) {
  h = {};
  h.offset = file.Position();
  LX_Byte_Cursor c;
  if (!file.Read(kCobChunkHeaderBytes, &c)) {
    read_failed(file, path);
    return false;
  }
  h.tag = c.U32_BE();
  h.major = c.U16_LE();
  h.minor = c.U16_LE();
  h.id = c.I32_LE();
  h.parent = c.I32_LE();
  h.length = c.I32_LE();
  COB_Debug(kCobDebugChunk, static_cast<unsigned>(h.offset), COB_Tag_Text(h.tag).c_str(), static_cast<long>(h.length));
  COB_Debug(kCobDebugParent, static_cast<long>(h.parent), static_cast<long>(h.id), static_cast<int>(h.minor));
  return true;
}

// A chunk passed over: in the debug file; with warnings asked for, a
// refused one in the importer's words, one of an unknown kind (once, in
// the first pass) as every reader says a record it passes over.
void skip_report(const COB_Chunk_Header& h, const char* noun, bool known, const char* path) {
  const std::string line =
      LX_Format(kCobSkipping, static_cast<unsigned>(h.offset), noun, COB_Tag_Text(h.tag).c_str());
  if (cob_print_warnings && known) Import_IO_Report_Error(LX_RECOVERABLE, line);
  if (cob_print_warnings && !known && cob.pass == 1)
    LX_Report_Record_Passed_Over(kCobEntryName, kCobKind, path, LX_Byte_Place(h.offset),
                                 LX_Format("a chunk of the unknown kind '%s', %ld bytes long",
                                           COB_Tag_Text(h.tag).c_str(), static_cast<long>(h.length)));
  COB_Debug("%s\n", line.c_str());
}

// Passes over n bytes that are known to be in the file.
void pass_over(LX_File_Reader& file, std::uint64_t n, const char* path) {
  LX_Byte_Cursor c;
  while (n > 0) {
    const std::size_t most = n < LX_File_Reader::kBlockSize ? static_cast<std::size_t>(n) : LX_File_Reader::kBlockSize;
    if (!file.Read_Some(most, &c)) {
      read_failed(file, path);
      fatal(LX_Format(kCobReadError, kCobEntryName, path));  // the file shrank
    }
    n -= c.Size();
  }
}

// The file's first bytes, where each pass starts: from there on a float
// the scene cannot hold refuses the file, naming its byte.
void read_signature(LX_File_Reader& file, const char* path) {
  file.Refuse_Numbers_Not_Held(kCobKind);
  LX_Byte_Cursor head;
  const std::size_t n = std::strlen(kCobBinarySignature);
  if (!file.Read(kCobHeaderBytes, &head)) {
    read_failed(file, path);
    fatal(kCobNotCob);
  }
  // The ASCII form is refused by its name, also after a byte-order mark.
  const std::size_t mark = LX_Byte_Order_Mark_Length(std::span<const unsigned char>(head.Here(), head.Remaining()));
  if (std::memcmp(head.Here() + mark, kCobAsciiSignature, n) == 0) fatal(kCobAsciiFile);
  if (std::memcmp(head.Here(), kCobBinarySignature, n) != 0) fatal(kCobNotCob);
}

void dispatch(COB_Chunk_Kind kind, COB_Chunk_Data& data, int pass) {
  switch (kind) {
    case COB_Chunk_Kind::Polygon:
      cob_read_polygon_chunk(data);
      break;
    case COB_Chunk_Kind::Group:
      cob_read_group_chunk(data);
      break;
    case COB_Chunk_Kind::Material:
    case COB_Chunk_Kind::Texture:
      cob_read_material_chunk(data, pass);
      break;
    case COB_Chunk_Kind::Light:
      cob_read_light_chunk(data, pass);
      break;
    case COB_Chunk_Kind::Camera:
      cob_read_camera_chunk(data, pass);
      break;
    case COB_Chunk_Kind::Viewports:
      cob_read_viewport_chunk(data, pass);
      break;
    default:
      break;
  }
}

}  // namespace

void cob_read_file(const char* path, LX_File_Reader& file) {
  cob.file_length = file.Size();
  read_signature(file, path);
  Import_IO_MakeSaveAndAttachRootInstance(path, &cob.root);
  cob_clear_materials();
  cob_hierarchy.clear();
  cob.pass = 1;
  // A file cut short: what it ends inside, and where the chunks before the
  // cut end, which the second pass reads up to.
  std::string cut;
  std::uint64_t whole_end = 0;
  const auto second_pass = [&] {
    cob.pass = 2;
    if (!file.Open(path)) fatal(LX_Format(kCobReadError, kCobEntryName, path));
    read_signature(file, path);
    if (cob_remove_redundant_materials) cob_link_duplicate_materials();
  };
  for (;;) {
    if (cob.pass == 2 && !cut.empty() && file.Position() >= whole_end) break;
    COB_Chunk_Header h;
    if (!read_chunk_header(file, path, h)) {
      if (cob.pass == 2) fatal(LX_Format(kCobReadError, kCobEntryName, path));  // the file shrank
      cut = LX_Format("before its \"END \" chunk, inside the chunk header at byte %llu",
                      static_cast<unsigned long long>(h.offset));
      whole_end = h.offset;
      second_pass();
      continue;
    }
    cob.offset = file.Position();
    if (h.tag == kCobEndTag) {
      if (cob.pass == 2) break;
      // The second pass reads the file again from its first chunk.
      second_pass();
      continue;
    }
    const COB_Chunk_Row* row = find_row(h.tag);
    const bool handled = row && accepted(*row, h);
    const char* noun = row ? row->noun : kCobUnknownNoun;
    if (row && !handled) Import_IO_Report_Error(LX_RECOVERABLE, LX_Format(row->refused, h.major, h.minor));
    if (!handled) skip_report(h, noun, row != nullptr, path);
    if (h.length < 0) fatal(LX_Format(kCobUnknownSize, COB_Tag_Text(h.tag).c_str()));
    const auto length = static_cast<std::uint64_t>(h.length);
    if (length > file.Remaining()) {
      if (cob.pass == 2) fatal(LX_Format(kCobReadError, kCobEntryName, path));
      cut = LX_Format("inside chunk '%s' (%s) at byte %llu, which declares %ld bytes of data",
                      COB_Tag_Text(h.tag).c_str(), noun, static_cast<unsigned long long>(h.offset),
                      static_cast<long>(h.length));
      whole_end = h.offset;
      second_pass();
      continue;
    }
    if (!handled || !read_in_pass(row->kind, cob.pass)) {
      pass_over(file, length, path);
      continue;
    }
    LX_Byte_Cursor bytes;
    if (!file.Read(static_cast<std::size_t>(length), &bytes)) {
      read_failed(file, path);
      fatal(LX_Format(kCobReadError, kCobEntryName, path));
    }
    COB_Chunk_Data data(h, bytes, noun);
    dispatch(row->kind, data, cob.pass);
  }
  read_failed(file, path);
  cob_resolve_hierarchy();
  if (cut.empty()) return;
  // The objects, lights and cameras of the chunks before the cut are kept;
  // with none, nothing is.
  COB_Debug("The file is cut short: it ends at byte %llu, %s.\n", static_cast<unsigned long long>(file.Size()),
            cut.c_str());
  LX_Report_Cut_File(kCobEntryName, kCobKind, path, LX_Byte_Place(file.Size()), cut,
                     LX_Kept_Before_Cut({{cob.counts.objects, "object", "objects"},
                                         {cob.counts.lights, "light", "lights"},
                                         {cob.counts.cameras, "camera", "cameras"}}));
}
