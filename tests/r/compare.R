# The cases of compare.sh: arguments BUILD_DIR SOURCE_DIR WORK_DIR (holding
# the installed package in lib/).
args <- commandArgs(trailingOnly = TRUE)
build <- args[1]
src <- args[2]
work <- args[3]
library(dichotab, lib.loc = file.path(work, "lib"))

# ---- The tables -----------------------------------------------------------------------

# A condensed data file as a table: the data records under their format (an
# I field for the sample, then couplets of an I and an F field) up to the
# first whose sample is blank or 0, then the species and the sample name
# cards, ten names of 8 characters each.
read_condensed <- function(path) {
  l <- readLines(path)
  w <- as.integer(regmatches(l[2], gregexpr("[0-9]+", sub("\\).*", "", l[2])))[[1]])
  # "(I3,10(I4,F3.0))": sample width, couplets, species width, value width
  ws <- w[1]; nc <- w[2]; wp <- w[3]; wv <- w[4]
  rec <- l[-(1:2)]
  s <- suppressWarnings(as.integer(substr(rec, 1, ws)))
  end <- which(is.na(s) | s == 0L)[1]
  rec <- formatC(rec[seq_len(end - 1L)], width = -(ws + nc * (wp + wv)))
  s <- s[seq_len(end - 1L)]
  # Couplet k of each record, in the order of the records (a repeat: the last).
  occ <- do.call(rbind, lapply(seq_len(nc), function(k) {
    at <- ws + (k - 1) * (wp + wv)
    sp <- suppressWarnings(as.integer(substr(rec, at + 1, at + wp)))
    cbind(seq_along(rec) * nc + k, s, sp, as.numeric(substr(rec, at + wp + 1, at + wp + wv)))
  }))
  occ <- occ[!is.na(occ[, 3]) & occ[, 3] != 0, , drop = FALSE]
  occ <- occ[order(occ[, 1]), -1, drop = FALSE]
  nsam <- max(occ[, 1]); nspe <- max(occ[, 2])
  cards <- l[(end + 3):length(l)]
  names8 <- unlist(lapply(cards, function(c) {
    c <- formatC(c, width = -80)
    trimws(substring(c, seq(1, 73, 8), seq(8, 80, 8)), "right")
  }))
  spe <- names8[seq_len(nspe)]
  sam <- names8[nspe + seq_len(nsam) + (ceiling(nspe / 10) * 10 - nspe)]
  x <- matrix(0, nsam, nspe, dimnames = list(sam, spe))
  x[occ[, 1:2]] <- occ[, 3]
  x
}

set.seed(20)
sparse <- function(n, p, fill, values) {
  x <- matrix(sample(values, n * p, TRUE) * rbinom(n * p, 1, fill), n, p)
  x
}
dune <- read_condensed(file.path(src, "examples", "dune.dat"))
decimals <- sparse(40, 25, 0.35, c(0.5, 1, 2.25, 3.5, 7, 12.125, 40))
dimnames(decimals) <- list(sprintf("plot %02d", 1:40),
                           sprintf("%s %s", rep(c("Carex", "Juncus", "Festuca", "Poa", "Salix"), 5),
                                   rep(c("nigra", "rubra", "annua", "repens", "alba"), each = 5)))
decimals[7, ] <- 0          # a sample without data
decimals[, 25] <- 0         # a species that occurs nowhere, after the others
rownames(decimals)[12] <- "plot 01"   # a name given twice
unnamed <- sparse(30, 12, 0.5, 1:9)   # numbered samples and species
wide <- as.data.frame(sparse(15, 60, 0.2, c(1, 5, 25, 60, 100)))

