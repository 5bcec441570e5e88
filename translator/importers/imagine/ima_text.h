// The text form of Imagine files: the lexical layer (physical and logical
// lines with their comments and strings, tokens, numbers, vectors and
// colours) and the block readers that share it. Every file read has its
// own reader (line, comment depth, default colours), so a file loaded in
// the middle of another leaves the outer one's state alone.
#pragma once
#include <cstdint>
#include <string>

#include "translator/importers/imagine/ima_import.h"

class Ima_Text {
 public:
  Ima_Text(LX_File_Reader& file, TDDD_World& world) : file_(file), world_(world) {}

  // The next logical line that holds more than spaces; false at the end of
  // the file.
  bool Read_Line();
  // The next token off the line: at most `limit` characters (0 no limit),
  // upper-cased outside quotes when asked.
  std::string Token(std::size_t limit, bool upper);
  bool Line_Empty() const { return pos_ >= line_.size(); }
  // Numbers and their groups; Int_Parsed / Float_Parsed tell whether the
  // last one found a number (else the line is left as it was).
  long long Int();
  double Float();
  bool Int_Parsed() const { return int_parsed_; }
  bool Float_Parsed() const { return float_parsed_; }
  void Vector(TDDD_Vec3& v);
  void Rgb_Float(TDDD_Vec3& c);
  void Rgb_Byte(TDDD_RGB& c);
  // Prints "WARNING: Line %d: " and the formatted text.
  void Warn(const char* format, ...) __attribute__((format(printf, 2, 3)));
  // Prints "ERROR: Line %d: " and the text, and fails the read.
  [[noreturn]] void Error(const char* text);
  int Line() const { return world_.line; }
  TDDD_World& World() { return world_; }

  // Opens a block: "Begin" and its comment (returned). Then Statement()
  // gives each statement keyword until it returns false at "END" (checked
  // against the block and its comment) or at the end of the file.
  std::string Open_Block(const char* keyword);
  bool Statement(const char* keyword, const std::string& comment, std::string* statement);

  // The default colour, reflect, filter and specular of the description
  // being read.
  TDDD_RGB defaults[4] = {{240, 240, 240}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
  void Reset_Defaults() {
    defaults[0] = {240, 240, 240};
    defaults[1] = defaults[2] = defaults[3] = {0, 0, 0};
  }

 private:
  bool physical_line(std::string& out);
  void skip_spaces() {
    while (pos_ < line_.size() && line_[pos_] == ' ') ++pos_;
  }
  template <typename Set>
  void lettered(double out[3], const char letters[3], Set set);

  LX_File_Reader& file_;
  TDDD_World& world_;
  LX_Byte_Cursor chunk_;
  std::string line_;
  std::size_t pos_ = 0;
  int comment_depth_ = 0;
  bool int_parsed_ = false;
  bool float_parsed_ = false;
};

// The blocks of a text file.
void parse_DESC(TDDD_Object* object, Ima_Text& text);
// A description's face count on first use (faces with the default colours);
// a different count later fails the read.
void alloc_face_lists(std::size_t count, TDDD_Desc& desc, const Ima_Text& text);
// Story flags from the words left on the line.
std::uint16_t ima_story_flags(Ima_Text& text);
// Reads the rest of the line as one staging entry of the given kind.
void parse_stage_entry(TDDD_Stage_Kind kind, TDDD_StagingObject& sobj, Ima_Text& text);
