// Fuzz harness of the primitive blocks of binary scene files, meshes among
// them: the input is one block as an object block holds it (block header,
// packets, end). It is read into a fresh object by the reader its opcode
// names; a primitive that was read is written again and that block read back, then tessellated as
// an exporter collects it (with its subdivisions held small, so that a run
// stays short; the values are the file's otherwise). A fatal report ends
// the process, which the fuzzer reports: nothing a file holds may cause one.
#include <cstdint>
#include <vector>

#include "toolkit/geometry/primitive_blocks.h"
#include "toolkit/geometry/primitive_records.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/runtime/abort.h"
#include "toolkit/runtime/bdf_packets.h"
#include "toolkit/runtime/lumora.h"
#include "toolkit/scene/hierarchy.h"
#include "toolkit/scene/nodes.h"
#include "toolkit/scene/scene_record.h"

namespace {

LX_Prim_Node* read_block(const std::uint8_t* data, std::size_t size, const char* object) {
  Comm_Type* node = add_object(object);
  if (!node) return nullptr;
  curr_scene->curr_object = node;
  LX_BDF_Reader reader;
  reader.Open_Memory(data, size);
  std::uint16_t opcode = 0;
  std::int32_t length = 0;
  int status = LX_Read_BDF_PacketHeader(&reader, "fuzz.bdf", &opcode, &length);
  if (status == 0 && length == LX_BDF_BLOCK_LENGTH) {
    // A read that refuses the file (a number the scene cannot hold) leaves
    // by exception, which the binary scene reader catches.
    try {
      if (LX_BDF_Primitive_Reader read = LX_BDF_Primitive_Reader_Of(opcode)) read(&reader, "fuzz.bdf");
    } catch (const LX_Abort&) {
    }
  }
  curr_scene->curr_object = nullptr;
  curr_scene->curr_prim = nullptr;
  return LX_Object_Of(node)->primitives;
}

std::int16_t small(std::int16_t v) { return v > 6 ? 6 : v; }

void hold_subdivisions_small(LX_Prim_Node* prim) {
  switch (prim->kind) {
    case LX_PRIM_SPHERE:
    case LX_PRIM_DISC:
    case LX_PRIM_CONE:
    case LX_PRIM_CYLINDER: {
      auto* r = static_cast<LX_SDC_Struct*>(prim->data);
      r->subdivision = small(r->subdivision);
      r->subdivision2 = small(r->subdivision2);
      break;
    }
    case LX_PRIM_SUPERQUADRIC: {
      auto* q = static_cast<LX_Superquadric_Struct*>(prim->data);
      q->usub = small(q->usub);
      q->vsub = small(q->vsub);
      break;
    }
    case LX_PRIM_PATCH: {
      auto* p = static_cast<LX_Patch_Struct*>(prim->data);
      p->usub = small(p->usub);
      p->vsub = small(p->vsub);
      break;
    }
    case LX_PRIM_GENCYL: {
      auto* g = static_cast<LX_GenCyl_Struct*>(prim->data);
      g->path_subdivision = small(g->path_subdivision);
      g->contour_subdivision = small(g->contour_subdivision);
      break;
    }
    case LX_PRIM_REVOLVE: {
      auto* r = static_cast<LX_Revolve_Struct*>(prim->data);
      r->spline_subdivision = small(r->spline_subdivision);
      r->rotation_subdivision = small(r->rotation_subdivision);
      break;
    }
    default:
      break;
  }
}

void count_polygon(LX_SendPolyData_Info*) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Lx_Reset();
  Lx_Initialize(nullptr, nullptr);
  Lx_Set_Error_Handler(Lx_Ignore_Err_Handler);
  curr_scene->quiet = 1;
  LX_Prim_Node* prim = read_block(data, size, "read");
  if (!prim) return 0;
  std::vector<unsigned char> again;
  {
    LX_BDF_Writer writer(&again);
    if (LX_Write_BDF_Primitive_Block(&writer, prim) == 0) writer.Flush();
  }
  if (!again.empty()) read_block(again.data(), again.size(), "again");
  hold_subdivisions_small(prim);
  Do_SendPolygonData(prim, count_polygon, nullptr, nullptr, nullptr, 0, 1, 1);
  return 0;
}
