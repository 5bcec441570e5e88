// A texture name as a reader hands it to the scene: resolved from the
// folder of the file that names it into an image node, whose source
// (LX_Image_Source: the file found, or the name when none was) is what the
// toolkit then hands every writer. Writers take that answer and look
// nothing up, so a test hands them names this way.
#pragma once
#include <string>

#include "toolkit/runtime/api/lx_tokens.h"
#include "toolkit/surfaces/image_nodes.h"

namespace vx_test_support {

// `folder` "" reads the name from the current folder.
inline std::string As_Read(const char* name, const std::string& folder = std::string()) {
  LX_Image_Node* node = find_image_node(name, folder, 0, Lt_TYPE1);
  return LX_Image_Source(node ? node : add_image_node(name, folder, 0, Lt_TYPE1));
}

}  // namespace vx_test_support
