#!/usr/bin/env python3
"""Independent checks of an export (--export DIR) against the run's listing
and ordering file.

    export_check.py RUNDIR --listing NAME --dir DIR [--ord NAME] [--stdin FILE]
                    [--same-without-export CASEDIR] [--no-table-svg]

Reads the listing (division entries, the two orders and the two-way table)
and the ordering file as plain text, the CSV files with the csv module, the
Newick trees with a small reader of its own, the SVG files as XML, renders
every SVG with rsvg-convert, and checks that they all agree. With
--same-without-export it runs the program again without arguments in a fresh
copy of the case's input files and checks that the console, the listing and
the ordering file are byte-identical.
"""
import argparse
import csv
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

failures = []


def fail(msg):
    failures.append(msg)


def show(raw):
    """The display form of a name as the export promises it: trailing blanks
    removed, Latin-1 to text, control characters as '?'."""
    raw = raw.rstrip(b' ')
    out = []
    for c in raw:
        if c < 0x20 or 0x7f <= c < 0xa0:
            out.append('?')
        else:
            out.append(chr(c))
    return ''.join(out)


def read_csv(path):
    with open(path, newline='', encoding='utf-8') as f:
        rows = list(csv.reader(f))
    return rows[0], rows[1:]


# ---- The listing ---------------------------------------------------------------

def parse_divisions(lines):
    """Both passes' division entries, in listing order."""
    out = []
    pass_no = 1
    cur = None
    step = None   # the STEP line of a --groups run before the entry: (step, heterogeneity)
    i = 0
    while i < len(lines):
        l = lines[i]
        m = re.match(rb'^ DIVISION\s*(\d+)  \(N=\s*(\d+)\)', l)
        st = re.match(rb'^ STEP(.{6}):  GROUP .{30}  \(N=.{7}\)  HETEROGENEITY(.{14})$', l)
        if st:
            step = (int(st.group(1)), float(st.group(2)))
        elif m:
            cur = {'pass': pass_no, 'g': int(m.group(1)), 'n': int(m.group(2)), 'eig': None,
                   'iter': None, 'thr': None, 'neg': None, 'pos': None, 'ind': [],
                   'step': step}
            step = None
            out.append(cur)
        elif (l.startswith(b' THIS IS THE END OF THE DIVISIONS REQUESTED') or
              re.match(rb'^ THERE ARE.{6} FINAL GROUPS$', l)):
            pass_no += 1
            cur = None
        elif cur is not None:
            m = re.match(rb'^ EIGENVALUE(.{6})  AT ITERATION(.{4})', l)
            if m:
                cur['eig'] = m.group(1).strip().decode()
                cur['iter'] = int(m.group(2))
            elif l.startswith(b' INDICATORS, TOGETHER WITH THEIR POTENTIALS *100'):
                i += 1
                while not lines[i].startswith(b' MAXIMUM INDICATOR SCORE'):
                    body = lines[i][1:]
                    for k in range(0, len(body), 17):
                        ch = body[k:k + 16]
                        assert ch[4:5] == b' ' and ch[10:11] == b'(' and ch[15:16] == b')', ch
                        # A value too wide for I4 shows as asterisks: None.
                        v = None if ch[11:15] == b'****' else int(ch[11:15])
                        cur['ind'].append((show(ch[0:4] + ch[5:9]), int(ch[9:10]), v))
                    i += 1
                continue
            elif l.startswith(b' MAXIMUM INDICATOR SCORE FOR NEGATIVE GROUP'):
                cur['thr'] = int(l[44:48])
            else:
                m = re.match(rb'^ ITEMS IN (NEGATIVE|POSITIVE) GROUP.{4}  \(N=(.{5})\)', l)
                if m:
                    cur['neg' if m.group(1) == b'NEGATIVE' else 'pos'] = int(m.group(2))
        i += 1
    return out


def parse_order(lines, title, width, numlen=4):
    """Item numbers of an order listing, in order."""
    at = next(i for i, l in enumerate(lines) if l.startswith(title))
    nums = []
    i = at + 1
    while lines[i] != b'':
        body = lines[i][1:]
        for k in range(0, len(body), width):
            nums.append(int(body[k:k + numlen]))
        i += 1
    return nums, i


