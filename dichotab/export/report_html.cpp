/*
 * Writes the outcome of a classification run as one HTML page with its style, scripts and data
 * inside. prepare_report comes first: it puts the settings and file names into the store that st()
 * returns, and reads an optional key file of original names into it. After the run, close_report
 * matches those names with the result's items, opens the output unit and has a page object write
 * the page from top to bottom: summary, the two trees, synoptic and diagnostic tables, then a JSON
 * block for the scripts. Failures in the preparation come back as message strings, with an empty
 * string for success.
 */
#include "dichotab/export/report_html.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>

#include "dichotab/base/run_state.h"
#include "dichotab/export/export_store.h"
#include "dichotab/export/report_page.h"
#include "format/fio.h"

namespace dt::exp {

namespace {

// The output unit that close_report opens and closes and that page::line writes to, so the page
// methods work only between those two calls.
constexpr int report_unit = 21;
// 64 x 2^20 = 67108864 bytes. read_key checks it after each block is appended, so the text may
// pass it by up to one buffer before the refusal.
constexpr std::size_t key_max_bytes = std::size_t{64} << 20;
// Also bounds memory: read_key grows its vectors to the largest number seen, so a single record
// can ask for this many entries.
constexpr int key_max_number = 200000;

// The result is never empty, which lets callers tell a refusal from success by testing the string
// for emptiness.
std::string refuse(const std::string &what, const std::string &why) {
  return "dichotab: " + what + ": " + why;
}

// Goes to unit 0 and not to report_unit, so it can be used when no report is open.
void say(const std::string &line) { fio::out(0, "(A)") << line; }

std::string num(long v) { return std::to_string(v); }

// ---- The key file ----------------------------------------------------------

// The records of a CSV text: fields quoted or not, quotes doubled inside a
// quoted one, which may hold line ends. False with why on a malformed text.
bool csv_records(const std::string &s, std::vector<std::vector<std::string>> &out, std::string &why) {
  // rec and f hold the record and field being built. Example: the text a,"b""c" and a line end
  // give one record of two fields, a and b"c.
  std::vector<std::string> rec;
  std::string f;
  std::size_t i = 0;
  int line = 1;
  // Needed besides f because a field written as "" leaves f empty, yet its line is a record and
  // not a blank line.
  bool any = false;   // the record has begun
  while (i < s.size()) {
    // A quote opens a quoted field only at the field's start; in ab"c it is kept as an ordinary
    // character.
    if (s[i] == '"' && f.empty()) {
      ++i;
      // An unclosed field runs to the end of the text, so the message needs the line where the
      // field began, not the one reached.
      const int from = line;
      for (;;) {
        if (i >= s.size()) {
          why = "line " + num(from) + ": a quoted field is not closed";
          return false;
        }
        // Two quotes in a row stand for one quote and the field goes on; a single one closes it.
        if (s[i] == '"') {
          if (i + 1 < s.size() && s[i + 1] == '"') {
            f += '"';
            i += 2;
            continue;
          }
          ++i;
          break;
        }
        if (s[i] == '\n') ++line;
        f += s[i++];
      }
      // Only a comma, a line end or the end of the text may follow the closing quote. This also
      // means that an empty quoted field cannot be followed at once by a second opening quote.
      if (i < s.size() && s[i] != ',' && s[i] != '\n' && s[i] != '\r') {
        why = "line " + num(line) + ": text after a quoted field";
        return false;
      }
      any = true;
      continue;
    }
    const char c = s[i++];
    if (c == ',') {
      rec.push_back(std::move(f));
      // A moved-from string has an unspecified value, so it must be cleared before the next field
      // is added to it.
      f.clear();
      any = true;
    } else if (c == '\n' || c == '\r') {
      // A carriage return with a line feed counts as one line end; without this the line count
      // would go up twice.
      if (c == '\r' && i < s.size() && s[i] == '\n') ++i;
      // Blank lines give no record, so they also don't count in the record numbers that read_key
      // reports.
      if (any || !f.empty()) {
        rec.push_back(std::move(f));
        out.push_back(std::move(rec));
      }
      rec.clear();
      f.clear();
      any = false;
      ++line;
    } else {
      f += c;
      any = true;
    }
  }
  // The last record may lack a line end. A text ending in "a," still gives two fields, the second
  // empty, because the comma set any.
  if (any || !f.empty()) {
    rec.push_back(std::move(f));
    out.push_back(std::move(rec));
  }
  return true;
}

// Returns an empty string on success, else the reason. Records go into the store as they are
// checked, so a refusal can leave it partly filled; prepare_report then returns before it turns
// the report on.
std::string read_key(const std::string &path, store &s) {
  struct stat sb {};
  if (::stat(path.c_str(), &sb) != 0) return refuse(path, std::strerror(errno));
  // Opening a directory as a stream can succeed on some systems and fail only on reading, so it is
  // refused here with a clear reason.
  if (S_ISDIR(sb.st_mode)) return refuse(path, std::strerror(EISDIR));
  std::ifstream in(path, std::ios::binary);
  if (!in) return refuse(path, std::strerror(errno != 0 ? errno : EACCES));
  std::string text;
  char buf[65536];
  // The last, short block makes read fail though it delivered bytes, so gcount decides. A file of
  // 70000 bytes comes as 65536 and then 4464; the next pass gets 0 and ends the loop.
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    text.append(buf, static_cast<std::size_t>(in.gcount()));
    if (text.size() > key_max_bytes) return refuse(path, "the key file is larger than 64 MB");
  }
  if (in.bad()) return refuse(path, "read error");
  std::vector<std::vector<std::string>> recs;
  std::string why;
  if (!csv_records(text, recs, why)) return refuse(path, why);
  const std::vector<std::string> head = {"kind", "number", "name", "original"};
  // The header must match exactly, in spelling and order, since the fields below are taken by
  // position.
  if (recs.empty() || recs[0] != head)
    return refuse(path, "not a key file of condense (its header is kind,number,name,original)");
  for (std::size_t k = 1; k < recs.size(); ++k) {
    const std::vector<std::string> &r = recs[k];
    // The header is record 1, so the first data record, k = 1, is reported as record 2. This is
    // not a line number, as quoted fields may span lines.
    const std::string at = "record " + num(static_cast<long>(k) + 1) + ": ";
    if (r.size() != 4) return refuse(path, at + num(static_cast<long>(r.size())) + " fields, 4 expected");
    const bool sample = r[0] == "sample";
    if (!sample && r[0] != "species") return refuse(path, at + "kind " + r[0] + " is neither sample nor species");
    const std::string &n = r[1];
    // With digits only and at most six of them, the value is 999999 or less, so stoi below cannot
    // throw. Signs and blanks are refused; 007 is read as 7.
    if (n.empty() || n.size() > 6 || n.find_first_not_of("0123456789") != std::string::npos)
      return refuse(path, at + "number " + n + " is not a whole number");
    const int v = std::stoi(n);
    if (v < 1 || v > key_max_number)
      return refuse(path, at + "number " + n + " is outside 1 to " + num(key_max_number));
    std::vector<std::string> &key = sample ? s.sample_key : s.species_key;
    std::vector<std::string> &orig = sample ? s.sample_original : s.species_original;
    // Both vectors grow together and stay equal in length, which original relies on. Numbers
    // skipped by the key file keep empty strings in both.
    if (key.size() < static_cast<std::size_t>(v)) {
      key.resize(static_cast<std::size_t>(v));
      orig.resize(static_cast<std::size_t>(v));
    }
    // A slot counts as taken when either string is filled; the marker stored below makes this hold
    // for a record whose two names are empty.
    if (!orig[static_cast<std::size_t>(v) - 1].empty() || !key[static_cast<std::size_t>(v) - 1].empty())
      return refuse(path, at + r[0] + " " + n + " is listed twice");
    // An empty name is stored as a single NUL character, so that a listed item with a blank name
    // differs from one not listed. original turns it back into an empty name.
    key[static_cast<std::size_t>(v) - 1] = r[2].empty() ? std::string(1, '\0') : r[2];
    orig[static_cast<std::size_t>(v) - 1] = r[3];
  }
  return {};
}

// The original name of item number n when the key gives one for it under
// the same 8-character name (blanks around either not counted); else empty.
std::string original(const std::vector<std::string> &key, const std::vector<std::string> &orig,
                     const result_item &it) {
  // Item numbers start at 1. Without a key file the vectors are empty and the test below returns
  // at once.
  const std::size_t k = static_cast<std::size_t>(it.number) - 1;
  if (k >= key.size() || orig[k].empty()) return {};
  const auto trim = [](std::string v) {
    const std::size_t b = v.find_first_not_of(' ');
    if (b == std::string::npos) return std::string();
    return v.substr(b, v.find_last_not_of(' ') - b + 1);
  };
  // Undoes the NUL marker of read_key, so that a blank name in the key matches a blank item name.
  const std::string kn = key[k] == std::string(1, '\0') ? std::string() : trim(key[k]);
  // Number and name must both agree; a key made for other data then doesn't put a wrong name
  // beside an item whose short name differs.
  if (kn != trim(it.name())) return {};
  // An original equal to the short name is dropped, so the page doesn't show the same name twice.
  return orig[k] == kn ? std::string() : orig[k];
}

// ---- HTML ---------------------------------------------------------------------

std::string h(std::string_view s) {
  std::string o;
  xml(o, s);
  return o;
}

// A level's cut value x 1000 as a decimal number.
std::string cut_text(std::int32_t v) {
  // The sign is set apart first because -50 / 1000 is 0 and would lose it. Examples: 2500 gives
  // 2.5, -50 gives -0.05 and 3000 gives 3.
  std::string o = v < 0 ? "-" : "";
  const long a = v < 0 ? -static_cast<long>(v) : v;
  o += num(a / 1000);
  if (a % 1000 != 0) {
    char b[8];
    // Padding to three digits keeps the zeros after the point: a remainder of 50 becomes 050 and
    // then 05. The remainder is not 0 here, so the trimming stops at a digit before the string
    // runs empty.
    std::snprintf(b, sizeof b, "%03ld", a % 1000);
    std::string f = b;
    while (f.back() == '0') f.pop_back();
    o += "." + f;
  }
  return o;
}

// Seven significant digits hide the noise of widening a float to double: 0.1f prints as 0.1 and
// not as 0.1000000015.
std::string abundance_text(float v) {
  char b[32];
  std::snprintf(b, sizeof b, "%.7g", static_cast<double>(v));
  return b;
}

// Writes the page for one result. Throughout, side 0 means samples and side 1 species. It keeps
// references to the result and the store, and div points into r.divisions, so both must outlive it
// and stay unchanged meanwhile.
struct page {
  const result &r;
  const store &s;
  std::string stop, warnings;
  // Entry number - 1 belongs to the item; an empty string means no original name to show.
  // close_report sizes both to the item counts before write, because shown indexes them without a
  // check.
  std::vector<std::string> s_orig, p_orig;   // by number
  // Group code -> its division, whether made or not; filled by write before tree looks anything
  // up.
  std::map<std::int32_t, const result_division *> div[2];
  std::map<std::int32_t, std::vector<int>> members[2];   // final group -> item numbers in order

