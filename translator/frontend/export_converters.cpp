// Binding the exporters of this build. An exporter library
// vx_export_<key> in the build defines VX_EXPORTER_<KEY> for this file (see
// CMakeLists.txt) and its row below registers its entry; <key> is the "-o"
// keyword of the format, or the token's keyword for the formats only the
// toolkit API reaches (cinema4d, imagine, strata, detailer).
#include "translator/frontend/export_converters.h"

#include "toolkit/export/export_registry.h"
#include "toolkit/export/exporter_entries.h"
#include "toolkit/runtime/lumora.h"

namespace {

struct Bound_Exporter {
  const char* token;  // keyword of the format token
  LX_Exporter_Entry entry;
};

constexpr Bound_Exporter kBound[] = {
#ifdef VX_EXPORTER_3DS
    {"3dstudio", LX_Export_3D_Studio_File},
#endif
#ifdef VX_EXPORTER_ALIAS
    {"alias", LX_Export_Alias_Triangle_File},
#endif
#ifdef VX_EXPORTER_TRUE
    {"cob", LX_Export_trueSpace_File},
#endif
#ifdef VX_EXPORTER_DETAILER
    {"detailer", LX_Export_Detailer_File},
#endif
#ifdef VX_EXPORTER_DXF
    {"dxf", LX_Export_DXF_File},
#endif
#ifdef VX_EXPORTER_IGES
    {"iges", LX_Export_IGES_File},
#endif
#ifdef VX_EXPORTER_LSLP
    {"lslp", LX_Export_Lightscape_LP_File},
#endif
#ifdef VX_EXPORTER_LW
    {"lightwave", LX_Export_Lightwave_File},
#endif
#ifdef VX_EXPORTER_CINEMA4D
    {"cinema4d", LX_Export_Cinema4D_File},
#endif
#ifdef VX_EXPORTER_FLT
    {"openflight", LX_Export_MultiGen_FLT_File},
#endif
#ifdef VX_EXPORTER_OPENGL
    {"opengl", LX_Export_OpenGL_File},
#endif
#ifdef VX_EXPORTER_POVRAY
    {"pov", LX_Export_POV_File},
#endif
#ifdef VX_EXPORTER_3DMF
    {"qd3d", LX_Export_QD3D_File},
#endif
#ifdef VX_EXPORTER_STL
    {"stl", LX_Export_STL_SLP_File},
    {"slp", LX_Export_STL_SLP_File},
#endif
#ifdef VX_EXPORTER_SOFT
    {"softimage", LX_Export_SoftImage_File},
#endif
#ifdef VX_EXPORTER_STRATA
    {"strata", LX_Export_StudioPro_File},
#endif
#ifdef VX_EXPORTER_VRML
    {"vrml", LX_Export_VRML_File},
#endif
#if defined(VX_EXPORTER_WAVE) || defined(VX_EXPORTER_WAVEFRONT)  // library vx_export_wavefront
    {"wavefront", LX_Export_Wavefront_File},
#endif
#ifdef VX_EXPORTER_XOF
    {"xof", LX_Export_DirectX_File},
#endif
#ifdef VX_EXPORTER_RIB
    {"rib", LX_Export_RIB_File},
#endif
#ifdef VX_EXPORTER_IMAGINE
    {"imagine", LX_Export_Imagine_IOB_File},
#endif
#ifdef VX_EXPORTER_RW
    {"renderware", LX_Export_Renderware_File},
#endif
    {nullptr, nullptr},  // keeps the table non-empty in a build without exporters
};

}  // namespace

void Register_Export_Converters() {
  for (const Bound_Exporter& bound : kBound)
    if (bound.token) LX_Register_Exporter(Lx_Inquire_Token(bound.token), bound.entry);
}