def parse_table(lines, start):
    """The two-way table: sample numbers per column, and per species row its
    number, cells and six code characters; sample code characters per column."""
    cols, rows, scodes = [], {}, []
    row_order = None
    i = start
    n = len(lines)
    while True:
        while i < n and lines[i] == b'':
            i += 1
        if i >= n:
            break
        numl = lines[i:i + 4]
        nb = len(numl[0]) - 17
        block = []
        for c in range(nb):
            digits = b''.join(x[17 + c:18 + c] for x in numl).strip()
            block.append(int(digits))
        cols.extend(block)
        i += 4
        assert lines[i] == b'', lines[i]
        i += 1
        order = []
        while lines[i] != b'':
            l = lines[i]
            num = int(l[1:5])
            cells = l[17:17 + nb].decode('latin-1')
            code6 = l[17 + nb + 2:17 + nb + 8].decode('latin-1')
            order.append(num)
            rows.setdefault(num, ['', code6])[0] += cells
            i += 1
        if row_order is None:
            row_order = order
        elif row_order != order:
            fail('table blocks list different species')
        i += 1
        codes = [x[17:17 + nb].decode('latin-1') for x in lines[i:i + 6]]
        for c in range(nb):
            scodes.append(''.join(x[c] if c < len(x) else ' ' for x in codes))
        i += 6
    return cols, row_order or [], rows, scodes


def parse_ord(path):
    """Ordering file: {number: code characters} for samples and for species."""
    with open(path, 'rb') as f:
        lines = f.read().split(b'\n')
    samples, species = {}, {}
    target = None
    for l in lines:
        if l.startswith(b' SAMPLE CLASSIFICATION'):
            target = samples
        elif l.startswith(b' SPECIES CLASSIFICATION'):
            target = species
        elif target is not None and len(l) >= 54 and not l.startswith(b' THERE ARE'):
            target[int(l[1:5])] = l[24:54].decode().strip()
    return samples, species


# ---- Newick --------------------------------------------------------------------

def parse_newick(text):
    """Nested (children, label) tuples; leaves have no children."""
    text = text.strip()
    assert text.endswith(';'), 'no closing ;'
    pos = 0

    def label():
        nonlocal pos
        if pos < len(text) and text[pos] == "'":
            pos += 1
            out = []
            while True:
                c = text[pos]
                if c == "'":
                    if pos + 1 < len(text) and text[pos + 1] == "'":
                        out.append("'")
                        pos += 2
                        continue
                    pos += 1
                    return ''.join(out)
                out.append(c)
                pos += 1
        start = pos
        while pos < len(text) and text[pos] not in "(),:;":
            pos += 1
        raw = text[start:pos]
        assert ' ' not in raw and "'" not in raw, 'unquoted label ' + raw
        return raw.replace('_', ' ')

    def node():
        nonlocal pos
        kids = []
        if text[pos] == '(':
            pos += 1
            kids.append(node())
            while text[pos] == ',':
                pos += 1
                kids.append(node())
            assert text[pos] == ')', 'expected ) at %d' % pos
            pos += 1
        return (kids, label())

    tree = node()
    assert text[pos:] == ';', 'trailing text ' + text[pos:]
    return tree


def check_tree(path, code_of, name_of, what):
    """Every internal node is a group code holding exactly the leaves whose code
    starts with it; the leaves are exactly the classified items."""
    with open(path, encoding='utf-8') as f:
        tree = parse_newick(f.read())
    if tree == ([], '*'):   # nothing classified: the whole set alone
        if any(code_of.values()):
            fail('%s: an empty tree for classified items' % what)
        return
    seen = set()

    def walk(t):
        kids, lab = t
        if not kids:
            num, _, nm = lab.partition(' ')
            num = int(num)
            if nm != name_of[num]:
                fail('%s: leaf %r does not carry the name %r' % (what, lab, name_of[num]))
            if num in seen:
                fail('%s: leaf %d twice' % (what, num))
            seen.add(num)
            return {num}
        below = set()
        for k in kids:
            below |= walk(k)
        want = {k for k, c in code_of.items() if c and c.startswith(lab)}
        if below != want:
            fail('%s: node %s holds %s, the codes say %s' % (what, lab, sorted(below), sorted(want)))
        if not lab.startswith('*') or any(c not in '01' for c in lab[1:]):
            fail('%s: internal label %r is no group code' % (what, lab))
        return below

    walk(tree)
    if seen != {k for k, c in code_of.items() if c}:
        fail('%s: leaves %s, classified items %s' % (what, sorted(seen),
                                                      sorted(k for k, c in code_of.items() if c)))