  void line(std::string_view t) { fio::out(report_unit, "(A)") << t; }

  // Returns finished HTML, with both names already escaped; callers must not escape it again.
  std::string shown(int side, const result_item &it) const {
    const std::string &og = (side == 0 ? s_orig : p_orig)[static_cast<std::size_t>(it.number) - 1];
    std::string t = h(it.name());
    if (!og.empty()) t += " <span class=\"og\">" + h(og) + "</span>";
    return t;
  }

  // Writes group g and all below it by recursion. The root is 1, and the negative and positive
  // halves of g are 2g and 2g + 1, so group 5 is the positive half of 2. A made division becomes a
  // node with two subtrees; otherwise the group's members are listed.
  void tree(int side, std::int32_t g, int depth_) {
    const char sd = side == 0 ? 's' : 'p';
    const char *noun = side == 0 ? "sample" : "species";
    const auto d = div[side].find(g);
    const std::string code = code_text(g);
    // A division can be recorded without having been made. It then falls through to the member
    // list, which notes that the division failed.
    if (d != div[side].end() && d->second->made) {
      const result_division &v = *d->second;
      // Nodes at depths 0, 1 and 2 start unfolded, deeper ones folded.
      std::string t = "<details class=\"node\"" + std::string(depth_ < 3 ? " open" : "") +
                      " data-side=\"" + sd + "\" data-g=\"" + num(g) + "\"><summary class=\"gs\" data-side=\"" +
                      sd + "\" data-g=\"" + num(g) + "\"><b>" + code + "</b> division " + num(v.group) +
                      ": eigenvalue <span class=\"eig\">" + v.eig_text() + "</span>, " + num(v.size) +
                      " " + (side == 0 ? "samples" : "species") + " into <span class=\"neg\">" +
                      num(v.neg) + "</span> (" + code_text(2 * g) + ") and <span class=\"pos\">" +
                      num(v.pos) + "</span> (" + code_text(2 * g + 1) + ")</summary>";
      if (!v.indicators.empty()) {
        t += "<ul class=\"inds\">";
        for (const result_indicator &i : v.indicators) {
          const result_item &it = r.species_item(i.species);
          t += "<li class=\"ind\" data-sp=\"" + num(i.species) + "\" data-level=\"" + num(i.level) +
               "\" data-sign=\"" + (i.value < 0 ? "-" : "+") + "\">" + (i.value < 0 ? "&minus;" : "+") +
               " " + shown(1, it) + " (" + num(i.species) + ") level " + num(i.level) + "</li>";
        }
        t += "</ul>";
      }
      if (v.has_threshold) t += "<div class=\"thr\">indicator threshold " + num(v.threshold) + "</div>";
      // The details element stays open while both halves are written, which nests them inside it;
      // it is closed after them.
      line(t);
      tree(side, 2 * g, depth_ + 1);
      tree(side, 2 * g + 1, depth_ + 1);
      line("</details>");
      return;
    }
    const auto m = members[side].find(g);
    // A code with neither a made division nor members writes nothing.
    if (m == members[side].end()) return;
    std::string t = "<details class=\"grp\" data-side=\"" + std::string(1, sd) + "\" data-g=\"" + num(g) +
                    "\" data-size=\"" + num(static_cast<long>(m->second.size())) +
                    "\"><summary class=\"gs\" data-side=\"" + sd + "\" data-g=\"" + num(g) +
                    "\"><b>" + code + "</b> group of " + num(static_cast<long>(m->second.size())) + " " +
                    (side == 0 ? (m->second.size() == 1 ? "sample" : "samples") : noun) +
                    (d != div[side].end() ? " (its division failed)" : "") + "</summary><ul class=\"mem\">";
    line(t);
    for (int n : m->second) {
      const result_item &it = side == 0 ? r.sample_item(n) : r.species_item(n);
      line("<li class=\"it\" data-side=\"" + std::string(1, sd) + "\" data-n=\"" + num(n) + "\" data-g=\"" +
           num(g) + "\">" + num(n) + " " + shown(side, it) + "</li>");
    }
    line("</ul></details>");
  }

