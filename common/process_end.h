// The end of a program's process after its run: as the programs have always
// ended.
#pragma once

#include <cstdio>
#include <cstdlib>

#include "format/fio.h"

namespace common {

// The fatal report on standard error (standard output flushed first), then
// abort(); any other end exits with its status.
[[noreturn]] inline void end_process(const fio::result &r) {
  if (r.fatal) {
    std::fflush(stdout);
    std::fwrite(r.report.data(), 1, r.report.size(), stderr);
    std::fflush(stderr);
    std::abort();
  }
  std::exit(r.status);
}

}  // namespace common
