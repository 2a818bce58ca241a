#!/usr/bin/env python3
"""The player executable on real folders, as a user starts it.

  player_end_to_end.py CASE --player PATH --sample DIR [--runner CMD] [--sanitized]

Each case starts the player with HOME a fresh temporary folder. "sample" runs the README's player line
in the sample's own folder; the other cases copy the sample's data folder (or leave parts out) into a
scratch folder of their own so that they can run side by side.
"""
import argparse
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

# Texts that a healthy start-up never prints.
FAILURE_TEXTS = [
    "No path found",
    "Player is already running",
    "There is no data folder",
    "Failed to load mono",
    "Failed to initialize player",
    "Failed to initialize ScreenManager",
    "Vulkan is currently only supported on X11",
    "No supported renderers found, exiting",
    "is not supported, exiting",
    "Unable to open log",
    "PlayerInitEngineNoGraphics",
    "PlayerInitEngineGraphics",
    "No GlobalGameManagers file was found",
    "Unable to synchronize player prefs",
    "still running at exit",
    "Unable to find type",
    "Unable to find method",
    "ERROR: AddressSanitizer",
    "ERROR: LeakSanitizer",
    "runtime error:",
]

SCRIPT_LINES = ["Awake Player", "OnApplicationPause False", "OnApplicationFocus True", "Start",
                "Update 1", "Update 2", "Update 3", "Update 4", "Update 5", "OnApplicationQuit"]

