// Binding the importers of this build. An importer library vx_import_<key>
// in the build defines VX_IMPORTER_<KEY> for this file (see CMakeLists.txt)
// and its row below takes its three functions; every other format code
// keeps an entry that says the importer is not available.
#include "translator/frontend/import_registry.h"

#include <cstring>
#include <utility>

#include "toolkit/runtime/lumora.h"

namespace {

bool is_probe(const char* const* names) { return names && names[0] && std::strcmp(names[0], kProbeOptionName) == 0; }

template <Format_Code Code>
void unavailable_entry(const char* const* names, const void* const*, std::int32_t* status, void*) {
  if (!status) return;
  if (is_probe(names)) {
    *status = -2;  // never this importer's file
    return;
  }
  Lx_Report_Error(LX_RECOVERABLE, "ERR_CONVERTER_NOT_AVAILABLE", "SetupAndCallImportConverter()",
                  Import_Format_Keyword(Code), "importer");
  *status = 1;
}

// Without its importer a format still keeps the settings the front end
// hands it in its option file.
template <Format_Code Code>
int front_end_settings_save(std::string& path, void*) {
  const Import_Format* format = Find_Import_Format(Code);
  if (!format) return 1;
  return Save_Converter_Options_File(Code, path, format->settings);
}

template <Format_Code Code>
int front_end_settings_restore(std::string& path, void*) {
  const Import_Format* format = Find_Import_Format(Code);
  if (!format) return 1;
  return Restore_Converter_Options_File(path, format->settings);
}

template <std::size_t... Codes>
constexpr std::array<Import_Converter, kFormatCodeLimit> unavailable_converters(std::index_sequence<Codes...>) {
  return {Import_Converter{unavailable_entry<Format_Code(Codes)>, front_end_settings_save<Format_Code(Codes)>,
                           front_end_settings_restore<Format_Code(Codes)>}...};
}

// The binary scene file's header check: 0 when the file has the header.
int verify_bdf_header(const char* path) {
  int status = 1;
  Lx_BDF_Read(path, &status, Lt_VERIFYHEADER, Lt_CMDEND);
  return status;
}

struct Bound_Importer {
  Format_Code code;
  Import_Converter converter;
};

#define VX_BIND(CODE, SUFFIX) \
  {CODE, {ImportConverter_##SUFFIX, SaveImportConvertOptions_##SUFFIX, RestoreImportConvertOptions_##SUFFIX}},

constexpr Bound_Importer kBound[] = {
#ifdef VX_IMPORTER_3DS
    VX_BIND(0, 3D_Studio)
#endif
#ifdef VX_IMPORTER_CAD3D
    VX_BIND(1, CAD3D)
#endif
#ifdef VX_IMPORTER_DXF
    VX_BIND(2, DXF)
#endif
#ifdef VX_IMPORTER_IGES
    VX_BIND(3, IGES)
#endif
#ifdef VX_IMPORTER_IMA
    VX_BIND(4, Imagine)
#endif
#ifdef VX_IMPORTER_LSA
    VX_BIND(5, Lightscape)
#endif
#ifdef VX_IMPORTER_LW
    VX_BIND(6, Lightwave)
#endif
#if defined(VX_IMPORTER_WAVE) || defined(VX_IMPORTER_WAVEFRONT)
    VX_BIND(8, Wavefront)
#endif
#ifdef VX_IMPORTER_DEM
    VX_BIND(13, USGS_DEM)
#endif
#ifdef VX_IMPORTER_VPRO
    VX_BIND(15, VistaPro_DEM)
#endif
#ifdef VX_IMPORTER_NFF
    VX_BIND(16, Haines_NFF)
#endif
#ifdef VX_IMPORTER_SLP
    VX_BIND(17, SLP)
#endif
#ifdef VX_IMPORTER_STL
    VX_BIND(18, STL)
#endif
#ifdef VX_IMPORTER_TRUE
    VX_BIND(19, Caligari)
#endif
#ifdef VX_IMPORTER_ALIAS
    VX_BIND(20, Alias)
#endif
#ifdef VX_IMPORTER_SSPRO
    VX_BIND(21, Strata)
#endif
#ifdef VX_IMPORTER_3DMF
    VX_BIND(23, QD3D)
#endif
#ifdef VX_IMPORTER_SOFT
    VX_BIND(25, SoftImage)
#endif
#ifdef VX_IMPORTER_FLT
    VX_BIND(27, OpenFlight)
#endif
    {FORMAT_NONE, {}},
};
#undef VX_BIND

Import_Registry make_default_registry() {
  Import_Registry registry{unavailable_converters(std::make_index_sequence<kFormatCodeLimit>()), verify_bdf_header};
  for (const Bound_Importer& bound : kBound)
    if (bound.code != FORMAT_NONE) registry.converters[static_cast<std::size_t>(bound.code)] = bound.converter;
  return registry;
}

}  // namespace

const Import_Registry& Default_Import_Registry() {
  static const Import_Registry registry = make_default_registry();
  return registry;
}

int Save_Import_Converter_Options(Format_Code format, std::string& path, const Import_Registry& registry) {
  const Import_Converter* converter = registry.find(format);
  return converter && converter->save ? converter->save(path, nullptr) : 1;
}

int Restore_Import_Converter_Options(Format_Code format, std::string& path, const Import_Registry& registry) {
  const Import_Converter* converter = registry.find(format);
  return converter && converter->restore ? converter->restore(path, nullptr) : 1;
}
