// The Targa run-length coding of pixel rows: a packet is a count byte and
// then, with bit 7 set, one pixel repeated (count & 0x7f) + 1 times, else
// count + 1 literal pixels; packets hold 1 to 128 pixels.
#pragma once
#include <cstddef>
#include <cstdint>

#include "toolkit/runtime/byte_reader.h"

// Codes one row of `count` pixels of `bytes_per_pixel` bytes into out,
// which must hold LX_RLE_Max_Coded(count, bytes_per_pixel) bytes; returns
// the coded length. No packet reaches past the row. Runs of 2 or more equal
// pixels become run packets, everything else literal packets.
std::size_t RLE_Encode_Scanline(const unsigned char* row, unsigned char* out, int count, int bytes_per_pixel);
// Every packet holds at least one pixel: one count byte per pixel at most.
inline std::size_t LX_RLE_Max_Coded(int count, int bytes_per_pixel) {
  return static_cast<std::size_t>(count) * (static_cast<std::size_t>(bytes_per_pixel) + 1);
}

// The decoder: keeps the state of a packet that runs on into the next row
// (Targa writers may let packets span rows). Bytes come from a source with
// Read_Some(most, cursor*) (LX_File_Reader, or LX_Memory_Source below).
class LX_Targa_RLE_Decoder {
 public:
  // Start_Targa_RLE_Decode: forget any packet in progress.
  void Start(int bytes_per_pixel) {
    bpp_ = bytes_per_pixel;
    left_ = 0;
  }
  // TargaReadRLERow: the next `width` pixels into row; false when the data
  // ends first.
  template <typename Source>
  bool Read_Row(Source& source, unsigned char* row, int width) {
    const std::size_t bpp = static_cast<std::size_t>(bpp_);
    std::size_t x = 0;
    const std::size_t n = static_cast<std::size_t>(width);
    while (x < n) {
      if (left_ == 0) {
        unsigned char head;
        if (!next(source, &head, 1)) return false;
        left_ = (head & 0x7fu) + 1u;
        run_ = (head & 0x80u) != 0;
        if (run_ && !next(source, pixel_, bpp)) return false;
      }
      std::size_t take = left_ < n - x ? left_ : n - x;
      if (run_) {
        for (std::size_t i = 0; i < take; ++i)
          for (std::size_t k = 0; k < bpp; ++k) row[(x + i) * bpp + k] = pixel_[k];
      } else if (!next(source, row + x * bpp, take * bpp)) {
        return false;
      }
      x += take;
      left_ -= take;
    }
    return true;
  }
  // Ends a packet that runs past the end of a plane: the next plane starts afresh.
  void End_Plane() { left_ = 0; }
  // Plain bytes that follow coded data: the decoder may hold some of them.
  template <typename Source>
  bool Read_Bytes(Source& source, unsigned char* out, std::size_t n) {
    return next(source, out, n);
  }

 private:
  template <typename Source>
  bool next(Source& source, unsigned char* out, std::size_t n) {
    while (n > 0) {
      if (chunk_.At_End() && !source.Read_Some(LX_File_Reader::kBlockSize, &chunk_)) return false;
      std::size_t take = chunk_.Remaining() < n ? chunk_.Remaining() : n;
      chunk_.Copy(out, take);
      out += take;
      n -= take;
    }
    return true;
  }

  int bpp_ = 1;
  std::size_t left_ = 0;
  bool run_ = false;
  unsigned char pixel_[4] = {0, 0, 0, 0};
  LX_Byte_Cursor chunk_;
};

// Bytes in memory as a source for the decoder.
class LX_Memory_Source {
 public:
  explicit LX_Memory_Source(std::span<const unsigned char> bytes) : bytes_(bytes) {}
  bool Read_Some(std::size_t most, LX_Byte_Cursor* out) {
    if (at_ >= bytes_.size()) return false;
    std::size_t n = bytes_.size() - at_ < most ? bytes_.size() - at_ : most;
    *out = LX_Byte_Cursor(bytes_.data() + at_, n);
    at_ += n;
    return true;
  }

 private:
  std::span<const unsigned char> bytes_;
  std::size_t at_ = 0;
};
