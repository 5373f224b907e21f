# ---- Conditions ------------------------------------------------------------------

# An error of class dichotab_error (and the given subclass) with extra fields.
dt_error <- function(message, class = character(), call = NULL, ...) {
  structure(class = c(class, "dichotab_error", "error", "condition"),
            list(message = message, call = call, ...))
}

refuse <- function(arg, what, call) {
  stop(dt_error(sprintf("'%s' %s", arg, what), "dichotab_argument", call))
}

# ---- Argument checks ---------------------------------------------------------------

# A single whole number within the argument's limits.
check_count <- function(v, arg, call) {
  l <- as.list(limits()[[arg]])
  if (!is.numeric(v) || length(v) != 1L || is.na(v) || v != round(v) ||
      v < l$lo || v > l$hi)
    refuse(arg, sprintf("must be one whole number from %d to %d", l$lo, l$hi), call)
  as.integer(v)
}

check_cuts <- function(v, call) {
  n <- as.list(limits()$cut_levels)
  r <- limits()$cut_range
  if (!is.numeric(v) || length(v) < n$lo || length(v) > n$hi)
    refuse("cut_levels", sprintf("must be %d to %d numbers", n$lo, n$hi), call)
  # Each level is kept as its thousandfold, rounded, in 32 bits.
  if (anyNA(v) || any(!is.finite(v)) || any(v <= as.numeric(r[1L])) ||
      any(v >= as.numeric(r[2L])))
    refuse("cut_levels", sprintf("must be numbers above %s and below %s", r[1L], r[2L]), call)
  if (is.unsorted(v))
    refuse("cut_levels", "must not decrease", call)
  as.double(v)
}

# One whole number per cut level within the argument's limits, or NULL.
check_per_level <- function(v, arg, ncut, call) {
  if (is.null(v)) return(NULL)
  l <- as.list(limits()[[arg]])
  if (is.logical(v) && arg == "indicator_potentials") v <- as.integer(v)
  if (!is.numeric(v) || length(v) != ncut)
    refuse(arg, sprintf("must be %d number%s, one per cut level", ncut,
                        if (ncut == 1L) "" else "s"), call)
  if (anyNA(v) || any(v != round(v)) || any(v < l$lo) || any(v > l$hi))
    refuse(arg, sprintf("must be whole numbers from %d to %d", l$lo, l$hi), call)
  as.integer(v)
}

# Items by number (1 to n) or by name; NULL for none. The numbers, sorted
# and without repeats.
check_items <- function(v, arg, names, call) {
  if (is.null(v) || length(v) == 0L) return(NULL)
  n <- length(names)
  if (is.character(v)) {
    k <- match(v, names)
    if (anyNA(k))
      refuse(arg, sprintf("names %s not in the table", paste(dQuote(v[is.na(k)], FALSE),
                                                              collapse = ", ")), call)
  } else if (is.numeric(v)) {
    if (anyNA(v) || any(v != round(v)) || any(v < 1) || any(v > n))
      refuse(arg, sprintf("must be names or whole numbers from 1 to %d", n), call)
    k <- v
  } else {
    refuse(arg, "must be names or numbers", call)
  }
  sort(unique(as.integer(k)))
}

