// The two codes of a VistaPro elevation line: run-length coding of the
// line's bytes, and in the decoded bytes the samples as deltas.
#include "translator/importers/vistapro/vpro_import.h"

// Turns one compressed elevation line into 16-bit samples in two steps that share no state: the
// first function expands the runs into bytes, and the second reads those bytes as a start value
// and deltas. Input that ends early is no error in either; they return what they have so far.
void VPro_Run_Length_Decode(std::span<const unsigned char> line, std::size_t most,
                            std::vector<unsigned char>& decoded) {
  decoded.clear();
  std::size_t at = 0;
  while (at < line.size() && decoded.size() < most) {
    const auto control = static_cast<std::int8_t>(line[at++]);
    if (control >= 0) {
      std::size_t n = static_cast<std::size_t>(control) + 1;
      if (n > line.size() - at) n = line.size() - at;
      if (n > most - decoded.size()) n = most - decoded.size();
      decoded.insert(decoded.end(), line.begin() + static_cast<std::ptrdiff_t>(at),
                     line.begin() + static_cast<std::ptrdiff_t>(at + n));
      at += n;
    } else {
      if (at == line.size()) break;
      // Controls -1 to -128 give 2 to 129 copies; the subtraction is done in int, so -128 does not
      // overflow.
      std::size_t n = static_cast<std::size_t>(1 - control);
      if (n > most - decoded.size()) n = most - decoded.size();
      decoded.insert(decoded.end(), n, line[at++]);
    }
  }
}

std::size_t VPro_Delta_Decode(std::span<const unsigned char> decoded, std::int32_t skip,
                              std::span<std::int16_t> out) {
  if (decoded.size() < 2 || out.empty()) return 0;
  auto word = [&](std::size_t at) {
    // Only the high byte is signed: FF 38 gives -256 + 56 = -200.
    return static_cast<std::int32_t>(static_cast<std::int8_t>(decoded[at])) * 256 + decoded[at + 1];
  };
  std::int32_t current = word(0);
  std::size_t kept = 0;
  out[kept++] = static_cast<std::int16_t>(current);
  std::int64_t since = 0;
  for (std::size_t at = 2; at < decoded.size() && kept < out.size(); ++at) {
    const auto delta = static_cast<std::int8_t>(decoded[at]);
    if (delta == -128) {
      if (decoded.size() - at < 3) break;
      current = word(at + 1);
      // Steps over the two value bytes; the loop's own step passes the 0x80.
      at += 2;
    } else {
      // Samples are 16 bits; the sum wraps as the stored value would.
      current = static_cast<std::int16_t>(current + delta);
    }
    // Dropped samples still had their delta added above, since later ones build on them.
    if (++since == skip) {
      since = 0;
      out[kept++] = static_cast<std::int16_t>(current);
    }
  }
  return kept;
}
