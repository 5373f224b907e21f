// The two pictures of an export: the sample classification as a dendrogram
// and the ordered two-way table as a heat map. Every coordinate is an integer
// number of pixels, so the bytes depend on nothing but the run.
#include <algorithm>
#include <charconv>
#include <map>
#include <string>
#include <vector>

#include "dichotab/export/export_store.h"

namespace dt::exp {

namespace {

std::string num(long v) { return std::to_string(v); }
std::string count(long v, std::string_view what) {
  std::string o = num(v) + " " + std::string(what);
  if (v != 1 && what != "species") o += 's';
  return o;
}

// Light to dark; the cut levels of a run spread over the whole range.
constexpr const char *palette[10] = {"#ffffff", "#fde725", "#b5de2b", "#6ece58", "#35b779",
                                     "#1f9e89", "#26828e", "#31688e", "#3e4989", "#482878"};
// A level past the cut levels (a species repeated in a sample) takes the
// colour of the highest.
const char *colour(int level, int ncut) {
  level = std::min(level, ncut);
  return ncut <= 1 ? palette[6] : palette[1 + (level - 1) * 8 / (ncut - 1)];
}

// SVG elements built in a reused buffer; emit() writes what is built as one
// record of the file (an element, or the elements of one group or row).
struct svg {
  file &f;
  std::string b;

  void put(std::string_view s) { b += s; }
  void put(long v) {
    char t[24];
    const auto r = std::to_chars(t, t + sizeof t, v);
    b.append(t, r.ptr);
  }
  void attr(const char *name, long v) {
    b += ' ';
    b += name;
    b += "=\"";
    put(v);
    b += '"';
  }
  void emit() {
    f.line(b);
    b.clear();
  }
  void text(int x, int y, int size, std::string_view s, const char *anchor = "start",
            std::string_view extra = "") {
    put("<text");
    attr("x", x);
    attr("y", y);
    attr("font-size", size);
    put(" text-anchor=\"");
    put(anchor);
    put("\"");
    put(extra);
    put(">");
    xml(b, s);
    put("</text>");
  }
  void line(int x1, int y1, int x2, int y2, int w = 1, const char *colour = "#000000") {
    put("<line");
    attr("x1", x1);
    attr("y1", y1);
    attr("x2", x2);
    attr("y2", y2);
    put(" stroke=\"");
    put(colour);
    put("\"");
    attr("stroke-width", w);
    put("/>");
  }
  void rect(int x, int y, int w, int h, std::string_view fill, std::string_view extra = "") {
    put("<rect");
    attr("x", x);
    attr("y", y);
    attr("width", w);
    attr("height", h);
    put(" fill=\"");
    put(fill);
    put("\"");
    put(extra);
    put("/>");
  }
  void open(int w, int h) {
    f.line("<?xml version=\"1.0\" encoding=\"UTF-8\"?>");
    put("<svg xmlns=\"http://www.w3.org/2000/svg\"");
    attr("width", w);
    attr("height", h);
    put(" viewBox=\"0 0 ");
    put(w);
    put(" ");
    put(h);
    put("\" font-family=\"monospace\" xml:space=\"preserve\">");
    emit();
    rect(0, 0, w, h, "#ffffff");
    emit();
  }
  void close() { f.line("</svg>"); }
};

// The data file's title as the ordering file shows it (76 characters).
std::string title_line(const result &r) { return show_text(std::string_view(r.title).substr(0, 76)); }

// ---- The dendrogram ------------------------------------------------------------

constexpr int cw = 110;       // width of one final group's column
constexpr int lh = 12;        // text line height
constexpr int max_names = 40; // member names listed under a group
constexpr int margin = 10;    // left and right of the columns
// Columns drawn; deeper divisions are collapsed beyond. A picture wider than
// 32767 pixels is more than common renderers draw.
constexpr int max_cols = (32767 - 2 * margin) / cw;

// The tree of the sample pass by code (codes stay below 2^(maxlev + 1)):
// the divisions made above the cut depth are its nodes; the final groups, the
// empty half of a division and the divisions at the cut (collapsed, standing
// for their whole group) its leaves, one column each from left to right.
struct tree_view {
  std::vector<const result_division *> made;
  std::vector<int> first, next;   // final group -> first member; member -> next
  std::vector<int> count;         // final group -> members
  std::vector<int> xs;            // code -> x of its node or column centre
  std::vector<std::int32_t> leaves;   // in column order
  int cut = 99;                   // divisions of this depth and deeper are collapsed

