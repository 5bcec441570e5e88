// The reading loop every DXF entity reader shares: (group code, value)
// pairs up to the next group code 0, each value read by the reader's
// handler or skipped when the handler does not take its group code.
#pragma once
#include "translator/importers/dxf/dxf_reader.h"

// Reads the value of a group 67, the entity's space, into
// dxf_paper_space_entity (dxf_import.h).
void DXF_Read_Entity_Space();

// Reads pairs from the group code whose token is given. handler(token)
// reads the value and answers true, or answers false to have it skipped;
// group 67 is read for every entity. True at the group code 0 that ends the
// entity, false when the data end first.
template <typename Handler>
bool read_groups(int token, Handler&& handler) {
  for (;;) {
    if (token == DXF_GC_0) return true;
    if (token == DXF_T_EOF) return false;
    if (token == DXF_GC_67)
      DXF_Read_Entity_Space();
    else if (!handler(token))
      DXF_Skip_Value();
    token = DXF_Next_Token();
  }
}
