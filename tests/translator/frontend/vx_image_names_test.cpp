// Every image a run writes has a name of its own. Every writer that names
// texture images, with its maps converted, copied or named as they stand,
// is given one run of two inputs whose maps would share a name: one base
// name in two folders (wood/diffuse.tga, metal/diffuse.tga), two names
// that differ only in case (X.tga, x.tga), two that differ only in a
// control character, and one image name in each input's own folder
// (A/tex2.tga, B/tex2.tga). Each material's reference, read from the
// written file, must name an image of that material's own colour (decoded
// by the image layer; an image a VRML file embeds by its pixels). And a
// name vx makes (an image, a material library, an object file) where a
// pipe, a device or a folder stands is refused, naming it, at once.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "frontend_test_support.h"
#include "tests/support/hang_guard.h"
#include "tests/support/program_environment.h"
#include "tests/support/run_together.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lumora.h"

namespace fs = std::filesystem;

using vx_test_support::Read_File;
using vx_test_support::Run_Result;
using vx_test_support::Write_File;

namespace {

struct Rgb {
  int r, g, b;
};

std::ostream& operator<<(std::ostream& out, const Rgb& c) { return out << c.r << " " << c.g << " " << c.b; }

// A map of a material of the first input (A/s.obj) or the second (B/t.obj).
struct Map {
  const char* input;  // "s" or "t"
  const char* material;
  const char* image;  // as the material library names it, beside the input
  Rgb colour;
};

const Map kMaps[] = {
    {"s", "m1", "wood/diffuse.tga", {255, 0, 0}},   {"s", "m2", "metal/diffuse.tga", {0, 0, 255}},
    {"s", "m3", "X.tga", {0, 255, 0}},              {"s", "m4", "x.tga", {255, 255, 0}},
    {"s", "m5", "c\x01" "d.tga", {0, 255, 255}},    {"s", "m6", "c\x02" "d.tga", {255, 0, 255}},
    {"s", "m7", "tex2.tga", {255, 128, 0}},         {"t", "m7", "tex2.tga", {128, 0, 255}},
};

// A 4 by 4 Targa image of one colour.
std::string targa(const Rgb& c) {
  std::string t(18, '\0');
  t[2] = 2;
  t[12] = 4;
  t[14] = 4;
  t[16] = 24;
  for (int i = 0; i < 16; ++i) t += {static_cast<char>(c.b), static_cast<char>(c.g), static_cast<char>(c.r)};
  return t;
}

// Each input: one triangle per material, the group named like it.
void write_inputs(const fs::path& dir) {
  for (const char* input : {"s", "t"}) {
    const fs::path folder = dir / (std::string(input) == "s" ? "A" : "B");
    std::string obj = "mtllib " + std::string(input) + ".mtl\nvt 0 0\nvt 1 0\nvt 1 1\n", mtl;
    int vertex = 0;
    for (const Map& m : kMaps) {
      if (std::string(m.input) != input) continue;
      Write_File(folder / m.image, targa(m.colour));
      obj += "v " + std::to_string(vertex) + " 0 0\nv " + std::to_string(vertex + 1) + " 0 0\nv " +
             std::to_string(vertex) + " 1 0\n";
      obj += "g " + std::string(m.material) + "\nusemtl " + m.material + "\nf " + std::to_string(vertex + 1) + "/1 " +
             std::to_string(vertex + 2) + "/2 " + std::to_string(vertex + 3) + "/3\n";
      vertex += 3;
      char kd[64];
      std::snprintf(kd, sizeof kd, "Kd %g %g %g\n", m.colour.r / 255.0, m.colour.g / 255.0, m.colour.b / 255.0);
      mtl += "newmtl " + std::string(m.material) + "\n" + kd + "map_Kd " + m.image + "\n";
    }
    Write_File(folder / (std::string(input) + ".obj"), obj);
    Write_File(folder / (std::string(input) + ".mtl"), mtl);
  }
}

// How the references of a written file are read.
enum class Reader { Mtl, X_Text, Tds, Flt, Lw, Rwx, Soft, Vrml };

struct Writer_Case {
  const char* name;  // also the output folder
  const char* keyword;
  std::vector<std::string> options;
  Reader reader;
  const char* extension;  // of the written file
};

// --- the references of each format: material -> the file it names (an
// absolute path, or "#RRGGBB" for an image embedded by its pixels) --------

using References = std::map<std::string, std::string>;

std::string whole(const fs::path& folder, std::string reference) {
  if (reference.empty()) return reference;
  return reference[0] == '/' ? reference : (folder / reference).lexically_normal().string();
}

std::string trimmed(std::string s) {
  s.erase(0, s.find_first_not_of(" \t\r"));
  s.erase(s.find_last_not_of(" \t\r") + 1);
  return s;
}

// The lines of a text file, without their blanks at both ends.
std::vector<std::string> lines_of(const fs::path& file) {
  std::vector<std::string> lines;
  std::istringstream in(Read_File(file));
  for (std::string line; std::getline(in, line);) lines.push_back(trimmed(line));
  return lines;
}

// What follows `head` on a line that begins with it, up to the last
// `closer` (to the end without one); nullopt on another line.
std::optional<std::string> after(const std::string& line, const std::string& head, char closer = '\0') {
  if (line.rfind(head, 0) != 0) return std::nullopt;
  const std::size_t end = closer ? line.rfind(closer) : std::string::npos;
  return line.substr(head.size(), end == std::string::npos || end < head.size() ? std::string::npos : end - head.size());
}

References read_mtl(const fs::path& file) {
  References refs;
  std::string material;
  for (const std::string& line : lines_of(file)) {
    if (auto name = after(line, "newmtl ")) material = *name;
    if (auto map = after(line, "map_Kd ")) refs[material] = whole(file.parent_path(), *map);
  }
  return refs;
}

// DirectX text: a Material's TextureFilename, its separators written as
// "\\" (escaped) or '/'.
References read_x_text(const fs::path& file) {
  References refs;
  const std::vector<std::string> lines = lines_of(file);
  std::string material;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    if (auto name = after(lines[i], "Material ", '{')) material = trimmed(*name);
    if (lines[i] != "TextureFilename {") continue;
    const std::string name = after(lines[i + 1], "\"", '"').value_or("");
    std::string plain;
    for (std::size_t k = 0; k < name.size(); ++k) {
      plain += name[k] == '\\' ? '/' : name[k];
      if (name[k] == '\\' && k + 1 < name.size() && name[k + 1] == '\\') ++k;
    }
    refs[material] = whole(file.parent_path(), plain);
  }
  return refs;
}

