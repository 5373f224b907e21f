\name{group_at}
\alias{group_at}
\title{The sample groups at a level of division}
\description{Each sample's group after \code{level} levels of division.}
\usage{group_at(d, level)}
\arguments{
  \item{d}{a \code{\link{dichotab}} result.}
  \item{level}{a whole number from 0: 0 gives the whole set \code{"*"}.}
}
\value{A factor named by the samples, its levels the group codes (such as
\code{"*01"}) in the final sample order; a group that was not divided as far
keeps its code; \code{NA} for a sample not classified.}
\examples{
x <- matrix(c(5, 3, 0, 0, 1,  4, 2, 0, 1, 0,  6, 4, 1, 0, 0,
              0, 0, 5, 4, 3,  0, 1, 4, 6, 2,  1, 0, 6, 5, 4),
            nrow = 6, byrow = TRUE)
table(group_at(dichotab(x, min_group = 2), 1))
}
