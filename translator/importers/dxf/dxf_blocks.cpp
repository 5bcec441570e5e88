// DXF blocks, focus points and layers: the BLOCKS section reader, which
// makes a model block of every BLOCK definition and hands its entities to
// the entity reader while the block stack says which block is being
// defined (the model's own block hands them to the model); focus blocks
// (names beginning "FOC_"), whose definitions are dropped and whose
// INSERTs record focus points; and the LAYER table.
#include "toolkit/runtime/text_format.h"
#include "translator/importers/dxf/dxf_import.h"

// Reads block definitions one at a time: blocks() opens a frame through dxfAddBlock() and
// blockPush() once it has the name, entity() consumes the body, and set_block() stores the base
// point and pops the frame. The frame pair, depth, currentDxfBlock and currentBlock are shared
// state; dxfAddEntity() and note_entity() consult currentBlock to decide where an entity belongs.
// reset_dxf_block_code() has to run first, because currentDxfBlock starts null and set_block()
// dereferences it. Layers take a separate path: layers() gathers the groups of one record and
// passes them to dxfAddLayer(), which record_focus() also uses when a layer is missing.
DxfBlockFrame* currentDxfBlock = nullptr;
DxfBlock* currentBlock = nullptr;
// Starts true, which agrees with DXF_Is_Release_12_Version() treating an absent version as release
// 12; blockPush() uses it to accept '$' names for the model and paper space blocks.
bool dxf_release_12 = true;

namespace {

// frames[0] stands for the state outside any definition and keeps a null block; frames[1] is the
// definition being read. depth is the index of the active one, so it is 0 or 1.
DxfBlockFrame frames[2];
int depth = 0;

// Lists the keywords that dispatch() in the entity reader handles, apart from VERTEX and SEQEND,
// which cannot start a block's body. A keyword added there but not here would be skipped as
// unknown when it comes first in a block.
bool is_entity_keyword(int token) {
  switch (token) {
    case DXF_KW_ARC:
    case DXF_KW_ATTDEF:
    case DXF_KW_ATTRIB:
    case DXF_KW_CIRCLE:
    case DXF_KW_INSERT:
    case DXF_KW_LINE:
    case DXF_KW_3DLINE:
    case DXF_KW_POINT:
    case DXF_KW_POLYLINE:
    case DXF_KW_SHAPE:
    case DXF_KW_SOLID:
    case DXF_KW_TEXT:
    case DXF_KW_TRACE:
    case DXF_KW_DIMENSION:
    case DXF_KW_3DFACE:
    case DXF_KW_ELLIPSE:
    case DXF_KW_3DSOLID:
      return true;
    default:
      return false;
  }
}

// Inside a block the focus goes on the open frame, and a later one replaces it. Elsewhere it goes
// on the named layer, made with colour 7 if missing, and a layer already flagged as focus keeps
// the point it has.
void record_focus(const std::string& layer_name, const DxfVector& point, std::int16_t direction, const char* failure) {
  if (currentBlock) {
    DxfBlockFrame* frame = currentDxfBlock;
    frame->flags |= DXF_FRAME_FOCUS;
    if (direction)
      frame->flags |= DXF_FRAME_FOCUS_OUT;
    else
      frame->flags &= static_cast<std::uint16_t>(~DXF_FRAME_FOCUS_OUT);
    frame->focus_point = point;
    return;
  }
  DxfModel* model = dxfGetModel();
  DxfLayer* layer = model ? modelFindLayer(model, layer_name) : nullptr;
  if (!layer) layer = dxfAddLayer(layer_name, 7, 0);
  if (!layer) {
    DXF_Report(LX_RECOVERABLE, failure);
    return;
  }
  if (!(layer->flags & DXF_LAYER_FOCUS)) layerSetFocus(layer, point, direction);
}

// The name must equal one of the two configured prefixes in full; another "FOC_" name records
// nothing, and a null prefix turns its direction off.
void dxfAddFocusPoint(const std::string& name, const std::string& layer, const DxfVector& point) {
  if (dxf_focus_in_prefix && name == dxf_focus_in_prefix)
    record_focus(layer, point, 0, "dxfAddInstance: Unable to add new layer for FOC_IN.");
  else if (dxf_focus_out_prefix && name == dxf_focus_out_prefix)
    record_focus(layer, point, 1, "dxfAddInstance: Unable to add new layer for FOC_OUT.");
}

}  // namespace

