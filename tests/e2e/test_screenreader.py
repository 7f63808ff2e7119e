# SPDX-License-Identifier: MIT
"""What a screen reader says: Debian's Orca on a private session bus with
AT-SPI, its speech going to a file instead of a synthesiser. At start-up,
after an arrow key, after Home and after Page Down it names the selected
day, not a header or the table; and an AT-SPI client that reads names from
its cache reads the new page after paging."""

import os
import re
import subprocess
import sys
import time

sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import harness  # noqa: E402
from test_bus import start_bus  # noqa: E402

# Debian's Python, where Orca and pyatspi are installed.
DEBIAN_PYTHON = "/usr/bin/python3"
CLOCK = "@2026-05-15 09:00:00"  # a Friday; May 2026 begins on a Friday

# Orca's speech server, replaced: each utterance is a line of the log.
SPEECH_STUB = '''
import os
from orca import speechserver

_LOG = os.environ["ONDREL_SPEECH_LOG"]


def _say(text):
    with open(_LOG, "a", encoding="utf-8") as f:
        f.write(" ".join(str(text).split()) + "\\n")


class SpeechServer(speechserver.SpeechServer):
    _active = None

    @staticmethod
    def getFactoryName():
        return "stub"

    @staticmethod
    def getSpeechServers():
        return [SpeechServer.getSpeechServer()]

    @staticmethod
    def getSpeechServer(info=None):
        if SpeechServer._active is None:
            SpeechServer._active = SpeechServer()
        return SpeechServer._active

    @staticmethod
    def shutdownActiveServers():
        SpeechServer._active = None

    def getInfo(self):
        return ["stub", "stub"]

    def getVoiceFamilies(self):
        return []

    def speak(self, text=None, acss=None, interrupt=True):
        if text:
            _say(text)

    def speakCharacter(self, character, acss=None):
        _say(character)

    def speakKeyEvent(self, event, acss=None):
        pass

    def sayAll(self, utteranceIterator, progressCallback):
        for context, acss in utteranceIterator:
            _say(context.utterance)
'''

# Orca started as /usr/bin/orca starts it, with the stub as its speech and
# no braille display to look for.
ORCA_LAUNCHER = '''
import sys
from orca import orca
manager = orca.getSettingsManager()
manager.activate(sys.argv[1], {"speechServerFactory": "ondrel_speech_stub",
                               "enableSpeech": True, "enableBraille": False,
                               "enableSound": False})
sys.exit(orca.main())
'''


def start_orca(t):
    stub_dir = os.path.join(t.dir, "orca-stub")
    prefs = os.path.join(t.dir, "orca-prefs")
    os.makedirs(stub_dir)
    os.makedirs(prefs)
    with open(os.path.join(stub_dir, "ondrel_speech_stub.py"), "w") as f:
        f.write(SPEECH_STUB)
    launcher = os.path.join(stub_dir, "launch_orca.py")
    with open(launcher, "w") as f:
        f.write(ORCA_LAUNCHER)
    log = os.path.join(t.dir, "speech.log")
    open(log, "w").close()
    env = t._env()
    env["PYTHONPATH"] = stub_dir
    env["ONDREL_SPEECH_LOG"] = log
    env["GTK_A11Y"] = "none"  # Orca's own windows are not what is read
    with open(os.path.join(t.results, "orca.log"), "wb") as out:
        t._spawn("orca", [DEBIAN_PYTHON, launcher, prefs], env=env, stdout=out,
                 stderr=subprocess.STDOUT)
    t.speech_log = log
    # Orca says it is on once it listens.
    if not t.wait_until(lambda: spoken(t), timeout=30):
        raise harness.HarnessError("Orca said nothing within 30 s (see orca.log)")
    return log


def spoken(t):
    with open(t.speech_log, encoding="utf-8") as f:
        return f.read().splitlines()


def said_after(t, mark, pattern, timeout=10):
    """Waits for an utterance after the first mark lines that matches."""
    def found():
        return any(re.search(pattern, line) for line in spoken(t)[mark:])
    return t.wait_until(found, timeout=timeout)


def session_with_orca(t):
    bus, address = start_bus(t)
    t.env["DBUS_SESSION_BUS_ADDRESS"] = address
    start_orca(t)


