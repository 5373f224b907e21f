// Sorting of name lists and the recoding that makes every name of a list
// unique: a repeated name has its last character replaced by a digit, the
// first occurrence getting 0 and the others 1 to 9.
#pragma once

#include <cstdint>
#include <string_view>

#include "triplout/stores.h"

namespace tri {

// Sort the pairs (name, order value) of positions 1..n in place: by name, then
// by order value (sort28, sort29), or by order value alone (sort82, sort92).
// All four are heap sorts with no extra storage.
void sort28(vec<name8> names, vec<std::int32_t> order, int n);
void sort82(vec<std::int32_t> order, vec<name8> names, int n);
void sort29(vec<name9> names, vec<std::int32_t> order, int n);
void sort92(vec<std::int32_t> order, vec<name9> names, int n);

// Where the recoding reports what it does, in the order it happens.
struct recode_log {
  virtual void recoded(std::string_view from, std::string_view to) = 0;
  virtual void too_many(std::string_view name) = 0;   // then the run must end
 protected:
  ~recode_log() = default;
};

// Makes the names of items 1..n unique in place (8 characters: samples, 9:
// species), n at most the entries of counts.firstp. bad receives each
// repeated name once and nbad their number; counts is the run's name count
// table. Returns false, after log.too_many, when a name repeats more often
// than the free digits allow; the names are then left part-way.
bool uniq8(vec<name8> names, vec<std::int32_t> order, int n, vec<name8> bad, int &nbad,
           recode_log &log, name_counts &counts);
bool uniq9(vec<name9> names, vec<std::int32_t> order, int n, vec<name9> bad, int &nbad,
           recode_log &log, name_counts &counts);

}  // namespace tri
