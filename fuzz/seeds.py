#!/usr/bin/env python3
"""Writes the seed inputs of every fuzzing target into fuzz/corpus/<target>/,
from the end-to-end cases, the bundled example and the programs' own formats."""
import os, re, glob

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
cases = os.path.join(root, 'tests', 'e2e', 'cases')

def put(target, name, data):
    d = os.path.join(here, 'corpus', target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, 'seed-' + name), 'wb') as f:
        f.write(data)

# The programs' own formats: every string literal that starts with "(".
formats = set()
for src in glob.glob(os.path.join(root, 'dichotab', '*', '*.cpp')) + glob.glob(os.path.join(root, 'triplout', '*.cpp')):
    text = open(src, encoding='latin-1').read()
    for m in re.finditer(r'"(\((?:[^"\\]|\\.)*)"', text):
        formats.add(m.group(1).replace('\\"', '"'))
hostile = ['(I5,999999999(999999999X),I5)', '(I1,99999(99999(2147483647X)))', '(I3,10(I4,F3.0),99999(99999X))',
           "(I1,999999999(5X,'ab'),T4,I1)", '(I1,999999999(/),I1)', '(I1,2147483647(3X,TL2),TL2147483647,I1)',
           '(2I4,:,999999999(TL1))', '(BZ,I4,2P,F6.2,E9.2E2,G9.3,L2,O4,Z4,A3,SP,I4,SS,1H*,$)']
for i, f in enumerate(sorted(formats) + hostile):
    b = f.encode('latin-1')
    put('fmt_parse', '%03d' % i, b)
    put('fmt_write', '%03d' % i, bytes([i % 256, 7]) + b + b'\n' + bytes(range(0, 256, 3)))

# Records under data formats.
records = open(os.path.join(cases, 'drv_dune_defaults', 'in', 'dune.dat'), 'rb').read()
lines = records.split(b'\n')
reads = [(b'(I3,10(I4,F3.0))', b'\n'.join(lines[2:6])), (b'(20A4)', b'\n'.join(lines[-6:])),
         (b'(A30,38X,I2)', lines[1]), (b'(I5,10(I4,F3.0))', b'    1   3 2.5  17 1.5,2\n 12,3'),
         (b'(F4.2,2X,F4.2,E8.1,D8.1)', b'1234  1.5 15E1  1.5-3\n'), (b'(I1,T1,A3,TL2,I2)', b'12345\n'),
         (b'(BZ,I4,BN,I4)', b' 1 2 1 2\n'), (b'(L4,Z8,O3)', b' .T  FFa0 777\n')]
for i, (f, r) in enumerate(reads + [(h.encode(), b'1234567890abcdefghij\nklmnop\n') for h in hostile]):
    for flags in (0, 1, 2, 0x34):
        put('fmt_read', '%02d-%02x' % (i, flags), bytes([flags, 21]) + f + b'\n' + r)

# List-directed answers.
for i, t in enumerate([b'3*1 7\n', b'1,,3\n', b'2 / 9\n', b'12.5\n', b'abc\n', b'4-8\n', b'4 -8\n', b'\n\n5\n',
                       b'1.5e3 -2.25d-1 .5 7.\n', b'2* 3*4.5\n', b'99999999999999999999\n', b'1e999999999\n']):
    put('list_read', '%02d' % i, bytes([0x44 + i]) + t)

# Name lists.
for i, names in enumerate([[b'Achimill'] * 3 + [b'Achimil0', b'Agrostol'], [b'a'] * 11, [b'x_______'] * 10 + [b'x______1'],
                           [b'Bellpere', b'Bromhord', b'Bellpere', b'Bellper1']]):
    put('names', '8-%d' % i, b'\0' + b''.join(n.ljust(8)[:8] for n in names))
    put('names', '9-%d' % i, b'\1' + b''.join(n.ljust(9)[:9] for n in names))

# Whole runs: every end-to-end case of the program, its data file written as "d".
for c in sorted(os.listdir(cases)):
    cd = os.path.join(cases, c)
    prog = open(os.path.join(cd, 'prog')).read().strip()
    if prog not in ('dichotab', 'triplout'):
        continue
    ins = sorted(glob.glob(os.path.join(cd, 'in', '*')))
    if not ins:
        continue
    data = open(ins[0], 'rb').read()
    keys = open(os.path.join(cd, 'stdin'), 'rb').read() if os.path.exists(os.path.join(cd, 'stdin')) else b''
    keys = keys.replace(os.path.basename(ins[0]).encode(), b'd')
    put('run_' + prog, c, data + b'\n@@keys@@\n' + keys)
