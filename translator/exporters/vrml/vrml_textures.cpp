// VRML texture nodes: which layer of a surface is written, the reference
// node naming the image file (Texture2 "filename" or ImageTexture "url"),
// the image's pixels embedded in the file (Texture2 "image" or
// PixelTexture), and the texture transform from the layer's scale and
// offset.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "toolkit/images/image_file_type.h"
#include "toolkit/images/lx_image.h"
#include "toolkit/runtime/arg_parsers.h"
#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/vrml/vrml_export.h"
#include "translator/frontend/export_io.h"
#include "translator/frontend/export_texture_references.h"

namespace {

constexpr char kVRMLEmbedName[] = "LX_VRML_Embed_Image_File()";
constexpr std::size_t kVRMLPixelLine = 80;

const LdTexture* layer_texture(const LdSurfTxtr* layer) { return layer ? layer->texture : nullptr; }

const char* layer_image_file(const LdSurfTxtr* layer) {
  const LdTexture* t = layer_texture(layer);
  const LX_Image_Node* image = t ? t->image_info.image : nullptr;
  return image ? LX_Image_Source(image) : nullptr;
}

void put_wrap_lines(Export_IO_File& out, bool v1, const LdTexture* t) {
  const bool s = t && t->image_info.wrap_u != 0;
  const bool r = t && t->image_info.wrap_v != 0;
  if (v1) {
    out.Put(s ? "\t\twrapS REPEAT\n" : "\t\twrapS CLAMP\n");
    out.Put(r ? "\t\twrapT REPEAT\n" : "\t\twrapT CLAMP\n");
  } else {
    out.Put(s ? "\t\t\t\t\trepeatS TRUE\n" : "\t\t\t\t\trepeatS FALSE\n");
    out.Put(r ? "\t\t\t\t\trepeatT TRUE\n" : "\t\t\t\t\trepeatT FALSE\n");
  }
}

// One pixel token ("0 ", or 0x and the zero-padded hex digits of its
// components, and a blank) at p; returns the end.
char* pixel_token(char* p, std::uint32_t value, int components) {
  if (value == 0) {
    *p++ = '0';
    *p++ = ' ';
    return p;
  }
  static constexpr char kHex[] = "0123456789abcdef";
  *p++ = '0';
  *p++ = 'x';
  for (int digit = components * 2 - 1; digit >= 0; --digit) *p++ = kHex[(value >> (digit * 4)) & 0xF];
  *p++ = ' ';
  return p;
}

// Writes one row of `components` bytes per pixel as lines of at most 80
// characters.
void put_pixel_row(Export_IO_File& out, const unsigned char* row, std::int32_t width, int components) {
  char line[kVRMLPixelLine + 16];
  std::size_t used = 0;
  for (std::int32_t i = 0; i < width; ++i) {
    const unsigned char* px = row + static_cast<std::size_t>(i) * components;
    std::uint32_t value = 0;
    for (int c = 0; c < components; ++c) value = value << 8 | px[c];
    char token[16];
    const std::size_t length = static_cast<std::size_t>(pixel_token(token, value, components) - token);
    if (used + length > kVRMLPixelLine && used > 0) {
      out.Put(std::string_view(line, used));
      out.Newline();
      used = 0;
    }
    std::memcpy(line + used, token, length);
    used += length;
  }
  if (used > 0) {
    out.Put(std::string_view(line, used));
    out.Newline();
  }
}

// The channel rows of the row just read, interleaved.
void interleave_row(const LdImage& image, unsigned char* row) {
  const int c = image.channels;
  for (std::int32_t i = 0; i < image.width; ++i) {
    unsigned char* px = row + static_cast<std::size_t>(i) * c;
    px[0] = image.red[i];
    if (c == 2) {
      px[1] = image.alpha ? image.alpha[i] : 255;
    } else if (c >= 3) {
      px[1] = image.green[i];
      px[2] = image.blue[i];
      if (c == 4) px[3] = image.alpha ? image.alpha[i] : 255;
    }
  }
}

void close_image(LdImage& image) {
  int status = 0;
  if (image.internal) Lx_Image_Load(&image, "LM_WORKING_DIR", &status, Lt_CLOSE, Lt_CMDEND);
}

// A file name as a URL holds it: a character a URL reads otherwise (the
// '#' of a fragment, '%', a blank, a quote that would end the string) and
// every byte past ASCII as %XX. A scene's Windows name that names no file
// keeps its backslashes, as given.
std::string url_escaped(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : name) {
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f || c == '#' || c == '%' || c == '"') {
      out += '%';
      out += kHex[u >> 4];
      out += kHex[u & 15];
    } else {
      out += c;
    }
  }
  return out;
}

}  // namespace

const LdSurfTxtr* LX_VRML_Usable_Layer(const Surface_Type* surface) {
  for (const LdSurfTxtr* l = surface ? surface->layers : nullptr; l; l = l->next) {
    const LdTexture* t = l->texture;
    if (l->enabled && (l->modulate & LX_MOD_COLOUR) && t && t->kind == LX_TEXTURE_IMAGE && t->enabled &&
        layer_image_file(l))
      return l;
  }
  return nullptr;
}

