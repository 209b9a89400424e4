#!/usr/bin/env python3
"""Renders the report.html that kv6 wrote (kept by e2e.kv6_dialogs_test) in
headless Chromium: a screenshot as artefact, and a check that each link of the
contents brings its chapter's anchor into view, for each group that
`kvscan --groups` lists. Every Chromium run is bounded in time. Exit 77
(skipped) when Chromium or the report is missing.

Usage: render_report.py REPORT ARTIFACTS WINE_RUN PREFIX KVSCAN_EXE"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

FLAGS = ["--headless", "--no-sandbox", "--disable-gpu", "--no-first-run", "--disable-background-networking",
         "--disable-component-update", "--disable-sync", "--hide-scrollbars"]

# Clicks each contents link in turn and notes whether the link's anchor is then
# inside the viewport and the address names it.
CHECK_SCRIPT = """
<script>
window.addEventListener('load', function () {
  var out = [];
  var links = document.querySelectorAll('a[href^="#chapter"]');
  out.push('links ' + links.length);
  for (var i = 0; i < links.length; i++) {
    var name = links[i].getAttribute('href').substring(1);
    window.scrollTo(0, 0);
    links[i].click();
    var anchor = document.getElementsByName(name)[0];
    var top = anchor ? anchor.getBoundingClientRect().top : -1;
    var seen = anchor && top > -2 && top < window.innerHeight && window.scrollY > 0 && location.hash === '#' + name;
    out.push(name + (seen ? ' reached' : ' missed top=' + top + ' scrollY=' + window.scrollY));
  }
  var pre = document.createElement('pre');
  pre.id = 'kvresult';
  pre.textContent = out.join('\\n');
  document.body.appendChild(pre);
});
</script>
"""


def run(chromium, args, timeout=60):
    return subprocess.run([chromium] + FLAGS + args, capture_output=True, timeout=timeout)


def group_count(wine_run, prefix, kvscan):
    """How many groups the programs have, as kvscan lists them (one JSON line each)."""
    with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
        # Files, not pipes: Wine's helper processes would hold a pipe open.
        status = subprocess.call([wine_run, prefix, kvscan, "--groups"], stdout=out, stderr=err, timeout=120)
        out.seek(0)
        err.seek(0)
        if status != 0:
            raise RuntimeError("kvscan --groups failed: " + err.read().decode("utf-8", "replace"))
        return len([line for line in out.read().split(b"\n") if line.startswith(b'{"Group":')])


def main():
    report, artifacts, wine_run, prefix, kvscan = sys.argv[1:6]
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    if not chromium:
        print("chromium is not installed (scripts/install-deps)")
        return 77
    if not os.path.exists(report):
        print("no report kept: run e2e.kv6_dialogs_test first")
        return 77
    with tempfile.TemporaryDirectory() as profile:
        shot = os.path.join(artifacts, "kv6-report.png")
        if os.path.exists(shot):
            os.remove(shot)
        run(chromium, ["--user-data-dir=" + profile, "--window-size=1024,1400", "--screenshot=" + shot,
                       "file://" + os.path.abspath(report)])
        if not os.path.exists(shot) or os.path.getsize(shot) == 0:
            print("no screenshot from chromium")
            return 1
        print("screenshot:", shot)

        # A small window, so that every chapter below the first needs scrolling.
        with open(report, "rb") as f:
            html = f.read().decode("cp1252")
        checked = os.path.join(profile, "report-check.html")
        with open(checked, "w", encoding="cp1252", newline="") as f:
            f.write(html.replace("</body></html>", CHECK_SCRIPT + "</body></html>"))
        dom = run(chromium, ["--user-data-dir=" + profile, "--window-size=800,300", "--virtual-time-budget=5000",
                             "--dump-dom", "file://" + checked]).stdout.decode("utf-8", "replace")
    result = re.search(r'<pre id="kvresult">(.*?)</pre>', dom, re.S)
    if not result:
        print("the check did not run; DOM was:\n", dom[:2000])
        return 1
    lines = result.group(1).strip().splitlines()
    print("\n".join(lines))
    groups = group_count(wine_run, prefix, kvscan)
    expected = ["links %d" % groups] + ["chapter%d reached" % g for g in range(groups)]
    return 0 if lines == expected else 1


if __name__ == "__main__":
    sys.exit(main())