std::uint32_t le(const std::string& d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int k = bytes - 1; k >= 0; --k) v = v << 8 | static_cast<unsigned char>(d[at + k]);
  return v;
}

std::uint32_t be(const std::string& d, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int k = 0; k < bytes; ++k) v = v << 8 | static_cast<unsigned char>(d[at + k]);
  return v;
}

// 3D Studio: each material entry's name and its first map's file name.
void walk_tds(const std::string& d, std::size_t from, std::size_t to, const fs::path& folder, References& refs,
              std::string& material) {
  for (std::size_t at = from; at + 6 <= to;) {
    const std::uint32_t id = le(d, at, 2), length = le(d, at + 2, 4);
    if (length < 6 || at + length > to) return;
    if (id == 0xA000) material = d.c_str() + at + 6;
    if (id == 0xA300 && !refs.count(material)) refs[material] = whole(folder, d.c_str() + at + 6);
    if (id == 0x4D4D || id == 0x3D3D || id == 0xAFFF) walk_tds(d, at + 6, at + length, folder, refs, material);
    if (id == 0xA200) walk_tds(d, at + 6, at + length, folder, refs, material);
    at += length;
  }
}

References read_tds(const fs::path& file) {
  References refs;
  const std::string d = Read_File(file);
  std::string material;
  walk_tds(d, 0, d.size(), file.parent_path(), refs, material);
  return refs;
}

