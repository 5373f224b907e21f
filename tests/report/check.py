#!/usr/bin/python3
"""The report page in a real browser: Debian's chromium, headless, driven by
chromedriver through selenium. Usage: check.py PAGE.html EXPORT-DIR [--big]
[--key KEYFILE] [--no-table]. Checks the page against the export files of the same run;
exits 0 when every check holds, 1 otherwise (each failure on stderr)."""

import csv
import json
import os
import random
import struct
import sys
import tempfile
import zlib

from selenium import webdriver
from selenium.webdriver.chrome.options import Options
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By

failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL: " + what, file=sys.stderr)


def rows(path):
    with open(path, newline="", encoding="utf-8") as f:
        return list(csv.reader(f))


def browser(scripts=True):
    o = Options()
    for a in ["--headless=new", "--disable-gpu", "--disable-background-networking",
              "--disable-component-update", "--disable-sync", "--no-first-run",
              "--window-size=1280,800", "--hide-scrollbars",
              "--user-data-dir=" + tempfile.mkdtemp(prefix="report-chromium-")]:
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")
    o.binary_location = "/usr/bin/chromium"
    o.set_capability("goog:loggingPrefs", {"browser": "ALL", "performance": "ALL"})
    if not scripts:
        o.add_experimental_option("prefs", {"profile.managed_default_content_settings.javascript": 2})
    d = webdriver.Chrome(service=Service("/usr/bin/chromedriver"), options=o)
    d.set_window_size(1280, 800)
    return d


