// The statistics of the last frame that Lx_Render hands a client for its
// STATISTICS request.
#pragma once

// Fifteen values, in this order.
struct LdRenderStatistics {
  float polygons;            // polygons processed
  float max_vertices;        // largest polygon vertex count
  float shaded_pixels;
  float lines;               // lines drawn (wireframe only, else 0)
  float frame_wall, frame_user, frame_system;        // seconds
  float scanout_wall, scanout_user, scanout_system;  // scanline modes and ray tracing, else 0
  // Scanline modes: polygons, peak spans, edges, vertices of the frame;
  // ray tracing: polygons processed and three zeros; else zeros.
  float scan_counts[4];
  float peak_memory;  // bytes
};
