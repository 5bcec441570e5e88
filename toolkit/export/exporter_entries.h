// The entries of the exporters, one per format (STL and SLP share one and
// tell the formats apart by their "output_stl_file" option). Each exporter
// library defines its own; a program registers those it was built with
// (LX_Register_Exporter).
#pragma once
#include "toolkit/runtime/api/lx_export.h"

// Declares the functions that do the exporting, all with one signature, so that
// LX_Register_Exporter can store any of them as the entry of a format token. lx_export_dispatch
// later looks the entry up and hands it names, values and stats unchanged, between the begin and
// end interrupt notices. An entry returns 0 for success and non-zero for failure. The dispatch
// keeps the low 16 bits of that result but turns a failure they would hide into 1, so 65536 comes
// back as 1, not 0.
int LX_Export_3D_Studio_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_Alias_Triangle_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_trueSpace_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_Detailer_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_DXF_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_IGES_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_Lightscape_LP_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_Lightwave_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_Cinema4D_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_MultiGen_FLT_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_OpenGL_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_POV_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_QD3D_File(const char** names, void** values, Export_Stats* stats);
// Needs two registrations, under Lt_STL and Lt_SLP, since each call fills one slot. The dispatch
// does not pass the token on, hence the option.
int LX_Export_STL_SLP_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_SoftImage_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_StudioPro_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_VRML_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_Wavefront_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_DirectX_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_RIB_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_Imagine_IOB_File(const char** names, void** values, Export_Stats* stats);
int LX_Export_Renderware_File(const char** names, void** values, Export_Stats* stats);