# A PNG's pixels (8-bit RGB or RGBA, not interlaced), as rows of tuples.
def png_pixels(data):
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    p, idat, w = 8, b"", 0
    while p < len(data):
        n, = struct.unpack(">I", data[p:p + 4])
        t, body = data[p + 4:p + 8], data[p + 8:p + 8 + n]
        if t == b"IHDR":
            w, h, depth, ctype, _, _, inter = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and ctype in (2, 6) and inter == 0
            bpp = 3 if ctype == 2 else 4
        elif t == b"IDAT":
            idat += body
        p += 12 + n
    raw, stride, out, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1: line[i] = (line[i] + a) & 255
            elif f == 2: line[i] = (line[i] + b) & 255
            elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                pa, pb, pc = abs(b - c), abs(a - c), abs(a + b - 2 * c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out.append([tuple(line[i:i + 3]) for i in range(0, stride, bpp)])
        prev = line
    return out


def main():
    page, exdir = os.path.abspath(sys.argv[1]), sys.argv[2]
    big = "--big" in sys.argv
    key = sys.argv[sys.argv.index("--key") + 1] if "--key" in sys.argv else None
    url = "file://" + page
    size = os.path.getsize(page)
    check(size <= (12 << 20 if big else 300 << 10), "page size %d" % size)

    samples = rows(os.path.join(exdir, "samples.csv"))[1:]
    species = rows(os.path.join(exdir, "species.csv"))[1:]
    table = rows(os.path.join(exdir, "table.csv"))
    divisions = rows(os.path.join(exdir, "divisions.csv"))[1:]
    indicators = rows(os.path.join(exdir, "indicators.csv"))[1:]

    d = browser()
    try:
        d.get_log("performance")   # the browser's own start-up requests
        d.get_log("browser")
        d.get(url)
        ready = d.execute_script("return window.reportReady")
        check(isinstance(ready, (int, float)), "scripts done recorded")
        if big:
            check(ready is not None and ready <= 2000, "ready after %s ms" % ready)
        log = d.get_log("browser")
        check(not [e for e in log if e["level"] in ("SEVERE", "WARNING")], "console: %s" % log)
        reqs = [json.loads(e["message"])["message"] for e in d.get_log("performance")]
        urls = [m["params"]["request"]["url"] for m in reqs if m["method"] == "Network.requestWillBeSent"]
        check(urls == [url], "requests: %s" % urls)

        if "--no-table" in sys.argv:   # a two-way table without species
            check(d.find_element(By.ID, "heatnote").text ==
                  "The two-way table holds no species.", "no table: the note")
            print("report checks: %s, %d failures" % (os.path.basename(page), len(failures)))
            return 1 if failures else 0

        # The counts.
        text = lambda css: d.find_element(By.CSS_SELECTOR, css).text
        classified = [s for s in samples if s[2] != ""]
        check(text("#n-samples") == str(len(classified)), "samples count")
        check(text("#n-species") == str(len([s for s in species if s[2] != ""])), "species count")

        # Every group's size and members, both classifications.
        for side, items in (("s", samples), ("p", species)):
            want = {}
            for it in items:
                if it[2]:
                    want.setdefault(it[2], set()).add(it[0])
            got = d.execute_script("""
              var o={};document.querySelectorAll('details.grp[data-side="'+arguments[0]+'"]').forEach(function(g){
                var m=[];g.querySelectorAll('li.it').forEach(function(l){m.push(l.dataset.n);});
                o[g.querySelector('summary b').textContent]=[+g.dataset.size,m];});return o;""", side)
            check(set(got) == set(want), side + " groups: %s against %s" % (sorted(got), sorted(want)))
            for g, (n, m) in got.items():
                check(n == len(want.get(g, ())) and set(m) == want.get(g, set()) and len(m) == n,
                      side + " group " + g + " size and members")
            check(text("#n-" + side + "groups") == str(len(want)), side + " number of groups")

        # Every division made: its eigenvalue, halves and indicators.
        got = d.execute_script("""
          var o=[];document.querySelectorAll('details.node').forEach(function(n){
            var s=n.querySelector(':scope>summary'),ind=[];
            n.querySelectorAll(':scope>ul.inds>li').forEach(function(l){ind.push([l.dataset.sp,l.dataset.level,l.dataset.sign]);});
            o.push([n.dataset.side,n.dataset.g,s.querySelector('.eig').textContent,s.querySelector('.neg').textContent,
                    s.querySelector('.pos').textContent,ind]);});return o;""")
        made = [v for v in divisions if v[4] != ""]
        check(len(got) == len(made), "divisions on the page %d, made %d" % (len(got), len(made)))
        want = {("s" if v[0] == "samples" else "p", v[1]): (v[4], v[7], v[8]) for v in made}
        inds = {}
        for i in indicators:
            inds.setdefault(i[0], []).append((i[1], i[3], "-" if int(i[4]) < 0 else "+"))
        ginds = {}
        for side, g, eig, neg, pos, ind in got:
            check(want.get((side, g)) == (eig, neg, pos), "division %s %s: %s" % (side, g, (eig, neg, pos)))
            ginds.setdefault(g, []).extend(tuple(x) for x in ind)
        check({k: sorted(v) for k, v in ginds.items() if v} == {k: sorted(v) for k, v in inds.items()},
              "indicators: %s against %s" % (sorted(ginds.items())[:3], sorted(inds.items())[:3]))

        # The heat map's data against table.csv: the orders and a sample of cells.
        D = d.execute_script("""var D=JSON.parse(document.getElementById('data').textContent);
          return {s:D.s.num.map(String),p:D.p.num.map(String)};""")
        order = {int(s[3]): s[0] for s in samples if s[3]}
        check(D["s"] == [order[k] for k in sorted(order)], "sample order")
        check(D["p"] == [r[0] for r in table[1:]], "species rows")
        rnd = random.Random(7)
        cells = [(q, c) for q in range(len(table) - 1) for c in range(len(table[0]) - 3)]
        pick = cells if len(cells) <= 400 else rnd.sample(cells, 400)
        # Cells holding a level first: they are rare in a large table.
        hold = [(q, c) for q, c in cells if table[q + 1][c + 3] != "0"]
        pick += hold[:200] if len(hold) <= 200 else rnd.sample(hold, 200)
        lv = d.execute_script("""var D=JSON.parse(document.getElementById('data').textContent);
          return arguments[0].map(function(x){var ch=D.rows[x[0]].charCodeAt(x[1]);return ch<58?ch-48:ch-87;});""",
                              [list(x) for x in pick])
        check(all(str(lv[i]) == table[q + 1][c + 3] for i, (q, c) in enumerate(pick)), "heat-map cells")

        # Hover a cell that holds a level: the tip names it, within 100 ms.
        q, c = hold[0]
        ok = d.execute_script("""
          var D=JSON.parse(document.getElementById('data').textContent);
          var cv=document.getElementById('heat'),box=document.getElementById('heatbox');
          box.scrollLeft=0;box.scrollTop=0;var b=cv.getBoundingClientRect();
          var q=arguments[0],c=arguments[1];
          // Scan a row of the canvas for the tip that names sample c.
          var want='sample '+D.s.num[c]+' ',best=null,t=0,worst=0;
          for(var y=0;y<cv.height&&!best;y+=1){
            var ev=new MouseEvent('mousemove',{clientX:b.left+cv.width-10,clientY:b.top+y,bubbles:true});
            box.dispatchEvent(ev);
            if(document.getElementById('tip').textContent.indexOf('species '+D.p.num[q]+' ')>=0)best=y;}
          if(best===null)return 'no row';
          for(var x=0;x<cv.width;x++){
            var t0=performance.now();
            box.dispatchEvent(new MouseEvent('mousemove',{clientX:b.left+x,clientY:b.top+best,bubbles:true}));
            var dt=performance.now()-t0;if(dt>worst)worst=dt;
            var s=document.getElementById('tip').textContent;
            if(s.indexOf(want)===0)return [s,worst];}
          return 'no column';""", q, c)
        check(isinstance(ok, list), "hover found the cell: %s" % ok)
        if isinstance(ok, list):
            check(("level " + table[q + 1][c + 3]) in ok[0] and "abundance " in ok[0], "tip: " + ok[0])
            check(ok[1] < 100, "hover took %s ms" % ok[1])

        # Selecting a group: click its summary in the sample tree.
        g = d.find_elements(By.CSS_SELECTOR, '#stree details.grp > summary')[-1]
        d.execute_script("for(var p=arguments[0].parentNode;p&&p.tagName;p=p.parentNode)if(p.tagName==='DETAILS')p.open=true;", g)
        d.execute_script("arguments[0].scrollIntoView({block:'center'})", g)
        g.click()
        code = g.find_element(By.TAG_NAME, "b").text
        members = {s[0] for s in samples if s[2] == code}
        sel = d.execute_script("""var o=[];document.querySelectorAll('#stree li.it.sel').forEach(function(l){o.push(l.dataset.n);});
          return [o,document.querySelectorAll('#stree summary.sel').length,document.querySelectorAll('#synoptic th.sel').length,
                  document.getElementById('selected').textContent];""")
        check(set(sel[0]) == members and sel[1] == 1 and sel[2] >= 1 and code in sel[3], "selection: %s" % sel)
        lit = d.execute_script("""var c=document.getElementById('over'),x=c.getContext('2d').getImageData(0,0,c.width,c.height).data,n=0;
          for(var i=3;i<x.length;i+=4)if(x[i])n++;return n;""")
        check(lit > 0, "selection drawn on the heat map")

        # Selecting a species group marks its rows of the synoptic table.
        g = d.find_elements(By.CSS_SELECTOR, "#ptree details.grp > summary")[0]
        d.execute_script("for(var p=arguments[0].parentNode;p&&p.tagName;p=p.parentNode)if(p.tagName==='DETAILS')p.open=true;", g)
        d.execute_script("arguments[0].scrollIntoView({block:'center'})", g)
        g.click()
        code = g.find_element(By.TAG_NAME, "b").text
        rows_of = "var o=[];document.querySelectorAll(arguments[0]).forEach(function(r){o.push(r.dataset.sp);});return o;"
        got = d.execute_script(rows_of, "#synoptic tbody tr.sel")
        want = ({s[0] for s in species if s[2] == code} & {r[0] for r in table[1:]} &
                set(d.execute_script(rows_of, "#synoptic tbody tr")))
        check(set(got) == want and len(want) > 0, "species group %s in the synoptic table: %s" % (code, got))

        # Searching a species' name selects its items.
        sp = next(s for s in species if s[2] != "" and len(s[1]) >= 4)
        box = d.find_element(By.ID, "search")
        d.execute_script("arguments[0].scrollIntoView({block:'center'})", box)
        box.send_keys(sp[1])
        found = d.execute_script("""var o=[];document.querySelectorAll('li.found').forEach(function(l){o.push([l.dataset.side,l.dataset.n]);});return o;""")
        check(["p", sp[0]] in found, "search " + sp[1] + ": %s" % found[:5])
        check(all(sp[1].lower() in d.execute_script("return arguments[0].textContent.toLowerCase()",
                  e) for e in d.find_elements(By.CSS_SELECTOR, "li.found")), "search hits hold the name")
        box.clear()
        d.execute_script("arguments[0].value='';arguments[0].dispatchEvent(new Event('input'))", box)

        # The original names of the key file.
        if key:
            orig = {(r[0], r[1]): r[3] for r in rows(key)[1:]}
            shown = d.execute_script("""var o={};document.querySelectorAll('li.it').forEach(function(l){
                var e=l.querySelector('.og');o[(l.dataset.side==='s'?'sample':'species')+','+l.dataset.n]=e?e.textContent:'';});return o;""")
            for (kind, n), v in orig.items():
                check(shown.get(kind + "," + n) == v, "original name of %s %s" % (kind, n))

        # The screenshot: the heat map in view at 1280 x 800.
        d.execute_script("document.getElementById('heatbox').scrollIntoView({block:'center'})")
        r = d.execute_script("var b=document.getElementById('heatbox').getBoundingClientRect();"
                             "return [b.left,b.top,b.right,b.bottom,window.devicePixelRatio];")
        shot = d.get_screenshot_as_png()
        if os.environ.get("REPORT_SHOT"):
            open(os.environ["REPORT_SHOT"], "wb").write(shot)
        px = png_pixels(shot)
        k = r[4]
        region = [p for y in range(max(0, int(r[1] * k)), min(len(px), int(r[3] * k)))
                  for p in px[y][max(0, int(r[0] * k)):int(r[2] * k)]]
        colours = set(region)
        check(len(colours) >= 4, "heat-map colours %d" % len(colours))
        check(any(p != (255, 255, 255) for row in px for p in row), "page differs from blank")
        log = d.get_log("browser")
        check(not [e for e in log if e["level"] == "SEVERE"], "console after use: %s" % log)
    finally:
        d.quit()

    # Scripts off: the summary and the synoptic table are HTML.
    d = browser(scripts=False)
    try:
        d.get(url)
        check(d.execute_script("return window.reportReady") is None, "scripts off")
        check(d.find_element(By.ID, "n-samples").text == str(len(classified)), "scripts off: summary")
        syn = rows(os.path.join(exdir, "synoptic.csv"))
        ngroups = len({r[2] for r in syn[1:]})
        heads = d.find_elements(By.CSS_SELECTOR, "#synoptic thead th")
        check(len(heads) == 2 + ngroups, "scripts off: synoptic groups %d" % (len(heads) - 2))
        check(len(d.find_elements(By.CSS_SELECTOR, "#synoptic tbody tr")) ==
              len({r[0] for r in syn[1:]} & {r[0] for r in table[1:]}), "scripts off: synoptic rows")
    finally:
        d.quit()
    print("report checks: %s, %d failures" % (os.path.basename(page), len(failures)))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
