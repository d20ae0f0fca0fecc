/*
 * Sends stored events to their webhooks on a timer. Each look fans new events out into deliveries,
 * claims as many as there are free slots, and sends them; the handler of each reply then writes
 * the outcome to the store, final or pending with the time of the next try. inFlight_ bounds the
 * next claim, and moreDue_ lets an ended try start a look before the timer does. Start gives back
 * the claims of dead processes before the first look.
 */
#include "webhook_sender.h"

#include <cerrno>
#include <csignal>
#include <unistd.h>

#include <QDateTime>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkReply>

#include "delivery_policy.h"
#include "event_body.h"
#include "store_link.h"

namespace {

// At most this many deliveries in flight at once, each answered within 10 s.
constexpr int kMostInFlight = 16;
constexpr int kAnswerMilliseconds = 10'000;
// A claim outlasts a try: another process takes the delivery only once it ran out.
constexpr int kLeaseSeconds = 60;

std::string HostName() {
    char host[256] = {};
    gethostname(host, sizeof host - 1);
    return host;
}

QString Iso(const QDateTime& time) {
    return time.toString(Qt::ISODateWithMs);
}

// A report URL with %d, the report's code, and %p, the number, put in.
QUrl ReportUrl(const DeliveryJob& job) {
    const QJsonObject data = QJsonDocument::fromJson(QByteArray::fromStdString(job.eventData)).object();
    // recipient wins over to; with neither, or with data that is no JSON object, the number is
    // empty.
    const QString number = data.contains("recipient") ? data["recipient"].toString()
                                                      : data["to"].toString();
    const int code = ReportCode(job.delivery.eventType, data["status"].toString().toStdString());
    QString url = QString::fromStdString(job.webhook.url);
    url.replace("%d", QString::number(code));
    // Encoded because a bare + in a query is commonly read as a space: +4912 goes in as %2B4912.
    url.replace("%p", QString::fromLatin1(QUrl::toPercentEncoding(number)));
    return QUrl(url);
}

}  // namespace

