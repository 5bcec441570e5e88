// One mesh of a RenderWare clump: its vertices with texture coordinates and
// normals, its faces (repeated corners dropped), and the material
// statements written whenever the faces change surface.
#include <cmath>
#include <cstdio>
#include <vector>

#include "toolkit/geometry/indexed_polygons.h"
#include "toolkit/geometry/mesh_operations.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/runtime/notifications.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/surface_record.h"
#include "toolkit/scene/texture_record.h"
#include "toolkit/surfaces/image_nodes.h"
#include "toolkit/surfaces/surface_layers.h"
#include "translator/exporters/renderware/rw_export.h"
#include "translator/frontend/export_io.h"

namespace {

// Writes a mesh as text: all vertices first, then the faces, which name vertices by numbers
// counted from 1. Before a face is written its repeated corners are dropped, and when its surface
// differs from the last one a block of material statements goes ahead of it. The material writer
// picks image layers from the surface and takes their file names from the texture list in the
// shared run state, which also supplies the open output file, the indentation level and the
// options.
bool rw_image_layer(const LdSurfTxtr* l) {
  const LdTexture* t = l->texture;
  return l->enabled && t && t->enabled && t->kind == LX_TEXTURE_IMAGE && t->image_info.image &&
         t->image_info.image->file_name;
}

// Follows texture and image unchecked, so pass only layers that rw_image_layer has accepted.
const char* rw_layer_image(const LdSurfTxtr* l) { return LX_Image_Source(l->texture->image_info.image); }

// The first usable layer that modulates `bits`, or null.
const LdSurfTxtr* rw_find_layer(const Surface_Type* surface, std::uint16_t bits) {
  // List order decides between several matches, and a null surface simply finds none.
  for (const LdSurfTxtr* l = surface ? surface->layers : nullptr; l; l = l->next)
    if (rw_image_layer(l) && (l->modulate & bits)) return l;
  return nullptr;
}

// The buffer just holds the longest finite float: a sign, 39 digits, the point, six decimals and
// the terminator make 48.
void rw_put_f(float v) {
  char text[48];
  std::snprintf(text, sizeof text, "%f", v);
  rw.out->Put(text);
}

// Only an exact 1 is pulled inside the tile, to 0.999999; 1.5 or 2 is written as it is.
void rw_put_uv(float v) { rw_put_f(v == 1.0f ? 0.999999f : v); }

float rw_clamp01(float v) { return v < 0 ? 0 : v > 1 ? 1 : v; }

// The remainder is tested first, so the user check runs only at 0, every, 2 * every and so on.
bool rw_interrupted(std::int64_t i, std::int64_t count, std::int64_t every) {
  return i % every == 0 && LX_Check_For_User_Interrupt_With_Stats(static_cast<int>(i), static_cast<int>(count));
}

}  // namespace

// Drops each corner equal to the one before it, the first being compared with the last. 5 5 7 9 5
// keeps 7 9 5 and returns 3; 4 4 4 returns 0. Repeats that are not neighbours stay, as in 1 2 1 3.
// `kept` needs room for `count` entries.
int LX_RW_Count_Corners(std::int32_t count, const std::int32_t* indices, std::int32_t* kept) {
  int n = 0;
  for (std::int32_t k = 0; k < count; ++k) {
    const std::int32_t previous = indices[k == 0 ? count - 1 : k - 1];
    if (count > 1 && indices[k] == previous) continue;
    kept[n++] = indices[k];
  }
  return n;
}

