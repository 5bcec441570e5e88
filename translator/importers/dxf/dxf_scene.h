// The working state the DXF scene output shares with its object output:
// the pass of the by-block mode, the block or layer whose object is being
// made, the matrix of the top-level INSERT being output, the surface of
// each polygon of the object being filled, and the progress text.
#pragma once
#include <string>
#include <vector>

#include "translator/importers/dxf/dxf_import.h"

struct DXF_Output_State {
  int pass = 0;  // by block: 2 while top-level INSERTs are output, 1 after
  DxfBlock* block = nullptr;
  std::string base_name;
  DxfLayer* layer = nullptr;
  DxfMatrix block_toplevel_ctm;
  std::string progress_text;
  // The surface of each polygon of the record being filled, null where the
  // polygon takes the one before it.
  std::vector<const char*> polygon_surfaces;
};
extern DXF_Output_State dxf_output;

// Turns the filled polygon record into an object with an instance under
// the root instance, and cleans it up.
void output_dxf_object(int colour_number, const DXF_Record_Position& used, long long entity_counter);
void set_instance_matrix(const std::string& instance);
// Runs the post-processing steps; false when welding took every polygon
// (the object and its instance are then gone).
bool post_process_object(const std::string& object, const std::string& instance);
// Adds to the polygons of the objects made.
void DXF_Note_Output_Polygons(long long polygons);
// Shows a progress text and keeps it as the one to come back to.
void DXF_Show_Progress(const std::string& text);
