# An interrupt while the run works in C++: a table large enough that
# condense reads it for a second or so; the test script sends SIGINT once
# this says "ready". The run must return, cancelled, and R go on.
library(dichotab)
n <- 3000L
csv <- paste0('"",', paste0('"s', 1:n, '"', collapse = ","), "\n",
              paste0('"r', 1:n, '",', paste(rep("1.5", n), collapse = ","), collapse = "\n"), "\n")
answers <- sapply(c("cut_levels", "min_group", "max_indicators", "max_table", "max_level",
                    "level_weights", "indicator_potentials", "omit_samples", "omit_species",
                    "no_indicators"), function(a) NULL, simplify = FALSE)
cat("ready\n")
t <- system.time(raw <- .Call(dichotab:::C_dichotab_run, csv, "x", NULL, answers))
cat("stage:", raw$stage, "\n")
if (raw$stage != "interrupted") quit(status = 1)
# The package turns it into R's own interrupt, which a handler sees.
from_run <- getFromNamespace("from_run", "dichotab")
got <- tryCatch(from_run(raw, NULL, NULL, NULL, NULL), interrupt = function(i) "interrupt")
cat("condition:", got, "\n")
cat("alive\n")
