// The condensed data file and its key file, every line through the format
// engine.
#pragma once

#include <string>
#include <vector>

#include "condense/table.h"

namespace cond {

inline constexpr int couplets = 10;   // couplets per data record

// The data records' format "(Iw1,10(Iw2,Fw3.d))": w1 and w2 one more than the
// digits of the last sample and species numbers, d the fewest decimals (0 to
// 3) that hold every abundance code, w3 the widest value and a blank.
struct plan {
  int w1 = 0, w2 = 0, w3 = 0, d = 0;
  std::string fmt;
  std::vector<float> value;   // by occurrence: the real that writes its code
};

// Chooses the format and, for every occurrence, a real whose text under it
// reads back to the same code. Returns false if some code cannot be written
// so (never expected: every code came from a real).
bool choose(const table &t, plan &p);

// The highest species number that occurs: the species name cards end with
// its name.
int last_species(const table &t);

// Writes the condensed data file on unit u: title card, format card, data
// records, end record, species name cards (up to the last species that
// occurs) and sample name cards, trailing blanks removed. poll is called
// every 4096 records.
void write_data(int u, const std::string &title, const table &t, const plan &p,
                const std::vector<std::string> &sam8, const std::vector<std::string> &spe8,
                const cancel_point &poll = {});
// Writes the key file on unit u: kind,number,name,original for every sample,
// then every species; poll likewise.
void write_key(int u, const table &t, const std::vector<std::string> &sam8,
               const std::vector<std::string> &spe8, const cancel_point &poll = {});

// The text of a code with d decimals, as the F descriptor writes it.
std::string code_text(std::int32_t code, int d);

}  // namespace cond
