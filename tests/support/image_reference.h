// What independent programs make of an image file, for the image tests:
// ImageMagick's raw pixels, djpeg's and ilbmtoppm's netpbm output, or a
// netpbm file written beside a fixture. Pixels come interleaved, top row
// first, with the channel count asked for.
#pragma once
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace image_reference {

inline std::string fixture(const std::string& name) { return std::string(VX_FIXTURES_DIR) + "/images/" + name; }

// Standard output of a command (no shell input of ours reaches it: the
// tests pass fixed fixture paths).
inline std::vector<unsigned char> command_output(const std::string& command) {
  std::vector<unsigned char> out;
  FILE* p = ::popen(command.c_str(), "r");
  if (!p) return out;
  unsigned char buffer[65536];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.insert(out.end(), buffer, buffer + n);
  ::pclose(p);
  return out;
}

inline std::vector<unsigned char> read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Pixels {
  int width = 0, height = 0, channels = 0;
  std::vector<unsigned char> data;
};

// A P5, P6 or P7 file of 8-bit samples.
inline Pixels parse_netpbm(const std::vector<unsigned char>& bytes) {
  Pixels p;
  std::string text(bytes.begin(), bytes.begin() + static_cast<long>(std::min<std::size_t>(bytes.size(), 256)));
  std::size_t body = 0;
  if (text.rfind("P7", 0) == 0) {
    const std::size_t end = text.find("ENDHDR\n");
    std::istringstream header(text.substr(0, end));
    std::string key;
    while (header >> key) {
      if (key == "WIDTH") header >> p.width;
      else if (key == "HEIGHT") header >> p.height;
      else if (key == "DEPTH") header >> p.channels;
    }
    body = end + 7;
  } else {
    std::istringstream header(text);
    std::string magic;
    int maxval = 0;
    header >> magic >> p.width >> p.height >> maxval;
    p.channels = magic == "P5" ? 1 : 3;
    body = static_cast<std::size_t>(header.tellg()) + 1;
  }
  p.data.assign(bytes.begin() + static_cast<long>(body), bytes.end());
  return p;
}

// The pixels with `channels` per pixel (grey widened to RGB and RGB given
// an opaque alpha when more are asked for than the source has).
inline std::vector<unsigned char> widen(const Pixels& p, int channels) {
  if (p.channels == channels) return p.data;
  std::vector<unsigned char> out;
  const std::size_t n = static_cast<std::size_t>(p.width) * p.height;
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char* s = &p.data[i * p.channels];
    const unsigned char r = s[0], g = p.channels >= 3 ? s[1] : s[0], b = p.channels >= 3 ? s[2] : s[0];
    if (channels == 1) out.push_back(r);
    if (channels >= 3) out.insert(out.end(), {r, g, b});
    if (channels == 4) out.push_back(p.channels == 4 ? s[3] : 255);
  }
  return out;
}

// tool: "convert" (\"convert-oriented\" with the file's origin applied),
// "djpeg", "ilbmtoppm", or "file:<netpbm fixture>".
inline std::vector<unsigned char> reference(const std::string& name, const std::string& tool, int channels) {
  const std::string path = fixture(name);
  if (tool == "convert" || tool == "convert-oriented") {
    const char* kind = channels == 1 ? "gray" : channels == 3 ? "rgb" : "rgba";
    const char* orient = tool == "convert" ? "" : " -auto-orient";
    return command_output("/usr/bin/convert '" + path + "[0]'" + orient + " -depth 8 " + kind + ":- 2>/dev/null");
  }
  if (tool == "djpeg") return widen(parse_netpbm(command_output("djpeg -pnm '" + path + "' 2>/dev/null")), channels);
  if (tool == "ilbmtoppm")
    return widen(parse_netpbm(command_output("ilbmtoppm '" + path + "' 2>/dev/null")), channels);
  return widen(parse_netpbm(read_file(fixture(tool.substr(5)))), channels);
}

}  // namespace image_reference