// OpenFlight: the material palette's names (14.2 palette or 15.x records),
// the texture palette, and each face's material and texture.
References read_flt(const fs::path& file) {
  const std::string d = Read_File(file);
  std::map<int, std::string> materials, textures;
  References refs;
  for (std::size_t at = 0; at + 4 <= d.size();) {
    const std::uint32_t op = be(d, at, 2), length = be(d, at + 2, 2);
    if (length < 4 || at + length > d.size()) break;
    if (op == 66)
      for (int k = 0; 4 + (k + 1) * 184 <= static_cast<int>(length); ++k)
        materials[k] = std::string(d.c_str() + at + 4 + k * 184 + 60, 0, 11).c_str();
    if (op == 113) materials[static_cast<int>(be(d, at + 4, 4))] = std::string(d.c_str() + at + 8, 0, 11).c_str();
    if (op == 64) textures[static_cast<int>(be(d, at + 204, 4))] = whole(file.parent_path(), d.c_str() + at + 4);
    if (op == 5) {
      const auto texture = static_cast<std::int16_t>(be(d, at + 28, 2));
      const auto material = static_cast<std::int16_t>(be(d, at + 30, 2));
      if (texture >= 0 && material >= 0) refs[materials[material]] = textures[texture];
    }
    at += length;
  }
  return refs;
}

// LightWave: the objects the scene loads, each surface's first image.
References read_lw(const fs::path& scene) {
  References refs;
  for (const std::string& line : lines_of(scene)) {
    const auto object = after(line, "LoadObject ");
    if (!object) continue;
    const std::string d = Read_File(whole(scene.parent_path(), *object));
    for (std::size_t at = 12; at + 8 <= d.size();) {
      const std::uint32_t length = be(d, at + 4, 4);
      if (d.compare(at, 4, "SURF") == 0) {
        const std::string surface = d.c_str() + at + 8;
        std::size_t sub = at + 8 + surface.size() + 1;
        sub += sub % 2;
        for (; sub + 6 <= at + 8 + length; sub += 6 + be(d, sub + 4, 2))
          if (d.compare(sub, 4, "TIMG") == 0 && !refs.count(surface))
            refs[surface] = whole(scene.parent_path(), d.c_str() + sub + 6);
      }
      at += 8 + length + length % 2;
    }
  }
  return refs;
}

// RenderWare: each material's comment, then its Texture line.
References read_rwx(const fs::path& file) {
  References refs;
  std::string material;
  for (const std::string& line : lines_of(file)) {
    if (auto name = after(line, "# Material name '", '\'')) material = *name;
    if (auto map = after(line, "Texture "); map && *map != "NULL") refs[material] = whole(file.parent_path(), *map);
  }
  return refs;
}

// VRML 1.0: each object's Texture2, a file name or pixels (the first).
References read_vrml(const fs::path& file) {
  References refs;
  const std::vector<std::string> lines = lines_of(file);
  std::string object;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (auto name = after(lines[i], "# Data for object '", '\'')) object = *name;
    if (auto map = after(lines[i], "filename \"", '"')) refs[object] = whole(file.parent_path(), *map);
    if (after(lines[i], "image ") && i + 1 < lines.size()) refs[object] = "#" + lines[i + 1].substr(2, 6);
  }
  return refs;
}

// The colour of an image: its first pixel, read by the image layer; or the
// colour an embedded reference holds.
std::optional<Rgb> colour_of(const std::string& reference) {
  if (reference.rfind('#', 0) == 0) {
    const unsigned long v = std::strtoul(reference.c_str() + 1, nullptr, 16);
    return Rgb{static_cast<int>(v >> 16 & 255), static_cast<int>(v >> 8 & 255), static_cast<int>(v & 255)};
  }
  std::int16_t code = 0;
  if (!fs::is_regular_file(reference) || LX_Find_File_Type(reference.c_str(), &code) != 0) return std::nullopt;
  LdImage image{};
  int status = 0;
  Lx_Image_Load(&image, "LM_WORKING_DIR", &status, Lt_READHEADER, Convert_ImageFileType_To_LdToken(code),
                reference.c_str(), Lt_CMDEND);
  std::optional<Rgb> colour;
  if (status == 0) Lx_Image_Load(&image, "LM_WORKING_DIR", &status, Lt_READSCANLINE, Lt_CMDEND);
  if (status == 0 && image.red) {
    const unsigned char* g = image.green ? image.green : image.red;
    const unsigned char* b = image.blue ? image.blue : image.red;
    colour = Rgb{image.red[0], g[0], b[0]};
  }
  int closed = 0;
  if (image.internal) Lx_Image_Load(&image, "LM_WORKING_DIR", &closed, Lt_CLOSE, Lt_CMDEND);
  return colour;
}