# The abundances as a numeric matrix with names; refuses what condense would
# read differently from the numbers given.
check_table <- function(x, call) {
  if (is.data.frame(x)) {
    bad <- !vapply(x, function(col) is.numeric(col) && !is.object(col), NA)
    if (any(bad))
      refuse("x", sprintf("column %s is not numeric", dQuote(names(x)[which(bad)[1L]], FALSE)),
             call)
    rn <- row.names(x)
    m <- as.matrix(x)
    if (nrow(x) == 0L) m <- matrix(numeric(), 0L, ncol(x))
    dimnames(m) <- list(rn, names(x))
  } else if (is.matrix(x) && is.numeric(x)) {
    m <- x
  } else {
    refuse("x", "must be a data frame or a numeric matrix of abundances", call)
  }
  if (nrow(m) == 0L || ncol(m) == 0L)
    refuse("x", "has no samples (rows) or no species (columns)", call)
  if (is.null(rownames(m))) rownames(m) <- as.character(seq_len(nrow(m)))
  if (is.null(colnames(m))) colnames(m) <- as.character(seq_len(ncol(m)))
  rownames(m)[is.na(rownames(m))] <- "NA"
  colnames(m)[is.na(colnames(m))] <- "NA"
  cell <- function(k, what) {
    i <- (k - 1L) %% nrow(m) + 1L
    j <- (k - 1L) %/% nrow(m) + 1L
    refuse("x", sprintf("has %s in row %d (%s), column %d (%s)", what, i,
                        dQuote(rownames(m)[i], FALSE), j, dQuote(colnames(m)[j], FALSE)), call)
  }
  if (anyNA(m)) cell(which(is.na(m))[1L], "an NA cell")
  if (any(is.infinite(m))) cell(which(is.infinite(m))[1L], "an infinite value")
  if (any(m < 0)) cell(which(m < 0)[1L], "a negative value")
  m
}

# The table as write.csv writes it: the text that the program condense reads.
csv_text <- function(m) {
  out <- character()
  con <- textConnection("out", "w", local = TRUE)
  on.exit(close(con))
  utils::write.csv(m, con)
  paste0(paste(out, collapse = "\n"), "\n")
}

# ---- The run ------------------------------------------------------------------------

dichotab <- function(x, cut_levels = c(0, 2, 5, 10, 20), level_weights = NULL,
                     indicator_potentials = NULL, min_group = 5, max_indicators = 7,
                     max_table = 100, max_level = 6, omit_samples = NULL,
                     omit_species = NULL, no_indicators = NULL, title = NULL, groups = NULL,
                     heterogeneity = "inertia", large = FALSE) {
  call <- match.call()
  here <- sys.call()
  # The input's name in condense's default title: the table's own name.
  input_name <- if (is.name(substitute(x))) as.character(substitute(x)) else "x"
  m <- check_table(x, here)
  # An argument left out is the dialogue's empty answer (its default, which
  # the listing records as such), one given is typed, as on the command line.
  given <- c(cut_levels = !missing(cut_levels), min_group = !missing(min_group),
             max_indicators = !missing(max_indicators), max_table = !missing(max_table),
             max_level = !missing(max_level))
  cuts <- check_cuts(cut_levels, here)
  ncut <- length(cuts)
  answers <- list(
    cut_levels = if (given[["cut_levels"]]) cuts,
    min_group = if (given[["min_group"]]) check_count(min_group, "min_group", here),
    max_indicators = if (given[["max_indicators"]]) check_count(max_indicators, "max_indicators", here),
    max_table = if (given[["max_table"]]) check_count(max_table, "max_table", here),
    max_level = if (given[["max_level"]]) check_count(max_level, "max_level", here),
    level_weights = check_per_level(level_weights, "level_weights", ncut, here),
    indicator_potentials = check_per_level(indicator_potentials, "indicator_potentials", ncut,
                                           here),
    omit_samples = check_items(omit_samples, "omit_samples", rownames(m), here),
    omit_species = check_items(omit_species, "omit_species", colnames(m), here),
    no_indicators = check_items(no_indicators, "no_indicators", colnames(m), here),
    groups = if (!is.null(groups)) check_count(groups, "groups", here), heterogeneity = NULL)
  # The measure goes with groups only, as the program's --heterogeneity goes
  # with --groups only.
  if (!missing(heterogeneity)) {
    measures <- limits()$heterogeneity
    if (!is.character(heterogeneity) || length(heterogeneity) != 1L || is.na(heterogeneity) ||
        !(heterogeneity %in% measures))
      refuse("heterogeneity", sprintf("must be one of %s", paste(dQuote(measures, FALSE),
                                                                  collapse = ", ")), here)
    if (is.null(groups)) refuse("heterogeneity", "is only for a run with groups", here)
    answers$heterogeneity <- match(heterogeneity, measures)
  }
  if (!is.null(title) && (!is.character(title) || length(title) != 1L || is.na(title)))
    refuse("title", "must be one character string", here)
  if (!is.logical(large) || length(large) != 1L || is.na(large))
    refuse("large", "must be TRUE or FALSE", here)
  answers$large <- large
  # Species after the last one that occurs are not in the data file: leaving
  # them out changes nothing.
  last <- max(c(0L, which(colSums(m > 0) > 0)))
  for (arg in c("omit_species", "no_indicators")) {
    k <- answers[[arg]]
    k <- k[k <= last]
    answers[arg] <- list(if (length(k)) k)
  }

  raw <- .Call(C_dichotab_run, csv_text(m), input_name, title, answers)
  from_run(raw, m, cuts, call, here, large)
}

