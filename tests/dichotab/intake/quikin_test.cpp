// Loading of the condensed data file: the raw array, the counts and listings,
// the omission dialogues, compaction, and every abort, on small files.
#include "dichotab/intake/quikin.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <utility>

#include "tests/dichotab/driver/child.h"

namespace dt {
using namespace tables;   // the tests reach the run tables by name
}

namespace {

using child::lines;

// The format card: the format text in columns 1 to 30 (and beyond), the
// couplet count in columns 69 and 70.
std::string card(const std::string &fmt, const char *count) {
  // Padding to 68 columns puts the count in columns 69 and 70 however short the format is. The
  // count must be exactly two characters, right-justified, so a single digit is passed as " 4".
  std::string c = fmt;
  c.resize(68, ' ');
  return c + count;
}

// Sample 1 spans two records and sample 3 has none, so one file covers both continuation and a gap
// in the numbering. The blank record reads as sample number 0 and ends the data. The species names
// follow in fields of 8 columns, then the sample names.
const std::string example = lines({
    "Example meadow survey, five quadrats",
    card("(I5,10(I4,F3.0))", "10"),
    "    1   1 3.   2 1.   4 5.",
    "    1   6 2.",
    "    2   1 1.   3 4.",
    "    4   2 2.   5 1.   6 3.",
    "    5   1 5.",
    "",
    "Agro capAnth odoFest rubHolc lanLolu perPoa  tri",
    "Q1 northQ2 northQ3 southQ4 southQ5 ditch",
});

// A name is held as two words of 4 characters. The explicit length of 4 keeps trailing blanks and
// does not depend on a terminator.
std::string name(int i, const dt::rtab<fio::word> &a, const dt::rtab<fio::word> &b) {
  return std::string(a(i).c, 4) + std::string(b(i).c, 4);
}

// Loads with the run's tables and reports what loading left.
std::string load(int maxdat = dt::maxdat) {
  using namespace dt;
  // quikin fills the run's own tables and counts, so everything reported below is the state after
  // omission and compaction. maxdat is the one limit a test can shrink, which lets a few records
  // exhaust the array.
  quikin(MMAX, maxspe, maxdat, nsam, nspe, view(iname1), view(iname2), view(jname1),
         view(jname2), view(idat), view(iaddr), ndat, view(title), view(inflag), view(jomit));
  // inflag maps each kept sample to its number in the file. After the gap at 3 in the worked
  // example it reads 1 2 4 5.
  std::string r = "nsam " + std::to_string(nsam) + " nspe " + std::to_string(nspe) + " ndat " +
                  std::to_string(ndat) + "\ninflag " + child::list(view(inflag), nsam) +
                  "\nidat " + child::list(view(idat), ndat) + "\nsamples";
  // Sample names are indexed by the new, closed-up position, not by the number in the file.
  for (int i = 1; i <= nsam; ++i) r += " [" + name(i, iname1, iname2) + "]";
  r += "\nspecies";
  // The cap at 12 keeps the report short when a test raises the species count to 120 or 9999.
  for (int s = 1; s <= std::min(nspe, 12); ++s) r += " [" + name(s, jname1, jname2) + "]";
  return r;
}

child::outcome run_load(const std::string &keys, const std::string &data,
                        int maxdat = dt::maxdat) {
  // The load runs through child::run, so an abort ends that run and still leaves a status, a
  // listing and a console text to compare. The string from load becomes the dump, which stays
  // empty if quikin never returns. Capturing by value gives the lambda its own maxdat.
  return child::run({.keys = keys, .files = {{"DATA", data}}}, [=] { return load(maxdat); });
}

// Both omission questions use this prompt, with default 0 and limits 0 and 1. The answer is left
// out because its echo differs: the console puts "  >  " before it and the listing does not.
const std::string OQ =
    " PRESS <RETURN> FOR DEFAULT ( =  0);  OR TYPE (INTEGER) VALUE REQUIRED,\n"
    " WHICH MUST NOT LIE OUTSIDE LIMITS     0     1\n";
// The title is 36 characters, so 44 blanks make up the full 80-column record. The listing shows
// all 80 columns, the console only the first 76.
const std::string title80 =
    "Example meadow survey, five quadrats" + std::string(44, ' ');

// The two empty key lines take the default for the species question and then for the sample
// question. The array length is 9 + 5 + 7 + 3 = 24: two words for each couplet and one -1 for each
// sample present. Sample 3 takes no word, yet the listing counts 5 samples, because that count is
// the highest number read. Only after compaction is nsam 4.
TEST(quikin, worked_example) {
  auto o = run_load("\n\n", example);
  ASSERT_EQ(o.status, 0) << o.stderr_;
  EXPECT_EQ(o.dump,
            "nsam 4 nspe 6 ndat 24\ninflag 1 2 4 5\n"
            "idat 1 3000 2 1000 4 5000 6 2000 -1 1 1000 3 4000 -1 2 2000 5 1000 6 3000 -1 1 5000 -1\n"
            "samples [Q1 north] [Q2 north] [Q4 south] [Q5 ditch]\n"
            "species [Agro cap] [Anth odo] [Fest rub] [Holc lan] [Lolu per] [Poa  tri]");
  // These three counts go to the listing and to the console alike. The array itself and the names
  // are expected in the listing only.
  const std::string counts =
      "\n NUMBER OF SAMPLES     5\n\n"
      "\n NUMBER OF SPECIES     6\n\n"
      "\n LENGTH OF RAW DATA ARRAY    24\n";
  // The whole text is compared, so blank lines, column widths and the order of the sections are
  // all fixed here. The names are listed before samples are dropped, which is why Q3 south still
  // appears, under its file number.
  EXPECT_EQ(o.listing,
            "\n\n\n READING DATA MATRIX FROM UNIT 8\n"
            "\n\n " + title80 + "\n\n\n"
            "\n OMIT SOME SPECIES?   0=NO (DEFAULT), 1=YES\n" + OQ + " ANSWER = <DEFAULT>\n" +
            counts +
            "          1      3000         2      1000         4      5000         6\n"
            "       2000        -1         1      1000         3      4000        -1\n"
            "          2      2000         5      1000         6      3000        -1\n"
            "          1      5000        -1\n"
            "\n SPECIES NAMES\n"
            "    1 Agro  cap|   2 Anth  odo|   3 Fest  rub|   4 Holc  lan|   5 Lolu  per\n"
            "    6 Poa   tri|\n"
            "\n SAMPLE NAMES\n"
            "    1 Q1 north |   2 Q2 north |   3 Q3 south |   4 Q4 south |   5 Q5 ditch\n"
            "\n\n\n DO YOU WISH TO OMIT SOME SAMPLES?\n" + OQ + " ANSWER = <DEFAULT>\n");
  EXPECT_EQ(o.console,
            "\n\n\n READING DATA MATRIX FROM UNIT 8\n"
            "\n\n " + title80.substr(0, 76) + "\n"
            "\n OMIT SOME SPECIES?   0=NO (DEFAULT), 1=YES\n" + OQ + "  >  ANSWER = <DEFAULT>\n" +
            counts +
            "\n\n\n DO YOU WISH TO OMIT SOME SAMPLES?\n" + OQ + "  >  ANSWER = <DEFAULT>\n");
}

TEST(quikin, crlf_file_reads_like_lf_file) {
  // Only the line ends differ between the two files. Comparing the listings as well as the dumps
  // would show a carriage return left in the title or in a name.
  std::string crlf;
  for (char ch : example) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
  auto a = run_load("\n\n", example), b = run_load("\n\n", crlf);
  EXPECT_EQ(b.status, 0) << b.stderr_;
  EXPECT_EQ(b.dump, a.dump);
  EXPECT_EQ(b.listing, a.listing);
}

TEST(quikin, omitted_samples_are_compacted_away) {
  // The first empty line declines species omission, 1 accepts sample omission, 2 names the sample
  // and -1 ends the list. Sample 2 held two couplets and its -1, so 24 words shrink to 19, and Q4
  // and Q5 move down with their names.
  auto o = run_load("\n1\n2\n-1\n", example);
  EXPECT_EQ(o.dump,
            "nsam 3 nspe 6 ndat 19\ninflag 1 4 5\n"
            "idat 1 3000 2 1000 4 5000 6 2000 -1 2 2000 5 1000 6 3000 -1 1 5000 -1\n"
            "samples [Q1 north] [Q4 south] [Q5 ditch]\n"
            "species [Agro cap] [Anth odo] [Fest rub] [Holc lan] [Lolu per] [Poa  tri]");
  EXPECT_NE(o.listing.find(" OMIT ITEM     2\n              -1\n"), std::string::npos);
}

// Twelve couplets to a record under a format that holds ten: every record,
// the end record too, continues on a second line.
TEST(quikin, reversion_continues_a_record_on_the_next_line) {
  // When the format runs out, reading resumes at the group 10(I4,F3.0), not at I5, so a
  // continuation line starts with a species number in column 1. Of the three blank lines, the
  // first completes sample 2 and the other two form the end record. With ten names to a card,
  // twelve species take two cards.
  const std::string data = lines({
      "Reversion",
      card("(I5,10(I4,F3.0))", "12"),
      "    1   1 1.   2 2.   3 3.   4 4.   5 5.   6 6.   7 7.   8 8.   9 9.  10 1.",
      "  11 2.  12 3.",
      "    2   3 1.",
      "",
      "",
      "",
      "S1      S2      S3      S4      S5      S6      S7      S8      S9      S10",
      "S11     S12",
      "one     two",
  });
  auto o = run_load("\n\n", data);
  ASSERT_EQ(o.status, 0) << o.stderr_;
  EXPECT_EQ(o.dump,
            "nsam 2 nspe 12 ndat 28\ninflag 1 2\n"
            "idat 1 1000 2 2000 3 3000 4 4000 5 5000 6 6000 7 7000 8 8000 9 9000 10 1000 "
            "11 2000 12 3000 -1 3 1000 -1\n"
            "samples [one     ] [two     ]\n"
            "species [S1      ] [S2      ] [S3      ] [S4      ] [S5      ] [S6      ] [S7      ] "
            "[S8      ] [S9      ] [S10     ] [S11     ] [S12     ]");
}

TEST(quikin, abundance_codes_round_half_up) {
  // Codes are thousandths: 0.0004 gives 0.4 and becomes 0, while 0.0005 gives 0.5 and becomes 1.
  // Species 2 is stored even though its code is 0. The last code, 2147483500, is not a multiple of
  // 128, the spacing of single-precision values of that size, so multiplying in single precision
  // could not produce it.
  const std::string data = lines({
      "Codes",
      card("(I5,4(I4,F9.4))", " 4"),
      "    1   1   2.5000   2   0.0004   3   0.0005   4      25.",
      "    1   52147483.5",   // the largest code that fits: 2147483500
      "",
      "A       B       C       D       E",
      "one",
  });
  auto o = run_load("\n\n", data);
  EXPECT_NE(o.dump.find("idat 1 2500 2 0 3 1 4 25000 5 2147483500 -1\n"), std::string::npos)
      << o.dump;
}

// Species omission before the data: the dialogue, the count and what is stored.
struct omission_case {
  // The keys start with 1 to accept the species question, give the list up to -1, and end with an
  // empty line that declines the sample question.
  const char *keys;
  // A number is confirmed only once the next entry is known, since a negative one turns it into a
  // range. Thus 4 then -8 gives one line, "4 TO 8", and 4 then 6 gives two.
  const char *dialogue;   // listing lines after the instructions
  // Omitted species still count towards the total; the bracket with their number is absent when
  // there are none.
  const char *count;      // the NUMBER OF SPECIES line
  // Species keep their numbers after an omission, so the gaps stay visible in the stored couplets.
  const char *idat;
};

// The refused ranges cover a negative entry with no start before it and an end below its start. In
// both, the loader warns, drops the sequence and goes on reading the list.
const omission_case omission_cases[] = {
    {"1\n4\n-8\n-1\n\n", " SPECIES     4 TO     8 TO BE OMITTED\n           -1\n",
     " NUMBER OF SPECIES    10  (     5 OMITTED)\n", "idat 1 1000 2 2000 3 3000 9 9000 10 1000 -1"},
    {"1\n4\n6\n-1\n\n", " SPECIES     4 TO BE OMITTED\n SPECIES     6 TO BE OMITTED\n           -1\n",
     " NUMBER OF SPECIES    10  (     2 OMITTED)\n",
     "idat 1 1000 2 2000 3 3000 5 5000 7 7000 8 8000 9 9000 10 1000 -1"},
    {"1\n-8\n-1\n\n",
     " ***WARNING*** SECOND SPECIES NUMBER IS NOT              GREATER THAN THE FIRST\n"
     " REPEAT SEQUENCE\n           -1\n",
     " NUMBER OF SPECIES    10\n",
     "idat 1 1000 2 2000 3 3000 4 4000 5 5000 6 6000 7 7000 8 8000 9 9000 10 1000 -1"},
    // A refused sequence omits nothing, not even the number that began it.
    {"1\n5\n-3\n-1\n\n",
     " ***WARNING*** SECOND SPECIES NUMBER IS NOT              GREATER THAN THE FIRST\n"
     " REPEAT SEQUENCE\n           -1\n",
     " NUMBER OF SPECIES    10\n",
     "idat 1 1000 2 2000 3 3000 4 4000 5 5000 6 6000 7 7000 8 8000 9 9000 10 1000 -1"},
    // An earlier confirmed omission of the refused start stays.
    {"1\n5\n7\n5\n-3\n-1\n\n",
     " SPECIES     5 TO BE OMITTED\n SPECIES     7 TO BE OMITTED\n"
     " ***WARNING*** SECOND SPECIES NUMBER IS NOT              GREATER THAN THE FIRST\n"
     " REPEAT SEQUENCE\n           -1\n",
     " NUMBER OF SPECIES    10  (     2 OMITTED)\n",
     "idat 1 1000 2 2000 3 3000 4 4000 6 6000 8 8000 9 9000 10 1000 -1"},
    // 0 is ignored; 2 and 0 on one line read as 2 alone.
    {"1\n0\n2 9\n-1\n\n", " SPECIES     2 TO BE OMITTED\n           -1\n",
     " NUMBER OF SPECIES    10  (     1 OMITTED)\n",
     "idat 1 1000 3 3000 4 4000 5 5000 6 6000 7 7000 8 8000 9 9000 10 1000 -1"},
};

// Species s has abundance s, apart from species 10 with 1, so a stored code shows which couplet it
// came from.
const std::string ten_species = lines({
    "Ten species",
    card("(I5,10(I4,F3.0))", "10"),
    "    1   1 1.   2 2.   3 3.   4 4.   5 5.   6 6.   7 7.   8 8.   9 9.  10 1.",
    "",
    "S1      S2      S3      S4      S5      S6      S7      S8      S9      S10",
    "one",
});

TEST(quikin, species_omission_dialogue) {
  const std::string instructions =
      " ENTER NUMBERS (NOT NAMES) OF SPECIES TO BE OMITTED ONE  PER LINE\n"
      " A NEGATIVE NUMBER IMPLIES A SEQUENCE. END LIST WITH -1\n";
  for (const auto &c : omission_cases) {
    SCOPED_TRACE(c.keys);
    auto o = run_load(c.keys, ten_species);
    ASSERT_EQ(o.status, 0) << o.stderr_;
    EXPECT_NE(o.dump.find(std::string(c.idat) + "\n"), std::string::npos) << o.dump;
    // Joining the prompt, the dialogue and the count into one string also proves that nothing else
    // is printed between them.
    const std::string want = OQ + " ANSWER=    1\n" + instructions + c.dialogue +
                             "\n NUMBER OF SAMPLES     1\n\n\n" + c.count + "\n";
    EXPECT_NE(o.listing.find(want), std::string::npos) << o.listing;
    EXPECT_NE(o.console.find(instructions + c.dialogue), std::string::npos);
  }
}

// A species named for omission beyond the data raises the species count, and
// with it the number of name cards read.
TEST(quikin, omission_list_raises_species_count) {
  // The data reach only species 1, but omitting 120 asks for 120 names, or 12 cards of ten. With
  // the count left at 1, one card would be taken and the sample would be named "card2".
  std::string data = lines({"Named beyond", card("(I5,10(I4,F3.0))", "10"), "    1   1 1.", ""});
  for (int k = 1; k <= 12; ++k) data += "card" + std::to_string(k) + "\n";
  data += "the one\n";
  auto o = run_load("1\n120\n-1\n\n", data);
  ASSERT_EQ(o.status, 0) << o.stderr_;
  EXPECT_NE(o.dump.find("nsam 1 nspe 120 ndat 3\n"), std::string::npos) << o.dump;
  EXPECT_NE(o.dump.find("samples [the one ]"), std::string::npos) << o.dump;
  EXPECT_NE(o.listing.find(" NUMBER OF SPECIES   120  (     1 OMITTED)\n"), std::string::npos);
}

TEST(quikin, highest_species_number_is_confirmed_and_counted) {
  std::string data = lines({"Named at the limit", card("(I5,10(I4,F3.0))", "10"), "    1   1 1.", ""});
  // 9999 names at ten to a card need 1000 cards, the last one partly used. One card more or less
  // would leave "the one" out of the sample's name, which the last check would catch.
  for (int k = 1; k <= 1000; ++k) data += "\n";
  data += "the one\n";
  auto o = run_load("1\n9999\n-1\n\n", data);
  ASSERT_EQ(o.status, 0) << o.stderr_;
  EXPECT_NE(o.listing.find(" SPECIES  9999 TO BE OMITTED\n"), std::string::npos);
  EXPECT_NE(o.listing.find(" NUMBER OF SPECIES  9999  (     1 OMITTED)\n"), std::string::npos);
  EXPECT_NE(o.dump.find("samples [the one ]"), std::string::npos) << o.dump;
}

TEST(quikin, zero_couplet_count_drops_every_sample) {
  // A format card without the count: no species is read, yet the read of no
  // species names takes the species card, and the sample names follow it.
  const std::string data = lines({"Empty", "(I5,10(I4,F3.0))", "    1   1 1.", "    2   2 2.",
                                  "", "A       B", "one     two"});
  auto o = run_load("\n\n", data);
  ASSERT_EQ(o.status, 0) << o.stderr_;
  EXPECT_EQ(o.dump, "nsam 0 nspe 0 ndat 0\ninflag \nidat \nsamples\nspecies");
  EXPECT_NE(o.listing.find("\n NUMBER OF SAMPLES     2\n\n\n NUMBER OF SPECIES     0\n\n"
                           "\n LENGTH OF RAW DATA ARRAY     2\n"
                           "         -1        -1\n"
                           "\n SPECIES NAMES\n\n"
                           "\n SAMPLE NAMES\n    1 one      |   2 two      |\n"),
            std::string::npos)
      << o.listing;
}

TEST(quikin, first_record_ending_the_data_leaves_one_empty_sample) {
  // The first blank line is the end record and the second is the species card, which is taken even
  // with no species. Closing the data still writes one -1 and counts one sample, so one sample
  // name is read before compaction drops it.
  const std::string data = lines({"Nothing", card("(I5,10(I4,F3.0))", "10"), "", "", "lonely"});
  auto o = run_load("\n\n", data);
  ASSERT_EQ(o.status, 0) << o.stderr_;
  EXPECT_EQ(o.dump, "nsam 0 nspe 0 ndat 0\ninflag \nidat \nsamples\nspecies");
  EXPECT_NE(o.listing.find(" NUMBER OF SAMPLES     1\n"), std::string::npos);
  EXPECT_NE(o.listing.find(" LENGTH OF RAW DATA ARRAY     1\n         -1\n"), std::string::npos);
  EXPECT_NE(o.listing.find("\n SAMPLE NAMES\n    1 lonely   |\n"), std::string::npos) << o.listing;
}

// Records of omitted species only leave a run of just -1, dropped later; the
// abundance of an omitted species is not looked at.
TEST(quikin, sample_of_omitted_species_only_is_dropped) {
  // The abundance -1 of species 2 would abort the load if that species were kept. The raw array
  // has 7 words with two -1 side by side; dropping the empty run leaves 6, and inflag becomes 1 3.
  const std::string data = lines({"Omitted", card("(I5,10(I4,F3.0))", "10"), "    1   1 1.",
                                  "    2   2-1.", "    3   1 3.", "", "A       B", "one     two     three"});
  auto o = run_load("1\n2\n-1\n\n", data);
  ASSERT_EQ(o.status, 0) << o.stderr_;
  EXPECT_EQ(o.dump, "nsam 2 nspe 2 ndat 6\ninflag 1 3\nidat 1 1000 -1 1 3000 -1\n"
                    "samples [one     ] [three   ]\nspecies [A       ] [B       ]");
  EXPECT_NE(o.listing.find("          1      1000        -1        -1         1      3000        -1\n"),
            std::string::npos);
}

// The raw array listing: the first and the last 70 words, dots between them
// when words are left out.
TEST(quikin, raw_array_listing_shows_first_and_last_seventy_words) {
  // (couplets of sample 1, an empty sample 2 after it): 81, 140, 141 and 161 words.
  for (auto c : {std::pair{40, false}, {69, true}, {70, false}, {80, false}}) {
    const int ncpl = c.first;
    const bool empty2 = c.second;
    SCOPED_TRACE(ncpl);
    std::string data = lines({"Long", card("(I5,10(I4,F3.0))", "10")});
    // Rounding up gives 69 couplets seven lines, the last with 9. Every line repeats sample number
    // 1, so they all join one run, and the repeated species 1 is stored each time.
    for (int l = 0; l < (ncpl + 9) / 10; ++l) {
      data += "    1";
      for (int k = 1; k <= std::min(10, ncpl - 10 * l); ++k) data += "   1 2.";
      data += "\n";
    }
    if (empty2) data += "    2\n";
    // The leading newline is the blank end record; a species card and a sample card follow.
    data += "\nA\none\n";
    auto o = run_load("\n\n", data);
    ASSERT_EQ(o.status, 0) << o.stderr_;
    const int ndat = 2 * ncpl + 1 + (empty2 ? 1 : 0);
    // Word w is 1 when odd, 2000 when even, and the words after the couplets -1.
    auto word_line = [&](int from, int to) {
      std::string r;
      for (int w = from; w <= to; ++w) {
        // Rows hold seven words and are counted from the start of each block, so the second block
        // begins a fresh row whatever its first word number is.
        if ((w - from) % 7 == 0) r += (w > from ? "\n " : " ");
        char b[16];
        std::snprintf(b, sizeof b, "%10d", w > 2 * ncpl ? -1 : (w % 2 ? 1 : 2000));
        r += b;
      }
      return r + "\n";
    };
    // The length is printed six columns wide, so a three-digit number has one blank fewer before
    // it.
    std::string want = " LENGTH OF RAW DATA ARRAY" + std::string(ndat < 100 ? "    " : "   ") +
                       std::to_string(ndat) + "\n" + word_line(1, 70);
    // Dots appear only when the two blocks of 70 leave a gap.
    if (ndat > 140) want += " " + std::string(6, ' ') + std::string(64, '.') + "\n";
    // Starting no earlier than word 71 keeps the blocks from overlapping. At 81 words the second
    // block is 71 to 81, at 140 it is 71 to 140, and at 141 it starts at 72 and word 71 is left
    // out.
    want += word_line(std::max(71, ndat - 69), ndat) + "\n SPECIES NAMES\n";
    EXPECT_NE(o.listing.find(want), std::string::npos) << o.listing;
  }
}

// Every abort: its line ends the listing and, followed by the closing text,
// the console.
struct abort_case {
  const char *what;
  // The keys answer the loader's questions only; the return that the closing text waits for is
  // added by the test.
  std::string keys, data;
  const char *line;
  // Most cases keep the full array; the ones about space set 12 or 5 words.
  int maxdat = dt::maxdat;
};

// The closing text goes to the console alone, so the listing must end with the abort line itself.
const std::string hold_text =
    "\n\n\n\n*** Program finished  ***\n\n\nPress <RETURN> to exit\n\n\n*************************\n";

// No end record is added: a case that needs one passes an empty string last, and the others abort
// before reaching it.
std::string file_of(std::initializer_list<std::string> records, const char *count = "10",
                    const char *fmt = "(I5,10(I4,F3.0))") {
  std::string r = lines({"Aborts", card(fmt, count)});
  for (const auto &l : records) r += l + "\n";
  return r;
}

// Asterisks stand for a number too wide for its field, as 10000 is for four columns. When sample
// and species numbers are both too high, the sample message wins. The abundance 2147483.647 looks
// as if it just fits, but single precision holds it as 2147483.75, whose code 2147483750 exceeds
// 2147483647. An abort at the end record names sample 0, the number read from the blank line.
const abort_case abort_cases[] = {
    {"decreasing sample number", "\n\n", file_of({"    1   1 1.", "    3   1 1.", "    2   1 1."}),
     " ***ABORT*** NON-SEQUENTIAL SAMPLE NUMBER FOUND AFTER SAMPLE   3\n"},
    {"negative species", "\n\n", file_of({"    1   1 1.", "    2   1 1.  -4 1."}),
     " ***ABORT*** NEGATIVE NUMBER FOUND IN SAMPLE   2\n"},
    {"negative abundance", "\n\n", file_of({"    2   4-1."}),
     " ***ABORT*** NEGATIVE NUMBER FOUND IN SAMPLE   2\n"},
    {"abundance beyond the code range", "\n\n",
     file_of({"    3   1 2147483.647"}, " 1", "(I5,1(I4,F12.3))"),
     " ***ABORT*** ABUNDANCE TOO LARGE IN SAMPLE   3\n"},
    // Beyond the single-precision range the abundance reads as infinity.
    {"abundance read as infinity", "\n\n",
     file_of({"    1   1 1.", "   12   2        1E39"}, " 1", "(I5,1(I4,F12.3))"),
     " ***ABORT*** ABUNDANCE TOO LARGE IN SAMPLE  12\n"},
    {"sample number above the limit", "\n\n", file_of({"    1   1 1.", "10000   1 1.", ""}),
     " ***ABORT*** LARGEST SAMPLE NUMBER IS****BUT SHOULD NOT EXCEED9999\n"},
    {"sample before species", "\n\n", file_of({"    1     1 1.", "10000 10000 1.", ""}, "10",
                                               "(I5,10(I6,F3.0))"),
     " ***ABORT*** LARGEST SAMPLE NUMBER IS****BUT SHOULD NOT EXCEED9999\n"},
    {"species number above the limit", "\n\n", file_of({"    1 10000 1.", ""}, "10",
                                                        "(I5,10(I6,F3.0))"),
     " ***ABORT*** LARGEST SPECIES NUMBER IS****BUT SHOULD NOT EXCEED9999\n"},
    {"species named above the limit", "1\n10000\n-1\n", file_of({"    1   1 1.", ""}),
     " ***ABORT*** LARGEST SPECIES NUMBER IS****BUT SHOULD NOT EXCEED9999\n"},
    // The most negative integer ends a sequence like any other; nothing wraps.
    {"sequence to the most negative integer", "1\n3\n-2147483648\n-1\n",
     file_of({"    1   1 1.", ""}),
     " ***ABORT*** LARGEST SPECIES NUMBER IS****BUT SHOULD NOT EXCEED9999\n"},
    // A small data array: five couplets need 10 words, more than 12 - 3.
    {"couplets beyond the array", "\n\n",
     file_of({"    1   1 1.", "    2   1 1.   2 1.   3 1.   4 1."}),
     " ***ABORT*** NO MORE SPACE FOR DATA MATRIX, STOPPED AT SAMPLE   2\n", 12},
    // Empty samples each end a run; the sixth -1 does not fit in 5 words.
    {"run ends beyond the array", "\n\n",
     file_of({"    1", "    2", "    3", "    4", "    5", "    6", "    7"}),
     " ***ABORT*** NO MORE SPACE FOR DATA MATRIX, STOPPED AT SAMPLE   7\n", 5},
    {"end record beyond the array", "\n\n",
     file_of({"    1", "    2", "    3", "    4", "    5", "    6", ""}),
     " ***ABORT*** NO MORE SPACE FOR DATA MATRIX, STOPPED AT SAMPLE   0\n", 5},
};

TEST(quikin, aborts) {
  for (const auto &c : abort_cases) {
    SCOPED_TRACE(c.what);
    // The extra return answers "Press <RETURN> to exit".
    auto o = run_load(c.keys + "\n", c.data, c.maxdat);
    EXPECT_EQ(o.status, 1) << o.stderr_;
    EXPECT_EQ(o.dump, "");   // never returned
    const std::string line = c.line;
    // The size check must come first: with a shorter listing the unsigned subtraction would wrap
    // and substr would throw.
    ASSERT_GE(o.listing.size(), line.size());
    EXPECT_EQ(o.listing.substr(o.listing.size() - line.size()), line) << o.listing;
    ASSERT_GE(o.console.size(), line.size() + hold_text.size());
    EXPECT_EQ(o.console.substr(o.console.size() - line.size() - hold_text.size()), line + hold_text);
  }
}

// Run ends may fill the array up to its last word; the couplet of the next
// sample must then be refused before it is stored, not after.
TEST(quikin, couplet_after_run_ends_at_the_array_end_is_not_stored) {
  // With 8 words, sample 1 takes 5 and the run ends of samples 2 to 4 fill words 6 to 8. The
  // couplet of sample 5 would go to words 9 and 10, which exist in the run's table but lie beyond
  // the limit passed in.
  auto o = child::run(
      {.keys = "\n\n\n", .files = {{"DATA", file_of({"    1   1 1.   2 1.", "    2", "    3",
                                                       "    4", "    5   1 1.", ""})}}},
      [] {
        // The marker 777 is neither a species number nor a code in this file, so a stray store
        // would show.
        dt::idat(9) = 777;
        dt::idat(10) = 777;
        // The abort exits instead of returning, so the two words can be reported only from an exit
        // handler, registered before the load. The handler captures nothing, as std::atexit takes
        // a plain function pointer.
        std::atexit([] {
          child::spit(".words", std::to_string(dt::idat(9)) + " " + std::to_string(dt::idat(10)));
        });
        return load(8);
      });
  EXPECT_EQ(o.status, 1) << o.stderr_;
  const std::string line = " ***ABORT*** NO MORE SPACE FOR DATA MATRIX, STOPPED AT SAMPLE   5\n";
  ASSERT_GE(o.listing.size(), line.size());
  EXPECT_EQ(o.listing.substr(o.listing.size() - line.size()), line);
  EXPECT_EQ(o.file(".words"), "777 777");
}

TEST(quikin, empty_samples_fill_the_array_exactly) {
  // Five empty samples and the end record: five run ends in five words.
  auto o = run_load("\n\n", file_of({"    1", "    2", "    3", "    4", "    5", "", "", "a"}), 5);
  EXPECT_EQ(o.status, 0) << o.stderr_;
  EXPECT_EQ(o.dump, "nsam 0 nspe 0 ndat 0\ninflag \nidat \nsamples\nspecies");
}

TEST(quikin, format_closing_beyond_column_30_is_fatal) {
  // The closing bracket stands in column 31, so the 30 columns that make up the format end without
  // it.
  const std::string data = lines({"Wide", card("(I5,10(I4,F3.0),   10X,   5X  )", "10"), "    1   1 1.", ""});
  auto o = run_load("\n\n", data);
  // 134 is 128 plus the number of SIGABRT, which sets a broken format apart from the loader's own
  // aborts with status 1.
  EXPECT_EQ(o.status, 134);
  EXPECT_NE(o.stderr_.find("error in format"), std::string::npos) << o.stderr_;
}

}  // namespace