bool near(const Rgb& a, const Rgb& b) { return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b) <= 12; }

const Writer_Case kWriters[] = {
    {"wave_converted", "wave", {"-out-wave-convert-texture-bitmaps=on"}, Reader::Mtl, ".mtl"},
    {"wave_as_they_are", "wave", {}, Reader::Mtl, ".mtl"},
    {"xof_converted", "xof", {"-out-xof-binary-output=off", "-out-xof-convert-texture-bitmaps=on"}, Reader::X_Text, ".x"},
    {"xof_as_they_are", "xof", {"-out-xof-binary-output=off"}, Reader::X_Text, ".x"},
    // 3D Studio converts every map into a short name (TIF); no option of
    // the command line keeps them.
    {"3ds_converted", "3ds", {}, Reader::Tds, ".3ds"},
    {"flt_converted", "flt", {}, Reader::Flt, ".flt"},
    {"flt_as_they_are", "flt", {"-out-flt-convert-texture-images=off"}, Reader::Flt, ".flt"},
    {"lw_converted", "lw", {"-out-lw-convert-texture-bitmaps=on", "-out-lw-autoconvert-bitmap-format=.tif"}, Reader::Lw,
     ".lws"},
    {"lw_as_they_are", "lw", {}, Reader::Lw, ".lws"},
    // RenderWare makes every map under a name a viewer takes: converted
    // (".bmp"), or copied when it keeps its type.
    {"rw_converted", "rw", {}, Reader::Rwx, ".rwx"},
    {"rw_copied", "rw", {"-out-rw-bitmap-file-extention=.tga"}, Reader::Rwx, ".rwx"},
    {"soft_converted", "soft", {}, Reader::Soft, ".hrc"},
    {"soft_as_they_are", "soft", {"-out-soft-convert-texture-images=off"}, Reader::Soft, ".hrc"},
    {"vrml_embedded", "vrml", {"-out-vrml-output-texture-data=on", "-out-vrml-embed-texture-images=on"}, Reader::Vrml,
     ".wrl"},
    {"vrml_as_they_are", "vrml", {"-out-vrml-output-texture-data=on"}, Reader::Vrml, ".wrl"},
};

class ImageNames : public vx_test_support::Toolkit_Test {
 protected:
  vx_test_support::Scratch_Dir dir;
};