  // Counts the final groups from members, so write must have filled the maps first.
  void summary() {
    const run_tables &rt = this_run().t;
    const run_blocks &b = this_run().b;
    line("<section id=\"run\"><h2>The run</h2><table id=\"summary\" class=\"kv\">");
    // The value v goes into the page as it is, since some rows pass markup; callers escape any
    // text with h. An empty id leaves out the attribute.
    const auto row = [this](const std::string &k, const std::string &id, const std::string &v) {
      line("<tr><th>" + k + "</th><td" + (id.empty() ? "" : " id=\"" + id + "\"") + ">" + v + "</td></tr>");
    };
    row("Title", "title", h(show_text(r.title)));
    row("Samples classified", "n-samples", num(r.nsam));
    row("Samples in the data file", "", num(static_cast<long>(r.samples.size())));
    // The numbers of the items left out (or without data), as ranges.
    const auto left_out = [](const std::vector<result_item> &items) {
      // Joins neighbouring entries whose run is 0. If these are numbers 3, 4, 5 and 9, the text is
      // "3-5, 9"; with no such entry it is "none".
      std::string o;
      for (std::size_t k = 0; k < items.size();) {
        if (items[k].run != 0) {
          ++k;
          continue;
        }
        std::size_t e = k;
        while (e + 1 < items.size() && items[e + 1].run == 0) ++e;
        if (!o.empty()) o += ", ";
        o += num(items[k].number);
        if (e > k) o += "-" + num(items[e].number);
        k = e + 1;
      }
      return o.empty() ? std::string("none") : o;
    };
    row("Samples left out or without data", "", left_out(r.samples));
    row("Species classified", "n-species", num(r.nspe));
    row("Species in the data file", "", num(static_cast<long>(r.species.size())));
    row("Species left out or absent", "", left_out(r.species));
    row("Pseudospecies", "n-pseudo", num(r.ntot));
    row("Occurrences", "n-occ", num(static_cast<long>(r.couplets.size())));
    int made[2] = {0, 0};
    for (const result_division &d : r.divisions)
      if (d.made) ++made[d.pass == 1 ? 0 : 1];
    row("Divisions made", "n-divisions", num(made[0]) + " of the samples, " + num(made[1]) + " of the species");
    row("Sample groups", "n-sgroups", num(static_cast<long>(members[0].size())));
    row("Species groups", "n-pgroups", num(static_cast<long>(members[1].size())));
    std::string cuts, wts, pots;
    for (int i = 1; i <= rt.ncut; ++i) {
      if (i > 1) {
        cuts += ", ";
        wts += ", ";
        pots += ", ";
      }
      // Levels count from 1 while the arrays behind v start at 0, hence i - 1 here and in the two
      // lines below.
      cuts += cut_text(rt.icut.v[i - 1]);
      wts += num(rt.levwt.v[i - 1]);
      pots += num(rt.levpot.v[i - 1]);
    }
    row("Cut levels", "cuts", cuts);
    row("Minimum group size for division", "", num(b.iarbs.mingrp));
    row("Maximum number of indicators per division", "", num(rt.maxind));
    row("Maximum number of species in the final table", "", num(rt.maxtab));
    row("Maximum level of divisions", "", num(b.iarbs.maxlev));
    row("Diagrams of the divisions", "", b.switch_.idiagr != 0 ? "yes" : "no");
    row("Weights of the cut levels", "", wts);
    row("Indicator potentials of the cut levels", "", pots);
    row("Synoptic groups", "",
        s.synoptic_level == 0 ? std::string("the final groups") : "cut to " + num(s.synoptic_level) + " divisions");
    row("Diagnostic species", "", "phi x 100 at least " + syn::g6(s.diagnostic_phi) + " and p below " +
                                       syn::g6(s.diagnostic_p));
    row("Status", "status", stop.empty() ? "finished" : "stopped by its data");
    if (!stop.empty()) row("Stop message", "stop", "<pre>" + h(stop) + "</pre>");
    if (!warnings.empty()) row("Warnings", "warnings", "<pre>" + h(warnings) + "</pre>");
    if (!s.names_file.empty()) row("Original names from", "", h(s.names_file));
    line("</table></section>");
  }

