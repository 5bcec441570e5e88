// Texture projection of objects and instances: the derived axes of the
// projection record, and the per-polygon projection that computes (u, v) for
// every vertex by a planar, box, spherical or cylindrical model. The record
// itself, held by objects and instances, is the scene database's
// (toolkit/scene/txtr_param_record.h).
#pragma once
#include <cstdint>

#include "toolkit/runtime/api/lx_types.h"
#include "toolkit/scene/txtr_param_record.h"

struct Comm_Type;
struct LX_Poly_Pipeline_Info;

// Derives the axes and lengths; 0, or 1 after ERR_BAD_TXTRP_AXES2 or
// ERR_BAD_TXTRPARAM_AXES (the record keeps what was derived before).
int compute_txtrproj_params(LdTxtrParam* record);
// Fills the polygon's texture coordinates (and, with tangents, its
// tangents) for its first n vertices. Without a record: planar in
// primitive space (u = x, v = y). matrix and inverse are the world matrix
// and its inverse, each possibly null.
void project_texture_coords(LX_Poly_Pipeline_Info* polygon, int n, const LdTxtrParam* projection,
                            const Comm_Type* instance, const LdMatrix* matrix, const LdMatrix* inverse,
                            bool tangents);
