// The import debug listing's dumps of patches, NURBS, faces and splines
// (written only while the listing is open).
#pragma once

struct DK_Model;
struct DK_Patch;
struct DK_NurbsSrf;
struct DK_NurbsCrv;
struct DK_Face;
struct DK_Spline;

void soft_dump_bicubic_patch(const DK_Patch* patch, const DK_Model* model);
void soft_dump_nurb_patch(const DK_NurbsSrf* surface);
void soft_dump_nurb_curve(const DK_NurbsCrv* curve, const char* prefix);
void soft_dump_face(const DK_Face* face);
void soft_dump_spline(const DK_Spline* spline, const char* prefix);
