// The per-frame render state and the shared temporary arrays of the
// pipeline polygon (pipeline_polygon.h). The renderer allocates and frees
// the arrays when a frame or a delivery opens and closes.
#include "toolkit/scene/pipeline_polygon.h"

LX_Render_State Lv_Render = {};

LdHVector* temp_vertex_array = nullptr;
LdHVector* temp_colour_array = nullptr;
LdHVector* temp_normal_array = nullptr;
LdHVector* temp_tangentu_array = nullptr;
LdHVector* temp_tangentv_array = nullptr;
LdHVector* temp_ndc_array = nullptr;
LdVector* temp_texture_array = nullptr;
std::int32_t* normals_loc = nullptr;
std::int16_t (*temp_pixel_array)[2] = nullptr;
std::int32_t temp_array_size = 0;
