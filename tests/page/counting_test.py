"""The page counts a text as the SMS client's Create window does, from the same table, and its
text box stops at the most parts a message takes."""

import json
import os
import unittest

from selenium.webdriver.common.by import By

import browser

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "text_counts.json")


def text_of(case):
    return "".join(piece * times for piece, times in case["pieces"])


class PageCounting(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.folder = browser.Folder()
        cls.host = browser.Child([browser.test_path("page_host")], cls.folder, "page_host")
        cls.origin = "http://127.0.0.1:" + cls.host.first_line()
        cls.driver = browser.start_chromium(cls.folder)
        cls.driver.get(cls.origin + "/")

    @classmethod
    def tearDownClass(cls):
        cls.driver.quit()
        cls.host.stop()
        cls.folder.remove()

    def counts_of(self, texts):
        return self.driver.execute_async_script(
            "const [texts, done] = arguments;"
            "import('/page/text_count.js').then((m) => done(texts.map("
            "  (t) => [m.textCount(t), m.fitsMessage(t)])));", texts)

    def test_counts_as_the_create_window(self):
        with open(TABLE, encoding="utf-8") as f:
            cases = json.load(f)["cases"]
        counted = self.counts_of([text_of(case) for case in cases])
        for case, (count, fits) in zip(cases, counted):
            with self.subTest(case["name"]):
                self.assertEqual(count, case["count"])
                self.assertEqual(fits, case["fits"])

    def show_form(self):
        self.driver.execute_script("document.getElementById('gateway-view').hidden = false;")
        box = self.driver.find_element(By.ID, "send-text")
        box.clear()
        return box

    def test_the_count_follows_typing(self):
        box = self.show_form()
        box.send_keys("Ж" * 75)
        self.assertEqual(browser.text_of(self.driver, "send-count"), "75 / 134 · 2 parts")
        box.send_keys("\b" * 13)
        self.assertEqual(browser.text_of(self.driver, "send-count"), "62 / 70 · 1 part")

    def paste(self, text):
        # What a paste does to a text box: the text put in at the caret, then an input event.
        self.driver.execute_script(
            "const box = document.getElementById('send-text');"
            "box.setRangeText(arguments[0], box.selectionStart, box.selectionEnd, 'end');"
            "box.dispatchEvent(new Event('input', { bubbles: true }));", text)

    def test_a_paste_beyond_ten_parts_keeps_what_fits(self):
        box = self.show_form()
        self.paste("a" * 1520)
        self.paste("b" * 8 + "👋👋")
        value = box.get_attribute("value")
        # The emoji would make the whole text UCS2, far beyond ten parts: neither goes in.
        self.assertEqual(value, "a" * 1520 + "b" * 8)
        self.assertEqual(browser.text_of(self.driver, "send-count"), "1528 / 1530 · 10 parts")
        self.assertIn("2 characters did not fit", browser.text_of(self.driver, "send-warning"))

    def test_an_emoji_with_its_modifier_is_kept_or_left_whole(self):
        box = self.show_form()
        self.paste("Ж" * 667)
        self.paste("👋🏽x")  # a waving hand with its skin tone: four units, one character
        self.assertEqual(box.get_attribute("value"), "Ж" * 667)
        self.assertIn("2 characters did not fit", browser.text_of(self.driver, "send-warning"))


if __name__ == "__main__":
    unittest.main()
