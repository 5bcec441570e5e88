// The DXF file walk: one parse of an open file. It prepares the model and
// the reader, walks the sections (HEADER for the release, TABLES for
// layers and views, BLOCKS and ENTITIES handed to their readers), then
// builds the scene or, when scanning, writes the report of the names
// found; it prints statistics and name listings on request. Whatever the parse leaves is
// released on every way out.
#include <cstring>

#include "toolkit/runtime/remote_io.h"
#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_import.h"

// dxfLoad drives the parse: to_entities walks the sections up to ENTITIES, entity() reads that
// section, and read_to_end follows the rest to the closing EOF. The readers fill the current
// model, which Parse_Scope sets and owns, and work through globals that dxfLoad resets first. A
// file that breaks off raises DXF_File_Cut, caught in dxfLoad, where the section name and the
// entity count describe the place. Scene output and reports come after reading, while the scope
// still holds the model.
DXF_Polyline_Mem_Info polyline_mem_info;
DXF_Limits dxf_limits;
std::int16_t printInput = 0;
int dxf_num_3dsolids_found = 0;
// Indexed by colour number, 0 to 255; a nonzero entry puts that number in the scan report.
unsigned char cmap_colors_used[256];
std::string dxf_root_instance;
// Set to 0 before each walk and quoted by report_cut as the number of entities kept.
long long dxf_whole_entities = 0;


