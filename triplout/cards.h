// How the name cards after the end record are shared between species and
// samples.
#pragma once

#include "triplout/stores.h"

namespace tri {

// The number of cards, from the first of com1(1..n), that hold species names.
// ns and nt are the cards the highest species number ms and the highest
// sample number need. Normally ns; with more cards than needed, the species
// names run on to the first card that ends in a blank name while the next one
// begins with a name, or to nt cards before the last card holding a name.
int spcards(const store<card> &com1, int n, int ns, int nt, int ms);

}  // namespace tri
