# An interrupt while the run works in C++, in condense (argument "condense")
# or in the classification ("run"). The script prints "ready DELAY" just
# before the call that the test script interrupts DELAY seconds later; the
# call must return cancelled, and R go on.
library(dichotab)
where <- commandArgs(TRUE)[1]
answers <- sapply(c("cut_levels", "min_group", "max_indicators", "max_table", "max_level",
                    "level_weights", "indicator_potentials", "omit_samples", "omit_species",
                    "no_indicators"), function(a) NULL, simplify = FALSE)
call_run <- function(csv, a = answers) .Call(dichotab:::C_dichotab_run, csv, "x", NULL, a)
if (where == "condense") {
  # A table that condense reads for a second or so.
  n <- 3000L
  csv <- paste0('"",', paste0('"s', 1:n, '"', collapse = ","), "\n",
                paste0('"r', 1:n, '",', paste(rep("1.5", n), collapse = ","), collapse = "\n"), "\n")
  delay <- 0.2
} else {
  # A run whose divisions take a second or two: the interrupt comes a quarter
  # of the way from the end of its reading (a run asked for no division) to
  # its end, so that a busier machine still finds the run at work.
  set.seed(1)
  x <- matrix(rpois(9000 * 200, 0.08), 9000, 200)
  csv <- dichotab:::csv_text(x)
  a <- utils::modifyList(answers, list(min_group = 2L, max_level = 15L))
  t0 <- system.time(call_run(csv, utils::modifyList(a, list(max_level = 0L))))[["elapsed"]]
  t1 <- system.time(call_run(csv, a))[["elapsed"]]
  answers <- a
  delay <- t0 + (t1 - t0) / 4
}
cat("ready", delay, "\n")
raw <- call_run(csv)
# In the classification, condense's part is there: its run was over.
cat("stage:", raw$stage, if (!is.null(raw$condense)) "(in the run)", "\n")
if (raw$stage != "interrupted") quit(status = 1)
# The package turns it into R's own interrupt, which a handler sees.
from_run <- getFromNamespace("from_run", "dichotab")
got <- tryCatch(from_run(raw, NULL, NULL, NULL, NULL), interrupt = function(i) "interrupt")
cat("condition:", got, "\n")
cat("alive\n")
