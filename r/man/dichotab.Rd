\name{dichotab}
\alias{dichotab}
\title{Divisive two-way classification of samples and species}
\description{
Classifies the samples and then the species of a table of abundances, as the
programs \command{condense} and \command{dichotab} do for the table written by
\code{write.csv}: the same group codes, orders, divisions, two-way table and
listing.
}
\usage{
dichotab(x, cut_levels = c(0, 2, 5, 10, 20), level_weights = NULL,
         indicator_potentials = NULL, min_group = 5, max_indicators = 7,
         max_table = 100, max_level = 6, omit_samples = NULL,
         omit_species = NULL, no_indicators = NULL, title = NULL, groups = NULL,
         heterogeneity = "inertia", large = FALSE)
}
\arguments{
  \item{x}{a data frame of numeric columns or a numeric matrix of non-negative
    abundances: samples as rows, species as columns, with the row and column
    names as their names (numbered from 1 when absent). No cell may be
    \code{NA}.}
  \item{cut_levels}{1 to 9 pseudospecies cut levels, not decreasing, each
    above -2147483.5 and below 2147483.5; read in single precision.}
  \item{level_weights}{\code{NULL} (every level weighs 1) or one whole number
    from 0 to 1000000 per cut level.}
  \item{indicator_potentials}{\code{NULL} (every level may give indicators) or
    one 0 or 1 (or logical) per cut level.}
  \item{min_group}{minimum group size for division, 2 to 10000.}
  \item{max_indicators}{maximum number of indicators per division, 0 to 15.}
  \item{max_table}{maximum number of species in the two-way table, 0 to 1000.}
  \item{max_level}{maximum level of divisions, 0 to 15; with \code{groups},
    15 when not given.}
  \item{omit_samples}{samples left out of the data: row numbers or names.}
  \item{omit_species}{species left out of the data: column numbers or names.}
  \item{no_indicators}{species that may not serve as indicators: column
    numbers or names.}
  \item{title}{the data's title, at most 80 characters (longer ones are cut,
    non-ASCII letters replaced as \command{condense} replaces them); by default
    \command{condense}'s own, \code{"NAME: N samples, M species"} with NAME the
    name of \code{x} (\code{"x"} when \code{x} is an expression).}
  \item{groups}{\code{NULL} (the samples are divided level by level) or the
    number of final groups, 2 to 9999: at each step the undivided group of
    greatest heterogeneity is divided, until that many final groups or no
    group left that may be divided.}
  \item{heterogeneity}{how \code{groups} ranks the groups: \code{"inertia"}
    (the total inertia of the group's presences), \code{"whittaker"} (the
    number of species present over the mean number per sample, minus 1) or
    \code{"eigenvalue"} (the eigenvalue of the group's own division); only
    with \code{groups}.}
  \item{large}{\code{TRUE} or \code{FALSE}: as the program's \option{--large},
    \code{TRUE} lifts the classic size limits (9999 samples, 9999 species, a
    data array of 619998 words), so that memory is the only limit: a first
    pass over the data sizes the run's tables, and the listing's number fields
    widen as far as the data need (a table within the classic limits gives the
    classic listing). With \code{FALSE} a table past those limits stops the
    run (\code{dichotab_stop}), as the program does without
    \option{--large}.}
}
\details{
Every argument is checked before anything runs; a value outside its limits
is an error of class \code{dichotab_argument} naming the argument and the
limits. The table is written as \code{write.csv} writes it (15 significant
digits), read by \command{condense}'s own reader, which also abbreviates the
names to 8 characters and makes them unique, and classified in memory: no
file is written and no program is started.

A run stopped by its data (an ABORT of the data loading, a stop on array
space) is an error of class \code{dichotab_stop} whose \code{listing} field
holds the listing up to the stop; a table that \command{condense} refuses is
an error of class \code{dichotab_refused}. A BEWARE line of a run that goes on
is a warning of class \code{dichotab_warning}. An interrupt (Ctrl-C) cancels
the run and is signalled as an interrupt.

Species after the last one that occurs in any sample are not in the data
file; they are listed in \code{species} without a group, and leaving them out
or barring them as indicators changes nothing.
}
\value{
An object of class \code{dichotab}, a list with
\item{samples}{a data frame: \code{number}, \code{name} (as given),
  \code{name8} (the name the run used), \code{group} (the final group code as
  the listing writes it, such as \code{"*0110"}; \code{NA} for a sample not
  classified), \code{order} (position in the final order, \code{NA} for none).}
\item{species}{the same for the species, with \code{tabulated} (whether the
  two-way table shows the species).}
\item{divisions}{a data frame of every division of both passes in the
  listing's order: \code{pass} (\code{"samples"} or \code{"species"}),
  \code{division} (the group code as an integer), \code{group}, \code{size},
  \code{eigenvalue} and \code{iterations} as the listing prints them,
  \code{threshold} (the indicator threshold, \code{NA} without indicators),
  \code{negative}, \code{positive} (the sizes of the halves); the last five
  are \code{NA} for a division that failed; \code{step} (the order in which
  a sample division of a run with \code{groups} was made) and
  \code{heterogeneity} (its value), \code{NA} otherwise.}
\item{indicators}{a data frame: \code{division}, \code{species} (number),
  \code{name}, \code{level} (the pseudospecies' cut level), \code{value} (the
  indicator value times 100, negative for the negative side).}
\item{table}{the two-way table as a data frame: \code{number}, \code{name},
  \code{group} of each tabulated species in table order, then one column per
  sample in the final order, named by the sample's name (repeats with
  \code{.2}, \code{.3}, \ldots), each cell the highest cut level that the
  species reaches in the sample, 0 where it is absent.}
\item{listing}{the results listing, one element per line, as the program
  writes it for the same run (apart from the names of the data and listing
  files that its dialogue echoes).}
\item{status}{the run's status, 0.}
\item{call}{the call.}
\item{run_data}{what \code{\link{synoptic}} and \code{\link{diagnostic}}
  compute from: each sample's final code as an integer, the run's couplets
  (sample, species and abundance as the run read them), the final sample
  order and the two-way table's species.}
}
\seealso{\code{\link{group_at}}, \code{\link{synoptic}}, \code{\link{plot.dichotab}}}
\examples{
x <- matrix(c(5, 3, 0, 0, 1,  4, 2, 0, 1, 0,  6, 4, 1, 0, 0,
              0, 0, 5, 4, 3,  0, 1, 4, 6, 2,  1, 0, 6, 5, 4),
            nrow = 6, byrow = TRUE,
            dimnames = list(paste0("plot", 1:6),
                            c("Carex nigra", "Juncus effusus", "Festuca rubra",
                              "Poa annua", "Trifolium repens")))
d <- dichotab(x, min_group = 2, max_level = 2)
d
d$samples
group_at(d, 1)
synoptic(d, level = 1)
}
