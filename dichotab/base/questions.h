// The questions of a dichotab run's dialogue, each once: the text it is asked
// with, the command-line option that answers it, its line in --help, and its
// limits and default. The dialogue, the command line and --help all read
// them here, and so may any other caller that checks a run's answers before
// the run.
//
// Standing alone on purpose: constant data and constexpr checks only, nothing
// of the run, the units or the format engine.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace dt::questions {

// How a question is answered.
enum class shape : std::uint8_t {
  number,      // one whole number, lo..hi; Return gives def
  cut_levels,  // a number of cut levels, lo..hi, then the levels; Return gives default_cuts
  per_level,   // one whole number per cut level, each lo..hi; Return gives def for every level
  omission,    // yes (1) or no (0, def), then item numbers 1..N ending with -1
};

// The answers of a yes-or-no question.
inline constexpr std::int32_t no = 0, yes = 1;

struct question {
  shape form;
  // The command-line option that answers it, without "--"; for the yes-or-no
  // questions (diagrams, ordering) the option given answers yes.
  std::string_view option;
  std::string_view value;    // the option's value in --help ("N", "LIST"); empty: none
  // Its line in --help after the option; {lo}, {hi} and {def} stand for the
  // limits and the default, {cuts} for the default cut levels.
  std::string_view help;
  // The question's text as the dialogue writes it, a format; empty for the
  // omissions asked while the data are read.
  std::string_view prompt;
  std::int32_t lo, hi, def;
};

// The cut levels that Return gives, and the answer that stands for them.
inline constexpr std::array<float, 5> default_cuts{0.0f, 2.0f, 5.0f, 10.0f, 20.0f};

inline constexpr question cut_levels{
    shape::cut_levels, "cut-levels", "LIST",
    "{lo} to {hi} cut levels, not decreasing (default {cuts})",
    "(1X,'ENTER NUMBER (IN RANGE 1 TO 9) OF PSEUDOSPCIES CUT',' LEVELS',/,1X,'OR USE DEFAULT CUT LEVELS',', WHICH ARE 0 2 5 10 20.')",
    1, 9, 0};

inline constexpr question min_group{
    shape::number, "min-group", "N", "minimum group size for division, {lo} to {hi} (default {def})",
    "(/,1X,'ENTER MINIMUM GROUP SIZE FOR DIVISION')", 2, 10000, 5};

inline constexpr question max_indicators{
    shape::number, "max-indicators", "N", "indicators per division, {lo} to {hi} (default {def})",
    "(/,1X,'ENTER MAXIMUM NUMBER OF INDICATORS PER DIVISION')", 0, 15, 7};

inline constexpr question max_table{
    shape::number, "max-table", "N", "species in the final table, {lo} to {hi} (default {def})",
    "(/,1X,'ENTER MAXIMUM NUMBER OF SPECIES IN FINAL TABULATION')", 0, 1000, 100};

inline constexpr question max_level{
    shape::number, "max-level", "N", "maximum level of divisions, {lo} to {hi} (default {def})",
    "(/,1X,'ENTER MAXIMUM LEVEL OF DIVISIONS')", 0, 15, 6};

inline constexpr question diagrams{
    shape::number, "diagrams", "", "a diagram of every division",
    "(/,1X,'TYPE 1 IF DIAGRAMS OF DIVISIONS ARE WANTED.')", no, yes, no};

inline constexpr question ordering{
    shape::number, "ordering", "FILE", "the orderings also to FILE, which must not exist yet",
    "(/,1X,'TYPE 1 IF SPECIES AND SAMPLE ORDERING ','TO BE WRITTEN TO A SEPARATE FILE')", no, yes, no};

inline constexpr question level_weights{
    shape::per_level, "level-weights", "LIST",
    "one weight per cut level, {lo} to {hi} (default all {def})",
    "(/,1X,'ENTER WEIGHTS FOR LEVELS OF PSEUDOSPECIES.',/,1X,'FOR EXAMPLE WEIGHTS  1 2 2 2  SIGNIFY THAT PSEUDOSPECIES',/,1X,'CORRESPONDING TO 3 HIGHER CUT LEVELS ARE TO BE GIVEN TWICE',/,1X,'THE WEIGHT OF PSEUDOSPECIES AT THE LOWEST LEVEL.')",
    0, 1000000, 1};

inline constexpr question indicator_potentials{
    shape::per_level, "indicator-potentials", "LIST",
    "one {lo} or {hi} per cut level (default all {def})",
    "(/,1X,'ENTER INDICATOR POTENTIALS FOR CUT LEVELS.',/,1X,'FOR EXAMPLE INDICATOR POTENTIALS   1 0 0 1 0   SIGNIFY ',/,1X,'THAT PSEUDOSPECIES AT LEVELS 1 AND 4 CAN BE USED AS',/,1X,'INDICATORS, BUT THAT THOSE AT OTHER LEVELS CANNOT.',/,1X,'IN THE DEFAULT CASE, ALL PSEUDOSPECIES ARE AVAILABLE',/,1X,'AS INDICATORS.')",
    0, 1, 1};

inline constexpr question omit_species{
    shape::omission, "omit-species", "LIST", "species left out of the data", "", no, yes, no};

inline constexpr question omit_samples{
    shape::omission, "omit-samples", "LIST", "samples left out of the data", "", no, yes, no};

inline constexpr question no_indicators{
    shape::omission, "no-indicators", "LIST", "species that may not serve as indicators",
    "(/,1X,'DO YOU WISH TO OMIT SOME SPECIES FROM LIST OF',/,1X,'POTENTIAL INDICATORS?  SPECIES OMITTED FROM THIS LIST',/,1X,'ARE USED IN THE CALCULATION, BUT CANNOT APPEAR AS',' INDICATORS.')",
    no, yes, no};

// Every question, in the order the dialogue asks them.
inline constexpr std::array<const question *, 12> all{
    &omit_species,  &omit_samples, &cut_levels, &min_group,     &max_indicators,       &max_table,
    &max_level,     &diagrams,     &ordering,   &level_weights, &indicator_potentials, &no_indicators};

// The vector answer's default, every value 1, which its text states.
inline constexpr std::int32_t level_default = 1;
static_assert(level_weights.def == level_default && indicator_potentials.def == level_default);

// A cut level or an abundance times 1000 plus a half, formed exactly in
// double: its whole part is the value's code (an abundance equal to a cut
// level reaches it).
constexpr double thousandfold(float v) { return static_cast<double>(v) * 1000.0 + 0.5; }

// A cut level is kept as its thousandfold, rounded, in 32 bits: the levels
// whose thousandfold does not fit are refused, the bounds as --help and the
// refusals write them.
constexpr bool cut_in_range(float c) {
  const double d = thousandfold(c);
  return d > -2147483649.0 && d < 2147483648.0;
}
inline constexpr std::string_view cut_lo_text = "-2147483.5", cut_hi_text = "2147483.5";

// The answer that stands for the default cut levels lies outside the limits,
// and the default levels are a valid answer.
static_assert(cut_levels.def < cut_levels.lo && default_cuts.size() >= std::size_t(cut_levels.lo) &&
              default_cuts.size() <= std::size_t(cut_levels.hi));

}  // namespace dt::questions
