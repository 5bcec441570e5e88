// The bounded readers every binary (and block-read text) file reader goes
// through, so that nothing read from a file can make a reader step past
// the bytes it has or allocate from an unchecked count.
//
//   LX_Byte_Cursor: a cursor over a span of bytes. Every read checks the
//     bytes left; a read past the end yields 0 and marks the cursor failed
//     (sticky), so a run of reads can be checked once at its end. A binary
//     reader's cursors also refuse its file for a float or double the
//     scene cannot hold (number_rule.h), naming the byte it stands at.
//   LX_File_Reader: a file opened through the REMOTE_ wrappers and read in
//     large blocks; hands out cursors over exactly the bytes asked for, or
//     nothing when the file has fewer. It knows the file's size, so a count
//     read from the file can be checked against the bytes that remain
//     (LX_Count_Fits) before anything is allocated for it.
//   LX_Line_Reader: lines of any length from an LX_File_Reader.
#pragma once
#include <bit>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "toolkit/runtime/filenames.h"
#include "toolkit/runtime/number_rule.h"
#include "toolkit/runtime/remote_io.h"

// True when count items of `size` bytes each fit in `available` bytes,
// without overflow in the product.
inline bool LX_Count_Fits(std::uint64_t count, std::uint64_t size, std::uint64_t available) {
  if (size == 0) return true;
  return count <= available / size;
}

// count * size in bytes, or false when the product overflows or exceeds
// `limit`.
inline bool LX_Checked_Bytes(std::uint64_t count, std::uint64_t size, std::uint64_t limit, std::uint64_t* bytes) {
  if (size != 0 && count > limit / size) return false;
  *bytes = count * size;
  return true;
}

class LX_Byte_Cursor {
 public:
  LX_Byte_Cursor() = default;
  explicit LX_Byte_Cursor(std::span<const unsigned char> bytes) : data_(bytes.data()), size_(bytes.size()) {}
  LX_Byte_Cursor(const void* data, std::size_t size) : data_(static_cast<const unsigned char*>(data)), size_(size) {}

  std::size_t Size() const { return size_; }
  std::size_t Position() const { return pos_; }
  std::size_t Remaining() const { return size_ - pos_; }
  bool Has(std::size_t n) const { return n <= size_ - pos_; }
  bool At_End() const { return pos_ == size_; }
  // The byte at the position (valid while Has(1)).
  const unsigned char* Here() const { return data_ + pos_; }
  // True once any read went past the end.
  bool Failed() const { return failed_; }

  bool Skip(std::size_t n) {
    if (!claim(n)) return false;
    pos_ += n;
    return true;
  }
  // The next n bytes as a span (empty and failed when fewer are left).
  std::span<const unsigned char> Take(std::size_t n) {
    if (!claim(n)) return {};
    std::span<const unsigned char> out(data_ + pos_, n);
    pos_ += n;
    return out;
  }
  bool Copy(void* out, std::size_t n) {
    if (!claim(n)) return false;
    std::memcpy(out, data_ + pos_, n);
    pos_ += n;
    return true;
  }

  // From here on a float or double read that the scene cannot hold (NaN,
  // infinite, beyond single precision) refuses the `kind` file `path`
  // (LX_Refuse_Number_At_Byte), naming its byte: `origin` is the file
  // offset of the cursor's first byte. The strings must outlive the
  // cursor. A file reader hands out its cursors so when asked
  // (LX_File_Reader::Refuse_Numbers_Not_Held).
  void Refuse_Numbers_Not_Held(const char* kind, const char* path, std::uint64_t origin) {
    number_kind_ = kind;
    number_path_ = path;
    origin_ = origin;
  }
  // A cursor over the next n bytes that refuses numbers as this one does
  // (empty and failed, as Take, when fewer are left).
  LX_Byte_Cursor Sub(std::size_t n) {
    const std::uint64_t at = origin_ + pos_;
    LX_Byte_Cursor sub(Take(n));
    if (number_kind_) sub.Refuse_Numbers_Not_Held(number_kind_, number_path_, at);
    return sub;
  }

