# The synoptic table computed here from the table given and the samples'
# codes alone: the fidelity with the groups equalised, Fisher's upper tail by
# phyper, the mean where present.
# The groups come in the order of their first samples in the final order.
expected_synoptic <- function(x, code, order, table_species) {
  keep <- !is.na(code)
  x <- x[keep, , drop = FALSE]
  code <- code[keep]
  groups <- unique(code[order(order[keep])])
  N <- nrow(x); G <- length(groups)
  present <- x > 0
  n <- colSums(present)
  spe <- c(table_species, setdiff(which(n > 0), table_species))
  out <- NULL
  for (s in spe) for (g in groups) {
    in_g <- code == g
    Ng <- sum(in_g); ng <- sum(present[in_g, s])
    Ng1 <- N / G; ng1 <- ng * Ng1 / Ng
    n1 <- ng1 + (n[s] - ng) * (N - Ng1) / (N - Ng)
    den <- n1 * Ng1 * (N - n1) * (N - Ng1)
    phi <- if (G > 1 && den > 0) 100 * (N * ng1 - n1 * Ng1) / sqrt(den) else NA
    out <- rbind(out, data.frame(
      species = s, name = colnames(x)[s], group = g, size = Ng, occurrences = ng,
      frequency = 100 * ng / Ng, phi = unname(phi),
      p = stats::phyper(ng - 1, n[s], N - n[s], Ng, lower.tail = FALSE),
      mean = if (ng > 0) mean(x[in_g & present[, s], s]) else NA_real_,
      stringsAsFactors = FALSE))
  }
  out$diagnostic <- !is.na(out$phi) & out$phi >= 25 & out$p < 0.05
  rownames(out) <- NULL
  out
}

# Two communities sharing species, in groups of very unequal size, a species
# in every plot, one in a single plot, a plot without data.
shared <- function() {
  x <- rbind(
    c(5, 3, 1, 0, 2, 0), c(4, 2, 0, 0, 3, 0), c(6, 4, 2, 0, 1, 0), c(5, 1, 0, 0, 2, 0),
    c(3, 2, 1, 0, 1, 0), c(0, 0, 0, 0, 0, 0), c(0, 0, 5, 4, 2, 0), c(0, 1, 4, 6, 3, 7),
    c(0, 0, 6, 5, 1, 0))
  dimnames(x) <- list(sprintf("plot %d", 1:9),
                      c("Carex nigra", "Juncus effusus", "Festuca rubra", "Poa annua",
                        "Agrostis capillaris", "Bellis perennis"))
  x
}

test_that("the synoptic table is that of the codes and the table given", {
  x <- shared()
  d <- suppressWarnings(dichotab(x, min_group = 2, max_level = 3))
  for (level in list(NULL, 1L, 2L)) {
    code <- if (is.null(level)) d$samples$group else as.character(group_at(d, level))
    got <- synoptic(d, level)
    want <- expected_synoptic(x, code, d$samples$order, d$table$number)
    expect_identical(got[c("species", "name", "group", "size", "occurrences", "diagnostic")],
                     want[c("species", "name", "group", "size", "occurrences", "diagnostic")])
    expect_equal(got[c("frequency", "phi", "p", "mean")], want[c("frequency", "phi", "p", "mean")],
                 tolerance = 1e-12)
  }
  # A group's rows in the order of the groups' first samples.
  s <- synoptic(d, 1)
  expect_identical(unique(s$group), levels(group_at(d, 1)))
})

test_that("the diagnostic species are the rows over the thresholds, by phi", {
  x <- shared()
  d <- suppressWarnings(dichotab(x, min_group = 2, max_level = 3))
  for (a in list(list(level = 1, phi = 25, p = 0.05), list(level = NULL, phi = 10, p = 0.5),
                 list(level = 2, phi = 0, p = 1))) {
    s <- do.call(synoptic, c(list(d), a))
    g <- do.call(diagnostic, c(list(d), a))
    keep <- !is.na(s$phi) & s$phi >= a$phi & s$p < a$p
    expect_identical(s$diagnostic, keep)
    w <- s[keep, ]
    w <- w[order(match(w$group, unique(s$group)), -w$phi, w$species), ]
    expect_identical(g$group, w$group)
    expect_identical(g$species, w$species)
    expect_identical(g$name, w$name)
    expect_identical(g[c("phi", "frequency", "p")], w[c("phi", "frequency", "p")],
                     ignore_attr = TRUE)
    expect_identical(g$rank, unlist(lapply(rle(g$group)$lengths, seq_len)))
  }
})

test_that("a run without a two-way table has an empty synoptic table; an omitted sample or species takes no part", {
  x <- shared()
  d <- suppressWarnings(dichotab(x, min_group = 10))
  s <- synoptic(d)
  expect_identical(names(s), c("species", "name", "group", "size", "occurrences", "frequency",
                               "phi", "p", "mean", "diagnostic"))
  expect_identical(nrow(s), 0L)
  expect_identical(names(diagnostic(d)), c("group", "rank", "species", "name", "phi",
                                           "frequency", "p"))

  d <- suppressWarnings(dichotab(x, min_group = 2, omit_samples = "plot 8", omit_species = 1))
  s <- synoptic(d, 1)
  expect_false(any(s$species %in% c(1L, 6L)))   # omitted; present only in the omitted plot
  code <- as.character(group_at(d, 1))
  want <- expected_synoptic(x[, -1], code, d$samples$order, d$table$number - 1L)
  expect_equal(s$p, want$p, tolerance = 1e-12)
  expect_equal(s$phi, want$phi, tolerance = 1e-12)
})

test_that("the synoptic settings are checked against their limits", {
  d <- dichotab(fixture(), min_group = 2)
  cases <- list(
    list(list(level = 0), "'level' must be one whole number from 1 to 15 or NULL"),
    list(list(level = 16), "'level' must be one whole number from 1 to 15 or NULL"),
    list(list(level = 1.5), "'level' must be one whole number from 1 to 15 or NULL"),
    list(list(level = "1"), "'level' must be one whole number from 1 to 15 or NULL"),
    list(list(level = c(1, 2)), "'level' must be one whole number from 1 to 15 or NULL"),
    list(list(phi = -0.1), "'phi' must be one number from 0 to 100"),
    list(list(phi = 100.5), "'phi' must be one number from 0 to 100"),
    list(list(phi = NA_real_), "'phi' must be one number from 0 to 100"),
    list(list(p = 1.01), "'p' must be one number from 0 to 1"),
    list(list(p = -1), "'p' must be one number from 0 to 1"))
  for (f in list(synoptic, diagnostic))
    for (k in cases) {
      e <- expect_error(do.call(f, c(list(d), k[[1]])), class = "dichotab_argument")
      expect_identical(conditionMessage(e), k[[2]])
    }
  expect_error(synoptic(list()), "'d' must be a dichotab result", class = "dichotab_argument")
  expect_identical(nrow(synoptic(d, level = 15, phi = 100, p = 0)), 36L)
})