cases <- list(
  list(name = "dune", x = dune, opts = list()),
  list(name = "dune", x = dune, opts = list(cut_levels = c(0, 3, 6), min_group = 3,
                                            max_level = 4, max_indicators = 3,
                                            level_weights = c(1, 2, 2),
                                            indicator_potentials = c(1, 1, 0),
                                            no_indicators = c(2, 11), max_table = 12)),
  list(name = "dune", x = dune, opts = list(omit_samples = c(3, 4, 5, 17), omit_species = c(1, 9))),
  list(name = "decimals", x = decimals, opts = list()),
  list(name = "decimals", x = decimals, opts = list(cut_levels = c(0.5, 2.25, 12.125), min_group = 4,
                                                    title = "Decimals, given a title")),
  list(name = "unnamed", x = unnamed, opts = list(min_group = 2, max_level = 15)),
  list(name = "wide", x = wide, opts = list(cut_levels = 1, max_table = 0)),
  # The most heterogeneous group first, at the maximum level groups gives.
  list(name = "dune", x = dune, opts = list(groups = 4, heterogeneity = "whittaker")),
  # Without the classic size limits: a table within them gives the classic run.
  list(name = "dune", x = dune, opts = list(large = TRUE)))

# ---- The program's run ----------------------------------------------------------------

cli <- function(opts) {
  out <- character()
  lst <- function(v) paste(v, collapse = ",")
  for (n in names(opts)) {
    v <- opts[[n]]
    if (n == "title") next
    if (n == "large") {
      if (v) out <- c(out, "--large")
      next
    }
    out <- c(out, paste0("--", gsub("_", "-", n)), lst(format(v, digits = 15, trim = TRUE)))
  }
  out
}

# The synoptic settings each case's table is also exported with, beside the
# defaults: the cases named here.
synoptic_runs <- list(
  "1" = list(synoptic_level = 2, diagnostic_phi = 10, diagnostic_p = 0.2),
  "4" = list(synoptic_level = 1))

# The program's run of the data file that condense makes of the case's
# table, or of the file data.
program <- function(case, dir, synoptic = NULL, data = NULL) {
  dir.create(dir)
  old <- setwd(dir)
  on.exit(setwd(old))
  if (is.null(data)) {
    # As dichotab() writes it: a table without names numbered from 1.
    x <- case$x
    if (is.null(rownames(x))) rownames(x) <- seq_len(nrow(x))
    if (is.null(colnames(x))) colnames(x) <- seq_len(ncol(x))
    utils::write.csv(x, case$name)
    title <- if (!is.null(case$opts$title)) c("--title", shQuote(case$opts$title))
    st <- system2(file.path(build, "condense"), c(title, case$name, "data.dat"), stdout = FALSE,
                  stderr = FALSE)
    if (st != 0) stop("condense failed")
    data <- "data.dat"
  }
  st <- system2(file.path(build, "dichotab"), c("-q", cli(case$opts), "--export", "ex", shQuote(data),
                                                "listing"), stdout = FALSE, stderr = FALSE)
  if (st != 0) stop("dichotab failed: ", st)
  rd <- function(f) utils::read.csv(file.path("ex", f), check.names = FALSE, na.strings = "",
                                    stringsAsFactors = FALSE)
  # The synoptic files as texts, field by field.
  txt <- function(f, ex = "ex") utils::read.csv(file.path(ex, f), check.names = FALSE,
                                                colClasses = "character", na.strings = character())
  out <- list(samples = rd("samples.csv"), species = rd("species.csv"),
              divisions = rd("divisions.csv"), indicators = rd("indicators.csv"),
              table = rd("table.csv"), listing = readLines("listing"),
              synoptic = txt("synoptic.csv"), diagnostic = txt("diagnostic.csv"))
  if (!is.null(synoptic)) {
    st <- system2(file.path(build, "dichotab"), c("-q", cli(case$opts), cli(synoptic), "--export",
                                                  "ex2", "data.dat", "listing2"),
                  stdout = FALSE, stderr = FALSE)
    if (st != 0) stop("dichotab failed: ", st)
    out$synoptic2 <- txt("synoptic.csv", "ex2")
    out$diagnostic2 <- txt("diagnostic.csv", "ex2")
  }
  out
}

