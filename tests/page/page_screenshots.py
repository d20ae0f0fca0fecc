"""Pictures of the gateway's page for docs/: the page at a desktop's width and at a phone's.

    python3 tests/page/page_screenshots.py ORIGIN KEY FOLDER [INBOX_ROWS]

Opens ORIGIN in headless Chromium with KEY, waits until the inbox shows INBOX_ROWS messages
(default 1) and no outgoing message is still on its way, writes a message in the form without
sending it, then writes page.png and page-phone.png into FOLDER.
"""

import os
import sys

from selenium.webdriver.common.by import By

import browser
from gateway_page_test import fill_form, open_page

DESKTOP = (1280, 900)
PHONE = (390, 844)


def settled(driver, inbox_rows):
    inbox = len(browser.rows(driver, "inbox"))
    moving = driver.find_elements(By.CSS_SELECTOR, "#outgoing .state-name.queued, "
                                                   "#outgoing .state-name.sending")
    return inbox >= inbox_rows and not moving


def whole_page(driver, path, width, phone=False):
    """The page from top to bottom, as a screen of `width` shows it."""
    metrics = {"width": width, "height": 600, "deviceScaleFactor": 1, "mobile": phone}
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    metrics["height"] = driver.execute_script("return document.documentElement.scrollHeight;")
    driver.execute_cdp_cmd("Emulation.setDeviceMetricsOverride", metrics)
    driver.save_screenshot(path)


def main():
    origin, key, folder = sys.argv[1:4]
    inbox_rows = int(sys.argv[4]) if len(sys.argv) > 4 else 1
    work = browser.Folder()
    driver = browser.start_chromium(work)
    try:
        driver.set_window_size(*DESKTOP)
        open_page(driver, origin, key)
        browser.wait_until(driver, lambda d: settled(d, inbox_rows), "the demo's messages shown",
                           deadline=60)
        # A message being written, to show its count.
        fill_form(driver, "5551230001", "Привет! Буду через 10 минут 🚕 Жди меня у входа.")
        whole_page(driver, os.path.join(folder, "page.png"), DESKTOP[0])
        whole_page(driver, os.path.join(folder, "page-phone.png"), PHONE[0], phone=True)
    finally:
        driver.quit()
        work.remove()


if __name__ == "__main__":
    main()