# ---- SVG -------------------------------------------------------------------------

def check_svg(path):
    try:
        ET.parse(path)
    except ET.ParseError as e:
        fail('%s: not well-formed XML: %s' % (path, e))
        return None
    out = tempfile.NamedTemporaryFile(suffix='.png', delete=False)
    out.close()
    r = subprocess.run(['rsvg-convert', path, '-o', out.name], capture_output=True, text=True)
    if r.returncode != 0 or r.stderr.strip():
        fail('%s: rsvg-convert: status %d, %s' % (path, r.returncode, r.stderr.strip()))
    elif os.path.getsize(out.name) == 0:
        fail('%s: rendered to an empty file' % path)
    os.unlink(out.name)
    return ET.parse(path).getroot()


def svg_texts(root):
    return [''.join(e.itertext()) for e in root.iter('{http://www.w3.org/2000/svg}text')]


def check_heat_map(root, texts, aggregated, cols, rows, scode, pcode, sname, pname):
    """The boundary lines of table.svg: one across the table wherever two
    neighbouring samples (or species) of the table order differ in the first
    six divisions of their codes, as deep as the listing's table shows them;
    and, drawn cell by cell, every sample and species name on its axis."""
    ns = '{http://www.w3.org/2000/svg}'
    lines = [e.attrib for e in root.iter(ns + 'line') if e.get('stroke') == '#d62728']
    across = sum(1 for l in lines if l['x1'] == l['x2'])
    down = sum(1 for l in lines if l['y1'] == l['y2'])
    cut = lambda c: c[:7]
    want_across = sum(1 for p, q in zip(cols, cols[1:]) if cut(scode[p]) != cut(scode[q]))
    want_down = sum(1 for p, q in zip(rows, rows[1:]) if cut(pcode[p]) != cut(pcode[q]))
    if (across, down) != (want_across, want_down):
        fail('table.svg: %d sample and %d species boundaries, the codes give %d and %d'
             % (across, down, want_across, want_down))
    if not aggregated:
        got = texts[2:2 + len(cols) + len(rows)]
        want = [sname[k] for k in cols] + [pname[k] for k in rows]
        if got != want:
            fail('table.svg: axis names %r, the table %r' % (got, want))


