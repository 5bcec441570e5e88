// Texture references of written files (export_texture_references.h).
#include "translator/frontend/export_texture_references.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "toolkit/export/output_file.h"
#include "toolkit/images/image_file_type.h"
#include "toolkit/images/image_reader.h"
#include "toolkit/images/image_writer.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/file_identity.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/name_claims.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/run_inputs.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/image_nodes.h"

namespace fs = std::filesystem;

namespace {

// The path with its links resolved as far as it exists: a reader joins a
// reference to the folder it opened the file from, and the system then
// walks "..", so both ends are taken as the system sees them.
fs::path resolved(const std::string& path) {
  std::error_code ec;
  fs::path whole = fs::absolute(path.empty() ? "." : path, ec);
  if (ec) return fs::path(path).lexically_normal();
  fs::path real = fs::weakly_canonical(whole, ec);
  return ec ? whole.lexically_normal() : real;
}

// A written file with no name stands in the working folder.
std::string written_path(const std::string& written_file) {
  return written_file.empty() ? std::string("./-") : written_file;
}

}  // namespace

std::string Export_IO_Path_From(const std::string& written_file, const std::string& path, Texture_Path_Form form) {
  return LX_Path_From(written_file, path, form == Texture_Path_Form::Absolute);
}

namespace {

// A name said on one line, with every character of `stops` (those the
// format's readers stop at or take otherwise) as '_'.
std::string said_name(std::string_view name, std::string_view stops) {
  std::string said = LX_One_Line_Name(name);
  for (char& c : said)
    if (stops.find(c) != std::string_view::npos) c = '_';
  return said;
}

// The target with its last component said so, as the reference names it:
// the converted image is made under that name.
std::string one_line_target(const std::string& target, std::string_view stops = {}) {
  const std::size_t slash = target.find_last_of('/');
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  return target.substr(0, start) + said_name(std::string_view(target).substr(start), stops);
}

Export_Texture_Reference reference_of(const char* image, const std::string& written_file,
                                      const std::string& target, LdToken target_type, Texture_Path_Form form,
                                      const char* caller, const LX_Name_Candidate& numbered, std::string_view stops) {
  Export_Texture_Reference r;
  const std::string source = image ? image : "";
  const std::string name = Export_IO_Image_Given_Name(source);
  // The file the name was resolved to where it was read: never looked for
  // again, from here or from where the program stands.
  const std::string found = LX_Image_Source_File(source.c_str());
  if (found.empty()) {
    r.reference = name;
    LX_Report_Texture_Missing(caller, name.c_str(), written_file, r.reference);
    return r;
  }
  r.source = found;
  LX_Note_Run_Side_Input(found);
  // An absolute name the scene gave, found where it says, stays as given.
  auto source_reference = [&] {
    return LX_Is_Absolute_Name(name) && LX_Same_File(LX_Unix_Separators(name), found) ? name
                                                                       : Export_IO_Path_From(written_file, found, form);
  };
  if (target.empty()) {
    r.reference = source_reference();
    return r;
  }
  if (LX_Same_File(found, target) ||
      (target_type && LX_Image_Writer_Available(target_type) && LX_Texture_Image_Decodes(found))) {
    r.convert = !LX_Same_File(found, target);
    r.target = one_line_target(target, stops);
    if (r.convert && !Export_IO_Claim_Image_Name(found, r.target, numbered, caller, &r.target, stops)) {
      // Refused (reported, and the export fails): nothing is made.
      r.convert = false;
      r.target.clear();
      r.reference = source_reference();
      return r;
    }
    r.reference = Export_IO_Path_From(written_file, r.convert ? r.target : target, form);
    return r;
  }
  r.reference = source_reference();
  Export_IO_Say_Unconverted(caller, name, found, target, written_file, r.reference);
  return r;
}

}  // namespace

void Export_IO_Say_Unconverted(const char* caller, const std::string& name, const std::string& found,
                               const std::string& target, const std::string& written_file,
                               const std::string& reference) {
  // Say what the image is where its type is known but not read (a PNG).
  if (const char* unread = LX_Image_File_Type(found).unread)
    Lx_Report_Error(LX_WARNING, "WARN_EXPORT_TEXTURE_NOT_READ", caller, name.c_str(), unread, target.c_str(),
                    written_file.c_str(), reference.c_str());
  else
    Lx_Report_Error(LX_WARNING, "WARN_EXPORT_TEXTURE_UNCONVERTED", caller, name.c_str(), target.c_str(),
                    written_file.c_str(), reference.c_str());
}

std::string Export_IO_Image_Given_Name(const std::string& source) {
  const LX_Image_Node* n = LX_Image_Node_Found_At(source);
  return n && n->file_name ? n->file_name : source;
}