# The R object from the glue's list, or the condition of a run that ended
# early.
from_run <- function(raw, m, cuts, call, here, large = FALSE) {
  if (raw$stage == "interrupted") {
    cond <- structure(class = c("interrupt", "condition"),
                      list(message = "dichotab: the run was interrupted", call = here))
    signalCondition(cond)
    invokeRestart("abort")
  }
  said <- listing_lines(raw$condense$messages)
  if (raw$stage == "condense")
    stop(dt_error(paste(c("the table was refused:", sub("^condense: ", "", said),
                          raw$condense$report), collapse = "\n"), "dichotab_refused", here))
  # condense's warnings, but for those about its key file: the result has
  # every name, and the species that occur nowhere; in a large run, nor
  # those about the classic limits, which it does not have.
  warned <- sub("^condense: warning: ", "", said[startsWith(said, "condense: warning: ")])
  warned <- warned[!grepl("made unique by a number at the end|occurs? in no sample", warned)]
  if (large)
    warned <- warned[!grepl("past dichotab's [0-9]+ samples", warned)]
  for (w in warned)
    warning(structure(class = c("dichotab_warning", "warning", "condition"),
                      list(message = w, call = here)))
  listing <- listing_lines(raw$listing)
  if (raw$fatal)
    stop(dt_error(sub("\n$", "", raw$report), "dichotab_fatal", here, listing = listing,
                  status = raw$status))
  if (raw$status == 2L)
    stop(dt_error(raw$refusal, "dichotab_refused", here, listing = listing, status = 2L))
  if (raw$status != 0L)
    stop(dt_error(paste0("the run stopped:\n", stop_message(raw$stop, listing)), "dichotab_stop",
                  here, listing = listing, status = raw$status))
  # The BEWARE lines of the run (from the listing when the run does not
  # hand them over) and what it wrote on standard error.
  beware <- if (length(raw$warnings)) raw$warnings else grep("BEWARE", listing, value = TRUE)
  said <- listing_lines(raw$errors)
  for (w in c(trimws(beware), sub("^dichotab: (warning: )?", "", said)))
    warning(structure(class = c("dichotab_warning", "warning", "condition"),
                      list(message = w, call = here)))
  build(raw, m, cuts, listing, call)
}

# A stop's message: the run's own, or the listing's last lines from the last
# one that raises the alarm ("***ABORT***", "***ERROR***", "*** BEWARE ***",
# "** STOP **").
stop_message <- function(stop, listing) {
  if (nzchar(stop)) return(sub("\n$", "", stop))
  at <- utils::tail(grep("\\*\\*", listing), 1L)
  if (!length(at)) return("")
  l <- listing[at:length(listing)]
  paste(l[nzchar(trimws(l))], collapse = "\n")
}

listing_lines <- function(text) {
  if (!length(text) || !nzchar(text)) return(character())
  strsplit(sub("\n$", "", text), "\n", fixed = TRUE)[[1L]]
}

# A group code as the listing writes it: "*", then one digit per division.
code_text <- function(g) {
  vapply(g, function(v) {
    if (is.na(v) || v <= 0L) return(NA_character_)
    bits <- character()
    while (v > 1L) {
      bits <- c(as.character(v %% 2L), bits)
      v <- v %/% 2L
    }
    paste0("*", paste(bits, collapse = ""))
  }, "", USE.NAMES = FALSE)
}

