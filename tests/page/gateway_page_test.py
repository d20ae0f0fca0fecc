"""The page in Chromium against telvara http and serve on modem-sim phones: what comes appears
without a reload, a stranger's text stays text, what the form sends arrives whole, once, and the
page tells when no gateway holds its modem."""

import datetime
import unittest
import zoneinfo

from selenium.common.exceptions import NoAlertPresentException
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By

import browser
import gateway

RLO = "\u202e"
# Were any of it taken as markup, it would set window.ran.
HOSTILE = f"<img src=x onerror=window.ran=1></td><script>window.ran=2</script>{RLO}gnp.exe"
SHOWN_HOSTILE = HOSTILE.replace(RLO, "⟨U+202E⟩")
# The browser's zone, far from the store's UTC and the modem's own: a time shown in either
# would not match.
ZONE = "Asia/Kathmandu"
# Parts 1 and 3 of a long message in the gateway's modem when it starts: part 2 never comes.
PARTS_ONE_AND_THREE = """index 6
status REC UNREAD
pdu 00440A81551532002000007040034190000AA00500031703019C6F7A790E32CBDF6D10FD4D0EE74F7350BB5CA6A7DD671DE85E0685CFF272990CA2BF41EDB7BD0CA2A3CB2076B8EE1EA341F437888E2E83CC69F99C0EBA97CB6BD0DB0C6A86F32CD0FC0DA2A3C374101D5D0699D3653619442FCFE97350DA0D7ACED96F164858969FCB6E50D84D0631D373F1DB0D1A87DD2073DA9D9EA341E6B47C4E778182

index 8
status REC UNREAD
pdu 00440A81551532002000007040034190000A1C050003170303DE6D101D5D06B9CBF4FB5BBE06D1CB73FADC05
"""
LONG_CYRILLIC = ("Съешь же ещё этих мягких французских булок, да выпей чаю. " * 7)[:400]


def fresh_page(driver, origin):
    """The page as a new tab first sees it: no key kept."""
    driver.get(origin + "/")
    driver.execute_script("sessionStorage.clear();")
    driver.refresh()


def open_page(driver, origin, key):
    fresh_page(driver, origin)
    driver.find_element(By.ID, "key-input").send_keys(key)
    driver.find_element(By.ID, "key-button").click()
    browser.wait_until(driver, lambda d: d.find_element(By.ID, "gateway-view").is_displayed(),
                       "the page opening with the key")


def row_texts(driver, table, cell="text"):
    return driver.execute_script(
        "return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);",
        f"#{table} tbody tr .{cell}")


def texts_at(driver, selector):
    """The texts of what `selector` finds, read at once: rows are redrawn as their states change."""
    return driver.execute_script(
        "return [...document.querySelectorAll(arguments[0])].map((e) => e.textContent);", selector)


def outgoing_row(driver, text):
    """The state shown in the outgoing row of `text`, or None while there is none."""
    return driver.execute_script(
        "const row = [...document.querySelectorAll('#outgoing tbody tr')]"
        "  .find((r) => r.querySelector('.text').textContent === arguments[0]);"
        "return row ? row.querySelector('.state-name').textContent : null;", text)


def fill_form(driver, to, text):
    driver.find_element(By.ID, "send-to").send_keys(to)
    driver.execute_script(
        "const box = document.getElementById('send-text'); box.value = arguments[0];"
        "box.dispatchEvent(new Event('input', { bubbles: true }));", text)


