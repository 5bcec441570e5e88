// The renderer's stages and rasterisers that the pipeline and the display
// traversal call: polygon array processing, the line and box displays,
// clipping, the z-buffer, painter's and Z-scanline rasterisers and the
// automatic-map and shadow-map creation ends. The ray tracer's frame hooks
// go through the ray-tracing seam (raytrace_services.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"

struct LX_Poly_Pipeline_Info;
struct LX_IndexedPolygons_Struct;
struct LX_Prim_Node;
struct Comm_Type;
struct Surface_Type;
struct LX_SubScanlines_Info;

// The eye-space plane a x + b y + c z + d = 0 of a polygon, handed with it
// to the rasterisers.
struct Poly_Plane {
  float a, b, c, d;
  std::int16_t valid;
};

// Last stages of the chain.
int process_poly_arrays(LX_Poly_Pipeline_Info* polygon, int next);
int fast_wireframe_process_poly_arrays(LX_Poly_Pipeline_Info* polygon, int next);
// Draws every polygon of a mesh in fast wireframe, with the caller's record
// (on the shared arrays) as scratch: the mesh renderer's road in wireframe
// mode with the fast-wireframe option when no attributes are needed.
void IndexedPoly_Fast_Wireframe_Display(LX_IndexedPolygons_Struct* mesh, LX_Poly_Pipeline_Info* record);
// The post-processors of a surface's render model (post_processors.cpp).
int polywire_processor(LX_Poly_Pipeline_Info* polygon, int next);
int extrude_processor(LX_Poly_Pipeline_Info* polygon, int next);
int fake_shadow_processor(LX_Poly_Pipeline_Info* polygon, int next);
// out = (a[i], a[j], b[j], b[i]).
void fill_polywire_array(const LdHVector* a, const LdHVector* b, LdHVector* out, int i, int j);
// Set while a normal or tangent line goes to process_poly_arrays.
extern std::int16_t showing_tangents_or_normals;
// Wireframe displays of normals and tangents.
int show_normals_processor(LX_Poly_Pipeline_Info* polygon, int next);
int show_tangents_processor(LX_Poly_Pipeline_Info* polygon, int next);
void shutdown_post_processors();

// Lines, boxes and axes.
void display_axes();
void show_boundingbox(const float* box);
void display_local_axes(Comm_Type* instance);

// Clipping: 0 wholly outside, 6 wholly inside, else partly.
int clip_bounding_box(const float* box);
// Clips one polygon's eye-space points (room for count + 6) against the
// view volume, which picking narrows to its window: the number of points
// left, *whole set when nothing was cut away (a result that would need
// more room is dropped: 0). A hook: tests may put their own clipper here.
using LX_Single_Polygon_Clipper = int (*)(LdHVector* points, int count, int* whole);
extern LX_Single_Polygon_Clipper ClipSinglePolygonVertices;
void SetUpCurrCameraClipping();
void Shutdown_Clipper();

// Vertex shading of a polygon's colours (flat and Gouraud shading).
void ShadePolygon(LdHVector* vertices, LdHVector* normals, LdHVector* colours, int count, Surface_Type* surface,
                  const float* plane_normal);
// The rasterisers' polygon intakes: ndc holds the count projected vertices
// (x, y, depth, w); kinds the texture usage, code the texture-mapping code.
void ScanOutPoly(const LdHVector* ndc, const LX_RGBA* colour, int count);
void PolyZBuffer(LX_Poly_Pipeline_Info* polygon, const LdHVector* ndc, int count, Surface_Type* surface,
                 std::int16_t kinds, std::int16_t code, const Poly_Plane* plane);
void Poly_Painters_Zbuffer(LX_Poly_Pipeline_Info* polygon, const LdHVector* ndc, int count, Surface_Type* surface,
                           std::int16_t kinds, std::int16_t code, const Poly_Plane* plane);
void PolyZScanline(LX_Poly_Pipeline_Info* polygon, const LdHVector* ndc, int count, std::int16_t kinds,
                   Surface_Type* surface, std::int16_t code, const Poly_Plane* plane);

// Rasterisers of the render modes.
void open_zbuffer();
void close_zbuffer_pixel_buf();
void close_zbuffer();
void Shutdown_PolyZBuffer();
int LX_Zbuffer_Is_Open();
void Do_Painters_Zbuffer();
void StartZScanline();
void EndZScanline();
void Finish_ZScanline();
void Stop_ZScanline_Threads();
// Defers a primitive to the Z-scanline renderer.
void Add_Primitive_To_Yenter_List(Comm_Type* instance, LX_Prim_Node* primitive, Surface_Type* surface,
                                  const float* box, std::int16_t inside_view, std::int16_t surface_override,
                                  void (*render)(LX_Prim_Node*), const void* ctm, const void* inverse_ctm);

// Map creation in progress.
void LX_End_Shadowmap_Creation();
void LX_End_AutoEnvMap_Creation();
// 1 when the instance is left out of the automatic map being made now.
int LX_Instance_Disabled_For_Current_Map(const Comm_Type* instance);