na0 <- function(v) ifelse(v == 0L, NA_integer_, v)

build <- function(raw, m, cuts, listing, call) {
  r <- raw$result
  key <- utils::read.csv(text = raw$condense$key, colClasses = "character")
  names8 <- function(kind) key$name[key$kind == kind]
  nsam <- nrow(m)
  nspe <- ncol(m)
  # Every sample and species of the table: those past the data file's (the
  # species after the last one present) as condense named them, unclassified.
  item_frame <- function(it, n, names, names8, species) {
    ext <- function(v, fill) c(v, rep(fill, n - length(v)))
    f <- data.frame(number = seq_len(n), name = names,
                    name8 = ext(sub(" +$", "", it$name), names8[-seq_along(it$name)]),
                    group = code_text(ext(it$group, 0L)), order = na0(ext(it$order, 0L)),
                    stringsAsFactors = FALSE)
    if (species) f$tabulated <- ext(it$tabulated, FALSE)
    f
  }
  samples <- item_frame(r$samples, nsam, rownames(m), names8("sample"), FALSE)
  species <- item_frame(r$species, nspe, colnames(m), names8("species"), TRUE)

  d <- r$divisions
  divisions <- data.frame(
    pass = c("samples", "species")[d$pass], division = d$group, group = code_text(d$group),
    size = d$size, eigenvalue = ifelse(d$made, suppressWarnings(as.numeric(d$eigenvalue)), NA),
    iterations = ifelse(d$made, d$iterations, NA_integer_),
    threshold = ifelse(d$made & d$has_threshold, d$threshold, NA_integer_),
    negative = ifelse(d$made, d$negative, NA_integer_),
    positive = ifelse(d$made, d$positive, NA_integer_), step = d$step,
    heterogeneity = d$heterogeneity, stringsAsFactors = FALSE)

  i <- d$indicators
  indicators <- data.frame(division = i$division, species = i$species,
                           name = colnames(m)[i$species], level = i$level, value = i$value,
                           stringsAsFactors = FALSE)

  # The two-way table: one row per tabulated species, one column per sample in
  # the final order, named as given (repeats with .2, .3, ...).
  cols <- rownames(m)[r$sample_order]
  levels <- matrix(0L, length(r$table_species), length(r$sample_order))
  if (length(r$cells$row)) levels[cbind(r$cells$row, r$cells$column)] <- r$cells$level
  tspe <- r$table_species
  table <- data.frame(number = tspe, name = colnames(m)[tspe], group = species$group[tspe],
                      stringsAsFactors = FALSE)
  cells <- as.data.frame(levels)
  names(cells) <- column_names(cols)
  table <- cbind(table, cells)

  structure(class = "dichotab", list(
    samples = samples, species = species, divisions = divisions, indicators = indicators,
    table = table, listing = listing, status = raw$status, call = call,
    title = sub(" +$", "", r$title), cut_levels = cuts,
    counts = c(samples = r$nsam, species = r$nspe, pseudospecies = r$ntot),
    max_level = r$maxlev,
    # What synoptic() and diagnostic() compute from: the codes, the couplets
    # and the table's orders.
    run_data = c(r$synoptic, list(sample_order = r$sample_order, table_species = tspe))))
}

# The names of the table's sample columns: each as given, a repeat with ".2",
# ".3", ... avoiding every name already taken.
column_names <- function(nm) {
  taken <- c("number", "name", "group", nm)
  used <- c("number", "name", "group")
  out <- character(length(nm))
  for (k in seq_along(nm)) {
    u <- nm[k]
    if (u %in% used) {
      c <- 2L
      repeat {
        u <- paste0(nm[k], ".", c)
        if (!(u %in% used) && !(u %in% taken)) break
        c <- c + 1L
      }
    }
    out[k] <- u
    used <- c(used, u)
  }
  out
}
