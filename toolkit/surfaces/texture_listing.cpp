// Texture listing on the console and the Lumscript "texture" command. The
// listing of an image map reads the image's header when nothing has read it
// yet, so that it can show the resolution.
#include "toolkit/surfaces/texture_listing.h"

#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/lumscript_vocabulary.h"
#include "toolkit/runtime/matrix.h"
#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_output.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/colour_maps.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/script_text.h"
#include "toolkit/surfaces/texture_images.h"

// A named namespace: these helpers share a unity build with others.
namespace texture_text {


// Turns a texture record into text, either for a reader at the console or as a script command in a
// stream. list_textures picks nodes from curr_scene and hands them to list_texture, which branches
// on the kind to list_procedural or print_texture_params. LX_List_Lumsript_Texture_Info_To_File
// makes the same split by itself and writes through Export_IO_fprintf. Listing an image map on the
// console may load its header and so change the image node, while the script form prints just what
// the record already holds.
const char* alpha_word(LdToken source) { return source ? source : "off"; }

// Fixed values are always listed; the colour map and the matrix appear only when the texture has
// them.
void list_procedural(const LdTexture* t) {
  more_printf("\t\tProcedural texture: ");
  print_token_name(static_cast<int>(t->procedural));
  more_printf(".\n");
  // The three colours are separate fields; gathering their addresses lets one loop print them,
  // numbered from 1.
  const LX_RGBA* colours[3] = {&t->colour1, &t->colour2, &t->colour3};
  for (int i = 0; i < 3; ++i)
    more_printf("\t\t\tColor # %d = (%g %g %g).\n", i + 1, lx_fd(colours[i]->r), lx_fd(colours[i]->g),
                lx_fd(colours[i]->b));
  if (t->colour_map) {
    more_printf("\t\t\tColourmap '%s' is selected.\n", LX_Colormap_Name(t->colour_map));
    more_printf("\t\t\t\tInterpolation type is ");
    print_token_name(static_cast<int>(t->colour_map->kind));
    more_printf("\n");
  }
  more_printf("\t\t\tNumber of octaves of noise = ");
  // Zero or less means that no octave count was set. The script form writes 6 for the same record,
  // so the two must change together.
  if (t->octaves > 0)
    more_printf("%d.\n", t->octaves);
  else
    more_printf("defaulted to 6.\n");
  more_printf("\t\t\tTurbulence scaling factor = %g\n", lx_fd(t->turbscale));
  more_printf("\t\t\tStarting frequency for Perlin Turbulence generator = %g\n", lx_fd(t->frequency));
  for (int i = 0; i < 6; ++i) more_printf("\t\t\tParameter value # %d = %g.\n", i + 1, lx_fd(t->param[i]));
  if (t->matrix) {
    more_printf("\t\tThe modified global 3D texture transformation matrix:\n");
    show_matrix(t->matrix);
  }
}

}  // namespace texture_text

using namespace texture_text;