// Face lines carry no material of their own, so what is written here applies to the faces after
// it. That is why a missing texture is spelled out as NULL: otherwise the previous material's
// texture would carry on.
void LX_RW_Write_Material(Surface_Type* surface) {
  if (!(rw.options.select_flags & RW_SELECT_MATERIALS) || !surface) return;
  Export_IO_File& out = *rw.out;
  if (rw_comments()) {
    out.Newline();
    LX_RW_Line("# Material name '");
    out.Put(surface->name ? surface->name : "");
    out.Put("'\n");
  }
  LX_RW_Line("Color ");
  rw_put_f(surface->colour.r);
  out.Put(' ');
  rw_put_f(surface->colour.g);
  out.Put(' ');
  rw_put_f(surface->colour.b);
  out.Newline();
  LX_RW_Line("Surface ");
  rw_put_f(rw_clamp01(surface->ambient));
  out.Put(' ');
  rw_put_f(rw_clamp01(surface->diffuse));
  out.Put(' ');
  rw_put_f(rw_clamp01(surface->specular));
  out.Newline();
  LX_RW_Line("Opacity ");
  rw_put_f(surface->face_opacity);
  out.Newline();
  // A light_sample of 0 forces facets on every surface; otherwise the surface's own override
  // decides.
  const bool facet = surface->shading_override == LX_CODE_OFF || surface->shading_override == LX_CODE_FLAT ||
                     rw.options.light_sample == 0;
  LX_RW_Line(facet ? "LightSampling Facet\n" : "LightSampling Vertex\n");
  LX_RW_Line(rw.options.geometry_sample == 0   ? "GeometrySampling PointCloud\n"
             : rw.options.geometry_sample == 1 ? "GeometrySampling WireFrame\n"
                                               : "GeometrySampling Solid\n");
  LX_RW_Line("TextureModes");
  // Bits add up: the default 7 writes all three words, 5 writes Lit and Filter.
  const std::uint8_t mode = rw.options.texture_mode;
  if (mode == 0) out.Put(" NULL");
  if (mode & 1) out.Put(" Lit");
  if (mode & 2) out.Put(" ForeShorten");
  if (mode & 4) out.Put(" Filter");
  out.Newline();
  if (rw.options.doublesided_materials) LX_RW_Line("MaterialModes Double\n");
  const LdSurfTxtr* texture = nullptr;
  const LdSurfTxtr* mask = nullptr;
  // A diffuse layer serves only when no colour layer is usable. A mask is looked up only beside a
  // texture, so an opacity layer alone ends in Texture NULL.
  if (rw.options.select_flags & RW_SELECT_BITMAPS) {
    texture = rw_find_layer(surface, LX_MOD_COLOUR);
    if (!texture) texture = rw_find_layer(surface, LX_MOD_DIFFUSE);
    if (texture) mask = rw_find_layer(surface, LX_MOD_FACE_OPACITY);
  }
  if (texture && mask) {
    LX_RW_Line("TextureExt ");
    // Written out before the mask is looked up: the returned reference points into a vector, and
    // adding the mask may move its elements.
    out.Put(RW_AddNewTxtrFileNameNode(rw_layer_image(texture)).target);
    out.Put(" Mask ");
    out.Put(RW_AddNewTxtrFileNameNode(rw_layer_image(mask)).target);
    out.Newline();
    rw.texture_refs_written = true;
  } else if (texture) {
    LX_RW_Line("Texture ");
    out.Put(RW_AddNewTxtrFileNameNode(rw_layer_image(texture)).target);
    out.Newline();
    rw.texture_refs_written = true;
  } else {
    LX_RW_Line("Texture NULL\n");
  }
  out.Newline();
}

