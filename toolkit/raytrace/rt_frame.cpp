// The ray-traced frame driver. Workers claim the pixels of the traced rows
// from runs of open pixels, row after row without waiting for each other,
// and trace each pixel's lattice (reusing the samples of pixels already done
// along shared edges); the frame loop, a worker too, sends each finished
// row to the output device exactly once and in order between its own rows.
#include "toolkit/raytrace/rt_frame.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
#include <vector>

#include "toolkit/raytrace/rt_lifecycle.h"
#include "toolkit/raytrace/rt_pool.h"
#include "toolkit/raytrace/rt_stats.h"
#include "toolkit/raytrace/rt_trace.h"
#include "toolkit/raytrace/rt_types.h"
#include "toolkit/render/output_device.h"
#include "toolkit/render/pipeline.h"
#include "toolkit/render/raytrace_services.h"
#include "toolkit/render/render_command.h"
#include "toolkit/render/render_transforms.h"
#include "toolkit/runtime/api/lx_report.h"
#include "toolkit/runtime/held_fatal.h"
#include "toolkit/runtime/memory.h"
#include "toolkit/runtime/threads.h"
#include "toolkit/scene/camera_record.h"
#include "toolkit/scene/images_services.h"
#include "toolkit/scene/scene_record.h"
#include "toolkit/surfaces/solid_noise.h"

LX_RT_Worker_Info Lv_RT_Workers[10];

// One row of the ring of rows a pass has in flight. A slot is filled by the
// frame loop for traced row t (its ticket), traced by any worker, output by
// the frame loop once every pixel is finished, and filled again for row t + K
// once row t + 1, the last reader of its bottom line, has been output.
// Its arrays lie in the pass's ring block.
struct LX_RT_Row {
  LX_RT_Sample* cells = nullptr;           // W pixels (in preview max(W, 3n))
  LX_RT_Sample* columns = nullptr;         // c samples per boundary, n + 1 boundaries
  LX_RT_Sample* bottom = nullptr;          // n (c-1) + 1 points: this row's bottom edge
  std::atomic<int>* claimed = nullptr;     // each pixel's mark (done_mark once done)
  // Each worker's run of pixels nobody has claimed yet (Run), a line apart:
  // the worker takes pixels from its front, one at a time, and the others
  // read it only when their own run is empty.
  std::atomic<std::uint64_t>* runs = nullptr;
  // One lock per pixel boundary, for the samples the pixels on either side
  // share (the boundary's column and its point of the bottom edge): taken
  // only while both pixels may be at work (Boundary_Hold).
  std::atomic<bool>* boundaries = nullptr;
  std::size_t cell_count = 0, column_count = 0, bottom_count = 0;
  LX_RT_Row* above = nullptr;              // the row whose bottom edge is this one's top, if shared
  float top = 0;
  // The fields above are read for every pixel and written only when the
  // slot is filled; the counters written while the row runs lie on lines
  // of their own (ticket with inside, written twice a worker and row).
  alignas(64) std::atomic<int> ticket{-1};
  // Workers in the row; the slot is refilled only once it is empty, so a
  // worker never takes a later row's pixels for its own row's.
  std::atomic<int> inside{0};
  alignas(64) std::atomic<int> finished{0};  // pixels done, added once per worker and row
};

struct LX_RT_Free_Ring {
  void operator()(unsigned char* p) const { std::free(p); }
};

// The rows of one pass: the traced rows in order, the ring and where the
// workers are.
struct LX_RT_Rows {
  int n = 0, c = 0;
  int workers = 1;               // runs per row: worker m starts at LX_RT_First_Cell
  std::vector<int> traced;       // device-independent row J of traced row t
  std::vector<char> shares_top;  // traced row t starts from row t-1's bottom edge
  std::unique_ptr<LX_RT_Row[]> ring;
  // The slots' arrays, in one block of huge pages: written through row
  // after row, it would otherwise cost a page fault every 4 KB.
  std::unique_ptr<unsigned char, LX_RT_Free_Ring> block;
  int slots = 0;
  float x0 = 0, pw = 0, ph = 0, top0 = 0;
  // Traced rows before this one have no pixel left to claim (on a line of
  // its own: the fields above are read for every pixel).
  alignas(64) std::atomic<int> front{0};
  // The frame loop traces too and outputs finished rows between its own;
  // it sleeps here only when it has nothing to trace until the row it
  // outputs next (`waiting`, else -1) is finished, and never spins.
  alignas(64) std::atomic<int> waiting{-1};
  std::mutex gate;
  std::condition_variable row_finished;
  // Called by the frame loop's worker between its pixels of traced row t:
  // outputs the finished rows before t (the ring is refilled sooner).
  void (*between)(void*, int) = nullptr;
  void* between_arg = nullptr;
  // A thread of the pass that failed (memory ran short, a fatal report
  // held: held_fatal.h) stops it: the others leave it at their next
  // pixel, and the frame loop gives the first failure on once every
  // worker is out.
  alignas(64) std::atomic<bool> failed{false};
  std::mutex failure_lock;
  std::exception_ptr failure;
};

