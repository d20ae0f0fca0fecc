"""A gateway for the page's tests: two modem-sim phones on one network, telvara serve on the
first, telvara http on the store, and a key of it. Everything lives in the test's folder."""

import json
import os
import signal
import socket
import subprocess
import time
import unittest
import urllib.error
import urllib.request

import browser

OWN = "5551230001"
OTHER = "5551230002"
RUN_SECONDS = 30


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(done, what, deadline=browser.WAIT_SECONDS):
    end = time.monotonic() + deadline
    while time.monotonic() < end:
        if done():
            return
        time.sleep(0.05)
    if not done():
        raise AssertionError(f"{what} within {deadline} s")


class Gateway:
    def __init__(self, folder, modem_messages=None, serve=True, serve_args=(), modem_args=()):
        self.folder = folder
        self.store = folder("store.sqlite")
        os.makedirs(folder("network"))
        self.env = dict(os.environ, TELVARA_COM1=folder("com1"), TELVARA_COM2=folder("com2"),
                        TELVARA_STORE=self.store)
        self.children = []
        self.modem_messages = modem_messages
        self.modem_args = list(modem_args)
        self.serve_args = list(serve_args)
        try:
            self.start_all(serve)
        except BaseException:
            self.stop()
            raise

    def start_all(self, serve):
        self.key = self.make_key("page")
        if serve:
            self.own_modem = self.start_modem("com1", OWN, self.modem_messages, self.modem_args)
            self.other_modem = self.start_modem("com2", OTHER)
            self.start_serve()
        self.port = free_port()
        self.origin = f"http://127.0.0.1:{self.port}"
        self.start_http()
        if serve:
            wait_for(self.holding, "serve holding its modem")

    def start_serve(self):
        self.serve = self.start(["--port", "COM1", "serve", *self.serve_args], "serve")

    def kill_serve(self):
        """serve ends as a crash ends it, in the middle of whatever it does."""
        self.serve.signal(signal.SIGKILL)
        self.serve.process.wait(RUN_SECONDS)
        self.children.remove(self.serve)

    def start_http(self):
        self.http = self.start(["http", "--listen", f"127.0.0.1:{self.port}"], "http")
        wait_for(self.answers, "telvara http answering")

    def stop_http(self):
        self.http.stop()
        self.children.remove(self.http)

    def start_modem(self, link, number, messages=None, extra=()):
        path = self.folder(link)
        args = [browser.bin_path("modem-sim"), path, "--number", number,
                "--network", self.folder("network"), "--exit-with-parent", *extra]
        if messages:
            with open(self.folder(link + ".messages"), "w", encoding="utf-8") as f:
                f.write(messages)
            args += ["--messages", self.folder(link + ".messages")]
        child = browser.Child(args, self.folder, "modem-sim-" + link)
        self.children.append(child)
        wait_for(lambda: os.path.exists(path), f"modem-sim's link {link}")
        return child

    def start(self, args, name):
        child = browser.Child([browser.bin_path("telvara"), *args], self.folder, name, self.env)
        self.children.append(child)
        return child

    def telvara(self, *args):
        ran = subprocess.run([browser.bin_path("telvara"), *args], env=self.env, text=True,
                             capture_output=True, timeout=RUN_SECONDS)
        if ran.returncode != 0:
            raise AssertionError(f"telvara {' '.join(args)}: {ran.stderr}")
        return ran.stdout

    def make_key(self, name):
        printed = self.telvara("http-key", "add", name).split()
        return printed[-1]

    def api(self, method, path, body=None, key=None):
        request = urllib.request.Request(self.origin + path, method=method,
                                         data=None if body is None else json.dumps(body).encode())
        request.add_header("Authorization", "Bearer " + (key or self.key))
        if body is not None:
            request.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(request, timeout=RUN_SECONDS) as answer:
                return answer.status, json.loads(answer.read() or b"{}")
        except urllib.error.HTTPError as error:
            return error.code, json.loads(error.read() or b"{}")

    def answers(self):
        try:
            return self.api("GET", "/v1/health")[0] in (200, 503)
        except OSError:
            return False

    def health(self):
        return self.api("GET", "/v1/health")[1]

    def holding(self):
        gateways = self.health().get("gateways", [])
        return any(g.get("holding") for g in gateways)

    def outgoing(self):
        status, answer = self.api("GET", "/v1/messages?after=0&limit=100")
        assert status == 200, answer
        return answer["messages"] if isinstance(answer, dict) else answer

    def inbox(self):
        """The store's inbox as telvara inbox --json tells it."""
        return [json.loads(line) for line in self.telvara("inbox", "--json").splitlines()
                if line.strip()]

    def other_sends(self, text):
        self.telvara("--port", "COM2", "send", OWN, text)

    def other_received(self):
        """The texts the other phone holds, whole."""
        out = self.telvara("--port", "COM2", "list", "--pdu", "--json")
        return [json.loads(line).get("text", "") for line in out.splitlines() if line.strip()]

    def modem_goes_away(self):
        self.own_modem.stop()
        self.children.remove(self.own_modem)

    def modem_comes_back(self):
        self.own_modem = self.start_modem("com1", OWN, self.modem_messages, self.modem_args)

    def stop(self):
        for child in reversed(self.children):
            child.stop()


class GatewayTestCase(unittest.TestCase):
    """A gateway and a Chromium of the test class's own, made once for all its tests."""

    gateway_options = {}
    chromium_args = ()
    zone = None

    @classmethod
    def setUpClass(cls):
        cls.folder = browser.Folder()
        cls.gateway = cls.driver = None
        try:
            cls.gateway = Gateway(cls.folder, **cls.gateway_options)
            cls.driver = browser.start_chromium(cls.folder, cls.chromium_args, zone=cls.zone)
        except BaseException:
            cls.tearDownClass()
            raise

    @classmethod
    def tearDownClass(cls):
        if cls.driver:
            cls.driver.quit()
        if cls.gateway:
            cls.gateway.stop()
        cls.folder.remove()

    def wait(self, condition, what, deadline=browser.WAIT_SECONDS):
        return browser.wait_until(self.driver, condition, what, deadline)