// Returns 1 when the user interrupts or the output has failed, 0 otherwise. An interrupt leaves
// the mesh partly written.
int LX_RW_Write_Mesh_Data(LX_IndexedPolygons_Struct* mesh, Export_Stats*, Surface_Type* own_surface) {
  Export_IO_File& out = *rw.out;
  const bool comments = rw_comments();
  const char* node_name = rw.current && rw.current->name ? rw.current->name : "";
  const std::int64_t nv = mesh->vertices.count;
  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRVERT", kRwMeshCaller, node_name, static_cast<long>(nv));

  const LdSurfTxtr* layer = own_surface ? rw_find_layer(own_surface, LX_MOD_COLOUR) : nullptr;
  if (comments) {
    LX_RW_Line("# ");
    out.Put_Int(nv);
    out.Put(" num vertices\n");
  }
  LX_RW_Line("AddHint Editable\n");
  LX_RW_Line("Tag ");
  out.Put_Int(rw.tag++);
  out.Newline();

  // Texture coordinates: v points down in the file, and every polygon is
  // moved up by whole tiles until none of its corners is negative.
  const std::int32_t* vi = mesh->vertices.indices;
  // Coordinates are used only when there is at least one for each vertex, because they are read by
  // vertex index.
  const bool uvs = (rw.options.select_flags & RW_SELECT_TEXTURES) && mesh->textures.count >= nv && nv > 0 &&
                   mesh->textures.values;
  std::vector<float> u, v;
  if (uvs) {
    u.resize(static_cast<std::size_t>(nv));
    v.resize(static_cast<std::size_t>(nv));
    for (std::int64_t k = 0; k < nv; ++k) {
      const LdVector& t = mesh->textures.values[k];
      if (layer) {
        u[k] = (t.x - layer->u_offset) * layer->u_scale;
        v[k] = -(t.y - layer->v_offset) * layer->v_scale + 0.0f;
      } else {
        u[k] = t.x;
        v[k] = -t.y + 0.0f;  // no negative zero
      }
    }
    // `entry` is where polygon p's corners start in the flat index list. A v of -0.25 has floor
    // -1, so dv is 1 and the corner becomes 0.75. Shifts change the vertex values in place and
    // only upwards, so a later polygon cannot make a shared corner negative again.
    std::int64_t entry = 0;
    for (std::int32_t p = 0; p < mesh->polygons; ++p) {
      const std::int16_t n = mesh->vertices_per_polygon[p];
      float du = 0, dv = 0;
      for (std::int16_t k = 0; k < n; ++k) {
        const std::int32_t i = vi[entry + k];
        // Indices count from 1; those outside the vertex list are passed over.
        if (i < 1 || i > nv) continue;
        if (u[i - 1] < 0) du = std::fmax(du, std::fabs(std::floor(u[i - 1])));
        if (v[i - 1] < 0) dv = std::fmax(dv, std::fabs(std::floor(v[i - 1])));
      }
      for (std::int16_t k = 0; k < n && (du != 0 || dv != 0); ++k) {
        const std::int32_t i = vi[entry + k];
        if (i < 1 || i > nv) continue;
        u[i - 1] += du;
        v[i - 1] += dv;
      }
      entry += n;
    }
  }
  const bool normals = (rw.options.select_flags & RW_SELECT_NORMALS) && mesh->normals.count >= nv && nv > 0 &&
                       mesh->normals.values;
  for (std::int64_t k = 0; k < nv; ++k) {
    if (rw_interrupted(k, nv, 1000)) return 1;
    Export_IO_Put_Tabs(out, rw_indent());
    const bool ext = uvs || normals;
    Export_IO_Output_ASCII_Vector(out, ext ? "VertexExt" : "Vertex ", mesh->vertices.values[k], 0);
    if (ext) {
      if (uvs) {
        out.Put(" UV ");
        rw_put_uv(u[k]);
        out.Put(' ');
        rw_put_uv(v[k]);
      } else {
        // VertexExt is chosen when either extra is present, so normals without coordinates get a
        // zero pair.
        out.Put(" UV 0.0 0.0");
      }
      if (normals) {
        const LdVector& nm = mesh->normals.values[k];
        // A zero normal has no direction and is left out; the vertex line stays valid without it.
        if (nm.x != 0 || nm.y != 0 || nm.z != 0) Export_IO_Output_ASCII_Vector(out, " Normal ", nm, 0);
      }
    }
    if (comments) {
      out.Put("\t# ");
      out.Put_Int(k + 1);
    }
    out.Newline();
  }

  Lx_Report_Error(LX_INFO, "INFO_EXPORT_GENERIC_WRFACE", kRwMeshCaller, node_name,
                  static_cast<long>(mesh->polygons));
  if (comments) {
    out.Newline();
    LX_RW_Line("# ");
    out.Put_Int(mesh->polygons);
    out.Put(" faces\n\n");
  }
  // Starts null in each call, so a mesh's first surface is written even if the previous mesh ended
  // with it. A face without a surface leaves the current material in force.
  const Surface_Type* last = nullptr;
  LX_IP_Settled_Surfaces settled(mesh);
  std::vector<std::int32_t> kept;
  std::int64_t entry = 0;
  std::int64_t face = 0;
  for (std::int32_t p = 0; p < mesh->polygons; ++p) {
    if (rw_interrupted(p, mesh->polygons, 4000)) return 1;
    const std::int16_t n = mesh->vertices_per_polygon[p];
    kept.resize(static_cast<std::size_t>(n > 0 ? n : 1));
    const int corners = n > 0 ? LX_RW_Count_Corners(n, vi + entry, kept.data()) : 0;
    // Advanced before the skip below, so that a dropped polygon still uses up its corners and the
    // next one starts at the right index.
    entry += n > 0 ? n : 0;
    // 4 4 9 keeps two corners and is dropped, with no material written for it and no face number
    // used.
    if (corners < 3) continue;
    Surface_Type* surface = mesh->surfaces ? settled.At(p) : nullptr;
    if (surface && surface != last) {
      LX_RW_Write_Material(surface);
      last = surface;
    }
    if (corners == 3) {
      LX_RW_Line("Triangle ");
    } else if (corners == 4) {
      LX_RW_Line("Quad ");
    } else {
      LX_RW_Line("Polygon ");
      out.Put_Int(corners);
      out.Put(' ');
    }
    for (int k = 0; k < corners; ++k) {
      // Reversal happens after the repeats are gone: 7 9 5 is written as 5 9 7.
      out.Put_Int(kept[rw.options.reverse_poly_orientation ? corners - 1 - k : k]);
      out.Put(' ');
    }
    ++face;
    if (comments) {
      out.Put("\t# ");
      out.Put_Int(face);
    }
    out.Newline();
  }
  // Single writes are not checked above; a failure in any of them shows up here.
  return out.Failed() ? 1 : 0;
}
