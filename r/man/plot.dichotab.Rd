\name{plot.dichotab}
\alias{plot.dichotab}
\alias{print.dichotab}
\alias{summary.dichotab}
\alias{print.summary.dichotab}
\alias{as.hclust.dichotab}
\alias{as.dendrogram.dichotab}
\title{Methods for dichotab results}
\description{
Printing, a summary, the sample hierarchy as a dendrogram with each
division's indicators, and the hierarchy as an \code{hclust} or
\code{dendrogram} object, so that \code{cutree} and the tools for trees work
on it.
}
\usage{
\method{print}{dichotab}(x, \dots)
\method{summary}{dichotab}(object, \dots)
\method{print}{summary.dichotab}(x, \dots)
\method{plot}{dichotab}(x, cex = 0.7, main = x$title, \dots)
\method{as.hclust}{dichotab}(x, \dots)
\method{as.dendrogram}{dichotab}(object, \dots)
}
\arguments{
  \item{x, object}{a \code{\link{dichotab}} result (or its summary).}
  \item{cex}{the size of the labels.}
  \item{main}{the title of the plot.}
  \item{\dots}{passed on (to \code{plot.hclust} for \code{plot}).}
}
\details{
\code{print} shows the divisions of the samples with their eigenvalues, the
sizes of their halves and their indicators (name and level; those of the
negative side before the bar). \code{summary} gives the sizes of the final
groups and every division.

The hierarchy of \code{as.hclust} holds the classified samples in the final
order. The samples of a final group join at height 0; the two halves of a
group of depth \eqn{k} (its code has \eqn{k} digits) join at height
\eqn{t - k}, where \eqn{t} is the depth of the deepest final group; so
\code{cutree(h, h = t - l + 0.5)} gives the groups of \code{group_at(d, l)}.
\code{plot} draws it with the code of each division and its indicators:
those of the negative side to the left of the node, those of the positive
side to the right.
}
\value{\code{plot} returns the \code{hclust} object invisibly.}
\examples{
x <- matrix(c(5, 3, 0, 0, 1,  4, 2, 0, 1, 0,  6, 4, 1, 0, 0,
              0, 0, 5, 4, 3,  0, 1, 4, 6, 2,  1, 0, 6, 5, 4),
            nrow = 6, byrow = TRUE)
d <- dichotab(x, min_group = 2)
summary(d)
plot(d)
stats::cutree(as.hclust(d), k = 2)
}