TEST_F(ImageNames, EveryMaterialNamesAnImageOfItsOwnColour) {
  vx_test_support::Write_Empty_Option_Files(dir);
  write_inputs(dir.path);
  const std::vector<std::string> environment = vx_test::Vx_Environment(dir.path);
  const auto runs = vx_test::Run_Together(std::size(kWriters), [&](std::size_t i) {
    const Writer_Case& w = kWriters[i];
    std::vector<std::string> arguments{"-o=" + std::string(w.keyword), "-od=out/" + std::string(w.name)};
    arguments.insert(arguments.end(), w.options.begin(), w.options.end());
    arguments.insert(arguments.end(), {"A/s.obj", "B/t.obj"});
    std::vector<Run_Result> results{vx_test_support::Run_Vx(arguments, dir.path, environment)};
    // Softimage models are read back by vx: its material library names
    // the maps the models name.
    if (w.reader == Reader::Soft && results.back().status == 0) {
      const std::string out = "out/" + std::string(w.name);
      results.push_back(
          vx_test_support::Run_Vx({"-o=wave", "-od=" + out + "/back", out + "/s.hrc", out + "/t.hrc"}, dir.path, environment));
    }
    return results;
  });
  for (std::size_t i = 0; i < std::size(kWriters); ++i) {
    const Writer_Case& w = kWriters[i];
    SCOPED_TRACE(w.name);
    bool ran = true;
    for (const Run_Result& r : runs[i]) {
      EXPECT_EQ(r.status, 0) << r.out << r.err;
      ran = ran && r.status == 0;
    }
    if (!ran) continue;
    const fs::path out = dir / "out" / w.name;
    for (const char* input : {"s", "t"}) {
      const fs::path written = out / (std::string(input) + w.extension);
      References refs;
      switch (w.reader) {
        case Reader::Mtl: refs = read_mtl(out / (std::string(input) + ".mtl")); break;
        case Reader::X_Text: refs = read_x_text(written); break;
        case Reader::Tds: refs = read_tds(written); break;
        case Reader::Flt: refs = read_flt(written); break;
        case Reader::Lw: refs = read_lw(written); break;
        case Reader::Rwx: refs = read_rwx(written); break;
        case Reader::Soft: refs = read_mtl(out / "back" / (std::string(input) + ".mtl")); break;
        case Reader::Vrml: refs = read_vrml(written); break;
      }
      for (const Map& m : kMaps) {
        if (std::string(m.input) != input) continue;
        SCOPED_TRACE(std::string(input) + ": " + m.material);
        const auto found = refs.find(m.material);
        const std::optional<Rgb> colour = found == refs.end() ? std::nullopt : colour_of(found->second);
        if (found == refs.end())
          ADD_FAILURE() << "no map reference read";
        else if (!colour)
          ADD_FAILURE() << found->second << " does not open";
        else
          EXPECT_TRUE(near(*colour, m.colour)) << found->second << ": " << *colour << ", not " << m.colour;
      }
    }
  }
}

// A name vx makes where a pipe, a device or a folder stands: the run ends
// at once with status 1, naming it, and puts none of the export's files in
// place. A pipe at each kind of name vx makes (a converted image, a
// material library, an object file, an image's attribute file); a device
// and a folder at one each.
TEST_F(ImageNames, ANameVxMakesWhereAPipeDeviceOrFolderStandsIsRefused) {
  vx_test_support::Write_Empty_Option_Files(dir);
  write_inputs(dir.path);
  struct Case {
    const char* folder;
    const char* keyword;
    const char* made;  // the name vx makes
    const char* kind;  // what stands there, as the message says it
    const char* scene;
  };
  const Case cases[] = {
      {"image", "flt", "tex2.rgb", "named pipe", "s.flt"},
      {"library", "wave", "s.mtl", "named pipe", "s.obj"},
      {"object", "lw", "m1.lwo", "named pipe", "s.lws"},
      {"attributes", "flt", "tex2.rgb.attr", "named pipe", "s.flt"},
      {"image_folder", "flt", "tex2.rgb", "folder", "s.flt"},
      {"library_device", "wave", "s.mtl", "device", "s.obj"},
  };
  for (const Case& c : cases) {
    const fs::path made = dir / c.folder / c.made;
    fs::create_directories(made.parent_path());
    const std::string kind = c.kind;
    if (kind == "folder") fs::create_directory(made);
    if (kind == "device") fs::create_symlink("/dev/null", made);
    if (kind == "named pipe") {
      ASSERT_EQ(::mkfifo(made.c_str(), 0600), 0);
    }
  }
  const std::vector<std::string> environment = vx_test::Vx_Environment(dir.path);
  const auto runs = vx_test::Run_Together(std::size(cases), [&](std::size_t i) {
    // A run that waits on the pipe is ended, and fails its case.
    return vx_test_support::Run_Program(
        "/usr/bin/timeout", {vx_test_support::Hang_Timeout(), vx_test_support::Vx_Program(), "-o=" + std::string(cases[i].keyword),
                             "-od=" + std::string(cases[i].folder), "A/s.obj"},
        dir.path, environment);
  });
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.folder);
    const Run_Result& r = runs[i];
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    const std::string named = std::string(c.folder) + "/" + c.made + "' is not written: a " + c.kind;
    EXPECT_NE(r.err.find(named), std::string::npos) << r.err;
    EXPECT_FALSE(fs::exists(dir / c.folder / c.scene));
  }
}

}  // namespace