PREF_KEYS = ["Screenmanager Is Fullscreen mode", "Screenmanager Resolution Width",
             "Screenmanager Resolution Height", "VeltoSelectMonitor"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


class Player:
    def __init__(self, args):
        self.player = args.player
        self.sample = args.sample
        self.runner = args.runner.split() if args.runner else []
        self.sanitized = args.sanitized
        self.gamebuilder = args.gamebuilder
        self.home = tempfile.mkdtemp(prefix="velto-e2e-home-")
        self.scratch = tempfile.mkdtemp(prefix="velto-e2e-game-")

    def environment(self, extra=None):
        env = dict(os.environ)
        env["HOME"] = self.home
        env.pop("XDG_CONFIG_HOME", None)
        env.pop("DISPLAY", None)
        env.pop("WAYLAND_DISPLAY", None)
        if self.runner:
            env["MONO_DEBUG"] = "explicit-null-checks"
        if self.sanitized:
            # The managed runtime turns null dereferences into exceptions through SIGSEGV.
            env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":handle_segv=0"
        env.update(extra or {})
        return env

    def install(self, folder, name="Game"):
        """A copy of the player in the folder, put in place whole."""
        os.makedirs(folder, exist_ok=True)
        target = os.path.join(folder, name)
        staging = target + ".copying.%d" % os.getpid()
        shutil.copy2(self.player, staging)
        os.replace(staging, target)
        return target

    def game_copy(self, name, data=True):
        folder = os.path.join(self.scratch, name)
        self.install(folder)
        if data:
            shutil.copytree(os.path.join(self.sample, "Game_Data"), os.path.join(folder, "Game_Data"), symlinks=True)
        return folder

    def build_game(self, name, script_name, script):
        """A game of one scene whose Player object runs the script, written by the game builder."""
        source = os.path.join(self.scratch, name + "-source")
        write(os.path.join(source, script_name + ".cs"), script)
        write(os.path.join(source, "game.json"), """{
    "executable": "Game", "company": "VeltoTest", "product": "Sample", "version": "1.0",
    "scripts": ["%s.cs"],
    "scenes": [{"path": "Assets/Scenes/Main.velto",
                "objects": [{"name": "Player", "script": "%s"}]}]
}""" % (script_name, script_name))
        folder = os.path.join(self.scratch, name)
        env = dict(os.environ)
        env["ASAN_OPTIONS"] = "detect_leaks=0"
        result = subprocess.run(self.runner + [self.gamebuilder, os.path.join(source, "game.json"), folder], env=env,
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        check(result.returncode == 0, "the game builder failed: " + result.stdout.decode("utf-8", "replace"))
        self.install(folder)
        return folder

    def start(self, folder, arguments):
        return subprocess.Popen(self.command(arguments), cwd=folder, env=self.environment(),
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT)

    def command(self, arguments, program="./Game"):
        return self.runner + [program] + arguments

    def run(self, folder, arguments, program="./Game", extra_env=None, timeout=600):
        process = subprocess.Popen(self.command(arguments, program), cwd=folder, env=self.environment(extra_env),
                                   stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
        try:
            output, _ = process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            # The player answers SIGTERM with an orderly quit; a hung one only goes with SIGKILL.
            process.kill()
            output, _ = process.communicate()
            check(False, "%s timed out after %d s" % (" ".join(arguments), timeout))
        return process.returncode, output.decode("utf-8", "replace")

    def prefs_folder(self):
        return os.path.join(self.home, ".config", "velto3d", "VeltoTest", "Sample")


def expect_in_order(output, lines):
    at = 0
    for line in lines:
        found = output.find(line, at)
        check(found >= 0, "missing or out of order: %r" % line)
        if found >= 0:
            at = found + len(line)


def expect_no_failure_texts(output):
    for text in FAILURE_TEXTS:
        check(text not in output, "unexpected text: %r" % text)


def case_sample(p):
    folder = p.sample
    p.install(folder)
    status, output = p.run(folder, ["-batchmode", "-nographics", "-logfile", "-"])
    check(status == 0, "status %d" % status)
    data = os.path.join(folder, "Game_Data")
    expect_in_order(output, [
        "Set current directory to %s\n" % folder,
        "Found path: %s/Game\n" % folder,
        "Mono path[0] = '%s/Managed'" % data,
        "Mono config path = '%s/MonoBleedingEdge/etc'" % data,
        "Initialize engine version: ",
        "Forcing GfxDevice: Null",
        "Begin MonoManager ReloadAssembly",
        "Loading %s/Managed/VeltoEngine.dll into Velto Child Domain" % data,
        "Loading %s/Managed/Assembly-Game.dll into Velto Child Domain" % data,
        "- Completed reload, in ",
    ] + SCRIPT_LINES)
    for line in SCRIPT_LINES:
        check(output.count(line + "\n") == 1, "%r not exactly once" % line)
    check("Logging to" not in output, "a log file was chosen despite -logfile")
    expect_no_failure_texts(output)
    prefs = os.path.join(p.prefs_folder(), "prefs")
    check(os.path.isfile(prefs), "no prefs at %s" % prefs)
    if os.path.isfile(prefs):
        check(subprocess.run(["xmllint", "--noout", prefs]).returncode == 0, "prefs is not well-formed XML")
        text = open(prefs, encoding="utf-8").read()
        for key in PREF_KEYS:
            check('name="%s"' % key, "prefs lacks %r" % key)
            check(('name="%s"' % key) in text, "prefs lacks %r" % key)
    return output


def case_default_log(p):
    folder = p.game_copy("log")
    status, output = p.run(folder, ["-batchmode", "-nographics"])
    check(status == 0, "status %d" % status)
    log = os.path.join(p.prefs_folder(), "Player.log")
    check(("Logging to %s\n" % log) in output, "no 'Logging to' naming %s" % log)
    if os.path.isfile(log):
        text = open(log, encoding="utf-8", errors="replace").read()
        expect_in_order(text, SCRIPT_LINES)
    else:
        check(False, "no log at %s" % log)
    return output


def write(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def case_failures(p):
    """Real folders that each stop start-up with its text and status."""
    outputs = []

    def expect(name, folder, arguments, texts, status_wanted, extra_env=None):
        status, output = p.run(folder, arguments, extra_env=extra_env)
        outputs.append("== %s\n%s" % (name, output))
        check(status == status_wanted, "%s: status %d, wanted %d" % (name, status, status_wanted))
        for text in texts:
            check(text in output, "%s: missing %r" % (name, text))
        for text in ("ERROR: AddressSanitizer", "runtime error:", "still running at exit"):
            check(text not in output, "%s: unexpected %r" % (name, text))

    empty = p.game_copy("nomarker", data=False)
    os.makedirs(os.path.join(empty, "Game_Data"))
    expect("no marker", empty, ["-batchmode", "-nographics", "-logfile", "-"], ["There is no data folder\n"], 1)

    # The runtime is there, the settings are not: the only marker is a file that is no archive.
    archive = p.game_copy("archive", data=False)
    shutil.copytree(os.path.join(p.sample, "Game_Data"), os.path.join(archive, "Data"), symlinks=True)
    for name in os.listdir(os.path.join(archive, "Data")):
        if name.startswith("globalgamemanagers"):
            os.remove(os.path.join(archive, "Data", name))
    write(os.path.join(archive, "Data", "data.velto3d"), "not an archive")
    expect("not an archive", archive, ["-batchmode", "-nographics", "-logfile", "-"],
           ["No GlobalGameManagers file was found at %s/Data, quitting player!" % archive,
            "Failed to initialize player\n"], 1)

    nomono = p.game_copy("nomono")
    for runtime in ("Mono", "MonoBleedingEdge"):
        shutil.rmtree(os.path.join(nomono, "Game_Data", runtime, "x86"), ignore_errors=True)
    expect("no runtime library", nomono, ["-batchmode", "-nographics", "-logfile", "-"], ["Failed to load mono\n"], 1)

    game = p.game_copy("renderers")
    # The X11 driver without a display: no window system, so no OpenGL context either.
    expect("batch mode without a display", game, ["-batchmode", "-logfile", "-"],
           ["No supported renderers found, exiting"], 1, {"SDL_VIDEODRIVER": "x11"})
    expect("forced Vulkan", game, ["-batchmode", "-force-vulkan", "-logfile", "-"],
           ["Forced renderer 21 is not supported, exiting"], 1)
    expect("cleaned log", game, ["-batchmode", "-nographics", "-logfile", "-", "-cleanedLogFile",
                                 "/proc/velto-no-such/cleaned.log"],
           ["Unable to open log /proc/velto-no-such/cleaned.log"], 127)
    return "\n".join(outputs)


def case_paths(p):
    """The executable found through a link with a relative target, through PATH and by an absolute path."""
    outputs = []
    folder = p.game_copy("paths")
    os.symlink("Game", os.path.join(folder, "Linked"))
    elsewhere = os.path.join(p.scratch, "elsewhere")
    os.makedirs(elsewhere)
    runs = [
        ("relative link", folder, "./Linked", None),
        ("through PATH", elsewhere, "Game", {"PATH": folder + os.pathsep + os.environ.get("PATH", "")}),
        ("absolute", elsewhere, os.path.join(folder, "Game"), None),
    ]
    if p.runner:
        # The emulator opens its program by the path it is given: it does not search PATH.
        runs = [run for run in runs if run[0] != "through PATH"]
    for name, cwd, program, env in runs:
        status, output = p.run(cwd, ["-batchmode", "-nographics", "-logfile", "-"], program=program, extra_env=env)
        outputs.append("== %s\n%s" % (name, output))
        check(status == 0, "%s: status %d" % (name, status))
        check(("Found path: %s/Game\n" % folder) in output, "%s: not found beside its data" % name)
        check("Update 5" in output, "%s: the game did not run" % name)
        relative = not program.startswith("/") and "/" in program
        check(("Set current directory to %s\n" % cwd in output) == relative,
              "%s: the working directory announced only for a relative path" % name)
    return "\n".join(outputs)


CANCEL_QUIT_SCRIPT = """using VeltoEngine;

public class CancelsOnce : MonoBehaviour
{
    int m_Updates;
    int m_Quits;

    void Start()
    {
        Application.targetFrameRate = 240;
        Application.runInBackground = true;
        Debug.Log("Focused " + Application.isFocused + ", in background " + Application.runInBackground +
                  ", target " + Application.targetFrameRate);
    }

    void Update()
    {
        ++m_Updates;
        Debug.Log("Update " + m_Updates);
        if (m_Updates == 2 || m_Updates == 5)
            Application.Quit();
    }

    void OnApplicationQuit()
    {
        ++m_Quits;
        Debug.Log("OnApplicationQuit " + m_Quits);
        if (m_Quits == 1)
            Application.CancelQuit();
    }
}
"""

LONG_RUN_SCRIPT = """using VeltoEngine;

public class RunsLong : MonoBehaviour
{
    int m_Updates;

    void Update()
    {
        ++m_Updates;
        if (m_Updates == 3)
            Debug.Log("Running");
    }
}
"""


def case_cancel_quit(p):
    folder = p.build_game("cancel", "CancelsOnce", CANCEL_QUIT_SCRIPT)
    status, output = p.run(folder, ["-batchmode", "-nographics", "-logfile", "-"])
    check(status == 0, "status %d" % status)
    expect_in_order(output, ["Focused True, in background True, target 240\n", "Update 1\n", "Update 2\n", "OnApplicationQuit 1\n", "Update 3\n", "Update 4\n",
                             "Update 5\n", "OnApplicationQuit 2\n"])
    check("Update 6\n" not in output, "frames ran after the second quit")
    check(output.count("OnApplicationQuit") == 2, "OnApplicationQuit not twice")
    expect_no_failure_texts(output)
    return output


def wait_for(process, text, seconds):
    """Reads the process's output until the text shows; the output read so far."""
    seen = b""
    deadline = time.time() + seconds
    os.set_blocking(process.stdout.fileno(), False)
    while time.time() < deadline and text.encode() not in seen:
        chunk = process.stdout.read()
        if chunk:
            seen += chunk
        elif process.poll() is not None:
            break
        else:
            time.sleep(0.05)
    return seen.decode("utf-8", "replace")


def case_single_instance(p):
    folder = p.build_game("single", "RunsLong", LONG_RUN_SCRIPT)
    arguments = ["-batchmode", "-nographics", "-logfile", "-", "-single-instance"]
    first = p.start(folder, arguments)
    outputs = []
    try:
        outputs.append(wait_for(first, "Running", 300))
        check("Running" in outputs[-1], "the first copy did not reach its frames")
        prefs = os.path.join(p.prefs_folder(), "prefs")
        before = os.path.getmtime(prefs) if os.path.exists(prefs) else None
        # The refused copy writes no log file of its own: without -logfile it would choose one.
        status, output = p.run(folder, ["-batchmode", "-nographics", "-single-instance"])
        outputs.append(output)
        check(status == 0, "refused copy: status %d" % status)
        check("Player is already running" in output, "refused copy: no 'Player is already running'")
        check("Logging to" not in output, "refused copy chose a log file")
        check(not os.path.exists(os.path.join(p.prefs_folder(), "Player.log")), "refused copy wrote a log")
        after = os.path.getmtime(prefs) if os.path.exists(prefs) else None
        check(before == after, "refused copy touched the preferences")
        check("still running at exit" not in output, "refused copy left a thread running")
    finally:
        first.kill()
        first.wait()
    second = p.start(folder, arguments)
    try:
        outputs.append(wait_for(second, "Running", 300))
        check("Running" in outputs[-1], "no new copy after the first was killed")
        check("Player is already running" not in outputs[-1], "the killed copy's lock outlived it")
    finally:
        second.kill()
        second.wait()
    return "\n==\n".join(outputs)


CASES = {"sample": case_sample, "paths": case_paths, "default-log": case_default_log, "failures": case_failures,
         "cancel-quit": case_cancel_quit, "single-instance": case_single_instance}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("case", choices=sorted(CASES))
    parser.add_argument("--player", required=True)
    parser.add_argument("--sample", required=True)
    parser.add_argument("--runner", default="")
    parser.add_argument("--gamebuilder", default="")
    parser.add_argument("--sanitized", action="store_true")
    args = parser.parse_args()
    p = Player(args)
    try:
        output = CASES[args.case](p)
    finally:
        shutil.rmtree(p.home, ignore_errors=True)
        shutil.rmtree(p.scratch, ignore_errors=True)
    if failures:
        sys.stdout.write(output)
        for failure in failures:
            print("FAILED: " + failure)
        return 1
    print("passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
