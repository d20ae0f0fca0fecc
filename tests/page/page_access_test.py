"""Who may use the page and what it says of its way there: a wrong key refused, the key kept in
the tab alone, a warning over plain HTTP from another address, the API lost and back."""

import unittest

from selenium.webdriver.common.by import By

import browser
import gateway
from gateway_page_test import fresh_page, open_page, texts_at

KEPT = "telvara.key"


def displayed(element_id):
    return lambda d: d.find_element(By.ID, element_id).is_displayed()


def hidden(element_id):
    return lambda d: not d.find_element(By.ID, element_id).is_displayed()


class PageAccess(gateway.GatewayTestCase):
    gateway_options = {"serve": False}
    # gateway.test is this machine under a name that is not loopback's.
    chromium_args = ["--host-resolver-rules=MAP gateway.test 127.0.0.1"]

    def kept_key(self):
        return self.driver.execute_script("return sessionStorage.getItem(arguments[0]);", KEPT)

    def test_a_wrong_key_is_refused(self):
        fresh_page(self.driver, self.gateway.origin)
        self.driver.find_element(By.ID, "key-input").send_keys(self.gateway.key + "x")
        self.driver.find_element(By.ID, "key-button").click()
        self.wait(lambda d: browser.text_of(d, "key-error") == "The key was refused.",
                  "the refusal said")
        self.assertFalse(self.driver.find_element(By.ID, "gateway-view").is_displayed())
        self.assertIsNone(self.kept_key())

    def test_the_key_stays_in_the_tab(self):
        open_page(self.driver, self.gateway.origin, self.gateway.key)
        self.assertEqual(self.kept_key(), self.gateway.key)
        self.assertEqual(self.driver.execute_script("return document.cookie;"), "")
        self.assertEqual(self.driver.execute_script("return localStorage.length;"), 0)
        self.assertNotIn(self.gateway.key, self.driver.current_url)
        # Loopback over plain HTTP is this machine's own business: no warning.
        self.assertFalse(self.driver.find_element(By.ID, "plain-http").is_displayed())
        first = self.driver.current_window_handle
        self.driver.switch_to.new_window("tab")
        try:
            self.driver.get(self.gateway.origin + "/")
            self.wait(displayed("key-section"), "another tab asking for the key")
        finally:
            self.driver.close()
            self.driver.switch_to.window(first)

    def test_plain_http_from_another_address_is_warned_of(self):
        self.driver.get(f"http://gateway.test:{self.gateway.port}/")
        self.wait(displayed("plain-http"), "the warning of plain HTTP")
        self.assertIn("plain HTTP from gateway.test", browser.text_of(self.driver, "plain-http"))

    def test_the_page_says_when_it_lost_the_api_and_when_it_is_back(self):
        open_page(self.driver, self.gateway.origin, self.gateway.key)
        self.gateway.stop_http()
        try:
            self.wait(displayed("api-lost"), "the API said lost")
            self.assertIn("Lost the API", browser.text_of(self.driver, "api-lost"))
        finally:
            self.gateway.start_http()
        self.wait(hidden("api-lost"), "the loss no longer said")
        self.wait(displayed("api-back"), "the API said back")
        self.assertTrue(self.driver.find_element(By.ID, "gateway-view").is_displayed())


class ModemAway(gateway.GatewayTestCase):
    """A banner while no gateway holds its modem, gone when one holds it again."""

    def test_the_banner_shows_while_the_modem_is_away(self):
        open_page(self.driver, self.gateway.origin, self.gateway.key)
        holds = lambda d: texts_at(d, "#gateways .holds")
        browser.wait_until(self.driver, lambda d: holds(d) == ["yes"], "the gateway holding")
        self.assertFalse(self.driver.find_element(By.ID, "no-gateway").is_displayed())
        self.gateway.modem_goes_away()
        browser.wait_until(self.driver, displayed("no-gateway"), "the banner")
        self.assertEqual(holds(self.driver), ["no"])
        self.take_back_a_waiting_message()
        self.gateway.modem_comes_back()
        browser.wait_until(self.driver, hidden("no-gateway"), "the banner gone", deadline=30)
        self.assertEqual(holds(self.driver), ["yes"])

    def take_back_a_waiting_message(self):
        """A message queued while no gateway can take it waits, and its button takes it back."""
        text = "Waiting for the modem"
        status, queued = self.gateway.api("POST", "/v1/messages",
                                          {"to": gateway.OTHER, "text": text})
        self.assertEqual(status, 202, queued)
        state = f"#outgoing tr[data-id='{queued['id']}'] .state-name"
        button = f"#outgoing tr[data-id='{queued['id']}'] button.cancel"
        browser.wait_until(self.driver, lambda d: d.find_elements(By.CSS_SELECTOR, button),
                           "the message's Take back button")
        self.driver.find_element(By.CSS_SELECTOR, button).click()
        browser.wait_until(self.driver, lambda d: texts_at(d, state) == ["cancelled"],
                           "the message taken back")
        status, message = self.gateway.api("GET", f"/v1/messages/{queued['id']}")
        self.assertEqual(message["state"], "cancelled")


if __name__ == "__main__":
    unittest.main()