void reset_dxf_block_code() {
  frames[0] = frames[1] = DxfBlockFrame{};
  depth = 0;
  currentDxfBlock = &frames[0];
  currentBlock = nullptr;
}

int dxfBlockIsSpecial(std::string_view name) { return name.substr(0, 4) == "FOC_" ? 1 : 0; }

// Compares without regard to case. "*Model_Space" gives Model, "*Paper_Space" and "*Paper_Space0"
// give Paper, and "*Paper_Spacex" gives Placed. The '$' forms count in release 12 alone and take
// no number, so "$PAPER_SPACE0" is Placed.
DXF_Block_Space DXF_Space_Of_Block(std::string_view name, bool release_12) {
  if (name.empty() || (name[0] != '*' && !(name[0] == '$' && release_12))) return DXF_Block_Space::Placed;
  const std::string lower = DXF_Lower(name.substr(1));
  if (lower == "model_space") return DXF_Block_Space::Model;
  if (!lower.starts_with("paper_space")) return DXF_Block_Space::Placed;
  // 11 is the length of "paper_space". The view points into lower, which therefore has to stay a
  // named local.
  const std::string_view number = std::string_view(lower).substr(11);
  if (name[0] == '$') return number.empty() ? DXF_Block_Space::Paper : DXF_Block_Space::Placed;
  return number.find_first_not_of("0123456789") == std::string_view::npos ? DXF_Block_Space::Paper
                                                                          : DXF_Block_Space::Placed;
}

// "AC1009" gives 1009 and true, "AC1015" gives 1015 and false. Text that is too short or lacks the
// "AC" start counts as release 12.
bool DXF_Is_Release_12_Version(std::string_view acadver) {
  while (!acadver.empty() && (acadver.front() == ' ' || acadver.front() == '\t')) acadver.remove_prefix(1);
  if (acadver.size() < 3 || DXF_Lower(acadver.substr(0, 2)) != "ac") return true;
  long number = 0;
  for (char c : acadver.substr(2)) {
    if (c < '0' || c > '9') break;
    // Digits past this bound are dropped, which prevents overflow while the number stays far above
    // 1009.
    if (number < 100000) number = number * 10 + (c - '0');
  }
  return number <= 1009;
}

// False in the model's own block, so DXF_Read_Entity_Space() still honours an entity's own paper
// space flag there; true in focus and paper space blocks.
bool DXF_In_Block_Definition() { return depth > 0 && !(frames[1].flags & DXF_FRAME_MODEL_SPACE); }

void dxfHandleSpecialBlock(const std::string& name, const std::string& layer, const DxfVector& point) {
  if (dxfBlockIsSpecial(name)) dxfAddFocusPoint(name, layer, point);
}

// A name already in the model returns the existing block, so a repeated definition adds to it.
// Null means a focus name or an empty one, and blockPush() tells these two apart by the name.
DxfBlock* dxfAddBlock(std::string_view name) {
  if (dxfBlockIsSpecial(name)) return nullptr;
  DxfModel* model = dxfGetModel();
  if (DxfBlock* found = modelFindBlock(model, name)) return found;
  if (!name.empty()) return modelCreateBlock(model, name);
  DXF_Report(LX_RECOVERABLE, "dxfAddBlock: Unable to create block structure.\n");
  return nullptr;
}

// Returns the frame that is current afterwards, which is the unchanged one when the push is
// refused: for a null block without a focus name, or when a definition is already open. The limit
// of 2 in the message counts the base frame.
DxfBlockFrame* blockPush(DxfBlock* block, std::string_view name) {
  if (!block && !dxfBlockIsSpecial(name)) return currentDxfBlock;
  if (depth >= 1) {
    DXF_Report(LX_RECOVERABLE, LX_Format("blockPush: Block nesting limit of %d reached.\n", 2));
    return currentDxfBlock;
  }
  depth = 1;
  frames[1] = DxfBlockFrame{};
  frames[1].block = block;
  if (!block) frames[1].flags = DXF_FRAME_FOCUS_BLOCK;
  const DXF_Block_Space space = DXF_Space_Of_Block(name, dxf_release_12);
  if (space == DXF_Block_Space::Paper) frames[1].flags |= DXF_FRAME_PAPER_SPACE;
  currentDxfBlock = &frames[1];
  currentBlock = block;
  // The model's own block: what it holds is the model's, as the ENTITIES
  // section's entities are.
  if (space == DXF_Block_Space::Model) {
    // frames[1].block still holds the block, so set_block() can store its base point, while the
    // null currentBlock sends the entities to the model.
    frames[1].flags |= DXF_FRAME_MODEL_SPACE;
    currentBlock = nullptr;
  }
  return currentDxfBlock;
}

