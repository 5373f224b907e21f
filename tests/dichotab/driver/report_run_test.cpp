// The report page through the library: names that would end a script or
// open a tag stay text, the key file's original names beside the
// 8-character ones, a run that ends before the two-way table writes none,
// and the refusals before the run.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "dichotab/dichotab.h"
#include "dichotab/export/report_html.h"
#include "tests/files.h"

namespace {

std::string scratch(const std::string &name) {
  const char *t = std::getenv("TEST_TMPDIR");
  const std::string p = std::string(t != nullptr ? t : "/tmp/") + "report_" + name;
  ::unlink(p.c_str());
  return p;
}

int count(const std::string &s, const std::string &what) {
  int n = 0;
  for (std::size_t p = s.find(what); p != std::string::npos; p = s.find(what, p + 1)) ++n;
  return n;
}

// Six samples, two of them named to break out of a script or an element.
dt::options table_run() {
  dt::options o;
  o.data_is_table = true;
  o.table.title = "report & </script> title";
  o.table.sample_names = {"</script", "a<b>&c", "s3", "s4", "s5", "s6"};
  o.table.species_names = {"Aaa", "B\"b\\", "Ccc"};
  o.table.occurrences = {{1, 1, 1.5}, {1, 2, 0.1}, {2, 2, 3.0}, {3, 3, 4.0}, {3, 1, 2.0},
                         {4, 1, 7.0}, {5, 2, 1.0}, {6, 2, 2.0}, {6, 1, 1.0}, {2, 3, 5.0}};
  o.min_group = 2;
  return o;
}

TEST(report_text, json_strings_stay_inside_their_script) {
  EXPECT_EQ(dt::exp::json_string("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(dt::exp::json_string("</script>"), "\"\\u003c/script>\"");
  EXPECT_EQ(dt::exp::json_string("<!--"), "\"\\u003c!--\"");
  EXPECT_EQ(dt::exp::json_string("a/b"), "\"a/b\"");
  EXPECT_EQ(dt::exp::json_string("x\ny\x01"), "\"x\\u000ay\\u0001\"");
  EXPECT_EQ(dt::exp::json_string("p\xE2\x80\xA8q\xE2\x80\xA9r\xE2\x80\xA6"),
            "\"p\\u2028q\\u2029r\xE2\x80\xA6\"");
}

TEST(report_run, names_are_text_in_the_page_and_its_data) {
  dt::options o = table_run();
  o.report = scratch("names.html");
  const dt::outcome r = dt::run(o);
  ASSERT_EQ(r.status, dt::st_done) << r.refusal << r.errors;
  const std::string page = test_files::slurp(o.report);
  // Only the two script elements end a script; the names are escaped.
  EXPECT_EQ(count(page, "</script"), 2);
  EXPECT_EQ(count(page, "<script"), 2);
  EXPECT_NE(page.find("\"\\u003c/script\""), std::string::npos);
  EXPECT_NE(page.find("&lt;/script"), std::string::npos);
  EXPECT_NE(page.find("a&lt;b&gt;&amp;c"), std::string::npos);
  EXPECT_NE(page.find("\"B\\\"b\\\\\""), std::string::npos);
  EXPECT_EQ(page.find("a<b>"), std::string::npos);
  EXPECT_NE(page.find("<title>dichotab: report &amp; &lt;/script&gt; title</title>"), std::string::npos);
  EXPECT_EQ(page.find("http"), std::string::npos);
  ::unlink(o.report.c_str());
}

TEST(report_run, original_names_of_the_key_file) {
  dt::options o = table_run();
  o.report = scratch("key.html");
  o.report_names = scratch("key.csv");
  // Sample 3's original holds a tag and a line separator; species 1's key
  // names another species (not shown); species 3's original is quoted.
  test_files::spit(o.report_names,
              "kind,number,name,original\r\nsample,3,s3,<i>Plot\xE2\x80\xA8three</i>\r\n"
              "species,1,Zzz,Not this one\r\nspecies,3,Ccc,\"Ccc, \"\"the third\"\"\"\r\n");
  const dt::outcome r = dt::run(o);
  ASSERT_EQ(r.status, dt::st_done) << r.refusal << r.errors;
  const std::string page = test_files::slurp(o.report);
  EXPECT_NE(page.find("<span class=\"og\">&lt;i&gt;Plot\xE2\x80\xA8three&lt;/i&gt;</span>"), std::string::npos);
  EXPECT_NE(page.find("\"\\u003ci>Plot\\u2028three\\u003c/i>\""), std::string::npos);
  EXPECT_NE(page.find("<span class=\"og\">Ccc, &quot;the third&quot;</span>"), std::string::npos);
  EXPECT_EQ(page.find("Not this one"), std::string::npos);
  ::unlink(o.report.c_str());
  ::unlink(o.report_names.c_str());
}

TEST(report_run, none_before_the_two_way_table) {
  dt::options o = table_run();
  o.report = scratch("none.html");
  o.max_level = 0;
  const dt::outcome r = dt::run(o);
  EXPECT_EQ(r.status, dt::st_done);
  EXPECT_NE(access(o.report.c_str(), F_OK), 0);
  EXPECT_EQ(r.errors, "dichotab: " + o.report + ": no report written: the run ended before the two-way table\n");
}

TEST(report_run, refusals_before_the_run) {
  dt::options o = table_run();
  o.report = scratch("old.html");
  test_files::spit(o.report, "keep");
  dt::outcome r = dt::run(o);
  EXPECT_EQ(r.status, dt::st_refused);
  EXPECT_EQ(r.refusal, "dichotab: " + o.report + ": File exists");
  EXPECT_EQ(test_files::slurp(o.report), "keep");
  ::unlink(o.report.c_str());

  o = table_run();
  o.report_names = "k.csv";
  r = dt::run(o);
  EXPECT_EQ(r.status, dt::st_refused);
  EXPECT_EQ(r.refusal, "dichotab: report_names: only with a report");

  o = table_run();
  o.report = scratch("bad.html");
  o.report_names = scratch("bad.csv");
  test_files::spit(o.report_names, "kind,number,name,original\nsample,0,s1,x\n");
  r = dt::run(o);
  EXPECT_EQ(r.status, dt::st_refused);
  EXPECT_EQ(r.refusal, "dichotab: " + o.report_names + ": record 2: number 0 is outside 1 to 200000");
  EXPECT_NE(access(o.report.c_str(), F_OK), 0);
  ::unlink(o.report_names.c_str());
}

}  // namespace
