// Elevation files for the DEM importer's tests, written in memory from the
// record layouts: USGS text DEMs (record A with its fields at their
// offsets, one record B per profile in 1024-byte blocks) and GTOPO30 sets
// (big-endian grid, 14-keyword header, statistics, 8-line projection).
#pragma once
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace dem_test_files {

inline std::string d24(double v, char letter = 'D') {
  char text[64];
  std::snprintf(text, sizeof text, "%24.15E", v);
  std::string s = text;
  for (char& c : s)
    if (c == 'E') c = letter;
  return s;
}

inline std::string i6(long v) {
  char text[32];
  std::snprintf(text, sizeof text, "%6ld", v);
  return text;
}

inline void put(std::string& s, std::size_t at, const std::string& field) { s.replace(at, field.size(), field); }

// A USGS DEM in UTM metres: `profiles` columns of `rows` elevations 30 m
// apart, elevation(p, r) for profile p (1-based) and row r (from the
// south).
struct Usgs_Dem {
  int profiles = 4;
  int rows = 4;
  std::string resolution = "0.300000E+02";
  char exponent = 'D';
  int planimetric = 1;
  std::function<long(int, int)> elevation = [](int p, int r) { return 100 + 10 * p + r; };
  std::function<int(int)> number = [](int p) { return p; };
  // Elevations of a profile as written, when given (replaces the others).
  std::function<std::string(int)> elevations_text;
  double first_y = 0.0;

  std::string record_a() const {
    std::string a(1024, ' ');
    put(a, 0, "test grid written from the layouts");
    put(a, 156, i6(planimetric));
    put(a, 528, i6(2));
    put(a, 534, i6(2));
    const double top = (rows - 1) * 30.0, right = (profiles - 1) * 30.0;
    const double corners[8] = {0, 0, 0, top, right, top, right, 0};
    std::string c;
    for (double v : corners) c += d24(v, exponent);
    put(a, 546, c);
    put(a, 738, d24(100.0, exponent) + d24(200.0, exponent));
    put(a, 816, resolution);
    put(a, 828, resolution);
    put(a, 852, i6(1) + i6(profiles));
    return a;
  }
  std::string text() const {
    std::string out = record_a();
    for (int p = 1; p <= profiles; ++p) {
      std::string b = i6(1) + i6(number(p)) + i6(rows) + i6(1);
      b += d24((p - 1) * 30.0, exponent) + d24(first_y, exponent) + d24(0, exponent) + d24(0, exponent) +
           d24(0, exponent);
      if (elevations_text)
        b += elevations_text(p);
      else
        for (int r = 0; r < rows; ++r) b += i6(elevation(p, r));
      b.resize((b.size() + 1023) / 1024 * 1024, ' ');
      out += b;
    }
    return out;
  }
};

// A GTOPO30 set; rows run north to south.
struct Gtopo30 {
  std::vector<std::vector<int>> samples;  // [row][column]
  int nodata = -9999;
  int bits = 16;
  std::string units = "DD";
  std::string zunits = "METERS";
  std::string extra_header;  // lines added to the header
  long rows_override = 0;    // NROWS written when non-zero
  double xdim = 0.008333333333;

  std::string grid() const {
    std::string g;
    for (const auto& row : samples)
      for (int v : row) {
        const auto u = static_cast<std::uint16_t>(v);
        if (bits == 16) g += static_cast<char>(u >> 8);
        g += static_cast<char>(u & 0xFF);
      }
    return g;
  }
  std::string header() const {
    const long rows = rows_override ? rows_override : static_cast<long>(samples.size());
    const long columns = samples.empty() ? 0 : static_cast<long>(samples[0].size());
    char text[1024];
    std::snprintf(text, sizeof text,
                  "BYTEORDER      M\nLAYOUT       BIL\nNROWS         %ld\nNCOLS         %ld\nNBANDS        1\n"
                  "NBITS         %d\nBANDROWBYTES         %ld\nTOTALROWBYTES        %ld\nBANDGAPBYTES         0\n"
                  "NODATA        %d\nULXMAP        20.004166666667\nULYMAP        39.995833333333\n"
                  "XDIM          %.12f\nYDIM          0.008333333333\n",
                  rows, columns, bits, columns * 2, columns * 2, nodata, xdim);
    return extra_header + text;
  }
  std::string statistics() const { return "1 0 200 100.0 10.0\n"; }
  std::string projection() const {
    std::string p = "Projection    GEOGRAPHIC\nDatum         WGS84\n";
    p += zunits.empty() ? "Datum         WGS84\n" : "Zunits        " + zunits + "\n";
    p += units.empty() ? "Datum         WGS84\n" : "Units         " + units + "\n";
    return p + "Spheroid      WGS84\nXshift        0.0000000000\nYshift        0.0000000000\nParameters\n";
  }
};

}  // namespace dem_test_files