namespace {

constexpr float kUntraced = -1.0f;
// The ticket of every slot once the pass failed: above any row, so that a
// worker waiting for its row finds it gone.
constexpr int kClosed = 1 << 30;
// The runs of a row lie a cache line apart.
constexpr std::size_t kRunStride = 64 / sizeof(std::uint64_t);
// Pairs of cache lines of samples (the pair is fetched together).
constexpr std::size_t kLineSamples = 128 / sizeof(LX_RT_Sample);
struct alignas(128) LX_RT_Line {
  LX_RT_Sample samples[kLineSamples];
};
// Pixels a worker takes off its run at once, at most.
constexpr std::uint32_t kMostTaken = 8;
const LX_RT_Sample kEmpty = {{kUntraced, 0, 0, 0}};

void clear(LX_RT_Sample* v, std::size_t count) { std::fill_n(v, count, kEmpty); }

// A pixel's mark in its row's slot: done_mark(t) once pixel j of traced
// row t is done (its edges written, never again); the marks of an earlier
// row in the slot are lower.
int done_mark(int t) { return t + 1; }

bool is_done(const LX_RT_Row& row, int j, int t, int n) {
  return j < 0 || j >= n || row.claimed[j].load(std::memory_order_acquire) == done_mark(t);
}

// A run of open pixels [first, end) in one word: a pixel is claimed by
// taking it off the front of a run, and a run is split by cutting its end,
// each by one compare-and-swap, so every pixel is claimed once. Runs are
// disjoint; the word is the run's whole state.
struct Run {
  std::uint32_t first, end;
  static Run of(std::uint64_t v) { return {std::uint32_t(v), std::uint32_t(v >> 32)}; }
  std::uint64_t word() const { return std::uint64_t(end) << 32 | first; }
  std::uint32_t size() const { return end > first ? end - first : 0; }
};

// Takes pixels off the front of a worker's own run: returns the first and
// sets `end` past the last; -1 when the run is empty. A few at once while
// the run is long (fewer locked operations on its line, which the others
// read when they look for work), one at a time near its end, where the
// others may want them.
int take_front(std::atomic<std::uint64_t>& run, int& end) {
  std::uint64_t v = run.load(std::memory_order_relaxed);
  for (;;) {
    const Run r = Run::of(v);
    if (!r.size()) return -1;
    const std::uint32_t k = std::clamp<std::uint32_t>(r.size() / 8, 1, kMostTaken);
    if (run.compare_exchange_weak(v, Run{r.first + k, r.end}.word(), std::memory_order_acq_rel,
                                  std::memory_order_relaxed)) {
      end = int(r.first + k);
      return int(r.first);
    }
  }
}

// For a worker whose run is empty: takes the back half of the longest run
// (the whole run when it is one pixel) as its own, so that two workers
// seldom trace neighbouring pixels at the same time (they would wait on
// each other's edges and trace their shared samples twice). False when no
// pixel is left to claim.
bool take_half(LX_RT_Row& row, int workers, int self) {
  for (;;) {
    int best = -1;
    std::uint64_t seen = 0;
    std::uint32_t longest = 0;
    for (int m = 0; m < workers; ++m) {
      const std::uint64_t v = row.runs[std::size_t(m) * kRunStride].load(std::memory_order_acquire);
      if (Run::of(v).size() > longest) longest = Run::of(v).size(), best = m, seen = v;
    }
    if (best < 0) return false;
    const Run r = Run::of(seen);
    const std::uint32_t middle = r.first + longest / 2;
    if (row.runs[std::size_t(best) * kRunStride].compare_exchange_strong(seen, Run{r.first, middle}.word(),
                                                                         std::memory_order_acq_rel)) {
      // This worker's run is empty, and only a run with pixels is cut: no
      // one else writes it now.
      row.runs[std::size_t(self) * kRunStride].store(Run{middle, r.end}.word(), std::memory_order_relaxed);
      return true;
    }
  }
}

// A pixel boundary's samples are shared by the pixels on either side. A
// pixel takes the boundary's lock only while the other side may be at work:
// when the neighbour is done (it never touches the boundary again) or is the
// same worker's next pixel, the boundary is the pixel's own.
class Boundary_Hold {
 public:
  Boundary_Hold(LX_RT_Row& row, int k, bool own) : lock_(own ? nullptr : &row.boundaries[k]) {
    if (lock_) take(*lock_);
  }
  ~Boundary_Hold() {
    if (lock_) lock_->store(false, std::memory_order_release);
  }
  Boundary_Hold(const Boundary_Hold&) = delete;
  Boundary_Hold& operator=(const Boundary_Hold&) = delete;

