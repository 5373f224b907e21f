# ---- Groups and the sample hierarchy ----------------------------------------------------

# Digits of a group code text below the "*" (its depth).
code_depth <- function(code) nchar(code) - 1L

group_at <- function(d, level) {
  if (!inherits(d, "dichotab")) stop("'d' must be a dichotab result")
  if (!is.numeric(level) || length(level) != 1L || is.na(level) || level < 0 ||
      level != round(level))
    stop("'level' must be one whole number from 0 up")
  code <- d$samples$group
  g <- ifelse(is.na(code), NA_character_, substr(code, 1L, level + 1L))
  # Levels in the listing's sample order.
  ord <- d$samples$order
  lev <- unique(g[order(ord)][!is.na(g[order(ord)])])
  structure(factor(g, levels = lev), names = d$samples$name)
}

# The classified samples in the final order, with their codes.
classified <- function(d) {
  s <- d$samples
  s <- s[!is.na(s$group) & !is.na(s$order), , drop = FALSE]
  s[order(s$order), , drop = FALSE]
}

as.hclust.dichotab <- function(x, ...) {
  s <- classified(x)
  n <- nrow(s)
  if (n < 2L) stop("fewer than two samples were classified: no hierarchy")
  code <- s$group
  depth <- code_depth(code)
  top <- max(depth)
  # Each node of the tree is a group: a final group's samples join at height
  # 0, the two halves of a group of depth k (k digits) at height top - k.
  merge <- matrix(0L, n - 1L, 2L)
  height <- numeric(n - 1L)
  step <- 0L
  node_of <- list()   # group code -> the hclust id that stands for it
  join <- function(a, b, h) {
    step <<- step + 1L
    merge[step, ] <<- c(a, b)
    height[step] <<- h
    step
  }
  for (g in unique(code)) {
    k <- which(code == g)
    id <- -k[1L]
    for (j in k[-1L]) id <- join(id, -j, 0)
    node_of[[g]] <- id
  }
  # Groups from the deepest up: a group's node joins its sibling's at their
  # parent, and a group without a sibling rises to its parent unchanged.
  for (lev in rev(seq_len(top))) {
    groups <- names(node_of)[code_depth(names(node_of)) == lev]
    parents <- unique(substr(groups, 1L, lev))
    for (p in parents) {
      kids <- intersect(paste0(p, c("0", "1")), groups)
      ids <- vapply(kids, function(g) node_of[[g]], 0L)
      for (g in kids) node_of[[g]] <- NULL
      node_of[[p]] <- if (length(ids) == 2L) join(ids[1L], ids[2L], top - lev + 1) else ids[[1L]]
    }
  }
  structure(list(merge = merge, height = height, order = seq_len(n), labels = s$name,
                 method = "dichotab", call = x$call, dist.method = NULL),
            class = "hclust")
}

as.dendrogram.dichotab <- function(object, ...) as.dendrogram(as.hclust(object), ...)

# ---- Printing ------------------------------------------------------------------------------

# The indicators of one division as the listing names them: name8 and level,
# with the side they point to.
indicator_text <- function(d, division, sign) {
  i <- d$indicators[d$indicators$division == division & sign * d$indicators$value > 0, ,
                    drop = FALSE]
  if (nrow(i) == 0L) return("")
  n8 <- d$species$name8[i$species]
  paste0(n8, i$level, collapse = " ")
}