def orca_hears_the_day(t):
    session_with_orca(t)
    mark = len(spoken(t))
    t.launch(faketime=CLOCK)
    wid = t.wait_window()
    t.activate(wid)
    t.check(said_after(t, mark, r"5月15日 金曜日"),
            "at start-up Orca names the selected day (heard: %r)" % spoken(t)[mark:])
    t.check(not any(re.fullmatch(r"日( label)?\.?", line) for line in spoken(t)[mark:]),
            "and not a weekday header")

    for key, pattern, what in (("Right", r"5月16日 土曜日", "an arrow key"),
                               ("Home", r"5月15日 金曜日", "Home"),
                               ("Next", r"6月15日 月曜日", "Page Down")):
        time.sleep(2)
        mark = len(spoken(t))
        t.key(key)
        t.check(said_after(t, mark, pattern),
                "after %s Orca names the day (heard: %r)" % (what, spoken(t)[mark:]))
        t.check(not any(re.search(r"table with", line) for line in spoken(t)[mark:]),
                "after %s it is the cell, not the table" % what)
    t.close(wid)
    t.wait_exit(10)


# What a screen reader keeps of the cells' names: read once, then changed
# only by the name-change events the program sends. A listener writes each
# cell's event as it comes; a reader reads the names as they are.
NAME_EVENTS = r'''
import sys
import pyatspi

def on_name(event):
    if event.source.getRole() == pyatspi.ROLE_TABLE_CELL:
        print("%d\t%s" % (event.source.getIndexInParent(), event.source.name), flush=True)

pyatspi.Registry.registerEventListener(on_name, "object:property-change:accessible-name")
print("ready", flush=True)
pyatspi.Registry.start()
'''

READ_NAMES = r'''
import pyatspi

def walk(acc, depth):
    if acc.getRole() == pyatspi.ROLE_TABLE:
        return acc
    for i in range(acc.childCount if depth < 8 else 0):
        found = walk(acc.getChildAtIndex(i), depth + 1)
        if found:
            return found
    return None

for app in pyatspi.Registry.getDesktop(0):
    if app is not None and app.name == "Ondrel":
        table = walk(app, 0)
        if table:
            print("\t".join(table.getChildAtIndex(i).name for i in range(table.childCount)))
'''


def cached_names_follow_the_page(t):
    # No Orca: the names a client keeps after Page Down are June's.
    bus, address = start_bus(t)
    t.env["DBUS_SESSION_BUS_ADDRESS"] = address
    t.launch(faketime=CLOCK, env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1"})
    wid = t.wait_window()
    t.activate(wid)
    listener, reader = (os.path.join(t.dir, n) for n in ("name_events.py", "read_names.py"))
    for path, text in ((listener, NAME_EVENTS), (reader, READ_NAMES)):
        with open(path, "w") as f:
            f.write(text)
    events = os.path.join(t.dir, "name-events.txt")
    with open(events, "w") as out:
        t._spawn("atspi-listener", [DEBIAN_PYTHON, listener], env=t._env(), stdout=out)

    def lines():
        with open(events, encoding="utf-8") as f:
            return f.read().splitlines()

    def names():
        res = subprocess.run([DEBIAN_PYTHON, reader], env=t._env(), capture_output=True, text=True,
                             timeout=20)
        return res.stdout.rstrip("\n").split("\t")

    t.wait_until(lambda: lines()[:1] == ["ready"], timeout=10)
    t.wait_until(lambda: len(names()) == 42, timeout=10)
    kept = names()
    t.check_eq(kept[5:7], ["5月1日 金曜日", "5月2日 土曜日"], "the client reads May's cells")
    time.sleep(1)  # the listener's registration reaches the program
    seen = len(lines())
    t.activate(wid)
    t.key("Next")
    t.wait_until(lambda: names()[1] == "6月1日 月曜日", timeout=5)
    time.sleep(1)
    for line in lines()[seen:]:
        i, name = line.split("\t", 1)
        kept[int(i)] = name
    t.check_eq(kept, names(), "after Page Down the names kept from the events are the page's")
    t.check_eq((kept[0], kept[1], kept[35]), ("", "6月1日 月曜日", ""), "June's, the emptied cells too")
    t.close(wid)
    t.wait_exit(10)


if __name__ == "__main__":
    harness.main([cached_names_follow_the_page, orca_hears_the_day])