 private:
  // A holder copies a few samples, which may take a few cache misses: the
  // waiter spins gently for that long before it gives up its CPU.
  static void take(std::atomic<bool>& lock) {
    for (int spins = 0; lock.exchange(true, std::memory_order_acquire);)
      while (lock.load(std::memory_order_relaxed)) {
        if (++spins > 256) std::this_thread::yield();
        else relax();
      }
  }
  static void relax() {
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#endif
  }
  std::atomic<bool>* lock_;
};

// Traces pixel j of traced row t. `next_mine`: the worker has claimed pixel
// j + 1 too and traces it next.
void pixel(LX_RT_Worker_Info* w, LX_RT_Row& row, int t, int j, float x, bool next_mine) {
  const int c = w->lattice_side, n = w->cells_per_row;
  LX_RT_Sample* grid = w->grid;
  std::fill(grid, grid + c * c, kEmpty);
  {
    // Boundaries are taken in order, left before right.
    Boundary_Hold left(row, j, is_done(row, j - 1, t, n));
    Boundary_Hold right(row, j + 1, next_mine || is_done(row, j + 1, t, n));
    for (int l = 0; l < c; ++l) {
      copy_colour(grid[l * c].c, row.columns[std::size_t(j) * c + l].c);
      copy_colour(grid[l * c + c - 1].c, row.columns[std::size_t(j + 1) * c + l].c);
    }
  }
  // The row above may still be running: a sample of its bottom edge is
  // read once every pixel that writes it is done; the rest is traced here,
  // to the same value (a sample depends on its position only).
  if (LX_RT_Row* above = row.above) {
    if (is_done(*above, j, t - 1, n)) {
      const LX_RT_Sample* edge = &above->bottom[std::size_t(c - 1) * j];
      const int first = is_done(*above, j - 1, t - 1, n) ? 0 : 1;
      const int last = is_done(*above, j + 1, t - 1, n) ? c - 1 : c - 2;
      for (int l = first; l <= last; ++l)
        if (grid[l].c[0] == kUntraced) copy_colour(grid[l].c, edge[l].c);
    }
  }
  float* out = row.cells[j].c;
  int rays;
  if (Lv_RT_Debug_Values[4] != 0)
    rays = lx_rt_stochastic_pixel(0, grid, c, w->pixel_width, w->pixel_height, x, row.top, w->aa_depth, out, w->thread);
  else
    rays = lx_rt_adaptive_pixel(0, grid, c, w->pixel_width, w->pixel_height, x, row.top, w->aa_depth, out, w->thread);
  {
    Boundary_Hold left(row, j, is_done(row, j - 1, t, n));
    Boundary_Hold right(row, j + 1, next_mine || is_done(row, j + 1, t, n));
    for (int l = 0; l < c; ++l) {
      row.bottom[std::size_t(c - 1) * j + l] = grid[(c - 1) * c + l];
      row.columns[std::size_t(j) * c + l] = grid[l * c];
      row.columns[std::size_t(j + 1) * c + l] = grid[l * c + c - 1];
    }
  }
  if (Lv_RT_Debug_Values[0] != 0) {
    out[0] = out[1] = out[2] = 0;
    out[3] = 1;
    out[w->thread % 3] = 0.5f * rays / float(c * c) + 0.5f;
  }
  row.claimed[j].store(done_mark(t), std::memory_order_release);
}

// Claims and computes the pixels of traced row t still to do. A worker
// runs from its first cell along its run, claiming each next pixel before
// it traces the current one; when its run is empty it takes the back half
// of the longest run left (take_half). A slot already refilled for a later
// row is left.
void sweep(LX_RT_Worker_Info* w, int t) {
  LX_RT_Rows& rows = *w->rows;
  LX_RT_Row& row = rows.ring[t % rows.slots];
  int ticket = row.ticket.load(std::memory_order_acquire);
  while (ticket < t) {
    row.ticket.wait(ticket, std::memory_order_acquire);
    ticket = row.ticket.load(std::memory_order_acquire);
  }
  if (ticket > t) return;
  // In, then the ticket again: the frame loop closes the slot before it
  // waits for the row to be empty (fill_slot), so either it sees this
  // worker in or the worker sees the slot closed. Out however the sweep
  // ends, a failed pixel's too.
  row.inside.fetch_add(1, std::memory_order_seq_cst);
  struct Inside {
    std::atomic<int>& count;
    ~Inside() { count.fetch_sub(1, std::memory_order_release); }
  } inside{row.inside};
  if (row.ticket.load(std::memory_order_seq_cst) != t) return;
  const int n = w->cells_per_row;
  std::atomic<std::uint64_t>& own = row.runs[std::size_t(w->index) * kRunStride];
  int done = 0;
  for (;;) {
    if (rows.failed.load(std::memory_order_relaxed)) return;
    int end = 0;
    int j = take_front(own, end);
    if (j < 0 && take_half(row, rows.workers, w->index)) j = take_front(own, end);
    if (j < 0) break;
    // Only this worker takes from its run's front, so the next pixels it
    // takes there start at j + 1.
    while (j >= 0) {
      if (rows.failed.load(std::memory_order_relaxed)) return;
      const int next = j + 1 < end ? j + 1 : take_front(own, end);
      pixel(w, row, t, j, rows.x0 + j * rows.pw, next >= 0);
      ++done;
      if (w->index == 0 && rows.between) rows.between(rows.between_arg, t);
      j = next;
    }
  }
  // Every pixel this worker claimed in the row is done: one shared update
  // per worker and row. The frame loop is woken only when it sleeps on
  // this row (seq_cst against its `waiting` store and `finished` load).
  if (done && row.finished.fetch_add(done, std::memory_order_seq_cst) + done == n &&
      rows.waiting.load(std::memory_order_seq_cst) == t) {
    { std::lock_guard<std::mutex> hold(rows.gate); }
    rows.row_finished.notify_one();
  }
  w->row_done = 1;
}

// Every slot closed, so that no worker waits for a row of a failed pass.
void close_slots(LX_RT_Rows& rows) {
  for (int k = 0; k < rows.slots; ++k) {
    rows.ring[k].ticket.store(kClosed, std::memory_order_seq_cst);
    rows.ring[k].ticket.notify_all();
  }
}

// Stops the pass for `failure` (the first one is kept): every thread
// leaves it, the frame loop woken where it sleeps. Takes no memory.
void fail(LX_RT_Rows& rows, std::exception_ptr failure) {
  {
    std::lock_guard<std::mutex> hold(rows.failure_lock);
    if (!rows.failure) rows.failure = std::move(failure);
  }
  rows.failed.store(true, std::memory_order_seq_cst);
  close_slots(rows);
  { std::lock_guard<std::mutex> hold(rows.gate); }
  rows.row_finished.notify_all();
}

// Rows before `t` have no pixel left to claim.
void advance_front(LX_RT_Rows& rows, int t) {
  int front = rows.front.load(std::memory_order_relaxed);
  while (front < t && !rows.front.compare_exchange_weak(front, t, std::memory_order_acq_rel)) {
  }
}

// Device rows of traced row J: one normally, three (and the rest below the
// last) in preview; rows outside the device are not sent.
void output_row(const LX_RT_Frame_Size& f, bool preview, int J, const float* pixels) {
  if (!preview) {
    DrawScanLine(f.R - 1 - J, f.R - 1 - J, pixels);
    return;
  }
  for (int k = 1; k <= 3; ++k)
    if (f.H - 3 * J - k >= 0) DrawScanLine(f.H - 3 * J - k, f.H - 3 * J - k, pixels);
  if (J == f.R - 1)
    for (int r = f.H - 3 * f.R - 1; r >= 0; --r) DrawScanLine(r, r, pixels);
}

void expand_preview(LX_RT_Sample* cells, const LX_RT_Frame_Size& f) {
  for (int i = f.n - 1; i >= 0; --i) {
    const LX_RT_Sample p = cells[i];
    cells[3 * i] = cells[3 * i + 1] = cells[3 * i + 2] = p;
  }
  for (int x = 3 * f.n; x < f.W; ++x) cells[x] = cells[3 * f.n - 1];
}

void flatten(const LX_RT_Sample* cells, int width, std::vector<float>& out) {
  out.resize(std::size_t(width) * 4);
  for (int x = 0; x < width; ++x) std::memcpy(&out[std::size_t(x) * 4], cells[x].c, sizeof(float) * 4);
}

// Where a slot's arrays lie in it: the samples first, then the marks, the
// locks and the runs (each on a line of its own).
struct Slot_Layout {
  std::size_t cells, columns, bottom;  // samples
  std::size_t marks, locks, runs;      // byte offsets
  std::size_t bytes;
};

Slot_Layout slot_layout(const LX_RT_Frame_Size& f, bool preview, int workers) {
  Slot_Layout s{};
  // A preview row is spread over three times its pixels before output.
  s.cells = std::size_t(preview ? std::max(f.W, 3 * f.n) : f.W);
  s.columns = std::size_t(f.n + 1) * f.c;
  s.bottom = std::size_t(f.n) * (f.c - 1) + 1;
  s.marks = (s.cells + s.columns + s.bottom) * sizeof(LX_RT_Sample);
  s.locks = s.marks + std::size_t(f.n) * sizeof(std::atomic<int>);
  s.runs = (s.locks + std::size_t(f.n + 1) * sizeof(std::atomic<bool>) + 63) & ~std::size_t(63);
  s.bytes = s.runs + std::size_t(workers) * kRunStride * sizeof(std::uint64_t);
  return s;
}

// Lays the slots' arrays out in one block; false when memory ran out.
bool make_ring(LX_RT_Rows& rows, const Slot_Layout& s, int n) {
  rows.block.reset(static_cast<unsigned char*>(LX_Alloc_Huge_Block(s.bytes * std::size_t(rows.slots))));
  if (!rows.block) return false;
  rows.ring.reset(new LX_RT_Row[std::size_t(rows.slots)]);
  for (int k = 0; k < rows.slots; ++k) {
    LX_RT_Row& row = rows.ring[k];
    unsigned char* at = rows.block.get() + s.bytes * std::size_t(k);
    row.cells = reinterpret_cast<LX_RT_Sample*>(at);
    row.columns = row.cells + s.cells;
    row.bottom = row.columns + s.columns;
    row.cell_count = s.cells, row.column_count = s.columns, row.bottom_count = s.bottom;
    row.claimed = reinterpret_cast<std::atomic<int>*>(at + s.marks);
    for (int j = 0; j < n; ++j) new (&row.claimed[j]) std::atomic<int>(0);
    row.boundaries = reinterpret_cast<std::atomic<bool>*>(at + s.locks);
    for (int j = 0; j <= n; ++j) new (&row.boundaries[j]) std::atomic<bool>(false);
    row.runs = reinterpret_cast<std::atomic<std::uint64_t>*>(at + s.runs);
    for (int m = 0; m < rows.workers; ++m) new (&row.runs[std::size_t(m) * kRunStride]) std::atomic<std::uint64_t>(0);
  }
  return true;
}

// Readies the ring slot of traced row t and lets the workers in. A worker
// may still be in the slot's last row, finding nothing left to claim: the
// slot is closed and waited empty first.
void fill_slot(LX_RT_Rows& rows, int t) {
  LX_RT_Row& row = rows.ring[t % rows.slots];
  row.ticket.store(-1, std::memory_order_seq_cst);
  while (row.inside.load(std::memory_order_seq_cst) != 0) std::this_thread::yield();
  for (int m = 0; m < rows.workers; ++m)
    row.runs[std::size_t(m) * kRunStride].store(
        Run{std::uint32_t(LX_RT_First_Cell(m, rows.n, rows.workers)),
            std::uint32_t(LX_RT_First_Cell(m + 1, rows.n, rows.workers))}.word(),
        std::memory_order_relaxed);
  clear(row.cells, row.cell_count);
  clear(row.columns, row.column_count);
  clear(row.bottom, row.bottom_count);
  row.above = rows.shares_top[t] ? &rows.ring[(t - 1) % rows.slots] : nullptr;
  row.top = rows.top0 - rows.traced[t] * rows.ph;
  row.finished.store(0, std::memory_order_relaxed);
  row.ticket.store(t, std::memory_order_seq_cst);
  row.ticket.notify_all();
  // A pass that failed meanwhile had its slots closed before this one was
  // filled again.
  if (rows.failed.load(std::memory_order_seq_cst)) close_slots(rows);
}

// What a pass does with each row, in output order: a traced row (its
// number among the traced rows), or an empty row output when asked (-1), or
// nothing (-2).
struct Row_Plan {
  int J;
  int traced;
};

std::vector<Row_Plan> plan_rows(const LX_RT_Frame_Size& f, const LX_SubScanlines_Info* request,
                                std::vector<int>& traced, std::vector<char>& shares_top) {
  std::vector<Row_Plan> plan;
  const bool enabled = request && request->active;
  const bool rendered_only = !enabled || request->output_rendered_only;
  const int kEmptyRow = rendered_only ? -2 : -1;
  int J = 0, band = 1;
  if (enabled) {
    J = std::clamp<int>(request->start, 0, f.R);
    for (int k = 0; k < J; ++k) plan.push_back({k, kEmptyRow});
    band = request->height;
  }
  bool shares = false;
  while (J < f.R) {
    if (enabled && request->end > 0 && J >= request->end) {
      for (int k = J; k < f.R; ++k) plan.push_back({k, kEmptyRow});
      break;
    }
    plan.push_back({J, static_cast<int>(traced.size())});
    traced.push_back(J);
    shares_top.push_back(shares ? 1 : 0);
    shares = true;
    if (enabled && request->height > 1 && --band == 0) {
      // The gap after a band: its rows are skipped, each output once as an
      // empty row when asked, and the next band shares no samples.
      const int skip = std::max<int>(request->delta, 0);
      for (int k = 0; k < skip && J + 1 < f.R; ++k) {
        if (request->end > 0 && J + 1 >= request->end) break;
        ++J;
        plan.push_back({J, kEmptyRow});
      }
      band = request->height;
      shares = false;
    }
    ++J;
  }
  return plan;
}

// The worker threads of a frame, started when the frame begins so that
// their start overlaps the frame's preparation (the scene walk, the output
// device, the ring): a thread takes a while to start, and they were started
// one after another once the rows were ready. The frame loop is worker 0
// (so that workers and frame loop never make more runnable threads than
// workers: it was woken for every row and preempted a worker each time);
// the first thread, worker 1, starts the others. A crew serves one pass:
// its threads end while the frame is written out (their ends and stacks
// cost the frame loop nothing then); a further pass gets a new crew.
struct LX_RT_Crew {
  static constexpr int kStop = -1;
  int size = 0;                     // workers asked for, the frame loop's thread included
  std::intptr_t first = 0;          // worker 1's thread (it starts the others)
  std::atomic<int> pass{0};         // passes published so far, or kStop
  std::atomic<int> live{-1};        // threads running, once the first has started the others
  std::atomic<int> finished{0};     // threads done with the current pass

