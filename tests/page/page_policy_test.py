"""The page's files as telvara http serves them: only its own names, each with a policy that
lets nothing but the page's own scripts and styles run, and a page that holds no inline script
or style for that policy to refuse."""

import html.parser
import unittest
import urllib.error
import urllib.request

import browser

FILES = {
    "/": "text/html; charset=utf-8",
    "/page/main.js": "text/javascript; charset=utf-8",
    "/page/text_count.js": "text/javascript; charset=utf-8",
    "/page/page.css": "text/css; charset=utf-8",
    "/page/icon.svg": "image/svg+xml",
}


class Markup(html.parser.HTMLParser):
    """What of a page a strict policy would refuse, and what it refers to."""

    def __init__(self):
        super().__init__()
        self.refused = []
        self.referred = []

    def handle_starttag(self, tag, attributes):
        attributes = dict(attributes)
        for name in attributes:
            if name.startswith("on") or name == "style":
                self.refused.append(f"{tag} {name}")
        if tag == "script" and "src" not in attributes:
            self.refused.append("inline script")
        if tag == "style":
            self.refused.append("inline style")
        for name in ("src", "href"):
            if attributes.get(name, "").startswith("/"):
                self.referred.append(attributes[name])


class PagePolicy(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = browser.Folder()
        cls.host = browser.Child([browser.test_path("page_host")], cls.folder, "page_host")
        cls.origin = "http://127.0.0.1:" + cls.host.first_line()

    @classmethod
    def tearDownClass(cls):
        cls.host.stop()
        cls.folder.remove()

    def get(self, path):
        try:
            with urllib.request.urlopen(self.origin + path, timeout=10) as answer:
                return answer.status, answer.headers, answer.read()
        except urllib.error.HTTPError as error:
            return error.code, error.headers, error.read()

    def test_each_file_goes_with_its_type_and_the_policy(self):
        for path, content_type in FILES.items():
            with self.subTest(path):
                status, headers, _ = self.get(path)
                self.assertEqual(status, 200)
                self.assertEqual(headers["Content-Type"], content_type)
                policy = headers["Content-Security-Policy"]
                self.assertIn("default-src 'none'", policy)
                self.assertIn("script-src 'self';", policy)
                self.assertNotIn("unsafe", policy)
                self.assertIn("frame-ancestors 'none'", policy)
                self.assertEqual(headers["X-Content-Type-Options"], "nosniff")

    def test_no_other_name_is_served(self):
        for path in ("/page/page_files.cpp", "/page/CMakeLists.txt", "/page/..%2Fpage_files.h",
                     "/page/missing.js", "/page/Main.js", "/page/.main.js"):
            with self.subTest(path):
                self.assertEqual(self.get(path)[0], 404)

    def test_the_page_holds_nothing_the_policy_refuses(self):
        markup = Markup()
        markup.feed(self.get("/")[2].decode("utf-8"))
        self.assertEqual(markup.refused, [])
        for path in markup.referred:
            with self.subTest(path):
                self.assertEqual(self.get(path)[0], 200)


class PolicyInTheBrowser(unittest.TestCase):
    """Were a text ever put in as markup, the browser itself would refuse to run it."""

    @classmethod
    def setUpClass(cls):
        cls.folder = browser.Folder()
        cls.host = browser.Child([browser.test_path("page_host")], cls.folder, "page_host")
        cls.driver = browser.start_chromium(cls.folder)
        cls.driver.get("http://127.0.0.1:" + cls.host.first_line() + "/")

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.host.stop()
        cls.folder.remove()

    def test_markup_from_a_string_is_refused(self):
        refused = self.driver.execute_script(
            "try { document.body.insertAdjacentHTML('beforeend', '<b>x</b>'); return false; }"
            "catch (error) { return error instanceof TypeError; }")
        self.assertTrue(refused)

    def test_an_inline_script_does_not_run(self):
        self.driver.execute_script(
            "const script = document.createElement('script');"
            "script.append(document.createTextNode('window.inlineRan = true;'));"
            "try { document.body.append(script); } catch (refused) {}")
        self.assertIsNone(self.driver.execute_script("return window.inlineRan ?? null;"))


if __name__ == "__main__":
    unittest.main()
