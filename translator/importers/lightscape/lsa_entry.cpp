// The Lightscape importer's entry: no options but the file name, a probe
// that cannot tell (the extension decides), the option file pair (which
// holds no option lines) and the convert function it hands the path to.
#include "translator/importers/lightscape/lsa_import.h"

namespace {

constexpr char kEntryName[] = "ImportConverter_Lightscape()";
constexpr Format_Code kLsaFormat = 5;

void lsa_message_callback(LdErrorReport* report) { Import_IO_Standard_Message_Callback(report); }

int read_and_send(const char* path) {
  Import_IO_Display_Info_Text("Reading LightScape Data");
  LX_File_Reader file;
  if (!file.Open(path)) {
    Lx_Report_Error(LX_RECOVERABLE, "ERR_FILE_OPEN_READ", kLsaConvertName, "Lightscape", path);
    return 1;
  }
  LSA_Data data;
  // A file that does not read to its end leaves nothing behind: its
  // polygons are not sent.
  const bool read = LSA_Read(file, data);
  if (file.Error()) LX_Read_Failed("Lightscape", path, file.Error_Number());
  if (!read) return 1;
  file.Close();
  Import_IO_Display_Info_Text("Sending data to renderer");
  LSA_Send(data);
  return 0;
}

}  // namespace

int ConvertLSAfile(const char* path) {
  const int status = Import_IO_Run_Import(path, lsa_message_callback, [path] { return read_and_send(path); },
                                          [] { Import_IO_Free_Indexedpolygons(); });
  return status == 0 ? 1 : 0;
}

void ImportConverter_Lightscape(const char* const* names, const void* const* values, std::int32_t* status, void*) {
  const Converter_Request request = Read_Converter_Options(names, values, {}, kEntryName);
  if (request.probe) {
    if (status) *status = 0;
    return;
  }
  const int converted = ConvertLSAfile(request.filename ? request.filename : "");
  if (status) *status = converted ? 0 : 1;
}

int SaveImportConvertOptions_Lightscape(std::string& path, void*) { return Save_Converter_Options_File(kLsaFormat, path, {}); }

int RestoreImportConvertOptions_Lightscape(std::string& path, void*) { return Restore_Converter_Options_File(path, {}); }
