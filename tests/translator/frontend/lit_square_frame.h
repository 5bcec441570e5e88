// A Lumscript that renders a lit square by z-scanline into one frame, for
// the tests of where a rendered frame goes.
#pragma once
#include <string>

namespace vx_test_support {

// The script rendering a 160 x 120 frame through the output driver
// `driver` into `frame`: a frame larger than a pipe holds unread for some
// drivers.
inline std::string Lit_Square_Frame_Script(const std::string& driver, const std::string& frame) {
  return "camera cam (lookfrom = (0, 0, 10), lookat = (0, 0, 0), lookup = (0, 1, 0), active);\n"
         "define object sq {\n  polygon vertex -2 -2 0 2 -2 0 2 2 0 -2 2 0 end\n}\n"
         "add instance (sq1, sq);\nattach (childinstance = sq1);\n"
         "outputdriver w (file = (" + driver + ", \"" + frame + "\"));\n"
         "option (renderlevel = zscanline, resolution = (160, 120));\nshow;\nquit;\n";
}

}  // namespace vx_test_support