# synoptic() and diagnostic() as the files write them: frequency and phi
# "%.1f", p "%.3g", mean "%.6g", an undefined value empty, the name the data
# file's.
fmt <- function(f, v) {
  out <- sprintf(f, v)
  out[is.na(v)] <- ""
  out
}
f1 <- function(v) fmt("%.1f", v)
synoptic_texts <- function(d, s) {
  data.frame(species = as.character(s$species), name = d$species$name8[s$species],
             group = s$group, size = as.character(s$size),
             occurrences = as.character(s$occurrences), frequency = f1(s$frequency),
             phi = f1(s$phi), p = sprintf("%.3g", s$p),
             mean = fmt("%.6g", s$mean),
             diagnostic = as.character(as.integer(s$diagnostic)), stringsAsFactors = FALSE)
}
diagnostic_texts <- function(d, g) {
  data.frame(group = g$group, rank = as.character(g$rank), species = as.character(g$species),
             name = d$species$name8[g$species], phi = f1(g$phi), frequency = f1(g$frequency),
             p = sprintf("%.3g", g$p), stringsAsFactors = FALSE)
}
check_synoptic <- function(what, d, x, s, g, file_s, file_g) {
  check(paste(what, "synoptic columns"), names(s), names(file_s))
  check(paste(what, "synoptic rows"), nrow(s), nrow(file_s))
  check(paste(what, "diagnostic columns"), names(g), names(file_g))
  check(paste(what, "diagnostic rows"), nrow(g), nrow(file_g))
  if (nrow(s) != nrow(file_s) || nrow(g) != nrow(file_g)) return()
  a <- synoptic_texts(d, s)
  for (col in names(file_s)) check(paste(what, "synoptic", col), a[[col]], file_s[[col]])
  b <- diagnostic_texts(d, g)
  for (col in names(file_g)) check(paste(what, "diagnostic", col), b[[col]], file_g[[col]])
  nm <- if (is.null(colnames(x))) as.character(seq_len(ncol(x))) else colnames(x)
  check(paste(what, "synoptic names as given"), s$name, nm[s$species])
}

# ---- The comparison ---------------------------------------------------------------------

failures <- 0
check <- function(what, a, b) {
  a <- unname(a); b <- unname(b)
  # A column empty throughout reads back as logical NA, whatever it holds.
  if (length(a) == length(b) && all(is.na(a)) && all(is.na(b))) return(invisible())
  if (!isTRUE(all.equal(a, b, check.attributes = FALSE, tolerance = 0))) {
    failures <<- failures + 1
    cat("  MISMATCH:", what, "\n")
    print(utils::head(cbind(r = a, program = b)))
  }
}

# The listing without the two lines that name its files.
without_names <- function(l) {
  at <- c(grep("^ Enter name of file with input data", l)[1], grep("^ Enter name of file with answers", l)[1])
  l[-(at + 1)]
}

# The R result d against the program's files p for the table x (and the
# synoptic settings syn of p's second export).
compare_result <- function(d, p, x, syn = NULL) {
  for (kind in c("samples", "species")) {
    a <- d[[kind]]; b <- p[[kind]]
    n <- nrow(b)   # the data file's items; species past the last present are R's own
    check(paste(kind, "numbers"), a$number[seq_len(n)], b$number)
    check(paste(kind, "names"), a$name8[seq_len(n)], as.character(b$name))
    check(paste(kind, "codes"), a$group[seq_len(n)], b$group)
    check(paste(kind, "orders"), a$order[seq_len(n)], b$order)
    if (kind == "species") {
      check("species tabulated", as.integer(a$tabulated[seq_len(n)]), b$tabulated)
      check("species past the data", all(is.na(a$group[-seq_len(n)])), TRUE)
    }
  }
  # The heterogeneity as the file writes it, "%.6g" (its text read back
  # gives the same text).
  six <- function(v) ifelse(is.na(v), NA, sprintf("%.6g", v))
  for (col in names(p$divisions)) {
    a <- d$divisions[[col]]; b <- p$divisions[[col]]
    if (col == "heterogeneity") { a <- six(a); b <- six(b) }
    check(paste("divisions", col), a, b)
  }
  for (col in c("division", "species", "level", "value"))
    check(paste("indicators", col), d$indicators[[col]], p$indicators[[col]])
  check("indicator names", d$species$name8[d$indicators$species], as.character(p$indicators$name))
  check("table rows", as.matrix(d$table[, c("number", "group")]), as.matrix(p$table[, c("number", "group")]))
  check("table cells", as.matrix(d$table[, -(1:3)]), as.matrix(p$table[, -(1:3)]))
  check("listing", without_names(d$listing), without_names(p$listing))
  check_synoptic("default", d, x, synoptic(d), diagnostic(d), p$synoptic, p$diagnostic)
  if (!is.null(syn)) {
    a <- list(level = syn$synoptic_level, phi = if (is.null(syn$diagnostic_phi)) 25 else syn$diagnostic_phi,
              p = if (is.null(syn$diagnostic_p)) 0.05 else syn$diagnostic_p)
    check_synoptic(sprintf("level %d", a$level), d, x, do.call(synoptic, c(list(d), a)),
                   do.call(diagnostic, c(list(d), a)), p$synoptic2, p$diagnostic2)
  }
}

