"""The tour's home page as a screen reader reads it over the accessibility bus; run by screen_reader.sh."""
import os
import subprocess
import sys
import tempfile
import time

import pyatspi
from gi.repository import GLib


def fail(message):
    print("FAILED: " + message, flush=True)
    sys.exit(1)


def wait_for(what, find, seconds=30):
    deadline = time.time() + seconds
    while time.time() < deadline:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    fail(what)


def viewer_on_bus():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop[i]
        if app is not None and app.name == "vqxview":
            return app
    return None


def walk(node, role):
    """The nodes of a role under node, in order."""
    found = []
    for i in range(node.childCount):
        child = node[i]
        if child is None:
            continue
        if child.getRoleName() == role:
            found.append(child)
        found.extend(walk(child, role))
    return found


def page(app):
    documents = [d for d in walk(app, "document frame") if d.getState().contains(pyatspi.STATE_SHOWING)]
    return documents[0] if documents else None


def main():
    tour = sys.argv[1]
    home = tempfile.mkdtemp(prefix="vqx-screen-reader-")
    env = dict(os.environ, XDG_CONFIG_HOME=home, XDG_STATE_HOME=home, XDG_CACHE_HOME=home)
    viewer = subprocess.Popen([tour], env=env)
    try:
        app = wait_for("the viewer never appeared on the accessibility bus (did the bus's registry start?)",
                       viewer_on_bus)
        document = wait_for("the viewer shows no document on the bus", lambda: page(app))
        if document.name != "A Tour of VQX View":
            fail("the document is named %r" % document.name)

        headings = [h.name for h in walk(document, "heading")]
        for heading in ["A Tour of VQX View", "Chapters", "In one minute"]:
            if heading not in headings:
                fail("heading %r not read; the headings are %r" % (heading, headings))
        links = {(l.name, l.description) for l in walk(document, "link")}
        for link in [("Reading a document", "reading.html"), ("Keys", "keys.html"),
                     ("search of all pages", "menus.html#search")]:
            if link not in links:
                fail("link %r not read; the links are %r" % (link, sorted(links)))
        pictures = [p.name for p in walk(document, "image")]
        if "turning" not in pictures:
            fail("the turning picture's ALT is not read; the pictures are %r" % pictures)
        text = document.queryText()
        words = text.getText(0, text.characterCount)
        if "Welcome. You are reading a compiled document" not in " ".join(words.split()):
            fail("the page's text is not what Copy gives: %r" % words[:200])

        # Tab from the keyboard: the screen reader is told which link has the focus.
        told = []
        listener = lambda event: told.append((event.type, event.source.getRoleName(), event.source.name))
        pyatspi.Registry.registerEventListener(listener, "object:state-changed:focused")
        context = GLib.MainContext.default()
        # The viewer learns that someone listens over the bus; then the window takes the keyboard.
        deadline = time.time() + 1
        while time.time() < deadline:
            context.iteration(False)
            time.sleep(0.01)
        subprocess.run(["xdotool", "search", "--name", "A Tour of VQX View", "windowfocus"], check=False)
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        wait_for("no focus on a link was announced after Tab; heard %r" % told,
                 lambda: [context.iteration(False) for _ in range(50)] and
                 [t for t in told if t[1] == "link" and t[2] == "reading.html"], 20)
        pyatspi.Registry.deregisterEventListener(listener, "object:state-changed:focused")

        keys = next(l for l in walk(document, "link") if l.name == "Keys")
        pressed = keys.name
        action = keys.queryAction()
        names = [action.getName(i) for i in range(action.nActions)]
        if not names:
            fail("the link has no action")
        action.doAction(0)
        shown = wait_for("pressing the link did not show its page",
                         lambda: (lambda d: d if d is not None and d.name == "Keys" else None)(page(app)), 20)
        if "Keys" not in [h.name for h in walk(shown, "heading")]:
            fail("the page the link led to reads no heading Keys")
        print("read %d headings, %d links, %d pictures; pressed %r (%s) and the page Keys was read" %
              (len(headings), len(links), len(pictures), pressed, names[0]))
    finally:
        viewer.terminate()
        try:
            viewer.wait(10)
        except subprocess.TimeoutExpired:
            viewer.kill()


main()
