# The glue's list for a run that ended as given; the rest as a run that
# reached nothing.
raw_run <- function(...) {
  r <- list(stage = "run", condense = list(messages = "", key = "kind,number,name,original\n",
                                           report = ""),
            status = 0L, fatal = FALSE, report = "", refusal = "", stop = "",
            warnings = character(), errors = "", listing = " LINE 1\n LINE 2\n")
  utils::modifyList(r, list(...))
}

test_that("each end of a run becomes its condition, with the listing", {
  from_run <- getFromNamespace("from_run", "dichotab")
  m <- fixture()
  e <- expect_error(from_run(raw_run(status = 1L, stop = " ***ABORT*** X\n"), m, 0, NULL, NULL),
                    class = "dichotab_stop")
  expect_identical(conditionMessage(e), "the run stopped:\n ***ABORT*** X")
  expect_identical(e$listing, c(" LINE 1", " LINE 2"))
  # Without the run's message, the listing's lines from the last alarm on.
  e <- expect_error(from_run(raw_run(status = 1L, listing = " A\n *** BEWARE ***  B\n C\n\n"), m, 0,
                             NULL, NULL), class = "dichotab_stop")
  expect_identical(conditionMessage(e), "the run stopped:\n *** BEWARE ***  B\n C")
  e <- expect_error(from_run(raw_run(status = 120L, fatal = TRUE, report = "fatal text\n"), m, 0,
                             NULL, NULL), class = "dichotab_fatal")
  expect_identical(conditionMessage(e), "fatal text")
  expect_error(from_run(list(stage = "condense", condense = list(messages = "condense: a\ncondense: b\n",
                                                                report = "")), m, 0, NULL, NULL),
               "the table was refused:\na\nb", class = "dichotab_refused")
  got <- NULL
  withCallingHandlers(
    expect_error(from_run(raw_run(status = 1L, stop = "s", warnings = " BEWARE 3"), m, 0, NULL, NULL)),
    warning = function(w) got <<- c(got, conditionMessage(w)))
  expect_null(got)   # a stopped run's lines are in its error, not warnings
  caught <- tryCatch(from_run(list(stage = "interrupted"), m, 0, NULL, NULL),
                     interrupt = function(i) "interrupt")
  expect_identical(caught, "interrupt")
})

test_that("a BEWARE line of a run that goes on is a warning, and so is its standard error", {
  from_run <- getFromNamespace("from_run", "dichotab")
  got <- character()
  collect <- function(raw) withCallingHandlers(
    try(from_run(raw, fixture(), 0, NULL, NULL), silent = TRUE),
    dichotab_warning = function(w) {
      got <<- c(got, conditionMessage(w))
      invokeRestart("muffleWarning")
    })
  collect(raw_run(warnings = " BEWARE   5 ITERATIONS, AND RESIDUAL IS STILL  0.004"))
  collect(raw_run(listing = " A\n BEWARE   6 ITERATIONS\n",
                  errors = "dichotab: warning: no division was made: X\n"))
  expect_identical(got, c("BEWARE   5 ITERATIONS, AND RESIDUAL IS STILL  0.004",
                          "BEWARE   6 ITERATIONS", "no division was made: X"))
})

test_that("a run stopped by its data is an error carrying the listing up to the stop", {
  x <- matrix(1, 10000, 1, dimnames = list(NULL, "Carex nigra"))
  e <- expect_error(suppressWarnings(dichotab(x)), class = "dichotab_stop")
  # 10000 under I4 is four asterisks.
  expect_match(conditionMessage(e), "***ABORT*** LARGEST SAMPLE NUMBER IS****BUT SHOULD NOT EXCEED9999",
               fixed = TRUE)
  expect_match(e$listing[length(e$listing)], "***ABORT***", fixed = TRUE)
})
