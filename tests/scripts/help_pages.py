"""Checks the help folder: every page is well-formed HTML with a title and one
heading, every link leads to a page (and anchor) of the folder, the contents
and the index link every topic page, every topic page carries the
"Contents | Index" links above its heading, every index entry leads to a topic
or to a section of the contents, and every page can be reached from the
contents. Run with a folder to check it; with --self-test it first proves on
broken folders that each fault is found."""

import html.parser
import os
import re
import sys
import tempfile
from urllib.parse import urlsplit

VOID = {"area", "base", "br", "col", "embed", "hr", "img", "input", "link", "meta", "source", "track", "wbr"}
CONTENTS = "index.html"
INDEX = "keywords.html"
# The line above the heading of every topic page: the way back to the contents and the index.
NAV = [(CONTENTS, "Contents"), (INDEX, "Index")]


class Page(html.parser.HTMLParser):
    def __init__(self):
        super().__init__(convert_charrefs=False)
        self.problems = []
        self.open = []
        self.ids = set()
        self.links = []
        self.doctype = False
        self.title = ""
        self.headings = 0
        self._in_title = False
        # The links of a <p class="nav"> above the heading, as (href, text).
        self.nav = []
        # The list items: (line, href of their first link or None, text).
        self.entries = []
        self._nav_open = False
        self._link = None
        self._items = []

    def handle_decl(self, decl):
        if decl.lower() == "doctype html":
            self.doctype = True

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        for key in ("id", "name"):
            if attrs.get(key):
                self.ids.add(attrs[key])
        if tag == "a" and "href" in attrs:
            self.links.append((attrs["href"], self.getpos()[0]))
            self._link = [attrs["href"], ""]
            if self._items and self._items[-1][1] is None:
                self._items[-1][1] = attrs["href"]
        if tag == "p" and "nav" in (attrs.get("class") or "").split() and self.headings == 0:
            self._nav_open = True
        if tag == "li":
            self._items.append([self.getpos()[0], None, ""])
        if tag == "h1":
            self.headings += 1
        if tag == "title":
            self._in_title = True
        if tag not in VOID:
            self.open.append((tag, self.getpos()[0]))

    def handle_startendtag(self, tag, attrs):
        if tag not in VOID:
            self.problems.append(f"line {self.getpos()[0]}: <{tag}/> is not a void element")
        self.handle_starttag(tag, attrs)
        if tag not in VOID:
            self.open.pop()

    def handle_endtag(self, tag):
        if tag == "title":
            self._in_title = False
        if tag == "a" and self._link:
            if self._nav_open:
                self.nav.append((self._link[0], self._link[1].strip()))
            self._link = None
        if tag == "p":
            self._nav_open = False
        if tag == "li" and self._items:
            line, href, text = self._items.pop()
            self.entries.append((line, href, " ".join(text.split())))
        if tag in VOID:
            self.problems.append(f"line {self.getpos()[0]}: end tag of void element <{tag}>")
            return
        if not self.open or self.open[-1][0] != tag:
            expected = self.open[-1][0] if self.open else "nothing"
            self.problems.append(f"line {self.getpos()[0]}: </{tag}> closes {expected}")
            return
        self.open.pop()

    def handle_data(self, data):
        if self._in_title:
            self.title += data
        if self._link:
            self._link[1] += data
        if self._items:
            self._items[-1][2] += data
        # With character references left apart, a "<" or ">" here was typed bare.
        if "<" in data or ">" in data:
            self.problems.append(f"line {self.getpos()[0]}: unescaped angle bracket in text")


def read_page(path):
    page = Page()
    with open(path, encoding="utf-8") as f:
        text = f.read()
    if re.search(r"&(?![A-Za-z]+;|#\d+;|#x[0-9A-Fa-f]+;)", text):
        page.problems.append("bare '&' (write &amp;)")
    page.feed(text)
    page.close()
    for tag, line in page.open:
        page.problems.append(f"line {line}: <{tag}> never closed")
    if not page.doctype:
        page.problems.append("no <!DOCTYPE html>")
    if not page.title.strip():
        page.problems.append("no title")
    if page.headings != 1:
        page.problems.append(f"{page.headings} <h1> headings, one expected")
    return page


def check(folder):
    """The problems of the folder, one text each."""
    problems = []
    names = sorted(n for n in os.listdir(folder) if n.endswith(".html"))
    pages = {n: read_page(os.path.join(folder, n)) for n in names}
    for name, page in pages.items():
        problems += [f"{name}: {p}" for p in page.problems]
    for required in (CONTENTS, INDEX):
        if required not in pages:
            problems.append(f"{required} missing")
    targets = {}
    for name, page in pages.items():
        targets[name] = set()
        for href, line in page.links:
            parts = urlsplit(href)
            if parts.scheme or parts.netloc:
                problems.append(f"{name} line {line}: link out of the help folder: {href}")
                continue
            target = parts.path or name
            if target not in pages:
                problems.append(f"{name} line {line}: broken link {href}")
                continue
            if parts.fragment and parts.fragment not in pages[target].ids:
                problems.append(f"{name} line {line}: no anchor '{parts.fragment}' in {target}")
                continue
            targets[name].add(target)
    topics = [n for n in names if n not in (CONTENTS, INDEX)]
    for listing in (CONTENTS, INDEX):
        if listing in targets:
            for topic in topics:
                if topic not in targets[listing]:
                    problems.append(f"{listing} does not link {topic}")
    for topic in topics:
        if pages[topic].nav != NAV:
            problems.append(f"{topic} does not link back to the contents and the index"
                            f" (\"Contents | Index\" above its heading)")
    if INDEX in pages:
        for line, href, text in pages[INDEX].entries:
            if href is None:
                problems.append(f"{INDEX} line {line}: index entry '{text}' without a link")
                continue
            parts = urlsplit(href)
            # The contents is no topic: an entry there leads to one of its sections.
            if (parts.path or INDEX) in (CONTENTS, INDEX) and not parts.fragment:
                problems.append(f"{INDEX} line {line}: index entry '{text}' leads to the top of"
                                f" {parts.path or INDEX}, not to its section")
    if CONTENTS in pages:
        reached, todo = {CONTENTS}, [CONTENTS]
        while todo:
            for target in targets[todo.pop()]:
                if target not in reached:
                    reached.add(target)
                    todo.append(target)
        for name in names:
            if name not in reached:
                problems.append(f"{name} cannot be reached from the contents")
    return problems


