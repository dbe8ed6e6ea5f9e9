#!/usr/bin/env python3
"""Writes the expected element boxes of layout cases from a real browser.

Each case is an RML file; its expected file (CASE.expected.txt beside it) starts with a header line
("# " then the browser's version and the reset's digest, so a file says what made it) and then has
one line per element in document order: "tag#id.class x y w h", the border box in document pixels.
This tool is the only source of expected files: the engine's own boxes are never written. The RML is
turned into XHTML with the same font files and a reset that removes the browser's defaults, laid
out by Debian's chromium headless, and the boxes are read with getBoundingClientRect.

The reset keeps what the document engine does differently from a browser out of the comparison:
  - every element starts inline with no margin, padding or border, 12px Lato, line-height 1.2;
  - the body is positioned absolutely at the origin and shrinks to fit;
  - whitespace-only text nodes are removed (the engine makes no node for them);
  - parent and child margins do not collapse: each block container that is not a formatting
    root gets empty ::before and ::after boxes with display: table. They separate the first and
    last child's margins from the parent's without making the parent a formatting root (which
    would change how it meets floats); sibling margins still collapse.
  - <br> elements and elements under display: none are not listed (the engine gives them no box).

Run by hand after adding or changing a case, or after changing the reset (which changes the
digest: then run it on every case):  tools/layout-reference/layout-reference.py lib/rml/tests/layout/*.rml
"""

import argparse
import hashlib
import html
import os
import re
import shutil
import subprocess
import sys
import tempfile

FONT_DIR = "/usr/share/fonts/truetype/lato"

RESET = """
@font-face { font-family: Lato; src: url("file://%(fonts)s/Lato-Regular.ttf"); font-weight: 400; }
@font-face { font-family: Lato; src: url("file://%(fonts)s/Lato-Bold.ttf"); font-weight: 700; }
:where(html) { display: block; font: 12px/1.2 Lato; overflow: hidden; }
:where(body, body *) { display: inline; margin: 0; padding: 0; border: 0 solid; font: inherit;
  text-decoration: none; font-kerning: normal; font-variant-ligatures: none; }
:where(head, title, style, link, meta, script) { display: none; }
html > body { position: absolute; left: 0; top: 0; }
/* Borders are always solid, whatever a border shorthand says. */
:where(body, body *) { border-style: solid !important; }
.rv-no-collapse::before, .rv-no-collapse::after { content: ""; display: table; }
""" % {"fonts": FONT_DIR}

SCRIPT = """
Promise.allSettled([...document.fonts].map(f => f.load())).then(function () {
  function clean(node) {
    for (let child = node.firstChild; child;) {
      const next = child.nextSibling;
      if (child.nodeType === 3 && /^[ \\t\\r\\n]*$/.test(child.data)) node.removeChild(child);
      else if (child.nodeType === 1) clean(child);
      child = next;
    }
  }
  clean(document.body);
  const all = [document.body, ...document.body.querySelectorAll('*')];
  for (const e of all) {
    const s = getComputedStyle(e);
    const root = s.float !== 'none' || s.position === 'absolute' || s.position === 'fixed' ||
      s.overflowX !== 'visible' || s.overflowY !== 'visible' || e === document.body;
    const parent = e.parentElement && getComputedStyle(e.parentElement).display;
    const flex_item = parent === 'flex' || parent === 'inline-flex';
    if (s.display === 'block' && !root && !flex_item) e.classList.add('rv-no-collapse');
  }
  function hidden(e) {
    for (; e && e !== document.documentElement; e = e.parentElement)
      if (getComputedStyle(e).display === 'none') return true;
    return false;
  }
  function num(v) { return String(Math.round(v * 100) / 100); }
  const lines = [];
  for (const e of all) {
    if (e.localName === 'br' || e.localName === 'script' || hidden(e)) continue;
    let name = e.localName;
    if (e.id) name += '#' + e.id;
    for (const c of e.classList) if (c !== 'rv-no-collapse') name += '.' + c;
    const r = e.getBoundingClientRect();
    lines.push([name, num(r.x), num(r.y), num(r.width), num(r.height)].join(' '));
  }
  const out = document.createElement('pre');
  out.id = 'rv-boxes';
  const faces = [...document.fonts].map(f => f.family + ' ' + f.weight + ' ' + f.status).join(', ');
  out.setAttribute('data-fonts', faces);
  out.setAttribute('data-viewport', window.innerWidth + 'x' + window.innerHeight);
  out.textContent = '\\n' + lines.join('\\n') + '\\n';
  document.documentElement.appendChild(out);
});
"""


