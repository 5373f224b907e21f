# The limits and defaults of the answers, from the program's own table of the
# dialogue's questions (read once, when first needed): every check of
# dichotab()'s arguments reads them here.
limits <- local({
  cache <- NULL
  function() {
    if (is.null(cache)) cache <<- .Call(C_dichotab_questions)
    cache
  }
})