  void start(int workers);
  // Lets the workers run the pass set up in Lv_RT_Workers.
  void begin_pass();
  // Waits until every worker has left the pass.
  void end_pass();
  // Lets the threads end on their own; join waits for them.
  void leave();
  void join();
  ~LX_RT_Crew() {
    leave();
    join();
  }
};

LX_RT_Crew* the_crew = nullptr;

void crew_member(void* arg) {
  auto* w = static_cast<LX_RT_Worker_Info*>(arg);
  LX_RT_Crew& crew = *the_crew;
  const LX_Fatal_Reports_Held held;
  if (w->index == 1) {
    int live = 1;
    for (int m = 2; m < crew.size; ++m) {
      Lv_RT_Workers[m].handle = LX_T_Create(crew_member, &Lv_RT_Workers[m]);
      if (Lv_RT_Workers[m].handle) ++live;
    }
    crew.live.store(live, std::memory_order_release);
    crew.live.notify_all();
  }
  for (int seen = 0;;) {
    int pass = crew.pass.load(std::memory_order_acquire);
    while (pass == seen) {
      crew.pass.wait(pass, std::memory_order_acquire);
      pass = crew.pass.load(std::memory_order_acquire);
    }
    if (pass == LX_RT_Crew::kStop) return;
    seen = pass;
    worker_thread_compute_scanline(w);
    crew.finished.fetch_add(1, std::memory_order_acq_rel);
    crew.finished.notify_all();
  }
}

void LX_RT_Crew::start(int workers) {
  size = workers;
  first = 0;
  pass.store(0, std::memory_order_relaxed);
  live.store(-1, std::memory_order_relaxed);
  finished.store(0, std::memory_order_relaxed);
  for (int m = 0; m < workers; ++m) {
    LX_RT_Worker_Info& w = Lv_RT_Workers[m];
    w.index = m;
    w.thread = static_cast<std::int16_t>(m);
    w.rows = nullptr;
    w.handle = 0;
  }
  the_crew = this;
  if (workers < 2) {
    live.store(0, std::memory_order_relaxed);
    return;
  }
  first = LX_T_Create(crew_member, &Lv_RT_Workers[1]);
  if (!first) {
    // The frame loop traces alone.
    size = 1;
    live.store(0, std::memory_order_relaxed);
  }
}

void LX_RT_Crew::begin_pass() {
  finished.store(0, std::memory_order_relaxed);
  pass.fetch_add(1, std::memory_order_acq_rel);
  pass.notify_all();
}

void LX_RT_Crew::end_pass() {
  int n = live.load(std::memory_order_acquire);
  while (n < 0) {
    live.wait(n, std::memory_order_acquire);
    n = live.load(std::memory_order_acquire);
  }
  for (int done = finished.load(std::memory_order_acquire); done < n;
       done = finished.load(std::memory_order_acquire))
    finished.wait(done, std::memory_order_acquire);
}

void LX_RT_Crew::leave() {
  if (!first) return;
  pass.store(kStop, std::memory_order_release);
  pass.notify_all();
}

void LX_RT_Crew::join() {
  if (first) {
    // The first worker has set the others' handles before it ends.
    LX_T_Join(first);
    for (int m = 2; m < size; ++m)
      if (Lv_RT_Workers[m].handle) LX_T_Join(Lv_RT_Workers[m].handle);
    for (int m = 0; m < size; ++m) Lv_RT_Workers[m].handle = 0;
    first = 0;
  }
  the_crew = nullptr;
}

// The workers a frame asks for: the thread services' processors (at most
// ten), lowered by the scene's limit; 0 without thread services.
int frame_workers() {
  if (!LX_T_Active()) return 0;
  int workers = std::clamp(LX_T_Num_Processors(), 1, 10);
  if (curr_scene->max_processors > 0) workers = std::min<int>(workers, curr_scene->max_processors);
  return workers;
}

void run_pass(LX_RT_Crew& crew, LX_SubScanlines_Info* request) {
  LX_Scene* s = curr_scene;
  // Without a worker thread (none could be started) the frame loop traces
  // the rows itself.
  const bool threading = crew.size > 0;
  int workers = std::max(crew.size, 1);
  Camera_Type* camera = LX_Active_Camera();
  if (!Lv_Rodi || !camera) return;
  const bool preview = s->fast_preview != 0;
  const LX_RT_Frame_Size f = LX_RT_Frame_Sizes(Lv_Rodi->image_width, Lv_Rodi->image_height, preview,
                                               LX_RT_Parameters().max_aa_recursion);
  if (f.W < 1 || f.H < 1) return;
  // A worker whose first cell lies past the row would claim nothing.
  workers = std::min(workers, f.n);
  if (!threading) workers = 1;
  Lv_RayTrace_Num_Threads = static_cast<std::int16_t>(workers);
  const float pw = camera->window_width * Lv_Projection.window_fit_x / f.n;
  const float ph = camera->window_height * Lv_Projection.window_fit_y / f.R;
  rt_stats().pixels = std::int64_t(f.n) * f.R;

  // The request is read once: the rows a pass traces are known before any
  // worker starts.
  LX_RT_Rows rows;
  const std::vector<Row_Plan> plan = plan_rows(f, request, rows.traced, rows.shares_top);
  const int T = static_cast<int>(rows.traced.size());
  rows.n = f.n;
  rows.c = f.c;
  rows.workers = workers;
  rows.x0 = -(f.n / 2) * pw;
  rows.top0 = (f.R / 2) * ph;
  rows.pw = pw;
  rows.ph = ph;
  rows.slots = LX_RT_Ring_Rows(workers, T);
  if (!make_ring(rows, slot_layout(f, preview, workers), f.n)) {
    LX_Report_Memory_Shortage(LX_FATAL, "raytrace_world()", 0);
    return;
  }
  for (int t = 0; t < std::min(T, rows.slots); ++t) fill_slot(rows, t);

  // Each worker's lattice on lines of its own: at 2 x 2 samples the
  // workers' lattices would share lines, written for every pixel.
  const std::size_t lattice = (std::size_t(f.c) * f.c + kLineSamples - 1) / kLineSamples * kLineSamples;
  std::unique_ptr<LX_RT_Line[]> grids(new LX_RT_Line[lattice / kLineSamples * std::size_t(workers)]);
  // Workers of the crew past the pixels of a row sit the pass out.
  for (int m = workers; m < crew.size; ++m) Lv_RT_Workers[m].rows = nullptr;
  for (int m = 0; m < workers; ++m) {
    LX_RT_Worker_Info& w = Lv_RT_Workers[m];
    w.index = m;
    w.thread = static_cast<std::int16_t>(m);
    w.first_cell = LX_RT_First_Cell(m, f.n, workers);
    w.running = threading && m > 0 ? 1 : 0;
    w.row_done = 0;
    w.cells_per_row = f.n;
    w.lattice_side = f.c;
    w.rows = &rows;
    w.traced_rows = threading && m > 0 ? T : 0;
    w.grid = grids[lattice / kLineSamples * std::size_t(m)].samples;
    w.aa_depth = static_cast<std::int16_t>(f.h);
    w.row_x0 = rows.x0;
    w.row_top = 0;
    w.pixel_width = pw;
    w.pixel_height = ph;
  }
  if (threading) crew.begin_pass();
  LX_RT_Set_Worker_Slot(0);
  std::vector<float> pixels;
  std::size_t next = 0;               // the plan's next row to output
  int filled = std::min(T, rows.slots);  // traced rows whose slots were filled
  // Outputs the plan's rows before traced row `limit` in order while they
  // are finished; with `wait`, sleeps until the next traced row is finished
  // (every pixel of it must be claimed by then). False once the plan is done.
  auto output = [&](bool wait, int limit) {
    for (; next < plan.size(); ++next) {
      if (rows.failed.load(std::memory_order_relaxed)) return false;
      const Row_Plan& p = plan[next];
      if (p.traced == -2) continue;
      if (p.traced >= limit) return true;
      if (p.traced == -1) {
        output_row(f, preview, p.J, nullptr);
        continue;
      }
      const int t = p.traced;
      LX_RT_Row& row = rows.ring[t % rows.slots];
      const auto finished = [&] { return row.finished.load(std::memory_order_seq_cst) >= f.n; };
      if (!finished()) {
        if (!wait) return true;
        std::unique_lock<std::mutex> hold(rows.gate);
        rows.waiting.store(t, std::memory_order_seq_cst);
        rows.row_finished.wait(hold, [&] { return finished() || rows.failed.load(std::memory_order_seq_cst); });
        rows.waiting.store(-1, std::memory_order_relaxed);
        if (!finished()) return false;
        wait = false;
      }
      // Reports the workers queued while the error layer was busy.
      if (threading) Lx_Report_Error(LX_FLUSH_REPORTS, "Deliver Queued messages");
      if (preview) expand_preview(row.cells, f);
      flatten(row.cells, f.W, pixels);
      output_row(f, preview, p.J, pixels.data());
      if (LX_RT_Pool_Take_Trim()) LX_Return_Free_Memory();
      // Row t was the last reader of row t-1's bottom edge: its slot is free.
      if (t >= 1 && t - 1 + rows.slots < T) {
        fill_slot(rows, t - 1 + rows.slots);
        filled = t + rows.slots;
      }
    }
    return false;
  };
  // The frame loop is worker 0: between its rows it outputs those finished.
  // Only it fills slots, so it never waits in a slot not yet filled: it
  // outputs (sleeping if need be) until its next row's slot is.
  // Within its row t it outputs only rows before t: the slot of row t is
  // refilled after row t + 1 is output, and never while it is inside.
  LX_RT_Worker_Info* self = &Lv_RT_Workers[0];
  const auto between = [&](int t) { output(false, t); };
  if (threading) {
    rows.between = [](void* arg, int t) { (*static_cast<decltype(between)*>(arg))(t); };
    rows.between_arg = const_cast<void*>(static_cast<const void*>(&between));
  }
  constexpr int kAll = 1 << 30;
  // While the workers run, a failure here (a fatal report held) stops
  // them before it goes on; one of theirs ends this loop, and goes on once
  // they are all out.
  try {
    std::optional<LX_Fatal_Reports_Held> held;
    if (threading) held.emplace();
    for (int t = 0;;) {
      output(false, kAll);
      t = std::max(t, rows.front.load(std::memory_order_acquire));
      if (t >= T || rows.failed.load(std::memory_order_relaxed)) break;
      if (t >= filled) {
        // Rows before t have no pixel left to claim: the next one to output
        // is being finished by others.
        output(true, kAll);
        continue;
      }
      sweep(self, t);
      advance_front(rows, t + 1);
      ++t;
    }
    while (output(true, kAll)) {
    }
  } catch (...) {
    if (!threading) throw;
    fail(rows, std::current_exception());
  }
  if (threading) crew.end_pass();
  for (int m = 0; m < workers; ++m) {
    Lv_RT_Workers[m].rows = nullptr;
    Lv_RT_Workers[m].grid = nullptr;
    Lv_RT_Workers[m].running = 0;
  }
  if (rows.failure) LX_Give_On_Crew_Failure(rows.failure);
  LX_RT_Gather_Raytrace_Stats();
  if (!s->quiet && LX_RT_Parameters().display_stats) LX_RT_Print_Raytrace_Stats();
}

void run_subset_pass() {
  LX_Scene* s = curr_scene;
  Camera_Type* camera = LX_Active_Camera();
  if (!Lv_Rodi || !camera) return;
  const bool preview = s->fast_preview != 0;
  const LX_RT_Frame_Size f = LX_RT_Frame_Sizes(Lv_Rodi->image_width, Lv_Rodi->image_height, preview,
                                               LX_RT_Parameters().max_aa_recursion);
  if (f.W < 1 || f.H < 1) return;
  Lv_RayTrace_Num_Threads = 1;
  LX_RT_Set_Worker_Slot(0);
  const float pw = camera->window_width * Lv_Projection.window_fit_x / f.n;
  const float ph = camera->window_height * Lv_Projection.window_fit_y / f.R;
  rt_stats().pixels = std::int64_t(f.n) * f.R;
  const int c = f.c;
  const float x0 = -(f.n / 2) * pw, top = (f.R / 2) * ph;
  std::vector<LX_RT_Sample> grid(std::size_t(c) * c, kEmpty);
  std::vector<LX_RT_Sample> line(std::size_t(f.n) * (c - 1) + 1, kEmpty);
  std::vector<LX_RT_Sample> cells(std::size_t(preview ? std::max(f.W, 3 * f.n) : f.W), kEmpty);
  std::vector<float> pixels;
  for (int k = 0; k <= f.n; ++k) LX_RT_Trace_Primary_Ray(x0 + k * pw, top, pw, ph, line[std::size_t(c - 1) * k].c, 0);
  for (int J = 0; J < f.R; ++J) {
    const float yb = top - (J + 1) * ph;
    for (int l = 0; l < c; ++l) grid[std::size_t(l) * c + c - 1] = kEmpty;
    for (int j = 0; j < f.n; ++j) {
      for (int l = 0; l < c; ++l) {
        grid[std::size_t(l) * c] = grid[std::size_t(l) * c + c - 1];
        for (int k = 1; k < c; ++k) grid[std::size_t(l) * c + k] = kEmpty;
      }
      for (int l = 0; l < c; ++l) grid[l] = line[std::size_t(c - 1) * j + l];
      if (j == 0) LX_RT_Trace_Primary_Ray(x0, yb, pw, ph, grid[std::size_t(c - 1) * c].c, 0);
      LX_RT_Trace_Primary_Ray(x0 + (j + 1) * pw, yb, pw, ph, grid[std::size_t(c - 1) * c + c - 1].c, 0);
      float* out = cells[j].c;
      lx_rt_subset_adaptive_pixel(0, grid.data(), c, pw, ph, x0 + j * pw, yb + ph, f.h, out);
      for (int k = 0; k < 3; ++k) out[k] = std::clamp(out[k], 0.0f, 1.0f);
      for (int l = 0; l < c; ++l) line[std::size_t(c - 1) * j + l] = grid[std::size_t(c - 1) * c + l];
    }
    if (preview) expand_preview(cells.data(), f);
    flatten(cells.data(), f.W, pixels);
    output_row(f, preview, J, pixels.data());
    if (LX_RT_Pool_Take_Trim()) LX_Return_Free_Memory();
  }
  LX_RT_Gather_Raytrace_Stats();
  if (!s->quiet && LX_RT_Parameters().display_stats) LX_RT_Print_Raytrace_Stats();
}

int frame(Comm_Type* instance, LX_SubScanlines_Info* request, bool threaded) {
  // Started first: the workers come up while the frame is prepared.
  LX_RT_Crew crew;
  int workers = 0;
  if (threaded) {
    LX_RT_Init_Frame_Locks();
    workers = frame_workers();
  }
  if (workers) crew.start(workers);
  if (Camera_Type* camera = LX_Active_Camera()) setup_eye(camera, LX_EYE_SHOW, 1, 1, 1);
  Init3DTextureTables();
  LX_RT_Init_Raytrace_Data_Structures(instance);
  // Freed however the frame ends.
  struct ABVH_Stack {
    ~ABVH_Stack() { LX_RT_Free_ABVHstack(); }
  } stack;
  if (!LX_RT_Init_ABVHstack()) return 0;
  if (!open_pipeline(LX_EYE_SHOW)) return 0;
  LX_RT_Keep_Frame_Switches();
  bool left = false;
  do {
    if (!threaded) {
      run_subset_pass();
      continue;
    }
    if (left && workers) {
      crew.join();
      crew.start(workers);
    }
    run_pass(crew, request);
    crew.leave();
    left = true;
  } while (close_pipeline() == 1);
  return 0;
}

}  // namespace