// For image maps only, since it reads image_info; list_texture sends procedural textures
// elsewhere. The parameter is not const because the header may be loaded on the way.
void print_texture_params(LdTexture* t) {
  LdTextureImageInfo* info = &t->image_info;
  LX_Image_Node* n = info->image;
  // Every definition path refuses an image map without an image, so only a
  // damaged record gets here.
  if (!n) {
    Lx_Report_Error(LX_FATAL, "FATAL_NO_VALID2DIMG", "print_texture_params()",
                    t->node && t->node->name ? t->node->name : "");
    return;
  }
  more_printf("\t\t2D texture mapping:\n");
  more_printf("\t\t\tImage name: %s.\n", n->file_name ? n->file_name : "");
  more_printf("\t\t\tType = ");
  print_token_name(static_cast<int>(n->image_type));
  // The flag is tested again after the load, because the resolution below is meaningful only once
  // a header has been read. On failure the listing stops here.
  if (!n->header_read) Load_Texture_Image(info, 1);
  if (!n->header_read) {
    // Starts with a newline because the "Type = " line is still open; the resolution line does the
    // same.
    more_printf("\n\t\t\tThe texture image header could not be read.\n");
    return;
  }
  more_printf("\n\t\t\tResolution: x = %d, y = %d, z = %d\n", n->width, n->height, n->channels);
  more_printf("\t\t\tSampling method = ");
  print_token_name(static_cast<int>(info->filter));
  // The pyramid and clamping notes apply to the EWA filter alone, and a clamp of 0 is left out.
  if (info->filter == LX_FILTER_EWA) {
    if (info->pyramid) more_printf("\n\t\t\tOn a texture pyramid.");
    if (info->ewa_clamp != 0) more_printf("\n\t\t\tWith clamping set to %d.", info->ewa_clamp);
  }
  // Ends the sampling line, whether or not EWA notes were added to it.
  more_printf("\n");
  more_printf("\t\t\tAlpha Channel Source = %s\n", alpha_word(info->alpha_source));
  more_printf("\t\t\t\tInvert alpha channel output = ");
  print_on_off(info->invert);
  more_printf("\n\t\t\t\tChroma key color = (%g, %g, %g)\n", lx_fd(info->chroma_key.r), lx_fd(info->chroma_key.g),
              lx_fd(info->chroma_key.b));
  more_printf("\t\t\t\tChrome key tolerance = (%d, %d, %d)\n", info->chroma_tolerance[0],
              info->chroma_tolerance[1], info->chroma_tolerance[2]);
  if (n->loaded)
    more_printf("\t\t\tThe texture image has been loaded into memory\n");
  else
    more_printf("\t\t\tThe texture image has not been loaded into memory yet\n");
  if (n->error) more_printf("\t\t\tAn error was encountered while loading in the texture image\n");
  if (n->build_failed)
    more_printf("\t\t\tAn error was encountered while making one or more levels of the MIPmap pyramid.\n");
  // Levels are counted down from top_level, so the difference is the number computed: a top_level
  // of 9 and a lowest_level of 6 print "3 of 9". Equal values mean that none has been made.
  if (n->lowest_level < n->top_level)
    more_printf("\t\t\t%d of %d MIPmap levels have been computed.\n", n->top_level - n->lowest_level,
                n->top_level);
  else
    more_printf("\t\t\tNo MIPmap sub-levels have been computed yet.\n");
  more_printf("\t\t\tWindow = (%g, %g) to (%g, %g).\n", lx_fd(info->window_corner1[0]), lx_fd(info->window_corner1[1]),
              lx_fd(info->window_corner2[0]), lx_fd(info->window_corner2[1]));
  more_printf("\t\t\tMIPmap blurring amount is %g.\n", lx_fd(info->mipmap_blur));
  more_printf("\t\t\tU wrap-around is %s.\n", lx_on_off_word(info->wrap_u));
  more_printf("\t\t\tV wrap-around is %s.\n", lx_on_off_word(info->wrap_v));
}

// A node without a payload prints nothing. Any kind other than procedural is treated as an image
// map.
void list_texture(const Comm_Type* node) {
  auto* t = static_cast<LdTexture*>(node->payload);
  if (!t) return;
  more_printf("\n\tTexture name: \"%s\"\n", node->name ? node->name : "");
  more_printf("\t\tEnable state = ");
  print_on_off(t->enabled);
  // The leading newline ends the line that the on/off word left open.
  more_printf("\n\t\tBDF save flag is ");
  print_on_off(t->bdf_save);
  more_printf("\n\t\tNumber of surfaces pointing at texture = %d\n", t->user_count);
  if (t->kind == LX_TEXTURE_PROCEDURAL) {
    list_procedural(t);
    return;
  }
  print_texture_params(t);
  // Reached for image maps only; the procedural branch has already returned.
  more_printf("\t\t\tTexture map matrix is %scomputed.\n", t->compute_map ? "" : "not ");
}

// Without a scene nothing is printed.
void list_textures(const char* name) {
  if (!curr_scene) return;
  // Tested before the name, so asking for one texture in an empty scene gives this message too.
  if (curr_scene->texture_count == 0) {
    more_printf("\nNo textures defined\n");
    return;
  }
  if (name) {
    // An unknown name adds nothing to the listing.
    if (const Comm_Type* node = find_texture(name)) list_texture(node);
    return;
  }
  more_printf("\nCurrently defined textures:\n");
  for (const Comm_Type* node = curr_scene->textures.head; node; node = node->next) list_texture(node);
}