  void synoptic_tables(const syn::table &t) {
    // The two-way table's species, one row each, a column per group.
    std::map<int, std::size_t> first;   // species -> its first row
    // emplace keeps the first row seen for a species. The lookup below adds the group index to it,
    // so t.rows must hold each species' rows together, one per group in the order of t.groups.
    // With 4 groups, a species starting at row 8 uses rows 8 to 11.
    for (std::size_t k = 0; k < t.rows.size(); ++k) first.emplace(t.rows[k].species, k);
    const std::size_t ng = t.groups.size();
    line("<section id=\"syn\"><h2>Synoptic table</h2><p>Frequency (%) of each species of the two-way "
         "table in each group of samples; diagnostic species in bold (fidelity and Fisher's p in the "
         "cell's title). synoptic.csv of the export holds every species. Click a column's head to "
         "sort.</p><div class=\"scroll\"><table id=\"synoptic\" class=\"sort\"><thead><tr><th "
         "data-t=\"n\">Species</th><th data-t=\"s\">Name</th>");
    std::string hd;
    for (std::size_t g = 0; g < ng; ++g)
      hd += "<th data-t=\"n\" class=\"sg\" data-g=\"" + num(t.groups[g].code) + "\">" + code_text(t.groups[g].code) +
            "<br><small>" + num(t.groups[g].size) + "</small></th>";
    line(hd + "</tr></thead><tbody>");
    for (int sp : r.table_species) {
      const auto f = first.find(sp);
      // A species of the two-way table without synoptic rows is left out.
      if (f == first.end()) continue;
      std::string l = "<tr data-sp=\"" + num(sp) + "\"><td>" + num(sp) + "</td><td>" +
                      shown(1, r.species_item(sp)) + "</td>";
      for (std::size_t g = 0; g < ng; ++g) {
        const syn::row &w = t.rows[f->second + g];
        l += "<td data-g=\"" + num(t.groups[g].code) + "\"";
        if (w.diagnostic) l += " class=\"d\"";
        // Cells with neither an occurrence nor a phi get no title; a missing phi beside
        // occurrences shows as a dash.
        if (w.occurrences > 0 || w.has_phi) {
          l += " title=\"phi ";
          l += w.has_phi ? syn::fixed1(w.phi) : std::string("-");
          l += ", p ";
          l += syn::g3(w.p);
          l += '"';
        }
        l += '>';
        l += syn::fixed1(w.frequency);
        l += "</td>";
      }
      line(l + "</tr>");
    }
    line("</tbody></table></div></section>");
    line("<section id=\"diag\"><h2>Diagnostic species</h2><div class=\"scroll\"><table id=\"diagnostic\" "
         "class=\"sort\"><thead><tr><th data-t=\"s\">Group</th><th data-t=\"n\">Size</th><th "
         "data-t=\"n\">Species</th><th data-t=\"s\">Name</th><th data-t=\"n\">Phi</th><th "
         "data-t=\"n\">p</th><th data-t=\"n\">Frequency (%)</th><th data-t=\"n\">Mean abundance</th>"
         "</tr></thead><tbody>");
    for (std::size_t g = 0; g < t.diag.size(); ++g)
      for (int k : t.diag[g]) {
        // t.diag runs parallel to t.groups, and its entries are indexes into t.rows.
        const syn::row &w = t.rows[static_cast<std::size_t>(k)];
        line("<tr data-g=\"" + num(t.groups[g].code) + "\"><td>" + code_text(t.groups[g].code) + "</td><td>" +
             num(t.groups[g].size) + "</td><td>" + num(w.species) + "</td><td>" +
             shown(1, r.species_item(w.species)) + "</td><td>" + syn::fixed1(w.phi) + "</td><td>" +
             syn::g3(w.p) + "</td><td>" + syn::fixed1(w.frequency) + "</td><td>" +
             (w.occurrences > 0 ? syn::g6(w.mean) : std::string()) + "</td></tr>");
      }
    line("</tbody></table></div></section>");
  }