std::string LX_VRML_Texture_Reference_Name(const char* image_file, const LX_VRML_Context& context) {
  const std::string given = image_file ? image_file : "";
  const char* url = context.url_string;
  if (context.add_url_prefix && url && *url) {
    // The images are where the prefix says, under their own file names.
    std::string file = given;
    const std::size_t sep = file.find_last_of("/\\");
    if (sep != std::string::npos) file.erase(0, sep + 1);
    std::string name = url;
    if (name.back() != '/' && name.back() != '\\') name += '/';
    name += url_escaped(file);
    // Only the separators change: the path normaliser would also fold the
    // "//" of a URL such as "http://host/" into one slash.
    std::replace(name.begin(), name.end(), '\\', '/');
    return name;
  }
  const Export_Image_Key key = Export_IO_Image_Key(given);
  if (const auto known = context.references.find(key); known != context.references.end()) return known->second;
  const Export_Texture_Reference r =
      Export_IO_Texture_Reference(given.c_str(), context.output_path ? context.output_path : "", std::string(), nullptr,
                                  Texture_Path_Form::Relative, "LX_VRML_Write_Texture_Node()");
  return context.references[key] = url_escaped(r.reference);
}

int LX_VRML_Embed_Image_File(const char* name, const LX_VRML_Context& context, const LdSurfTxtr* layer) {
  // A missing image is reported once, by the reference written instead.
  const std::string path = LX_Image_Source_File(name);
  if (path.empty()) return 0;
  const LdToken type = LX_Image_File_Token(path);
  if (!type) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXPORT_GENERIC_EMBED2", kVRMLEmbedName, name);
    return 0;
  }
  LdImage image{};
  int status = 0;
  Lx_Image_Load(&image, "LM_WORKING_DIR", &status, Lt_READHEADER, type, path.c_str(), Lt_CMDEND);
  if (status != 0) {
    close_image(image);
    return 0;
  }
  // The whole image is read and checked before the node is begun, so a
  // failure leaves no half-written node behind.
  const int components = image.channels;
  const std::uint64_t bytes = static_cast<std::uint64_t>(image.width > 0 ? image.width : 0) *
                              static_cast<std::uint64_t>(image.height > 0 ? image.height : 0) *
                              static_cast<std::uint64_t>(components > 0 ? components : 0);
  if (components < 1 || components > 4 || image.width <= 0 || image.height <= 0 || bytes > kVRMLMaxEmbeddedBytes) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXPORT_VRML_EMBED_SIZE", kVRMLEmbedName, path.c_str(),
                    static_cast<int>(image.width), static_cast<int>(image.height), components);
    close_image(image);
    return 0;
  }
  std::unique_ptr<unsigned char[]> pixels(new (std::nothrow) unsigned char[bytes]);
  if (!pixels) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_EXPORT_VRML_EMBED_SIZE", kVRMLEmbedName, path.c_str(),
                    static_cast<int>(image.width), static_cast<int>(image.height), components);
    close_image(image);
    return 0;
  }
  const std::size_t row_bytes = static_cast<std::size_t>(image.width) * components;
  for (std::int32_t y = 0; y < image.height; ++y) {
    Lx_Image_Load(&image, "LM_WORKING_DIR", &status, Lt_READSCANLINE, Lt_CMDEND);
    if (status != 0) {
      close_image(image);
      return 0;
    }
    interleave_row(image, pixels.get() + y * row_bytes);
  }
  const bool bottom_first = image.orientation != 0;
  const std::int32_t width = image.width, height = image.height;
  close_image(image);

  Lx_Report_Error(LX_INFO, "INFO_EXPORT_VRML_EMBED", kVRMLEmbedName, path.c_str());
  Export_IO_File& out = *vrml_out;
  const bool v1 = context.version == 10;
  out.Put(v1 ? "\tTexture2 {\n" : "\t\t\t\ttexture PixelTexture {\n");
  put_wrap_lines(out, v1, layer_texture(layer));
  out.Printf("%simage %d %d %d \n", v1 ? "\t\t" : "\t\t\t\t\t", width, height, components);
  // VRML wants the bottom row first.
  for (std::int32_t y = 0; y < height && !out.Failed(); ++y) {
    const std::int32_t row = bottom_first ? y : height - 1 - y;
    put_pixel_row(out, pixels.get() + row * row_bytes, width, components);
  }
  out.Put(v1 ? "\t}\n" : "\t\t\t\t}\n");
  return 1;
}

void LX_VRML_Write_Texture_Node(const LX_VRML_Context& context, const LdSurfTxtr* layer) {
  Export_IO_File& out = *vrml_out;
  const bool v1 = context.version == 10;
  const char* image_file = layer_image_file(layer);
  if (!context.embed_texture_images || !LX_VRML_Embed_Image_File(image_file, context, layer)) {
    const std::string reference = LX_VRML_Texture_Reference_Name(image_file, context);
    if (v1) {
      out.Put("\tTexture2 {\n");
      put_wrap_lines(out, true, layer_texture(layer));
      out.Put("\t\tfilename \"");
      out.Put(reference);
      out.Put("\"\n\t}\n");
    } else {
      out.Put("\t\t\t\ttexture ImageTexture {\n");
      put_wrap_lines(out, false, layer_texture(layer));
      out.Put("\t\t\t\t\turl \"");
      out.Put(reference);
      out.Put("\"\n\t\t\t\t}\n");
    }
  }
  const double su = layer->u_scale, sv = layer->v_scale;
  // 0 - x rather than -x: no "-0" for a zero offset.
  const double tu = 0.0 - su * layer->u_offset, tv = 0.0 - sv * layer->v_offset;
  if (v1)
    out.Printf("\tTexture2Transform {\n\t\t center 0 0\n\t\t scaleFactor %g %g\n\t\t translation %g %g\n\t}\n", su, sv,
               tu, tv);
  else
    out.Printf("\t\t\t\ttextureTransform TextureTransform {\n\t\t\t\t\t center 0 0\n\t\t\t\t\t rotation 0\n"
               "\t\t\t\t\t scale %g %g\n\t\t\t\t\t translation %g %g\n\t\t\t\t}\n",
               su, sv, tu, tv);
}