// Writes nothing for a node without a payload. p starts the lines and further tabs show the
// nesting, so a prefix such as a comment mark carries through the command.
void LX_List_Lumsript_Texture_Info_To_File(FILE* f, const char* p, const Comm_Type* node) {
  const auto* t = static_cast<const LdTexture*>(node->payload);
  if (!t) return;
  const bool procedural = t->kind == LX_TEXTURE_PROCEDURAL;
  // The first "%s\n" gives a spacer line that holds just the prefix. With the prefix "# " and an
  // image texture "oak", the next line reads: # texture "oak" ( image,
  Export_IO_fprintf(f, "%s\n%stexture \"%s\" ( %s,\n", p, p, node->name ? node->name : "",
                    procedural ? "procedural" : "image");
  Export_IO_fprintf(f, "%s\tenabled = %s,\n", p, lx_on_off_word(t->enabled));
  if (procedural) {
    Export_IO_fprintf(f, "%s\tname = ", p);
    lx_script_token_name(f, t->procedural);
    Export_IO_fprintf(f, ",\n");
    const LX_RGBA* colours[3] = {&t->colour1, &t->colour2, &t->colour3};
    for (int i = 0; i < 3; ++i) {
      // Keys are numbered from 1, giving colour1 to colour3; the param keys below run from param1
      // to param6 in the same way.
      Export_IO_fprintf(f, "%s\tcolour%d = ", p, i + 1);
      lx_script_colour(f, colours[i]);
      Export_IO_fprintf(f, ",\n");
    }
    if (t->colour_map) Export_IO_fprintf(f, "%s\tcolourmap = \"%s\",\n", p, LX_Colormap_Name(t->colour_map));
    // Writes the default as a plain number, so an unset count of 0 comes out as numoctaves = 6.
    Export_IO_fprintf(f, "%s\tnumoctaves = %d,\n", p, t->octaves > 0 ? t->octaves : 6);
    Export_IO_fprintf(f, "%s\tturbscale = %g,\n", p, lx_fd(t->turbscale));
    Export_IO_fprintf(f, "%s\tfrequency = %g,\n", p, lx_fd(t->frequency));
    for (int i = 0; i < 6; ++i) Export_IO_fprintf(f, "%s\tparam%d = %g,\n", p, i + 1, lx_fd(t->param[i]));
    if (t->matrix) lx_script_matrix(f, p, t->matrix);
  } else {
    const LdTextureImageInfo* info = &t->image_info;
    const LX_Image_Node* n = info->image;
    if (!n) {
      Lx_Report_Error(LX_FATAL, "FATAL_NO_VALID2DIMG", "LX_List_Lumsript_Texture_Info_To_File()",
                      node->name ? node->name : "");
      return;
    }
    Export_IO_fprintf(f, "%s\ttextureimage = (", p);
    lx_script_token_name(f, n->image_type);
    // Completes the pair begun above: the image type, then the quoted file name, which is empty
    // when the node has none.
    Export_IO_fprintf(f, ", \"%s\"),\n", n->file_name ? n->file_name : "");
    Export_IO_fprintf(f, "%s\tfilter = ", p);
    lx_script_token_name(f, info->filter);
    Export_IO_fprintf(f, ",\n");
    Export_IO_fprintf(f, "%s\talphachansrc (\n", p);
    // A null source is written as the word off, so the key has a value in either case.
    Export_IO_fprintf(f, "%s\t\ttype = %s,\n", p, alpha_word(info->alpha_source));
    Export_IO_fprintf(f, "%s\t\tinvert = %s,\n", p, lx_on_off_word(info->invert));
    Export_IO_fprintf(f, "%s\t\tchromakeycolor = ", p);
    lx_script_colour(f, &info->chroma_key);
    // The leading comma and newline finish the chromakeycolor line before the tolerance line
    // starts.
    Export_IO_fprintf(f, ",\n%s\t\tchromakeytolerance = (%d, %d, %d),\n", p, info->chroma_tolerance[0],
                      info->chroma_tolerance[1], info->chroma_tolerance[2]);
    Export_IO_fprintf(f, "%s\t),\n", p);
    // Packs the two window corners into one tuple, first corner first: (0, 0) and (0.5, 1) become
    // (0, 0, 0.5, 1).
    Export_IO_fprintf(f, "%s\tcropwindow = (%g, %g, %g, %g),\n", p, lx_fd(info->window_corner1[0]),
                      lx_fd(info->window_corner1[1]), lx_fd(info->window_corner2[0]), lx_fd(info->window_corner2[1]));
    Export_IO_fprintf(f, "%s\tmipmapblur = %g,\n", p, lx_fd(info->mipmap_blur));
    Export_IO_fprintf(f, "%s\twrapu = %s,\n", p, lx_on_off_word(info->wrap_u));
    Export_IO_fprintf(f, "%s\twrapv = %s,\n", p, lx_on_off_word(info->wrap_v));
  }
  // Closes the parenthesis opened on the texture line, for both kinds.
  Export_IO_fprintf(f, "%s);\n", p);
}