  // The data the scripts read: the table's samples and species in table
  // order, the levels of its cells and the data file's abundances there.
  void data() {
    // The JSON object is written in pieces over many lines, so commas are placed by hand: each
    // part ends with one except "ab", which must stay last.
    const run_tables &rt = this_run().t;
    const auto arr = [](const std::vector<std::string> &v) {
      std::string o = "[";
      for (std::size_t i = 0; i < v.size(); ++i) {
        if (i > 0) o += ',';
        o += v[i];
      }
      return o + "]";
    };
    line("<script type=\"application/json\" id=\"data\">{");
    std::string cuts = "\"cuts\":[";
    for (int i = 1; i <= rt.ncut; ++i) cuts += (i > 1 ? ",\"" : "\"") + cut_text(rt.icut.v[i - 1]) + "\"";
    line(cuts + "],");
    // The note above the heat map in write tests the same limit, so the two must be changed
    // together.
    const bool agg = r.nsam > 9999;
    line(std::string("\"agg\":") + (agg ? "true" : "false") + ",");
    // Writes four parallel arrays, where position k in each is the same item. The order passed in
    // fixes the meaning of the column and row indexes used further down.
    const auto items = [&](const char *key, int side, const std::vector<int> &order) {
      std::vector<std::string> n, nm, og, g;
      for (int k : order) {
        const result_item &it = side == 0 ? r.sample_item(k) : r.species_item(k);
        n.push_back(num(k));
        nm.push_back(json_string(it.name()));
        og.push_back(json_string((side == 0 ? s_orig : p_orig)[static_cast<std::size_t>(k) - 1]));
        g.push_back(num(it.group));
      }
      line(std::string("\"") + key + "\":{\"num\":" + arr(n) + ",");
      line("\"name\":" + arr(nm) + ",");
      line("\"orig\":" + arr(og) + ",");
      line("\"g\":" + arr(g) + "},");
    };
    items("s", 0, r.sample_order);
    items("p", 1, r.table_species);
    // Each row's levels, one base-36 digit a cell; levels past 35 listed
    // apart as [row, column, level].
    std::vector<std::int32_t> row(static_cast<std::size_t>(r.nsam), 0);
    std::string big;
    line("\"rows\":[");
    static constexpr char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    for (std::size_t q = 0; q < r.table_species.size(); ++q) {
      // The buffer is shared by all rows, so the levels of the previous one must be wiped; cells
      // that are not stored then read as 0.
      std::fill(row.begin(), row.end(), 0);
      // The cells of row q run from row_start[q] up to but not including row_start[q + 1], so
      // row_start needs one entry more than there are rows. Cell columns start at 1.
      for (int c = r.row_start[q]; c < r.row_start[q + 1]; ++c)
        row[static_cast<std::size_t>(r.cells[static_cast<std::size_t>(c)].column) - 1] =
            r.cells[static_cast<std::size_t>(c)].level;
      std::string l = q > 0 ? ",\"" : "\"";
      for (std::size_t c = 0; c < row.size(); ++c) {
        const std::int32_t v = row[c];
        // Level 12 is written as c. Level 40 is written as z, the clamped digit, and its true
        // value goes to big with the 0-based row and column.
        if (v > 35) {
          big += (big.empty() ? "[" : ",[") + num(static_cast<long>(q)) + "," + num(static_cast<long>(c)) +
                 "," + num(v) + "]";
        }
        l += digits[std::clamp(v, 0, 35)];
      }
      line(l + "\"");
    }
    line("],\"big\":[" + big + "],");
    // The abundances of the table's cells: per row [column, value, ...]; a
    // species repeated in a sample's couplets gives each of its values.
    std::vector<int> rowof(r.species.size() + 1, -1);
    // Maps a species number to its table row; -1 stays for species outside the table, whose
    // couplets are skipped below.
    for (std::size_t q = 0; q < r.table_species.size(); ++q)
      rowof[static_cast<std::size_t>(r.table_species[q])] = static_cast<int>(q);
    std::vector<std::vector<std::pair<int, std::string>>> ab(r.table_species.size());
    for (const result_couplet &c : r.couplets) {
      if (c.species < 1 || static_cast<std::size_t>(c.species) >= rowof.size()) continue;
      const int q = rowof[static_cast<std::size_t>(c.species)];
      if (q < 0 || c.sample < 1 || static_cast<std::size_t>(c.sample) > r.samples.size()) continue;
      // order is the sample's column counted from 1, with 0 for a sample that has none; the JSON
      // uses column - 1.
      const int col = r.sample_item(c.sample).order;
      if (col == 0) continue;
      auto &v = ab[static_cast<std::size_t>(q)];
      // Only the last entry is compared, so repeats join when no other sample's value for this
      // species lies between them. Values 2 and 3.5 in one cell become "2 + 3.5".
      if (!v.empty() && v.back().first == col - 1)
        v.back().second += " + " + abundance_text(c.abundance);
      else
        v.emplace_back(col - 1, abundance_text(c.abundance));
    }
    line("\"ab\":[");
    for (std::size_t q = 0; q < ab.size(); ++q) {
      auto &v = ab[q];
      // Couplets come in their own order, not that of the table's columns, so each row is sorted
      // by column. A stable sort keeps equal columns in the order they were read.
      std::stable_sort(v.begin(), v.end(), [](const auto &a, const auto &b_) { return a.first < b_.first; });
      std::string l = q > 0 ? ",[" : "[";
      for (std::size_t k = 0; k < v.size(); ++k) {
        if (k > 0) l += ',';
        l += num(v[k].first) + "," + json_string(v[k].second);
      }
      line(l + "]");
    }
    line("]}</script>");
  }

