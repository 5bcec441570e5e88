// The MTL file beside the OBJ file: one "newmtl" block per surface of the
// scene that is in use (and "default"), with shininess, opacity and the
// diffuse, specular and ambient colours, and the map statements of its
// texture layers.
#include <cstring>
#include <unordered_map>
#include <unordered_set>

#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/runtime/string_utils.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/surface_record.h"
#include "translator/exporters/wavefront/wave_export.h"
#include "translator/frontend/export_io.h"

namespace {

LdColor rgb(const LX_RGBA& c) { return {c.r, c.g, c.b}; }

// Scene name to the name written, the names written, and the next number
// of each legal name that two surfaces share.
std::unordered_map<std::string, std::string> written_names;
std::unordered_set<std::string> names_taken;
std::unordered_map<std::string, int> next_number;

bool listed(const Surface_Type* s) {
  if (!s->name || std::strncmp(s->name, "LUMORA___", 9) == 0) return false;
  return s->user_count > 0 || std::strcmp(s->name, "default") == 0;
}

}  // namespace

const std::string& LX_Wavefront_Material_Name(const char* surface_name) {
  const std::string scene = surface_name ? surface_name : "default";
  if (auto found = written_names.find(scene); found != written_names.end()) return found->second;
  // OBJ readers take a name up to the blank, so letters beyond ASCII (UTF-8
  // or Latin-1) are kept as the scene has them.
  std::string legal = Export_IO_Legal_Name(scene);
  for (std::size_t i = 0; i < legal.size(); ++i)
    if (static_cast<unsigned char>(scene[i]) >= 0x80) legal[i] = scene[i];
  std::string name = legal;
  if (!names_taken.insert(name).second) {
    int& n = next_number.try_emplace(legal, 2).first->second;
    do name = legal + "_" + std::to_string(n++);
    while (!names_taken.insert(name).second);
  }
  return written_names.emplace(scene, std::move(name)).first->second;
}

void LX_Wavefront_Forget_Material_Names() {
  written_names.clear();
  names_taken.clear();
  next_number.clear();
}

std::string LX_Wavefront_MTL_Path(const std::string& obj_path) {
  const std::size_t slash = obj_path.find_last_of("/\\");
  const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
  // "mtllib" names are separated by blanks (and, for some readers, commas)
  // and end at the line's end: the name written must be one word on one
  // line, exactly the file's name.
  std::string name = LX_One_Line_Name(std::string_view(obj_path).substr(start));
  for (char& c : name) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c == ' ' || c == '\t' || c == ',') c = '_';
  }
  const std::size_t dot = name.rfind('.');
  if (dot != std::string::npos) name.resize(dot);
  return obj_path.substr(0, start) + name + ".mtl";
}

int LX_Wavefront_Write_Materials(Export_IO_File& mtl, const std::string& mtl_path, Export_Stats* stats) {
  if (wave_out.output_comments) Export_IO_OutputFileHeader(mtl, "#", "Wavefront material", mtl_path.c_str());
  int count = 0;
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next) ++count;
  int index = 0;
  for (const Surface_Type* s = curr_scene->surfaces; s; s = s->next, ++index) {
    if (LX_Check_For_User_Interrupt_With_Stats(index, count)) break;
    if (!listed(s)) continue;
    mtl.Put("newmtl ");
    mtl.Put(LX_Wavefront_Material_Name(s->name));
    mtl.Newline();
    mtl.Put("\tNs ");
    mtl.Put_Int(static_cast<int>(s->shininess));
    mtl.Newline();
    mtl.Put("\td ");
    mtl.Put_G(s->face_opacity);
    mtl.Put("\n\tillum 2\n");
    Export_IO_Output_ASCII_Color(mtl, "\tKd", rgb(s->colour), s->diffuse, 1);
    const LX_RGBA& specular = (s->flags & LX_SURF_SPECULAR_COLOUR) ? s->specular_colour : s->colour;
    Export_IO_Output_ASCII_Color(mtl, "\tKs", rgb(specular), s->specular, 1);
    const LX_RGBA& ambient = (s->flags & LX_SURF_AMBIENT_COLOUR) ? s->ambient_colour : s->colour;
    Export_IO_Output_ASCII_Color(mtl, "\tKa", rgb(ambient), s->ambient, 1);
    LX_Wavefront_Write_Map_Statements(mtl, LX_Wavefront_Map_Layers(s));
    mtl.Newline();
    if (stats) ++stats->surfaces;
  }
  return mtl.Failed() ? 1 : 0;
}