def page(title, body, links=""):
    return (f'<!DOCTYPE html>\n<html lang="en"><head><meta charset="utf-8"><title>{title}</title></head>'
            f'<body>{links}<h1>{title}</h1>{body}</body></html>\n')


NAV_LINE = '<p class="nav"><a href="index.html">Contents</a> | <a href="keywords.html">Index</a></p>'

GOOD = {
    "index.html": page("Contents", '<p id="top"><a href="topic1.html">One</a> <a href="printers.html">Printers</a> '
                       '<a href="keywords.html">Index</a></p><h2><a id="log">Log</a></h2>'),
    "keywords.html": page("Index", '<ul><li><a href="topic1.html#a">One</a></li><li><a href="index.html#log">Log</a>'
                          '</li><li><a href="printers.html">Printers</a></li></ul>',
                          '<p><a href="index.html">Contents</a></p>'),
    "topic1.html": page("One", '<p id="a">One.</p>', NAV_LINE),
    "printers.html": page("Printers", '<p>Printers.</p>', NAV_LINE),
}

# Each broken folder: the pages replaced, and a text its report must hold.
BROKEN = [
    ({"topic1.html": GOOD["topic1.html"].replace("One.</p>", "One.")}, "<p> never closed"),
    ({"topic1.html": GOOD["topic1.html"].replace("<p id", "<div id")}, "</p> closes div"),
    ({"topic1.html": GOOD["topic1.html"].replace("One.", "A & B")}, "bare '&'"),
    ({"topic1.html": GOOD["topic1.html"].replace("One.", "A > B")}, "unescaped angle bracket"),
    ({"topic1.html": GOOD["topic1.html"].replace("<title>One</title>", "<title></title>")}, "no title"),
    ({"topic1.html": GOOD["topic1.html"].replace("<!DOCTYPE html>", "")}, "no <!DOCTYPE html>"),
    ({"topic1.html": GOOD["topic1.html"].replace("<h1>One</h1>", "")}, "0 <h1> headings"),
    ({"keywords.html": GOOD["keywords.html"].replace("topic1.html#a", "topic2.html")}, "broken link topic2.html"),
    ({"keywords.html": GOOD["keywords.html"].replace("#a", "#b")}, "no anchor 'b' in topic1.html"),
    ({"keywords.html": GOOD["keywords.html"].replace("topic1.html#a", "https://example.org/")},
     "link out of the help folder"),
    ({"keywords.html": GOOD["keywords.html"].replace("topic1.html#a", "index.html")},
     "keywords.html does not link topic1.html"),
    ({"index.html": GOOD["index.html"].replace("topic1.html", "keywords.html#x")}, "no anchor 'x'"),
    ({"topic1.html": GOOD["topic1.html"].replace('<a href="keywords.html">Index</a>', "")},
     "topic1.html does not link back"),
    # A page of any name carries the links, above its heading and not somewhere in its text.
    ({"printers.html": page("Printers", "<p>Printers.</p>")}, "printers.html does not link back"),
    ({"printers.html": page("Printers", NAV_LINE)}, "printers.html does not link back"),
    ({"printers.html": page("Printers", "", NAV_LINE.replace(' class="nav"', ""))}, "printers.html does not link back"),
    ({"printers.html": page("Printers", "", NAV_LINE.replace(">Index<", ">Search<"))},
     "printers.html does not link back"),
    ({"keywords.html": GOOD["keywords.html"].replace("index.html#log", "index.html")},
     "index entry 'Log' leads to the top of index.html"),
    ({"keywords.html": GOOD["keywords.html"].replace("<li><a href=\"printers.html\">Printers</a></li>",
                                                      "<li>Printers</li>")},
     "index entry 'Printers' without a link"),
    ({"index.html": GOOD["index.html"].replace(' <a href="printers.html">Printers</a>', "")},
     "index.html does not link printers.html"),
    ({"topic9.html": page("Nine", '<a href="index.html">Contents</a>')}, "topic9.html cannot be reached"),
]


def self_test():
    failures = []
    with tempfile.TemporaryDirectory() as folder:
        def write(files):
            for n in os.listdir(folder):
                os.remove(os.path.join(folder, n))
            for n, text in files.items():
                with open(os.path.join(folder, n), "w", encoding="utf-8") as f:
                    f.write(text)
        write(GOOD)
        if check(folder):
            failures.append(f"a sound folder reported: {check(folder)}")
        for change, expected in BROKEN:
            write({**GOOD, **change})
            report = check(folder)
            if not any(expected in p for p in report):
                failures.append(f"'{expected}' not reported; report: {report}")
    return failures


def main():
    args = sys.argv[1:]
    failures = []
    if args and args[0] == "--self-test":
        failures += self_test()
        args = args[1:]
    for folder in args:
        failures += [f"{folder}: {p}" for p in check(folder)]
    for f in failures:
        print(f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