bool Export_IO_Claim_Image_Name(const std::string& source, const std::string& wanted,
                                const LX_Name_Candidate& numbered, const char* caller, std::string* claimed,
                                std::string_view stops) {
  const std::string owner = LX_Claim_Owner_Of_File(source);
  const std::string first = one_line_target(wanted, stops);
  auto candidate = [&](unsigned n) {
    if (n == 0) return first;
    return one_line_target(numbered ? numbered(n) : LX_Numbered_Name(first, n), stops);
  };
  // A name at which another file the run reads stands (an input, another
  // image of the scene) is passed over: that file is no one's to replace.
  // The source itself standing there is taken by the caller beforehand.
  unsigned skipped = 0;
  auto free_candidate = [&](unsigned n) {
    std::string name = candidate(n + skipped);
    while (!name.empty() && LX_Is_Run_Input(name) && !LX_Same_File(name, source) && skipped < 100000)
      name = candidate(n + ++skipped);
    return name;
  };
  return LX_Claim_First_Free(owner.empty() ? "image " + source : owner, free_candidate, "texture image", caller,
                             claimed);
}

Export_Texture_Reference Export_IO_Texture_Reference(const char* image, const std::string& written_file,
                                                     const std::string& target, LdToken target_type,
                                                     Texture_Path_Form form, const char* caller,
                                                     const LX_Name_Candidate& numbered, std::string_view stops) {
  Export_Texture_Reference r = reference_of(image, written_file, target, target_type, form, caller, numbered, stops);
  // A name read from a binary file may hold a line break: written as it
  // stands it would end the line, or the comment, that names it; and a
  // character the format's readers stop at would cut it there.
  const std::string one_line = said_name(r.reference, stops);
  if (one_line == r.reference || r.convert || r.source.empty()) {
    r.reference = one_line;
    return r;
  }
  // Said on one line, the name would name another file, or none: the
  // image goes beside the written file under the name said.
  const fs::path source_name = fs::path(r.source).filename();
  const std::string copy = (resolved(written_path(written_file)).parent_path() / source_name).string();
  std::string claimed;
  const int refused = LX_Refused_Outputs();
  if (!Export_IO_Claim_Image_Name(r.source, copy, {}, caller, &claimed, stops)) {
    r.reference = one_line;
    return r;
  }
  if (!Export_IO_Copy_Texture_Image(r.source, claimed, caller)) {
    // Reported; the export of the scene that would name it fails too.
    if (LX_Refused_Outputs() == refused) LX_Count_Refused_Output();
    r.reference = one_line;
    return r;
  }
  r.reference = Export_IO_Path_From(written_file, claimed, form);
  return r;
}

Export_Image_Key Export_IO_Image_Key(const std::string& image) {
  Export_Image_Key key;
  if (const LX_Image_Node* n = LX_Image_Node_Found_At(image)) {
    key.file.device = static_cast<dev_t>(n->found_device);
    key.file.inode = static_cast<ino_t>(n->found_inode);
  } else if (const std::string found = LX_Image_Source_File(image.c_str());
             found.empty() || !LX_Identify_File(found, &key.file)) {
    // A name that found no file is kept by its spelling, never by a file
    // of that name where the program stands.
    key.unfound = image;
  }
  return key;
}

bool Export_IO_Short_Texture_File(const std::string& source, const std::string& folder, const std::string& stem,
                                  const std::string& extension, std::size_t room, bool copy, const char* caller,
                                  std::string* file) {
  // Room for a number ("_" and up to six digits) and the extension.
  constexpr std::size_t kNumber = 7;
  const int refused = LX_Refused_Outputs();
  auto fail = [&] {
    if (LX_Refused_Outputs() == refused) LX_Count_Refused_Output();
    return false;
  };
  if (stem.empty() || room < extension.size() + kNumber + 1) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FN_TOO_LONG", caller, static_cast<int>(room));
    return fail();
  }
  const std::string cut = stem.substr(0, std::min(stem.size(), room - extension.size() - kNumber));
  if (!Export_IO_Claim_Image_Name(source, folder + cut + extension, {}, caller, file)) return fail();
  if (copy && !Export_IO_Copy_Texture_Image(source, *file, caller)) return fail();
  return true;
}

bool Export_IO_Copy_Texture_Image(const std::string& source, const std::string& target, const char* caller) {
  if (LX_Same_File(source, target)) return true;
  // A copy this run made of this source is that copy for the rest of the
  // run: taken as it stands, never copied again or backed up.
  const std::string made = LX_Made_From(source, "copied");
  if (LX_Is_Run_Output_Made_As(target, made)) return true;
  std::string why;
  FILE* in = LX_Open_Named_File(source.c_str(), "rb", &why, LX_IMAGE_FILE_BOUND);
  if (!in) {
    LX_Report_File_Not_Read(caller, "texture image", source.c_str(), errno == ENOENT ? std::string() : why);
    return false;
  }
  LX_Output_File out;
  if (!out.Open(target, caller)) {
    REMOTE_FCLOSE(in);
    return false;
  }
  char buffer[1 << 16];
  int read_error = 0;
  for (;;) {
    errno = 0;
    const std::size_t n = REMOTE_FREAD(buffer, 1, sizeof buffer, in);
    const int error = errno;
    if (n > 0 && REMOTE_FWRITE(buffer, 1, n, out.Stream()) != n) break;
    if (n < sizeof buffer) {
      if (REMOTE_FERROR(in)) read_error = error ? error : EIO;
      break;
    }
  }
  REMOTE_FCLOSE(in);
  if (read_error) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_READ_CAUSE", caller, "texture image", source.c_str(),
                    std::strerror(read_error));
    out.Discard();
    return false;
  }
  if (!out.Commit()) return false;
  LX_Note_Output_Made_As(target, made);
  return true;
}