# ---- Main --------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser()
    ap.add_argument('run')
    ap.add_argument('--listing', required=True)
    ap.add_argument('--dir', required=True)
    ap.add_argument('--ord')
    ap.add_argument('--same-without-export')
    ap.add_argument('--no-table-svg', action='store_true')
    ap.add_argument('--aggregated', action='store_true')
    a = ap.parse_args()
    run = a.run
    ex = os.path.join(run, a.dir)
    with open(os.path.join(run, a.listing), 'rb') as f:
        lines = f.read().split(b'\n')

    # samples.csv, species.csv
    head, srows = read_csv(os.path.join(ex, 'samples.csv'))
    if head != ['number', 'name', 'group', 'order']:
        fail('samples.csv header %r' % head)
    head, prows = read_csv(os.path.join(ex, 'species.csv'))
    if head != ['number', 'name', 'group', 'order', 'tabulated']:
        fail('species.csv header %r' % head)
    if [int(r[0]) for r in srows] != list(range(1, len(srows) + 1)):
        fail('samples.csv does not number the samples 1, 2, ...')
    if [int(r[0]) for r in prows] != list(range(1, len(prows) + 1)):
        fail('species.csv does not number the species 1, 2, ...')
    sname = {int(r[0]): r[1] for r in srows}
    pname = {int(r[0]): r[1] for r in prows}
    scode = {int(r[0]): r[2] for r in srows}
    pcode = {int(r[0]): r[2] for r in prows}

    # Names against the listing's SAMPLE NAMES and SPECIES NAMES lists.
    for title, names in ((b' SPECIES NAMES', pname), (b' SAMPLE NAMES', sname)):
        at = next(i for i, l in enumerate(lines) if l == title)
        got = {}
        i = at + 1
        while lines[i] != b'':
            body = lines[i][1:]
            for k in range(0, len(body), 15):
                e = body[k:k + 15]
                raw = e[5:9] + e[10:14] if names is pname else e[5:13]
                got[int(e[0:4])] = show(raw)
            i += 1
        if got != names:
            fail('names differ from the listing%s: %r against %r' % (title.decode(), names, got))

    # Codes against the ordering file.
    if a.ord:
        os_, op = parse_ord(os.path.join(run, a.ord))
        for k, c in scode.items():
            if os_.get(k, '') != c:
                fail('sample %d: export code %r, ordering file %r' % (k, c, os_.get(k)))
        for k, c in pcode.items():
            if op.get(k, '') != c:
                fail('species %d: export code %r, ordering file %r' % (k, c, op.get(k)))

    # Orders against the listing.
    spe_order, _ = parse_order(lines, b' ORDER OF SPECIES INCLUDING RARER ONES', 15)
    sam_order, end = parse_order(lines, b' ORDER OF SAMPLES', 15)
    got = sorted((int(r[3]), int(r[0])) for r in srows if r[3])
    if [n for _, n in got] != sam_order or [p for p, _ in got] != list(range(1, len(got) + 1)):
        fail('sample orders differ: export %r, listing %r' % (got, sam_order))
    got = sorted((int(r[3]), int(r[0])) for r in prows if r[3])
    if [n for _, n in got] != spe_order or [p for p, _ in got] != list(range(1, len(got) + 1)):
        fail('species orders differ: export %r, listing %r' % (got, spe_order))

    # The two-way table.
    cols, row_order, rows, scodes = parse_table(lines, end)
    head, trows = read_csv(os.path.join(ex, 'table.csv'))
    if head[:3] != ['number', 'name', 'group']:
        fail('table.csv header %r' % head[:3])
    if len(set(head)) != len(head):
        fail('table.csv column names repeat')
    if len(head) - 3 != len(sam_order):
        fail('table.csv has %d sample columns, the order %d' % (len(head) - 3, len(sam_order)))
    for p, (h, k) in enumerate(zip(head[3:], sam_order)):
        nm = sname[k]
        if h != nm and not re.fullmatch(re.escape(nm) + r'\.\d+', h):
            fail('table.csv column %d named %r for sample %d %r' % (p + 1, h, k, nm))
    if cols and cols != sam_order:
        fail('the listing\'s table columns %r are not the sample order' % cols)
    if [int(r[0]) for r in trows] != row_order:
        fail('table.csv rows %r, listing rows %r' % ([r[0] for r in trows], row_order))
    for r in trows:
        num = int(r[0])
        if r[1] != pname[num] or r[2] != pcode[num]:
            fail('table.csv row %d: name/group %r %r' % (num, r[1], r[2]))
        if num in rows:
            # The listing shows a level past 9 as '*'.
            got = [int(v) for v in r[3:]]
            want = [0 if ch == '-' else int(ch) if ch != '*' else max(10, v)
                    for ch, v in zip(rows[num][0], got)]
            if got != want:
                fail('table.csv row %d differs from the listing' % num)
            if rows[num][1].rstrip() != pcode[num][1:7]:
                fail('row %d: listing code %r, export %r' % (num, rows[num][1], pcode[num]))
    for k, c6 in zip(cols, scodes):
        if c6.rstrip() != scode[k][1:7]:
            fail('column of sample %d: listing code %r, export %r' % (k, c6, scode[k]))
    tab = {int(r[0]) for r in trows}
    for r in prows:
        if (r[4] == '1') != (int(r[0]) in tab):
            fail('species %s: tabulated %s' % (r[0], r[4]))

    # Divisions and indicators against the listing's entries.
    listed = parse_divisions(lines)
    head, drows = read_csv(os.path.join(ex, 'divisions.csv'))
    if head != ['pass', 'division', 'group', 'size', 'eigenvalue', 'iterations', 'threshold',
                'negative', 'positive', 'step', 'heterogeneity']:
        fail('divisions.csv header %r' % head)
    if len(drows) != len(listed):
        fail('divisions.csv has %d rows, the listing %d divisions' % (len(drows), len(listed)))
    for r, d in zip(drows, listed):
        want = ['samples' if d['pass'] == 1 else 'species', str(d['g']),
                '*' + bin(d['g'])[3:], str(d['n'])]
        if d['eig'] is None:
            want += ['', '', '', '', '']
        else:
            want += [d['eig'], str(d['iter']), '' if d['thr'] is None else str(d['thr']),
                     str(d['neg']), str(d['pos'])]
        # The step and the heterogeneity of a --groups run's sample division:
        # the listing's F14.6 and the export's %.6g of one value.
        if d['step'] is None:
            want += ['', '']
        elif (len(r) == 11 and r[9] == str(d['step'][0]) and
              abs(float(r[10]) - d['step'][1]) <= 5e-7 + 5e-6 * abs(d['step'][1])):
            want += r[9:]
        else:
            want += ['%d' % d['step'][0], '~%.6f' % d['step'][1]]
        if r != want:
            fail('divisions.csv row %r, listing %r' % (r, want))
    head, irows = read_csv(os.path.join(ex, 'indicators.csv'))
    if head != ['division', 'species', 'name', 'level', 'value']:
        fail('indicators.csv header %r' % head)
    want = [[str(d['g']), nm, str(lv), v] for d in listed if d['pass'] == 1
            for nm, lv, v in d['ind']]
    got = [[r[0], r[2], r[3], int(r[4]) if re.fullmatch(r'-?\d+', r[4]) else r[4]]
           for r in irows]
    # Where the listing shows asterisks the export holds the value in full,
    # one that I4 cannot hold.
    got_cmp = [g[:3] + [None] if w[3] is None and isinstance(g[3], int) and
               not -999 <= g[3] <= 9999 else g for g, w in zip(got, want)]
    if got_cmp != want:
        fail('indicators.csv %r, listing %r' % (got, want))
    for r in irows:
        if pname[int(r[1])] != r[2]:
            fail('indicator species %s is not named %r' % (r[1], r[2]))

    # Trees.
    check_tree(os.path.join(ex, 'samples.nwk'), scode, sname, 'samples.nwk')
    check_tree(os.path.join(ex, 'species.nwk'), pcode, pname, 'species.nwk')

    # Pictures.
    root = check_svg(os.path.join(ex, 'classification.svg'))
    if root is not None:
        texts = svg_texts(root)
        # A large tree is drawn to a level, with the groups below collapsed.
        m = re.search(r'divisions drawn to level (\d+)', texts[0])
        cut = int(m.group(1)) if m else 99
        for d in listed:
            if d['pass'] == 1 and d['eig'] is not None and len(bin(d['g'])) - 3 < cut:
                if 'division %d' % d['g'] not in texts or 'eig ' + d['eig'] not in texts:
                    fail('classification.svg lacks division %d or its eigenvalue' % d['g'])
                for nm, lv, v in d['ind']:
                    signs = '+-' if v is None else '-' if v < 0 else '+'
                    if not any('%s%d %s' % (nm, lv, sg) in texts for sg in signs):
                        fail('classification.svg lacks indicator %s%d of division %d' % (nm, lv, d['g']))
    tsvg = os.path.join(ex, 'table.svg')
    if a.no_table_svg:
        if os.path.exists(tsvg):
            fail('table.svg written for an empty table')
    else:
        root = check_svg(tsvg)
        if root is not None:
            texts = svg_texts(root)
            title = texts[0]
            if ('aggregated' in title) != a.aggregated:
                fail('table.svg title %r' % title)
            check_heat_map(root, texts, a.aggregated, sam_order, [int(r[0]) for r in trows],
                           scode, pcode, sname, pname)

    # The same run without the export.
    if a.same_without_export:
        check_same(a, run)

    for m in failures:
        print('export check:', m)
    return 1 if failures else 0


def check_same(a, run):
    case = a.same_without_export
    bin_dir = os.environ.get('E2E_BIN_DIR')
    if not bin_dir:
        fail('E2E_BIN_DIR not set: cannot rerun without the export')
        return
    tmp = tempfile.mkdtemp()
    try:
        if os.path.isdir(os.path.join(case, 'in')):
            shutil.copytree(os.path.join(case, 'in'), tmp, dirs_exist_ok=True)
        with open(os.path.join(case, 'stdin'), 'rb') as keys:
            r = subprocess.run([os.path.join(bin_dir, 'dichotab')], stdin=keys, cwd=tmp,
                               capture_output=True)
        with open(os.path.join(run, '.console'), 'rb') as f:
            if f.read() != r.stdout:
                fail('the console differs without the export')
        for name in [a.listing] + ([a.ord] if a.ord else []):
            with open(os.path.join(run, name), 'rb') as f1, open(os.path.join(tmp, name), 'rb') as f2:
                if f1.read() != f2.read():
                    fail('%s differs without the export' % name)
    finally:
        shutil.rmtree(tmp)


if __name__ == '__main__':
    sys.exit(main())