DxfBlockFrame* blockPop() {
  if (depth == 0) {
    DXF_Report(LX_RECOVERABLE,
               LX_Format("blockPop: Attempt to pop past bottom of block stack at line # %ld.\n", dxfLine));
    return currentDxfBlock;
  }
  // The block pointer stays in the frame until the next push overwrites it; depth is what says
  // whether the frame is live.
  frames[1].flags = 0;
  depth = 0;
  currentDxfBlock = &frames[0];
  currentBlock = frames[0].block;
  return currentDxfBlock;
}

// Closes a definition. The frame must be read before blockPop(), which clears its flags and moves
// currentDxfBlock. A focus block has no block to store a base point in and is reported as aborted.
void set_block(const std::string& layer, const std::string& name, const DxfVector& base) {
  if (dxf_scan_mode()) {
    update_dxf_scanfile_info(&layer, nullptr, &name);
  } else {
    const DxfBlockFrame& frame = *currentDxfBlock;
    if (frame.block) {
      frame.block->base_point = base * dxfConversionFactor;
      if ((frame.flags & DXF_FRAME_FOCUS) && printInput) {
        DXF_Debug("%s", (frame.flags & DXF_FRAME_FOCUS_OUT) ? "Focused away from " : "Focused towards ");
        v3_print(frame.focus_point);
        DXF_Debug("\n");
      }
    } else {
      DXF_Debug("block %s aborted...", name.c_str());
    }
  }
  blockPop();
  if (printInput) {
    std::string shown = name;
    if (!shown.empty() && shown[0] == '*') shown[0] = '_';
    set_layer(layer);
    DXF_Debug("block %s completed, base point %g %g %g\n\n", shown.c_str(), base.x, base.y, base.z);
  }
}

// State 1 skips pairs up to a group code 0, state 2 takes the keyword that follows it, and state 3
// reads the BLOCK header. A code 0 in the header leads back to state 2, where the keyword is
// either ENDBLK, for an empty block, or the first entity of the body.
void blocks() {
  std::string name, layer, text;
  DxfVector base;
  bool opened = false;
  int state = 1;
  for (;;) {
    const char* tag = get_tag();
    const int token = get_tag_token(tag);
    if (token == DXF_T_EOF) {
      // The data ended inside a definition: it ends there.
      if (opened) set_block(layer, name, base);
      return;
    }
    if (state == 1) {
      if (token == DXF_GC_0)
        state = 2;
      else
        DXF_Skip_Value();
      continue;
    }
    if (state == 2) {
      if (token == DXF_KW_BLOCK) {
        DXF_Debug("BLOCK Starting:\n");
        name.clear();
        layer.clear();
        base = DxfVector{};
        state = 3;
      } else if (token == DXF_KW_ENDSEC) {
        return;
      } else if (token == DXF_KW_ENDBLK) {
        set_block(layer, name, base);
        opened = false;
        state = 1;
      } else {
        if (token == DXF_KW_3DSOLID) ++dxf_num_3dsolids_found;
        // entity() reads the rest of the body, not just this entity. For an unknown keyword it
        // skips the groups before it uses the name, so it gets a copy of the tag that lives until
        // the call returns.
        const DXF_Run_End end = is_entity_keyword(token)
                                    ? entity(DXF_Dispatch_Start::Given_Keyword, token)
                                    : entity(DXF_Dispatch_Start::Unknown_Body, 0, std::string(tag ? tag : ""));
        set_block(layer, name, base);
        opened = false;
        state = 1;
        // After ENDBLK the section goes on, and state 1 passes over that record's own groups. Any
        // other end means that ENDSEC was consumed or the data ran out.
        if (end != DXF_Run_End::Endblk) return;
      }
      continue;
    }
    // State 3: the groups of a BLOCK header.
    switch (token) {
      case DXF_GC_2:
      case DXF_GC_3:
        get_string(&name);
        DXF_Debug("block name: %s\n", name.c_str());
        // Codes 2 and 3 both carry the name, so the flag keeps the second from pushing again. The
        // name is lowered except for focus blocks, since dxfBlockIsSpecial() matches capitals and
        // blockPush() tests it once more.
        if (!opened) {
          DxfBlock* block = dxfAddBlock(name);
          if (!dxfBlockIsSpecial(name)) name = DXF_Lower(name);
          blockPush(block, name);
          opened = true;
        }
        break;
      case DXF_GC_8:
        get_string(&layer);
        DXF_Debug("block layer: %s\n", layer.c_str());
        break;
      case DXF_GC_70: {
        const int flags = get_int();
        DXF_Debug("block flags: 0x%x\n", static_cast<unsigned>(flags) & 0xFFFFu);
        break;
      }
      case DXF_GC_10:
        base.x = get_double();
        break;
      case DXF_GC_20:
        base.y = get_double();
        break;
      case DXF_GC_30:
        base.z = get_double();
        break;
      case DXF_GC_6:
        get_string(nullptr);
        break;
      case DXF_GC_1:
        get_string(&text);
        DXF_Debug("Xref - external block reference to %s\n", text.c_str());
        // The remaining header groups are skipped from here, so the base point has to come before
        // the external path.
        state = 1;
        break;
      case DXF_GC_0:
        state = 2;
        break;
      case DXF_KW_ENDBLK:
        state = 1;
        break;
      default:
        DXF_Skip_Value();
        break;
    }
  }
}

