# A small table of two communities without a species in common: four bog
# plots and four lawn plots; the last species occurs nowhere.
fixture <- function() {
  f <- test_path("fixture.csv")
  as.matrix(utils::read.csv(f, row.names = 1, check.names = FALSE))
}