namespace {

// Reads the HEADER section up to its ENDSEC; of its variables only the
// release ($ACADVER) is taken, which tells what the blocks' names mean.
void header() {
  // The version stands in the pair after the variable's name, so the flag carries over one turn.
  // With 9 / $ACADVER followed by 1 / AC1009, the first pair sets it and the second hands AC1009
  // to the release test.
  bool release_next = false;
  for (;;) {
    const char* code = get_tag();
    if (!code) return;
    const bool zero = std::strcmp(code, "0") == 0;
    const bool variable = std::strcmp(code, "9") == 0;
    const char* value = get_tag();
    if (!value) return;
    if (zero && std::strcmp(value, "ENDSEC") == 0) return;
    if (release_next) dxf_release_12 = DXF_Is_Release_12_Version(value);
    release_next = variable && std::strcmp(value, "$ACADVER") == 0;
  }
}

// Skips one table up to its ENDTAB.
void no_table() {
  // State 1 expects a group code and state 2 the word after a code 0. Only an ENDTAB in state 2
  // ends the table; the same text as the value of another group is skipped.
  int state = 1;
  for (;;) {
    const char* tag = get_tag();
    if (!tag) return;
    if (state == 1) {
      if (std::strcmp(tag, "0") == 0)
        state = 2;
      else
        DXF_Skip_Value();
    } else {
      if (std::strcmp(tag, "ENDTAB") == 0) return;
      state = 1;
    }
  }
}

void tables() {
  // The states are 1 for a group code, 2 for the word after a code 0, 3 for the group code after
  // TABLE and 4 for the table's name. The tokens 0, TABLE, 2, LAYER thus step through 1, 2, 3 and
  // 4 before layers() is called.
  int state = 1;
  for (;;) {
    const int token = DXF_Next_Token();
    if (token == DXF_T_EOF) return;
    switch (state) {
      case 1:
        if (token == DXF_GC_0)
          state = 2;
        else
          DXF_Skip_Value();
        break;
      case 2:
        state = 1;
        if (token == DXF_KW_ENDSEC) return;
        if (token == DXF_KW_TABLE) state = 3;
        break;
      case 3:
        state = 1;
        if (token == DXF_KW_ENDSEC) return;
        if (token == DXF_GC_2) state = 4;
        break;
      default:
        state = 1;
        if (token == DXF_KW_LAYER) {
          DXF_Debug("reading layers table...\n");
          layers();
        } else if (token == DXF_KW_VIEW) {
          DXF_Debug("reading view table...\n");
          // The table readers must consume the table up to its ENDTAB, since this loop goes on in
          // state 1 and takes the next token for a group code.
          read_view_table();
        } else {
          DXF_Debug("skipping a table...");
          no_table();
          DXF_Debug("done\n");
        }
        break;
    }
  }
}

// The section the walk is in ("" between sections), for the report of a
// file cut short.
std::string section;

// Follows the name of a section: after "0" "SECTION" (naming 1) the group
// code 2 (naming 2), then the name.
void follow_section_name(int token, int* naming) {
  if (*naming == 1) {
    *naming = token == DXF_GC_2 ? 2 : 0;
  } else if (*naming == 2) {
    // Takes the text of the token just read, so this must run before another token is fetched.
    section.assign(DXF_Last_Tag());
    *naming = 0;
  }
}

// Walks the sections up to the start of ENTITIES: true there, false when
// the drawing ended first.
bool to_entities() {
  // A drawing opens with a group code, so the tokeniser is put in that mode before the first
  // token, whatever an earlier parse left behind.
  expecting_group_code = 1;
  // State 1 waits for a group code, 2 for the word after a code 0, and 3 for a section's name.
  // State 4 lets the value of a group 8 go by without acting on it, unless it is the end of the
  // drawing.
  int state = 1;
  int naming = 0;
  for (;;) {
    const int token = DXF_Next_Token();
    follow_section_name(token, &naming);
    switch (state) {
      case 1:
        if (token == DXF_T_EOF) return false;
        if (token == DXF_GC_0) {
          state = 2;
        } else if (token == DXF_GC_8) {
          state = 4;
        } else if (token == DXF_GC_999) {
          std::string comment;
          get_string(&comment);
          // rfind from position 0 tests the start of the comment only, so the same text further
          // along does not turn the faces.
          if (comment.rfind("DXF format file created by form%Z*", 0) == 0) dxf_reverse_faces = 1;
        }
        break;
      case 2:
        state = 1;
        // Two trackers start together here: state 3 picks the reader, and naming 1 makes
        // follow_section_name record the name for a cut report.
        if (token == DXF_KW_SECTION) state = 3, naming = 1;
        if (token == DXF_T_EOF) return false;
        break;
      // This state holds over the group code 2 and over the tokens of a section without a reader,
      // until an ENDSEC or a known section name turns up.
      case 3:
        if (token == DXF_T_EOF) return false;
        if (token == DXF_KW_HEADER) {
          DXF_Debug("Reading header...");
          header();
          DXF_Debug("done\n");
          state = 1;
        } else if (token == DXF_KW_TABLES) {
          DXF_Debug("Reading tables...\n");
          tables();
          DXF_Debug("done reading tables\n");
          state = 1;
        } else if (token == DXF_KW_BLOCKS) {
          DXF_Debug("Reading blocks...\n");
          blocks();
          DXF_Debug("done reading blocks\n");
          state = 1;
        } else if (token == DXF_KW_ENDSEC) {
          state = 1;
        } else if (token == DXF_KW_ENTITIES) {
          DXF_Debug("Reading entities...\n");
          // Returning from inside the switch skips the clearing below, so the section is still
          // ENTITIES while entity() runs and a cut there is placed correctly.
          return true;
        }
        break;
      default:
        if (token == DXF_T_EOF) return false;
        state = 1;
        break;
    }
    if (state == 1) section.clear();
  }
}

// After the ENTITIES section, the rest of the drawing up to its EOF group,
// so that a file cut short there is told too.
void read_to_end() {
  // Nothing is stored here but the section name. Groups are taken in pairs, so an EOF or ENDSEC
  // counts only as the word after a code 0.
  int naming = 0;
  for (;;) {
    const int code = DXF_Next_Token();
    follow_section_name(code, &naming);
    if (code == DXF_GC_0) {
      const int name = DXF_Next_Token();
      if (name == DXF_T_EOF) return;
      if (name == DXF_KW_ENDSEC) section.clear();
      naming = name == DXF_KW_SECTION ? 1 : 0;
    } else if (naming == 2) {
      // The name of a section is read as a token rather than skipped, because follow_section_name
      // needs its text.
      follow_section_name(DXF_Next_Token(), &naming);
    } else {
      DXF_Skip_Value();
    }
  }
}

// A drawing cut short keeps what was read whole before the cut; one with
// nothing whole is not read.
void report_cut(const char* path, const DxfModel& model) {
  // A binary drawing has no lines to count, so its place is given in bytes, as the file's length.
  const std::string place = dxf_file_is_binary ? LX_Byte_Place(static_cast<unsigned long long>(DXF_File_Length()))
                                               : LX_Format("line %ld", dxfLine);
  const std::string where = section.empty() ? "between its sections" : "inside its " + section + " section";
  std::string kept;
  if (model.entities.head)
    kept = LX_Format("the %lld entit%s it holds whole before the cut %s read", dxf_whole_entities,
                     dxf_whole_entities == 1 ? "y" : "ies", dxf_whole_entities == 1 ? "is" : "are");
  LX_Report_Cut_File(kDxfEntryName, "DXF", path, place, where, kept);
}

void print_statistics(const DxfModel& model) {
  const DXF_Polyline_Mem_Info& s = polyline_mem_info;
  Import_IO_printf("\nDXF parsing statistics:\n");
  if (s.polymesh_polygons) Import_IO_printf("\tNumber of polyMesh polygons imported = %lld\n", s.polymesh_polygons);
  if (model.polygon_count) Import_IO_printf("\tNumber of non-polyMesh polygons imported = %lld\n", model.polygon_count);
  if (s.zero_area_polygons) {
    if (dxf_line_arc_dummy_width != 0.0f)
      Import_IO_printf("\t\tNumber of 0-area polygons (converted into thin poly lines) = %lld\n", s.zero_area_polygons);
    else
      Import_IO_printf("\tNumber of 0-area polygons (thrown away) = %lld\n", s.zero_area_polygons);
  }
  if (s.polyface_polygons) Import_IO_printf("\tNumber of polyFace polygons imported = %lld\n", s.polyface_polygons);
  if (s.polyline_polygons)
    Import_IO_printf("\tNumber of simple polyLine polygons imported = %lld\n", s.polyline_polygons);
  if (!model.layers.empty())
    Import_IO_printf("\tNumber of unique layers = %lld\n", static_cast<long long>(model.layers.size()));
  if (!model.blocks.empty())
    Import_IO_printf("\tNumber of blocks = %lld\n", static_cast<long long>(model.blocks.size()));
  if (model.instance_count)
    Import_IO_printf("\tNumber of INSERTed blocks (instances of blocks) = %lld\n\n", model.instance_count);
  Import_IO_printf("\tMemory allocated during input parsing (in bytes):\n");
  // These figures pair by position with kLines below. A figure added, removed or moved in one list
  // needs the same change in the other, as the loop runs over the length of this one.
  const long long figures[] = {
      static_cast<long long>(model.layers.size() * sizeof(DxfLayer)),
      static_cast<long long>(model.blocks.size() * sizeof(DxfBlock)),
      model.entity_array.Memory(),
      model.instance_array.Memory(),
      static_cast<long long>(model.polylines.size() * sizeof(DxfPolyLine)),
      model.triangle_array.Memory() + model.block_triangle_array.Memory(),
      model.quad_array.Memory() + model.block_quad_array.Memory(),
      s.polyline_vertex_bytes,
      s.polyface_index_bytes,
  };
  static const char* const kLines[] = {
      "\t\tLayer data nodes = %lld\n",
      "\t\tBlock data nodes = %lld\n",
      "\t\tEntity data nodes = %lld\n",
      "\t\tInstance data nodes = %lld\n",
      "\t\tPolyMesh data nodes = %lld\n",
      "\t\tTriangle polygons (3 vertex, non-polyMesh) = %lld\n",
      "\t\tQuadrilateral polygons (4 vertex, non-polyMesh) = %lld\n",
      "\t\tPolyLine/PolyFace/PolyMesh vertices = %lld bytes\n",
      "\t\tPolyFace indices = %lld bytes\n",
  };
  long long total = 0;
  for (std::size_t i = 0; i < std::size(figures); ++i) {
    if (figures[i]) Import_IO_printf(kLines[i], figures[i]);
    total += figures[i];
  }
  Import_IO_printf("\tTotal memory allocated = %lld (bytes)\n\n", total);
}

void list_names(const DxfModel& model) {
  Import_IO_printf("\nLayer names contained in the file:\n");
  for (const DxfLayer& layer : model.layers) Import_IO_printf("\t%s\n", layer.name.c_str());
  Import_IO_printf("\nBlock names contained in the file:\n");
  if (model.blocks.empty()) Import_IO_printf("\tNo blocks found\n");
  for (const DxfBlock& block : model.blocks) Import_IO_printf("\t%s\n", block.name.c_str());
}

int write_scan_report(const DxfModel& model) {
  FILE* file = REMOTE_FOPEN(dxf_scan_filename, "w");
  if (!file) return 0;
  std::string text = "--> Layer names found in the DXF file:\n";
  for (const DxfLayer& layer : model.layers) text += layer.name + "\n";
  text += "\n--> Block names found in the DXF file:\n";
  for (const DxfBlock& block : model.blocks) text += block.name + "\n";
  text += "\n--> Color numbers found in the DXF file:\n";
  for (int c = 0; c < 256; ++c)
    if (cmap_colors_used[c]) text += std::to_string(c) + "\n";
  // The result is kept instead of returned at once, so the file is closed even after a failed
  // write. Success needs both, since buffered text may fail to reach the disk only at the close.
  const bool written = REMOTE_FPUTS(text.c_str(), file) >= 0;
  return REMOTE_FCLOSE(file) == 0 && written ? 1 : 0;
}

// What the parse holds, released on every way out.
class Parse_Scope {
 public:
  explicit Parse_Scope(std::unique_ptr<DxfModel> model) : model_(std::move(model)) {
    // Reads the member, not the parameter: the parameter is already empty after the move.
    DXF_Set_Current_Model(model_.get());
  }
  // The current model stays in place until the last line, so the releases above it run while the
  // model still exists.
  ~Parse_Scope() {
    dxf_paper_space_entity = false;
    dxfDestroyAutoCADMap();
    dxfForgetColorMap();
    destroyHashTable();
    Import_IO_Copy_String(&dxf_focus_in_prefix, nullptr);
    Import_IO_Copy_String(&dxf_focus_out_prefix, nullptr);
    dxfArcDealloc();
    // dxfLoad also frees the buffer as soon as reading ends, so on the normal path this is a
    // second call and the function has to accept it.
    DXF_Free_File_Read_Buffer();
    DXF_Reader_Detach();
    plineDestroyData(&dxf_pline_state);
    reset_dxf_block_code();
    DXF_DestroyModelStruct(model_);
  }
  // A copy would run the same global releases twice.
  Parse_Scope(const Parse_Scope&) = delete;
  Parse_Scope& operator=(const Parse_Scope&) = delete;
  DxfModel& model() { return *model_; }

