#pragma once

#include <functional>
#include <string>

#include <QNetworkAccessManager>
#include <QTimer>

#include "message_store.h"

class StoreLink;

// Delivers the events to their webhooks: makes a delivery for each new event a webhook takes,
// claims those due (so that of several http processes on one store one takes each), posts
// each signed, and keeps its outcome. What a process held when it died is taken again: at once
// by a process on the same host once that one has gone, by any other when its claim runs out.
// While the store is lost nothing is claimed; each look is a chance for `link` to open it again.
class WebhookSender {
public:
    using Warn = std::function<void(const std::string&)>;
    WebhookSender(MessageStore& store, StoreLink& link, Warn warn, std::chrono::milliseconds look);

    void Start();
    // No try begins from now on; those in flight end (within 10 s).
    void Stop();
    int InFlight() const { return inFlight_; }

private:
    void Look();
    void Post(const DeliveryJob& job);
    void Finish(const DeliveryJob& job, std::optional<int> status, const std::string& error);
    void ReleaseTheDead();

    MessageStore& store_;
    StoreLink& link_;
    Warn warn_;
    QNetworkAccessManager network_;
    QTimer timer_;
    std::string claimer_;
    std::string lastError_;
    int inFlight_ = 0;
    bool moreDue_ = false;
};