  // The maps come first because summary and tree read them, and the order of the calls after that
  // is the order of the page. Members are appended, so a second call on the same object would list
  // them twice.
  void write() {
    // Pass 1 holds the divisions of the samples, any other pass those of the species.
    for (const result_division &d : r.divisions) div[d.pass == 1 ? 0 : 1][d.group] = &d;
    for (int k : r.sample_order)
      if (const result_item &it = r.sample_item(k); it.group != 0) members[0][it.group].push_back(k);
    for (int k : r.species_order)
      if (const result_item &it = r.species_item(k); it.group != 0) members[1][it.group].push_back(k);
    for (const result_item &it : r.species)   // species classified but not in the order
      if (it.group != 0 && it.order == 0) members[1][it.group].push_back(it.number);
    const syn::table t = syn::synoptic(r, {s.synoptic_level, s.diagnostic_phi, s.diagnostic_p});

    line("<!DOCTYPE html>");
    line("<html lang=\"en\"><head><meta charset=\"utf-8\">");
    line("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">");
    line("<title>dichotab: " + h(show_text(r.title)) + "</title>");
    line(std::string("<style>") + report_style + "</style></head><body>");
    line("<header><h1>" + h(show_text(r.title)) + "</h1><p>Classification by dichotab. <label>Search "
         "samples and species: <input id=\"search\" type=\"search\" placeholder=\"name or number\"></label> "
         "<span id=\"found\"></span> <span id=\"selected\"></span></p></header>");
    summary();
    line("<section id=\"trees\"><h2>Hierarchies</h2><p>Click a group to select it everywhere on the "
         "page.</p><div class=\"two\"><div id=\"stree\"><h3>Samples</h3>");
    tree(0, 1, 0);
    line("</div><div id=\"ptree\"><h3>Species</h3>");
    tree(1, 1, 0);
    line("</div></div></section>");
    line("<section id=\"table\"><h2>Two-way table</h2><p id=\"heatnote\">" + num(r.nsam) + " samples across, " +
         num(static_cast<long>(r.table_species.size())) + " species down, in table order" +
         (r.nsam > 9999 ? "; drawn in aggregated blocks of samples (colour: mean level present, shade: "
                          "share of cells occupied)"
                        : "") +
         ".</p><noscript><p>The heat map of the table needs scripts; table.csv of the export holds "
         "it.</p></noscript><div id=\"legend\"></div><div id=\"heatbox\" class=\"scroll\"><canvas "
         "id=\"heat\" width=\"1\" height=\"1\"></canvas><canvas id=\"over\" width=\"1\" "
         "height=\"1\"></canvas></div><div id=\"tip\" hidden></div></section>");
    synoptic_tables(t);
    // Must precede the script: an inline script runs as soon as it is parsed and finds only the
    // elements above it.
    data();
    line(std::string("<script>") + report_script + "</script>");
    line("</body></html>");
  }
};

}  // namespace

// Returns v as a quoted JSON string that can also stand inside a script element. Bytes from 0x80
// up are copied unchanged, apart from the two separators handled below, so UTF-8 text passes
// through.
std::string json_string(std::string_view v) {
  std::string o = "\"";
  for (std::size_t i = 0; i < v.size(); ++i) {
    // Unsigned, because where char is signed the bytes of UTF-8 sequences would be negative and
    // fall under the control character test.
    const unsigned char c = static_cast<unsigned char>(v[i]);
    if (c == '"') o += "\\\"";
    else if (c == '\\') o += "\\\\";
    else if (c == '<') o += "\\u003c";   // no "</script" nor "<!--" inside the element
    else if (c < 0x20) {
      char b[8];
      std::snprintf(b, sizeof b, "\\u%04x", c);
      o += b;
    } else if (c == 0xE2 && i + 2 < v.size() && static_cast<unsigned char>(v[i + 1]) == 0x80 &&
               (static_cast<unsigned char>(v[i + 2]) == 0xA8 || static_cast<unsigned char>(v[i + 2]) == 0xA9)) {
      // The bytes E2 80 A8 and E2 80 A9 are U+2028 and U+2029, which older JavaScript treats as
      // line ends inside string literals. The three bytes are replaced as one, hence the step of 2
      // besides the loop's own.
      o += static_cast<unsigned char>(v[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
    } else {
      o += static_cast<char>(c);
    }
  }
  return o + "\"";
}

// Call before close_report. Returns an empty string when the report is set up, else the reason;
// report_on is set last, so a refusal returns without turning the report on.
std::string prepare_report(const std::string &path, const std::string &names, const syn::settings &syn) {
  store &s = st();
  s.synoptic_level = syn.level;
  s.diagnostic_phi = syn.phi_min;
  s.diagnostic_p = syn.p_max;
  if (path.empty()) return refuse("--report", "an empty file name");
  // Probes with the same status that close_report later opens with, so a path that cannot be used
  // is refused now and not after the run.
  if (const int e = fio::probe(path, fio::status_kw::new_); e != 0) return refuse(path, fio::open_reason(e));
  if (!names.empty()) {
    if (std::string why = read_key(names, s); !why.empty()) return why;
    s.names_file = names;
  }
  s.report = path;
  s.report_on = true;
  return {};
}

// Does nothing unless prepare_report succeeded, and nothing again once the page is written, so it
// may be called more than once.
void close_report(const result &r, const std::string &stop, const std::string &warnings) {
  store &s = st();
  if (!s.report_on || s.report_written) return;
  // Checked before the file is opened, so an incomplete run creates none. report_written stays
  // false here.
  if (!r.complete) {
    say("dichotab: " + s.report + ": no report written: the run ended before the two-way table");
    return;
  }
  // The values follow the field order of page; the four empty ones are s_orig, p_orig, div and
  // members. A field added or moved there must be matched here.
  page p{r, s, stop, warnings, {}, {}, {}, {}};
  // Sized even when there is no key file, since shown and data index these vectors for every item
  // they print. Item numbers must lie between 1 and the item count.
  p.s_orig.resize(r.samples.size());
  p.p_orig.resize(r.species.size());
  for (const result_item &it : r.samples)
    p.s_orig[static_cast<std::size_t>(it.number) - 1] = original(s.sample_key, s.sample_original, it);
  for (const result_item &it : r.species)
    p.p_orig[static_cast<std::size_t>(it.number) - 1] = original(s.species_key, s.species_original, it);
  fio::open(report_unit, s.report, fio::status_kw::new_, false, false);
  p.write();
  fio::close(report_unit);
  s.report_written = true;
}

}  // namespace dt::exp
