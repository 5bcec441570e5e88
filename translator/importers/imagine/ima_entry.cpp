// The Imagine importer's entry: its options and their once-per-process
// defaults, the option file pair, the probe, and the import run, which
// reads the whole file into the world records, closes it, and builds the
// scene from them. Any failure of the read or the build leaves nothing of
// the import in the scene and answers status 1.
#include <cstring>

#include "toolkit/runtime/text_format.h"
#include "translator/importers/imagine/ima_import.h"
#include "translator/importers/imagine/ima_messages.h"

std::int16_t imagine_compute_normals;
std::int16_t imagine_unify_normals;
std::int16_t imagine_point_normals_outward;
float imagine_smoothing_angle;
std::int32_t ima_total_file_length;

namespace {

std::int16_t imagine_globals_initialized;

// The entry's options, which are also the option file's keys, in its order.
constexpr Converter_Setting kSettings[] = {
    Setting_Switch("compute_normals", &imagine_compute_normals, 1),
    Setting_Switch("unify_normals", &imagine_unify_normals, 1),
    Setting_Switch("orient_normals_outward", &imagine_point_normals_outward, 1),
    Setting_Number("smoothing_angle", &imagine_smoothing_angle, 45.0),
};

constexpr Format_Code kImagineFormat = 4;

int import_file(const char* path) {
  LX_File_Reader file;
  if (!file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kImaEntryName, "Imagine", path);
    return 1;
  }
  if (imagine_auto_detect_filetype(path) != 1) {
    Import_IO_printf(kImaNotImagine, path);
    return 1;
  }
  return Import_IO_Run_Import(
      path, Import_IO_Standard_Message_Callback,
      [&] {
        Import_IO_Display_Info_Text(kImaReadingText);
        Import_Progress_Record progress{20, 0, 100, -1, -1};
        Import_IO_Check_For_Abort(&progress);
        ima_total_file_length = file.Size() > 0x7fffffffu ? 0x7fffffff : static_cast<std::int32_t>(file.Size());
        ima_open_files.paths.clear();
        bool opened = false;
        // The top file joins the open-file set, so that it cannot load itself.
        std::unique_ptr<TDDD_World> world;
        {
          file.Close();
          world = ima_read_named_file(path, &opened);
        }
        if (!world) return 1;
        return Imagine_Write_Lumora(world.get(), 0, nullptr, path, nullptr, imagine_compute_normals,
                                    imagine_smoothing_angle, 1);
      },
      [] { ima_open_files.paths.clear(); });
}

}  // namespace

void imagine_init_import_variables() {
  if (imagine_globals_initialized) return;
  Reset_Converter_Settings(kSettings);
  imagine_globals_initialized = 1;
}

int imagine_auto_detect_filetype(const char* path) {
  LX_File_Reader file;
  if (!path || !file.Open(path)) return -1;
  const std::span<const unsigned char> head = file.Peek(12);
  if (head.size() < 12 || std::memcmp(head.data(), "FORM", 4) != 0) return -2;
  for (const char* type : {"TDDD", "INFO", "OBJ "})
    if (std::memcmp(head.data() + 8, type, 4) == 0) return 1;
  return -2;
}

void ImportConverter_Imagine(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  imagine_init_import_variables();
  const Converter_Request request = Read_Converter_Options(names, values, kSettings, kImaEntryName);
  if (request.probe) {
    if (status) *status = imagine_auto_detect_filetype(request.filename);
    return;
  }
  const int result = import_file(request.filename ? request.filename : "");
  if (status) *status = result;
}

int SaveImportConvertOptions_Imagine(std::string& path, void*) {
  imagine_init_import_variables();
  return Save_Converter_Options_File(kImagineFormat, path, kSettings);
}

int RestoreImportConvertOptions_Imagine(std::string& path, void*) {
  imagine_init_import_variables();
  return Restore_Converter_Options_File(path, kSettings);
}