 private:
  std::unique_ptr<DxfModel> model_;
};

// A count of 0 or -5 gives a warning and 1 segment; a count of 1 or more passes unchanged.
int bounded_arc_segments() {
  if (dxf_num_arc_segments >= 1) return dxf_num_arc_segments;
  DXF_Report(LX_WARNING, LX_Format("The option \"num_arc_segments\" is %d; arcs and circles are made of 1 segment "
                                   "per turn instead.\n",
                                   dxf_num_arc_segments));
  return 1;
}

}  // namespace

// Returns 0 when the model or the read buffer cannot be had, or when a scan report cannot be
// written. A scene output of 0 only removes the root instance and leaves the result at 1.
int dxfLoad(LX_File_Reader* file, const char* path) {
  int result = 1;
  dxf_num_3dsolids_found = 0;
  DXF_Forget_Passed_Over();
  std::unique_ptr<DxfModel> fresh = DXF_AllocNewModelStruct();
  if (!fresh) return 0;
  DXF_InitModelStruct(fresh.get());
  // From here each return runs the scope's destructor, so steps added below need no release on
  // their own error paths.
  Parse_Scope scope(std::move(fresh));
  DxfModel& model = scope.model();

  dxf_root_instance.clear();
  dxfSetColorMap(nullptr);
  dxfForgetColorMap();
  printInput = dxf_verbose;
  std::memset(cmap_colors_used, 0, sizeof cmap_colors_used);
  reset_dxf_block_code();
  // The value for a drawing without $ACADVER; header() replaces it when the variable is there.
  dxf_release_12 = true;
  DXF_Reader_Attach(file, dxf_file_is_binary, dxf_uses_2byte_group_codes);
  if (dxf_specific_layer_name) {
    const std::string lower = DXF_Lower(dxf_specific_layer_name);
    // Written over the option's own storage without a terminator, which works because lowering the
    // case keeps the length and the old terminator stays in place.
    std::memcpy(dxf_specific_layer_name, lower.c_str(), lower.size());
  }
  polyline_mem_info = {};
  doing_degenerate_polygon = 0;

  // The segment count may only be changed while no arc is being made.
  const int segments = bounded_arc_segments();
  // The bounded count is written back so that the option agrees with what dxfArcAlloc is given.
  dxf_num_arc_segments = static_cast<std::int16_t>(segments);
  dxfArcAlloc(segments);
  if (!DXF_Alloc_File_Read_Buffer()) {
    Import_IO_Abort_Cleanup();
    return 0;
  }
  if (dxf_scan_mode()) {
    // A scan outputs no scene, so it takes a fixed name and makes no root instance.
    dxf_root_instance = "world";
  } else {
    Import_IO_MakeSaveAndAttachRootInstance(path, &dxf_root_instance);
  }

  section.clear();
  dxf_whole_entities = 0;
  try {
    const bool found = to_entities();
    reset_dxf_block_code();
    // The rest is read only if the entities ended at an ENDSEC; after another ending there is no
    // following section to walk.
    if (found && entity(DXF_Dispatch_Start::Seeking) == DXF_Run_End::Endsec) {
      section.clear();
      read_to_end();
    }
  } catch (const DXF_File_Cut&) {
    // The cut may have come inside a block, so the block state is reset before the entities
    // already read are used.
    reset_dxf_block_code();
    report_cut(path, model);
  }
  DXF_Free_File_Read_Buffer();

  const bool scanning = dxf_scan_mode();
  if (dxf_list_parsing_stats && !scanning) print_statistics(model);
  if (!scanning && SendDXFDataToRenderer() == 0) {
    // Without output the root instance made above would stay behind empty; it is detached before
    // it is removed.
    Lx_Detach(Lt_INSTANCE, dxf_root_instance.c_str(), Lt_CMDEND);
    Lx_Remove(Lt_INSTANCE, dxf_root_instance.c_str(), Lt_CMDEND);
  }
  if (dxf_list_names && !scanning) list_names(model);
  if (scanning && !write_scan_report(model)) return 0;
  if (dxf_num_3dsolids_found)
    Import_IO_printf("\n!! NOTICE !! This file contains %d ACIS '3D Solid' entities which were not imported. This DXF "
                     "reader cannot import encrypted ACIS Solid entities. To import ACIS solids, please export an "
                     "ACIS 'SAT' file from AutoCAD and use the Tessaly SAT file reader to import the file.\n\n",
                     dxf_num_3dsolids_found);
  DXF_Print_Passed_Over();
  return result;
}
