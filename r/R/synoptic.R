# ---- The synoptic table ---------------------------------------------------------------

# One number within the limits of a synoptic setting, or the refusal naming
# the argument.
check_setting <- function(v, arg, whole, call) {
  l <- as.list(limits()[[paste0(if (arg == "level") "synoptic_" else "diagnostic_", arg)]])
  what <- if (whole) "one whole number" else "one number"
  if (!is.numeric(v) || length(v) != 1L || is.na(v) || (whole && v != round(v)) ||
      v < l$lo || v > l$hi)
    refuse(arg, sprintf("must be %s from %s to %s%s", what, format(l$lo), format(l$hi),
                        if (whole) " or NULL" else ""), call)
  if (whole) as.integer(v) else as.double(v)
}

# The table computed by the glue, the arguments checked.
synoptic_raw <- function(d, level, phi, p, call) {
  if (!inherits(d, "dichotab"))
    refuse("d", "must be a dichotab result", call)
  lev <- if (is.null(level)) 0L else check_setting(level, "level", TRUE, call)
  phi <- check_setting(phi, "phi", FALSE, call)
  p <- check_setting(p, "p", FALSE, call)
  k <- d$run_data
  if (is.null(k))
    refuse("d", "holds no data for a synoptic table", call)
  .Call(C_dichotab_synoptic, k[c("code", "sample", "species", "abundance", "nspe", "complete")],
        k$sample_order, k$table_species, lev, phi, p)
}

synoptic_frame <- function(t, d) {
  data.frame(species = t$species, name = d$species$name[t$species], group = t$group,
             size = t$size, occurrences = t$occurrences, frequency = t$frequency,
             phi = t$phi, p = t$p, mean = t$mean, diagnostic = t$diagnostic,
             stringsAsFactors = FALSE)
}

synoptic <- function(d, level = NULL, phi = 25, p = 0.05) {
  t <- synoptic_raw(d, level, phi, p, sys.call())
  synoptic_frame(t, d)
}

diagnostic <- function(d, level = NULL, phi = 25, p = 0.05) {
  t <- synoptic_raw(d, level, phi, p, sys.call())
  w <- t$diag_row
  data.frame(group = t$groups[t$diag_group], rank = t$diag_rank, species = t$species[w],
             name = d$species$name[t$species[w]], phi = t$phi[w], frequency = t$frequency[w],
             p = t$p[w], stringsAsFactors = FALSE)
}
