test_that("the two communities are the first division, with their indicators", {
  x <- fixture()
  d <- dichotab(x)
  expect_s3_class(d, "dichotab")
  s <- d$samples
  expect_identical(s$name, rownames(x))
  expect_identical(s$name8, rownames(x))   # short names are kept
  first <- substr(s$group, 1, 2)
  expect_setequal(unique(first[1:4]), first[1])
  expect_setequal(unique(first[5:8]), first[5])
  expect_false(first[1] == first[5])
  # Groups of 4 are below the minimum group size: one division only.
  expect_true(all(nchar(s$group) == 2))
  dv <- d$divisions[d$divisions$pass == "samples", ]
  expect_identical(dv$group[1], "*")
  expect_identical(c(dv$negative[1], dv$positive[1]), c(4L, 4L))
  # Each indicator occurs only in the half its sign names.
  ind <- d$indicators[d$indicators$division == 1, ]
  expect_gt(nrow(ind), 0)
  for (k in seq_len(nrow(ind))) {
    side <- if (ind$value[k] < 0) "*0" else "*1"
    present <- x[, ind$species[k]] > 0
    expect_true(all(present == (s$group == side)), label = ind$name[k])
    expect_identical(ind$name[k], colnames(x)[ind$species[k]])
  }
})

test_that("species carry their names as given and as abbreviated", {
  d <- dichotab(fixture())
  sp <- d$species
  expect_identical(sp$name, colnames(fixture()))
  # The first four characters of each of the first two words.
  expect_identical(sp$name8, c("Carenigr", "Junceffu", "Sphapalu", "Festrubr", "Poaannu",
                               "Trifrepe", "Bellpere"))
  # The last species occurs nowhere: it is not classified nor tabulated.
  expect_true(is.na(sp$group[7]) && is.na(sp$order[7]) && !sp$tabulated[7])
  expect_true(all(sp$tabulated[1:6]))
  expect_identical(sort(sp$order[1:6]), 1:6)
})

test_that("the two-way table holds the highest cut level each abundance reaches", {
  x <- fixture()
  cuts <- c(0, 1.5, 4, 7)
  d <- dichotab(x, cut_levels = cuts, min_group = 2)
  t <- d$table
  samples <- d$samples$name[order(d$samples$order)]
  expect_identical(names(t), c("number", "name", "group", samples))
  for (q in seq_len(nrow(t))) {
    v <- x[samples, t$number[q]]
    want <- ifelse(v > 0, vapply(v, function(a) sum(a >= cuts), 0L), 0L)
    expect_equal(unname(unlist(t[q, samples])), unname(want))
  }
  expect_identical(t$name, colnames(x)[t$number])
})

test_that("groups at a level, the hclust and the dendrogram agree", {
  set.seed(3)
  x <- matrix(rpois(24 * 10, 1.5) * rbinom(24 * 10, 1, 0.4), 24, 10,
              dimnames = list(paste0("s", 1:24), paste("Herb", LETTERS[1:10])))
  x[, 1] <- x[, 1] + 1   # every sample holds a species
  d <- dichotab(x, min_group = 3)
  codes <- d$samples$group
  top <- max(nchar(codes)) - 1
  expect_gt(top, 1)
  h <- as.hclust(d)
  expect_identical(h$labels, d$samples$name[order(d$samples$order)])
  for (l in 0:top) {
    g <- group_at(d, l)
    expect_identical(as.character(g), substr(codes, 1, l + 1))
    cut <- stats::cutree(h, h = top - l + 0.5)
    byname <- as.character(g[names(cut)])
    # The same partition: each cut group is one code and each code one cut group.
    expect_identical(length(unique(paste(cut, byname))), length(unique(cut)))
    expect_identical(length(unique(cut)), length(unique(byname)))
  }
  dn <- as.dendrogram(d)
  expect_identical(attr(dn, "members"), nrow(x))
  # Every division's halves add up to its group, which holds the samples of its code.
  dv <- d$divisions[d$divisions$pass == "samples", ]
  made <- !is.na(dv$eigenvalue)
  expect_identical(dv$negative[made] + dv$positive[made], dv$size[made])
  for (k in seq_len(nrow(dv)))
    expect_identical(sum(startsWith(codes, dv$group[k])), dv$size[k])
})

test_that("the listing records the answers as given and the methods print", {
  d <- dichotab(fixture())
  expect_type(d$listing, "character")
  expect_true(any(grepl("ANSWER = <DEFAULT>", d$listing, fixed = TRUE)))
  expect_match(d$listing, "fixture\\(\\)|x: 8 samples, 7 species", all = FALSE)
  x <- fixture()
  d2 <- dichotab(x, min_group = 5, title = "Bogs and lawns")
  expect_true(any(startsWith(d2$listing, " Bogs and lawns")))
  # min_group given, though equal to the default, is a typed answer.
  expect_lt(sum(grepl("ANSWER = <DEFAULT>", d2$listing, fixed = TRUE)),
            sum(grepl("ANSWER = <DEFAULT>", d$listing, fixed = TRUE)))
  expect_output(print(d2), "dichotab classification: Bogs and lawns")
  expect_output(print(summary(d2)), "Final sample groups")
  pdf(NULL)
  on.exit(dev.off())
  expect_s3_class(plot(dichotab(x, min_group = 2)), "hclust")
  expect_identical(d$call[[1]], as.name("dichotab"))
  expect_identical(d$status, 0L)
})

test_that("a classification that stays one group is still a tree", {
  x <- matrix(rep(c(1, 2, 3), each = 6), 6, 3)   # six samples alike
  d <- suppressWarnings(dichotab(x))
  expect_true(all(d$samples$group == "*"))
  h <- as.hclust(d)
  expect_identical(h$height, rep(0, 5))
  expect_identical(unname(stats::cutree(h, h = 0.5)), rep(1L, 6))
  expect_identical(as.character(group_at(d, 3)), rep("*", 6))
})