// The sign of the colour carries the on/off state: -3 makes a layer of colour 3 that is switched
// off. The caller gets null when there is no model.
DxfLayer* dxfAddLayer(std::string_view name, int colour_number, int frozen) {
  DxfModel* model = dxfGetModel();
  if (!model) {
    DXF_Report(LX_RECOVERABLE, "dxfAddLayer: Unable to create layer");
    return nullptr;
  }
  DxfLayer* layer = modelCreateLayer(model, name);
  int number = colour_number < 0 ? -colour_number : colour_number;
  // Keeps the number within the 16-bit field. With the standard 256-entry map a number such as 300
  // is kept as it is, but its RGB comes out black.
  if (number > 32767) number = 32767;
  Color c;
  cmapGetColor(number, dxfGetColorMap(), &c);
  layer->colour[0] = c.r;
  layer->colour[1] = c.g;
  layer->colour[2] = c.b;
  layer->colour_number = static_cast<std::int16_t>(number);
  layer->has_colour = 1;
  if (frozen) layer->flags |= DXF_LAYER_FROZEN;
  DXF_Debug("    creating new attribute for layer %s: color = %g %g %g\n", layer->name.c_str(), c.r, c.g, c.b);
  if (colour_number < 0) layerSetState(layer, 1);
  return layer;
}

void layers() {
  std::string name, linetype;
  int colour = 7;
  int flags = 0;
  bool listed = false;
  // Runs at each code 0 and at the end of the data, when the groups gathered so far are complete.
  // The empty name covers the first code 0, before any record has been read.
  auto make = [&] {
    if (name.empty()) return;
    if (printInput) {
      if (!listed) DXF_Debug("Layers:\n");
      listed = true;
      DXF_Debug("name: %s color: %d linetype: %s\n", name.c_str(), colour < 0 ? -colour : colour, linetype.c_str());
      if (colour < 0) DXF_Debug("layer is OFF\n");
    }
    // Bit 1 of the flags means frozen, so a record with 62 = -3 and 70 = 1 gives a layer of colour
    // 3, both off and frozen.
    dxfAddLayer(name, colour, flags & 1);
  };
  for (;;) {
    const int token = get_tag_token(get_tag());
    if (token == DXF_T_EOF) {
      make();
      return;
    }
    switch (token) {
      case DXF_GC_2:
        get_string(&name);
        break;
      case DXF_GC_62:
        colour = get_int();
        break;
      case DXF_GC_6:
        get_string(&linetype);
        break;
      case DXF_GC_70:
        flags = get_int();
        break;
      case DXF_GC_0: {
        const int keyword = get_tag_token(get_tag());
        make();
        // Back to the defaults, so that a record without a colour or flags does not inherit those
        // of the layer before it.
        name.clear();
        linetype.clear();
        colour = 7;
        flags = 0;
        if (keyword == DXF_KW_ENDTAB || keyword == DXF_T_EOF) {
          DXF_Debug("\n");
          return;
        }
        break;
      }
      default:
        DXF_Skip_Value();
        break;
    }
  }
}