  std::uint8_t U8() { return static_cast<std::uint8_t>(le(1)); }
  std::uint16_t U16_LE() { return static_cast<std::uint16_t>(le(2)); }
  std::uint32_t U32_LE() { return static_cast<std::uint32_t>(le(4)); }
  std::int32_t I32_LE() { return static_cast<std::int32_t>(U32_LE()); }
  std::uint16_t U16_BE() { return static_cast<std::uint16_t>(be(2)); }
  std::uint32_t U32_BE() { return static_cast<std::uint32_t>(be(4)); }
  std::int32_t I32_BE() { return static_cast<std::int32_t>(U32_BE()); }
  float F32_LE() { return held(bits_to_float(U32_LE())); }
  float F32_BE() { return held(bits_to_float(U32_BE())); }
  double F64_LE() { return held(std::bit_cast<double>(le(8))); }
  double F64_BE() { return held(std::bit_cast<double>(be(8))); }
  // n little-endian floats into out; false (out untouched) when fewer
  // bytes are left.
  bool F32_LE_Array(float* out, std::size_t n) {
    if (n > (size_ - pos_) / 4) return claim(size_ - pos_ + 1);
    const std::size_t first = pos_;
    if constexpr (std::endian::native == std::endian::little) {
      std::memcpy(out, data_ + pos_, 4 * n);
      pos_ += 4 * n;
    } else {
      for (std::size_t i = 0; i < n; ++i) out[i] = bits_to_float(U32_LE());
    }
    if (number_kind_ && !LX_Numbers_Held(out, n)) [[unlikely]]
      refuse_first(out, n, first);
    return true;
  }

 private:
  bool claim(std::size_t n) {
    if (n <= size_ - pos_) return true;
    failed_ = true;
    pos_ = size_;
    return false;
  }
  std::uint64_t le(std::size_t n) {
    if (!claim(n)) return 0;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v |= std::uint64_t{data_[pos_ + i]} << (8 * i);
    pos_ += n;
    return v;
  }
  std::uint64_t be(std::size_t n) {
    if (!claim(n)) return 0;
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < n; ++i) v = (v << 8) | data_[pos_ + i];
    pos_ += n;
    return v;
  }
  static float bits_to_float(std::uint32_t bits) {
    float f;
    std::memcpy(&f, &bits, sizeof f);
    return f;
  }
  template <class Real>
  Real held(Real value) {
    if (number_kind_ && !LX_Number_Held(value)) [[unlikely]]
      refuse(value, pos_ - sizeof(Real));
    return value;
  }
  [[noreturn, gnu::cold, gnu::noinline]] void refuse(double value, std::size_t at) const {
    LX_Refuse_Number_At_Byte(number_kind_, number_path_, origin_ + at, value);
  }
  [[noreturn, gnu::cold, gnu::noinline]] void refuse_first(const float* values, std::size_t n,
                                                          std::size_t first) const {
    std::size_t i = 0;
    while (i + 1 < n && LX_Number_Held(values[i])) ++i;
    refuse(values[i], first + 4 * i);
  }

  const unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t pos_ = 0;
  bool failed_ = false;
  // Set by Refuse_Numbers_Not_Held; null: numbers are not tested.
  const char* number_kind_ = nullptr;
  const char* number_path_ = nullptr;
  std::uint64_t origin_ = 0;
};

class LX_File_Reader {
 public:
#ifdef FUZZING_BUILD_MODE_UNSAFE_FOR_PRODUCTION
  // Fuzz builds read a few bytes at a time, so that the small inputs of a
  // fuzzer cross block boundaries as a large file does.
  static constexpr std::size_t kBlockSize = 64;
  static constexpr std::size_t kFirstBlockSize = 16;
#else
  static constexpr std::size_t kBlockSize = std::size_t{1} << 20;
  static constexpr std::size_t kFirstBlockSize = std::size_t{1} << 16;
#endif

  LX_File_Reader() = default;
  ~LX_File_Reader() { Close(); }
  LX_File_Reader(const LX_File_Reader&) = delete;
  LX_File_Reader& operator=(const LX_File_Reader&) = delete;

  // Opens the file for binary reading; false when it cannot be opened or
  // is no regular file (a device or pipe never ends: LX_Open_Named_File).
  bool Open(const char* path) {
    Close();
    stream_ = LX_Open_Named_File(path, "rb");
    if (!stream_) return false;
    path_ = path;
    start();
    return true;
  }
  // Reads a stream the caller opened (by `path`) and closes: from its
  // start, up to its size now.
  void Borrow(FILE* stream, const char* path) {
    Close();
    stream_ = stream;
    borrowed_ = stream != nullptr;
    path_ = path ? path : "";
    if (stream_) start();
  }
  void Close() {
    if (stream_ && !borrowed_) REMOTE_FCLOSE(stream_);
    stream_ = nullptr;
    borrowed_ = false;
    number_kind_ = nullptr;
    buffer_.clear();
    buffer_.shrink_to_fit();
    begin_ = end_ = 0;
    filled_ = false;
  }
  bool Is_Open() const { return stream_ != nullptr; }