// The claimer name is host and process id, such as gate:4121. ReleaseTheDead takes it apart again,
// so both must keep one format.
WebhookSender::WebhookSender(MessageStore& store, StoreLink& link, Warn warn,
                             std::chrono::milliseconds look)
    : store_(store),
      link_(link),
      warn_(std::move(warn)),
      claimer_(HostName() + ":" + std::to_string(getpid())) {
    timer_.setInterval(look);
    QObject::connect(&timer_, &QTimer::timeout, [this] { Look(); });
    network_.setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

void WebhookSender::Start() {
    ReleaseTheDead();
    timer_.start();
}

void WebhookSender::Stop() {
    timer_.stop();
}

// The deliveries of an http process on this host that is no more: due again at once.
void WebhookSender::ReleaseTheDead() {
    const std::string prefix = HostName() + ":";
    const auto claimers = store_.Claimers(prefix);
    if (!claimers)
        return warn_(store_.Error());
    for (const std::string& claimer : *claimers) {
        const long pid = std::strtol(claimer.c_str() + prefix.size(), nullptr, 10);
        // Signal 0 only asks whether the process exists. Only ESRCH means it is gone: EPERM comes
        // from a live process of another user. strtol gives 0 for text without a number, and kill
        // would take 0 as this process group.
        if (pid > 0 && pid != getpid() && kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH &&
            !store_.ReleaseClaims(claimer))
            warn_(store_.Error());
    }
}

void WebhookSender::Look() {
    if (!link_.Usable())
        return;
    const auto made = store_.FanOut(500);
    std::optional<std::vector<DeliveryJob>> jobs;
    if (made && inFlight_ < kMostInFlight)
        jobs = store_.ClaimDeliveries(claimer_, kLeaseSeconds, kMostInFlight - inFlight_);
    // A store that does not answer is said once, and again when it changes.
    std::string error = made && (jobs || inFlight_ >= kMostInFlight) ? "" : store_.Error();
    // a lost store is said by the link
    if (!error.empty() && link_.Failed())
        error.clear();
    else if (error != lastError_ && !error.empty())
        warn_("webhook deliveries wait: " + error);
    // Empty after a good look, so the same error is said anew if it comes back.
    lastError_ = error;
    // A full batch: more may be due, taken as soon as a try ends rather than at the next look.
    moreDue_ = jobs && static_cast<int>(jobs->size()) == kMostInFlight - inFlight_;
    // Posting comes last because each Post raises inFlight_, which the line above still needs as
    // it was at the claim: with 10 in flight, 6 jobs are a full batch.
    if (jobs)
        for (const DeliveryJob& job : *jobs) Post(job);
}


void WebhookSender::Post(const DeliveryJob& job) {
    const QByteArray body = EventBody({job.delivery.eventId, job.delivery.eventType,
                                       job.eventCreatedAt, job.eventData});
    const QByteArray timestamp = QByteArray::number(QDateTime::currentSecsSinceEpoch());
    QNetworkRequest request(QUrl(QString::fromStdString(job.webhook.url)));
    request.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, "telvara-webhook");
    request.setRawHeader("X-Telvara-Event-Id", QByteArray::number(job.delivery.eventId));
    request.setRawHeader("X-Telvara-Timestamp", timestamp);
    request.setRawHeader("X-Telvara-Signature",
                         Signature(QByteArray::fromStdString(job.webhook.secret), timestamp, body));
    request.setTransferTimeout(kAnswerMilliseconds);
    ++inFlight_;
    // A job with a messageId is told by a GET with everything in its URL; the empty QVariant takes
    // the content type off, as no body goes along.
    if (job.webhook.messageId) {
        request.setUrl(ReportUrl(job));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QVariant());
    }
    QNetworkReply* reply =
        job.webhook.messageId ? network_.get(request) : network_.post(request, body);
    // job is copied, since the vector it came from is gone when the reply ends. finished also
    // comes after an error or a timeout, so each raise of inFlight_ is matched, and the slot is
    // free before Look counts.
    QObject::connect(reply, &QNetworkReply::finished, reply, [this, reply, job] {
        --inFlight_;
        const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        reply->deleteLater();
        // Any HTTP status, 500 too, is judged by its number; without one no answer came, and Qt's
        // error text is kept.
        if (status.isValid())
            Finish(job, status.toInt(), {});
        else
            Finish(job, std::nullopt, reply->errorString().toStdString());
        if (moreDue_ && timer_.isActive())
            Look();
    });
}

void WebhookSender::Finish(const DeliveryJob& job, std::optional<int> status,
                           const std::string& error) {
    const std::string said = status ? "HTTP " + std::to_string(*status) : error;
    // Failed unless shown otherwise: a retry whose time would fall after the delivery window
    // leaves this as it is.
    std::string state = kDeliveryFailed;
    QString next;
    switch (OutcomeOf(status)) {
        case DeliveryOutcome::Delivered:
            state = kDeliveryDelivered;
            break;
        case DeliveryOutcome::Again: {
            const QDateTime at = QDateTime::currentDateTimeUtc().addSecs(
                PauseAfter(job.delivery.tries).count());
            const QDateTime first =
                QDateTime::fromString(QString::fromStdString(job.delivery.createdAt), Qt::ISODateWithMs);
            const auto window = std::chrono::duration_cast<std::chrono::seconds>(kDeliveryWindow);
            // A creation time that cannot be read sets no limit here, and the delivery stays
            // pending.
            if (!first.isValid() || at <= first.addSecs(window.count())) {
                state = kDeliveryPending;
                next = Iso(at);
            }
            break;
        }
        case DeliveryOutcome::Failed:
            break;
    }
    if (state == kDeliveryFailed)
        warn_("webhook " + std::to_string(job.webhook.id) + ": event " +
              std::to_string(job.delivery.eventId) + " failed after " +
              std::to_string(job.delivery.tries) + " tries: " + said);
    if (!store_.FinishDelivery(job.delivery.id, state, next.toStdString(), status,
                               status ? std::string() : error))
        warn_(store_.Error() + "; the delivery goes again once its claim runs out");
}
