\name{synoptic}
\alias{synoptic}
\alias{diagnostic}
\title{The synoptic table and the diagnostic species of a classification}
\description{For each final group of samples (or each group at a level of
division) and each species that occurs in a classified sample: the species'
frequency in the group, its fidelity to the group, the one-sided Fisher's
exact test of its concentration there and its mean abundance; and each
group's diagnostic species. The same rows as the files \file{synoptic.csv}
and \file{diagnostic.csv} that \command{dichotab --export} writes, with the
values as numbers.}
\usage{
synoptic(d, level = NULL, phi = 25, p = 0.05)
diagnostic(d, level = NULL, phi = 25, p = 0.05)
}
\arguments{
  \item{d}{a \code{\link{dichotab}} result.}
  \item{level}{\code{NULL} for the final groups, or a whole number from 1 to
  15: the group codes cut to their first \code{level} digits after the
  \code{"*"} (a group that ends above that level stays as it is).}
  \item{phi}{from 0 to 100: a species is diagnostic for a group when its
  \code{phi} there is at least this \dots}
  \item{p}{from 0 to 1: \dots and its \code{p} there is below this.}
}
\details{
The samples are those classified: a sample left out, or without data, takes
no part. A species is present in a sample when the table gives it an
abundance above 0 there (whatever the cut levels). With \eqn{N} classified
samples in \eqn{G} groups, a group of \eqn{N_g} samples and a species present
in \eqn{n} samples, \eqn{n_g} of them in the group, the sizes are equalised:
\eqn{N_g' = N / G}, \eqn{n_g' = n_g N_g' / N_g},
\eqn{n' = n_g' + (n - n_g) (N - N_g') / (N - N_g)}, and
\deqn{\phi = \frac{N n_g' - n' N_g'}{\sqrt{n' N_g' (N - n') (N - N_g')}}}{phi = (N n_g' - n' N_g') / sqrt(n' N_g' (N - n') (N - N_g'))}
(\code{phi} is 100 times this; \code{NA} for a single group or a species in
every classified sample). \code{p} is \eqn{P(X \ge n_g)}{P(X >= n_g)} for \eqn{X}
hypergeometric: \eqn{N_g} samples drawn from \eqn{N}, \eqn{n} of them
holding the species (on the real counts).

The values are those the program computes; formatted as its files write
them (\code{frequency} and \code{phi} with \code{"\%.1f"}, \code{p} with
\code{"\%.3g"}, \code{mean} with \code{"\%.6g"}, \code{diagnostic} as an
integer) they are the files' texts.
}
\value{\code{synoptic}: a data frame, one row for each species and group, the
species in the two-way table's order (those not in the table after them, by
number), within a species the groups in table order:
\item{species}{the species' number (its column in the table given).}
\item{name}{its name as given.}
\item{group}{the group's code, such as \code{"*01"}.}
\item{size}{the group's samples.}
\item{occurrences}{the group's samples where the species is present.}
\item{frequency}{\code{occurrences} as a percentage of \code{size}.}
\item{phi}{the fidelity times 100, \code{NA} when undefined.}
\item{p}{the one-sided Fisher's exact p.}
\item{mean}{the mean abundance where the species is present in the group (of
the values as the run reads them from the condensed table, in single
precision), \code{NA} where it is in none of its samples.}
\item{diagnostic}{\code{TRUE} when \code{phi} is at least the argument
\code{phi} and \code{p} is below the argument \code{p}, both unrounded.}

\code{diagnostic}: a data frame of the diagnostic species, for each group in
table order ranked by \code{phi} descending (ties by species number), with
the columns \code{group}, \code{rank}, \code{species}, \code{name},
\code{phi}, \code{frequency}, \code{p}, as in \code{synoptic}'s rows.

Both have no rows for a run that did not reach the two-way table. A refused
argument is an error of class \code{dichotab_argument} naming it and its
limits.}
\examples{
x <- matrix(c(5, 3, 0, 0, 1,  4, 2, 0, 1, 0,  6, 4, 1, 0, 0,
              0, 0, 5, 4, 3,  0, 1, 4, 6, 2,  1, 0, 6, 5, 4),
            nrow = 6, byrow = TRUE)
d <- dichotab(x, min_group = 2)
synoptic(d, level = 1)
diagnostic(d, level = 1, phi = 50)
}