 private:
  void start() {
    size_ = 0;
    if (REMOTE_FSEEK(stream_, 0, SEEK_END) == 0) {
      long end = REMOTE_FTELL(stream_);
      if (end > 0) size_ = static_cast<std::uint64_t>(end);
    }
    REMOTE_FSEEK(stream_, 0, SEEK_SET);
    consumed_ = 0;
    begin_ = end_ = 0;
    error_ = 0;
  }

 public:
  // Size of the file when opened.
  std::uint64_t Size() const { return size_; }
  // Bytes handed out so far.
  std::uint64_t Position() const { return consumed_; }
  // Bytes of the file not yet handed out (by its size when opened).
  std::uint64_t Remaining() const { return consumed_ < size_ ? size_ - consumed_ : 0; }
  // True after a read error of the stream (not at a mere end of file).
  bool Error() const { return error_ != 0; }
  // The errno of the read that failed, 0 while none did.
  int Error_Number() const { return error_; }
  // The path the file was opened by.
  const std::string& Path() const { return path_; }
  bool At_End() { return begin_ == end_ && !fill(1); }
  // Every cursor Read and Read_Some hand out from here on (until Close)
  // refuses the `kind` file for a float or double the scene cannot hold,
  // naming its byte (LX_Byte_Cursor::Refuse_Numbers_Not_Held): what a
  // binary reader asks for once it has opened its file.
  void Refuse_Numbers_Not_Held(const char* kind) { number_kind_ = kind; }

  // A cursor over exactly the next n bytes; false, and nothing consumed,
  // when the file has fewer left. The cursor stays valid until the next
  // call of a reading function.
  bool Read(std::size_t n, LX_Byte_Cursor* out) {
    if (end_ - begin_ < n && !fill(n)) return false;
    hand_out(n, out);
    return true;
  }
  // A cursor over the next 1 to `most` bytes (as many as are at hand
  // without another read, refilling only when none are); false at the end.
  bool Read_Some(std::size_t most, LX_Byte_Cursor* out) {
    if (begin_ == end_ && !fill(1)) return false;
    hand_out(end_ - begin_ < most ? end_ - begin_ : most, out);
    return true;
  }
  // Copies the next n bytes into `out` (those already read first, the rest
  // straight from the file, without the block buffer); fewer only at the
  // end of the file or after a read error (Error). The count copied.
  std::size_t Read_Into(void* out, std::size_t n) {
    auto* to = static_cast<unsigned char*>(out);
    std::size_t done = end_ - begin_ < n ? end_ - begin_ : n;
    if (done) std::memcpy(to, buffer_.data() + begin_, done);
    begin_ += done;
    while (done < n && stream_ && !error_) {
      errno = 0;
      const std::size_t got = REMOTE_FREAD(to + done, 1, n - done, stream_);
      const int error = errno;
      done += got;
      if (got == 0) {
        if (REMOTE_FERROR(stream_)) error_ = error ? error : EIO;
        break;
      }
    }
    consumed_ += done;
    return done;
  }
  // Reads up to n bytes from where the file is at (the first block of a
  // file, for a form test) without consuming them.
  std::span<const unsigned char> Peek(std::size_t n) {
    if (end_ - begin_ < n) fill(n);
    std::size_t have = end_ - begin_ < n ? end_ - begin_ : n;
    return {buffer_.data() + begin_, have};
  }