class GatewayPage(gateway.GatewayTestCase):
    gateway_options = {"modem_messages": PARTS_ONE_AND_THREE, "serve_args": ["--parts-wait", "1"]}
    zone = ZONE

    def setUp(self):
        open_page(self.driver, self.gateway.origin, self.gateway.key)
        self.driver.execute_script("window.stillHere = true;")

    def assertNotReloaded(self):
        self.assertTrue(self.driver.execute_script("return window.stillHere === true;"))

    def test_a_message_from_the_other_phone_appears_with_its_exact_text(self):
        text = "Привет 👋 你好! On my way 🚆"
        self.gateway.other_sends(text)
        self.wait(lambda d: text in row_texts(d, "inbox"), "the message in the inbox")
        self.assertNotReloaded()
        row = self.driver.execute_script(
            "return [...document.querySelectorAll('#inbox tbody tr')]"
            "  .find((r) => r.querySelector('.text').textContent === arguments[0]);", text)
        self.assertTrue(row.find_element(By.CSS_SELECTOR, ".from").text.endswith(gateway.OTHER))
        time = row.find_element(By.CSS_SELECTOR, ".time")
        when = datetime.datetime.fromisoformat(time.get_attribute("title"))
        self.assertEqual(time.text, when.astimezone(zoneinfo.ZoneInfo(ZONE))
                         .strftime("%Y-%m-%d %H:%M:%S"))

    def test_a_message_with_a_part_missing_is_marked(self):
        gateway.wait_for(lambda: any(m.get("missing") for m in self.gateway.inbox()),
                         "the message kept without its part 2")
        kept = next(m for m in self.gateway.inbox() if m.get("missing"))
        self.wait(lambda d: kept["text"] in row_texts(d, "inbox"), "the partial message shown")
        self.assertIn("part 2 of 3 missing", row_texts(self.driver, "inbox", "missing"))

    def test_a_hostile_text_shows_as_its_characters_and_runs_nothing(self):
        self.gateway.other_sends(HOSTILE)
        self.wait(lambda d: SHOWN_HOSTILE in row_texts(d, "inbox"), "the hostile text shown")
        self.assertNotReloaded()
        inbox = self.driver.find_element(By.ID, "inbox")
        self.assertEqual(inbox.find_elements(By.CSS_SELECTOR, "img, script"), [])
        self.assertIsNone(self.driver.execute_script("return window.ran ?? null;"))
        with self.assertRaises(NoAlertPresentException):
            self.driver.switch_to.alert.text
        # The override shows as a mark of its own, isolated from the rest of the row.
        mark = inbox.find_element(By.CSS_SELECTOR, ".unseen")
        self.assertEqual(mark.text, "⟨U+202E⟩")

    def test_a_long_cyrillic_text_from_the_form_arrives_whole(self):
        fill_form(self.driver, gateway.OTHER, LONG_CYRILLIC)
        self.assertEqual(browser.text_of(self.driver, "send-count"), "400 / 402 · 6 parts")
        self.driver.find_element(By.ID, "send-button").click()
        self.wait(lambda d: outgoing_row(d, LONG_CYRILLIC) is not None, "the row of the message")
        self.wait(lambda d: outgoing_row(d, LONG_CYRILLIC) == "sent", "the row going to sent",
                  deadline=60)
        gateway.wait_for(lambda: LONG_CYRILLIC in self.gateway.other_received(),
                         "the whole text at the other phone")
        self.assertNotReloaded()

    def test_a_failing_webhook_delivery_is_shown(self):
        # Nothing listens on the webhook's port: every try of its delivery fails.
        url = f"http://127.0.0.1:{gateway.free_port()}/hook"
        status, webhook = self.gateway.api("POST", "/v1/webhooks",
                                           {"url": url, "events": ["message.received"]})
        self.assertEqual(status, 201, webhook)
        try:
            self.gateway.other_sends("Told to a webhook that is down")
            self.wait(lambda d: url in row_texts(d, "deliveries", "url"),
                      "the failing delivery shown")
            events = row_texts(self.driver, "deliveries", "event")
            self.assertTrue(any(e.startswith("message.received #") for e in events), events)
        finally:
            self.gateway.api("DELETE", f"/v1/webhooks/{webhook['id']}")

    def test_the_page_fits_a_phone(self):
        self.gateway.other_sends(LONG_CYRILLIC)
        self.wait(lambda d: LONG_CYRILLIC in row_texts(d, "inbox"), "the long message shown")
        width = 390
        self.driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", {
            "width": width, "height": 844, "deviceScaleFactor": 1, "mobile": True})
        try:
            scrolled = self.driver.execute_script(
                "return document.documentElement.scrollWidth;")
            self.assertLessEqual(scrolled, width, "the page scrolls sideways on a phone")
            self.assertTrue(self.driver.find_element(By.ID, "send-button").is_displayed())
        finally:
            self.driver.execute_cdp_cmd("Emulation.clearDeviceMetricsOverride", {})

    def test_a_double_click_on_send_queues_one_message(self):
        text = "Sent by a double click"
        fill_form(self.driver, gateway.OTHER, text)
        ActionChains(self.driver).double_click(
            self.driver.find_element(By.ID, "send-button")).perform()
        self.wait(lambda d: outgoing_row(d, text) is not None, "the row of the message")
        self.wait(lambda d: d.find_element(By.ID, "send-text").get_attribute("value") == "",
                  "the form taking the answer")
        # A request after both clicks' is answered after theirs: once its row is there, so
        # would be a second message of the double click.
        status, marker = self.gateway.api("POST", "/v1/messages",
                                          {"to": gateway.OTHER, "text": "after the clicks"})
        self.assertEqual(status, 202, marker)
        self.wait(lambda d: outgoing_row(d, "after the clicks") is not None, "the marker's row")
        sent = [m for m in self.gateway.outgoing() if m["text"] == text]
        self.assertEqual(len(sent), 1, sent)
        self.assertEqual(row_texts(self.driver, "outgoing").count(text), 1)


class CrashedSend(gateway.GatewayTestCase):
    """A message that was being sent when serve died may have gone: unknown, and sent again
    only when the user says so."""

    # A slow modem, so that serve dies with the message half sent.
    gateway_options = {"modem_args": ["--delay", "300"]}

    def test_an_unknown_message_is_sent_again_when_the_user_says_so(self):
        open_page(self.driver, self.gateway.origin, self.gateway.key)
        text = "Was it sent?"
        status, queued = self.gateway.api("POST", "/v1/messages", {"to": gateway.OTHER, "text": text})
        self.assertEqual(status, 202, queued)
        message = f"/v1/messages/{queued['id']}"
        gateway.wait_for(lambda: self.gateway.api("GET", message)[1]["state"] == "sending",
                         "serve sending the message")
        self.gateway.kill_serve()
        self.gateway.start_serve()
        browser.wait_until(self.driver, lambda d: outgoing_row(d, text) == "unknown",
                           "the message shown unknown", deadline=30)
        row = f"#outgoing tr[data-id='{queued['id']}']"
        self.driver.find_element(By.CSS_SELECTOR, row + " button.resend").click()
        self.driver.switch_to.alert.accept()
        browser.wait_until(self.driver, lambda d: row_texts(d, "outgoing").count(text) == 2,
                           "the message queued again")
        browser.wait_until(
            self.driver, lambda d: sorted(self.states_of(d, text)) == ["sent", "unknown"],
            "the new one sent, the first still unknown", deadline=30)

    def states_of(self, driver, text):
        return driver.execute_script(
            "return [...document.querySelectorAll('#outgoing tbody tr')]"
            "  .filter((r) => r.querySelector('.text').textContent === arguments[0])"
            "  .map((r) => r.querySelector('.state-name').textContent);", text)


if __name__ == "__main__":
    unittest.main()
