// A list of colours, each with the surface made for it, that finds the
// newest colour whose three components all lie within 0.01 of a given one
// through a hash of 0.01-wide cells, so that many colours cost no more than
// few (SLP, Alias).
#pragma once
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

class Import_Colour_List {
 public:
  // The newest entry within the tolerance, or -1.
  int Find(const float rgb[3]) const;
  // Adds an entry; its number.
  int Add(const float rgb[3], std::string surface);
  const std::string& Surface(int entry) const { return entries_[static_cast<std::size_t>(entry)].surface; }
  std::size_t Size() const { return entries_.size(); }
  void Clear();

 private:
  struct Entry {
    float rgb[3];
    std::string surface;
  };
  struct Cell {
    std::int64_t k[3];
    bool operator==(const Cell& o) const { return k[0] == o.k[0] && k[1] == o.k[1] && k[2] == o.k[2]; }
  };
  struct Cell_Hash {
    std::size_t operator()(const Cell& c) const;
  };
  static Cell cell_of(const float rgb[3]);
  std::vector<Entry> entries_;
  std::unordered_map<Cell, std::vector<int>, Cell_Hash> cells_;
};