def to_xhtml(rml):
    head_end = re.search(r"<head\s*/?>", rml)
    if not head_end:
        raise ValueError("the case has no <head>")
    if head_end.group(0).endswith("/>"):
        rml = rml.replace(head_end.group(0), "<head></head>", 1)
    text = re.sub(r"<rml\b[^>]*>", '<html xmlns="http://www.w3.org/1999/xhtml">', rml, count=1)
    text = text.replace("</rml>", "</html>")
    text = re.sub(r"<head\s*>", "<head><style>" + RESET.replace("<", "&lt;") + "</style>", text, count=1)
    text = re.sub(r'type="text/rcss"', 'type="text/css"', text)
    # Pixels per dp are 1 in the cases.
    text = re.sub(r"(\d)dp\b", r"\1px", text)
    script = "<script><![CDATA[" + SCRIPT + "]]></script>"
    if "</body>" not in text:
        raise ValueError("the case has no </body>")
    return text.replace("</body>", script + "</body>", 1)


def browser_run(chromium, page, width, height):
    """The boxes and the viewport's size (width, height) of one run with the window's size."""
    profile = tempfile.mkdtemp(prefix="layout-reference-")
    try:
        result = subprocess.run(
            [chromium, "--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--hide-scrollbars", "--force-device-scale-factor=1", "--font-render-hinting=none",
             "--allow-file-access-from-files", "--user-data-dir=" + profile,
             "--window-size=%d,%d" % (width, height), "--virtual-time-budget=3000", "--dump-dom",
             "file://" + page],
            capture_output=True, text=True, timeout=120)
    finally:
        shutil.rmtree(profile, ignore_errors=True)
    match = re.search(r'<pre id="rv-boxes" data-fonts="([^"]*)" data-viewport="(\d+)x(\d+)">(.*?)</pre>',
                      result.stdout, re.S)
    if not match:
        raise RuntimeError("chromium wrote no boxes:\n" + result.stderr[-2000:])
    # Boxes laid out with a fallback font would be no reference at all.
    faces = html.unescape(match.group(1))
    if not faces or any(not face.endswith(" loaded") for face in faces.split(", ")):
        raise RuntimeError("not every font face loaded: " + faces)
    text = html.unescape(match.group(4))
    return [line for line in text.split("\n") if line], (int(match.group(2)), int(match.group(3)))


def browser_boxes(chromium, page, width, height, frame):
    """The boxes with a viewport of the size given (the test's context). Headless chromium's
    window is larger than its viewport by its frame (width, height; a list kept across cases): a
    second run makes up a difference and remembers it."""
    lines, viewport = browser_run(chromium, page, width + frame[0], height + frame[1])
    if viewport != (width, height):
        frame[0] += width - viewport[0]
        frame[1] += height - viewport[1]
        lines, viewport = browser_run(chromium, page, width + frame[0], height + frame[1])
    if viewport != (width, height):
        raise RuntimeError("the viewport is %dx%d, not %dx%d" % (viewport + (width, height)))
    return lines


def header(chromium):
    """The first line of an expected file: the browser's version and the digest of the reset and
    the script that read the boxes."""
    version = subprocess.run([chromium, "--version"], capture_output=True, text=True, timeout=60).stdout.strip()
    if not version:
        raise RuntimeError("%s --version printed nothing" % chromium)
    version = re.sub(r"\s+built on.*$", "", version)
    digest = hashlib.sha256((RESET + SCRIPT).encode("utf-8")).hexdigest()[:12]
    return "# made by tools/layout-reference/layout-reference.py: %s, reset %s" % (version, digest)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("cases", nargs="+", help="RML case files")
    parser.add_argument("--chromium", default=shutil.which("chromium") or "chromium")
    parser.add_argument("--size", default="800x600", help="viewport, as the test's context")
    parser.add_argument("--print", action="store_true", help="print the boxes instead of writing them")
    args = parser.parse_args()
    width, height = (int(v) for v in args.size.split("x"))
    failed = False
    first_line = header(args.chromium)
    frame = [0, 0]
    for case in args.cases:
        case = os.path.abspath(case)
        with open(case, encoding="utf-8") as f:
            xhtml = to_xhtml(f.read())
        # Beside the case, so that linked sheets resolve as they do for the engine.
        page = os.path.splitext(case)[0] + ".reference.xhtml"
        with open(page, "w", encoding="utf-8") as f:
            f.write(xhtml)
        try:
            lines = browser_boxes(args.chromium, page, width, height, frame)
        except (RuntimeError, subprocess.TimeoutExpired) as error:
            print("%s: %s" % (case, error), file=sys.stderr)
            failed = True
            continue
        finally:
            os.unlink(page)
        if args.print:
            print("== " + case)
            print("\n".join(lines))
            continue
        expected = os.path.splitext(case)[0] + ".expected.txt"
        with open(expected, "w", encoding="utf-8") as f:
            f.write("\n".join([first_line] + lines) + "\n")
        print("wrote " + os.path.relpath(expected))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
