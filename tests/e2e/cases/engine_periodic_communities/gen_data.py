#!/usr/bin/env python3
"""Writes the condensed data file of this case to standard output: 3000
samples from three communities listed in turn, sample i from community i mod 3.

Community 1 holds its own two species, Own1a at 20 and Own1b at 10; community 0
holds Own0 at 20, community 2 Own2 at 20; communities 0 and 2 share Sh02 at 10,
and every sample holds All at 1. Sample i is named c<i mod 3>-<i>.

    python3 gen_data.py > in/per.dat
"""
import sys

SAMPLES = 3000
SPECIES = ['Own1a', 'Own1b', 'Own0', 'Own2', 'Sh02', 'All']
HOLDS = {1: [(1, 20), (2, 10), (6, 1)],
         0: [(3, 20), (5, 10), (6, 1)],
         2: [(4, 20), (5, 10), (6, 1)]}


def lines():
    yield 'Three communities in turn: sample i from community i mod 3'
    yield '(I4,3(I2,F3.0))'.ljust(68) + ' 3'
    for i in range(1, SAMPLES + 1):
        yield '%4d' % i + ''.join('%2d%2d.' % c for c in HOLDS[i % 3])
    yield ''
    yield ''.join('%-8s' % s for s in SPECIES)
    names = ['%-8s' % ('c%d-%04d' % (i % 3, i)) for i in range(1, SAMPLES + 1)]
    for k in range(0, SAMPLES, 10):
        yield ''.join(names[k:k + 10])


if __name__ == '__main__':
    sys.stdout.write(''.join(l + '\n' for l in lines()))
