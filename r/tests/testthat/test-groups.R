# A table of 30 samples in three communities of unequal spread, random within.
groups_table <- function() {
  set.seed(7)
  x <- matrix(rbinom(30 * 14, 1, 0.3) * sample(1:9, 30 * 14, TRUE), 30, 14)
  x[1:10, 1:5] <- x[1:10, 1:5] + 5
  x[11:30, 6:14] <- x[11:30, 6:14] * 2
  dimnames(x) <- list(sprintf("s%02d", 1:30), sprintf("sp%02d", 1:14))
  x
}

# The heterogeneity of a group of samples from its presences.
whittaker <- function(p) {
  if (nrow(p) == 1L) return(0)
  sum(colSums(p) > 0) / mean(rowSums(p)) - 1
}
inertia <- function(p) {
  p <- p[, colSums(p) > 0, drop = FALSE]
  if (nrow(p) == 1L) return(0)
  p <- p / sum(p)
  e <- outer(rowSums(p), colSums(p))
  sum((p - e)^2 / e)
}

test_that("each step divides the group the measure ranks first, with its heterogeneity", {
  x <- groups_table()
  pres <- (x > 0) * 1
  for (measure in c("inertia", "whittaker", "eigenvalue")) {
    d <- dichotab(x, min_group = 2, groups = 6, heterogeneity = measure)
    dv <- d$divisions[d$divisions$pass == "samples", ]
    made <- dv[!is.na(dv$iterations), ]
    expect_identical(dv$step, seq_len(nrow(dv)), label = measure)
    # No division failed here: each made one more final group.
    expect_identical(length(unique(d$samples$group)), 6L, label = measure)
    expect_identical(nrow(made), 5L, label = measure)
    for (k in seq_len(nrow(dv))) {
      inside <- startsWith(d$samples$group, dv$group[k])
      expect_identical(sum(inside), dv$size[k])
      want <- switch(measure, inertia = inertia(pres[inside, , drop = FALSE]),
                     whittaker = whittaker(pres[inside, , drop = FALSE]),
                     eigenvalue = dv$eigenvalue[k])
      tol <- if (measure == "eigenvalue") 5e-4 else 1e-10 * max(1, abs(want))
      expect_lt(abs(dv$heterogeneity[k] - want), tol, label = paste(measure, dv$group[k]))
    }
    # The species pass has neither.
    sp <- d$divisions[d$divisions$pass == "species", ]
    expect_true(all(is.na(sp$step)) && all(is.na(sp$heterogeneity)))
    expect_true(any(d$listing == " THERE ARE     6 FINAL GROUPS"), label = measure)
  }
})

test_that("groups takes the maximum level 15 unless max_level is given, and a classic run has no steps", {
  x <- groups_table()
  # A maximum level of 1 allows one division whatever groups asks for.
  d <- dichotab(x, min_group = 2, groups = 6, max_level = 1)
  expect_identical(sum(d$divisions$pass == "samples"), 1L)
  expect_identical(length(unique(d$samples$group)), 2L)
  # Without max_level, the run of max_level 15.
  d <- dichotab(x, min_group = 2, groups = 25)
  d15 <- dichotab(x, min_group = 2, groups = 25, max_level = 15)
  expect_identical(d$samples$group, d15$samples$group)
  expect_identical(d$listing, d15$listing)
  expect_gt(max(nchar(d$samples$group)) - 1L, 6L)
  d <- dichotab(x, min_group = 2)
  expect_true(all(is.na(d$divisions$step)) && all(is.na(d$divisions$heterogeneity)))
  expect_false(any(grepl("FINAL GROUPS", d$listing)))
})
