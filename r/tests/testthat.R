library(testthat)
library(dichotab)
test_check("dichotab")