for (k in seq_along(cases)) {
  case <- cases[[k]]
  cat(sprintf("case %d: %s %s\n", k, case$name, paste(names(case$opts), collapse = " ")))
  syn <- synoptic_runs[[as.character(k)]]
  p <- program(case, file.path(work, paste0("case", k)), syn)
  x <- case$x
  assign(case$name, x)
  d <- eval(as.call(c(list(as.name("dichotab"), as.name(case$name)), case$opts)))
  compare_result(d, p, x, syn)
}

# Within the classic limits large changes nothing.
cat("large: the bundled example as without large\n")
a <- dichotab(dune)
b <- dichotab(dune, large = TRUE)
a$call <- b$call <- NULL
check("large: dune as without", identical(a, b), TRUE)

# ---- Past the classic limits ------------------------------------------------------------

# A data file of 10000 samples (the classic limit is 9999), read as a table:
# with large, its classification is the program's --large run of the file
# itself (the file's title given; the names are the file's own). Without
# large both stop on the largest sample number, with the same listing.
large_file <- file.path(work, "large.dat")
if (system2("python3", c(shQuote(file.path(src, "tests", "e2e", "large", "gen.py")), shQuote(large_file),
                         "10000", "300", "8")) != 0)
  stop("gen.py failed")
big <- read_condensed(large_file)
check("large table", dim(big), c(10000L, 300L))
big_title <- "Gradient data for the large-run tests"
cat("large: 10000 samples with large\n")
p <- program(list(x = big, opts = list(large = TRUE)), file.path(work, "large"), data = large_file)
warned <- character()
d <- withCallingHandlers(dichotab(big, title = big_title, large = TRUE), warning = function(w) {
  warned <<- c(warned, conditionMessage(w))
  invokeRestart("muffleWarning")
})
check("large: no warning", warned, character())
compare_result(d, p, big)
check("large: every sample classified", anyNA(d$samples$group), FALSE)
check("large: the listing's sample count", any(d$listing == " NUMBER OF SAMPLES 10000"), TRUE)

cat("large: 10000 samples without large\n")
dir <- file.path(work, "classic")
dir.create(dir)
st <- system2(file.path(build, "dichotab"), c("-q", shQuote(large_file), shQuote(file.path(dir, "listing"))),
              stdout = FALSE, stderr = FALSE)
check("classic: the program's status", st, 1L)
warned <- character()
e <- tryCatch(withCallingHandlers(dichotab(big, title = big_title), dichotab_warning = function(w) {
  warned <<- c(warned, conditionMessage(w))
  invokeRestart("muffleWarning")
}), dichotab_stop = function(e) e)
check("classic: a stop", inherits(e, "dichotab_stop"), TRUE)
if (inherits(e, "dichotab_stop")) {
  check("classic: the run's status", e$status, 1L)
  check("classic: the stop", grepl("***ABORT*** LARGEST SAMPLE NUMBER IS****BUT SHOULD NOT EXCEED9999",
                                   conditionMessage(e), fixed = TRUE), TRUE)
  check("classic: listing", without_names(e$listing), without_names(readLines(file.path(dir, "listing"))))
}
# condense's warning of the classic limits: only where they hold.
check("classic: the limits warned of", warned,
      paste0("10000 samples and 300 species, 80000 occurrences in 170000 words of raw data: ",
             "past dichotab's 9999 samples, 9999 species or 309999 words; dichotab reads the file with --large"))
if (failures > 0) {
  cat(failures, "mismatches\n")
  quit(status = 1)
}
cat("all cases equal\n")
