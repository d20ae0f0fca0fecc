"""Debian's Chromium, headless, driven through chromedriver by Selenium, for the page's tests.

Each test gets a temporary folder of its own (under TMPDIR) that holds the browser's new empty
profile, chromedriver's log and whatever the test starts; it is removed at the end.
"""

import os
import shutil
import signal
import subprocess
import tempfile
import time

from selenium import webdriver
from selenium.common.exceptions import TimeoutException
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.by import By
from selenium.webdriver.support.ui import WebDriverWait

CHROMIUM = "/usr/bin/chromium"
CHROMEDRIVER = "/usr/bin/chromedriver"
WAIT_SECONDS = 15


def bin_path(name):
    return os.path.join(os.environ["TELVARA_BIN_DIR"], name)


def test_path(name):
    return os.path.join(os.environ["TELVARA_TEST_DIR"], name)


class Folder:
    """A temporary folder of the test's own."""

    def __init__(self):
        self.path = tempfile.mkdtemp(prefix="telvara-page-")

    def __call__(self, *names):
        return os.path.join(self.path, *names)

    def remove(self):
        shutil.rmtree(self.path, ignore_errors=True)


class Child:
    """A program the test started, ended by its own pid and reaped."""

    def __init__(self, args, folder, name, env=None):
        self.name = name
        self.out_path = folder(name + ".out")
        self.err_path = folder(name + ".err")
        with open(self.out_path, "wb") as out, open(self.err_path, "wb") as err:
            self.process = subprocess.Popen(args, stdout=out, stderr=err, stdin=subprocess.DEVNULL,
                                            env=env)

    def running(self):
        return self.process.poll() is None

    def output(self):
        with open(self.out_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def errors(self):
        with open(self.err_path, encoding="utf-8", errors="replace") as f:
            return f.read()

    def first_line(self, deadline=WAIT_SECONDS):
        """The first line the program prints, waited for while it runs."""
        end = time.monotonic() + deadline
        while time.monotonic() < end:
            out = self.output()
            if "\n" in out:
                return out.split("\n", 1)[0]
            if not self.running():
                break
            time.sleep(0.05)
        raise AssertionError(f"{self.name} printed no line: {self.errors()}")

    def signal(self, number):
        # Only a child that still runs: its pid is then ours and no other process's.
        if self.running():
            self.process.send_signal(number)

    def stop(self, deadline=10):
        self.signal(signal.SIGTERM)
        try:
            self.process.wait(deadline)
        except subprocess.TimeoutExpired:
            self.signal(signal.SIGKILL)
            self.process.wait(deadline)
        return self.process.returncode


def chromium_options(folder, extra=()):
    options = webdriver.ChromeOptions()
    options.binary_location = CHROMIUM
    for argument in ("--headless", "--disable-gpu", "--no-first-run",
                     "--disable-background-networking", "--disable-component-update",
                     "--disable-sync", "--disable-dev-shm-usage", "--window-size=1280,900",
                     "--user-data-dir=" + folder("profile"), *extra):
        options.add_argument(argument)
    # Chromium's sandbox refuses to start as root; as any other user it stays on.
    if os.geteuid() == 0:
        options.add_argument("--no-sandbox")
    options.set_capability("goog:loggingPrefs", {"browser": "ALL"})
    return options


def start_chromium(folder, extra=(), zone=None):
    os.makedirs(folder("profile"))
    env = dict(os.environ)
    if zone:
        env["TZ"] = zone
    service = Service(CHROMEDRIVER, log_path=folder("chromedriver.log"), env=env)
    return webdriver.Chrome(service=service, options=chromium_options(folder, extra))


def wait_until(driver, condition, what, deadline=WAIT_SECONDS):
    """Waits for `condition(driver)` to hold; fails saying `what` did not happen."""
    try:
        return WebDriverWait(driver, deadline, poll_frequency=0.05).until(condition)
    except TimeoutException:
        raise AssertionError(f"{what} within {deadline} s") from None


def text_of(driver, element_id):
    return driver.find_element(By.ID, element_id).text


def rows(driver, table_id):
    return driver.find_elements(By.CSS_SELECTOR, f"#{table_id} tbody tr")