print.dichotab <- function(x, ...) {
  cat("dichotab classification: ", x$title, "\n", sep = "")
  cat(sprintf("%d samples, %d species (%d pseudospecies); cut levels %s\n",
              x$counts[["samples"]], x$counts[["species"]], x$counts[["pseudospecies"]],
              paste(x$cut_levels, collapse = " ")))
  d <- x$divisions[x$divisions$pass == "samples" & !is.na(x$divisions$eigenvalue), ,
                   drop = FALSE]
  if (nrow(d) == 0L) {
    cat("No division of the samples.\n")
  } else {
    cat("Sample divisions:\n")
    for (k in seq_len(nrow(d))) {
      neg <- indicator_text(x, d$division[k], -1)
      pos <- indicator_text(x, d$division[k], 1)
      cat(sprintf("  %-8s n=%-5d eig %.3f  %d | %d%s\n", d$group[k], d$size[k],
                  d$eigenvalue[k], d$negative[k], d$positive[k],
                  if (nzchar(neg) || nzchar(pos))
                    paste0("  ", neg, if (nzchar(neg)) " " else "", "| ", pos) else ""))
    }
  }
  nsd <- sum(x$divisions$pass == "species" & !is.na(x$divisions$eigenvalue))
  cat(sprintf("%d species division%s; %d species in the table\n", nsd,
              if (nsd == 1L) "" else "s", nrow(x$table)))
  invisible(x)
}

summary.dichotab <- function(object, ...) {
  s <- object$samples
  sp <- object$species
  structure(class = "summary.dichotab", list(
    title = object$title, counts = object$counts,
    sample_groups = table(factor(s$group, levels = unique(s$group[order(s$order)]))),
    species_groups = table(factor(sp$group, levels = unique(sp$group[order(sp$order)]))),
    divisions = object$divisions,
    unclassified = c(samples = sum(is.na(s$group)), species = sum(is.na(sp$group)))))
}

print.summary.dichotab <- function(x, ...) {
  cat("dichotab classification: ", x$title, "\n", sep = "")
  cat(sprintf("%d samples and %d species classified; %d samples and %d species not\n",
              x$counts[["samples"]], x$counts[["species"]], x$unclassified[["samples"]],
              x$unclassified[["species"]]))
  cat("\nFinal sample groups (size):\n")
  print(x$sample_groups)
  cat("\nFinal species groups (size):\n")
  print(x$species_groups)
  cat("\nDivisions:\n")
  print(x$divisions, row.names = FALSE)
  invisible(x)
}

# ---- The dendrogram ----------------------------------------------------------------------

plot.dichotab <- function(x, cex = 0.7, main = x$title, ...) {
  h <- as.hclust(x)
  plot(h, main = main, sub = "", xlab = "", ylab = "level of division", hang = -1, cex = cex,
       axes = FALSE, ...)
  # The height of a division is the depth of the deepest group less its own.
  top <- max(h$height)
  axis(2, at = 0:top, labels = top - 0:top)
  # Each merge at the mean of its two parts' positions, as the tree is drawn.
  n <- length(h$labels)
  pos <- numeric(nrow(h$merge))
  leaf_x <- match(seq_len(n), h$order)
  at <- function(id) if (id < 0) leaf_x[-id] else pos[id]
  for (k in seq_len(nrow(h$merge))) pos[k] <- (at(h$merge[k, 1]) + at(h$merge[k, 2])) / 2
  # The division of each group: the merge of its two halves, named by the code
  # that all its samples share.
  s <- classified(x)
  members <- function(id) if (id < 0) -id else c(members(h$merge[id, 1]), members(h$merge[id, 2]))
  d <- x$divisions[x$divisions$pass == "samples" & !is.na(x$divisions$eigenvalue), ,
                   drop = FALSE]
  for (k in which(h$height > 0)) {
    codes <- s$group[members(k)]
    g <- codes[1L]
    len <- min(nchar(codes))
    while (len > 1L && !all(substr(codes, 1L, len) == substr(g, 1L, len))) len <- len - 1L
    code <- substr(g, 1L, len)
    row <- match(code, d$group)
    if (is.na(row)) next
    neg <- indicator_text(x, d$division[row], -1)
    pos_t <- indicator_text(x, d$division[row], 1)
    text(pos[k], h$height[k], code, pos = 3, cex = cex, font = 2)
    if (nzchar(neg)) text(pos[k], h$height[k], neg, adj = c(1.05, 1.3), cex = cex * 0.85)
    if (nzchar(pos_t)) text(pos[k], h$height[k], pos_t, adj = c(-0.05, 1.3), cex = cex * 0.85)
  }
  invisible(h)
}