 private:
  void hand_out(std::size_t n, LX_Byte_Cursor* out) {
    *out = LX_Byte_Cursor(buffer_.data() + begin_, n);
    if (number_kind_) out->Refuse_Numbers_Not_Held(number_kind_, path_.c_str(), consumed_);
    begin_ += n;
    consumed_ += n;
  }
  // Makes at least `need` bytes available unless the file ends first; the
  // buffer grows only to hold a single request larger than a block.
  bool fill(std::size_t need) {
    if (!stream_) return false;
    std::size_t have = end_ - begin_;
    if (have && begin_) std::memmove(buffer_.data(), buffer_.data() + begin_, have);
    begin_ = 0;
    end_ = have;
    // The first block is a small one: many readers only test a file's
    // first bytes to learn its form.
    const std::size_t block = filled_ ? kBlockSize : kFirstBlockSize;
    filled_ = true;
    std::size_t want = need > block ? need : block;
    // A file smaller than a block gets a buffer of its own size: importing
    // many small files should not clear a whole block for each. A file
    // that grew since it was opened is still read to its end.
    if (size_ > 0) {
      const std::uint64_t taken = consumed_ + have;
      const std::uint64_t left = size_ > taken ? size_ - taken : 0;
      if (left < want - have) want = have + static_cast<std::size_t>(left);
      if (want < need) want = need;
    }
    if (buffer_.size() < want) buffer_.resize(want);
    while (end_ < need) {
      errno = 0;
      std::size_t got = REMOTE_FREAD(buffer_.data() + end_, 1, buffer_.size() - end_, stream_);
      const int error = errno;
      end_ += got;
      if (got == 0) {
        if (REMOTE_FERROR(stream_)) error_ = error ? error : EIO;
        break;
      }
    }
    return end_ >= need;
  }

  FILE* stream_ = nullptr;
  std::string path_;
  std::uint64_t size_ = 0;
  std::uint64_t consumed_ = 0;
  // Grown without clearing: only the bytes read into it are ever looked at,
  // and a form test of a large file would otherwise clear a whole block.
  template <class T>
  struct Uncleared : std::allocator<T> {
    Uncleared() = default;
    template <class U>
    Uncleared(const Uncleared<U>&) noexcept {}
    template <class U>
    struct rebind {
      using other = Uncleared<U>;
    };
    void construct(T* p) { ::new (static_cast<void*>(p)) T; }
    template <class... A>
    void construct(T* p, A&&... a) {
      ::new (static_cast<void*>(p)) T(std::forward<A>(a)...);
    }
  };
  std::vector<unsigned char, Uncleared<unsigned char>> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  int error_ = 0;
  bool borrowed_ = false;
  bool filled_ = false;
  const char* number_kind_ = nullptr;
};

// Lines of any length from an LX_File_Reader. A line ends at a line feed,
// a carriage return, or a carriage return and line feed; the last line of
// a file counts also without a line break. A read that fails is no end of
// the file: LX_Read_Failed reports it (`kind` names the file's format).
class LX_Line_Reader {
 public:
  explicit LX_Line_Reader(LX_File_Reader& file, const char* kind = "input") : file_(file), kind_(kind) {}

  // The next line without its line break; false at the end of the file.
  // The view stays valid until the next call.
  bool Next(std::string_view* line) {
    long_line_.clear();
    bool pieces = false;
    for (;;) {
      if (chunk_.At_End()) {
        if (!file_.Read_Some(LX_File_Reader::kBlockSize, &chunk_)) {
          if (file_.Error()) LX_Read_Failed(kind_, file_.Path().c_str(), file_.Error_Number());
          if (!pieces) return false;
          ++line_number_;
          *line = long_line_;
          return true;
        }
        if (skip_lf_) {
          skip_lf_ = false;
          if (*chunk_.Here() == '\n') chunk_.Skip(1);
          continue;
        }
      }
      const unsigned char* base = chunk_.Here();
      const std::size_t left = chunk_.Remaining();
      const void* lf = std::memchr(base, '\n', left);
      std::size_t length = lf ? static_cast<std::size_t>(static_cast<const unsigned char*>(lf) - base) : left;
      if (const void* cr = std::memchr(base, '\r', length))
        length = static_cast<std::size_t>(static_cast<const unsigned char*>(cr) - base);
      if (length == left) {
        long_line_.append(reinterpret_cast<const char*>(base), left);
        chunk_.Skip(left);
        pieces = true;
        continue;
      }
      const bool cr = base[length] == '\r';
      chunk_.Skip(length + 1);
      if (cr) {
        if (chunk_.At_End())
          skip_lf_ = true;
        else if (*chunk_.Here() == '\n')
          chunk_.Skip(1);
      }
      ++line_number_;
      if (pieces) {
        long_line_.append(reinterpret_cast<const char*>(base), length);
        *line = long_line_;
      } else {
        *line = std::string_view(reinterpret_cast<const char*>(base), length);
      }
      return true;
    }
  }
  // Lines returned so far.
  long long Line_Number() const { return line_number_; }

 private:
  LX_File_Reader& file_;
  const char* kind_;
  LX_Byte_Cursor chunk_;
  std::string long_line_;
  bool skip_lf_ = false;
  long long line_number_ = 0;
};
