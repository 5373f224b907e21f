// The run's result holds what the export files of the same run hold: the
// stages of the bundled example run in process, and their result compared
// field by field with the export files that the end-to-end case of the
// example expects (checked there against the listing and the ordering file).
#include "dichotab/result.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "dichotab/driver/run.h"
#include "dichotab/base/run_state.h"
#include "tests/dichotab/driver/child.h"

namespace {

const std::string src = TEST_SOURCE_DIR;
const std::string expect = src + "/tests/e2e/cases/exp_dune/expect/files/out/";

using row = std::vector<std::string>;

// The records of a CSV file after its header, fields unquoted.
std::vector<row> csv_rows(const std::string &name) {
  std::vector<row> out;
  std::istringstream in(test_files::slurp(expect + name));
  std::string line;
  std::getline(in, line);   // the header
  while (std::getline(in, line)) {
    row r(1);
    bool quoted = false;
    for (std::size_t k = 0; k < line.size(); ++k) {
      const char c = line[k];
      if (quoted) {
        if (c == '"' && k + 1 < line.size() && line[k + 1] == '"') r.back() += c, ++k;
        else if (c == '"') quoted = false;
        else r.back() += c;
      } else if (c == '"') {
        quoted = true;
      } else if (c == ',') {
        r.emplace_back();
      } else {
        r.back() += c;
      }
    }
    out.push_back(r);
  }
  return out;
}

// The header of a CSV file, split at its commas (the example's names hold none).
row csv_head(const std::string &name) {
  std::istringstream in(test_files::slurp(expect + name));
  std::string line, f;
  std::getline(in, line);
  std::istringstream l(line);
  row r;
  while (std::getline(l, f, ',')) r.push_back(f);
  return r;
}

// A group code written as the files write it: "*" and a digit per division.
std::string code(std::int32_t g) {
  if (g <= 0) return "";
  std::string d;
  for (; g > 1; g /= 2) d.insert(d.begin(), g % 2 == 1 ? '1' : '0');
  return "*" + d;
}
std::string num(long v) { return std::to_string(v); }
std::string opt(long v) { return v == 0 ? "" : num(v); }

// The differences between r and the expected export files, one a line, and
// the number of fields compared.
std::string compare(const dt::result &r, int &fields) {
  std::string diff;
  auto same = [&](const std::string &where, const std::string &got, const std::string &want) {
    ++fields;
    if (got != want) diff += where + ": " + got + " != " + want + "\n";
  };
  auto items = [&](const char *file, const std::vector<dt::result_item> &v, bool species) {
    const std::vector<row> rows = csv_rows(file);
    same(std::string(file) + " rows", num(static_cast<long>(v.size())), num(static_cast<long>(rows.size())));
    for (std::size_t k = 0; k < rows.size() && k < v.size(); ++k) {
      const std::string at = std::string(file) + " " + rows[k][0];
      same(at + " number", num(v[k].number), rows[k][0]);
      same(at + " name", v[k].name(), rows[k][1]);
      same(at + " group", code(v[k].group), rows[k][2]);
      same(at + " order", opt(v[k].order), rows[k][3]);
      if (species) same(at + " tabulated", v[k].tabulated ? "1" : "0", rows[k][4]);
      // The 8 characters of the data file, shown as the export shows them.
      std::string raw(v[k].name8.begin(), v[k].name8.end());
      while (!raw.empty() && raw.back() == ' ') raw.pop_back();
      same(at + " name8", raw, rows[k][1]);
    }
  };
  items("samples.csv", r.samples, false);
  items("species.csv", r.species, true);

  const std::vector<row> divs = csv_rows("divisions.csv");
  same("divisions", num(static_cast<long>(r.divisions.size())), num(static_cast<long>(divs.size())));
  std::vector<row> want_ind = csv_rows("indicators.csv");
  std::size_t ni = 0;
  for (std::size_t k = 0; k < divs.size() && k < r.divisions.size(); ++k) {
    const dt::result_division &d = r.divisions[k];
    const row &w = divs[k];
    const std::string at = "division " + w[0] + " " + w[1];
    same(at + " pass", d.pass == 1 ? "samples" : "species", w[0]);
    same(at + " number", num(d.group), w[1]);
    same(at + " group", code(d.group), w[2]);
    same(at + " size", num(d.size), w[3]);
    same(at + " made", d.made ? "1" : "0", w[4].empty() ? "0" : "1");
    if (!d.made) continue;
    same(at + " eigenvalue", d.eig_text(), w[4]);
    // The value itself, to the printed digits.
    same(at + " eig", std::fabs(d.eig - std::stof(w[4])) <= 0.0005f ? "near" : num(static_cast<long>(d.eig * 1000)), "near");
    same(at + " iterations", num(d.iter), w[5]);
    same(at + " threshold", d.has_threshold ? num(d.threshold) : "", w[6]);
    same(at + " negative", num(d.neg), w[7]);
    same(at + " positive", num(d.pos), w[8]);
    for (const dt::result_indicator &v : d.indicators) {
      if (ni >= want_ind.size()) {
        diff += at + ": an indicator more than the file holds\n";
        break;
      }
      const row &u = want_ind[ni++];
      same(at + " indicator division", num(d.group), u[0]);
      same(at + " indicator species", num(v.species), u[1]);
      same(at + " indicator name", v.name(), u[2]);
      same(at + " indicator name8", std::string(v.name8.begin(), v.name8.begin() + u[2].size()), u[2]);
      same(at + " indicator level", num(v.level), u[3]);
      same(at + " indicator value", num(v.value), u[4]);
    }
  }
  same("indicators", num(static_cast<long>(ni)), num(static_cast<long>(want_ind.size())));

  // The two-way table: its columns (samples in order), rows and cells.
  const row head = csv_head("table.csv");
  same("table columns", num(static_cast<long>(r.sample_order.size()) + 3), num(static_cast<long>(head.size())));
  for (std::size_t p = 0; p < r.sample_order.size() && p + 3 < head.size(); ++p)
    same("table column " + num(static_cast<long>(p + 1)), r.sample_item(r.sample_order[p]).name(), head[p + 3]);
  const std::vector<row> tab = csv_rows("table.csv");
  same("table rows", num(static_cast<long>(r.table_species.size())), num(static_cast<long>(tab.size())));
  for (std::size_t q = 0; q < tab.size() && q < r.table_species.size(); ++q) {
    const dt::result_item &sp = r.species_item(r.table_species[q]);
    same("table row number", num(sp.number), tab[q][0]);
    same("table row name", sp.name(), tab[q][1]);
    same("table row group", code(sp.group), tab[q][2]);
    row cells(static_cast<std::size_t>(r.nsam), "0");
    for (int c = r.row_start[q]; c < r.row_start[q + 1]; ++c)
      cells[static_cast<std::size_t>(r.cells[c].column) - 1] = num(r.cells[c].level);
    for (std::size_t p = 0; p < cells.size() && p + 3 < tab[q].size(); ++p)
      same("table cell " + tab[q][0] + " " + num(static_cast<long>(p + 1)), cells[p], tab[q][p + 3]);
  }

  // The trees: every classified item a leaf labelled with its number and name.
  auto leaves = [&](const char *file, const std::vector<int> &run, const std::vector<dt::result_item> &v) {
    const std::string t = test_files::slurp(expect + file);
    long n = 0;
    for (int k : run)
      if (v[static_cast<std::size_t>(k) - 1].group != 0) {
        ++n;
        same(std::string(file) + " leaf " + num(k),
             t.find("'" + num(k) + " " + v[static_cast<std::size_t>(k) - 1].name() + "'") != std::string::npos ? "found" : "missing",
             "found");
      }
    long commas = 0;   // leaves and inner groups are separated by commas: at least the leaves less one
    for (char c : t) commas += c == ',';
    same(std::string(file) + " leaves", commas + 1 >= n ? "ok" : "few", "ok");
  };
  leaves("samples.nwk", r.sample_run, r.samples);
  leaves("species.nwk", r.species_run, r.species);

  same("title", r.title.substr(0, 7), "Dune me");
  same("title length", num(static_cast<long>(r.title.size())), "80");
  same("counts", num(r.nsam) + " " + num(r.nspe) + " " + num(r.ncut) + " " + num(r.maxlev) + " " + (r.complete ? "complete" : "not"),
       "20 30 5 6 complete");
  return diff;
}

TEST(result, of_the_example_holds_what_its_export_files_hold) {
  child::setup none;
  none.data = none.listing = false;
  auto o = child::run(none, [] {
    dt::run_scope scope;
    std::string keys = "\n\n\n\n\n\n\n\n\n\n\n\n\n";   // every answer the default
    std::FILE *k = fmemopen(keys.data(), keys.size(), "r");
    fio::attach_stream(dt::kbd, k, true);
    fio::open(dt::dfile, src + "/examples/dune.dat", fio::status_kw::old_, false, false);
    fio::open(dt::lst, "LIST", fio::status_kw::new_, false, false);
    dt::stages();
    fio::close(dt::lst);
    fio::close(dt::dfile);
    // The keyboard's stream stays open: the engine flushes it as the child ends.
    int fields = 0;
    const std::string diff = compare(dt::this_run().res, fields);
    return diff + "fields " + std::to_string(fields);
  });
  ASSERT_EQ(o.status, 0) << o.stderr_;
  // Every field of the files: samples and species, divisions, indicators,
  // the table's 30 rows of 20 cells, the leaves.
  EXPECT_EQ(o.dump.substr(0, o.dump.find("fields")), "");
  EXPECT_GT(std::stoi(o.dump.substr(o.dump.find("fields") + 7)), 1000);
}

}  // namespace
