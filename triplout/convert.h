// The converter run: a condensed data file in, a database file out.
#pragma once

namespace tri {

// One whole run, from the banner to the closing sequence; never returns.
[[noreturn]] void triplo();

// The closing sequence: the closing message, then a wait for the Return key.
void hold();

}  // namespace tri