LX_RT_Frame_Size LX_RT_Frame_Sizes(int W, int H, bool preview, int max_aa) {
  LX_RT_Frame_Size f{};
  f.W = W, f.H = H;
  f.n = preview ? std::max(1, W / 3) : W;
  f.R = preview ? std::max(1, H / 3) : H;
  f.h = std::clamp(max_aa, 0, 5);
  f.c = (1 << f.h) + 1;
  return f;
}

int LX_RT_First_Cell(int m, int n, int workers) { return workers > 0 ? (m * n) / workers : 0; }

// Enough rows that a worker seldom waits for the output. More rows (up to
// 4 MB of them) were measured to gain nothing and to cost that memory.
int LX_RT_Ring_Rows(int workers, int traced) {
  return std::max(2, std::min(traced, 4 * workers + 2));
}

void copy_colour(float* dst, const float* src) {
  if (src[0] == kUntraced) {
    dst[0] = kUntraced;
    return;
  }
  std::memcpy(dst, src, sizeof(float) * 4);
}

void worker_thread_compute_scanline(void* arg) {
  auto* w = static_cast<LX_RT_Worker_Info*>(arg);
  LX_RT_Set_Worker_Slot(w->index);
  if (w->first_cell >= w->cells_per_row || !w->rows) return;
  // No hand-over per row: a worker goes on to the next row as soon as the
  // one it is in has no pixel left to claim, while the frame loop outputs
  // the finished rows in order.
  LX_RT_Rows& rows = *w->rows;
  try {
    for (int t = 0;;) {
      t = std::max(t, rows.front.load(std::memory_order_acquire));
      if (t >= w->traced_rows || rows.failed.load(std::memory_order_relaxed)) break;
      w->row_done = 0;
      sweep(w, t);
      advance_front(rows, t + 1);
      ++t;
    }
  } catch (...) {
    // Nothing leaves a worker's thread: the frame loop gives it on.
    fail(rows, std::current_exception());
  }
}

int raytrace_world(LX_SubScanlines_Info* request) { return raytrace_subset_of_children_T(nullptr, request); }

int raytrace_subset_of_children_T(Comm_Type* instance, LX_SubScanlines_Info* request) {
  return frame(instance, request, true);
}

int raytrace_subset_of_children(Comm_Type* instance, LX_SubScanlines_Info*) { return frame(instance, nullptr, false); }
