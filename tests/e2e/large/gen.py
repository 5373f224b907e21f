#!/usr/bin/env python3
"""Writes a condensed data file of gradient data for the large-run tests.

    gen.py FILE NSAM NSPE PER [--shift-samples A] [--shift-species B]
           [--twice] [--seed S] [--window W] [--abundance V]

Sample k (1..NSAM) lies at position k/NSAM of one gradient and holds PER
distinct species from a window of species around that position, with
abundances 1 to 9. --shift-samples A numbers the samples A+1..A+NSAM (the
samples 1..A hold no data), --shift-species B the species B+1..B+NSPE; the
names are those of the unshifted file, the unused numbers get names of their
own. --twice writes the table twice: samples NSAM+1..2 NSAM repeat samples
1..NSAM. --window W draws each sample's species from a window of W species
(0: from all of them; default 3 PER); --abundance V gives every couplet the
abundance V (1 to 99). The same arguments give the same file.
"""
import argparse
import random


def main():
    p = argparse.ArgumentParser()
    p.add_argument("file")
    p.add_argument("nsam", type=int)
    p.add_argument("nspe", type=int)
    p.add_argument("per", type=int)
    p.add_argument("--shift-samples", type=int, default=0)
    p.add_argument("--shift-species", type=int, default=0)
    p.add_argument("--twice", action="store_true")
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--window", type=int, default=None)
    p.add_argument("--abundance", type=int, default=None)
    a = p.parse_args()
    rnd = random.Random(a.seed)
    window = max(a.per * 3, 1) if a.window is None else (a.window or a.nspe)
    samples = []
    for k in range(1, a.nsam + 1):
        centre = (k - 0.5) / a.nsam * a.nspe
        lo = max(1, min(a.nspe - window + 1, int(centre - window / 2) + 1))
        hi = min(a.nspe, lo + window - 1)
        pool = list(range(lo, hi + 1))
        chosen = sorted(rnd.sample(pool, min(a.per, len(pool))))
        samples.append([(s, a.abundance or rnd.randint(1, 9)) for s in chosen])
    if a.twice:
        samples = samples + samples
    nsam = a.shift_samples + len(samples)
    nspe = a.shift_species + a.nspe
    per_record = 10
    out = []
    out.append("Gradient data for the large-run tests".ljust(80))
    out.append("(I7,10(I6,F3.0))".ljust(30) + " " * 38 + "%2d" % per_record)
    for k, cpl in enumerate(samples, start=1):
        m = a.shift_samples + k
        for at in range(0, len(cpl), per_record):
            chunk = cpl[at:at + per_record]
            line = "%7d" % m + "".join("%6d%3d" % (s + a.shift_species, v) for s, v in chunk)
            out.append(line)
    out.append("%7d" % 0)

    def cards(names):
        for at in range(0, len(names), 10):
            out.append("".join(n.ljust(8)[:8] for n in names[at:at + 10]))

    spe_names = ["x%07d" % s for s in range(1, a.shift_species + 1)] + \
                ["sp%06d" % s for s in range(1, a.nspe + 1)]
    n_unshifted = len(samples)
    sam_names = ["y%07d" % s for s in range(1, a.shift_samples + 1)] + \
                ["s%07d" % ((k - 1) % a.nsam + 1 + (a.nsam if k > a.nsam else 0)) for k in range(1, n_unshifted + 1)]
    cards(spe_names[:nspe])
    cards(sam_names[:nsam])
    with open(a.file, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