  bool open(std::int32_t g) const { return made[g] != nullptr && depth(g) < cut; }
  int columns(std::int32_t g) const { return open(g) ? columns(2 * g) + columns(2 * g + 1) : 1; }
  int place(std::int32_t g) {
    if (!open(g)) {
      leaves.push_back(g);
      return xs[g] = static_cast<int>(leaves.size() - 1) * cw + cw / 2;
    }
    const int a = place(2 * g), b = place(2 * g + 1);
    return xs[g] = (a + b) / 2;
  }
};

}  // namespace

void write_svg_tree(const result &r) {
  const std::size_t size = std::size_t{1} << (r.maxlev + 2);
  tree_view t{std::vector<const result_division *>(size, nullptr), std::vector<int>(size, -1),
              std::vector<int>(static_cast<std::size_t>(r.nsam) + 1, -1), std::vector<int>(size, 0),
              std::vector<int>(size, 0), {}};
  int maxind = 0, deepest = -1, nmade = 0;
  for (const result_division &d : r.divisions)
    if (d.pass == 1 && d.made) {
      t.made[d.group] = &d;
      ++nmade;
      maxind = std::max(maxind, static_cast<int>(d.indicators.size()));
      deepest = std::max(deepest, depth(d.group));
    }
  // The members of each final group by run number.
  const auto member = [&r](int i) -> const result_item & { return r.sample_item(r.sample_file(i)); };
  for (int i = r.nsam; i >= 1; --i)
    if (const std::int32_t g = member(i).group; g != 0) {
      t.next[i] = t.first[g];
      t.first[g] = i;
      ++t.count[g];
    }
  // Members and final groups of every group, its subgroups included.
  std::vector<int> tot(t.count), fin(size, 0);
  for (std::size_t g = size - 1; g >= 1; --g) {
    if (t.count[g] > 0) ++fin[g];
    if (g > 1) {
      tot[g / 2] += tot[g];
      fin[g / 2] += fin[g];
    }
  }
  int nfinal = fin[1];
  while (t.cut > 1 && t.columns(1) > max_cols)
    t.cut = t.cut == 99 ? deepest : t.cut - 1;
  const bool collapsed = t.cut <= deepest;
  if (collapsed) deepest = t.cut - 1;
  t.place(1);
  const int ncol = static_cast<int>(t.leaves.size());

  const int left = margin, top = 50;
  const int lvh = 28 + lh * (2 + maxind);   // one level: the bar, then the division's label
  const int yleaf = top + (deepest + 1) * lvh;
  int maxshown = 0;
  for (std::int32_t g : t.leaves) maxshown = std::max(maxshown, std::min(t.count[g], max_names + 1));
  std::string head = "Sample classification: " + count(r.nsam, "sample") + " in " +
                     count(nfinal, "final group") + ", " + count(nmade, "division");
  if (collapsed)
    head += "; divisions drawn to level " + num(t.cut) +
            ", the groups below collapsed into one box each";
  const std::string sub = title_line(r);
  const int textw = 9 * static_cast<int>(std::max(head.size(), sub.size()));
  const int width = left * 2 + std::max(ncol * cw, textw);
  const int height = yleaf + lh * (3 + maxshown) + 20;

  file f("classification.svg");
  svg o{f, {}};
  o.open(width, height);
  o.text(left, 20, 14, head);
  o.emit();
  o.text(left, 38, 11, sub);
  o.emit();
  auto ynode = [&](std::int32_t g) { return t.open(g) ? top + depth(g) * lvh : yleaf; };
  std::string l;
  for (std::int32_t g = 1; g < static_cast<std::int32_t>(size); ++g) {
    if (!t.open(g)) continue;
    const result_division *d = t.made[g];
    const int x = left + t.xs[g], y = ynode(g);
    const int xa = left + t.xs[2 * g], xb = left + t.xs[2 * g + 1];
    o.line(xa, y, xb, y, 2);
    o.line(xa, y, xa, ynode(2 * g), 2);
    o.line(xb, y, xb, ynode(2 * g + 1), 2);
    o.put("<circle");
    o.attr("cx", x);
    o.attr("cy", y);
    o.put(" r=\"4\" fill=\"#000000\"/>");
    int ly = y + lh + 4;
    o.text(x, ly, 10, "division " + num(g), "middle", " font-weight=\"bold\"");
    ly += lh;
    o.text(x, ly, 10, "eig " + d->eig_text(), "middle");
    for (const result_indicator &v : d->indicators) {
      ly += lh;
      l = v.name();
      l += static_cast<char>('0' + v.level);
      l += v.value < 0 ? " -" : " +";
      o.text(x, ly, 10, l, "middle");
    }
    o.emit();
  }
  for (std::size_t c = 0; c < t.leaves.size(); ++c) {
    const std::int32_t g = t.leaves[c];
    const int x = left + static_cast<int>(c) * cw + 4, y = yleaf;
    if (t.made[g] != nullptr) {   // collapsed: the whole group in one box
      o.rect(x, y, cw - 8, lh * 3 + 6, "#d9d9d9", " stroke=\"#000000\" stroke-width=\"1\"");
      o.text(x + 4, y + lh, 10, code_text(g), "start", " font-weight=\"bold\"");
      o.text(x + 4, y + 2 * lh, 10, "n = " + num(tot[g]));
      o.text(x + 4, y + 3 * lh, 10, count(fin[g], "final group"));
      o.emit();
      continue;
    }
    const int n = t.count[g], shown = std::min(n, max_names + 1);
    o.rect(x, y, cw - 8, lh * (2 + shown) + 6, "#f2f2f2", " stroke=\"#000000\" stroke-width=\"1\"");
    o.text(x + 4, y + lh, 10, code_text(g), "start", " font-weight=\"bold\"");
    o.text(x + 4, y + 2 * lh, 10, "n = " + num(n));
    int k = 0;
    for (int i = t.first[g]; i >= 0 && k < shown; i = t.next[i], ++k) {
      if (k == max_names && n > max_names + 1)
        o.text(x + 4, y + (3 + k) * lh, 10, "+ " + num(n - max_names) + " more");
      else
        o.text(x + 4, y + (3 + k) * lh, 10, member(i).name());
    }
    o.emit();
  }
  o.close();
}

// ---- The heat map ----------------------------------------------------------------

namespace {

// A code cut to the divisions the two-way table shows.
std::int32_t shown_code(std::int32_t g) {
  while (depth(g) > 6) g /= 2;
  return g;
}

// Width of a boundary line between groups a and b: heavy at the first
// division, light below it.
int boundary(std::int32_t a, std::int32_t b) {
  a = shown_code(a);
  b = shown_code(b);
  if (a == b) return 0;
  if (a <= 0 || b <= 0) return 1;
  auto first = [](std::int32_t g) { return depth(g) >= 1 ? (g >> (depth(g) - 1)) : 1; };
  return first(a) != first(b) ? 2 : 1;
}

}  // namespace

void write_svg_table(const result &r) {
  const int ns = r.nsam, ntab = static_cast<int>(r.table_species.size()), ncut = r.ncut;
  const bool agg = ns > 1500 || static_cast<long>(ns) * ntab > 600000;
  const int bx = agg ? (ns + 599) / 600 : 1, by = agg ? (ntab + 399) / 400 : 1;
  const int ncolb = (ns + bx - 1) / bx, nrowb = (ntab + by - 1) / by;
  const int cs = agg ? 5 : ns <= 200 && ntab <= 200 ? 12 : ns <= 600 ? 8 : 5;
  const int fs = std::max(4, cs - 2);
  const int namew = fs * 5 + 12;
  const int x0 = 10 + namew, y0 = 50 + namew;
  const int legend_h = 40;
  std::string head = "Two-way table: " + count(ntab, "species") + " x " + count(ns, "sample");
  if (agg)
    head += ", drawn in aggregated blocks of " + count(bx, "sample") + " x " + count(by, "species") +
            " (colour: mean level present, shade: share of cells occupied)";
  const std::string sub = title_line(r);
  const int textw = 20 + 9 * static_cast<int>(std::max(head.size(), sub.size()));
  const int width = std::max({x0 + ncolb * cs + 20, 60 + 40 * ncut, textw});
  const int height = y0 + nrowb * cs + legend_h + 20;

  file f("table.svg");
  svg o{f, {}};
  o.open(width, height);
  o.text(10, 20, 14, head);
  o.emit();
  o.text(10, 38, 11, sub);
  o.emit();

  // Axis names: one per column and row, the first item's name for a block.
  std::string rot;
  for (int b = 0; b < ncolb; ++b) {
    const int x = x0 + b * cs + cs - (cs - fs) / 2 - 1, y = y0 - 4;
    rot = " transform=\"rotate(-90 " + num(x) + " " + num(y) + ")\"";
    o.text(x, y, fs, r.sample_item(r.sample_order[static_cast<std::size_t>(b) * bx]).name(), "start", rot);
    o.emit();
  }
  for (int b = 0; b < nrowb; ++b) {
    o.text(x0 - 4, y0 + b * cs + cs - (cs - fs) / 2 - 1, fs,
           r.species_item(r.table_species[static_cast<std::size_t>(b) * by]).name(), "end");
    o.emit();
  }

  // The cells, runs of equal colour drawn as one rectangle: the occupied
  // cells and their levels summed by block of columns, a block of rows at a
  // time.
  std::vector<int> occ_of(static_cast<std::size_t>(ncolb)), sum_of(static_cast<std::size_t>(ncolb));
  bool over = false;   // a level past the cut levels
  for (int rb = 0; rb < nrowb; ++rb) {
    const int r0 = rb * by, r1 = std::min(ntab, r0 + by);
    std::fill(occ_of.begin(), occ_of.end(), 0);
    std::fill(sum_of.begin(), sum_of.end(), 0);
    for (int c = r.row_start[r0]; c < r.row_start[r1]; ++c) {
      const result_cell &e = r.cells[c];
      if (e.level <= 0) continue;
      const std::size_t cb = static_cast<std::size_t>((e.column - 1) / bx);
      ++occ_of[cb];
      sum_of[cb] += e.level;
      if (e.level > ncut) over = true;
    }
    std::string run_fill;
    int run_start = 0, run_len = 0;
    auto flush = [&] {
      if (run_len > 0 && !run_fill.empty()) {
        o.put("<rect");
        o.attr("x", x0 + run_start * cs);
        o.attr("y", y0 + rb * cs);
        o.attr("width", run_len * cs);
        o.attr("height", cs);
        o.put(" ");
        o.put(run_fill);
        o.put("/>");
      }
      run_len = 0;
    };
    for (int cb = 0; cb < ncolb; ++cb) {
      const int c0 = cb * bx, c1 = std::min(ns, c0 + bx);
      const int occ = occ_of[static_cast<std::size_t>(cb)], sum = sum_of[static_cast<std::size_t>(cb)];
      std::string fill;
      if (occ > 0) {
        const int lev = (2 * sum + occ) / (2 * occ);
        fill = std::string("fill=\"") + colour(lev, ncut) + "\"";
        const int all = (r1 - r0) * (c1 - c0);
        if (occ < all) {
          const int tenth = std::max(1, (10 * occ + all - 1) / all);
          if (tenth < 10) fill += " fill-opacity=\"0." + num(tenth) + "\"";
        }
      }
      if (fill != run_fill || run_len == 0) {
        flush();
        run_fill = fill;
        run_start = cb;
      }
      ++run_len;
    }
    flush();
    if (!o.b.empty()) o.emit();
  }

  // Group boundaries of both classifications, as deep as the table shows them.
  const int xe = x0 + ncolb * cs, ye = y0 + nrowb * cs;
  o.rect(x0, y0, ncolb * cs, nrowb * cs, "none", " stroke=\"#000000\" stroke-width=\"1\"");
  o.emit();
  for (int p = 1; p < ns; ++p) {
    const int w = boundary(r.sample_item(r.sample_order[p - 1]).group,
                           r.sample_item(r.sample_order[p]).group);
    if (w == 0) continue;
    const int x = x0 + p * cs / bx;
    o.line(x, y0, x, ye, w, "#d62728");
    o.emit();
  }
  for (int q = 1; q < ntab; ++q) {
    const int w = boundary(r.species_item(r.table_species[q - 1]).group,
                           r.species_item(r.table_species[q]).group);
    if (w == 0) continue;
    const int y = y0 + q * cs / by;
    o.line(x0, y, xe, y, w, "#d62728");
    o.emit();
  }

  // Legend: one box per cut level.
  const int ly = ye + 14;
  o.text(10, ly + 10, 10, "level");
  for (int l = 1; l <= ncut; ++l) {
    const int x = 60 + (l - 1) * 40;
    o.rect(x, ly, 14, 14, colour(l, ncut), " stroke=\"#000000\" stroke-width=\"1\"");
    o.text(x + 18, ly + 11, 10, num(l) + (l == ncut && over ? "+" : ""));
  }
  o.emit();
  o.close();
}

}  // namespace dt::exp
