// Stand-in importer and exporters of the export tests.
#include "fake_converters.h"

#include <csignal>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tests/toolkit/geometry/mesh_test_support.h"
#include "toolkit/export/export_registry.h"
#include "toolkit/export/output_file.h"
#include "toolkit/runtime/notifications.h"
#include "translator/frontend/export_option_globals.h"
#include "translator/frontend/frontend_globals.h"
#include "translator/frontend/import_io_utils.h"

namespace fake_converters {

// Gives the export tests an importer and exporters with predictable results. Import_Cube builds a
// cube in the scene, and the exporters are called through the registry once a Register function
// has put them there. Both exporters note what they were handed in the shared received, whose call
// count only grows here, so a test that needs a fresh count resets it. Export_Listing also reads
// behaviour, which must be set before the export starts, to choose between a full listing and one
// of three ways to stop early.
Export_Behaviour behaviour = Export_Behaviour::write;
Received received;

namespace {

// Writes an answer only for a progress interrupt; for other record types the caller's value of
// answer is left as it was.
void aborting_handler(LX_User_Interrupt_Struct* record, int* answer) {
  if (record->type == LX_INTERRUPT_PROGRESS) *answer = 1;
}

// client_data is the vector Export_Listing passes to Lx_Enumerate. The count test skips a call
// that reports no object.
int collect(LX_Enum_Info_Struct* info) {
  if (info->count > 0 && info->name) static_cast<std::vector<std::string>*>(info->client_data)->push_back(info->name);
  return 0;
}

// names ends with a null pointer and runs parallel to values, so the index of the matching name
// picks its value.
const char* filename_of(const char** names, void** values) {
  for (int i = 0; names && names[i]; ++i)
    if (std::strcmp(names[i], "filename") == 0) return static_cast<const char*>(values[i]);
  return nullptr;
}

}  // namespace

int Import_Cube(Format_Code, const char* name) {
  const std::string object = Import_IO_ExtractBaseFileName(name);
  mesh_test::Spec spec;
  const float corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
  const int faces[6][4] = {{0, 3, 2, 1}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  for (const auto& face : faces) {
    spec.vpp.push_back(4);
    for (int corner : face) {
      spec.vertices.push_back({corners[corner][0], corners[corner][1], corners[corner][2]});
      // The index is taken after the vertex is pushed, so indices start at 1: the first corner
      // gets 1 and the last of the 6 x 4 corners gets 24.
      spec.indices.push_back(static_cast<std::int32_t>(spec.vertices.size()));
    }
  }
  return mesh_test::build(spec, object.c_str()) ? 0 : 1;
}

int Export_Listing(const char** names, void** values, Export_Stats* stats) {
  const char* caller = "LX_Export_Wavefront_File()";
  const char* path = filename_of(names, values);
  received.calls++;
  received.filename = path ? path : "";
  LX_Output_File out;
  // For out.obj this tries out.obj.missing/file, so the open fails while the real target stays
  // untouched.
  if (behaviour == Export_Behaviour::fail_open) {
    // A name in a directory that does not exist.
    if (!out.Open(std::string(path ? path : "out") + ".missing/file", caller)) return 1;
  }
  if (!path || !out.Open(path, caller)) return 1;
  std::fprintf(out.Stream(), "# fake Wavefront listing\n");
  // Some bulk, so that a small file size limit is reached.
  std::fprintf(out.Stream(), "# %s\n", std::string(4000, '-').c_str());
  // A few options of the Wavefront list, to show what reached the exporter.
  for (int i = 1; names && names[i]; ++i) {
    // Text options hold a char pointer in their slot, while integer options hold the number itself
    // in the pointer's bits. The name must therefore decide how a slot is read: following an
    // integer slot as a pointer would crash.
    const std::string name = names[i];
    if (name == "line_ending_type" || name == "convert_file_extension_string")
      std::fprintf(out.Stream(), "# %s=%s\n", names[i], values[i] ? static_cast<const char*>(values[i]) : "(null)");
    else if (name == "output_vertex_normals" || name == "backup_files" || name == "line_length")
      std::fprintf(out.Stream(), "# %s=%ld\n", names[i], static_cast<long>(reinterpret_cast<std::intptr_t>(values[i])));
  }
  if (behaviour == Export_Behaviour::signal) {
    // Flushed first because text still in the stream's buffer would be lost if the signal ended
    // the process.
    std::fflush(out.Stream());
    std::raise(SIGINT);
  }
  if (behaviour == Export_Behaviour::user_abort) {
    // The handler is installed for this one check and removed straight after, so later interrupt
    // checks in the same process do not stop too.
    Lx_Set_User_Interrupt_Handler(aborting_handler);
    const int stop = LX_Check_For_User_Interrupt();
    Lx_Set_User_Interrupt_Handler(nullptr);
    if (stop) {
      out.Interrupted();
      return 1;
    }
  }
  std::vector<std::string> objects;
  int count = 0;
  Lx_Enumerate(&count, "*", 0, 0, &objects, collect, Lt_OBJECT, Lt_CMDEND);
  for (const std::string& object : objects) {
    // An object without a mesh is still listed, with zero vertices and polygons.
    const LX_IndexedPolygons_Struct* mesh = mesh_test::mesh_of(object.c_str());
    const int vertices = mesh ? mesh->vertices.count : 0;
    const int polygons = mesh ? mesh->polygons : 0;
    std::fprintf(out.Stream(), "o %s\n# %d vertices %d polygons\n", object.c_str(), vertices, polygons);
    // The totals are added to, not set, so the caller must hand over stats that start from zero.
    stats->objects += 1;
    stats->polygons += polygons;
  }
  return out.Commit() ? 0 : 1;
}

void Register_Fake_Exporter() { LX_Register_Exporter(Lt_WAVEFRONT, Export_Listing); }

// The list is emptied on each call, so it describes the last export only. Values are kept as raw
// pointers, not copies, and slot 0 is left out.
int Record_Options(const char** names, void** values, Export_Stats*) {
  received.calls++;
  received.options.clear();
  const char* path = filename_of(names, values);
  received.filename = path ? path : "";
  for (int i = 1; names && names[i]; ++i) received.options.emplace_back(names[i], values[i]);
  return 0;
}

void Register_Recorder_For_Every_Format() {
  for (LdToken* token : LX_Export_Format_Tokens()) LX_Register_Exporter(*token, Record_Options);
}

}  // namespace fake_converters

namespace export_test_globals {

namespace {
template <typename T>
void clear(T& global) {
  global = T{};
}
// Overload resolution prefers this plain function to the template for a char pointer, so text
// globals are cleared through Set_Front_End_Text and not just overwritten with null.
void clear(char*& global) { Set_Front_End_Text(&global, nullptr); }
}  // namespace

// The .def file is included as a list: each EXPORT_GLOBAL line in it expands to one clear(name)
// call. The type argument is ignored because overload resolution picks the right clear, so a
// global added to the list is reset here without further work.
void Clear_Export_Globals() {
#define EXPORT_GLOBAL(type, name) clear(name);
#include "translator/frontend/export_option_globals.def"
#undef EXPORT_GLOBAL
}

}  // namespace export_test_globals
