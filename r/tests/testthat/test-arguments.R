test_that("every refused argument is named with its limits, before anything runs", {
  x <- fixture()
  cases <- list(
    list(list(cut_levels = numeric()), "'cut_levels' must be 1 to 9 numbers"),
    list(list(cut_levels = 1:10), "'cut_levels' must be 1 to 9 numbers"),
    list(list(cut_levels = c(0, 5, 2)), "'cut_levels' must not decrease"),
    list(list(cut_levels = c(0, NA)), "'cut_levels' must be numbers above -2147483.5 and below 2147483.5"),
    list(list(cut_levels = 2147483.5), "'cut_levels' must be numbers above -2147483.5 and below 2147483.5"),
    list(list(min_group = 1), "'min_group' must be one whole number from 2 to 10000"),
    list(list(min_group = 10001), "'min_group' must be one whole number from 2 to 10000"),
    list(list(min_group = 2.5), "'min_group' must be one whole number from 2 to 10000"),
    list(list(max_indicators = 16), "'max_indicators' must be one whole number from 0 to 15"),
    list(list(max_table = -1), "'max_table' must be one whole number from 0 to 1000"),
    list(list(max_table = 1001), "'max_table' must be one whole number from 0 to 1000"),
    list(list(max_level = 16), "'max_level' must be one whole number from 0 to 15"),
    list(list(max_level = c(1, 2)), "'max_level' must be one whole number from 0 to 15"),
    list(list(level_weights = c(1, 2)), "'level_weights' must be 5 numbers, one per cut level"),
    list(list(cut_levels = 1, level_weights = 1:2), "'level_weights' must be 1 number, one per cut level"),
    list(list(level_weights = c(1, 1, 1, 1, 1000001)), "'level_weights' must be whole numbers from 0 to 1000000"),
    list(list(indicator_potentials = c(1, 0, 2, 1, 1)), "'indicator_potentials' must be whole numbers from 0 to 1"),
    list(list(omit_samples = 9), "'omit_samples' must be names or whole numbers from 1 to 8"),
    list(list(omit_species = 0), "'omit_species' must be names or whole numbers from 1 to 7"),
    list(list(no_indicators = "Carex"), "'no_indicators' names \"Carex\" not in the table"),
    list(list(title = c("a", "b")), "'title' must be one character string"),
    list(list(groups = 1), "'groups' must be one whole number from 2 to 9999"),
    list(list(groups = 10000), "'groups' must be one whole number from 2 to 9999"),
    list(list(groups = "4"), "'groups' must be one whole number from 2 to 9999"),
    list(list(groups = NA), "'groups' must be one whole number from 2 to 9999"),
    list(list(groups = 4, heterogeneity = "variance"),
         "'heterogeneity' must be one of \"inertia\", \"whittaker\", \"eigenvalue\""),
    list(list(groups = 4, heterogeneity = c("inertia", "whittaker")),
         "'heterogeneity' must be one of \"inertia\", \"whittaker\", \"eigenvalue\""),
    # As the program refuses --heterogeneity without --groups, its default too.
    list(list(heterogeneity = "whittaker"), "'heterogeneity' is only for a run with groups"),
    list(list(heterogeneity = "inertia"), "'heterogeneity' is only for a run with groups"),
    list(list(large = NA), "'large' must be TRUE or FALSE"),
    list(list(large = "yes"), "'large' must be TRUE or FALSE"),
    list(list(large = c(TRUE, FALSE)), "'large' must be TRUE or FALSE"),
    list(list(large = 1), "'large' must be TRUE or FALSE"),
    list(list(large = logical()), "'large' must be TRUE or FALSE"))
  for (k in cases) {
    e <- expect_error(do.call(dichotab, c(list(x), k[[1]])), class = "dichotab_argument")
    expect_identical(conditionMessage(e), k[[2]])
  }
})

test_that("a table that is not abundances is refused naming the cell", {
  x <- fixture()
  x[3, 2] <- NA
  expect_error(dichotab(x), "'x' has an NA cell in row 3 \\(\"bog 3\"\\), column 2 \\(\"Juncus effusus\"\\)",
               class = "dichotab_argument")
  x <- fixture()
  x[6, 5] <- -1
  expect_error(dichotab(x), "'x' has a negative value in row 6 \\(\"lawn 2\"\\), column 5 \\(\"Poa annua\"\\)")
  x <- fixture()
  x[1, 1] <- Inf
  expect_error(dichotab(x), "'x' has an infinite value in row 1")
  df <- as.data.frame(fixture())
  df$note <- "a"
  expect_error(dichotab(df), "'x' column \"note\" is not numeric")
  expect_error(dichotab(letters), "'x' must be a data frame or a numeric matrix")
  expect_error(dichotab(fixture()[0, ]), "'x' has no samples")
})

test_that("a value condense cannot hold is refused as condense refuses it", {
  x <- fixture()
  x[1, 2] <- 1e12   # its thousandfold is past 32 bits
  # Line 2 is the first sample after the header; column 3 the second species,
  # after the sample names.
  expect_error(dichotab(x), paste0("the table was refused:\nx: line 2, column 3: its abundance ",
                                   "code would exceed 2147483647: \"1e+12\""), fixed = TRUE)
})

test_that("condense's warnings about values are warnings, those about its key file are not", {
  x <- fixture()
  x[2, 1] <- 1e-4
  expect_warning(d <- dichotab(x), "1 value below 0.0005 written as 0", class = "dichotab_warning")
  colnames(x)[2] <- "Carex nigrum"   # abbreviated as the first: made unique
  x[2, 1] <- 4
  expect_no_warning(d <- dichotab(x))
  expect_identical(d$species$name8[1:2], c("Carenigr", "Carenig2"))
})

test_that("large within the classic limits changes nothing", {
  a <- dichotab(fixture(), min_group = 2)
  b <- dichotab(fixture(), min_group = 2, large = TRUE)
  expect_identical(b$call$large, TRUE)
  a$call <- b$call <- NULL
  expect_identical(a, b)
})
